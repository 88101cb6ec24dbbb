// Where lines start in a file: the cut points of the parser's slices and of obj_fit's parts.
// Needs no GL context.
#pragma once

#include <cstdint>

// The start of the first line that begins at or after `at` (at least 1) in the file behind fd,
// `size` bytes long: just past the first line feed at or after at - 1, or `size` when there is
// none. Read with pread, so the file's position stays. Returns false on a read error.
bool lineStartFrom(int fd, uint64_t at, uint64_t size, uint64_t& start);
