// Huge-page and prefault advice for large lists written once.
#include "load/memory_advice.h"

#include <sys/mman.h>

#include <cstdint>

#include "load/load_workers.h"

namespace {

constexpr uintptr_t kPageBytes = 4096;

struct PageRange {
    uintptr_t begin;
    uintptr_t end;
    bool empty() const { return end <= begin; }
    void* start() const { return reinterpret_cast<void*>(begin); }
    size_t bytes() const { return end - begin; }
};

// The whole pages inside [data, data + bytes), which madvise takes; none for a range too small
// to be worth advice.
PageRange largeListPages(const void* data, size_t bytes) {
    if (bytes < kLargeListBytes) return {0, 0};
    const uintptr_t at = reinterpret_cast<uintptr_t>(data);
    return {(at + kPageBytes - 1) & ~(kPageBytes - 1), (at + bytes) & ~(kPageBytes - 1)};
}

}  // namespace

void adviseHugePages(const void* data, size_t bytes) {
    const PageRange pages = largeListPages(data, bytes);
    if (!pages.empty()) ::madvise(pages.start(), pages.bytes(), MADV_HUGEPAGE);
}

#ifdef __GLIBC__
#include <malloc.h>

#include <cstdlib>

namespace {
// The limits glibc moves to by itself once it has seen large blocks freed.
constexpr int kHeapBlockLimit = 32 << 20;  // larger blocks get mappings of their own
constexpr int kTrimThreshold = 64 << 20;   // the heap is trimmed past this much free top
constexpr int kDefaultMmapMax = 65536;     // glibc's limit on blocks with their own mappings
constexpr size_t kRoomSlack = size_t(1) << 20;  // for the blocks' headers and alignment
constexpr int kArenas = 2;                      // the main heap and one for all other threads
}  // namespace

void shareAllocatorArenas() { mallopt(M_ARENA_MAX, kArenas); }

void letLargeBlocksBeReused() {
    mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

UploadRoom::UploadRoom(size_t bytes) {
    if (bytes < kLargeListBytes || bytes > size_t(INT32_MAX - kTrimThreshold) - kRoomSlack) return;
    const size_t room = bytes + kRoomSlack;
    // Freed, the block goes back to the top of the heap, and there it must stay, untrimmed, for
    // the copies to be cut from it.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(room) + kTrimThreshold);
    mallopt(M_MMAP_MAX, 0);
    void* block = std::malloc(room);
    if (block) {
        adviseHugePages(block, room);
        touchPagesInParallel(block, room);
        std::free(block);
    }
    active_ = true;
}

UploadRoom::~UploadRoom() {
    if (!active_) return;
    mallopt(M_MMAP_MAX, kDefaultMmapMax);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}
#else
void shareAllocatorArenas() {}
void letLargeBlocksBeReused() {}
UploadRoom::UploadRoom(size_t) {}
UploadRoom::~UploadRoom() {}
#endif
