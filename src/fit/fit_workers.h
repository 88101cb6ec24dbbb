// The worker threads of a fitting, and the first failure among them, which they share.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "fit/fit_failure.h"

namespace fit {

constexpr unsigned kMaxWorkers = 8;

// A worker's calls go a few small frames deep; the system's default stack (8 MiB, most of it
// never touched) would reserve 64 MiB of address space for eight workers.
constexpr size_t kWorkerStackBytes = size_t(256) << 10;

// How many workers a fitting of `parts` parts wants: one per usable core, at most kMaxWorkers
// and at most one per part.
unsigned workerCount(size_t parts);

// Up to `wanted` threads running task(0), task(1), ..., each with a stack of kWorkerStackBytes
// and with the signals that end the process held (fit_cleanup.h), so that their handler runs on
// the thread that makes and puts away the temporary file. As many are started as the system
// lets start; they are joined when it goes. `task` must not throw.
class Workers {
public:
    Workers(unsigned wanted, std::function<void(unsigned)> task);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    unsigned started() const { return static_cast<unsigned>(threads_.size()); }

private:
    struct Start {
        Workers* workers;
        unsigned index;
    };
    static void* run(void* start);

    std::function<void(unsigned)> task_;
    std::vector<Start> starts_;  // reserved, so that a thread's Start never moves
    std::vector<pthread_t> threads_;
};

// The first failure of any worker, kept under a lock. Memory running out is only marked, as
// nothing can be allocated to say so; the fitting throws std::bad_alloc once its workers ended.
class SharedFailure {
public:
    // Keeps `f` unless a failure came first. Throws std::bad_alloc when `f` cannot be copied
    // (call setOutOfMemory then).
    void set(const Failure& f);
    // Marks memory running out unless a failure came first.
    void setOutOfMemory();
    // Whether anyone failed; may be asked without the lock, by any thread.
    bool failed() const { return failed_; }
    // Once every worker ended: false with `failure` set, or std::bad_alloc when memory ran out
    // first; true when no one failed.
    bool report(Failure& failure) const;

private:
    std::mutex mutex_;
    std::atomic<bool> failed_{false};
    bool outOfMemory_ = false;
    Failure failure_;
};

}  // namespace fit
