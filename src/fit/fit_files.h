// Fitting OBJ files: the input read twice (measure, then rewrite) in pieces of fixed size, the
// output written beside its final name and renamed into place when complete.
#pragma once

#include <string>

#include "fit/fit_lines.h"

namespace fit {

// Stands for standard input or standard output in place of a path.
constexpr const char* kStandardStream = "-";

// Why a fitting failed: the file concerned (a path, the temporary folder, or a standard
// stream), what could not be done with it, and the errno value.
struct Failure {
    std::string file;
    std::string action;
    int error = 0;
};

// The one console line that reports a failure (without its line end).
std::string failureMessage(const Failure& failure);

// Writes a fitted copy of `in` to `out` ("-" for standard input or output). A regular input file
// is read twice; any other input (standard input, a pipe) is first spooled to an unlinked
// temporary file in $TMPDIR (or /tmp). An output path that is missing or a regular file is
// written through a temporary file beside it, renamed to `out` at the end and removed on
// failure, so `out` is never left half written; any other output (a pipe, a device) is written
// directly. Memory stays the same whatever the file's size, unless a single line is longer than
// the read buffer. Returns false and fills `failure` when a file cannot be opened, read, created
// or written.
bool fitFile(const std::string& in, const std::string& out, UpAxis up, Failure& failure);

}  // namespace fit
