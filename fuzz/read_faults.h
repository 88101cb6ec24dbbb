// Short reads, interruptions and read errors on demand, for the file reader's rarer paths.
//
// The fuzz target is linked with --wrap=read, so every call of read() in it, the parser's
// included, comes here first. Reads of any file but the planned one pass straight through.
#pragma once

#include <cstddef>
#include <cstdint>

struct ReadPlan {
    size_t mostPerCall = SIZE_MAX;  // each read returns at most this many bytes
    bool interrupt = false;         // every other read fails with EINTR before reading anything
    size_t failAfter = SIZE_MAX;    // once this many bytes are returned, reads fail with EIO
};

// While this lives, reads through any descriptor of the file open at fd follow the plan.
class ScopedReadPlan {
public:
    ScopedReadPlan(int fd, const ReadPlan& plan);
    ~ScopedReadPlan();
    // Whether any read of the file came here; if none did, the reader has stopped calling read().
    bool used() const;
    ScopedReadPlan(const ScopedReadPlan&) = delete;
    ScopedReadPlan& operator=(const ScopedReadPlan&) = delete;
};
