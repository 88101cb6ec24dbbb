// The worker threads of a fitting, started with small stacks and the ending signals held.
#include "fit/fit_workers.h"

#include <algorithm>
#include <new>
#include <utility>

#include "fit/fit_cleanup.h"
#include "load/load_workers.h"

namespace fit {

unsigned workerCount(size_t parts) {
    // Eight at most, so the cast loses nothing: 16 cores and 3 parts give 3, and no parts give 0.
    return static_cast<unsigned>(std::min<size_t>({usableCores(), kMaxWorkers, parts}));
}

Workers::Workers(unsigned wanted, std::function<void(unsigned)> task) : task_(std::move(task)) {
    starts_.reserve(wanted);
    threads_.reserve(wanted);
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return;
    ::pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    // A new thread inherits its creator's signal mask, so the hold must span every pthread_create
    // below.
    SignalsHeld held;
    for (unsigned w = 0; w < wanted; ++w) {
        starts_.push_back({this, w});
        pthread_t thread;
        // A refused thread ends the loop without an error: threads_ keeps just the handles to
        // join, and started() may be below `wanted`, even 0.
        if (::pthread_create(&thread, &attributes, run, &starts_.back()) != 0) break;
        threads_.push_back(thread);
    }
    ::pthread_attr_destroy(&attributes);
}

Workers::~Workers() {
    // Joined here, while task_ and starts_, which the threads use, still exist.
    for (pthread_t thread : threads_) ::pthread_join(thread, nullptr);
}

void* Workers::run(void* start) {
    const Start& s = *static_cast<const Start*>(start);
    s.workers->task_(s.index);
    return nullptr;
}

void SharedFailure::set(const Failure& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied before failed_ is set: if the copy throws, setOutOfMemory can still record the
    // failure.
    if (!failed_) failure_ = f;
    failed_ = true;
}

void SharedFailure::setOutOfMemory() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_) outOfMemory_ = true;
    failed_ = true;
}

bool SharedFailure::report(Failure& failure) const {
    // Read without the lock, hence the need for ended workers.
    if (outOfMemory_) throw std::bad_alloc();
    if (failed_) failure = failure_;
    return !failed_;
}

}  // namespace fit
