// Plain POSIX reads and writes that go on when a signal interrupts them. Needs no GL context.
#pragma once

#include <sys/types.h>

#include <cstddef>

// Writes all of [data, data + size) to fd; false when a write fails.
bool writeAll(int fd, const char* data, size_t size);

// read() and pread() that retry when a signal interrupts them; otherwise as those calls.
ssize_t readSome(int fd, char* data, size_t size);
ssize_t preadSome(int fd, char* data, size_t size, off_t offset);
