// The files of a fitting: an input that can be read from its start as often as needed, and the
// fitted copy on its way out. Plain POSIX calls that retry when a signal interrupts them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "fit/fit_failure.h"
#include "load/retried_io.h"

namespace fit {

constexpr size_t kChunkBytes = size_t(1) << 20;  // what one read asks for

// An input that can be read from its start as often as needed: a regular file as it is, any
// other stream (standard input, a pipe) spooled first into an unlinked temporary file in
// $TMPDIR (or /tmp).
class Input {
public:
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input();

    // Opens `path` ("-" for standard input); false with `failure` set when it cannot be opened,
    // read or spooled.
    bool open(const std::string& path, Failure& failure);

    int fd() const { return fd_; }
    off_t start() const { return start_; }  // where the content begins in fd
    off_t end() const { return end_; }
    const std::string& name() const { return name_; }  // the name messages give it

private:
    bool spool(Failure& failure);

    std::string name_;
    int fd_ = -1;
    off_t start_ = 0;
    off_t end_ = 0;
};

// The fitted copy on its way out: buffered, and for a missing or regular output file written
// in its folder without a name (or, where the file system has no unnamed files, under a
// temporary name beside it) until finish names it and puts it in place. Destroyed unfinished,
// it leaves nothing, and neither does a signal that ends the process (fit_cleanup.h). An output
// that is a symbolic link has its target replaced, in the target's folder; the copy keeps the
// old file's mode and, where permitted, its owner and group.
class Output {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { discard(); }

    // Opens `path` ("-" for standard output): a temporary file with the mode the output keeps
    // or a new file gets, or the path itself when it is neither missing nor a regular file.
    bool open(const std::string& path, Failure& failure);

    // What the next flush writes.
    std::string& buffer() { return buffer_; }

    // Writes the buffer and empties it; false with `failure` set when that fails.
    bool flush(Failure& failure);

    // Writes what is left and puts the file in place.
    bool finish(Failure& failure);

private:
    void discard();

    std::string name_, finalPath_, tempPath_;
    int fd_ = -1;
    bool unnamed_ = false;  // fd_ is a file without a name yet (tempPath_ its pattern)
    std::string buffer_;
};

}  // namespace fit
