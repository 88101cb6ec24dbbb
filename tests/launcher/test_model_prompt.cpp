// The launcher's prompt read through real pipes: one line and not a byte more, the answers that
// name no file, the home folder, and a typed "-".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "launch/model_prompt.h"
#include "support/console_text.h"

namespace {

using launch::Answer;
using launch::readAnswer;

// A pipe with `text` written into it and its writing end closed.
class FilledPipe {
public:
    explicit FilledPipe(const std::string& text) {
        if (::pipe(ends_) != 0) return;
        const ssize_t n = ::write(ends_[1], text.data(), text.size());
        ok_ = n == static_cast<ssize_t>(text.size());
        closeWriter();
    }
    ~FilledPipe() {
        closeWriter();
        if (ends_[0] >= 0) ::close(ends_[0]);
    }
    bool ok() const { return ok_; }
    int reader() const { return ends_[0]; }
    int writer() const { return ends_[1]; }
    void closeWriter() {
        if (ends_[1] >= 0) ::close(ends_[1]);
        ends_[1] = -1;
    }
    // What is still in the pipe, read to its end.
    std::string rest() const {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(ends_[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

private:
    int ends_[2] = {-1, -1};
    bool ok_ = false;
};

struct Case {
    const char* name;
    std::string input;
    bool names;
    std::string path;  // or the answer shown when it names no file
    std::string rest;  // left in the pipe for the next reader
    std::string home = "/home/user";
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LauncherPromptLine : public ::testing::TestWithParam<Case> {};

TEST_P(LauncherPromptLine, readsOneLineAndLeavesTheRestInThePipe) {
    const Case& c = GetParam();
    FilledPipe pipe(c.input);
    ASSERT_TRUE(pipe.ok());
    const Answer answer = readAnswer(pipe.reader(), c.home);
    EXPECT_EQ(answer.names, c.names);
    EXPECT_EQ(answer.path, c.path);
    EXPECT_EQ(pipe.rest(), c.rest);
}

const std::string kLongest(launch::kMaxAnswerBytes, 'a');
const std::string kTooLong(launch::kMaxAnswerBytes + 1, 'b');

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherPromptLine,
    ::testing::Values(
        Case{"relativePath", "my models/m.obj\nv 0 0 0\n", true, "my models/m.obj", "v 0 0 0\n"},
        Case{"blanksAreKept", "  spaced .obj \nrest", true, "  spaced .obj ", "rest"},
        Case{"dashIsAFileNamedDash", "-\nv 0 0 0\nf 1 1 1\n", true, "-", "v 0 0 0\nf 1 1 1\n"},
        Case{"lastLineWithoutItsEnd", "m.obj", true, "m.obj", ""},
        Case{"homeFolder", "~/m.obj\nrest", true, "/home/user/m.obj", "rest"},
        Case{"noHomeFolderKnown", "~/m.obj\n", true, "~/m.obj", "", ""},
        Case{"tildeOfAnotherUserIsKept", "~other/m.obj\n", true, "~other/m.obj", ""},
        Case{"tildeInsideIsKept", "a~/m.obj\n", true, "a~/m.obj", ""},
        Case{"longestAnswer", kLongest + "\nrest", true, kLongest, "rest"},
        Case{"oneByteTooLong", kTooLong + "\nrest", false, kTooLong, "\nrest"},
        Case{"emptyLine", "\nrest", false, "", "rest"},
        Case{"endOfInput", "", false, "", ""},
        Case{"nulBytesAreDroppedFromTheRefusal", std::string("my\0.obj\nrest", 12), false, "my.obj",
             "rest"}),
    [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

// A terminal, or a pipe whose writer goes on, keeps standard input open after the line: the
// answer is taken at its line end, without waiting for more.
TEST(LauncherPromptLine, answerEndsAtItsLineEndWhileTheInputStaysOpen) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string line = "triangle.obj\n";
    ASSERT_EQ(::write(ends[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    auto answer = std::async(std::launch::async, [&] { return readAnswer(ends[0], ""); });
    const bool answered = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ::close(ends[1]);  // lets a reader that waited for more finish
    EXPECT_TRUE(answered) << "the reading waited past the line end";
    EXPECT_EQ(answer.get().path, "triangle.obj");
    ::close(ends[0]);
}

// An endless answer (standard input from /dev/zero) ends one byte past the limit.
TEST(LauncherPromptLine, endlessZerosAreRefusedAtOnce) {
    const int zeros = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(zeros, 0);
    const Answer answer = readAnswer(zeros, "");
    ::close(zeros);
    EXPECT_FALSE(answer.names);
    EXPECT_EQ(answer.path, "");
}

TEST(LauncherPromptLine, refusalIsTheProgramsOwnTwoLines) {
    EXPECT_EQ(launch::notFoundLines("my.obj"), console::notLoaded("my.obj"));
    EXPECT_EQ(std::string(launch::kPrompt), console::kPrompt);
}

}  // namespace
