// The real viewer in set-ups that go wrong around it: a model path that is a directory, a device
// or a pipe, files it may not read, and shader files that are missing, empty, directories,
// unreadable, not GLSL or huge. Nothing may crash; each failure is told in the viewer's own
// words and ends with the exit code of its kind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/console_text.h"
#include "support/catalogue.h"
#include "support/viewer_session.h"

namespace {

using console::kPrompt;
using console::kTriangle;
using console::loaded;
using console::notLoaded;
using console::ready;

const std::vector<std::string> kAllBuilt = allPrograms();

void makeDirectory(const TempDir& dir, const std::string& name) {
    dir.remove(name);
    ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0) << name;
}

void makeSocket(const TempDir& dir, const std::string& name) {
    dir.remove(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir.file(name);
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // the socket file stays
}

void makeUnreadable(const TempDir& dir, const std::string& name) {
    ASSERT_EQ(::chmod(dir.file(name).c_str(), 0), 0) << name;
}

// The command that runs the rest of a command line as a user without privileges over the
// test's files. Root reads a file whatever its mode, so as root the viewer is run as nobody;
// nullopt (with the reason) when that is impossible here.
std::optional<std::vector<std::string>> unprivilegedPrefix(std::string& whyNot) {
    if (::geteuid() != 0) return std::vector<std::string>{};
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        whyNot = "running as root, which reads files without read permission anyway, and there "
                 "is no user nobody to run the viewer as";
        return std::nullopt;
    }
    const std::vector<std::string> prefix = {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                                             "--regid=" + std::to_string(nobody->pw_gid),
                                             "--clear-groups"};
    std::vector<std::string> probe = prefix;
    probe.insert(probe.end(), {"test", "-x", VIEWER_BINARY});
    const CommandResult r = runCommand(probe);
    if (!r.exitCode || *r.exitCode != 0) {
        whyNot = "running as root, which reads files without read permission anyway, and user "
                 "nobody cannot run " + std::string(VIEWER_BINARY) + " through setpriv";
        return std::nullopt;
    }
    return prefix;
}

// Lets another user into the session's directory and its shader files.
void shareWorkDir(const TempDir& dir) {
    ::chmod(dir.path().c_str(), 0755);
    for (const std::string& name : kShaderFiles) ::chmod(dir.file(name).c_str(), 0644);
}

// The command to put before the viewer: none, or for a case that needs it, the switch to an
// unprivileged user with the working directory shared; nullopt (with the reason) when that
// user cannot be had here.
std::optional<std::vector<std::string>> viewerPrefix(bool unprivileged, const TempDir& dir,
                                                     std::string& whyNot) {
    if (!unprivileged) return std::vector<std::string>{};
    auto prefix = unprivilegedPrefix(whyNot);
    if (prefix) shareWorkDir(dir);
    return prefix;
}

struct Outcome {
    std::optional<int> exitCode;
    std::string out, err;
};

// Runs the viewer (after `prefix`, a command that switches user, when not empty) in the
// session's directory on its X server. When the start-up is expected to finish, waits for the
// current-shader line and the window, and presses ESC. `started` runs right after the start.
Outcome runViewer(ViewerSession& viewer, const std::vector<std::string>& prefix,
                  const std::vector<std::string>& args, bool startsUp,
                  const std::function<void()>& started = {}) {
    viewer.start(args, "", prefix);
    ChildProcess& child = viewer.process();
    if (started) started();
    if (startsUp && child.waitForStdout(console::kCurrentShader, kViewerTimeout)) {
        if (const auto window = viewer.x().waitForWindow(kWindowTitlePrefix, kViewerTimeout)) {
            viewer.x().xdotool({"mousemove", "--window", *window, "400", "300"});
            viewer.x().xdotool({"key", "Escape"});
        }
    }
    Outcome outcome;
    outcome.exitCode = child.wait(kViewerTimeout);
    outcome.out = child.out();
    outcome.err = child.err();
    return outcome;
}

// The model path given to the viewer.

struct BrokenModel {
    const char* name;
    std::string (*arrange)(const TempDir& dir);  // prepares the directory, returns the argument
    bool unprivileged;                           // the case needs a user without root's rights
    std::optional<std::pair<size_t, size_t>> counts;  // vertices and faces; nullopt: not found
};
void PrintTo(const BrokenModel& c, std::ostream* os) { *os << c.name; }

