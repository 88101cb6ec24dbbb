// How much OBJ text this machine can load.
#include "launch/model_limit.h"

#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace launch {

namespace {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kKiB = 1024;

uint64_t budgetOver(uint64_t bytes, double perTextByte) {
    return static_cast<uint64_t>(static_cast<double>(bytes) / (perTextByte * kLimitMargin));
}

uint64_t addressLimitHere() {
    rlimit limit{};
    // No soft limit and a failed query both give 0, which modelLimit takes as no bound from the
    // address space.
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return limit.rlim_cur;
}

}  // namespace

uint64_t modelLimit(uint64_t availableBytes, uint64_t addressLimitBytes) {
    // Starts at the largest value, so with both inputs 0 no size exceeds the limit; otherwise the
    // smaller budget wins.
    uint64_t limit = kNoLimit;
    if (availableBytes > 0) limit = budgetOver(availableBytes, kResidentBytesPerTextByte);
    if (addressLimitBytes > 0) {
        const uint64_t byAddress = budgetOver(addressLimitBytes, kAddressBytesPerTextByte);
        if (byAddress < limit) limit = byAddress;
    }
    return limit;
}

uint64_t memAvailableIn(const std::string& meminfo) {
    std::istringstream lines(meminfo);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key, unit;
        uint64_t value = 0;
        // A line with no number after its key fails this read and is skipped. "MemAvailable: 2048
        // kB" gives 2048 * 1024 = 2097152.
        if (words >> key >> value && key == "MemAvailable:")
            return words >> unit && unit == "kB" ? value * kKiB : value;
    }
    return 0;
}

uint64_t modelLimitHere() {
    std::ifstream file("/proc/meminfo");
    // If the file cannot be opened the text is empty, memAvailableIn returns 0, and only the
    // address limit can bound the model.
    const std::string meminfo{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return modelLimit(memAvailableIn(meminfo), addressLimitHere());
}

}  // namespace launch
