// Finding the model the user named from where the user stands, although the program runs in the
// shader folder, and reading its first bytes. Needs no GL context.
#pragma once

#include <string>

namespace launch {

// The model as found before the launcher leaves the user's folder.
struct ModelPlace {
    std::string shown;          // in messages: as typed, or kStandardInputName for "-"
    bool standardInput = false; // "-": descriptor 0
    // The path that names the model from anywhere: absolute as today, or, when that would not
    // fit in PATH_MAX (or the folder has no name), "/dev/fd/N/<as typed>" through the folder
    // held open as N.
    std::string path;
    int folderFd = -1;          // N above, or -1
    std::string typed;          // as typed; opened relative to folderFd when that is set
};

// `typed` made absolute from the working directory, when it is relative and that fits in
// PATH_MAX; else `typed` itself.
std::string fromWorkingDirectory(const std::string& typed);

// Places `typed`, reading the working directory's name from $PWD when that names it, as the
// shell does, or from getcwd. "-" is standard input when `dashIsStandardInput` (on the command
// line), else a file of that name (at the prompt, as at the program's own). Opens nothing but
// the folder, and only when the absolute path would not fit.
ModelPlace placeModel(const std::string& typed, bool dashIsStandardInput);

// Places a file to be written (the picture) in the same way: "-" is a file of that name.
ModelPlace placeFile(const std::string& typed);

enum class ModelShape {
    unopened,  // missing, unreadable, a directory, a socket: the program says so in its words
    regular,   // a regular file: its size is known
    stream,    // standard input, a pipe, a FIFO or a device: read once
};

struct OpenedModel {
    ModelShape shape = ModelShape::unopened;
    int fd = -1;          // open for reading (close-on-exec), but for `unopened`
    long long size = -1;  // a regular file's size
    std::string head;     // the first bytes, up to kSniffBytes; fewer only at the end
    int readError = 0;    // errno when the head could not be read (shape kept)
};

// Opens the model (a FIFO blocks until it has a writer, as any reader's open does) and reads its
// head: a regular file from its start, leaving the offset after the head, a stream as far as the
// head reaches, so that those bytes are now the launcher's to hand on.
OpenedModel openModel(const ModelPlace& place);

// Reads up to `limit` bytes from `fd` until the end or an error (errno in `error`, else 0).
std::string readUpTo(int fd, size_t limit, int& error);

}  // namespace launch
