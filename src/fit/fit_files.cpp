// Fitting OBJ files: the input cut into parts of whole lines that worker threads measure and
// rewrite, a pipe spooled first, the output written in order beside its final name.
#include "fit/fit_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace fit {

namespace {

constexpr size_t kChunkBytes = size_t(1) << 20;  // what one read asks for
constexpr unsigned kMaxWorkers = 8;
constexpr size_t kScanBytes = size_t(64) << 10;  // looking for a line end near a part's border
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

ssize_t preadSome(int fd, char* data, size_t size, off_t offset) {
    ssize_t n;
    do n = ::pread(fd, data, size, offset);
    while (n < 0 && errno == EINTR);
    return n;
}

// Hands [begin, end) of fd, which starts a line and ends after a line feed or at the file's
// end, to f(first, last, addedLineFeed) in pieces of whole lines (see fit_lines.h). Returns
// false, with errno set, when a read fails.
template <class F>
bool readPart(int fd, off_t begin, off_t end, F&& f) {
    std::vector<char> buffer(kChunkBytes);
    size_t held = 0;  // the start of a line not yet complete, moved to the buffer's front
    for (off_t offset = begin; offset < end;) {
        if (held == buffer.size()) buffer.resize(buffer.size() * 2);
        const size_t want = std::min(buffer.size() - held, static_cast<size_t>(end - offset));
        const ssize_t n = preadSome(fd, buffer.data() + held, want, offset);
        if (n < 0) return false;
        if (n == 0) break;  // the file became shorter
        offset += n;
        const char* const first = buffer.data();
        const char* const last = first + held + static_cast<size_t>(n);
        const void* lineFeed = ::memrchr(first + held, '\n', static_cast<size_t>(n));
        const char* const tail = lineFeed ? static_cast<const char*>(lineFeed) + 1 : first;
        if (tail != first) f(first, tail, false);
        held = static_cast<size_t>(last - tail);
        std::memmove(buffer.data(), tail, held);
    }
    forLastLine(buffer.data(), buffer.data() + held, f);
    return true;
}

// Where the line that holds offset `at` ends, plus one; `end` when no line feed follows.
// -1 when a read fails.
off_t nextLineStart(int fd, off_t at, off_t end) {
    std::vector<char> buffer(kScanBytes);
    while (at < end) {
        const ssize_t n = preadSome(fd, buffer.data(), buffer.size(), at);
        if (n < 0) return -1;
        if (n == 0) break;
        if (const void* lineFeed = std::memchr(buffer.data(), '\n', static_cast<size_t>(n)))
            return at + (static_cast<const char*>(lineFeed) - buffer.data()) + 1;
        at += n;
    }
    return end;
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
            end_ = st.st_size;
            return start_ >= 0 || (failure = failed(name_, "не удаётся прочитать"), false);
        }
        return spool(failure);
    }

    int fd() const { return fd_; }
    off_t start() const { return start_; }
    off_t end() const { return end_; }
    const std::string& name() const { return name_; }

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
            if (n > 0) end_ += n;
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
    off_t end_ = 0;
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

namespace {

// The input cut at line starts into parts of about `partBytes`: part k is [starts[k],
// starts[k + 1]), the last one running to the input's end.
bool cutIntoParts(const Input& input, size_t partBytes, std::vector<off_t>& starts,
                  Failure& failure) {
    starts.assign(1, input.start());
    for (;;) {
        const off_t nominal = starts.back() + static_cast<off_t>(partBytes);
        if (nominal >= input.end()) return true;
        const off_t next = nextLineStart(input.fd(), nominal - 1, input.end());
        if (next < 0) {
            failure = failed(input.name(), "не удаётся прочитать");
            return false;
        }
        if (next >= input.end()) return true;
        starts.push_back(next);
    }
}

unsigned workerCount(size_t parts) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<size_t>({cores, kMaxWorkers, parts}));
}

// The first failure of any worker, kept under a lock.
class SharedFailure {
public:
    void set(const Failure& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failed_) failure_ = f;
        failed_ = true;
    }
    bool failed() const { return failed_; }
    const Failure& failure() const { return failure_; }

