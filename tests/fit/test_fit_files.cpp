// The obj_fit program on files and pipes: what it writes, and what it leaves behind on failure.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fit/fit_files.h"
#include "fit/fit_lines.h"
#include "fit/fit_streams.h"
#include "support/console_text.h"
#include "support/process.h"
#include "support/viewer_session.h"

namespace {

constexpr Milliseconds kRunTimeout(20000);

// Long enough to cross the program's 1 MiB reading pieces many times, with lines that straddle
// their borders, CR LF ends and a last line without a line feed.
std::string bigModel() {
    std::string text = "# grid\r\n";
    const int n = 400;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            text += "v " + std::to_string(i * 2.5) + " " + std::to_string(j) + " -17.125\r\n";
    for (int k = 1; k + 2 <= n * n; k += 3)
        text += "f " + std::to_string(k) + " " + std::to_string(k + 1) + " -1\r\n";
    return text + "v 1e3 1e3 1e3";
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool writeAllTo(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

CommandResult runFit(const std::vector<std::string>& args, const std::string& stdinText = "",
                     const std::vector<std::pair<std::string, std::string>>& env = {}) {
    ProcessOptions options;
    options.args = {OBJ_FIT_BINARY};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.stdinText = stdinText;
    options.env = env;
    ChildProcess child(options);
    const auto code = child.wait(kRunTimeout);
    return {code, child.out(), child.err()};
}

// The program's copy is the in-memory fitting of the same text, whichever way it travels.
TEST(ObjFit, fileToFileMatchesTheFittingOfTheText) {
    TempDir dir;
    const std::string model = bigModel();
    dir.write("in.obj", model);
    const CommandResult r = runFit({"--up", "z", dir.file("in.obj"), dir.file("out.obj")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir.file("out.obj")), fit::fitText(model, fit::UpAxis::z));
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in.obj", "out.obj"}));
}

// Cut into parts far smaller than its lines, a file still fits exactly as a whole: parts start
// at line starts only, the byte-order mark is looked for in the first part only, and a line
// longer than a part belongs to the part where it starts.
TEST(ObjFit, tinyPartsFitLikeTheWholeText) {
    TempDir dir;
    const std::string model = "\xEF\xBB\xBFv 1000 5 -400\r\n# " + std::string(300, 'v') +
                              "\n  v 1600 5 400 " + std::string(200, ' ') + "# end\nvn 0 0 1\n" +
                              "f 1 2 -1\n" + bigModel().substr(0, 5000) + "\nv 1 2 3";
    dir.write("in.obj", model);
    for (const size_t partBytes : {size_t(1), size_t(7), size_t(64), size_t(1000)}) {
        fit::Failure failure;
        ASSERT_TRUE(fit::fitFile(dir.file("in.obj"), dir.file("out.obj"), fit::UpAxis::z,
                                 failure, partBytes))
            << fit::failureMessage(failure);
        EXPECT_EQ(readFile(dir.file("out.obj")), fit::fitText(model, fit::UpAxis::z))
            << partBytes;
    }
}

// Lines longer than the program's 1 MiB read buffer are not held whole, and still fit as in the
// whole text: one opening the file after a byte-order mark, a comment, a `v` line with a long
// tail after its numbers and CR LF, and a last line without a line feed.
TEST(ObjFit, linesLongerThanTheReadBufferFitLikeTheWholeText) {
    TempDir dir;
    const size_t kLong = 3 * fit::kChunkBytes + 17;
    const std::string model = "\xEF\xBB\xBFv 1000 5 -400 " + std::string(kLong, 'x') + "\n# " +
                              std::string(kLong, 'v') + "\nv 1600 5 400" + std::string(kLong, ' ') +
                              "7\r\nf 1 2 -1\n" + bigModel().substr(0, 3000) + "\n# " +
                              std::string(kLong, '#');
    dir.write("in.obj", model);
    for (const size_t partBytes : {size_t(64), fit::kPartBytes}) {
        fit::Failure failure;
        ASSERT_TRUE(fit::fitFile(dir.file("in.obj"), dir.file("out.obj"), fit::UpAxis::z,
                                 failure, partBytes))
            << fit::failureMessage(failure);
        EXPECT_TRUE(readFile(dir.file("out.obj")) == fit::fitText(model, fit::UpAxis::z))
            << partBytes;
    }
}

// A `v` line whose numbers do not all lie in its first 1 MiB is copied unchanged and left out
// of the box, as the manual says.
TEST(ObjFit, aVLineWhoseNumbersLieBeyondItsFirstMebibyteIsCopiedUnchanged) {
    TempDir dir;
    const std::string corners = "v 1000 5 -400\nv 1600 5 400\n";
    const std::string farLine = "v" + std::string(fit::kChunkBytes, '\t') + "9e9 9e9 9e9\n";
    dir.write("in.obj", corners + farLine);
    fit::Failure failure;
    ASSERT_TRUE(fit::fitFile(dir.file("in.obj"), dir.file("out.obj"), fit::UpAxis::y, failure))
        << fit::failureMessage(failure);
    EXPECT_TRUE(readFile(dir.file("out.obj")) == fit::fitText(corners, fit::UpAxis::y) + farLine);
}

TEST(ObjFit, pipeToStandardOutputIsSpooledAndTheSpoolRemoved) {
    TempDir tmp;
    const std::string model = bigModel();
    const CommandResult r = runFit({}, model, {{"TMPDIR", tmp.path()}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, fit::fitText(model, fit::UpAxis::y));
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{});
}

TEST(ObjFit, fittingInPlaceReplacesTheFileWhole) {
    TempDir dir;
    const std::string model = bigModel();
    dir.write("model.obj", model);
    const CommandResult r = runFit({dir.file("model.obj"), dir.file("model.obj")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir.file("model.obj")), fit::fitText(model, fit::UpAxis::y));
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"model.obj"});
}

// Every failure: exit status 1, one line on standard error that names the file and the cause,
// nothing on standard output, and the files in the folder exactly as they were: OUT untouched,
// no temporary file beside it, the spool folder empty.
enum class Setup {
    plain,
    noTmpDir,       // TMPDIR names a folder that does not exist
    memoryHeld,     // the model comes through the FIFO "fifo"; once obj_fit has opened it, its
                    // address space is held at what it uses then, plus a little
    fileSizeLimit,  // files may not grow past kFileSizeLimit bytes (ulimit -f)
    closedOutput,   // the model on standard input, standard output closed (">&-")
};

constexpr rlim_t kFileSizeLimit = 100000;
constexpr size_t kMemorySlackKiB = 256;  // far less than one of the tool's 1 MiB read buffers

struct FailureCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    std::string errStart;           // the start of the one error line, "@" for the folder
    std::string errHas;
    Setup setup = Setup::plain;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string withFolder(std::string s, const std::string& folder) {
    const size_t at = s.find('@');
    return at == std::string::npos ? s : s.replace(at, 1, folder);
}

// Opens the FIFO for writing once a reader has it open; -1 after `timeout`.
int openFifoWhenRead(const std::string& path, Milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO || std::chrono::steady_clock::now() >= deadline) return fd;
        ::usleep(1000);
    }
}

