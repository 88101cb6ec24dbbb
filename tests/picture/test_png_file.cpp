// Writing a picture as a PNG file: what libpng reads back, and that a failed write leaves no
// file and an existing one as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "launch/png_file.h"
#include "picture/png_read.h"
#include "support/process.h"
#include "support/viewer_session.h"

namespace {

using launch::RgbImage;

// Every byte different from its neighbours', so that a row in the wrong place or a channel
// swapped shows; it also leaves libpng little to compress.
RgbImage noise(int width, int height) {
    RgbImage image{width, height, std::vector<unsigned char>(static_cast<size_t>(width) * height * 3)};
    unsigned state = 12345;
    for (unsigned char& byte : image.rgb) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return image;
}

TEST(PngFile, readsBackAsEightBitRgbOfTheSameSizeAndBytes) {
    TempDir dir;
    for (const RgbImage& image : {noise(800, 600), noise(1, 1), noise(3, 5)}) {
        SCOPED_TRACE(std::to_string(image.width) + "x" + std::to_string(image.height));
        int error = -1;
        ASSERT_TRUE(launch::writePng(dir.file("picture.png"), image, error)) << std::strerror(error);
        int depth = 0, type = 0;
        const auto back = readPng(dir.file("picture.png"), &depth, &type);
        ASSERT_TRUE(back);
        EXPECT_EQ(depth, 8);
        EXPECT_EQ(type, PNG_COLOR_TYPE_RGB);
        EXPECT_EQ(back->width, image.width);
        EXPECT_EQ(back->height, image.height);
        EXPECT_TRUE(back->rgb == image.rgb);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"picture.png"}) << "no temporary left";
    }
}