private:
    std::mutex mutex_;
    std::atomic<bool> failed_{false};
    Failure failure_;
};

bool measure(const Input& input, const std::vector<off_t>& starts, Bounds& bounds,
             Failure& failure) {
    const auto partEnd = [&](size_t k) { return k + 1 < starts.size() ? starts[k + 1] : input.end(); };
    std::atomic<size_t> nextPart{0};
    SharedFailure shared;
    std::vector<Bounds> found(workerCount(starts.size()));
    std::vector<std::thread> workers;
    for (Bounds& b : found)
        workers.emplace_back([&, &workerBounds = b] {
            for (size_t k; !shared.failed() && (k = nextPart++) < starts.size();) {
                Measurer measurer(starts[k] == input.start());
                const bool ok = readPart(input.fd(), starts[k], partEnd(k),
                                         [&](const char* first, const char* last, bool) {
                                             measurer.piece(first, last);
                                         });
                if (!ok) shared.set(failed(input.name(), "не удаётся прочитать"));
                workerBounds.add(measurer.bounds());
            }
        });
    for (std::thread& w : workers) w.join();
    for (const Bounds& b : found) bounds.add(b);
    if (shared.failed()) failure = shared.failure();
    return !shared.failed();
}

// One worker's rewritten part, handed to the writing thread through `ready`.
struct Slot {
    std::string text;
    size_t part = 0;
    bool ready = false;
};

// Workers rewrite the parts, worker w the parts w, w + n, w + 2n, ..., each into its own slot;
// this thread writes the slots out in part order, so the copy leaves in file order.
bool rewrite(const Input& input, const std::vector<off_t>& starts, const Placement& placement,
             Output& output, Failure& failure) {
    const auto partEnd = [&](size_t k) { return k + 1 < starts.size() ? starts[k + 1] : input.end(); };
    const unsigned n = workerCount(starts.size());
    std::vector<Slot> slots(n);
    std::mutex mutex;
    std::condition_variable changed;
    SharedFailure shared;
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < n; ++w)
        workers.emplace_back([&, w] {
            Slot& slot = slots[w];
            std::string text;  // the buffers go round between worker, slot and output
            for (size_t k = w; k < starts.size() && !shared.failed(); k += n) {
                text.clear();
                Writer writer(placement, text, starts[k] == input.start());
                if (!readPart(input.fd(), starts[k], partEnd(k),
                              [&](const char* first, const char* last, bool added) {
                                  writer.piece(first, last, added);
                              }))
                    shared.set(failed(input.name(), "не удаётся прочитать"));
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return !slot.ready || shared.failed(); });
                slot.text.swap(text);
                slot.part = k;
                slot.ready = true;
                changed.notify_all();
            }
        });
    for (size_t k = 0; k < starts.size() && !shared.failed(); ++k) {
        Slot& slot = slots[k % n];
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return (slot.ready && slot.part == k) || shared.failed(); });
        if (shared.failed()) break;
        output.buffer().swap(slot.text);  // the slot gets the buffer written out last time
        slot.ready = false;
        changed.notify_all();
        lock.unlock();
        Failure writeFailure;
        if (!output.flush(writeFailure)) shared.set(writeFailure);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
    }
    for (std::thread& w : workers) w.join();
    if (shared.failed()) failure = shared.failure();
    return !shared.failed();
}

}  // namespace

bool fitFile(const std::string& in, const std::string& out, UpAxis up, Failure& failure,
             size_t partBytes) {
    Input input;
    std::vector<off_t> starts;
    Bounds bounds;
    if (!input.open(in, failure) || !cutIntoParts(input, partBytes, starts, failure) ||
        !measure(input, starts, bounds, failure))
        return false;
    const Placement placement = placementFor(bounds, up);
    Output output;
    return output.open(out, failure) && rewrite(input, starts, placement, output, failure) &&
           output.finish(failure);
}

}  // namespace fit
