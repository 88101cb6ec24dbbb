// Replacing a file whole. An unnamed file is named through /proc, which needs no privilege (a
// link by the descriptor alone, AT_EMPTY_PATH, needs CAP_DAC_READ_SEARCH).
#include "load/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace {

// The kernel's own limit on links followed in one path.
constexpr int kMaxLinksFollowed = 40;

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

std::string folderPrefixOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool followLinks(const std::string& path, std::string& target) {
    target = path;
    for (int i = 0; i <= kMaxLinksFollowed; ++i) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::vector<char> text(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
        if (n < 0) return false;
        const std::string next(text.data(), static_cast<size_t>(n));
        target = !next.empty() && next[0] == '/' ? next : folderPrefixOf(target) + next;
    }
    errno = ELOOP;
    return false;
}