// Runs obj_fit, which reads `model` from the FIFO, with its address space held at what it uses
// once it has opened its input plus `slackKiB` (Setup::memoryHeld).
CommandResult runWithMemoryHeld(ProcessOptions options, const std::string& fifo,
                                const std::string& model, size_t slackKiB = kMemorySlackKiB) {
    ChildProcess child(options);
    const int fd = openFifoWhenRead(fifo, kRunTimeout);
    EXPECT_GE(fd, 0) << "obj_fit never opened its input";
    const size_t usedKiB = procStatusKiB(std::to_string(child.pid()), "VmSize");
    const rlimit limit{(usedKiB + slackKiB) << 10, (usedKiB + slackKiB) << 10};
    EXPECT_EQ(::prlimit(child.pid(), RLIMIT_AS, &limit, nullptr), 0) << std::strerror(errno);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, 0);
        EXPECT_TRUE(writeAllTo(fd, model) || errno == EPIPE);
        ::close(fd);
    }
    const auto code = child.wait(kRunTimeout);
    return {code, child.out(), child.err()};
}

CommandResult runCase(const FailureCase& c, const TempDir& dir) {
    ProcessOptions options;
    options.args = {OBJ_FIT_BINARY};
    for (const std::string& a : c.args) options.args.push_back(withFolder(a, dir.path()));
    options.stdinText = c.setup == Setup::closedOutput ? bigModel() : "v 0 0 0\n";
    options.env = {{"TMPDIR", c.setup == Setup::noTmpDir ? dir.file("no such folder")
                                                         : dir.file("folder")}};
    if (c.setup == Setup::fileSizeLimit) options.limits = {{RLIMIT_FSIZE, kFileSizeLimit}};
    if (c.setup == Setup::closedOutput) options.closedFds = {STDOUT_FILENO};
    if (c.setup == Setup::memoryHeld) return runWithMemoryHeld(options, dir.file("fifo"), bigModel());
    ChildProcess child(options);
    const auto code = child.wait(kRunTimeout);
    return {code, child.out(), child.err()};
}

