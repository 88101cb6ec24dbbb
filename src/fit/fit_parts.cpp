// The input cut into parts of whole lines, each read through one buffer of its worker's.
#include "fit/fit_parts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fit/fit_lines.h"
#include "obj/line_starts.h"

namespace fit {

namespace {

// Hands the line [data, data + size), which is not followed by its line feed, to the sink with
// one written at data[size], where readRange's buffer has room for it: the last line of a file
// that has none, or the first kChunkBytes of a longer line. Such a start goes as a line only
// when it settles the line's reading (fit_lines.h); otherwise the whole line is copied.
void handLineWithAddedLineFeed(char* data, size_t size, bool longLineStart, bool atFileStart,
                               PartSink& sink) {
    data[size] = '\n';
    if (!longLineStart || lineStartSettles(data, data + size + 1, atFileStart))
        sink.lines(data, data + size + 1, true);
    else
        sink.rest(data, data + size);
}

// Hands [begin, end) of fd, which starts a line and ends after a line feed or at the file's
// end, to the sink as Parts::read describes, read through `data` (kReadBufferBytes), so one
// buffer is all the memory it takes whatever the lines. `atFileStart`: begin is the input's
// start. Returns false, with errno set, when a read fails.
bool readRange(int fd, off_t begin, off_t end, bool atFileStart, char* data, PartSink& sink) {
    size_t held = 0;          // the start of a line not yet complete, at the buffer's front
    bool inLongLine = false;  // what is read next continues a line already handed over
    for (off_t offset = begin; offset < end;) {
        const size_t want = std::min(kChunkBytes - held, static_cast<size_t>(end - offset));
        const ssize_t n = preadSome(fd, data + held, want, offset);
        if (n < 0) return false;
        if (n == 0) break;  // the file became shorter
        offset += n;
        const size_t filled = held + static_cast<size_t>(n);
        size_t done = 0;  // bytes of the buffer handed over
        if (inLongLine) {
            const void* lineFeed = std::memchr(data, '\n', filled);
            done = lineFeed ? static_cast<size_t>(static_cast<const char*>(lineFeed) - data) + 1 : filled;
            sink.rest(data, data + done);
            inLongLine = !lineFeed;
        }
        if (!inLongLine) {
            // The bytes held before this read hold no line feed.
            const size_t from = std::max(done, held);
            const void* lineFeed = ::memrchr(data + from, '\n', filled - from);
            const size_t tail = lineFeed ? static_cast<size_t>(static_cast<const char*>(lineFeed) - data) + 1 : done;
            if (tail != done) sink.lines(data + done, data + tail, false);
            if (tail != done) atFileStart = false;
            done = tail;
        }
        held = filled - done;
        std::memmove(data, data + done, held);
        if (held == kChunkBytes) {
            handLineWithAddedLineFeed(data, held, true, atFileStart, sink);
            atFileStart = false;
            held = 0;
            inLongLine = true;
        }
    }
    if (held > 0) handLineWithAddedLineFeed(data, held, false, atFileStart, sink);
    return true;
}

}  // namespace

bool Parts::cut(size_t partBytes, Failure& failure) {
    starts_.assign(1, input_.start());
    for (;;) {
        const off_t nominal = starts_.back() + static_cast<off_t>(partBytes);
        if (nominal >= input_.end()) return true;
        uint64_t next = 0;
        if (!lineStartFrom(input_.fd(), static_cast<uint64_t>(nominal),
                           static_cast<uint64_t>(input_.end()), next)) {
            failure = readFailure();
            return false;
        }
        if (next >= static_cast<uint64_t>(input_.end())) return true;
        starts_.push_back(static_cast<off_t>(next));
    }
}

bool Parts::read(size_t k, char* buffer, PartSink& sink) const {
    return readRange(input_.fd(), starts_[k], end(k), startsInput(k), buffer, sink);
}

off_t Parts::end(size_t k) const { return k + 1 < starts_.size() ? starts_[k + 1] : input_.end(); }

}  // namespace fit
