// Parsing an OBJ stream on several cores: one reading thread, parts parsed as they arrive.
#include "obj/obj_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "load/load_workers.h"
#include "obj/obj_lines.h"
#include "obj/obj_merge.h"
#include "obj/obj_numbers.h"

namespace {

using obj::byteOrderMarkLength;
using obj::kByteOrderMarkSize;

// Whole lines of the stream, [text + skip, text + size), on their way to a worker; only the
// stream's last part may end without a line feed. `relative` is null for the first part, which
// is parsed straight into the caller's lists.
struct Part {
    char* text;
    size_t skip;
    size_t size;
    ObjListSet* lists;
    std::vector<RelativeIndex>* relative;
};

void parsePart(const Part& part) {
    LineParser parser(*part.lists);
    if (part.relative) parser.recordRelativeIndices();
    const uint64_t after = 0;  // the part is all there is to size its lists from
    parser.parseText(part.text + part.skip, part.text + part.size, &after);
    parser.finishLine();
    if (part.relative) *part.relative = parser.takeRelativeIndices();
}

// The parts read and not yet parsed, and the buffers free to read into: the reading thread
// waits for a buffer, and while none is free it parses a waiting part itself, so the stream is
// read to its end even when no worker thread could be started.
class PartQueue {
public:
    PartQueue(size_t buffers, size_t bufferBytes) {
        for (size_t i = 0; i < buffers; ++i) {
            buffers_.emplace_back(new char[bufferBytes]);
            free_.push_back(buffers_.back().get());
        }
    }

    // A buffer to read into; nullptr once the parse was stopped.
    char* freeBuffer() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (stopped_) return nullptr;
            if (!free_.empty()) {
                char* buffer = free_.back();
                free_.pop_back();
                return buffer;
            }
            if (!waiting_.empty()) parseNext(lock);
            else changed_.wait(lock);
        }
    }

    void push(const Part& part) {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(part);
        changed_.notify_one();
    }

    // No more parts come: work() returns once the waiting ones are parsed.
    void close() { end(closed_); }
    // Nothing more is parsed: a read failed, or memory ran out.
    void stop() { end(stopped_); }

    // A worker's loop: parses waiting parts until the queue is closed and empty, or stopped.
    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stopped_ || closed_ || !waiting_.empty(); });
            if (stopped_ || waiting_.empty()) return;
            parseNext(lock);
        }
    }

private:
    void end(bool& flag) {
        std::lock_guard<std::mutex> lock(mutex_);
        flag = true;
        changed_.notify_all();
    }

    // Parses the first waiting part with the lock let go, then gives its buffer back. Running
    // out of memory stops the whole parse, so that no thread waits for the lost part.
    void parseNext(std::unique_lock<std::mutex>& lock) {
        const Part part = waiting_.front();
        waiting_.pop_front();
        lock.unlock();
        try {
            parsePart(part);
        } catch (...) {
            lock.lock();
            giveBack(part.text, false);
            throw;
        }
        lock.lock();
        giveBack(part.text, true);
    }

    void giveBack(char* buffer, bool parsed) {
        free_.push_back(buffer);
        stopped_ = stopped_ || !parsed;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<char[]>> buffers_;
    std::vector<char*> free_;
    std::deque<Part> waiting_;
    bool closed_ = false;
    bool stopped_ = false;
};

// The reading thread's side: cuts the stream into parts and hands them out.
class StreamReader {
public:
    StreamReader(int fd, ObjListSet& lists, PartQueue& queue, size_t blockSize, bool atFileStart)
        : fd_(fd), lists_(lists), queue_(queue), blockSize_(blockSize), atStart_(atFileStart) {}

    // Reads to the end of the stream; false when a read fails or the parse was stopped.
    bool run();

    // The lists of every part after the first, in stream order.
    std::vector<std::unique_ptr<PartLists>>& later() { return later_; }

private:
    bool fill(char* buffer, size_t& held, bool& ended);
    bool readLongLine(char* buffer, size_t& held, bool& ended);
    Part nextPart(char* text, size_t size);

    const int fd_;
    ObjListSet& lists_;
    PartQueue& queue_;
    const size_t blockSize_;
    bool atStart_;
    bool firstPartGiven_ = false;
    std::vector<std::unique_ptr<PartLists>> later_;
};

