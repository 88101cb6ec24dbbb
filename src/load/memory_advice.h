// Advice to the kernel and to the allocator for large lists written once into fresh memory.
//
// Needs no GL context. A big model's lists and triangle arrays are hundreds of megabytes that
// the viewer fills front to back and keeps. Filled 4 KiB page by 4 KiB page, each page costs a
// fault, and on a virtual machine those faults can cost more than parsing the text that fills
// them: huge pages cut the number of faults 512 times. Advice is only advice: where the kernel
// has no huge pages or refuses, the memory behaves as before.
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

// Lists smaller than this are left to the usual pages. A fuzzing build lowers the threshold to
// a few hundred bytes, so that small inputs reach the code that big models run.
#ifdef OBJ_VIEWER_SMALL_THRESHOLDS
constexpr size_t kLargeListBytes = 256;
#else
constexpr size_t kLargeListBytes = size_t(8) << 20;
#endif

// Asks for huge pages for the whole pages inside [data, data + bytes), for memory not yet
// written. Ranges under kLargeListBytes are left alone.
void adviseHugePages(const void* data, size_t bytes);

// Gives `list` room for `capacity` entries (when it has less) in fresh memory advised for huge
// pages before anything touches it, and moves its entries there: advice given after the first
// write would come too late for the pages already faulted in.
template <typename T>
void reserveInHugePages(std::vector<T>& list, size_t capacity) {
    if (capacity <= list.capacity()) return;
    std::vector<T> grown;
    grown.reserve(capacity);
    adviseHugePages(grown.data(), capacity * sizeof(T));
    grown.insert(grown.end(), std::make_move_iterator(list.begin()),
                 std::make_move_iterator(list.end()));
    list.swap(grown);
}

// While the GL driver (Mesa's llvmpipe, for one) draws a big mesh, it allocates and frees
// vertex buffers of several megabytes over and over. glibc serves blocks that large with fresh
// mappings until it has seen large blocks freed, so each of them would be faulted in anew, and a
// first frame of millions of triangles would spend most of its time in page faults. This moves
// glibc to the limits it would reach by itself after such frees: blocks up to 32 MiB come from
// the heap, and the heap is trimmed only past 64 MiB of free space at its top. Process-wide.
void letLargeBlocksBeReused();

// glibc gives each thread that allocates an arena of its own, up to eight per core, and reserves
// 64 MiB of address space for each. The GL driver (llvmpipe) starts a thread per core, and so
// does the load: on a 15-core machine that reserves 2 GB of address space that is never used, and
// under an address-space limit (ulimit -v) the driver then fails to create its context and
// crashes before the viewer can say a word. This keeps every thread on two arenas; the threads
// allocate rarely (whole lists, whole blocks), so they barely wait for each other there.
// Process-wide; call it before any thread starts.
void shareAllocatorArenas();

// Room in touched huge pages for copies that another library is about to make of large lists, such as
// the GL driver's copy of the triangle arrays when they are uploaded. A library's large blocks
// normally come from fresh mappings of small pages, faulted in page by page as it copies into
// them. While a room lives, large blocks are taken from the top of the heap instead, where it
// has set aside `bytes` advised for huge pages and first written on every core (see
// touchPagesInParallel), so that the copies land on memory the process already holds. When it
// ends, large blocks come from their own
// mappings again, with the limits of letLargeBlocksBeReused; what was taken stays taken. With
// an allocator other than glibc's, or for fewer than kLargeListBytes, it does nothing.
class UploadRoom {
public:
    explicit UploadRoom(size_t bytes);
    ~UploadRoom();
    UploadRoom(const UploadRoom&) = delete;
    UploadRoom& operator=(const UploadRoom&) = delete;

private:
    bool active_ = false;
};
