// The hand-over of rewritten text from the workers to the thread that writes the output, in
// part order, through buffers that go round and are never reallocated.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "fit/fit_failure.h"
#include "fit/fit_memory.h"
#include "fit/fit_streams.h"
#include "fit/fit_workers.h"

namespace fit {

// The rewritten text on its way from the workers to the writing thread: worker w of n hands
// over the parts w, w + n, w + 2n, ..., each in one piece or, when its text grows large, in
// several, through a slot of its own; the writing thread takes them in part order. The number
// of workers is known only once their threads have been started, and each waits for it. With
// no worker thread at all, the one thread rewrites and writes each piece itself. The first
// failure of anyone stops everyone. The slots are made with the relay; handing text over
// allocates nothing.
class Relay {
public:
    // Slots for the workers of `memory`, with its slot texts, which must outlive the relay.
    explicit Relay(WorkerMemory& memory);

    // How many workers there are: from 1 to the most given, or 0 for pieces written straight
    // to `output` by the thread that puts them.
    void setWorkers(unsigned workers, Output& output);

    // A worker: waits until setWorkers was called (or the fitting failed) and returns the number.
    unsigned waitForWorkers();

    // Worker w: waits until its slot is free, then hands over `text` as the next piece of
    // `part`, the last one when `partEnds`; `text` gets the slot's spent buffer, emptied (or is
    // emptied, when the fitting failed). With no worker threads it writes `text` to the output
    // instead, a failure to do so failing the fitting.
    void put(unsigned w, size_t part, bool partEnds, std::string& text);

    // The writing thread: waits for the next piece of `part` and swaps it into `text` (which
    // should be empty). False when the fitting failed meanwhile.
    bool take(size_t part, std::string& text, bool& partEnds);

    // The first failure stops everyone; fail throws std::bad_alloc when `f` cannot be kept.
    void fail(const Failure& f);
    void failOutOfMemory();
    bool failed() const { return failure_.failed(); }
    // Once every worker ended: as SharedFailure::report.
    bool report(Failure& failure) const { return failure_.report(failure); }

private:
    void wakeEveryone();
    void writeDirectly(std::string& text);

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

}  // namespace fit
