// Plain POSIX reads and writes that go on when a signal interrupts them.
#include "load/retried_io.h"

#include <unistd.h>

#include <cerrno>

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // An interrupted call has written nothing, so data and size still stand and the same
            // request is repeated.
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take less than asked: of 10 bytes with 4 taken, the next pass offers the
        // remaining 6.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

ssize_t readSome(int fd, char* data, size_t size) {
    ssize_t n;
    do n = ::read(fd, data, size);
    while (n < 0 && errno == EINTR);
    return n;
}

ssize_t preadSome(int fd, char* data, size_t size, off_t offset) {
    ssize_t n;
    do n = ::pread(fd, data, size, offset);
    while (n < 0 && errno == EINTR);
    return n;
}