const BrokenModel kBrokenModels[] = {
    {"pathIsADirectory",
     [](const TempDir& dir) {
         makeDirectory(dir, "model.obj");
         return std::string("model.obj");
     },
     false, std::nullopt},
    {"devNullIsAnEmptyModel", [](const TempDir&) { return std::string("/dev/null"); }, false,
     std::make_pair(size_t(0), size_t(0))},
    {"fileWithoutReadPermission",
     [](const TempDir& dir) {
         dir.write("model.obj", kTriangle);
         makeUnreadable(dir, "model.obj");
         return std::string("model.obj");
     },
     true, std::nullopt},
};

class BrokenModelPath : public testing::TestWithParam<BrokenModel> {};

TEST_P(BrokenModelPath, loadsOrIsReportedNotFound) {
    const BrokenModel& c = GetParam();
    ViewerSession viewer;
    std::string whyNot;
    const auto prefix = viewerPrefix(c.unprivileged, viewer.workDir(), whyNot);
    if (!prefix) GTEST_SKIP() << whyNot;
    const std::string path = c.arrange(viewer.workDir());
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    const Outcome o = runViewer(viewer, *prefix, {path}, c.counts.has_value());
    const std::string catalogue = catalogueReport(kAllBuilt);
    if (c.counts) {
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.out.rfind(catalogue + loaded(c.counts->first, c.counts->second), 0), 0u)
            << o.out;
    } else {
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.out, catalogue + notLoaded(path));
    }
    EXPECT_EQ(o.err, "");
}

INSTANTIATE_TEST_SUITE_P(Broken, BrokenModelPath, testing::ValuesIn(kBrokenModels),
                         [](const testing::TestParamInfo<BrokenModel>& c) {
                             return std::string(c.param.name);
                         });

// A named pipe in a directory, fed with `contents` by a thread once a reader opens it.
class FifoFeeder {
public:
    FifoFeeder(const std::string& path, std::string contents) : contents_(std::move(contents)) {
        made_ = ::mkfifo(path.c_str(), 0600) == 0;
        if (made_) thread_ = std::thread([this, path] { feed(path); });
    }
    ~FifoFeeder() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool made() const { return made_; }
    bool fedAll() const { return fedAll_; }

private:
    void feed(const std::string& path) {
        ::signal(SIGPIPE, SIG_IGN);
        int fd = -1;
        // Without a reader a non-blocking open fails with ENXIO; try until the viewer opens it.
        while (!stop_ && (fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
            std::this_thread::sleep_for(Milliseconds(5));
        size_t done = 0;
        while (fd >= 0 && !stop_ && done < contents_.size()) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::write(fd, contents_.data() + done, contents_.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        }
        fedAll_ = done == contents_.size();
        if (fd >= 0) ::close(fd);
    }

    std::string contents_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> fedAll_{false};
    std::thread thread_;
};

// The torus, bigger than a pipe buffer, read from a named pipe in the working directory and
// from the file: the whole console text must be the same.
void expectNamedPipeLoadsLikeTheFile() {
    const auto torus = readFile(std::string(MODEL_DIR) + "/torus.obj");
    ASSERT_TRUE(torus);
    ASSERT_GT(torus->size(), 65536u) << "should not fit in one pipe buffer";
    const std::string expected =
        catalogueReport(kAllBuilt) +
        loaded(console::countStatements(*torus, "v"), console::countStatements(*torus, "f")) +
        ready(kCatalogue[0].name);

    ViewerSession fromPipe;
    FifoFeeder feeder(fromPipe.workDir().file("torus.pipe"), *torus);
    ASSERT_TRUE(feeder.made());
    const Outcome piped = runViewer(fromPipe, {}, {"torus.pipe"}, true);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_TRUE(feeder.fedAll());
    EXPECT_EQ(piped.out, expected);
    EXPECT_EQ(piped.err, "");

    ViewerSession fromFile;
    fromFile.workDir().write("torus.obj", *torus);
    const Outcome read = runViewer(fromFile, {}, {"torus.obj"}, true);
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.out, expected);
}

// A pipe has no size and arrives in pieces; the model must read exactly like the file would,
// from an anonymous pipe (as a process substitution gives) and from a named one.
TEST(ModelFromAPipe, loadsLikeTheSameFile) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "v " + std::to_string(i) + " 0.5 -0.25\n";
    for (int i = 1; i + 2 <= 20000; i += 2) text += "f " + std::to_string(i) + " " +
                                                    std::to_string(i + 1) + " " +
                                                    std::to_string(i + 2) + "\n";
    ASSERT_GT(text.size(), size_t(4) << 16);  // several pipe buffers

    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // Only the read end goes to the viewer: with the write end it would never see the end.
    ASSERT_EQ(::fcntl(fds[0], F_SETFD, 0), 0);
    const std::string path = "/proc/self/fd/" + std::to_string(fds[0]);

