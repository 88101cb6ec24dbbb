// The OBJ parser's readers inside the model folder: blocks from a descriptor, and slices of a
// regular file parsed at once by worker threads. The parser's public entry points are in
// obj_parser.h; obj_fit cuts files at line starts as the slices are cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/obj_lines.h"
#include "model/obj_parser.h"

constexpr uint64_t kUnknownSize = std::numeric_limits<uint64_t>::max();

// Where parseBlocks reads: from the descriptor's position to its end, or with pread from
// `offset` for `size` bytes.
struct ByteSource {
    int fd;
    uint64_t offset;
    uint64_t size;       // kUnknownSize for a pipe or a device
    bool atFileStart;    // a byte-order mark may open it
    bool positional;
};

// Reads the source in blocks of blockSize into one buffer and hands each to the parser; no line
// is ever held whole. Returns false on a read error.
bool parseBlocks(const ByteSource& source, LineParser& parser, size_t blockSize);

// The start of the first line that begins at or after `at` (at least 1) in the file behind fd,
// `size` bytes long: just past the first line feed at or after at - 1, or `size` when there is
// none. Read with pread, so the file's position stays. Returns false on a read error. obj_fit
// cuts its parts with it too.
bool lineStartFrom(int fd, uint64_t at, uint64_t size, uint64_t& start);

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
