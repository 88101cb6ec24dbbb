// The lines told about a refused or failed model, word for word.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "launch/launch_messages.h"
#include "support/console_text.h"

namespace {

using launch::Packing;
using launch::ReadFailure;
using launch::ReadFault;
namespace text = console::launcher;

// Checks three line builders against the expected console texts. The builders return a line
// without its end and the expected texts include it, so every comparison appends "\n" to the
// builder's result first.
TEST(LaunchMessages, notObjIsTheLaunchersLine) {
    EXPECT_EQ(launch::notObjLine("m.stl", text::kAsciiStl) + "\n",
              text::notObj("m.stl", text::kAsciiStl));
    EXPECT_EQ(launch::notObjLine(launch::kStandardInputName, text::kPly) + "\n",
              text::notObj(text::kStandardInput, text::kPly));
}

TEST(LaunchMessages, eachReadFailureIsNamed) {
    struct Case {
        ReadFailure failure;
        std::string expected;
    };
    // Only the readError case carries an errno, and its expected line is built with strerror at
    // run time, so it follows whatever wording the C library gives. The blank in the file name
    // shows that names are put in whole.
    const Case cases[] = {
        {{ReadFault::readError, Packing::none, EISDIR},
         text::cannotReadModel("a b.obj", std::strerror(EISDIR))},
        {{ReadFault::damaged, Packing::gzip, 0}, text::damagedPacking("a b.obj", "gzip")},
        {{ReadFault::damaged, Packing::xz, 0}, text::damagedPacking("a b.obj", "xz")},
        {{ReadFault::damaged, Packing::zstd, 0}, text::damagedPacking("a b.obj", "zstd")},
        {{ReadFault::tooManyLayers, Packing::gzip, 0}, text::packedTooDeep("a b.obj")},
        {{ReadFault::outOfMemory, Packing::xz, 0}, text::noMemoryToUnpack("a b.obj")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launch::readFailureLine("a b.obj", c.failure) + "\n", c.expected);
}

TEST(LaunchMessages, overLimitGivesBothCounts) {
    // 5000000001 lies above 2^32, so a count cut to 32 bits anywhere on the way would print
    // 705032705, and the limit of 4294967296 would print 0.
    EXPECT_EQ(launch::overLimitLine("big.obj", 5000000001ULL, 4294967296ULL) + "\n",
              text::modelOverLimit("big.obj", 5000000001ULL, 4294967296ULL));
}

}  // namespace
