// obj_fit when the system will not start another thread, or memory runs out in one: the threads
// that could start do the work of those that could not, and memory running out ends the fitting
// with its one line, neither std::terminate nor a partial copy. pthread_create is replaced in
// this executable (the C++ runtime's threads start through it) and refuses once
// `threadsAllowed` threads were started; operator new is replaced and refuses one chosen large
// allocation.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <dirent.h>

#include "fit/fit_files.h"
#include "support/console_text.h"
#include "support/viewer_session.h"

namespace {
constexpr int kAnyNumber = -1;
std::atomic<int> threadsAllowed{kAnyNumber};

// Allocations of at least this size (the tool's read buffers and the text that fills one) are
// counted while `countLarge` is set, and the one numbered `refusedLarge` throws std::bad_alloc.
constexpr size_t kLargeBytes = size_t(1) << 20;
std::atomic<bool> countLarge{false};
std::atomic<long> largeSeen{0};
std::atomic<long> refusedLarge{-1};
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
    if (size >= kLargeBytes && countLarge && largeSeen++ == refusedLarge) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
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

// Memory that runs out at any of the fitting's large allocations, in whichever thread, on the
// way in (measuring) or out (rewriting, with the copy's temporary file open): the one line, and
// nothing left beside the output.
TEST(ObjFitThreads, memoryRunningOutInAnyThreadEndsTheFittingWithItsLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps operator new for itself";
#endif
    TempDir dir;
    std::string model;
    for (int i = 0; i < 200; ++i) model += "v " + std::to_string(i) + " 1 2\nf 1 2 3\n";
    dir.write("in.obj", model);
    constexpr size_t kPartBytes = 256;  // many parts for several workers, each with its buffers
    const auto fit = [&](fit::Failure& failure) {
        countLarge = true;
        const bool fitted = fit::fitFile(dir.file("in.obj"), dir.file("out.obj"), fit::UpAxis::y,
                                         failure, kPartBytes);
        countLarge = false;
        return fitted;
    };
    fit::Failure failure;
    largeSeen = 0;
    ASSERT_TRUE(fit(failure)) << fit::failureMessage(failure);
    const long large = largeSeen;
    ASSERT_GT(large, 2);
    dir.remove("out.obj");
    for (long refused = 0; refused < large; ++refused) {
        largeSeen = 0;
        refusedLarge = refused;
        EXPECT_FALSE(fit(failure)) << refused;
        refusedLarge = -1;
        EXPECT_EQ(fit::failureMessage(failure),
                  console::fit::failure(dir.file("in.obj"), console::fit::kOutOfMemory)) << refused;
        DIR* d = ::opendir(dir.path().c_str());
        ASSERT_NE(d, nullptr);
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(d)) names.push_back(e->d_name);
        ::closedir(d);
        EXPECT_EQ(names.size(), 3u) << "left beside the output after refusal " << refused;
    }
}

}  // namespace
