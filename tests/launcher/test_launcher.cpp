// The installed command's own options: --fit and --up, the prompt it asks itself, --help,
// --version, "--", mistakes and a missing display. Run from an installed tree, as a user would.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/console_text.h"
#include "support/installed_tree.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/viewer_session.h"
#include "support/x_server.h"

namespace {

const std::string kUsageLine =
    "Использование: obj_viewer_shader [--fit] [--up y|z] [--] [МОДЕЛЬ.obj [параметры GLUT ...]]\n";
using console::kTriangle;

// A box of the given size centred at the given point, as eight positions and six quads.
std::string box(double cx, double cy, double cz, double sx, double sy, double sz) {
    std::string text;
    for (int i = 0; i < 8; ++i) {
        const double x = cx + ((i & 1) ? sx : -sx) / 2, y = cy + ((i & 2) ? sy : -sy) / 2,
                     z = cz + ((i & 4) ? sz : -sz) / 2;
        text += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
    }
    return text + "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
}

class Launcher : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tree_.ok()) << tree_.log(); }

    std::string launcher() const { return tree_.launcher(); }

    CommandResult run(const std::vector<std::string>& args) const {
        std::vector<std::string> command = {launcher()};
        command.insert(command.end(), args.begin(), args.end());
        return runCommand(command);
    }

    // Starts the launcher on the session's X server and waits for the end of the start-up text
    // and the mapped window, moved onto the screen.
    void start(ViewerSession& r, const std::vector<std::string>& args, const std::string& workDir,
               const std::string& stdinText,
               std::vector<std::pair<std::string, std::string>> env = {}) {
        ASSERT_TRUE(r.x().ok());
        ProcessOptions options;
        options.args = {launcher()};
        options.args.insert(options.args.end(), args.begin(), args.end());
        options.workDir = workDir;
        options.env = std::move(env);
        options.stdinText = stdinText;
        r.start(std::move(options));
        ASSERT_TRUE(r.waitUntilReady()) << r.process().out() << r.process().err();
    }

    // Photographs the window until a picture, not an empty one, satisfies `accept`.
    static std::optional<Image> waitForPicture(const ViewerSession& r,
                                               const std::function<bool(const Image&)>& accept) {
        return r.waitForPicture(
            [&](const Image& image) { return image.width > 0 && accept(image); });
    }

    static void escape(ViewerSession& r) {
        ASSERT_TRUE(r.key("Escape"));
        EXPECT_EQ(r.waitForExit(), 0) << r.process().err();
    }

    InstalledTree tree_;
};

double coverage(const Image& image) {
    return static_cast<double>(modelPixels(image)) / (static_cast<double>(image.width) * image.height);
}

bool onlyClearColour(const Image& image) { return modelPixels(image) == 0; }

TEST_F(Launcher, helpAndVersionPrintAndExitWithZero) {
    char* realData = ::realpath(tree_.dataDir().c_str(), nullptr);
    ASSERT_TRUE(realData);
    const std::string shaderLine = "Шейдеры читаются из папки " + std::string(realData) + "\n";
    std::free(realData);
    for (const char* option : {"--help", "-h"}) {
        const CommandResult r = run({option, "model.obj"});
        EXPECT_EQ(r.exitCode, 0) << option;
        EXPECT_EQ(r.out.rfind(kUsageLine, 0), 0u) << r.out;
        EXPECT_NE(r.out.find(shaderLine), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  ESC                  выход\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "") << option;
    }
    const CommandResult r = run({"--fit", "--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, std::string("obj_viewer_shader ") + VIEWER_VERSION + "\n");
}

struct Mistake {
    const char* name;
    std::vector<std::string> args;
    std::string line;
};

void PrintTo(const Mistake& m, std::ostream* os) { *os << m.name; }

class LauncherMistake : public Launcher, public ::testing::WithParamInterface<Mistake> {};

TEST_P(LauncherMistake, saysWhatIsWrongThenTheUsageLineAndExitsWithTwo) {
    const Mistake& m = GetParam();
    const CommandResult r = run(m.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "obj_viewer_shader: " + m.line + "\n" + kUsageLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherMistake,
    ::testing::Values(
        Mistake{"unknownOption", {"--bogus", "model.obj"}, "неизвестный параметр '--bogus'"},
        Mistake{"shortUnknownOption", {"-x"}, "неизвестный параметр '-x'"},
        Mistake{"upWithoutAxis", {"--up"}, "после --up нужна ось y или z"},
        Mistake{"upWithAnotherAxis", {"--fit", "--up", "x", "model.obj"},
                "после --up нужна ось y или z"}));

// Without a display the launcher explains and stops before the program starts or asks anything.
TEST_F(Launcher, noDisplayIsOneLineAndExitCodeOne) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"model.obj"}, std::vector<std::string>{}}) {
        std::vector<std::string> command = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                            launcher()};
        command.insert(command.end(), args.begin(), args.end());
        const CommandResult r = runCommand(command);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "obj_viewer_shader: нет дисплея (не заданы DISPLAY и WAYLAND_DISPLAY): окно "
                  "открыть негде\n");
    }
}

