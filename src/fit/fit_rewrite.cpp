// Rewriting every part on the workers, in runs that fit the room left in their text, and
// writing the pieces out in part order.
#include "fit/fit_rewrite.h"

#include <cstring>
#include <new>
#include <string>

#include "fit/fit_lines.h"
#include "fit/fit_relay.h"
#include "fit/fit_workers.h"

namespace fit {

namespace {

// A rewritten line grows by at most three numbers' shortest forms, each with a space after it,
// and the shortest line that is rewritten, "v 1 2 3\n", has 8 bytes; runs of kRunBytes keep
// what they can become far below the room left above kChunkBytes in a text of kTextBytes
// (fit_memory.h), so a buffer hardly ever goes early.
constexpr size_t kRunBytes = size_t(32) << 10;
constexpr size_t kLongestNumberChars = 16;
constexpr size_t kMostGrowthPerLine = 3 * (kLongestNumberChars + 1);
constexpr size_t kShortestRewrittenLine = 8;

// The end of the next run of whole lines in [first, last) (which ends after a line feed): the
// lines that lie within kRunBytes, or the one line that starts at `first` when it alone is
// longer. `oneLine` tells which.
const char* nextRun(const char* first, const char* last, bool& oneLine) {
    oneLine = false;
    if (static_cast<size_t>(last - first) <= kRunBytes) return last;
    if (const void* lineFeed = ::memrchr(first, '\n', kRunBytes))
        return static_cast<const char*>(lineFeed) + 1;
    oneLine = true;
    const char* const rest = first + kRunBytes;
    return static_cast<const char*>(std::memchr(rest, '\n', static_cast<size_t>(last - rest))) + 1;
}

// The most that a run of `bytes` becomes when it is rewritten.
size_t mostRewritten(size_t bytes, bool oneLine) {
    const size_t lines = oneLine ? 1 : bytes / kShortestRewrittenLine + 1;
    return bytes + lines * kMostGrowthPerLine;
}

// What a part is handed to while it is rewritten: the copy grows in `text`, which goes to the
// relay whenever it holds kChunkBytes, or before a run of lines that might not fit what is left
// of its kTextBytes.
class RewriteSink final : public PartSink {
public:
    RewriteSink(Writer& writer, std::string& text, Relay& relay, unsigned worker, size_t part)
        : writer_(writer), text_(text), relay_(relay), worker_(worker), part_(part) {}

    void lines(const char* first, const char* last, bool added) override {
        while (first != last) {
            bool oneLine;
            const char* const runEnd = nextRun(first, last, oneLine);
            makeRoom(mostRewritten(static_cast<size_t>(runEnd - first), oneLine));
            writer_.piece(first, runEnd, added && runEnd == last);
            first = runEnd;
            handOverIfLarge();
        }
    }
    void rest(const char* first, const char* last) override {
        makeRoom(static_cast<size_t>(last - first));
        writer_.copy(first, last);
        handOverIfLarge();
    }

private:
    void makeRoom(size_t bytes) {
        if (!text_.empty() && text_.size() + bytes > text_.capacity())
            relay_.put(worker_, part_, false, text_);
    }
    void handOverIfLarge() {
        if (text_.size() >= kChunkBytes) relay_.put(worker_, part_, false, text_);
    }

    Writer& writer_;
    std::string& text_;
    Relay& relay_;
    unsigned worker_;
    size_t part_;
};

// Worker w's share of the rewriting (see Relay), through its read buffer and its text. Memory
// running out ends the fitting: an exception must not leave a thread.
void rewriteShare(const Parts& parts, const Placement& placement, unsigned w, unsigned n,
                  Relay& relay, WorkerMemory& memory) {
    // The buffers go round between worker, slot and output. This one is held on the worker's
    // own stack, as every append writes its size and texts side by side in `memory` would
    // share a cache line between workers; it goes back there at the end, to be freed with the
    // rest by the thread that took it.
    std::string text;
    text.swap(memory.text(w));
    try {
        for (size_t k = w; k < parts.count() && !relay.failed(); k += n) {
            Writer writer(placement, text, parts.startsInput(k));
            RewriteSink sink(writer, text, relay, w, k);
            if (!parts.read(k, memory.readBuffer(w), sink)) relay.fail(parts.readFailure());
            relay.put(w, k, true, text);
        }
    } catch (const std::bad_alloc&) {
        relay.failOutOfMemory();
    }
    text.swap(memory.text(w));
}

// The writing thread's side: the pieces written out in part order.
void writeParts(size_t parts, Relay& relay, Output& output) {
    for (size_t k = 0; k < parts && !relay.failed();) {
        bool partEnds = false;
        if (!relay.take(k, output.buffer(), partEnds)) return;
        Failure writeFailure;
        if (!output.flush(writeFailure)) relay.fail(writeFailure);
        if (partEnds) ++k;
    }
}

}  // namespace

bool rewrite(const Parts& parts, const Placement& placement, WorkerMemory& memory, Output& output,
             Failure& failure) {
    Relay relay(memory);
    output.buffer().swap(memory.outputText());
    {
        Workers workers(memory.workers(), [&](unsigned w) {
            const unsigned n = relay.waitForWorkers();
            if (n > 0) rewriteShare(parts, placement, w, n, relay, memory);
        });
        relay.setWorkers(workers.started(), output);
        try {
            if (workers.started() == 0) rewriteShare(parts, placement, 0, 1, relay, memory);
            else writeParts(parts.count(), relay, output);
        } catch (const std::bad_alloc&) {
            relay.failOutOfMemory();
        }
    }
    return relay.report(failure);
}

}  // namespace fit