TEST(PngFile, replacesAnExistingFileAndTakesTheUmasksPermissions) {
    TempDir dir;
    dir.write("picture.png", "an older file");
    ::chmod(dir.file("picture.png").c_str(), 0600);
    const mode_t before = ::umask(022);
    int error = 0;
    const bool written = launch::writePng(dir.file("picture.png"), noise(4, 4), error);
    ::umask(before);
    ASSERT_TRUE(written) << std::strerror(error);
    EXPECT_TRUE(readPng(dir.file("picture.png")));
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("picture.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A failure of each step: the temporary cannot be made, cannot be written whole, or cannot be
// renamed to the target.
struct FailureCase {
    const char* name;
    std::string target;  // in the test's folder
    int error;
};

TEST(PngFile, failureLeavesNothingNewAndTheOldFileAsItWas) {
    const FailureCase cases[] = {
        {"folderMissing", "missing/picture.png", ENOENT},
        {"folderIsAFile", "older.png/picture.png", ENOTDIR},
        {"targetIsAFolder", "folder", EISDIR},
        {"fileSizeLimit", "older.png", EFBIG},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("older.png", "an older file");
        ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
        const std::set<std::string> before = namesIn(dir.path());

        // Past the limit a write fails with EFBIG once SIGXFSZ no longer ends the process.
        rlimit saved {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        if (c.error == EFBIG) {
            const rlimit small{1000, saved.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        int error = 0;
        const bool written = launch::writePng(dir.file(c.target), noise(800, 600), error);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedSignal);

        EXPECT_FALSE(written);
        EXPECT_EQ(error, c.error) << std::strerror(error);
        EXPECT_EQ(namesIn(dir.path()), before);
        EXPECT_EQ(namesIn(dir.file("folder")), std::set<std::string>{});
        EXPECT_EQ(readFile(dir.file("older.png")), "an older file");
    }
}

// A link keeps pointing where it did, at the picture now; a file that is not a regular one (a
// FIFO, a device) is written into, never replaced.
TEST(PngFile, aLinkLeadsToItsTargetAndAFifoOrADeviceIsWrittenInPlace) {
    struct Case {
        const char* what;
        std::string asked;                // in the test's folder
        std::string written;              // where the picture is read back, "" for nowhere
        std::string link, linkTarget;     // a symbolic link made first, when `link` is set
    };
    const Case cases[] = {
        {"a link to a file in another folder", "link.png", "pictures/real.png", "link.png",
         "pictures/real.png"},
        {"a link to a link to a missing file", "outer.png", "pictures/new.png", "outer.png",
         "inner.png"},
        {"a FIFO", "fifo", "fifo", "", ""},
        {"a link to a FIFO", "to-fifo", "fifo", "to-fifo", "fifo"},
        {"a link to /dev/null", "to-null", "", "to-null", "/dev/null"},
    };
    const RgbImage image = noise(64, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.file("pictures").c_str(), 0755), 0);
        dir.write("pictures/real.png", "an older file");
        ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
        ASSERT_EQ(::symlink("pictures/new.png", dir.file("inner.png").c_str()), 0);
        if (!c.link.empty()) {
            ASSERT_EQ(::symlink(c.linkTarget.c_str(), dir.file(c.link).c_str()), 0);
        }
        const std::set<std::string> before = namesIn(dir.path());
        // Open at both ends, the FIFO neither blocks its writer nor ends; the small picture
        // fits in its buffer, from which it is read once written.
        const int fifoEnd = ::open(dir.file("fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fifoEnd, 0);
        int error = 0;
        const bool written = launch::writePng(dir.file(c.asked), image, error);
        std::string fromFifo;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fifoEnd, buffer, sizeof buffer)) > 0;)
            fromFifo.append(buffer, static_cast<size_t>(n));
        ::close(fifoEnd);
        dir.write("fifo.png", fromFifo);
        ASSERT_TRUE(written) << std::strerror(error);
        struct stat st {};
        if (!c.link.empty()) {
            ASSERT_EQ(::lstat(dir.file(c.link).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
        }
        ASSERT_EQ(::lstat(dir.file("fifo").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        ASSERT_EQ(::stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        if (!c.written.empty()) {
            const std::string back = c.written == "fifo" ? dir.file("fifo.png") : dir.file(c.written);
            const auto picture = readPng(back);
            ASSERT_TRUE(picture);
            EXPECT_TRUE(picture->rgb == image.rgb);
        }
        std::set<std::string> after = namesIn(dir.path());
        after.erase("fifo.png");
        EXPECT_EQ(after, before) << "a name came or went";
    }
}

// A pipe has no name to follow /dev/fd's link to: it is written into as it is, as a shell's
// --output >(command) asks.
TEST(PngFile, aPipeThroughDevFdIsWrittenInto) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const RgbImage image = noise(64, 48);  // small enough to wait in the pipe's buffer
    int error = 0;
    const bool written = launch::writePng("/dev/fd/" + std::to_string(ends[1]), image, error);
    ::close(ends[1]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    ASSERT_TRUE(written) << std::strerror(error);
    TempDir dir;
    dir.write("from-pipe.png", bytes);
    const auto back = readPng(dir.file("from-pipe.png"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->rgb == image.rgb);
}

// On a file system without unnamed files the picture is written under a hidden name beside
// its own and renamed: the same file, the umask's permissions, and nothing else left.
TEST(PngFile, withoutUnnamedFilesIsWrittenUnderAHiddenNameToTheSameEnd) {
    TempDir dir;
    dir.write("picture.png", "an older file");
    const RgbImage image = noise(40, 30);
    ::setenv("OBJ_TEST_NO_UNNAMED_FILES", "1", 1);
    const mode_t before = ::umask(027);
    int error = 0;
    const bool written = launch::writePng(dir.file("picture.png"), image, error);
    // A failure of the same kind as with unnamed files, too.
    int missingError = 0;
    const bool missing = launch::writePng(dir.file("missing/picture.png"), image, missingError);
    ::umask(before);
    ::unsetenv("OBJ_TEST_NO_UNNAMED_FILES");
    ASSERT_TRUE(written) << std::strerror(error);
    const auto back = readPng(dir.file("picture.png"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->rgb == image.rgb);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("picture.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(missing);
    EXPECT_EQ(missingError, ENOENT);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"picture.png"});
}

// Killed while the picture is being written, the process leaves no file behind, hidden or not.
TEST(PngFile, aWriterKilledMidwayLeavesNothing) {
    TempDir dir;
    const RgbImage large = noise(4000, 3000);  // about a second of compression
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(ready[0]);
        int error = 0;
        if (::write(ready[1], "w", 1) != 1) ::_exit(1);
        launch::writePng(dir.file("picture.png"), large, error);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    const auto deadline = std::chrono::steady_clock::now() + kViewerTimeout;
    bool writing = false;
    while (!(writing = !openFilesIn(writer, dir.path()).empty()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(writing) << "the writer never opened its file";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{});
}

}  // namespace
