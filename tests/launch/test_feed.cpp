// The library's feeding of a model through a pipe, in a child process that stands for the
// program: the whole text and then the end of the pipe, or one line and the end of the program
// before the program could read the end of a partial model.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "launch/feed.h"
#include "packing.h"
#include "support/console_text.h"

// The feed's _exit, wrapped at link time: in a held child it waits for the parent's word, so
// that the parent can see the pipe still open after the line was told.
extern "C" [[noreturn]] void __real__exit(int status);
namespace {
int heldExitFd = -1;
}  // namespace
extern "C" [[noreturn]] void __wrap__exit(int status) {
    char go;
    if (heldExitFd != -1)
        while (read(heldExitFd, &go, 1) < 0 && errno == EINTR) {
        }
    __real__exit(status);
}

namespace {

namespace text = console::launcher;
using Clock = std::chrono::steady_clock;

const std::string kName = "модель.obj.gz";
constexpr uint64_t kNoLimit = UINT64_MAX;
constexpr auto kDeadline = std::chrono::seconds(20);
// How long the pipe must stay open after a failure is told while the program still lives.
constexpr int kStaysOpenMs = 300;
constexpr int kChildBroken = 99;

struct FeedSetup {
    std::string source;  // the bytes behind sourceFd
    std::string head;    // the bytes in the memory file behind headFd; none when empty
    uint64_t limit = kNoLimit;
    int sourceFd = -1;   // used instead of `source` when not -1
    bool closeEarly = false;  // the program closes its end before reading anything
    bool holdEnd = false;     // the program's SIGTERM or _exit waits until the parent says
};

struct FeedRun {
    std::string received;
    std::string err;
    bool sawEnd = false;            // the pipe's end was read
    bool aliveAtEnd = false;        // the program had not ended then
    bool endBeforeRelease = false;  // holdEnd: the pipe ended while the program was held
    int status = 0;
};

// A memory file whose offset is left at its end, as the launcher leaves it after writing.
int headFile(const std::string& bytes) {
    const int fd = packing::fileOf(bytes);
    lseek(fd, 0, SEEK_END);
    return fd;
}

// The child: its standard error into errFds, the pipe's reading end left to the parent. It
// tells on startedFd when the feed has started, and waits on releaseFd with holdEnd.
[[noreturn]] void beTheProgram(const FeedSetup& setup, int sourceFd, int headFd,
                               const int pipeFds[2], const int errFds[2], int startedFd,
                               const int releaseFds[2]) {
    dup2(errFds[1], STDERR_FILENO);
    for (int fd : {errFds[0], errFds[1], pipeFds[0], releaseFds[1]}) close(fd);
    const int releaseFd = releaseFds[0];
    if (setup.holdEnd) {
        heldExitFd = releaseFd;
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, nullptr);
    }
    launch::Feed feed;
    feed.sourceFd = sourceFd;
    feed.headFd = headFd;
    feed.pipeFd = pipeFds[1];
    feed.limitBytes = setup.limit;
    feed.name = kName;
    launch::startFeed(feed);
    if (write(startedFd, "s", 1) != 1) _exit(kChildBroken);
    close(startedFd);
    if (setup.holdEnd) {
        char go;
        while (read(releaseFd, &go, 1) < 0 && errno == EINTR) {
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
    }
    for (;;) pause();
}

// Whether the child has not ended yet; it is left to be reaped later.
bool isRunning(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Reads the pipe and the program's standard error until the pipe ends; with holdEnd, lets the
// program end once a line is told and the pipe has stayed open a while after it.
void watch(const FeedSetup& setup, pid_t pid, int dataFd, int errFd, int releaseFd,
           FeedRun& run) {
    bool released = !setup.holdEnd;
    char buffer[1 << 16];
    const auto deadline = Clock::now() + kDeadline;
    while (!run.sawEnd && Clock::now() < deadline) {
        pollfd fds[2] = {{dataFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        const int timeout = released ? 1000 : kStaysOpenMs;
        if (poll(fds, errFd >= 0 ? 2 : 1, timeout) == 0 && !released &&
            run.err.find('\n') != std::string::npos) {
            released = true;
            // One for the program's main thread, one for an _exit that waits.
            ASSERT_EQ(write(releaseFd, "gg", 2), 2);
        }
        if (fds[1].revents) {
            const ssize_t got = read(errFd, buffer, sizeof buffer);
            if (got > 0) run.err.append(buffer, size_t(got));
            else errFd = -1;
        }
        if (!fds[0].revents) continue;
        const ssize_t got = read(dataFd, buffer, sizeof buffer);
        if (got > 0) {
            run.received.append(buffer, size_t(got));
        } else {
            run.sawEnd = true;
            run.aliveAtEnd = isRunning(pid);
            run.endBeforeRelease = !released;
        }
    }
}

size_t threadCount(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(tasks, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

// The program's end of the pipe closed as soon as the feed has started: the feed's thread is
// to end, quietly, and the program to go on.
void watchClosedEarly(pid_t pid, int dataFd, int startedFd, FeedRun& run) {
    char started;
    if (read(startedFd, &started, 1) != 1) return;
    close(dataFd);
    const auto deadline = Clock::now() + kDeadline;
    while (threadCount(pid) > 1 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    run.aliveAtEnd = isRunning(pid) && threadCount(pid) == 1;
}

FeedRun feedInChild(const FeedSetup& setup) {
    FeedRun run;
    const int sourceFd = setup.sourceFd != -1 ? setup.sourceFd : packing::fileOf(setup.source);
    const int headFd = setup.head.empty() ? -1 : headFile(setup.head);
    int pipeFds[2], errFds[2], startedFds[2], releaseFds[2];
    if (pipe(pipeFds) != 0 || pipe(errFds) != 0 || pipe(startedFds) != 0 ||
        pipe(releaseFds) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        close(startedFds[0]);
        beTheProgram(setup, sourceFd, headFd, pipeFds, errFds, startedFds[1], releaseFds);
    }
    for (int fd : {sourceFd, headFd, pipeFds[1], errFds[1], startedFds[1], releaseFds[0]})
        if (fd != -1) close(fd);
    if (setup.closeEarly) {
        watchClosedEarly(pid, pipeFds[0], startedFds[0], run);
    } else {
        watch(setup, pid, pipeFds[0], errFds[0], releaseFds[1], run);
        close(pipeFds[0]);
    }
    // A program that lives on after its feed is ended here; what it told is read to its end.
    if (isRunning(pid)) kill(pid, SIGKILL);
    char buffer[4096];
    for (ssize_t got; (got = read(errFds[0], buffer, sizeof buffer)) > 0;)
        run.err.append(buffer, size_t(got));
    close(errFds[0]);
    close(startedFds[0]);
    close(releaseFds[1]);
    waitpid(pid, &run.status, 0);
    return run;
}

bool killedBy(int status, int signal) {
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}
bool exitedWith(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

const std::string& bigText() {
    static const std::string text = packing::objText(200000);
    return text;
}

TEST(Feed, theWholeTextArrivesAndThenThePipeEnds) {
    FeedSetup setup;
    setup.source = packing::zstd(bigText());
    const FeedRun run = feedInChild(setup);
    EXPECT_TRUE(run.received == bigText()) << run.received.size() << " bytes";
    EXPECT_TRUE(run.sawEnd);
    EXPECT_TRUE(run.aliveAtEnd);
    EXPECT_EQ(run.err, "");
}

TEST(Feed, theHeadReadBeforeComesFirst) {
    const std::string packed = packing::gzip(bigText());
    FeedSetup setup;
    setup.head = packed.substr(0, 100);
    setup.source = packed.substr(100);
    const FeedRun run = feedInChild(setup);
    EXPECT_TRUE(run.received == bigText()) << run.received.size() << " bytes";
    EXPECT_TRUE(run.sawEnd && run.aliveAtEnd);
}

TEST(Feed, aTextOfExactlyTheLimitPasses) {
    FeedSetup setup;
    setup.source = bigText();
    setup.limit = bigText().size();
    const FeedRun run = feedInChild(setup);
    EXPECT_TRUE(run.received == bigText());
    EXPECT_TRUE(run.sawEnd && run.aliveAtEnd);
}

TEST(Feed, aTextOverTheLimitEndsTheProgramBeforeThePipe) {
    FeedSetup setup;
    setup.source = packing::gzip(bigText());
    setup.limit = 1000000;
    setup.holdEnd = true;
    const FeedRun run = feedInChild(setup);
    EXPECT_TRUE(exitedWith(run.status, 1)) << run.status;
    EXPECT_TRUE(run.sawEnd);
    EXPECT_FALSE(run.endBeforeRelease);
    EXPECT_LE(run.received.size(), setup.limit);
    EXPECT_TRUE(run.received == bigText().substr(0, run.received.size()));
    // How far past the limit the count went depends on how the text was read.
    const size_t counted = std::strtoull(run.err.c_str() + run.err.rfind(": ") + 2, nullptr, 10);
    EXPECT_GT(counted, setup.limit);
    EXPECT_LE(counted, bigText().size());
    EXPECT_EQ(run.err, text::modelOverLimit(kName, counted, setup.limit));
}

TEST(Feed, aTextOfAnotherKindEndsTheProgramWithItsName) {
    FeedSetup setup;
    setup.source = packing::gzip("solid cube\n facet normal 0 0 1\n");
    setup.holdEnd = true;
    const FeedRun run = feedInChild(setup);
    EXPECT_TRUE(exitedWith(run.status, 1)) << run.status;
    EXPECT_EQ(run.err, text::notObj(kName, text::kAsciiStl));
    EXPECT_EQ(run.received, "");
    EXPECT_FALSE(run.endBeforeRelease);
}

TEST(Feed, aSourceThatFailsEndsTheProgramBySigtermWithThePipeOpen) {
    const std::string packed = packing::gzip(packing::objText(20000));
    struct Case {
        const char* what;
        std::string source;
        int sourceFd;
        std::string line;
    };
    const Case cases[] = {
        {"cut gzip", packed.substr(0, packed.size() / 2), -1, text::damagedPacking(kName, "gzip")},
        {"unreadable", "", open("/", O_RDONLY | O_DIRECTORY),
         text::cannotReadModel(kName, std::strerror(EISDIR))},
    };
    for (const Case& c : cases) {
        FeedSetup setup;
        setup.source = c.source;
        setup.sourceFd = c.sourceFd;
        setup.holdEnd = true;
        const FeedRun run = feedInChild(setup);
        EXPECT_TRUE(killedBy(run.status, SIGTERM)) << c.what << ": " << run.status;
        EXPECT_EQ(run.err, c.line) << c.what;
        EXPECT_TRUE(run.sawEnd) << c.what;
        EXPECT_FALSE(run.endBeforeRelease) << c.what;
    }
}

TEST(Feed, theProgramClosingItsEndStopsTheFeedQuietly) {
    FeedSetup setup;
    setup.source = packing::gzip(bigText());
    setup.closeEarly = true;
    const FeedRun run = feedInChild(setup);
    EXPECT_TRUE(run.aliveAtEnd);
    EXPECT_TRUE(killedBy(run.status, SIGKILL)) << run.status;
    EXPECT_EQ(run.err, "");
}

}  // namespace
