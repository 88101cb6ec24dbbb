// Fitting OBJ files: the input read twice (measure, then rewrite) by a few worker threads, in
// parts of whole lines, the output written in order beside its final name and renamed into
// place when complete.
#pragma once

#include <cstddef>
#include <string>

#include "fit/fit_failure.h"
#include "fit/fit_placement.h"

namespace fit {

// Writes a fitted copy of `in` to `out` ("-" for standard input or output). A regular input file
// is read twice; any other input (standard input, a pipe) is first spooled to an unlinked
// temporary file in $TMPDIR (or /tmp). An output path that is missing or a regular file is
// written through a temporary file beside it, renamed to `out` at the end and removed on
// failure, so `out` is never left half written; any other output (a pipe, a device) is written
// directly. The input is cut at line starts into parts of about `partBytes`, which up to eight
// workers (this thread and threads of their own, one per usable core) measure and then rewrite.
// Memory does not grow with the file nor with its lines: about 4 MiB per worker, all taken
// before any worker starts, for fewer workers when there is no room for more (a limit on the
// address space, ulimit -v), so that the outcome under such a limit depends only on the input
// and the limit; the workers allocate nothing. Returns false and fills `failure` when a file
// cannot be opened, read, created or written, or when there is no room for one worker's memory
// (the action kOutOfMemory, for the input).
constexpr size_t kPartBytes = size_t(1) << 20;
bool fitFile(const std::string& in, const std::string& out, UpAxis up, Failure& failure,
             size_t partBytes = kPartBytes);

}  // namespace fit