    ViewerSession viewer;
    std::thread writer;
    const Outcome o = runViewer(viewer, {}, {path}, true, [&] {
        ::close(fds[0]);
        writer = std::thread([&] {
            size_t done = 0;
            while (done < text.size()) {
                const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            ::close(fds[1]);
        });
    });
    writer.join();
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.out.rfind(catalogueReport(kAllBuilt) + loaded(20000, 9999), 0), 0u) << o.out;
    EXPECT_EQ(o.err, "");

    SCOPED_TRACE("named pipe");
    expectNamedPipeLoadsLikeTheFile();
}

// The shader files.

std::string shaderSource(const std::string& name) {
    return readFile(std::string(SHADER_DIR) + "/" + name).value_or("");
}

struct BrokenShaders {
    const char* name;
    void (*arrange)(const TempDir& dir);
    bool unprivileged;  // the case needs a user without root's rights
    std::vector<std::string> built;  // the programs that build
    std::string err;          // standard error, exactly, or its start when compileLog is set
    bool compileLog = false;  // err is followed by the GL compiler's log
};
void PrintTo(const BrokenShaders& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kAllButSky = programsWithout({kSkyFragmentFile});

const BrokenShaders kBrokenShaders[] = {
    {"skyFragmentMissing", [](const TempDir& dir) { dir.remove(kSkyFragmentFile); }, false, kAllButSky,
     openFailures({kSkyFragmentFile})},
    {"skyFragmentEmpty", [](const TempDir& dir) { dir.write(kSkyFragmentFile, ""); }, false, kAllButSky,
     ""},
    {"skyFragmentIsADirectory", [](const TempDir& dir) { makeDirectory(dir, kSkyFragmentFile); }, false,
     kAllButSky, openFailures({kSkyFragmentFile})},
    // Opened without blocking and refused: reading them would wait for a writer, or forever.
    {"skyFragmentIsAFifo",
     [](const TempDir& dir) {
         dir.remove(kSkyFragmentFile);
         ASSERT_EQ(::mkfifo(dir.file(kSkyFragmentFile).c_str(), 0644), 0);
     },
     false, kAllButSky, openFailures({kSkyFragmentFile})},
    {"skyFragmentIsACharacterDevice",
     [](const TempDir& dir) {
         dir.remove(kSkyFragmentFile);
         ASSERT_EQ(::symlink("/dev/zero", dir.file(kSkyFragmentFile).c_str()), 0);
     },
     false, kAllButSky, openFailures({kSkyFragmentFile})},
    {"skyFragmentIsASocket", [](const TempDir& dir) { makeSocket(dir, kSkyFragmentFile); }, false,
     kAllButSky, openFailures({kSkyFragmentFile})},
    {"skyFragmentWithoutReadPermission",
     [](const TempDir& dir) { makeUnreadable(dir, kSkyFragmentFile); }, true, kAllButSky,
     openFailures({kSkyFragmentFile})},
    {"skyFragmentIsNotGlsl",
     [](const TempDir& dir) { dir.write(kSkyFragmentFile, "Это не шейдер, а письмо.\n{ return; }\n"); },
     false, kAllButSky, console::kCompileFailed, true},
    {"skyFragmentPaddedPastTenMegabytes",
     [](const TempDir& dir) {
         dir.write(kSkyFragmentFile, shaderSource(kSkyFragmentFile) + "\n// " +
                                   std::string((10 << 20) + 1, 'x') + "\n/*\n" +
                                   std::string(1 << 20, '\n') + "*/\n");
     },
     false, kAllBuilt, ""},
    // Without the shared vertex stage only Sky builds, and the viewer starts with it.
    {"sharedVertexStageMissing", [](const TempDir& dir) { dir.remove(kSharedVertexFile); },
     false, programsWithout({kSharedVertexFile}), openFailures({kSharedVertexFile})},
    {"sharedVertexStageIsADirectory",
     [](const TempDir& dir) { makeDirectory(dir, kSharedVertexFile); }, false,
     programsWithout({kSharedVertexFile}), openFailures({kSharedVertexFile})},
    {"everyFileMissing",
     [](const TempDir& dir) {
         for (const std::string& name : kShaderFiles) dir.remove(name);
     },
     false, {}, openFailures(catalogueFiles()) + kNoneBuilt},
    {"everyFileEmpty",
     [](const TempDir& dir) {
         for (const std::string& name : kShaderFiles) dir.write(name, "");
     },
     false, {}, kNoneBuilt},
    {"everyFileADirectory",
     [](const TempDir& dir) {
         for (const std::string& name : kShaderFiles) makeDirectory(dir, name);
     },
     false, {}, openFailures(catalogueFiles()) + kNoneBuilt},
};

class BrokenShaderFiles : public testing::TestWithParam<BrokenShaders> {};

TEST_P(BrokenShaderFiles, leaveOutTheirProgramsOrEndTheStartUp) {
    const BrokenShaders& c = GetParam();
    ViewerSession viewer;
    viewer.workDir().write("model.obj", kTriangle);
    std::string whyNot;
    const auto prefix = viewerPrefix(c.unprivileged, viewer.workDir(), whyNot);
    if (!prefix) GTEST_SKIP() << whyNot;
    c.arrange(viewer.workDir());
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    const bool anyBuilt = !c.built.empty();
    const Outcome o = runViewer(viewer, *prefix, {"model.obj"}, anyBuilt);
    if (anyBuilt) {
        // The first program that built is the one drawn first.
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.out, catalogueReport(c.built) + loaded(3, 1) + ready(c.built.front()));
    } else {
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.out, catalogueReport(c.built));
    }
    if (c.compileLog) {
        EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << o.err;
        EXPECT_GT(o.err.size(), c.err.size() + 1) << "no compiler log: " << o.err;
    } else {
        EXPECT_EQ(o.err, c.err);
    }
}

