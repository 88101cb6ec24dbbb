// What the launcher writes into the environment for the library it preloads, and what the
// library reads back of it; anything else is refused rather than half read.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "launch/handover.h"

namespace {

using launch::Feed;
using launch::formatFeed;
using launch::parseFeed;

// Writes a Feed as one line of text, reads it back and compares the two field by field, then
// checks the exact layout and the refusal of malformed lines. The name comes last and takes the
// rest of the line, which is why blanks and digits in it survive.
void expectSameFeed(const Feed& read, const Feed& written) {
    EXPECT_EQ(read.sourceFd, written.sourceFd);
    EXPECT_EQ(read.headFd, written.headFd);
    EXPECT_EQ(read.pipeFd, written.pipeFd);
    EXPECT_EQ(read.limitBytes, written.limitBytes);
    EXPECT_EQ(read.name, written.name);
}

TEST(LauncherHandover, everyFeedReadsBackAsItWasWritten) {
    // Covers the extremes: -1 for an absent head, the largest int and 64-bit values, and an empty
    // name.
    const Feed feeds[] = {
        {0, 3, 5, 1000, "стандартный ввод"},
        {7, -1, 4, UINT64_MAX, "model.obj.gz"},
        {3, -1, 4, 0, ""},
        {3, 4, 5, 12345, "a name with  blanks, digits 1 2 3 -1 and a trailing blank "},
        {2147483647, 2147483647, 2147483647, 1, "/dev/fd/9/relative name"},
    };
    for (const Feed& feed : feeds) {
        SCOPED_TRACE(feed.name);
        const std::optional<Feed> read = parseFeed(formatFeed(feed));
        ASSERT_TRUE(read);
        expectSameFeed(*read, feed);
    }
}

TEST(LauncherHandover, isWrittenAsFourNumbersAndTheName) {
    EXPECT_EQ(formatFeed({0, -1, 4, 99, "m 1.obj"}), "0 -1 4 99 m 1.obj");
}

TEST(LauncherHandover, malformedTextIsRefused) {
    // 2147483648 and 18446744073709551616 are each one past what their field holds. "0 -1 4 99"
    // lacks the blank before the name, which is required even when the name is empty.
    for (const char* text :
         {"", "0", "0 -1 4", "0 -1 4 99", "0 -1 4 99x name", "-1 -1 4 99 name", "0 -1 -1 99 name",
          "0 -2 4 99 name", "0 +3 4 99 name", "0  -1 4 99 name", "0 -1 4 -5 name", "a b c d name",
          "2147483648 -1 4 99 name", "0 -1 4 18446744073709551616 name", "0\t-1 4 99 name"}) {
        EXPECT_FALSE(parseFeed(text)) << "'" << text << "'";
    }
}

}  // namespace
