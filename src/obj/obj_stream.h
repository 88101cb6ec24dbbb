// Parsing an OBJ stream (a pipe, a FIFO, standard input, a device) on several cores.
//
// Needs no GL context. A stream can be read only once and in order, so it cannot be cut into
// slices up front as a regular file is: one thread reads it in blocks, cuts each block after its
// last line feed, and worker threads parse the parts as they arrive, each into lists of its own;
// at the end the parts are merged in order as slices are (obj_merge.h), so the lists are
// exactly those of a one-thread parse.
#pragma once

#include <cstddef>

#include "obj/obj_lists.h"

// Parses what fd yields from its current position until its end into `lists`, which may already
// hold entries, with `workers` threads (at least 1; the calling thread reads and also parses
// when the workers fall behind). At most workers + 1 buffers of twice `blockSize` bytes are in
// use at once, whatever the stream's length; a line longer than a block is parsed by the
// reading thread as it comes, a word at a time, and never held whole. A UTF-8 byte-order mark is
// skipped when `atFileStart`. Returns false when a read fails; the lists are then in no useful
// state (the caller restores them). Throws std::bad_alloc when memory runs out, in any thread,
// once every thread has stopped.
bool parseObjStream(int fd, ObjListSet& lists, unsigned workers, size_t blockSize,
                    bool atFileStart = true);
