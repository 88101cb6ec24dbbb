// Slices of a regular OBJ file parsed at once by worker threads and merged in file order
// (obj_merge.h). The parser's public entry points are in obj_parser.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "obj/obj_lists.h"

// How many slices a regular file of `size` bytes is read in: 1 below a few megabytes, or on a
// machine with one core for this process.
unsigned slicesFor(uint64_t size);

// Parses the file behind fd, `size` bytes, in `slices` slices at once into `lists`, which may
// already hold entries. Returns false on a read error in any slice.
bool parseSlices(int fd, uint64_t size, ObjListSet& lists, unsigned slices, size_t blockSize);
