// A library that, while OBJ_TEST_NO_UNNAMED_FILES is set, makes open() with O_TMPFILE fail with
// EOPNOTSUPP, as on a file system without unnamed files, so that the writers' other way is
// tried. Preloaded into a program, or linked into a test ahead of the C library; every other
// open goes through unchanged.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

using Open = int (*)(const char*, int, ...);

bool isUnnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    if (isUnnamed(flags) && std::getenv("OBJ_TEST_NO_UNNAMED_FILES")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // The mode is there only when the flags create a file.
    mode_t mode = 0;
    if ((flags & O_CREAT) || isUnnamed(flags)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    return real(path, flags, mode);
}

// The same call on a 64-bit system.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));
