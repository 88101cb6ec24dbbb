// Measuring the positions of every part, on every worker.
#include "fit/fit_measure.h"

#include <atomic>
#include <new>
#include <vector>

#include "fit/fit_lines.h"
#include "fit/fit_workers.h"

namespace fit {

namespace {

// What a part is handed to while the positions are measured.
class MeasureSink final : public PartSink {
public:
    explicit MeasureSink(Measurer& measurer) : measurer_(measurer) {}
    void lines(const char* first, const char* last, bool) override { measurer_.piece(first, last); }
    void rest(const char* first, const char* last) override { measurer_.passOver(first, last); }

private:
    Measurer& measurer_;
};

}  // namespace

bool measure(const Parts& parts, WorkerMemory& memory, Bounds& bounds, Failure& failure) {
    std::atomic<size_t> nextPart{0};
    SharedFailure shared;
    const unsigned n = memory.workers();
    std::vector<Bounds> found(n);
    const auto work = [&](unsigned w) {
        try {
            // The shared counter gives each part to one worker. Every worker that runs out takes
            // one number too many: 3 parts and 2 workers leave it at 5.
            for (size_t k; !shared.failed() && (k = nextPart++) < parts.count();) {
                Measurer measurer(parts.startsInput(k));
                MeasureSink sink(measurer);
                if (!parts.read(k, memory.readBuffer(w), sink)) shared.set(parts.readFailure());
                // Each worker adds only to its own slot, so no lock is needed.
                found[w].add(measurer.bounds());
            }
        } catch (const std::bad_alloc&) {
            // An exception leaving a thread's function would end the process, so it becomes a
            // shared failure.
            shared.setOutOfMemory();
        }
    };
    {
        // Slot 0 is this thread's: with n = 4, helpers 0 to 2 use slots 1 to 3. The block ends
        // `helpers` before `found` is read.
        Workers helpers(n - 1, [&](unsigned w) { work(w + 1); });
        work(0);
    }
    for (const Bounds& b : found) bounds.add(b);
    return shared.report(failure);
}

}  // namespace fit
