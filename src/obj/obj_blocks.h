// The OBJ parser's block reader: a file, a pipe or a part of a file read in blocks and handed to
// the line dispatch (obj_lines.h). Needs no GL context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "obj/obj_lines.h"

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
