// The feeding of a model to the program through a pipe, by a thread of its own inside the
// program: unpacked, counted against the limit, and never ended early where the program sees.
#include "launch/feed.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "launch/launch_messages.h"
#include "launch/model_reader.h"

namespace launch {

namespace {

// Each read and write moves this much, and the pipe is widened to hold as much, so that the
// program's reading seldom waits for the feed or the feed for the program.
constexpr size_t kChunkBytes = size_t(1) << 20;
constexpr int kPipeBytes = 1 << 20;
constexpr int kExitRefused = 1;

// One line on standard error in one write, so that it is not mixed with the program's own.
void tell(const std::string& line) {
    const std::string text = line + "\n";
    while (write(STDERR_FILENO, text.data(), text.size()) < 0 && errno == EINTR) {
    }
}

// Ends the program by the signal the user would send, after telling why. The pipe stays open
// until the process is gone, so the program never reads the end of a partial model; the
// thread, which has every signal blocked, waits for that.
[[noreturn]] void endByFailure(const Feed& feed, const ReadFailure& failure) {
    tell(readFailureLine(feed.name, failure));
    // A SIGTERM the program was started ignoring would leave it waiting on the pipe forever.
    struct sigaction action {};
    if (sigaction(SIGTERM, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
        signal(SIGTERM, SIG_DFL);
    kill(getpid(), SIGTERM);
    for (;;) pause();
}

[[noreturn]] void endRefused(const std::string& line) {
    tell(line);
    _exit(kExitRefused);
}

// The bytes of the memory file the launcher wrote the looked-at start of the stream into. It
// is read from its beginning, wherever the launcher's writing left the shared offset; a pipe,
// which has no offset, as it comes.
bool readHead(int fd, std::string& head, ReadFailure& failure) {
    char buffer[kSniffBytes];
    bool seekable = true;
    for (off_t offset = 0;;) {
        const ssize_t got = seekable ? pread(fd, buffer, sizeof buffer, offset)
                                     : read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == ESPIPE && seekable) {
                seekable = false;
                continue;
            }
            failure.fault = ReadFault::readError;
            failure.error = errno;
            return false;
        }
        head.append(buffer, size_t(got));
        offset += got;
    }
}

// Writes all of `data`; false when the program closed its end (or the pipe cannot be written).
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put >= 0) {
            data += put;
            size -= size_t(put);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, -1);
            continue;
        }
        return false;
    }
    return true;
}

// Copies the text into the pipe, until its end or until the program stops reading. Nothing
// past the limit is written.
void pump(const Feed& feed, ModelReader& reader, char* buffer) {
    uint64_t total = 0;
    for (;;) {
        const ssize_t got = reader.read(buffer, kChunkBytes);
        if (got < 0) endByFailure(feed, reader.failure());
        if (got == 0) return;
        total += uint64_t(got);
        if (total > feed.limitBytes) endRefused(overLimitLine(feed.name, total, feed.limitBytes));
        if (!writeAll(feed.pipeFd, buffer, size_t(got))) return;
    }
}

void feedModel(const Feed& feed) {
    std::string head;
    if (feed.headFd != -1) {
        ReadFailure failure;
        if (!readHead(feed.headFd, head, failure)) endByFailure(feed, failure);
        close(feed.headFd);
    }
    ModelReader reader(feed.sourceFd, std::move(head));
    ModelKind kind;
    if (!reader.peek(kind)) endByFailure(feed, reader.failure());
    if (!kind.isObj()) endRefused(notObjLine(feed.name, kind.foreign));
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunkBytes]);
    if (!buffer) endByFailure(feed, ReadFailure{ReadFault::outOfMemory, Packing::none, 0});
    // A narrower pipe only means more, smaller writes.
    fcntl(feed.pipeFd, F_SETPIPE_SZ, kPipeBytes);
    pump(feed, reader, buffer.get());
    // Whether the whole text went or the program stopped reading, the feed is done.
    close(feed.pipeFd);
    close(feed.sourceFd);
}

void* feedThread(void* argument) {
    std::unique_ptr<Feed> feed(static_cast<Feed*>(argument));
    feedModel(*feed);
    return nullptr;
}

}  // namespace

void startFeed(const Feed& feed) {
    Feed* copy = new (std::nothrow) Feed(feed);
    if (!copy) endByFailure(feed, ReadFailure{ReadFault::outOfMemory, Packing::none, 0});
    // The thread inherits the mask: signals reach the program's own threads as before, and a
    // closed pipe is an EPIPE for the feed, not a SIGPIPE.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread;
    const int error = pthread_create(&thread, nullptr, feedThread, copy);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (error != 0) {
        delete copy;
        endByFailure(feed, ReadFailure{ReadFault::outOfMemory, Packing::none, 0});
    }
    pthread_detach(thread);
}

}  // namespace launch