INSTANTIATE_TEST_SUITE_P(Broken, BrokenShaderFiles, testing::ValuesIn(kBrokenShaders),
                         [](const testing::TestParamInfo<BrokenShaders>& c) {
                             return std::string(c.param.name);
                         });

// Standard streams closed by whoever starts the viewer: it must still draw and end on ESC,
// since no window-system connection may take a standard descriptor's place.
struct ClosedStream {
    const char* name;
    const char* redirection;
    bool withModel;
    int exitCode;
};
void PrintTo(const ClosedStream& c, std::ostream* os) { *os << c.name; }

const ClosedStream kClosedStreams[] = {
    {"standardOutput", ">&-", true, 0},
    {"standardError", "2>&-", true, 0},
    {"standardInput", "<&-", true, 0},
    // The prompt reads the end of the input: an empty path, which cannot be opened.
    {"standardInputWithoutModel", "<&-", false, 1},
};

class ClosedStandardStreams : public testing::TestWithParam<ClosedStream> {};

TEST_P(ClosedStandardStreams, startDrawAndEndAsUsual) {
    const ClosedStream& c = GetParam();
    ViewerSession viewer;
    viewer.workDir().write("model.obj", kTriangle);
    const std::vector<std::string> closing = {
        "/bin/sh", "-c", std::string("exec \"$@\" ") + c.redirection, "sh"};
    viewer.start(c.withModel ? std::vector<std::string>{"model.obj"} : std::vector<std::string>{},
                 std::nullopt, closing);
    if (c.exitCode == 0) {
        // The window is mapped before the load; ESC is taken once the event loop runs, after
        // the first frame is drawn.
        const auto window = viewer.x().waitForWindow(kWindowTitlePrefix, kViewerTimeout);
        ASSERT_TRUE(window);
        viewer.x().xdotool({"mousemove", "--window", *window, "400", "300"});
        viewer.x().xdotool({"key", "Escape"});
    }
    EXPECT_EQ(viewer.waitForExit(), c.exitCode) << viewer.process().out() << viewer.process().err();
    const std::string& out = viewer.process().out();
    if (std::string(c.redirection) == ">&-") {
        EXPECT_EQ(out, "");
    } else if (c.withModel) {
        EXPECT_EQ(out.rfind(catalogueReport(kAllBuilt) + loaded(3, 1), 0), 0u) << out;
    } else {
        EXPECT_EQ(out, kPrompt + catalogueReport(kAllBuilt) + notLoaded(""));
    }
}