class Failing : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failing, reportsOneLineAndLeavesNoPartialOutput) {
    const FailureCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (c.setup == Setup::memoryHeld)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
    TempDir dir;
    dir.write("in.obj", bigModel());
    dir.write("old.obj", "v 1 2 3\n");
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const CommandResult r = runCase(c, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    const std::string start = withFolder(c.errStart, dir.path());
    EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"fifo", "folder", "in.obj", "old.obj"}));
    EXPECT_EQ(entries(dir.file("folder")), std::vector<std::string>{});
    EXPECT_EQ(readFile(dir.file("old.obj")), "v 1 2 3\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Failing,
    ::testing::Values(
        FailureCase{"missingInput", {"@/missing.obj", "@/old.obj"},
                    console::fit::failure("@/missing.obj", console::fit::kCannotOpen), "No such file"},
        FailureCase{"inputIsAFolder", {"@/folder", "@/old.obj"},
                    console::fit::failure("@/folder", console::fit::kCannotRead), "Is a directory"},
        FailureCase{"outputFolderMissing", {"@/in.obj", "@/none/out.obj"},
                    console::fit::failure("@/none/out.obj", console::fit::kCannotCreate), "No such file"},
        FailureCase{"outputIsAFolder", {"@/in.obj", "@/folder"},
                    console::fit::failure("@/folder", console::fit::kCannotCreate), "Is a directory"},
        FailureCase{"fullDisk", {"@/in.obj", "/dev/full"},
                    console::fit::failure("/dev/full", console::fit::kCannotWrite), "No space left"},
        FailureCase{"noTemporaryFolderForAPipe", {"-", "@/old.obj"},
                    console::fit::failure("@/no such folder", console::fit::kCannotCreateTemporary),
                    "No such file", Setup::noTmpDir},
        FailureCase{"outOfMemory", {"@/fifo", "@/old.obj"},
                    console::fit::failure("@/fifo", console::fit::kOutOfMemory + "\n"), "", Setup::memoryHeld},
        FailureCase{"fileSizeLimit", {"@/in.obj", "@/old.obj"},
                    console::fit::failure("@/old.obj", console::fit::kCannotWrite), "File too large",
                    Setup::fileSizeLimit},
        FailureCase{"closedStandardOutput", {},
                    console::fit::failure(console::fit::kStandardOutput, console::fit::kCannotWrite),
                    "Bad file descriptor", Setup::closedOutput}));

// Sets how a signal is handled in this process while it lives, so that the children started
// meanwhile start with it, as from a shell that set it: ChildProcess ignores SIGPIPE here for its
// own writes, and without this every child would start with SIGPIPE ignored too.
class ChildrenStartWith {
public:
    ChildrenStartWith(int signal, void (*handler)(int)) : signal_(signal), old_(::signal(signal, handler)) {}
    ~ChildrenStartWith() { ::signal(signal_, old_); }
    ChildrenStartWith(const ChildrenStartWith&) = delete;
    ChildrenStartWith& operator=(const ChildrenStartWith&) = delete;

private:
    int signal_;
    void (*old_)(int);
};

