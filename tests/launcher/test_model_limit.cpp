// The bound on a model's text: each budget over its measured figure and the margin, the smaller
// one kept, and MemAvailable read from /proc/meminfo's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "launch/model_limit.h"

namespace {

using launch::kAddressBytesPerTextByte;
using launch::kLimitMargin;
using launch::kResidentBytesPerTextByte;
using launch::memAvailableIn;
using launch::modelLimit;

constexpr uint64_t kGiB = uint64_t(1) << 30;

uint64_t over(uint64_t bytes, double perByte) {
    return static_cast<uint64_t>(static_cast<double>(bytes) / (perByte * kLimitMargin));
}

TEST(LauncherModelLimit, theSmallerBudgetOverItsFigureBounds) {
    struct Case {
        uint64_t available, addressLimit, limit;
    } cases[] = {
        {16 * kGiB, 0, over(16 * kGiB, kResidentBytesPerTextByte)},
        {16 * kGiB, 3 * kGiB / 2, over(3 * kGiB / 2, kAddressBytesPerTextByte)},
        {kGiB, 64 * kGiB, over(kGiB, kResidentBytesPerTextByte)},
        {0, 2 * kGiB, over(2 * kGiB, kAddressBytesPerTextByte)},
        {0, 0, UINT64_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modelLimit(c.available, c.addressLimit), c.limit)
            << c.available << " available, address space " << c.addressLimit;
    }
}

// What a model at the limit needs stays inside the budget, the margin to spare.
TEST(LauncherModelLimit, aModelAtTheLimitFitsItsBudgetWithTheMarginToSpare) {
    const uint64_t limit = modelLimit(8 * kGiB, 3 * kGiB / 2);
    EXPECT_LE(static_cast<double>(limit) * kAddressBytesPerTextByte * kLimitMargin, 1.5 * kGiB);
    EXPECT_GT(static_cast<double>(limit) * kAddressBytesPerTextByte, 1.0 * kGiB);
    EXPECT_GE(kLimitMargin, 1.1);
}

TEST(LauncherModelLimit, memAvailableIsReadInBytes) {
    const std::string meminfo =
        "MemTotal:       24576000 kB\nMemFree:        22000000 kB\nMemAvailable:   23000000 kB\n"
        "Buffers:           1000 kB\n";
    EXPECT_EQ(memAvailableIn(meminfo), uint64_t(23000000) * 1024);
    EXPECT_EQ(memAvailableIn("MemTotal: 100 kB\nMemFree: 50 kB\n"), 0u);
    EXPECT_EQ(memAvailableIn(""), 0u);
    EXPECT_EQ(memAvailableIn("MemAvailableX: 5 kB\n"), 0u);
}

}  // namespace
