// The real viewer's start-up, as a user sees it: console text byte for byte, window, exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    viewer.start(c.args);
    EXPECT_EQ(viewer.waitForExit(), 1);
    EXPECT_EQ(viewer.process().out(), kAllShadersBuilt + notLoaded(c.reportedPath));
    EXPECT_EQ(viewer.process().err(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Startup, Unreadable,
    ::testing::Values(
        UnreadableModel{"missingFile", {"missing.obj"}, "missing.obj"},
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

}  // namespace
