// Huge-page and prefault advice for large lists written once.
#include "model/fresh_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

// Tells the kernel how to back a large list, by narrowing its range to whole pages and passing
// that to madvise, whose result is ignored.
constexpr uintptr_t kPageBytes = 4096;

struct PageRange {
    uintptr_t begin;
    uintptr_t end;
    bool empty() const { return end <= begin; }
    void* start() const { return reinterpret_cast<void*>(begin); }
    size_t bytes() const { return end - begin; }
};

// The whole pages inside [data, data + bytes); madvise takes nothing else.
PageRange wholePagesOf(const void* data, size_t bytes) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(data);
    // The start rounds up and the end rounds down: 10000 bytes at address 4100 give [8192, 12288),
    // one page.
    return {(at + kPageBytes - 1) & ~(kPageBytes - 1), (at + bytes) & ~(kPageBytes - 1)};
}

}  // namespace

void adviseHugePages(const void* data, size_t bytes) {
    if (bytes < kLargeListBytes) return;
    const PageRange pages = wholePagesOf(data, bytes);
    if (!pages.empty()) ::madvise(pages.start(), pages.bytes(), MADV_HUGEPAGE);
}

// Huge pages are asked for first, because populating faults the pages in at once and could
// otherwise settle on small ones.
void adviseHugePagesAndPrefault(const void* data, size_t bytes) {
    if (bytes < kLargeListBytes) return;
    const PageRange pages = wholePagesOf(data, bytes);
    if (pages.empty()) return;
    ::madvise(pages.start(), pages.bytes(), MADV_HUGEPAGE);
    ::madvise(pages.start(), pages.bytes(), MADV_POPULATE_WRITE);
}
