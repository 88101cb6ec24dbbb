// Fitting OBJ files: the input cut into parts of whole lines that worker threads measure and
// rewrite, the copy written out in file order (the files themselves: fit_streams.h).
#include "fit/fit_files.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "fit/fit_streams.h"
#include "load/load_workers.h"
#include "obj/line_starts.h"

namespace fit {

namespace {

constexpr unsigned kMaxWorkers = 8;
constexpr const char* kOutOfMemory = "недостаточно памяти";

// The first kChunkBytes of a line that does not end within them: handed over as a line when
// they settle its reading (fit_lines.h), the rest of the line then follows as bytes to copy;
// otherwise the whole line is copied.
template <class Sink>
void longLineStart(const char* begin, const char* end, bool atFileStart, Sink& sink) {
    std::string start(begin, end);
    start.push_back('\n');
    if (lineStartSettles(start.data(), start.data() + start.size(), atFileStart))
        sink.lines(start.data(), start.data() + start.size(), true);
    else
        sink.rest(begin, end);
}

// Hands [begin, end) of fd, which starts a line and ends after a line feed or at the file's
// end, to sink.lines(first, last, addedLineFeed) in pieces of whole lines (see fit_lines.h). A
// line longer than the read buffer is not held whole: its start goes to longLineStart and the
// rest to sink.rest(first, last) in pieces, so memory stays at a few read buffers whatever the
// lines. `atFileStart`: begin is the input's start. Returns false, with errno set, when a read
// fails.
template <class Sink>
bool readPart(int fd, off_t begin, off_t end, bool atFileStart, Sink& sink) {
    std::vector<char> buffer(kChunkBytes);
    char* const data = buffer.data();
    size_t held = 0;          // the start of a line not yet complete, at the buffer's front
    bool inLongLine = false;  // what is read next continues a line already handed over
    for (off_t offset = begin; offset < end;) {
        const size_t want = std::min(buffer.size() - held, static_cast<size_t>(end - offset));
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
        if (held == buffer.size()) {
            longLineStart(data, data + held, atFileStart, sink);
            atFileStart = false;
            held = 0;
            inLongLine = true;
        }
    }
    forLastLine(data, data + held, [&](const char* first, const char* last, bool added) {
        sink.lines(first, last, added);
    });
    return true;
}

// What readPart hands its text to while the positions are measured.
struct MeasureSink {
    Measurer& measurer;
    void lines(const char* first, const char* last, bool) { measurer.piece(first, last); }
    void rest(const char* first, const char* last) { measurer.passOver(first, last); }
};

}  // namespace

std::string failureMessage(const Failure& failure) {
    const std::string line = "obj_fit: '" + failure.file + "': " + failure.action;
    return failure.error == 0 ? line : line + ": " + std::strerror(failure.error);
}

namespace {

// The input cut at line starts into parts of about `partBytes`: part k is [starts[k],
// starts[k + 1]), the last one running to the input's end.
bool cutIntoParts(const Input& input, size_t partBytes, std::vector<off_t>& starts,
                  Failure& failure) {
    starts.assign(1, input.start());
    for (;;) {
        const off_t nominal = starts.back() + static_cast<off_t>(partBytes);
        if (nominal >= input.end()) return true;
        uint64_t next = 0;
        if (!lineStartFrom(input.fd(), static_cast<uint64_t>(nominal),
                           static_cast<uint64_t>(input.end()), next)) {
            failure = failed(input.name(), "не удаётся прочитать");
            return false;
        }
        if (next >= static_cast<uint64_t>(input.end())) return true;
        starts.push_back(static_cast<off_t>(next));
    }
}

unsigned workerCount(size_t parts) {
    return static_cast<unsigned>(std::min<size_t>({usableCores(), kMaxWorkers, parts}));
}

// The first failure of any worker, kept under a lock.
class SharedFailure {
public:
    void set(const Failure& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failed_) failure_ = f;
        failed_ = true;
    }
    bool failed() const { return failed_; }
    const Failure& failure() const { return failure_; }

private:
    std::mutex mutex_;
    std::atomic<bool> failed_{false};
    Failure failure_;
};

bool measure(const Input& input, const std::vector<off_t>& starts, Bounds& bounds,
             Failure& failure) {
    const auto partEnd = [&](size_t k) { return k + 1 < starts.size() ? starts[k + 1] : input.end(); };
    std::atomic<size_t> nextPart{0};
    SharedFailure shared;
    const unsigned n = workerCount(starts.size());
    std::vector<Bounds> found(n);
    runWorkers(n, [&](unsigned w) {
        for (size_t k; !shared.failed() && (k = nextPart++) < starts.size();) {
            const bool atFileStart = starts[k] == input.start();
            Measurer measurer(atFileStart);
            MeasureSink sink{measurer};
            if (!readPart(input.fd(), starts[k], partEnd(k), atFileStart, sink)) shared.set(failed(input.name(), "не удаётся прочитать"));
            found[w].add(measurer.bounds());
        }
    });
    for (const Bounds& b : found) bounds.add(b);
    if (shared.failed()) failure = shared.failure();
    return !shared.failed();
}

// The rewritten text on its way from the workers to the writing thread: worker w of n hands
// over the parts w, w + n, w + 2n, ..., each in one piece or, when its text grows large, in
// several, through a slot of its own; the writing thread takes them in part order. The number
// of workers is known only once their threads have been started, and each waits for it. With
// no worker thread at all, the one thread rewrites and writes each piece itself. The first
// failure of anyone stops everyone.
class Relay {
public:
    explicit Relay(unsigned mostWorkers) : slots_(mostWorkers) {}

