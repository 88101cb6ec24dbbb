// obj_fit when the system will not start another thread, or memory runs out: the threads that
// could start do the work of those that could not, memory for fewer workers makes the same copy
// with fewer, and memory running out ends the fitting with its one line, neither std::terminate
// nor a partial copy. The workers themselves allocate nothing, which is what keeps the memory a
// fitting holds independent of how they happen to run. pthread_create is replaced in this
// executable and refuses once `threadsAllowed` threads were started; operator new is replaced,
// counts the allocations of a fitting, and refuses one chosen allocation.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>

#include "fit/fit_files.h"
#include "fit/fit_streams.h"
#include "support/console_text.h"
#include "support/viewer_session.h"

namespace {
constexpr int kAnyNumber = -1;
std::atomic<int> threadsAllowed{kAnyNumber};

// While `counting` is set, allocations are numbered and the one numbered `refused` throws
// std::bad_alloc; those made and freed by any thread but `countedThread` (the one that calls
// the fitting) are counted apart.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> refused{-1};
std::atomic<long> otherThreadsNews{0};
std::atomic<long> otherThreadsDeletes{0};
pthread_t countedThread;

// Read only by the counting allocator, which sanitized builds leave out.
[[maybe_unused]] bool onAnotherThread() {
    return counting && !::pthread_equal(::pthread_self(), countedThread);
}
}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
// AddressSanitizer has its own pthread_create, which this would hide from it.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                              void* (*start)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (threadsAllowed != kAnyNumber && threadsAllowed-- <= 0) {
        threadsAllowed = 0;
        return EAGAIN;
    }
    return real(thread, attr, start, arg);
}
#endif

#if !defined(__SANITIZE_ADDRESS__)
// AddressSanitizer has its own allocator, which this would partly hide from it.
void* operator new(size_t size) {
    if (onAnotherThread()) ++otherThreadsNews;
    if (counting && allocations++ == refused) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p && onAnotherThread()) ++otherThreadsDeletes;
    std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
#endif

namespace {

// However few threads the system will start, none at all included, the copy is the same.
TEST(ObjFitThreads, threadsThatCannotStartLeaveTheirShareToTheOthers) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps pthread_create for itself";
#endif
    TempDir dir;
    std::string model;
    for (int i = 0; i < 200; ++i) model += "v " + std::to_string(i) + " 1 2\nf 1 2 3\n";
    dir.write("in.obj", model);
    constexpr size_t kPartBytes = 64;  // many parts, so several workers are wanted
    fit::Failure failure;
    ASSERT_TRUE(fit::fitFile(dir.file("in.obj"), dir.file("all.obj"), fit::UpAxis::y, failure,
                             kPartBytes))
        << fit::failureMessage(failure);
    const std::optional<std::string> withAll = readFile(dir.file("all.obj"));
    ASSERT_TRUE(withAll);
    // Measuring takes up to seven threads first, so 9 leaves the rewriting two.
    for (int allowed : {0, 1, 3, 9}) {
        SCOPED_TRACE(std::to_string(allowed) + " threads allowed");
        threadsAllowed = allowed;
        const bool fitted = fit::fitFile(dir.file("in.obj"), dir.file("out.obj"), fit::UpAxis::y,
                                         failure, kPartBytes);
        threadsAllowed = kAnyNumber;
        ASSERT_TRUE(fitted) << fit::failureMessage(failure);
        EXPECT_EQ(readFile(dir.file("out.obj")), withAll);
    }
}

// A model that takes every way through the reading: many small parts for several workers, a
// comment longer than the read buffer (copied through in pieces) and a last line without a line
// feed.
std::string modelOfEveryKind() {
    std::string model;
    for (int i = 0; i < 200; ++i) model += "v " + std::to_string(i) + " 1 2\nf 1 2 3\n";
    model += "# " + std::string(3 * fit::kChunkBytes, 'x') + "\n";
    for (int i = 0; i < 50; ++i) model += "v 1 " + std::to_string(i) + " 2\n";
    return model + "v 7 7 7";
}
constexpr size_t kSmallParts = 256;  // many parts, so several workers are wanted

// Fits in.obj to out.obj with the allocations counted, and refusing the one numbered `refuse`
// (-1: none).
bool countedFit(const TempDir& dir, long refuse, fit::Failure& failure) {
    allocations = 0;
    otherThreadsNews = 0;
    otherThreadsDeletes = 0;
    refused = refuse;
    countedThread = ::pthread_self();
    const std::string in = dir.file("in.obj"), out = dir.file("out.obj");
    counting = true;
    const bool fitted = fit::fitFile(in, out, fit::UpAxis::y, failure, kSmallParts);
    counting = false;
    refused = -1;
    return fitted;
}

std::vector<std::string> entries(const TempDir& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.path().c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Everything the workers use is taken before they start, by the thread that calls the fitting,
// and given back by it: what the process holds then depends on the input and the room there
// is, never on the order in which the workers happen to run.
TEST(ObjFitThreads, theWorkersAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps operator new for itself";
#endif
    TempDir dir;
    dir.write("in.obj", modelOfEveryKind());
    fit::Failure failure;
    ASSERT_TRUE(countedFit(dir, -1, failure)) << fit::failureMessage(failure);
    EXPECT_GT(allocations, 0);
    EXPECT_EQ(otherThreadsNews, 0);
    EXPECT_EQ(otherThreadsDeletes, 0);
}

// Memory that runs out at any of the fitting's allocations, large or small, on the way in or out
// (with the copy's temporary file open): either it was memory for one more worker, and the same
// copy is made by fewer, or the one line says that memory ran out; nothing is left beside the
// output either way.
TEST(ObjFitThreads, memoryRunningOutAtAnyAllocationFitsWithFewerWorkersOrEndsWithItsLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps operator new for itself";
#endif
    TempDir dir;
    dir.write("in.obj", modelOfEveryKind());
    fit::Failure failure;
    ASSERT_TRUE(countedFit(dir, -1, failure)) << fit::failureMessage(failure);
    const long total = allocations;
    const std::optional<std::string> whole = readFile(dir.file("out.obj"));
    ASSERT_TRUE(whole);
    dir.remove("out.obj");
    long fitted = 0;
    for (long refuse = 0; refuse < total; ++refuse) {
        SCOPED_TRACE("allocation " + std::to_string(refuse) + " of " + std::to_string(total) + " refused");
        if (countedFit(dir, refuse, failure)) {
            ++fitted;
            EXPECT_TRUE(readFile(dir.file("out.obj")) == whole);
            EXPECT_EQ(entries(dir), (std::vector<std::string>{"in.obj", "out.obj"}));
            dir.remove("out.obj");
        } else {
            EXPECT_EQ(fit::failureMessage(failure),
                      console::fit::failure(dir.file("in.obj"), console::fit::kOutOfMemory));
            EXPECT_EQ(entries(dir), std::vector<std::string>{"in.obj"});
        }
    }
    // Both ways were taken: the first worker's memory is needed, another's is not.
    EXPECT_GT(fitted, 0);
    EXPECT_LT(fitted, total);
}

}  // namespace
