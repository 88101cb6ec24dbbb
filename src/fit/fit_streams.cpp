// The input and output files of a fitting.
#include "fit/fit_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace fit {

namespace {

constexpr const char* kStandardInputName = "стандартный ввод";
constexpr const char* kStandardOutputName = "стандартный вывод";
constexpr const char* kDefaultTempDir = "/tmp";
constexpr mode_t kNewFileMode = 0666;

std::string displayName(const std::string& path, const char* standardName) {
    return path == kStandardStream ? standardName : path;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

Failure failed(const std::string& file, const char* action) { return {file, action, errno}; }

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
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

Input::~Input() {
    if (fd_ > 2) ::close(fd_);
}

bool Input::open(const std::string& path, Failure& failure) {
    name_ = displayName(path, kStandardInputName);
    fd_ = path == kStandardStream ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        failure = failed(name_, "не удаётся открыть");
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        start_ = ::lseek(fd_, 0, SEEK_CUR);
        end_ = st.st_size;
        return start_ >= 0 || (failure = failed(name_, "не удаётся прочитать"), false);
    }
    return spool(failure);
}

// The temporary file is unlinked at once, so that it goes away however the process ends.
bool Input::spool(Failure& failure) {
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = kDefaultTempDir;
    std::string name = std::string(dir) + "/obj_fit.XXXXXX";
    const int spoolFd = ::mkostemp(name.data(), O_CLOEXEC);
    if (spoolFd < 0) {
        failure = failed(dir, "не удаётся создать временный файл");
        return false;
    }
    ::unlink(name.c_str());
    std::vector<char> buffer(kChunkBytes);
    bool ok = true;
    for (;;) {
        const ssize_t n = readSome(fd_, buffer.data(), buffer.size());
        if (n < 0) {
            failure = failed(name_, "не удаётся прочитать");
            ok = false;
        } else if (n > 0 && !writeAll(spoolFd, buffer.data(), static_cast<size_t>(n))) {
            failure = failed(dir, "не удаётся записать временный файл");
            ok = false;
        }
        if (n > 0) end_ += n;
        if (n <= 0 || !ok) break;
    }
    if (fd_ > 2) ::close(fd_);
    fd_ = spoolFd;
    start_ = 0;
    return ok;
}

bool Output::open(const std::string& path, Failure& failure) {
    name_ = displayName(path, kStandardOutputName);
    if (path == kStandardStream) {
        fd_ = STDOUT_FILENO;
        return true;
    }
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        return fd_ >= 0 || (failure = failed(name_, "не удаётся создать"), false);
    }
    finalPath_ = path;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    tempPath_ = dir + "." + base + ".XXXXXX";
    fd_ = ::mkostemp(tempPath_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        tempPath_.clear();
        failure = failed(name_, "не удаётся создать");
        return false;
    }
    if (::fchmod(fd_, exists ? st.st_mode & 07777 : kNewFileMode & ~currentUmask()) != 0) {
        failure = failed(name_, "не удаётся создать");
        return false;
    }
    return true;
}

bool Output::flush(Failure& failure) {
    const bool ok = writeAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok || (failure = failed(name_, "не удаётся записать"), false);
}

bool Output::finish(Failure& failure) {
    if (!flush(failure)) return false;
    if (tempPath_.empty()) return true;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        failure = failed(name_, "не удаётся записать");
        return false;
    }
    tempPath_.clear();
    return true;
}

void Output::discard() {
    if (fd_ > 2) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

}  // namespace fit