    // How many workers there are: from 1 to the most given, or 0 for pieces written straight
    // to `output` by the thread that puts them.
    void setWorkers(unsigned workers, Output& output) {
        std::lock_guard<std::mutex> lock(mutex_);
        workers_ = workers;
        if (workers == 0) direct_ = &output;
        known_ = true;
        started_.notify_all();
    }

    // A worker: waits until setWorkers was called (or the fitting failed) and returns the number.
    unsigned waitForWorkers() {
        std::unique_lock<std::mutex> lock(mutex_);
        started_.wait(lock, [&] { return known_ || failure_.failed(); });
        return workers_;
    }

    // Worker w: waits until its slot is free, then hands over `text` as the next piece of
    // `part`, the last one when `partEnds`; `text` gets the slot's spent buffer, emptied.
    void put(unsigned w, size_t part, bool partEnds, std::string& text) {
        if (direct_) return writeDirectly(text);
        Slot& slot = slots_[w];
        std::unique_lock<std::mutex> lock(mutex_);
        slot.changed.wait(lock, [&] { return !slot.ready || failure_.failed(); });
        if (failure_.failed()) return;
        slot.text.swap(text);
        text.clear();
        slot.part = part;
        slot.partEnds = partEnds;
        slot.ready = true;
        slot.changed.notify_all();
    }

    // The writing thread: waits for the next piece of `part` and swaps it into `text` (which
    // should be empty). False when the fitting failed meanwhile.
    bool take(size_t part, std::string& text, bool& partEnds) {
        Slot& slot = slots_[part % workers_];
        std::unique_lock<std::mutex> lock(mutex_);
        slot.changed.wait(lock, [&] { return (slot.ready && slot.part == part) || failure_.failed(); });
        if (failure_.failed()) return false;
        text.swap(slot.text);
        partEnds = slot.partEnds;
        slot.ready = false;
        slot.changed.notify_all();
        return true;
    }

    void fail(const Failure& f) {
        failure_.set(f);
        std::lock_guard<std::mutex> lock(mutex_);
        for (Slot& slot : slots_) slot.changed.notify_all();
        started_.notify_all();
    }
    bool failed() const { return failure_.failed(); }
    const Failure& failure() const { return failure_.failure(); }

private:
    void writeDirectly(std::string& text) {
        direct_->buffer().swap(text);
        Failure writeFailure;
        const bool written = direct_->flush(writeFailure);
        direct_->buffer().swap(text);
        if (!written) fail(writeFailure);
    }

