// Slices of a regular OBJ file parsed at once by worker threads, and the merge in file order that
// slices and a stream's parts share. The parser's public entry points are in obj_parser.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "obj/obj_lines.h"
#include "obj/obj_parser.h"

// How many slices a regular file of `size` bytes is read in: 1 below a few megabytes, or on a
// machine with one core for this process.
unsigned slicesFor(uint64_t size);

// Parses the file behind fd, `size` bytes, in `slices` slices at once into `lists`, which may
// already hold entries. Returns false on a read error in any slice.
bool parseSlices(int fd, uint64_t size, ObjLists lists, unsigned slices, size_t blockSize);

// The lists of a part of the input after the first, parsed on its own by a LineParser that
// recorded its relative indices, and where they were resolved.
struct SliceLists : ObjListSet {
    std::vector<RelativeIndex> relative;
};

// Appends the later parts to `into`, in order, after the first part (parsed straight into it):
// their relative indices are counted again over all that comes before them, and each part's
// memory is given back as it is appended. `workers` threads share the first writes.
void mergeSlices(const ObjLists& into, std::vector<SliceLists>& later, unsigned workers);
