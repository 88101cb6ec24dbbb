// Fitting OBJ files: the input cut into parts of whole lines that worker threads measure and
// rewrite, the copy written out in file order (the files themselves: fit_streams.h).
#include "fit/fit_files.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "fit/fit_cleanup.h"
#include "fit/fit_streams.h"
#include "load/load_workers.h"
#include "obj/line_starts.h"

namespace fit {

namespace {

constexpr unsigned kMaxWorkers = 8;
constexpr const char* kOutOfMemory = "недостаточно памяти";

// A read buffer: kChunkBytes read at a time, and one byte more for the line feed that a line
// handed over without its own gets (the last line of a file, the start of a long line).
constexpr size_t kReadBufferBytes = kChunkBytes + 1;

// The rewritten text goes to the relay once it holds kChunkBytes. Its buffers are reserved at
// kTextBytes and never outgrow them: a run of lines is rewritten into a buffer only when the
// most that run can become fits (RewriteSink), otherwise the buffer goes first. A rewritten line
// grows by at most three numbers' shortest forms, each with a space after it, and the shortest
// line that is rewritten, "v 1 2 3\n", has 8 bytes; runs of kRunBytes keep what they can become
// far below the room left above kChunkBytes, so a buffer hardly ever goes early.
constexpr size_t kTextBytes = kChunkBytes + kChunkBytes / 2;
constexpr size_t kRunBytes = size_t(32) << 10;
constexpr size_t kLongestNumberChars = 16;
constexpr size_t kMostGrowthPerLine = 3 * (kLongestNumberChars + 1);
constexpr size_t kShortestRewrittenLine = 8;

// A worker's calls go a few small frames deep; the system's default stack (8 MiB, most of it
// never touched) would reserve 64 MiB of address space for eight workers.
constexpr size_t kWorkerStackBytes = size_t(256) << 10;

// What the fitting needs besides the workers' buffers, kept free while they are taken: the
// workers' stacks, each with its guard page and thread-local storage, and a little for the
// output's names and the threads' lists.
constexpr size_t kThreadBesidesStackBytes = size_t(64) << 10;
constexpr size_t kHeadroomBytes =
    kMaxWorkers * (kWorkerStackBytes + kThreadBesidesStackBytes) + kChunkBytes;

// The memory of the fitting's workers, all taken before any of them starts, so that what the
// fitting holds depends on the input and on the room there is, never on how the threads happen
// to run: each worker's read buffer, the text it rewrites into and its relay slot's text, and
// the output's buffer. The texts go round between workers, slots and output, and as none ever
// outgrows kTextBytes, the workers allocate nothing.
class WorkerMemory {
public:
    // Memory for `most` workers, or for as many as there is room for while kHeadroomBytes stay
    // free. Throws std::bad_alloc when there is not room for one.
    explicit WorkerMemory(unsigned most) {
        reads_.reserve(most);
        texts_.reserve(most);
        slotTexts_.reserve(most);
        outputText_.reserve(kTextBytes);
        // Address space, which is what a limit on memory (ulimit -v) counts.
        void* const headroom = ::mmap(nullptr, kHeadroomBytes, PROT_NONE,
                                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (headroom == MAP_FAILED) throw std::bad_alloc();
        try {
            while (reads_.size() < most) addWorker();
        } catch (const std::bad_alloc&) {
        }
        ::munmap(headroom, kHeadroomBytes);
        if (reads_.empty()) throw std::bad_alloc();
    }

    unsigned workers() const { return static_cast<unsigned>(reads_.size()); }
    char* readBuffer(unsigned w) { return reads_[w].get(); }  // kReadBufferBytes
    std::string& text(unsigned w) { return texts_[w]; }
    std::string& slotText(unsigned w) { return slotTexts_[w]; }
    std::string& outputText() { return outputText_; }

private:
    void addWorker() {
        std::unique_ptr<char[]> read(new char[kReadBufferBytes]);
        std::string text, slot;
        text.reserve(kTextBytes);
        slot.reserve(kTextBytes);
        reads_.push_back(std::move(read));
        texts_.push_back(std::move(text));
        slotTexts_.push_back(std::move(slot));
    }

    std::vector<std::unique_ptr<char[]>> reads_;
    std::vector<std::string> texts_, slotTexts_;
    std::string outputText_;
};

// Up to `wanted` threads running task(0), task(1), ..., each with a stack of kWorkerStackBytes
// and with the signals that end the process held (fit_cleanup.h), so that their handler runs on
// the thread that makes and puts away the temporary file. As many are started as the system
// lets start; they are joined when it goes.
class Workers {
public:
    Workers(unsigned wanted, std::function<void(unsigned)> task) : task_(std::move(task)) {
        starts_.reserve(wanted);
        threads_.reserve(wanted);
        pthread_attr_t attributes;
        if (::pthread_attr_init(&attributes) != 0) return;
        ::pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
        SignalsHeld held;
        for (unsigned w = 0; w < wanted; ++w) {
            starts_.push_back({this, w});
            pthread_t thread;
            if (::pthread_create(&thread, &attributes, run, &starts_.back()) != 0) break;
            threads_.push_back(thread);
        }
        ::pthread_attr_destroy(&attributes);
    }
    ~Workers() {
        for (pthread_t thread : threads_) ::pthread_join(thread, nullptr);
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    unsigned started() const { return static_cast<unsigned>(threads_.size()); }

private:
    struct Start {
        Workers* workers;
        unsigned index;
    };
    static void* run(void* start) {
        const Start& s = *static_cast<const Start*>(start);
        s.workers->task_(s.index);
        return nullptr;
    }

    std::function<void(unsigned)> task_;
    std::vector<Start> starts_;  // reserved, so that a thread's Start never moves
    std::vector<pthread_t> threads_;
};

// Hands the line [data, data + size), which is not followed by its line feed, to the sink with
// one written at data[size], where readPart's buffer has room for it: the last line of a file
// that has none, or the first kChunkBytes of a longer line. Such a start goes as a line only
// when it settles the line's reading (fit_lines.h); otherwise the whole line is copied.
template <class Sink>
void handLineWithAddedLineFeed(char* data, size_t size, bool longLineStart, bool atFileStart,
                               Sink& sink) {
    data[size] = '\n';
    if (!longLineStart || lineStartSettles(data, data + size + 1, atFileStart))
        sink.lines(data, data + size + 1, true);
    else
        sink.rest(data, data + size);
}

// Hands [begin, end) of fd, which starts a line and ends after a line feed or at the file's
// end, to sink.lines(first, last, addedLineFeed) in pieces of whole lines (see fit_lines.h),
// read through `data` (kReadBufferBytes). A line longer than kChunkBytes is not held whole: its
// start goes to handLineWithAddedLineFeed and the rest to sink.rest(first, last) in pieces, so
// one buffer is all the memory it takes whatever the lines. `atFileStart`: begin is the input's
// start. Returns false, with errno set, when a read fails.
template <class Sink>
bool readPart(int fd, off_t begin, off_t end, bool atFileStart, char* data, Sink& sink) {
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

// The first failure of any worker, kept under a lock. Memory running out is only marked, as
// nothing can be allocated to say so; the fitting throws std::bad_alloc once its workers ended.
class SharedFailure {
public:
    // Throws std::bad_alloc when `f` cannot be copied (call setOutOfMemory then).
    void set(const Failure& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failed_) failure_ = f;
        failed_ = true;
    }
    void setOutOfMemory() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failed_) outOfMemory_ = true;
        failed_ = true;
    }
    bool failed() const { return failed_; }
    // Once every worker ended: false with `failure` set, or std::bad_alloc, when one failed.
    bool report(Failure& failure) const {
        if (outOfMemory_) throw std::bad_alloc();
        if (failed_) failure = failure_;
        return !failed_;
    }

private:
    std::mutex mutex_;
    std::atomic<bool> failed_{false};
    bool outOfMemory_ = false;
    Failure failure_;
};

off_t partEnd(const Input& input, const std::vector<off_t>& starts, size_t k) {
    return k + 1 < starts.size() ? starts[k + 1] : input.end();
}

// The box around the positions, measured by the workers of `memory`, each taking the next part
// not yet taken: a thread that could not be started leaves its parts to the others.
bool measure(const Input& input, const std::vector<off_t>& starts, WorkerMemory& memory,
             Bounds& bounds, Failure& failure) {
    std::atomic<size_t> nextPart{0};
    SharedFailure shared;
    const unsigned n = memory.workers();
    std::vector<Bounds> found(n);
    const auto work = [&](unsigned w) {
        try {
            for (size_t k; !shared.failed() && (k = nextPart++) < starts.size();) {
                const bool atFileStart = starts[k] == input.start();
                Measurer measurer(atFileStart);
                MeasureSink sink{measurer};
                if (!readPart(input.fd(), starts[k], partEnd(input, starts, k), atFileStart,
                              memory.readBuffer(w), sink))
                    shared.set(failed(input.name(), "не удаётся прочитать"));
                found[w].add(measurer.bounds());
            }
        } catch (const std::bad_alloc&) {
            shared.setOutOfMemory();
        }
    };
    {
        Workers helpers(n - 1, [&](unsigned w) { work(w + 1); });
        work(0);
    }
    for (const Bounds& b : found) bounds.add(b);
    return shared.report(failure);
}

// The rewritten text on its way from the workers to the writing thread: worker w of n hands
// over the parts w, w + n, w + 2n, ..., each in one piece or, when its text grows large, in
// several, through a slot of its own; the writing thread takes them in part order. The number
// of workers is known only once their threads have been started, and each waits for it. With
// no worker thread at all, the one thread rewrites and writes each piece itself. The first
// failure of anyone stops everyone.
class Relay {
public:
    // Slots for the workers of `memory`, with its slot texts.
    explicit Relay(WorkerMemory& memory) : slots_(memory.workers()) {
        for (unsigned w = 0; w < memory.workers(); ++w) slots_[w].text.swap(memory.slotText(w));
    }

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
    // `part`, the last one when `partEnds`; `text` gets the slot's spent buffer, emptied (or is
    // emptied, when the fitting failed).
    void put(unsigned w, size_t part, bool partEnds, std::string& text) {
        if (direct_) return writeDirectly(text);
        Slot& slot = slots_[w];
        std::unique_lock<std::mutex> lock(mutex_);
        slot.changed.wait(lock, [&] { return !slot.ready || failure_.failed(); });
        if (failure_.failed()) return text.clear();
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

    // The first failure stops everyone; fail throws std::bad_alloc when `f` cannot be kept.
    void fail(const Failure& f) {
        failure_.set(f);
        wakeEveryone();
    }
    void failOutOfMemory() {
        failure_.setOutOfMemory();
        wakeEveryone();
    }
    bool failed() const { return failure_.failed(); }
    bool report(Failure& failure) const { return failure_.report(failure); }

private:
    void wakeEveryone() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Slot& slot : slots_) slot.changed.notify_all();
        started_.notify_all();
    }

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

// What readPart hands its text to while a part is rewritten: the copy grows in `text`, which
// goes to the relay whenever it holds kChunkBytes, or before a run of lines that might not fit
// what is left of its kTextBytes.
struct RewriteSink {
    Writer& writer;
    std::string& text;
    Relay& relay;
    unsigned worker;
    size_t part;
    void lines(const char* first, const char* last, bool added) {
        while (first != last) {
            bool oneLine;
            const char* const runEnd = nextRun(first, last, oneLine);
            makeRoom(mostRewritten(static_cast<size_t>(runEnd - first), oneLine));
            writer.piece(first, runEnd, added && runEnd == last);
            first = runEnd;
            handOverIfLarge();
        }
    }
    void rest(const char* first, const char* last) {
        makeRoom(static_cast<size_t>(last - first));
        writer.copy(first, last);
        handOverIfLarge();
    }
    void makeRoom(size_t bytes) {
        if (!text.empty() && text.size() + bytes > text.capacity())
            relay.put(worker, part, false, text);
    }
    void handOverIfLarge() {
        if (text.size() >= kChunkBytes) relay.put(worker, part, false, text);
    }
};

// Worker w's share of the rewriting (see Relay), through its read buffer and its text. Memory
// running out ends the fitting: an exception must not leave a thread.
void rewriteShare(const Input& input, const std::vector<off_t>& starts, const Placement& placement,
                  unsigned w, unsigned n, Relay& relay, WorkerMemory& memory) {
    // The buffers go round between worker, slot and output. This one is held on the worker's
    // own stack, as every append writes its size and texts side by side in `memory` would
    // share a cache line between workers; it goes back there at the end, to be freed with the
    // rest by the thread that took it.
    std::string text;
    text.swap(memory.text(w));
    try {
        for (size_t k = w; k < starts.size() && !relay.failed(); k += n) {
            const bool atFileStart = starts[k] == input.start();
            Writer writer(placement, text, atFileStart);
            RewriteSink sink{writer, text, relay, w, k};
            if (!readPart(input.fd(), starts[k], partEnd(input, starts, k), atFileStart,
                          memory.readBuffer(w), sink))
                relay.fail(failed(input.name(), "не удаётся прочитать"));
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

// Threads that cannot be started (the system's limit on threads, or no room left for a stack)
// leave their shares to those that could; with none, this thread does it all.
bool rewrite(const Input& input, const std::vector<off_t>& starts, const Placement& placement,
             WorkerMemory& memory, Output& output, Failure& failure) {
    Relay relay(memory);
    output.buffer().swap(memory.outputText());
    {
        Workers workers(memory.workers(), [&](unsigned w) {
            const unsigned n = relay.waitForWorkers();
            if (n > 0) rewriteShare(input, starts, placement, w, n, relay, memory);
        });
        relay.setWorkers(workers.started(), output);
        try {
            if (workers.started() == 0) rewriteShare(input, starts, placement, 0, 1, relay, memory);
            else writeParts(starts.size(), relay, output);
        } catch (const std::bad_alloc&) {
            relay.failOutOfMemory();
        }
    }
    return relay.report(failure);
}

// The fitting, which throws std::bad_alloc when memory runs out: the workers' threads have all
// ended by then, and the output's temporary file goes with `output`.
bool fitOrThrow(const std::string& in, const std::string& out, UpAxis up, Failure& failure,
                size_t partBytes) {
    Input input;
    std::vector<off_t> starts;
    Bounds bounds;
    if (!input.open(in, failure) || !cutIntoParts(input, partBytes, starts, failure)) return false;
    WorkerMemory memory(workerCount(starts.size()));
    if (!measure(input, starts, memory, bounds, failure)) return false;
    const Placement placement = placementFor(bounds, up);
    Output output;
    return output.open(out, failure) && rewrite(input, starts, placement, memory, output, failure) &&
           output.finish(failure);
}

}  // namespace

bool fitFile(const std::string& in, const std::string& out, UpAxis up, Failure& failure,
             size_t partBytes) {
    try {
        return fitOrThrow(in, out, up, failure, partBytes);
    } catch (const std::bad_alloc&) {
        failure = {inputName(in), kOutOfMemory, 0};
        return false;
    }
}

}  // namespace fit