    // Each slot has its own condition, so that a handover wakes only the two threads it
    // concerns, not every worker.
    struct Slot {
        std::string text;
        size_t part = 0;
        bool partEnds = false;
        bool ready = false;
        std::condition_variable changed;
    };
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable started_;
    unsigned workers_ = 0;
    bool known_ = false;
    Output* direct_ = nullptr;
    SharedFailure failure_;
};

// What readPart hands its text to while a part is rewritten: the copy grows in `text`, which
// goes to the relay whenever it holds a read buffer's worth.
struct RewriteSink {
    Writer& writer;
    std::string& text;
    Relay& relay;
    unsigned worker;
    size_t part;
    void lines(const char* first, const char* last, bool added) {
        writer.piece(first, last, added);
        handOverIfLarge();
    }
    void rest(const char* first, const char* last) {
        writer.copy(first, last);
        handOverIfLarge();
    }
    void handOverIfLarge() {
        if (text.size() >= kChunkBytes) relay.put(worker, part, false, text);
    }
};

Failure outOfMemory(const std::string& file) { return {file, kOutOfMemory, 0}; }

// Worker w's share of the rewriting (see Relay). Memory running out ends the fitting with its
// line: an exception must not leave a thread.
void rewriteShare(const Input& input, const std::vector<off_t>& starts, const Placement& placement,
                  unsigned w, unsigned n, Relay& relay) {
    try {
        std::string text;  // the buffers go round between worker, slot and output
        for (size_t k = w; k < starts.size() && !relay.failed(); k += n) {
            const off_t end = k + 1 < starts.size() ? starts[k + 1] : input.end();
            const bool atFileStart = starts[k] == input.start();
            Writer writer(placement, text, atFileStart);
            RewriteSink sink{writer, text, relay, w, k};
            if (!readPart(input.fd(), starts[k], end, atFileStart, sink))
                relay.fail(failed(input.name(), "не удаётся прочитать"));
            relay.put(w, k, true, text);
        }
    } catch (const std::bad_alloc&) {
        relay.fail(outOfMemory(input.name()));
    }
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

bool rewrite(const Input& input, const std::vector<off_t>& starts, const Placement& placement,
             Output& output, Failure& failure) {
    const unsigned most = workerCount(starts.size());
    Relay relay(most);
    // Threads that cannot be started (the system's limit on threads, or no memory left for a
    // stack) leave their shares to those that could; with none, this thread does it all.
    std::vector<std::thread> workers;
    const auto work = [&](unsigned w) {
        const unsigned n = relay.waitForWorkers();
        if (n > 0) rewriteShare(input, starts, placement, w, n, relay);
    };
    try {
        workers.reserve(most);
        for (unsigned w = 0; w < most; ++w) {
            try {
                workers.emplace_back(work, w);
            } catch (const std::system_error&) {
                break;
            } catch (const std::bad_alloc&) {
                break;
            }
        }
        const unsigned started = static_cast<unsigned>(workers.size());
        relay.setWorkers(started, output);
        if (started == 0) rewriteShare(input, starts, placement, 0, 1, relay);
        else writeParts(starts.size(), relay, output);
    } catch (const std::bad_alloc&) {
        relay.fail(outOfMemory(input.name()));
    }
    for (std::thread& w : workers) w.join();
    if (relay.failed()) failure = relay.failure();
    return !relay.failed();
}

// The fitting, which throws std::bad_alloc when memory runs out: the workers' threads have all
// ended by then, and the output's temporary file goes with `output`.
bool fitOrThrow(const std::string& in, const std::string& out, UpAxis up, Failure& failure,
                size_t partBytes) {
    Input input;
    std::vector<off_t> starts;
    Bounds bounds;
    if (!input.open(in, failure) || !cutIntoParts(input, partBytes, starts, failure) ||
        !measure(input, starts, bounds, failure))
        return false;
    const Placement placement = placementFor(bounds, up);
    Output output;
    return output.open(out, failure) && rewrite(input, starts, placement, output, failure) &&
           output.finish(failure);
}

}  // namespace

bool fitFile(const std::string& in, const std::string& out, UpAxis up, Failure& failure,
             size_t partBytes) {
    try {
        return fitOrThrow(in, out, up, failure, partBytes);
    } catch (const std::bad_alloc&) {
        failure = outOfMemory(inputName(in));
        return false;
    }
}

}  // namespace fit