// A cube of size 200 centred at (1000, 500, 0) lies far outside the fixed view; fitted it fills
// part of the window, and the program's console text is the same either way.
TEST_F(Launcher, fitBringsAFarModelIntoViewWithTheSameConsoleText) {
    TempDir home;
    home.write("cube.obj", box(1000, 500, 0, 200, 200, 200));

    ViewerSession plain;
    start(plain, {"cube.obj"}, home.path(), "");
    EXPECT_TRUE(waitForPicture(plain, onlyClearColour));
    escape(plain);

    ViewerSession fitted;
    start(fitted, {"--fit", "cube.obj"}, home.path(), "");
    const auto picture = waitForPicture(fitted, isDrawnFrame);
    ASSERT_TRUE(picture);
    EXPECT_GT(coverage(*picture), 0.1);
    EXPECT_LT(coverage(*picture), 0.9);
    escape(fitted);
    EXPECT_EQ(fitted.process().out(), plain.process().out());
    EXPECT_EQ(fitted.process().err(), "");
}

// A plate lying flat in a Z-up file faces the camera when only fitted; turned to Y up it is
// seen edge on.
TEST_F(Launcher, upZStandsAZUpModelUpright) {
    TempDir home;
    home.write("plate.obj", box(0, 0, 0, 400, 400, 20));
    Box shape[2];
    const std::vector<std::string> runs[2] = {{"--fit", "plate.obj"}, {"--up", "z", "plate.obj"}};
    for (int i = 0; i < 2; ++i) {
        ViewerSession r;
        start(r, runs[i], home.path(), "");
        const auto picture = waitForPicture(r, isDrawnFrame);
        ASSERT_TRUE(picture);
        shape[i] = modelBox(*picture);
        escape(r);
    }
    EXPECT_GT(shape[0].height(), shape[0].width() / 2);
    EXPECT_LT(shape[1].height(), shape[1].width() / 4);
}

// A fitting that fails once the program has started ends it: here the pipe given as the model
// cannot be spooled, since the temporary folder does not exist.
TEST_F(Launcher, failedFittingEndsTheProgramInsteadOfShowingAnEmptyModel) {
    XServer x;
    ASSERT_TRUE(x.ok());
    TempDir home;
    const std::string missing = home.file("no such folder");
    ProcessOptions options;
    options.args = {launcher(), "--fit", "/dev/stdin"};
    options.workDir = home.path();
    options.env = x.env();
    options.env.push_back({"TMPDIR", missing});
    options.stdinText = kTriangle;
    ChildProcess viewer(options);
    EXPECT_EQ(viewer.wait(kViewerTimeout), 128 + SIGTERM);
    EXPECT_NE(viewer.err().find("obj_fit: '" + missing + "': не удаётся создать временный файл: "),
              std::string::npos)
        << viewer.err();
    EXPECT_EQ(viewer.out().find("Модель загружена"), std::string::npos) << viewer.out();
}

TEST_F(Launcher, doubleDashOpensAFileNamedLikeAnOption) {
    TempDir home;
    home.write("--help", kTriangle);
    ViewerSession r;
    start(r, {"--", "--help"}, home.path(), "");
    escape(r);
    EXPECT_NE(r.process().out().find(console::loaded(3, 1)), std::string::npos) << r.process().out();
}

// The prompt is the program's own, and its answer is taken from where the user stands (or
// from the home folder for "~/"), not from the shader folder.
struct PromptCase {
    const char* name;
    std::vector<std::string> args;
    std::string answer;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class LauncherPrompt : public Launcher, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(LauncherPrompt, answerIsTakenFromTheUsersDirectory) {
    const PromptCase& c = GetParam();
    TempDir home, elsewhere;
    ASSERT_EQ(::mkdir(home.file("my models").c_str(), 0755), 0);
    home.write("my models/triangle.obj", kTriangle);
    const bool fromHome = c.answer.rfind("~/", 0) == 0;
    ViewerSession r;
    start(r, c.args, fromHome ? elsewhere.path() : home.path(), c.answer + "\n",
          {{"HOME", home.path()}});
    escape(r);
    const std::string& out = r.process().out();
    EXPECT_EQ(out.rfind(console::kPrompt + "✓ ", 0), 0u) << out;
    EXPECT_NE(out.find(console::loaded(3, 1)), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherPrompt,
    ::testing::Values(PromptCase{"relative", {}, "my models/triangle.obj"},
                      PromptCase{"relativeAndFitted", {"--fit"}, "my models/triangle.obj"},
                      PromptCase{"homeFolder", {}, "~/my models/triangle.obj"}));

}  // namespace
