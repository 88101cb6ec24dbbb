// The real viewer's start-up, as a user sees it: console text byte for byte, window, exit code.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "support/catalogue.h"
#include "support/console_text.h"
#include "support/viewer_session.h"

using namespace console;

namespace {

// Runs the viewer to its ready state, presses ESC and checks the exit code.
void escapeFromReadyViewer(ViewerSession& viewer) {
    ASSERT_TRUE(viewer.waitUntilReady()) << viewer.process().out() << viewer.process().err();
    ASSERT_TRUE(viewer.key("Escape"));
    EXPECT_EQ(viewer.waitForExit(), 0);
}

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

TEST(Startup, transcriptOfAFullStartAndEscape) {
    ViewerSession viewer;
    viewer.workDir().write("cube.obj", kCube);
    viewer.start({"cube.obj"});
    escapeFromReadyViewer(viewer);
    EXPECT_EQ(viewer.process().out(), kAllShadersBuilt + loaded(8, 6) + ready(kCatalogue[0].name));
    EXPECT_EQ(viewer.process().err(), "");
}

TEST(Startup, onlyTheFirstOfSeveralArgumentsIsTheModel) {
    ViewerSession viewer;
    viewer.workDir().write("cube.obj", kCube);
    viewer.workDir().write("other.obj", "v 0 0 0\nf 1 1 1\n");
    viewer.start({"cube.obj", "other.obj", "missing.obj"});
    escapeFromReadyViewer(viewer);
    EXPECT_EQ(viewer.process().out(), kAllShadersBuilt + loaded(8, 6) + ready(kCatalogue[0].name));
}

TEST(Startup, modelReadThroughAPipeLoadsLikeTheFile) {
    const auto torus = readFile(std::string(MODEL_DIR) + "/torus.obj");
    ASSERT_TRUE(torus);
    ASSERT_GT(torus->size(), 65536u) << "should not fit in one pipe buffer";
    const std::string expected = kAllShadersBuilt +
                                 loaded(countStatements(*torus, "v"), countStatements(*torus, "f")) +
                                 ready(kCatalogue[0].name);

    ViewerSession fromPipe;
    FifoFeeder feeder(fromPipe.workDir().file("torus.pipe"), *torus);
    ASSERT_TRUE(feeder.made());
    fromPipe.start({"torus.pipe"});
    escapeFromReadyViewer(fromPipe);
    EXPECT_TRUE(feeder.fedAll());
    EXPECT_EQ(fromPipe.process().out(), expected);
    EXPECT_EQ(fromPipe.process().err(), "");

    ViewerSession fromFile;
    fromFile.workDir().write("torus.obj", *torus);
    fromFile.start({"torus.obj"});
    escapeFromReadyViewer(fromFile);
    EXPECT_EQ(fromFile.process().out(), expected);
}

// A model path that cannot be read as a file: the catalogue report, the two failure lines and
// exit code 1, whatever the reason.
struct UnreadableModel {
    const char* name;
    std::vector<std::string> args;
    std::string reportedPath;
};

void PrintTo(const UnreadableModel& c, std::ostream* os) { *os << c.name; }

class Unreadable : public ::testing::TestWithParam<UnreadableModel> {};

TEST_P(Unreadable, reportsNotFoundAndExitsWithOne) {
    const UnreadableModel& c = GetParam();
    ViewerSession viewer;
    viewer.workDir().write("cube.obj", kCube);
    ASSERT_EQ(::mkdir(viewer.workDir().file("models").c_str(), 0700), 0);
    viewer.start(c.args);
    EXPECT_EQ(viewer.waitForExit(), 1);
    EXPECT_EQ(viewer.process().out(), kAllShadersBuilt + notLoaded(c.reportedPath));
    EXPECT_EQ(viewer.process().err(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Startup, Unreadable,
    ::testing::Values(
        UnreadableModel{"missingFile", {"missing.obj"}, "missing.obj"},
        UnreadableModel{"directory", {"models"}, "models"},
        UnreadableModel{"readError", {"/proc/self/mem"}, "/proc/self/mem"},
        UnreadableModel{"emptyArgument", {""}, ""},
        UnreadableModel{"firstOfSeveralIsMissing", {"missing.obj", "cube.obj"}, "missing.obj"},
        UnreadableModel{"glutOptionIsStillThePath", {"-iconic"}, "-iconic"}),
    [](const auto& row) { return std::string(row.param.name); });

// A path typed at the prompt: the whole line, blanks kept, the line end dropped.
struct TypedPath {
    const char* name;
    std::string typed;
    bool loads;                // the typed path names " my model .obj"
    std::string reportedPath;  // when it does not load
};

void PrintTo(const TypedPath& c, std::ostream* os) { *os << c.name; }

class Prompt : public ::testing::TestWithParam<TypedPath> {};

TEST_P(Prompt, readsOneLineAfterThePromptBeforeTheWindowOpens) {
    const TypedPath& c = GetParam();
    ViewerSession viewer;
    viewer.workDir().write(" my model .obj", kCube);
    viewer.start({}, std::nullopt);
    ASSERT_TRUE(viewer.process().waitForStdout(kPrompt, kViewerTimeout)) << viewer.process().err();
    EXPECT_EQ(viewer.process().out(), kPrompt);
    EXPECT_FALSE(viewer.x().waitForWindow(kWindowTitlePrefix, Milliseconds(0)))
        << "the window opens only after the line has been read";

    viewer.process().writeStdin(c.typed);
    viewer.process().closeStdin();
    if (c.loads) {
        escapeFromReadyViewer(viewer);
        EXPECT_EQ(viewer.process().out(),
                  kPrompt + kAllShadersBuilt + loaded(8, 6) + ready(kCatalogue[0].name));
    } else {
        EXPECT_EQ(viewer.waitForExit(), 1);
        EXPECT_EQ(viewer.process().out(), kPrompt + kAllShadersBuilt + notLoaded(c.reportedPath));
    }
    EXPECT_EQ(viewer.process().err(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Startup, Prompt,
    ::testing::Values(TypedPath{"lineWithBlanks", " my model .obj\n", true, ""},
                      TypedPath{"lastLineWithoutLineEnd", " my model .obj", true, ""},
                      TypedPath{"onlyTheFirstLine", " my model .obj\nmissing.obj\n", true, ""},
                      TypedPath{"blanksAreNotTrimmed", "  my model .obj \n", false, "  my model .obj "},
                      TypedPath{"emptyLine", "\n", false, ""},
                      TypedPath{"endOfInput", "", false, ""}),
    [](const auto& row) { return std::string(row.param.name); });

// The shader catalogue with files missing from the working directory.
struct MissingShaders {
    const char* name;
    std::vector<std::string> removed;
};

void PrintTo(const MissingShaders& c, std::ostream* os) { *os << c.name; }

class Catalogue : public ::testing::TestWithParam<MissingShaders> {};

TEST_P(Catalogue, reportsWhatBuiltAndStartsWithTheFirstProgramThatDid) {
    const MissingShaders& c = GetParam();
    ViewerSession viewer;
    for (const std::string& file : c.removed) viewer.workDir().remove(file);
    viewer.workDir().write("cube.obj", kCube);
    viewer.start({"cube.obj"});
    const std::vector<std::string> built = programsWithout(c.removed);
    if (!built.empty()) {
        escapeFromReadyViewer(viewer);
        EXPECT_EQ(viewer.process().out(), catalogueReport(built) + loaded(8, 6) + ready(built.front()));
        EXPECT_EQ(viewer.process().err(), openFailures(c.removed));
    } else {
        EXPECT_EQ(viewer.waitForExit(), 1);
        EXPECT_EQ(viewer.process().out(), catalogueReport(built));
        EXPECT_EQ(viewer.process().err(), openFailures(c.removed) + kNoneBuilt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Startup, Catalogue,
    ::testing::Values(
        MissingShaders{"skyFragmentMissing", {kSkyFragmentFile}},
        MissingShaders{"sharedVertexShaderMissing", {kSharedVertexFile}},
        MissingShaders{"noShaderFiles", kShaderFiles}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
