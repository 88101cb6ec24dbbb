// Fitting OBJ files: reading in fixed pieces, spooling a pipe, writing beside the output's name.
#include "fit/fit_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fit {

namespace {

constexpr size_t kChunkBytes = size_t(1) << 20;
constexpr const char* kStandardInputName = "стандартный ввод";
constexpr const char* kStandardOutputName = "стандартный вывод";
constexpr const char* kDefaultTempDir = "/tmp";
constexpr mode_t kNewFileMode = 0666;

std::string displayName(const std::string& path, const char* standardName) {
    return path == kStandardStream ? standardName : path;
}

Failure failed(const std::string& file, const char* action) { return {file, action, errno}; }

// Writes all of [data, data + size) to fd.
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

// read() that retries when a signal interrupts it.
ssize_t readSome(int fd, char* data, size_t size) {
    ssize_t n;
    do n = ::read(fd, data, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// An input that can be read from its start as often as needed.
class Input {
public:
    ~Input() {
        if (fd_ > 2) ::close(fd_);
    }

    bool open(const std::string& path, Failure& failure) {
        name_ = displayName(path, kStandardInputName);
        fd_ = path == kStandardStream ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
            failure = failed(name_, "не удаётся открыть");
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            start_ = ::lseek(fd_, 0, SEEK_CUR);
            return start_ >= 0 || (failure = failed(name_, "не удаётся прочитать"), false);
        }
        return spool(failure);
    }

    // Hands the input over from its start in pieces of whole lines, as f(begin, end,
    // addedLineFeed) (see fit_lines.h).
    template <class F>
    bool forEachPiece(F&& f, Failure& failure) {
        if (::lseek(fd_, start_, SEEK_SET) < 0) {
            failure = failed(name_, "не удаётся прочитать");
            return false;
        }
        std::vector<char> buffer(kChunkBytes);
        size_t held = 0;  // the start of a line not yet complete, moved to the buffer's front
        for (;;) {
            if (held == buffer.size()) buffer.resize(buffer.size() * 2);
            const ssize_t n = readSome(fd_, buffer.data() + held, buffer.size() - held);
            if (n < 0) {
                failure = failed(name_, "не удаётся прочитать");
                return false;
            }
            const char* const begin = buffer.data();
            const char* const end = begin + held + static_cast<size_t>(n);
            if (n == 0) {
                forLastLine(begin, end, f);
                return true;
            }
            const void* lastLineFeed = ::memrchr(begin + held, '\n', static_cast<size_t>(n));
            const char* const tail = lastLineFeed ? static_cast<const char*>(lastLineFeed) + 1 : begin;
            if (tail != begin) f(begin, tail, false);
            held = static_cast<size_t>(end - tail);
            std::memmove(buffer.data(), tail, held);
        }
    }

private:
    // Copies a stream that cannot be read twice into a temporary file that is unlinked at once,
    // so that it goes away however the process ends.
    bool spool(Failure& failure) {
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
            if (n <= 0 || !ok) break;
        }
        if (fd_ > 2) ::close(fd_);
        fd_ = spoolFd;
        start_ = 0;
        return ok;
    }

    std::string name_;
    int fd_ = -1;
    off_t start_ = 0;
};

// The fitted copy on its way out: buffered, and for a regular file kept under a temporary name
// until it is complete.
class Output {
public:
    ~Output() { discard(); }

    bool open(const std::string& path, Failure& failure) {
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

    std::string& buffer() { return buffer_; }

    bool flush(Failure& failure) {
        const bool ok = writeAll(fd_, buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok || (failure = failed(name_, "не удаётся записать"), false);
    }

    // Writes what is left and puts the file in place.
    bool finish(Failure& failure) {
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

private:
    static mode_t currentUmask() {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }

    void discard() {
        if (fd_ > 2) ::close(fd_);
        fd_ = -1;
        if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    }

    std::string name_, finalPath_, tempPath_;
    int fd_ = -1;
    std::string buffer_;
};

}  // namespace

std::string failureMessage(const Failure& failure) {
    return "obj_fit: '" + failure.file + "': " + failure.action + ": " + std::strerror(failure.error);
}

bool fitFile(const std::string& in, const std::string& out, UpAxis up, Failure& failure) {
    Input input;
    if (!input.open(in, failure)) return false;
    Measurer measurer;
    const auto measure = [&](const char* begin, const char* end, bool) { measurer.piece(begin, end); };
    if (!input.forEachPiece(measure, failure)) return false;

    const Placement placement = placementFor(measurer.bounds(), up);
    Output output;
    if (!output.open(out, failure)) return false;
    std::string& text = output.buffer();
    text.reserve(kChunkBytes * 2);
    Writer writer(placement, text);
    bool writeFailed = false;
    const auto write = [&](const char* begin, const char* end, bool addedLineFeed) {
        writer.piece(begin, end, addedLineFeed);
        if (!writeFailed) writeFailed = !output.flush(failure);
        text.clear();
    };
    if (!input.forEachPiece(write, failure) || writeFailed) return false;
    return output.finish(failure);
}

}  // namespace fit