// How a fitting of in.obj to old.obj (which holds "v 1 2 3\n") that got `signal` while it wrote
// its copy ended: its status, and whether the copy was in place before the signal came, when
// the status says nothing about the signal.
struct Interruption {
    std::optional<int> code;
    std::string err;
    bool finishedFirst = false;
    bool copyHadAName = false;  // a temporary name was in the folder while the copy was written
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// The signal is sent once the copy is being written (a file of the folder other than in.obj
// is open); a fitting that ended before it could be sent is tried again on a larger model, up
// to kTries times. obj_fit starts with `signal`
// handled by `atStart`. Core dumps are off, so that a signal that makes one leaves none.
Interruption interruptWhileWriting(const TempDir& dir, int signal, void (*atStart)(int),
                                   bool expectFinished = false, const Environment& env = {}) {
    constexpr int kTries = 5;
    std::string model = bigModel() + "\n";
    for (int copies = 0; copies < 2; ++copies) model += model;
    Interruption result;
    for (int tries = 0; tries < kTries; ++tries, model += model) {
        dir.write("in.obj", model);
        dir.write("old.obj", "v 1 2 3\n");
        ProcessOptions options;
        options.args = {OBJ_FIT_BINARY, dir.file("in.obj"), dir.file("old.obj")};
        options.stdinText = "";
        options.limits = {{RLIMIT_CORE, 0}};
        options.env = env;
        std::optional<ChildProcess> child;
        {
            ChildrenStartWith handled(signal, atStart);
            child.emplace(options);
        }
        bool seen = false;
        while (!seen && !child->wait(Milliseconds(0)))
            for (const std::string& f : openFilesIn(child->pid(), dir.path()))
                seen = seen || f != dir.file("in.obj");
        result.copyHadAName = false;
        for (const std::string& e : entries(dir.path()))
            result.copyHadAName = result.copyHadAName || e.rfind(".old.obj.", 0) == 0;
        child->kill(signal);
        result.code = child->wait(kRunTimeout);
        result.err = child->err();
        EXPECT_TRUE(result.code);
        EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in.obj", "old.obj"}));
        result.finishedFirst = readFile(dir.file("old.obj")) != "v 1 2 3\n";
        // A copy in place must be whole, whenever it was put there.
        if (result.finishedFirst) {
            EXPECT_TRUE(readFile(dir.file("old.obj")) == fit::fitText(model, fit::UpAxis::y));
        }
        if (!result.finishedFirst && expectFinished)
            ADD_FAILURE() << "the signal ignored at start stopped the fitting: " << result.err;
        if (expectFinished ? seen : !result.finishedFirst) return result;
    }
    return result;
}

// A signal whose default action ends the process ends obj_fit while it writes its copy: the
// copy's temporary file goes, OUT stays as it was, and the process ends by that signal, with
// nothing said. SIGXFSZ is not among them: obj_fit ignores it, so that a file-size limit is a
// write error (Failing/Cases.fileSizeLimit). SIGKILL cannot be caught, but the copy has no name
// until it is whole, so it leaves nothing either.
class Interrupted : public ::testing::TestWithParam<int> {};

TEST_P(Interrupted, removesTheTemporaryFileAndEndsByTheSignal) {
    const int signal = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE)
        GTEST_SKIP() << "AddressSanitizer has its own handler of the faults, which obj_fit keeps";
#endif
    TempDir dir;
    const Interruption r = interruptWhileWriting(dir, signal, SIG_DFL);
    ASSERT_FALSE(r.finishedFirst) << "every fitting ended before the signal could be sent";
    EXPECT_EQ(r.code, 128 + signal) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(r.copyHadAName);
}

// obj_fit on a file system without unnamed files, with sanitizers that let a library be
// preloaded ahead of theirs.
Environment withoutUnnamedFiles(Environment env = {}) {
    const char* sanitizers = std::getenv("ASAN_OPTIONS");
    env.push_back({"LD_PRELOAD", NO_UNNAMED_FILES});
    env.push_back({"OBJ_TEST_NO_UNNAMED_FILES", "1"});
    env.push_back({"ASAN_OPTIONS", std::string(sanitizers ? sanitizers : "") +
                                       ":verify_asan_link_order=0"});
    return env;
}