INSTANTIATE_TEST_SUITE_P(Closed, ClosedStandardStreams, testing::ValuesIn(kClosedStreams),
                         [](const testing::TestParamInfo<ClosedStream>& c) {
                             return std::string(c.param.name);
                         });

// A grid of 2 n^2 triangles with normals, as a scanner would write it.
std::string grid(int n) {
    std::string text;
    char line[96];
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\nvn 0 0 1\n", x / double(n),
                          y / double(n), ((x * 7 + y * 3) % 11) / 11.0);
            text += line;
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 1, d = c + 1;
            std::snprintf(line, sizeof line, "f %d//%d %d//%d %d//%d\nf %d//%d %d//%d %d//%d\n",
                          a, a, b, b, d, d, a, a, d, d, c, c);
            text += line;
        }
    return text;
}

// The viewer's peak address space once it has started on `model`, in KiB; 0 when it did not.
// `wrapper` runs it as in the limited runs that the figure is for.
size_t peakAddressSpace(ViewerSession& viewer, const std::string& model,
                        const std::vector<std::string>& wrapper = {}) {
    viewer.start({model}, "", wrapper);
    if (!viewer.waitUntilReady()) return 0;
    const size_t peak = procStatusKiB(std::to_string(viewer.process().pid()), "VmPeak");
    viewer.key("Escape");
    viewer.waitForExit();
    return peak;
}

// The wrapper that runs the viewer with its address space limited to `kib` KiB (none when 0),
// after the shell commands `extraShellLine` when there are any.
std::vector<std::string> underAddressLimit(size_t kib, const std::string& extraShellLine = "") {
    std::string script = "ulimit -v " + (kib ? std::to_string(kib) : "unlimited") + "; ";
    if (!extraShellLine.empty()) script += extraShellLine + "; ";
    return {"/bin/sh", "-c", script + "exec \"$@\"", "sh"};
}

// The driver's own share of the address space grows with its threads, one per core, and with
// how many of them allocate before the limit is reached: a fixed number of them makes a limit
// measured on one machine mean the same on another, and at any load.
const std::string kSteadyDriver = "export LP_NUM_THREADS=2";

// Large enough that the model needs more than the room the driver reserves and gives up under a
// limit (about 100 MB): at the empty model's peak, the model cannot fit.
constexpr int kGridCells = 600;
constexpr size_t kGridVertices = (kGridCells + 1) * (kGridCells + 1);
constexpr size_t kGridFaces = 2 * kGridCells * kGridCells;

enum class Ending { startUpDidNotFit, outOfMemory, notInGraphicsMemory, drawn };

