// The rewritten text handed from the workers to the writing thread, slot by slot.
#include "fit/fit_relay.h"

namespace fit {

Relay::Relay(WorkerMemory& memory) : slots_(memory.workers()) {
    // Swapping takes over the reserved buffers without allocating and leaves the slot texts in
    // `memory` empty.
    for (unsigned w = 0; w < memory.workers(); ++w) slots_[w].text.swap(memory.slotText(w));
}

void Relay::setWorkers(unsigned workers, Output& output) {
    std::lock_guard<std::mutex> lock(mutex_);
    workers_ = workers;
    // Set before any worker gets past waitForWorkers, so put can read it without the lock.
    if (workers == 0) direct_ = &output;
    known_ = true;
    started_.notify_all();
}

unsigned Relay::waitForWorkers() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A failure before the number is known returns 0, and the caller then rewrites nothing.
    started_.wait(lock, [&] { return known_ || failure_.failed(); });
    return workers_;
}

void Relay::put(unsigned w, size_t part, bool partEnds, std::string& text) {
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

bool Relay::take(size_t part, std::string& text, bool& partEnds) {
    // With 3 workers, part 7 comes through slot 1, whose worker takes parts 1, 4, 7.
    Slot& slot = slots_[part % workers_];
    std::unique_lock<std::mutex> lock(mutex_);
    slot.changed.wait(lock, [&] { return (slot.ready && slot.part == part) || failure_.failed(); });
    if (failure_.failed()) return false;
    // The writer's spent buffer stays in the slot until the worker's next put collects it.
    text.swap(slot.text);
    partEnds = slot.partEnds;
    slot.ready = false;
    slot.changed.notify_all();
    return true;
}

void Relay::fail(const Failure& f) {
    failure_.set(f);
    wakeEveryone();
}

void Relay::failOutOfMemory() {
    failure_.setOutOfMemory();
    wakeEveryone();
}

void Relay::wakeEveryone() {
    // Without the lock, a waiter that had just found no failure could miss the notification and
    // sleep on.
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& slot : slots_) slot.changed.notify_all();
    started_.notify_all();
}

void Relay::writeDirectly(std::string& text) {
    direct_->buffer().swap(text);
    Failure writeFailure;
    const bool written = direct_->flush(writeFailure);
    // Gives the caller its own buffer back, emptied by flush but with its capacity kept.
    direct_->buffer().swap(text);
    if (!written) fail(writeFailure);
}

}  // namespace fit