// There the copy is written under a temporary name beside OUT, and a spooled input is unlinked
// at once: the outcomes are the same, nothing is left, and a signal removes the copy.
TEST(ObjFit, withoutUnnamedFilesTheCopyHasATemporaryNameAndTheSameOutcomes) {
    TempDir dir;
    const std::string model = bigModel();
    dir.write("in.obj", model);
    dir.write("old.obj", "v 1 2 3\n");
    ASSERT_EQ(::chmod(dir.file("old.obj").c_str(), 0640), 0);
    ASSERT_EQ(::mkdir(dir.file("tmp").c_str(), 0755), 0);
    CommandResult r = runFit({dir.file("in.obj"), dir.file("old.obj")}, "", withoutUnnamedFiles());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(readFile(dir.file("old.obj")) == fit::fitText(model, fit::UpAxis::y));
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("old.obj").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    r = runFit({}, model, withoutUnnamedFiles({{"TMPDIR", dir.file("tmp")}}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == fit::fitText(model, fit::UpAxis::y));
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in.obj", "old.obj", "tmp"}));
    EXPECT_EQ(entries(dir.file("tmp")), std::vector<std::string>{});

    TempDir interrupted;
    const Interruption i =
        interruptWhileWriting(interrupted, SIGTERM, SIG_DFL, false, withoutUnnamedFiles());
    ASSERT_FALSE(i.finishedFirst) << "every fitting ended before the signal could be sent";
    EXPECT_EQ(i.code, 128 + SIGTERM) << i.err;
    EXPECT_TRUE(i.copyHadAName);
}

std::string signalName(const ::testing::TestParamInfo<int>& p) {
    if (p.param == SIGRTMIN) return "RTMIN";
    if (p.param == SIGRTMAX) return "RTMAX";
    return ::sigabbrev_np(p.param);
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         ::testing::Values(SIGKILL, SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGALRM,
                                           SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL,
                                           SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX, SIGABRT, SIGBUS,
                                           SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP),
                         signalName);

// A signal ignored at start (nohup, a shell's trap '' or a parent that ignores SIGPIPE) stays
// ignored: the fitting goes on to its end and puts the whole copy in place.
class IgnoredAtStart : public ::testing::TestWithParam<int> {};

TEST_P(IgnoredAtStart, letsTheFittingFinish) {
    TempDir dir;
    const Interruption r = interruptWhileWriting(dir, GetParam(), SIG_IGN, true);
    EXPECT_TRUE(r.finishedFirst);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredAtStart, ::testing::Values(SIGHUP, SIGPIPE, SIGTERM, SIGUSR1),
                         signalName);

// A write to a pipe whose reader is gone ends obj_fit by SIGPIPE, silently, as it does any
// filter; with SIGPIPE ignored at start it is a write error with its line instead. Either way
// no temporary file stays: the spooled input's is removed from its folder at once.
struct ClosedPipeCase {
    const char* name;
    void (*sigpipeAtStart)(int);
    std::string status;  // what the shell says of obj_fit's end
    std::string err;
};

void PrintTo(const ClosedPipeCase& c, std::ostream* os) { *os << c.name; }

class ClosedPipe : public ::testing::TestWithParam<ClosedPipeCase> {};

TEST_P(ClosedPipe, endsTheFittingAndLeavesNoTemporaryFile) {
    const ClosedPipeCase& c = GetParam();
    TempDir dir;
    dir.write("in.obj", bigModel());
    ASSERT_EQ(::mkdir(dir.file("tmp").c_str(), 0755), 0);
    ProcessOptions options;
    // The reader takes one byte and goes; the copy is megabytes, far more than a pipe holds.
    options.args = {"bash", "-c", "\"$1\" < \"$2\" | head -c 1 > /dev/null; echo \"${PIPESTATUS[0]}\"",
                    "bash", OBJ_FIT_BINARY, dir.file("in.obj")};
    options.env = {{"TMPDIR", dir.file("tmp")}};
    options.stdinText = "";
    std::optional<ChildProcess> child;
    {
        ChildrenStartWith sigpipe(SIGPIPE, c.sigpipeAtStart);
        child.emplace(options);
    }
    EXPECT_EQ(child->wait(kRunTimeout), 0) << child->err();
    EXPECT_EQ(child->out(), c.status + "\n");
    EXPECT_EQ(child->err(), c.err);
    EXPECT_EQ(entries(dir.file("tmp")), std::vector<std::string>{});
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in.obj", "tmp"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedPipe,
    ::testing::Values(
        ClosedPipeCase{"sigpipeAtItsDefault", SIG_DFL, std::to_string(128 + SIGPIPE), ""},
        ClosedPipeCase{"sigpipeIgnored", SIG_IGN, "1",
                       console::fit::failure(console::fit::kStandardOutput, console::fit::kCannotWrite) +
                           std::strerror(EPIPE) + "\n"}),
    [](const ::testing::TestParamInfo<ClosedPipeCase>& p) { return std::string(p.param.name); });

// Under a limit on its address space one input has one outcome, run after run: the fitting takes
// its memory before any of its threads starts, for as many workers as there is room for, so
// how the threads happen to run changes nothing. With room for a few workers' buffers beyond
// what obj_fit holds once it opened its input, it fits every time; with room for less than one
// worker's, it reports that memory ran out every time.
struct CappedCase {
    const char* name;
    size_t slackKiB;
    bool fits;
};

void PrintTo(const CappedCase& c, std::ostream* os) { *os << c.name; }

class Capped : public ::testing::TestWithParam<CappedCase> {};

TEST_P(Capped, fittingHasTheSameOutcomeInEveryRun) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
    const CappedCase& c = GetParam();
    constexpr int kRuns = 5;
    const std::string model = bigModel();
    const std::string fitted = fit::fitText(model, fit::UpAxis::y);
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        TempDir dir;
        dir.write("old.obj", "v 1 2 3\n");
        ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
        ProcessOptions options;
        options.args = {OBJ_FIT_BINARY, dir.file("fifo"), dir.file("old.obj")};
        options.env = {{"TMPDIR", dir.path()}};
        options.stdinText = "";
        const CommandResult r = runWithMemoryHeld(options, dir.file("fifo"), model, c.slackKiB);
        if (c.fits) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(readFile(dir.file("old.obj")) == fitted);
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, console::fit::failure(dir.file("fifo"), console::fit::kOutOfMemory) + "\n");
            EXPECT_EQ(readFile(dir.file("old.obj")), "v 1 2 3\n");
        }
        EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"fifo", "old.obj"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Capped,
                         ::testing::Values(CappedCase{"roomForAFewWorkers", 16 << 10, true},
                                           CappedCase{"roomForLessThanOneWorker", 2 << 10, false}),
                         [](const ::testing::TestParamInfo<CappedCase>& p) { return std::string(p.param.name); });

