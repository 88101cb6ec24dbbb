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
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "fit/fit_streams.h"
#include "model/load_workers.h"
#include "model/obj_slices.h"

namespace fit {

namespace {

constexpr unsigned kMaxWorkers = 8;

// Hands [begin, end) of fd, which starts a line and ends after a line feed or at the file's
// end, to f(first, last, addedLineFeed) in pieces of whole lines (see fit_lines.h). Returns
// false, with errno set, when a read fails.
template <class F>
bool readPart(int fd, off_t begin, off_t end, F&& f) {
    std::vector<char> buffer(kChunkBytes);
    size_t held = 0;  // the start of a line not yet complete, moved to the buffer's front
    for (off_t offset = begin; offset < end;) {
        if (held == buffer.size()) buffer.resize(buffer.size() * 2);
        const size_t want = std::min(buffer.size() - held, static_cast<size_t>(end - offset));
        const ssize_t n = preadSome(fd, buffer.data() + held, want, offset);
        if (n < 0) return false;
        if (n == 0) break;  // the file became shorter
        offset += n;
        const char* const first = buffer.data();
        const char* const last = first + held + static_cast<size_t>(n);
        const void* lineFeed = ::memrchr(first + held, '\n', static_cast<size_t>(n));
        const char* const tail = lineFeed ? static_cast<const char*>(lineFeed) + 1 : first;
        if (tail != first) f(first, tail, false);
        held = static_cast<size_t>(last - tail);
        std::memmove(buffer.data(), tail, held);
    }
    forLastLine(buffer.data(), buffer.data() + held, f);
    return true;
}

}  // namespace

std::string failureMessage(const Failure& failure) {
    return "obj_fit: '" + failure.file + "': " + failure.action + ": " + std::strerror(failure.error);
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
            Measurer measurer(starts[k] == input.start());
            const bool ok = readPart(input.fd(), starts[k], partEnd(k),
                                     [&](const char* first, const char* last, bool) {
                                         measurer.piece(first, last);
                                     });
            if (!ok) shared.set(failed(input.name(), "не удаётся прочитать"));
            found[w].add(measurer.bounds());
        }
    });
    for (const Bounds& b : found) bounds.add(b);
    if (shared.failed()) failure = shared.failure();
    return !shared.failed();
}

// One worker's rewritten part, handed to the writing thread through `ready`.
struct Slot {
    std::string text;
    size_t part = 0;
    bool ready = false;
};

// Workers rewrite the parts, worker w the parts w, w + n, w + 2n, ..., each into its own slot;
// this thread writes the slots out in part order, so the copy leaves in file order.
bool rewrite(const Input& input, const std::vector<off_t>& starts, const Placement& placement,
             Output& output, Failure& failure) {
    const auto partEnd = [&](size_t k) { return k + 1 < starts.size() ? starts[k + 1] : input.end(); };
    const unsigned n = workerCount(starts.size());
    std::vector<Slot> slots(n);
    std::mutex mutex;
    std::condition_variable changed;
    SharedFailure shared;
    const auto work = [&](unsigned w) {
        Slot& slot = slots[w];
        std::string text;  // the buffers go round between worker, slot and output
        for (size_t k = w; k < starts.size() && !shared.failed(); k += n) {
            text.clear();
            Writer writer(placement, text, starts[k] == input.start());
            if (!readPart(input.fd(), starts[k], partEnd(k),
                          [&](const char* first, const char* last, bool added) {
                              writer.piece(first, last, added);
                          }))
                shared.set(failed(input.name(), "не удаётся прочитать"));
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return !slot.ready || shared.failed(); });
            slot.text.swap(text);
            slot.part = k;
            slot.ready = true;
            changed.notify_all();
        }
    };
    // Each worker owns a fixed share of the parts, so one that cannot be started (the system's
    // limit on threads) fails the fitting; those already started are still joined below.
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < n && !shared.failed(); ++w) {
        try {
            workers.emplace_back(work, w);
        } catch (const std::system_error& e) {
            shared.set({input.name(), "не удаётся запустить поток", e.code().value()});
        }
    }
    for (size_t k = 0; k < starts.size() && !shared.failed(); ++k) {
        Slot& slot = slots[k % n];
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return (slot.ready && slot.part == k) || shared.failed(); });
        if (shared.failed()) break;
        output.buffer().swap(slot.text);  // the slot gets the buffer written out last time
        slot.ready = false;
        changed.notify_all();
        lock.unlock();
        Failure writeFailure;
        if (!output.flush(writeFailure)) shared.set(writeFailure);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
    }
    for (std::thread& w : workers) w.join();
    if (shared.failed()) failure = shared.failure();
    return !shared.failed();
}

}  // namespace

bool fitFile(const std::string& in, const std::string& out, UpAxis up, Failure& failure,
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

}  // namespace fit
