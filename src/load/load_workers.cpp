// Worker threads for loading a model.
#include "load/load_workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// Splits work into contiguous shares and runs them on short-lived threads. A caller picks a worker
// count and hands runWorkers a task, which can use shareOf to find its own range, as
// touchPagesInParallel does. The runner itself shares only a flag for exhausted memory between
// workers.
unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

void runWorkers(unsigned count, const std::function<void(unsigned)>& task) {
    std::atomic<bool> outOfMemory{false};
    auto guarded = [&](unsigned index) {
        try {
            task(index);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    };
    std::vector<std::thread> threads;
    std::vector<unsigned> leftOver;
    // Reserved up front so that push_back in the handlers below cannot throw: leaving this
    // function while a started thread is still joinable would end the process.
    threads.reserve(count);
    leftOver.reserve(count);
    for (unsigned i = 1; i < count; ++i) {
        try {
            threads.emplace_back(guarded, i);
        } catch (const std::system_error&) {
            leftOver.push_back(i);
        } catch (const std::bad_alloc&) {
            leftOver.push_back(i);
        }
    }
    guarded(0);
    for (unsigned i : leftOver) guarded(i);
    for (std::thread& thread : threads) thread.join();
    if (outOfMemory) throw std::bad_alloc();
}

WorkerShare shareOf(size_t total, unsigned index, unsigned count) {
    const size_t each = total / count;
    const size_t extra = total % count;
    // The first `extra` workers take one item more: 10 items for 4 workers give [0,3), [3,6),
    // [6,8) and [8,10).
    const size_t begin = index * each + std::min<size_t>(index, extra);
    return {begin, begin + each + (index < extra ? 1 : 0)};
}

void touchPagesInParallel(void* begin, size_t bytes, unsigned workers) {
    constexpr size_t kPageBytes = 4096;
    char* const start = static_cast<char*>(begin);
    const size_t pages = bytes / kPageBytes;
    // Beyond one worker, each gets at least 256 pages: 1000 pages use at most 3 workers.
    workers = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(workers, pages / 256)));
    runWorkers(workers, [&](unsigned w) {
        const WorkerShare share = shareOf(pages, w, workers);
        for (size_t page = share.begin; page < share.end; ++page)
            reinterpret_cast<volatile char*>(start)[page * kPageBytes] = 0;
    });
}