// Under an address-space limit anywhere from "the parse does not fit" to "all fits", the viewer
// ends in one of three ways, each told in its own words, and never by a signal of its own: the
// load fails for want of memory (exit 1), the upload fails (exit 1), or the model is drawn. A
// signal after the model was uploaded belongs to the driver, which draws with what is left.
TEST(MemoryLimits, endInAClearMessageOrTheDrawnModel) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own mappings do not work under an address-space limit";
#endif
    ViewerSession viewer;
    viewer.workDir().write("model.obj", grid(kGridCells));
    viewer.workDir().write("empty.obj", "");
    const size_t base = peakAddressSpace(viewer, "empty.obj", underAddressLimit(0, kSteadyDriver));
    const size_t full = peakAddressSpace(viewer, "model.obj", underAddressLimit(0, kSteadyDriver));
    ASSERT_GT(base, 0u);
    ASSERT_GT(full, base);
    const std::string outOfMemory =
        console::outOfMemoryFor("model.obj") + console::kLoadFailed;
    const std::string notPlaced = console::kNoGraphicsMemory;
    std::vector<Ending> endings;
    for (double share : {0.0, 0.2, 0.5, 0.7, 0.8, 0.9, 0.95, 2.0}) {
        const size_t limit = base + static_cast<size_t>(share * double(full - base));
        SCOPED_TRACE("address space limited to " + std::to_string(limit) + " KiB");
        ViewerSession limited;
        limited.workDir().write("model.obj", *readFile(viewer.workDir().file("model.obj")));
        limited.start({"model.obj"}, "", underAddressLimit(limit, kSteadyDriver));
        ChildProcess& child = limited.process();
        const bool drawn = child.waitForStdout(console::kCurrentShader, kViewerTimeout);
        if (drawn && limited.waitUntilReady()) limited.key("Escape");
        const std::optional<int> code = limited.waitForExit();
        const std::string& out = child.out();
        const size_t report = out.find(catalogueReport(kAllBuilt));
        // At the empty model's own peak the start-up itself may not fit on a busy machine: the
        // driver can then fail or crash while it builds the programs, before the model is
        // read (docs/robustness.md). That limit says nothing of the viewer's own endings.
        if (share == 0.0 && report != 0) {
            endings.push_back(Ending::startUpDidNotFit);
            continue;
        }
        ASSERT_EQ(report, 0u) << out << child.err();
        const std::string rest = out.substr(catalogueReport(kAllBuilt).size());
        if (drawn) {
            endings.push_back(Ending::drawn);
            EXPECT_EQ(rest.rfind(loaded(kGridVertices, kGridFaces), 0), 0u) << rest;
            if (share >= 2.0) {
                EXPECT_EQ(code, 0);
            }
        } else if (rest == outOfMemory) {
            endings.push_back(Ending::outOfMemory);
            EXPECT_EQ(code, 1);
        } else {
            endings.push_back(Ending::notInGraphicsMemory);
            EXPECT_EQ(rest.rfind(loaded(kGridVertices, kGridFaces) + notPlaced, 0), 0u) << rest;
            const std::string failed = console::kLoadFailed;
            EXPECT_EQ(rest.substr(rest.size() - std::min(rest.size(), failed.size())), failed);
            EXPECT_EQ(code, 1);
        }
    }
    // The tightest limit, the empty model's own peak, leaves no room for the model: its load or
    // its upload fails (which of the two depends on how much the driver took for itself).
    EXPECT_NE(endings.front(), Ending::drawn);
    EXPECT_EQ(endings.back(), Ending::drawn);
}

// A shader file larger than the memory left: the catalogue cannot be built, which ends the
// start-up with a line of its own and exit code 1, not an abort.
TEST(MemoryLimits, shaderFileLargerThanTheMemoryLeftEndsTheStartUp) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own mappings do not work under an address-space limit";
#endif
    ViewerSession viewer;
    viewer.workDir().write("model.obj", kTriangle);
    const size_t base = peakAddressSpace(viewer, "model.obj", underAddressLimit(0, kSteadyDriver));
    ASSERT_GT(base, 0u);
    // Sparse: it takes no disk, and a read of it would give 8 GB of zeros.
    ASSERT_EQ(::truncate(viewer.workDir().file(kSkyFragmentFile).c_str(), off_t(8) << 30), 0);
    const Outcome o =
        runViewer(viewer, underAddressLimit(base + (size_t(512) << 10), kSteadyDriver),
                  {"model.obj"}, false);
    EXPECT_EQ(o.exitCode, 1) << o.out << o.err;
    EXPECT_EQ(o.err, console::kShadersOutOfMemory);
    // The programs before the first that reads sky.frag built and were reported.
    std::string built = catalogueReport(kAllButSky);
    built = built.substr(0, built.find("✗"));
    EXPECT_EQ(o.out, built);
}

// glibc reserves 64 MiB of address space for the arena of each thread that allocates. A GL
// driver with a thread per core of a large machine (32 here) would so reserve 2 GB before the
// model is read, and under a limit that a small model fits in many times over, the driver's
// context creation fails and crashes the viewer before it prints a line.
TEST(MemoryLimits, aDriverWithAThreadPerCoreStartsUnderAModestLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own mappings do not work under an address-space limit";
#endif
    constexpr size_t kLimitKiB = 1200000;
    ViewerSession viewer;
    viewer.workDir().write("model.obj", kTriangle);
    viewer.start({"model.obj"}, "", underAddressLimit(kLimitKiB, "export LP_NUM_THREADS=32"));
    ChildProcess& child = viewer.process();
    ASSERT_TRUE(viewer.waitUntilReady()) << child.out() << child.err();
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0) << child.err();
    EXPECT_EQ(child.out().rfind(catalogueReport(kAllBuilt) + loaded(3, 1), 0), 0u) << child.out();
}

}  // namespace
