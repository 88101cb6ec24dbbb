// Reading a model's text through every layer of compression it comes in: gzip (zlib), xz
// (liblzma) and zstd (libzstd), in-process, found by their magic numbers and unpacked as the
// text is read. Needs no GL context; reads only the descriptor it is given. Its memory is fixed
// whatever the text's size: a 1 MiB buffer for each layer, and what each decoder needs for
// the window its data declares.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

#include "launch/model_kind.h"

namespace launch {

// A compressed file inside a compressed file is unpacked again, up to this many layers.
constexpr int kMaxPackingLayers = 4;

// Why a read failed.
enum class ReadFault {
    none,
    readError,     // the source could not be read (errno in `error`)
    damaged,       // a compressed layer is corrupt, or ends before its stream does
    tooManyLayers, // more than kMaxPackingLayers layers of compression
    outOfMemory,   // a decoder could not get the memory it needs
};

struct ReadFailure {
    ReadFault fault = ReadFault::none;
    Packing layer = Packing::none;  // the layer concerned, for `damaged`
    int error = 0;                  // errno, for `readError`
};

class ModelReader {
public:
    // Reads from `fd` at its current offset, after the bytes of `head`, which were read from it
    // already (the part of a stream looked at before). Does not own `fd`.
    ModelReader(int fd, std::string head = {});
    ~ModelReader();
    ModelReader(const ModelReader&) = delete;
    ModelReader& operator=(const ModelReader&) = delete;

    // Reads the start of the text through every layer found there and says what it is, without
    // losing it: later reads begin at the text's first byte. `size` is the source's size when
    // known, or -1; it is used only when there is no compression. Returns false with
    // failure() set when the start cannot be read. Called at most once, before read().
    bool peek(ModelKind& innerKind, long long size = -1);

    // Copies up to `n` bytes of the text into `out`. Returns how many (0 only at the end of the
    // text), or -1 with failure() set, and -1 again on every later call. A compressed layer that
    // ends without its end marker, is corrupt, or is followed by anything but more of its kind
    // is `damaged`; gzip members, xz streams and zstd frames (skippable ones passed over) that
    // follow one another are read as one text, and zero bytes after the last gzip member are
    // passed over. Without peek() before it, the first read() peeks itself, with the size
    // unknown: the layers are unpacked all the same, and a text of another kind comes as it
    // is. Reads of the source taken back by a signal (EINTR) are made again. The text comes
    // from the decoder straight into `out`, so large reads cost no copy.
    ssize_t read(char* out, size_t n);

    // The layers of compression found so far, outermost first.
    int layers() const;
    const ReadFailure& failure() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace launch