// A mistake on the command line: exit status 2, as the launcher's, and one line saying what
// is wrong with the usage after it; no file is read or written.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string errStart;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class WrongCommandLine : public ::testing::TestWithParam<UsageCase> {};

TEST_P(WrongCommandLine, exitsWithTwoAndTheUsage) {
    const UsageCase& c = GetParam();
    TempDir dir;
    dir.write("in.obj", "v 1 2 3\n");
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(withFolder(a, dir.path()));
    const CommandResult r = runFit(args, "v 0 0 0\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(withFolder(c.errStart, dir.path()), 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" (" + console::fit::kSynopsis + ")\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"in.obj"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrongCommandLine,
    ::testing::Values(
        UsageCase{"unknownOption", {"--down", "@/in.obj"}, console::fit::mistake(console::unknownOption("--down"))},
        UsageCase{"unknownShortOption", {"-x"}, console::fit::mistake(console::unknownOption("-x"))},
        UsageCase{"upWithoutAxis", {"@/in.obj", "--up"}, console::fit::mistake(console::kUpNeedsAnAxis)},
        UsageCase{"upWithAnotherAxis", {"--up", "x", "@/in.obj"},
                  console::fit::mistake(console::kUpNeedsAnAxis)},
        UsageCase{"upWithAnEmptyAxis", {"--up", "", "@/in.obj"},
                  console::fit::mistake(console::kUpNeedsAnAxis)},
        UsageCase{"threeFiles", {"@/in.obj", "@/out.obj", "@/third.obj"},
                  console::fit::mistake(console::extraArgument("@/third.obj"))}));

// The copy replaces what OUT names: a name of 254 bytes, whose temporary name must still fit
// the system's limit on a name; a symbolic link, whose target is replaced in its own folder
// while the link stays; a file of another owner, whose owner, group and mode are kept.
TEST(ObjFit, aLongNameIsWrittenWithATemporaryNameThatFits) {
    TempDir dir;
    const std::string model = bigModel();
    dir.write("in.obj", model);
    const std::string name(254, 'n');
    const CommandResult r = runFit({dir.file("in.obj"), dir.file(name)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir.file(name)), fit::fitText(model, fit::UpAxis::y));
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in.obj", name}));
}

std::string linkText(const std::string& path) {
    char text[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    return n < 0 ? "" : std::string(text, static_cast<size_t>(n));
}

TEST(ObjFit, aSymbolicLinkKeepsPointingAtItsTargetWhichGetsTheCopy) {
    TempDir dir;
    const std::string model = bigModel();
    dir.write("in.obj", model);
    ASSERT_EQ(::mkdir(dir.file("models").c_str(), 0755), 0);
    dir.write("models/target.obj", "v 1 2 3\n");
    // A chain: an absolute link to a relative one, resolved from the link's own folder.
    ASSERT_EQ(::symlink("models/target.obj", dir.file("relative.obj").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("relative.obj").c_str(), dir.file("link.obj").c_str()), 0);
    const CommandResult r = runFit({dir.file("in.obj"), dir.file("link.obj")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir.file("models/target.obj")), fit::fitText(model, fit::UpAxis::y));
    EXPECT_EQ(linkText(dir.file("link.obj")), dir.file("relative.obj"));
    EXPECT_EQ(linkText(dir.file("relative.obj")), "models/target.obj");
    EXPECT_EQ(entries(dir.path()),
              (std::vector<std::string>{"in.obj", "link.obj", "models", "relative.obj"}));
    EXPECT_EQ(entries(dir.file("models")), std::vector<std::string>{"target.obj"});
}

TEST(ObjFit, anotherUsersFileKeepsItsOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    constexpr mode_t kMode = 0640;
    TempDir dir;
    dir.write("in.obj", bigModel());
    dir.write("old.obj", "v 1 2 3\n");
    ASSERT_EQ(::chown(dir.file("old.obj").c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(dir.file("old.obj").c_str(), kMode), 0);
    const CommandResult r = runFit({dir.file("in.obj"), dir.file("old.obj")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("old.obj").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNogroup);
    EXPECT_EQ(st.st_mode & 07777, kMode);
    EXPECT_NE(readFile(dir.file("old.obj")), "v 1 2 3\n");
}

TEST(ObjFit, helpGoesToStandardOutput) {
    const CommandResult r = runFit({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind(console::fit::kUsage, 0), 0u)
        << r.out;
    EXPECT_EQ(r.err, "");
    // Every option the command line takes, each at the start of a line of its own.
    for (const char* option : {"\n  --up y ", "\n  --up z ", "\n  -- ", "\n  -h, --help "})
        EXPECT_NE(r.out.find(option), std::string::npos) << option << " in:\n" << r.out;
    // The last line names the man page and console.md where the prefix above the command would
    // hold it; the installed tool's is checked by the package's tests.
    const std::string head = console::manualLine("obj_fit", "");
    const std::string end = "/" + console::kInstalledGloss + "\n";
    const std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    EXPECT_EQ(last.rfind(head.substr(0, head.size() - 1), 0), 0u) << r.out;
    EXPECT_TRUE(last.size() > end.size() && last.substr(last.size() - end.size()) == end) << r.out;
}

// After "--" a name that looks like an option is a file.
TEST(ObjFit, doubleDashEndsTheOptions) {
    TempDir dir;
    dir.write("--up", "v 5 6 7\n");
    ProcessOptions options;
    options.args = {OBJ_FIT_BINARY, "--", "--up"};
    options.workDir = dir.path();
    options.stdinText = "";
    ChildProcess child(options);
    EXPECT_EQ(child.wait(kRunTimeout), 0) << child.err();
    EXPECT_EQ(child.out(), "v 0 0 0\n");
}

}  // namespace
