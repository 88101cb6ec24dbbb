// --copy-shaders on real folders: everything or nothing, never over a file that is there, and a
// full disk (a file size limit in a child) that leaves nothing behind, so that a retry works.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "launch/shader_copy.h"
#include "support/viewer_session.h"

namespace {

using launch::CopyOutcome;
using launch::copyShaders;

const std::vector<std::string> kFiles = {"one.glsl", "two.frag", "three.frag"};
// Larger than the file size limit of the full-disk case; the others are smaller.
const std::string kLargeText(20000, 'x');

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class LauncherShaderCopy : public ::testing::Test {
protected:
    void SetUp() override {
        source_.write("one.glsl", "void main() {}\n");
        source_.write("two.frag", "// two\n");
        source_.write("three.frag", kLargeText);
        ::chmod(source_.file("one.glsl").c_str(), 0755);
    }

    void expectCopiedInto(const std::string& to) const {
        EXPECT_EQ(namesIn(to), std::set<std::string>(kFiles.begin(), kFiles.end()));
        for (const std::string& file : kFiles)
            EXPECT_EQ(readFile(to + "/" + file), readFile(source_.file(file))) << file;
    }

    TempDir source_, home_;
};

TEST_F(LauncherShaderCopy, writesEveryFileIntoFoldersItMakes) {
    const std::string to = home_.file("my shaders/new");
    const CopyOutcome outcome = copyShaders(source_.path(), to, kFiles);
    EXPECT_TRUE(outcome.copied);
    EXPECT_EQ(outcome.line, "Шейдеры скопированы в папку " + to + ": one.glsl two.frag three.frag");
    expectCopiedInto(to);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat((to + "/one.glsl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755 & ~mask);
}

// However a target is there (a file, a folder, a link to nothing), nothing at all is written.
TEST_F(LauncherShaderCopy, refusesWhenAnyTargetIsThereAndChangesNothing) {
    for (const char* how : {"file", "folder", "danglingLink"}) {
        SCOPED_TRACE(how);
        TempDir home;
        const std::string to = home.file("mine");
        ASSERT_EQ(::mkdir(to.c_str(), 0755), 0);
        const std::string taken = to + "/two.frag";
        const std::string kind = how;
        if (kind == "file") home.write("mine/two.frag", "my own");
        const bool made = kind == "file" || (kind == "folder" && ::mkdir(taken.c_str(), 0755) == 0) ||
                          (kind == "danglingLink" && ::symlink("nowhere", taken.c_str()) == 0);
        ASSERT_TRUE(made);
        const CopyOutcome outcome = copyShaders(source_.path(), to, kFiles);
        EXPECT_FALSE(outcome.copied);
        EXPECT_EQ(outcome.line, "'" + taken + "' уже есть: шейдеры не скопированы, ничего не изменено");
        EXPECT_EQ(namesIn(to), std::set<std::string>{"two.frag"});
    }
}

TEST_F(LauncherShaderCopy, aFolderThatCannotBeMadeIsNamed) {
    home_.write("plain file", "");
    const std::string to = home_.file("plain file/shaders");
    const CopyOutcome outcome = copyShaders(source_.path(), to, kFiles);
    EXPECT_FALSE(outcome.copied);
    EXPECT_EQ(outcome.line, "не удаётся создать папку '" + to + "'");
}

// A source that cannot be read fails the copy as a write would: the folders it made go too.
TEST_F(LauncherShaderCopy, aMissingSourceLeavesNothingBehind) {
    source_.remove("three.frag");
    const std::string to = home_.file("fresh/mine");
    const CopyOutcome outcome = copyShaders(source_.path(), to, kFiles);
    EXPECT_FALSE(outcome.copied);
    EXPECT_EQ(outcome.line, "не удаётся записать '" + to + "/three.frag'");
    EXPECT_EQ(namesIn(home_.path()), std::set<std::string>{});
}

// The copy in a child whose files may not grow past 10000 bytes, as on a full disk (SIGXFSZ
// ignored, so the write fails with EFBIG instead of ending the child): its outcome line, with
// "+" in front when it copied.
std::string copyOnAFullDisk(const std::string& from, const std::string& to) {
    int ends[2];
    if (::pipe(ends) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10000, 10000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const CopyOutcome outcome = copyShaders(from, to, kFiles);
        const std::string told = (outcome.copied ? "+" : "") + outcome.line;
        const bool written = ::write(ends[1], told.data(), told.size()) == static_cast<ssize_t>(told.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(ends[1]);
    std::string told;
    char buffer[1024];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? told : "the child failed";
}

TEST_F(LauncherShaderCopy, aFullDiskLeavesNothingAndARetryWorks) {
    for (const bool folderThere : {false, true}) {
        SCOPED_TRACE(folderThere ? "into a folder that was there" : "into new folders");
        TempDir home;
        const std::string to = home.file(folderThere ? "mine" : "fresh/mine");
        if (folderThere) {
            ASSERT_EQ(::mkdir(to.c_str(), 0755), 0);
        }
        EXPECT_EQ(copyOnAFullDisk(source_.path(), to), "не удаётся записать '" + to + "/three.frag'");
        if (folderThere) {
            EXPECT_EQ(namesIn(to), std::set<std::string>{});
        } else {
            EXPECT_FALSE(exists(home.file("fresh")));
        }

        const CopyOutcome retry = copyShaders(source_.path(), to, kFiles);
        EXPECT_TRUE(retry.copied) << retry.line;
        expectCopiedInto(to);
    }
}

}  // namespace
