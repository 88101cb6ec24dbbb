// The input of a fitting cut at line starts into parts, and a part read in pieces of whole lines,
// in one buffer however long its lines are. Each worker reads the parts it takes on its own.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "fit/fit_failure.h"
#include "fit/fit_streams.h"

namespace fit {

// A read buffer: kChunkBytes read at a time, and one byte more for the line feed that a line
// handed over without its own gets (the last line of a file, the start of a long line).
constexpr size_t kReadBufferBytes = kChunkBytes + 1;

// What a part is handed to as it is read (see Parts::read).
class PartSink {
public:
    // [first, last): whole lines, the last one ending in a line feed; `addedLineFeed`: that line
    // feed is not the file's but written after a line that has none (see fit_lines.h).
    virtual void lines(const char* first, const char* last, bool addedLineFeed) = 0;
    // [first, last): more of a line too long to hold, after its start went to lines().
    virtual void rest(const char* first, const char* last) = 0;

protected:
    ~PartSink() = default;
};

// The input cut at line starts into parts: part k is [starts[k], starts[k + 1]), the last one
// running to the input's end. Holds a reference to the input, which must outlive it.
class Parts {
public:
    explicit Parts(const Input& input) : input_(input) {}

    // Cuts the input into parts of about `partBytes`, each starting a line; an empty input is
    // one empty part. False with `failure` set (kCannotRead) when the input cannot be read.
    bool cut(size_t partBytes, Failure& failure);

    size_t count() const { return starts_.size(); }

    // Whether part k starts the input, where a byte-order mark may stand.
    bool startsInput(size_t k) const { return starts_[k] == input_.start(); }

    // Hands part k to `sink` in pieces of whole lines (see fit_lines.h), read through `buffer`
    // (kReadBufferBytes), which it may write to. A line longer than kChunkBytes is not held
    // whole: its start goes to sink.lines() with an added line feed when that start settles how
    // the line is read (lineStartSettles), and the rest to sink.rest() in pieces; an unsettled
    // start goes to sink.rest() too, so the whole line is copied as it is. The last line of the
    // input, when it has no line feed, goes with an added one. A part that became shorter since
    // it was cut is handed over as far as it goes. Returns false, with errno set, when a read
    // fails; what was read before is handed over.
    bool read(size_t k, char* buffer, PartSink& sink) const;

    // The failure of a read of the input that just failed (errno still set).
    Failure readFailure() const { return failed(input_.name(), kCannotRead); }

private:
    off_t end(size_t k) const;

    const Input& input_;
    std::vector<off_t> starts_;
};

}  // namespace fit
