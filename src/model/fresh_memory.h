// Advice to the kernel for large lists that are written once into fresh memory.
//
// Needs no GL context. A big model's lists and triangle arrays are hundreds of megabytes that
// the viewer fills front to back and keeps. Filled 4 KiB page by 4 KiB page, each page costs a
// fault, and on a virtual machine those faults can cost more than parsing the text that fills
// them: huge pages cut the number of faults 512 times. Advice is only advice: where the kernel
// has no huge pages or refuses, the memory behaves as before.
#pragma once

#include <cstddef>

// Lists smaller than this are left to the usual pages.
constexpr size_t kLargeListBytes = size_t(8) << 20;

// Asks for huge pages for the whole pages inside [data, data + bytes), for memory not yet
// written. Ranges under kLargeListBytes are left alone.
void adviseHugePages(const void* data, size_t bytes);

// As adviseHugePages, and also takes all those pages from the kernel now, in one call, rather
// than a fault at a time as they are first written.
void adviseHugePagesAndPrefault(const void* data, size_t bytes);
