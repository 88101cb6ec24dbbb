// Worker threads for loading a model: a few threads that live only inside one call.
//
// Needs no GL context. The viewer's flow of control is one thread; the load alone spreads its
// parse, its triangulation and the first writes to its large arrays over the cores it may use,
// and every worker has ended before the call that started it returns. Each worker touches only
// its own part of the data.
#pragma once

#include <cstddef>
#include <functional>

// The number of cores this process may run on (its affinity mask), at least 1.
unsigned usableCores();

// Runs task(0) .. task(count - 1) at once, task(0) on the calling thread, and returns when all
// have ended. A thread that cannot be started has its task run on the calling thread instead.
// When any task ran out of memory (std::bad_alloc), that is thrown again here, after all ended.
void runWorkers(unsigned count, const std::function<void(unsigned)>& task);

// The part [begin, end) of `total` items that worker `index` of `count` takes.
struct WorkerShare {
    size_t begin;
    size_t end;
};
WorkerShare shareOf(size_t total, unsigned index, unsigned count);

// The first write to every page of [begin, begin + bytes), spread over `workers` threads. On a
// virtual machine the first write to a fresh page costs far more than any later one, and many
// threads share that cost; memory touched here and written again later costs little.
void touchPagesInParallel(void* begin, size_t bytes, unsigned workers = usableCores());
