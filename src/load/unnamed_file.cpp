// Files written without a name, named through /proc, which needs no privilege (a link by the
// descriptor alone, AT_EMPTY_PATH, needs CAP_DAC_READ_SEARCH).
#include "load/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The file systems that have no unnamed files say so with one of these.
bool lacksUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

int openUnnamedFile(const std::string& folder, mode_t mode) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0) {
        if (lacksUnnamedFiles(errno)) errno = EOPNOTSUPP;
        return -1;
    }
    // Found now rather than when the whole file is written: a file that could not be named.
    if (::access(procPathOf(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

int nameUnnamedFile(int fd, const char* path) {
    return ::linkat(AT_FDCWD, procPathOf(fd).c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
