// The workers' memory, taken up front while room for their stacks is kept free.
#include "fit/fit_memory.h"

#include <sys/mman.h>

#include <new>
#include <utility>

#include "fit/fit_parts.h"
#include "fit/fit_workers.h"

namespace fit {

namespace {

// What the fitting needs besides the workers' buffers, kept free while they are taken: the
// workers' stacks, each with its guard page and thread-local storage, and a little for the
// output's names and the threads' lists.
constexpr size_t kThreadBesidesStackBytes = size_t(64) << 10;
constexpr size_t kHeadroomBytes =
    kMaxWorkers * (kWorkerStackBytes + kThreadBesidesStackBytes) + kChunkBytes;

}  // namespace

WorkerMemory::WorkerMemory(unsigned most) {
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

void WorkerMemory::addWorker() {
    std::unique_ptr<char[]> read(new char[kReadBufferBytes]);
    std::string text, slot;
    text.reserve(kTextBytes);
    slot.reserve(kTextBytes);
    reads_.push_back(std::move(read));
    texts_.push_back(std::move(text));
    slotTexts_.push_back(std::move(slot));
}

}  // namespace fit
