// Huge-page advice and the room for the GL driver's copy: checked where the kernel says how a
// mapping is backed, in /proc/self/smaps.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "load/memory_advice.h"

namespace {

constexpr size_t kMiB = size_t(1) << 20;

// "always", "madvise" or "never", as the kernel is set; empty where it has no huge pages.
std::string hugePageMode() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string all;
    std::getline(in, all);
    const size_t open = all.find('['), close = all.find(']');
    return open == std::string::npos || close == std::string::npos
               ? std::string()
               : all.substr(open + 1, close - open - 1);
}

// The mapping that holds an address, as smaps tells it.
struct Mapping {
    std::string name;     // "[heap]" for the heap, empty for an anonymous mapping
    int hugePages = -1;   // THPeligible: 1 or 0; -1 when the kernel does not say
};

Mapping mappingOf(const void* address) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    std::ifstream in("/proc/self/smaps");
    Mapping found;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> begin >> dash >> end && dash == '-') {
            if (inside) break;
            inside = begin <= at && at < end;
            if (inside) {
                std::string permissions, offset, device, inode;
                head >> permissions >> offset >> device >> inode;
                head >> std::ws;
                std::getline(head, found.name);
            }
            continue;
        }
        if (inside && line.rfind("THPeligible:", 0) == 0)
            found.hugePages = std::atoi(line.c_str() + std::string("THPeligible:").size());
    }
    return found;
}

int hugePageEligible(const void* address) { return mappingOf(address).hugePages; }

// The checks need the kernel to hand out huge pages on request only: under "always" every
// large mapping gets them unasked and under "never" none does, so the advice changes nothing
// that could be seen. Empty when the checks can run, else why not.
std::string whyNoHugePageCheck() {
    static const int anyMapping = 0;
    const std::string mode = hugePageMode();
    if (mode.empty()) return "the kernel has no transparent huge pages";
    if (mode != "madvise")
        return "the kernel's huge-page mode is '" + mode +
               "', not 'madvise': huge pages come without asking or not at all, so advice makes no "
               "difference to check";
    if (hugePageEligible(&anyMapping) < 0) return "smaps does not say which mappings may get huge pages";
    return "";
}

// The room works through glibc's allocator, which a sanitizer replaces with its own.
constexpr bool kGlibcAllocator =
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

TEST(MemoryAdvice, largeRangesAreAdvisedForHugePagesAndSmallOnesLeftAlone) {
    if (const std::string why = whyNoHugePageCheck(); !why.empty()) GTEST_SKIP() << why;
    for (size_t bytes : {kLargeListBytes, kLargeListBytes - 4096}) {
        SCOPED_TRACE(bytes);
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(p, MAP_FAILED);
        EXPECT_EQ(hugePageEligible(p), 0);
        adviseHugePages(p, bytes);
        EXPECT_EQ(hugePageEligible(static_cast<char*>(p) + bytes / 2), bytes >= kLargeListBytes ? 1 : 0);
        ::munmap(p, bytes);
    }
}

TEST(MemoryAdvice, aRoomServesLargeBlocksFromHugePagesOnTheHeapUntilItEnds) {
    if (const std::string why = whyNoHugePageCheck(); !why.empty()) GTEST_SKIP() << why;
    if (!kGlibcAllocator) GTEST_SKIP() << "glibc's allocator is not the one in use";
    letLargeBlocksBeReused();
    constexpr size_t kCopy = 40 * kMiB;  // past the largest block glibc keeps on its heap
    void* inRoom = nullptr;
    {
        const UploadRoom room(2 * kCopy);
        inRoom = std::malloc(kCopy);
        ASSERT_NE(inRoom, nullptr);
        const Mapping mapping = mappingOf(static_cast<char*>(inRoom) + kCopy / 2);
        EXPECT_EQ(mapping.name, "[heap]");
        EXPECT_EQ(mapping.hugePages, 1);
    }
    // Larger than what is left of the room: a mapping of its own again, of small pages.
    void* after = std::malloc(4 * kCopy);
    ASSERT_NE(after, nullptr);
    const Mapping mapping = mappingOf(static_cast<char*>(after) + kCopy);
    EXPECT_EQ(mapping.name, "");
    EXPECT_EQ(mapping.hugePages, 0);
    std::free(after);
    std::free(inRoom);
}

}  // namespace
