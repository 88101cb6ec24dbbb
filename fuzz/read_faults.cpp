// The wrapped read() that follows the current read plan.
#include "read_faults.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>

// One global plan, installed by ScopedReadPlan and reset by its destructor, decides how
// __wrap_read treats reads of one file; other reads go to __real_read, the linker's name for the
// unwrapped function.
extern "C" ssize_t __real_read(int fd, void* buffer, size_t count);

namespace {

struct PlannedFile {
    bool active = false;
    dev_t device = 0;
    ino_t inode = 0;
    ReadPlan plan;
    size_t returnedSoFar = 0;
    bool interruptNext = false;
    bool used = false;
};
PlannedFile planned;

// Compares device and inode, not descriptor numbers, since a reader opening /proc/self/fd/N gets a
// descriptor of its own.
bool isPlannedFile(int fd) {
    struct stat status {};
    return planned.active && ::fstat(fd, &status) == 0 && status.st_dev == planned.device &&
           status.st_ino == planned.inode;
}

}  // namespace

ScopedReadPlan::ScopedReadPlan(int fd, const ReadPlan& plan) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return;
    planned = PlannedFile{true, status.st_dev, status.st_ino, plan, 0, plan.interrupt, false};
}

ScopedReadPlan::~ScopedReadPlan() { planned = PlannedFile(); }

bool ScopedReadPlan::used() const { return planned.used; }

extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t count) {
    if (!isPlannedFile(fd)) return __real_read(fd, buffer, count);
    planned.used = true;
    if (planned.interruptNext) {
        planned.interruptNext = false;
        errno = EINTR;
        return -1;
    }
    // Armed again before the real attempt, so EINTR and attempts alternate.
    planned.interruptNext = planned.plan.interrupt;
    if (planned.returnedSoFar >= planned.plan.failAfter) {
        errno = EIO;
        return -1;
    }
    // The subtraction cannot wrap, as the check above has returned by then. With failAfter 10 and
    // mostPerCall 4, large reads get at most 4, 4 and 2 bytes, then EIO.
    count = std::min({count, planned.plan.mostPerCall, planned.plan.failAfter - planned.returnedSoFar});
    const ssize_t got = __real_read(fd, buffer, count);
    if (got > 0) planned.returnedSoFar += static_cast<size_t>(got);
    return got;
}
