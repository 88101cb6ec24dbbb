// obj_fit when the system will not start another thread: the fitting ends with its one line,
// neither std::terminate nor a partial copy. pthread_create is replaced in this executable (the
// C++ runtime's threads start through it) and refuses while `refuseThreads` is set.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fit/fit_files.h"
#include "support/viewer_session.h"

namespace {
bool refuseThreads = false;
}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
// AddressSanitizer has its own pthread_create, which this would hide from it.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                              void* (*start)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (refuseThreads) return EAGAIN;
    return real(thread, attr, start, arg);
}
#endif

namespace {

TEST(ObjFitThreads, aWorkerThatCannotStartEndsTheFittingWithItsLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps pthread_create for itself";
#endif
    TempDir dir;
    std::string model;
    for (int i = 0; i < 200; ++i) model += "v " + std::to_string(i) + " 1 2\nf 1 2 3\n";
    dir.write("in.obj", model);
    constexpr size_t kPartBytes = 64;  // many parts, so several workers are wanted

    fit::Failure failure;
    refuseThreads = true;
    const bool fitted = fit::fitFile(dir.file("in.obj"), dir.file("out.obj"), fit::UpAxis::y,
                                     failure, kPartBytes);
    refuseThreads = false;
    EXPECT_FALSE(fitted);
    EXPECT_EQ(fit::failureMessage(failure),
              "obj_fit: '" + dir.file("in.obj") + "': не удаётся запустить поток: " +
                  std::strerror(EAGAIN));
    struct stat status {};
    EXPECT_NE(::stat(dir.file("out.obj").c_str(), &status), 0) << "a partial copy was left";

    // With threads to be had, the same file fits.
    ASSERT_TRUE(fit::fitFile(dir.file("in.obj"), dir.file("out.obj"), fit::UpAxis::y, failure,
                             kPartBytes))
        << fit::failureMessage(failure);
}

}  // namespace
