// Where lines start in a file.
#include "obj/line_starts.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kScanBytes = size_t(64) << 10;

}  // namespace

bool lineStartFrom(int fd, uint64_t at, uint64_t size, uint64_t& start) {
    std::unique_ptr<char[]> buffer(new char[kScanBytes]);
    // Starting one byte early lets a line that begins exactly at `at` count: with `at` 10 and a
    // line feed at byte 9, start is 10. An `at` of 0 would wrap and give `size`.
    for (uint64_t p = at - 1; p < size;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kScanBytes, size - p));
        const ssize_t got = ::pread(fd, buffer.get(), want, static_cast<off_t>(p));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;  // the file shrank
        if (const void* lf = std::memchr(buffer.get(), '\n', static_cast<size_t>(got))) {
            start = p + static_cast<uint64_t>(static_cast<const char*>(lf) - buffer.get()) + 1;
            return true;
        }
        // Moves on by what was read, not by what was asked for, so a short read skips nothing.
        p += static_cast<uint64_t>(got);
    }
    start = size;
    return true;
}