// Reads until the buffer holds at least a block, or the stream ends.
bool StreamReader::fill(char* buffer, size_t& held, bool& ended) {
    while (held < blockSize_) {
        const ssize_t got = ::read(fd_, buffer + held, 2 * blockSize_ - held);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) {
            ended = true;
            return true;
        }
        held += static_cast<size_t>(got);
    }
    return true;
}

// The part that [text, text + size) becomes: the first goes straight into the caller's lists,
// each later one into lists of its own. A byte-order mark can open only the stream's first bytes.
Part StreamReader::nextPart(char* text, size_t size) {
    const size_t skip = atStart_ ? byteOrderMarkLength(text, size) : 0;
    atStart_ = false;
    if (!firstPartGiven_) {
        firstPartGiven_ = true;
        return {text, skip, size, &lists_, nullptr};
    }
    later_.push_back(std::make_unique<PartLists>());
    PartLists& own = *later_.back();
    return {text, skip, size, &own, &own.relative};
}

// The buffer's [0, held) starts a line longer than a block: it is parsed here, a block at a time
// as it arrives, up to its line feed. On return the buffer holds what followed it (less than a
// block), or `ended` is set.
bool StreamReader::readLongLine(char* buffer, size_t& held, bool& ended) {
    const Part part = nextPart(buffer, held);
    LineParser parser(*part.lists);
    if (part.relative) parser.recordRelativeIndices();
    parser.setRestUnknown();
    parser.feedUnfinishedLine(buffer + part.skip, buffer + held);
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, blockSize_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        const char* const end = buffer + got;
        const char* lineFeed = static_cast<const char*>(std::memchr(buffer, '\n', got));
        parser.feedUnfinishedLine(buffer, lineFeed ? lineFeed : end);
        if (got > 0 && !lineFeed) continue;
        parser.finishLine();
        if (part.relative) *part.relative = parser.takeRelativeIndices();
        ended = got == 0;
        held = lineFeed ? static_cast<size_t>(end - (lineFeed + 1)) : 0;
        if (held > 0) std::memmove(buffer, lineFeed + 1, held);
        return true;
    }
}

// Each block is cut after its last line feed; the unfinished line after the cut is moved to
// the next buffer before the part is handed out, since a worker may give the buffer back to be
// read into at once.
bool StreamReader::run() {
    char* buffer = queue_.freeBuffer();
    size_t held = 0;
    for (bool ended = false; buffer && !ended;) {
        if (!fill(buffer, held, ended)) return false;
        if (ended) {
            queue_.push(nextPart(buffer, held));
            return true;
        }
        const void* lastLineFeed = ::memrchr(buffer, '\n', held);
        if (lastLineFeed) {
            const char* const lineFeed = static_cast<const char*>(lastLineFeed);
            const size_t cut = static_cast<size_t>(lineFeed - buffer) + 1;
            char* const next = queue_.freeBuffer();
            if (!next) return false;
            std::memcpy(next, buffer + cut, held - cut);
            queue_.push(nextPart(buffer, cut));
            buffer = next;
            held -= cut;
        }
        if ((!lastLineFeed || held >= blockSize_) && !readLongLine(buffer, held, ended))
            return false;
    }
    return buffer != nullptr;
}

}  // namespace

bool parseObjStream(int fd, ObjListSet& lists, unsigned workers, size_t blockSize, bool atFileStart) {
    workers = std::max(workers, 1u);
    // A block holds at least a byte-order mark, however small blocks are asked for.
    blockSize = std::max(blockSize, kByteOrderMarkSize);
    PartQueue queue(workers + 1, 2 * blockSize);
    StreamReader reader(fd, lists, queue, blockSize, atFileStart);
    bool ok = false;
    runWorkers(workers, [&](unsigned w) {
        if (w > 0) return queue.work();
        try {
            ok = reader.run();
        } catch (...) {
            queue.stop();
            throw;
        }
        if (!ok) return queue.stop();
        queue.close();
        queue.work();
    });
    if (!ok) return false;
    std::vector<PartLists> later;
    later.reserve(reader.later().size());
    for (std::unique_ptr<PartLists>& part : reader.later()) {
        later.push_back(std::move(*part));
        part.reset();
    }
    mergeParts(lists, later, workers);
    return true;
}
