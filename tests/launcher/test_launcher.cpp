// The installed command's own options: fitting by default, --no-fit and --up, the prompt it asks
// itself, the kinds of input it takes or refuses, damaged and oversized models, a folder longer
// than PATH_MAX, GLUT's options, one's own shaders, --help, --version, "--", mistakes and a
// missing display; and that it leaves no process of its own (nor, for a picture taken without
// a display, of its private X server) and hands the program nothing but what it needs. Run
// from an installed tree, as a user would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/resource.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "launch/model_limit.h"
#include "package/package_tools.h"
#include "support/console_text.h"
#include "support/installed_tree.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/viewer_session.h"
#include "support/x_server.h"

namespace {

using console::launcher::kUsageLine;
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

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// --help names the shader folder and, on its last line, console.md of the tree it is installed
// in, which is the document of the source.
TEST_F(Launcher, helpAndVersionPrintAndExitWithZero) {
    char* realData = ::realpath(tree_.dataDir().c_str(), nullptr);
    ASSERT_TRUE(realData);
    const std::string shaderLine = console::launcher::shaderFolderLine(realData);
    std::free(realData);
    char* realPrefix = ::realpath(tree_.prefix().c_str(), nullptr);
    ASSERT_TRUE(realPrefix);
    const std::string gloss = std::string(realPrefix) + "/" + console::kInstalledGloss;
    std::free(realPrefix);
    for (const char* option : {"--help", "-h"}) {
        const CommandResult r = run({option, "model.obj"});
        EXPECT_EQ(r.exitCode, 0) << option;
        EXPECT_EQ(r.out.rfind(kUsageLine, 0), 0u) << r.out;
        EXPECT_NE(r.out.find(shaderLine), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(console::launcher::kEscapeHelpLine), std::string::npos) << r.out;
        EXPECT_TRUE(endsWith(r.out, console::manualLine("obj_viewer_shader", gloss))) << r.out;
        EXPECT_EQ(r.err, "") << option;
    }
    const std::optional<std::string> installed = readFile(gloss);
    ASSERT_TRUE(installed.has_value()) << gloss;
    EXPECT_EQ(*installed, readFile(std::string(SOURCE_DIR) + "/docs/console.md").value_or(""));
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
        Mistake{"unknownOption", {"--bogus", "model.obj"}, console::unknownOption("--bogus")},
        Mistake{"shortUnknownOption", {"-x"}, console::unknownOption("-x")},
        Mistake{"upWithoutAxis", {"--up"}, console::kUpNeedsAnAxis},
        Mistake{"upWithAnotherAxis", {"--fit", "--up", "x", "model.obj"},
                console::kUpNeedsAnAxis},
        Mistake{"twoModels", {"a.obj", "b.obj"}, console::extraArgument("b.obj") + console::launcher::kOneModelOnly},
        Mistake{"optionAfterTheModel", {"a.obj", "--no-fit"},
                console::launcher::optionAfterTheModel("--no-fit")},
        Mistake{"glutOptionWithoutValue", {"a.obj", "-geometry"}, console::launcher::valueMissing("-geometry")},
        Mistake{"shadersWithoutFolder", {"--shaders"}, console::launcher::valueMissing("--shaders")},
        Mistake{"shadersWithAnEmptyFolder", {"--shaders", "", "a.obj"},
                console::launcher::valueMissing("--shaders")},
        Mistake{"copyShadersWithAnEmptyFolder", {"--copy-shaders", ""},
                console::launcher::valueMissing("--copy-shaders")},
        Mistake{"copyShadersWithAModel", {"--copy-shaders", "mine", "a.obj"},
                console::launcher::kCopyShadersTakesOnlyAFolder},
        Mistake{"keyTheProgramDoesNotBind", {"--output", "p.png", "--keys", "2q", "a.obj"},
                console::launcher::unboundKey('q')},
        Mistake{"turnOfOneAngle", {"--output", "p.png", "--turn", "30", "a.obj"},
                console::launcher::turnNotInForm("30")},
        Mistake{"sizeWithoutOutput", {"--size", "256", "a.obj"}, console::launcher::kSizeOnlyWithOutput},
        Mistake{"sizeZero", {"--output", "p.png", "--size", "0", "a.obj"},
                console::launcher::sizeNotInForm("0")}));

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
        EXPECT_EQ(r.err, console::launcher::kNoDisplay);
    }
}

// A cube of size 200 centred at (1000, 500, 0) lies far outside the fixed view. Fitted, by
// default or with the old --fit, it fills part of the window; with --no-fit the window shows only
// the clear colour. The program's console text is the same either way.
TEST_F(Launcher, fitsByDefaultAndNoFitShowsTheFilesOwnCoordinates) {
    TempDir home;
    home.write("cube.obj", box(1000, 500, 0, 200, 200, 200));

    ViewerSession plain;
    start(plain, {"--no-fit", "cube.obj"}, home.path(), "");
    EXPECT_TRUE(waitForPicture(plain, onlyClearColour));
    escape(plain);

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"cube.obj"}, std::vector<std::string>{"--fit", "cube.obj"}}) {
        ViewerSession fitted;
        start(fitted, args, home.path(), "");
        const auto picture = waitForPicture(fitted, isDrawnFrame);
        ASSERT_TRUE(picture) << args[0];
        EXPECT_GT(coverage(*picture), 0.1);
        EXPECT_LT(coverage(*picture), 0.9);
        escape(fitted);
        EXPECT_EQ(fitted.process().out(), plain.process().out());
        EXPECT_EQ(fitted.process().err(), "");
    }
}

// A plate lying flat in a Z-up file faces the camera when only fitted; turned to Y up it is
// seen edge on.
TEST_F(Launcher, upZStandsAZUpModelUpright) {
    TempDir home;
    home.write("plate.obj", box(0, 0, 0, 400, 400, 20));
    Box shape[2];
    const std::vector<std::string> runs[2] = {{"plate.obj"}, {"--up", "z", "plate.obj"}};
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

// A fitted pipe is fitted as it is uploaded and never spooled: a temporary folder that does not
// exist is no obstacle.
TEST_F(Launcher, fittedPipeNeedsNoTemporaryFolder) {
    TempDir home;
    ViewerSession r;
    start(r, {"--fit", "/dev/stdin"}, home.path(), kTriangle, {{"TMPDIR", home.file("no such folder")}});
    EXPECT_TRUE(waitForPicture(r, isDrawnFrame));
    escape(r);
    EXPECT_NE(r.process().out().find(console::loaded(3, 1)), std::string::npos) << r.process().out();
    EXPECT_EQ(r.process().err(), "");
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

// An OBJ text of `vertices` positions, whose numbers vary enough that it does not compress to
// nearly nothing, and a triangle for each three of them.
std::string variedModel(int vertices) {
    std::string text;
    unsigned state = 12345;
    for (int i = 0; i < vertices; ++i) {
        text += "v";
        for (int axis = 0; axis < 3; ++axis) {
            state = state * 1103515245u + 12345u;
            text += " " + std::to_string(static_cast<int>(state >> 12) % 20000 - 10000) + "." +
                    std::to_string((state >> 4) % 1000);
        }
        text += "\n";
    }
    for (int i = 1; i + 2 <= vertices; i += 3)
        text += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    return text;
}

struct DamagedModel {
    const char* name;
    std::string prepare;  // makes `file` in the user's folder, from m.obj
    std::string file;
    std::string packing;  // the damaged layer, as the line names it
    std::vector<std::string> options;
    int exitCode;         // 143: ended by SIGTERM once started; 1: refused before the start
};

void PrintTo(const DamagedModel& d, std::ostream* os) { *os << d.name; }

class LauncherDamagedModel : public Launcher, public ::testing::WithParamInterface<DamagedModel> {};

// Keeps the first half of FILE: the cut lies far past the start the launcher looks at.
const std::string kCutInHalf = "head -c $(($(stat -c %s FILE) / 2)) FILE > FILE.cut && mv FILE.cut FILE";
// Turns 4 KiB in the middle of FILE into zero bytes.
const std::string kSpoilTheMiddle =
    "size=$(stat -c %s FILE) && head -c $((size / 2)) FILE > FILE.bad && "
    "head -c 4096 /dev/zero >> FILE.bad && tail -c $((size - size / 2 - 4096)) FILE >> FILE.bad && "
    "mv FILE.bad FILE";

// `command` with FILE standing for `file`.
std::string onFile(std::string command, const std::string& file) {
    for (size_t at; (at = command.find("FILE")) != std::string::npos;) command.replace(at, 4, file);
    return command;
}

// A compressed model damaged past its start ends the program by SIGTERM before it has read the
// end of the model, so that no partial model is ever shown, with one line naming the file and
// the layer; one damaged at its very start is refused before the program starts.
TEST_P(LauncherDamagedModel, endsTheProgramBeforeItLoadsAPartialModel) {
    const DamagedModel& d = GetParam();
    XServer x;
    ASSERT_TRUE(x.ok());
    TempDir home;
    home.write("m.obj", variedModel(300000));
    home.write("cube.obj", console::kCube);
    ASSERT_EQ(runCommand({"sh", "-c", "cd \"$0\" && " + d.prepare, home.path()}).exitCode, 0);
    ProcessOptions options;
    options.args = {launcher()};
    options.args.insert(options.args.end(), d.options.begin(), d.options.end());
    options.args.push_back(d.file);
    options.workDir = home.path();
    options.env = x.env();
    options.stdinText = "";
    ChildProcess viewer(options);
    EXPECT_EQ(viewer.wait(kViewerTimeout), d.exitCode) << viewer.out() << viewer.err();
    EXPECT_EQ(viewer.err(), console::launcher::damagedPacking(d.file, d.packing));
    EXPECT_EQ(viewer.out().find(console::kModelLoaded), std::string::npos) << viewer.out();
    if (d.exitCode == 1) {
        EXPECT_EQ(viewer.out(), "") << "the program started";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherDamagedModel,
    ::testing::Values(
        DamagedModel{"truncatedGzip", "gzip m.obj && " + onFile(kCutInHalf, "m.obj.gz"), "m.obj.gz",
                     "gzip", {}, 143},
        DamagedModel{"truncatedXz", "xz -1 m.obj && " + onFile(kCutInHalf, "m.obj.xz"), "m.obj.xz", "xz",
                     {"--up", "z"}, 143},
        DamagedModel{"truncatedZstd", "zstd -q --rm m.obj && " + onFile(kCutInHalf, "m.obj.zst"),
                     "m.obj.zst", "zstd", {}, 143},
        DamagedModel{"corruptGzipUnfitted", "gzip m.obj && " + onFile(kSpoilTheMiddle, "m.obj.gz"),
                     "m.obj.gz", "gzip", {"--no-fit"}, 143},
        DamagedModel{"corruptXz", "xz -1 m.obj && " + onFile(kSpoilTheMiddle, "m.obj.xz"), "m.obj.xz",
                     "xz", {}, 143},
        DamagedModel{"corruptZstd", "zstd -q --rm m.obj && " + onFile(kSpoilTheMiddle, "m.obj.zst"),
                     "m.obj.zst", "zstd", {}, 143},
        DamagedModel{"gzipCutAtItsEnd",
                     "gzip cube.obj && head -c $(($(stat -c %s cube.obj.gz) - 8)) cube.obj.gz > cut.obj.gz",
                     "cut.obj.gz", "gzip", {"--no-fit"}, 1}));

// An answer at the prompt that cannot name a file, because it is longer than the program's
// limit of 4096 bytes, endless, holds NUL bytes or is empty, is refused at once with the
// program's own lines, before a window opens.
struct BadAnswer {
    const char* name;
    std::string input;  // a file for standard input; "" for one written from `text`
    std::string text;
    std::string shown;  // the path in the "not found" line
};

void PrintTo(const BadAnswer& a, std::ostream* os) { *os << a.name; }

class LauncherBadAnswer : public Launcher, public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(LauncherBadAnswer, isRefusedWithTheProgramsOwnLinesAndExitCodeOne) {
    const BadAnswer& a = GetParam();
    XServer x;
    ASSERT_TRUE(x.ok());
    TempDir home;
    home.write("answer", a.text);
    const std::string input = a.input.empty() ? home.file("answer") : a.input;
    const CommandResult r =
        runCommand({"sh", "-c", "exec \"$0\" < \"$1\"", launcher(), input}, x.env());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, console::kPrompt + console::notLoaded(a.shown));
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherBadAnswer,
    ::testing::Values(BadAnswer{"endlessZeros", "/dev/zero", "", ""},
                      BadAnswer{"lineOf200KB", "", std::string(200000, 'a') + "\n",
                                std::string(4097, 'a')},
                      BadAnswer{"lineOf4097Bytes", "", std::string(4097, 'b') + "\n",
                                std::string(4097, 'b')},
                      BadAnswer{"nulBytes", "", std::string("my\0.obj\n", 8), "my.obj"},
                      BadAnswer{"emptyInput", "", "", ""}));

// Standard input that stays open after one line, as a terminal's does, still gives the answer:
// the launcher does not wait for more.
TEST_F(Launcher, answerEndsAtItsLineEndWhileInputStaysOpen) {
    TempDir home;
    home.write("triangle.obj", kTriangle);
    ViewerSession r;
    ASSERT_TRUE(r.x().ok());
    ProcessOptions options;
    options.args = {launcher()};
    options.workDir = home.path();
    options.stdinText = std::nullopt;
    r.start(std::move(options));
    ASSERT_TRUE(r.process().started());
    r.process().writeStdin("triangle.obj\n");
    ASSERT_TRUE(r.waitUntilReady()) << r.process().out() << r.process().err();
    escape(r);
    EXPECT_NE(r.process().out().find(console::loaded(3, 1)), std::string::npos) << r.process().out();
}

// Reads from `fd` into `seen` until it holds `needle`; false at the deadline.
bool readUntil(int fd, std::string& seen, const std::string& needle) {
    const auto deadline = std::chrono::steady_clock::now() + kViewerTimeout;
    while (seen.find(needle) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// At a terminal the answer is typed with the terminal's own line editing (here a wrong letter
// rubbed out) and ends with Enter; the launcher takes the edited line.
TEST_F(Launcher, answerTypedAtATerminalOpensTheModel) {
    XServer x;
    ASSERT_TRUE(x.ok());
    TempDir home;
    home.write("triangle.obj", kTriangle);
    int terminal = -1, side = -1;
    ASSERT_EQ(::openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    const std::string command = launcher();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        ::ioctl(side, TIOCSCTTY, 0);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(side, fd);
        if (::chdir(home.path().c_str()) != 0) ::_exit(126);
        ::setenv("DISPLAY", x.display().c_str(), 1);
        ::execl(command.c_str(), command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(side);
    std::string seen;
    EXPECT_TRUE(readUntil(terminal, seen, console::kPrompt)) << seen;
    const std::string typed = "triangle.objx\x7f\n";
    EXPECT_EQ(::write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    EXPECT_TRUE(readUntil(terminal, seen, console::kCurrentShader)) << seen;
    EXPECT_NE(seen.find(console::verticesLine(3)), std::string::npos) << seen;
    const auto window = x.waitForWindow(kWindowTitlePrefix, kViewerTimeout);
    EXPECT_TRUE(window && x.xdotool({"mousemove", "--window", *window, "400", "300"}) &&
                x.xdotool({"key", "Escape"}));
    int status = 0;
    for (auto deadline = std::chrono::steady_clock::now() + kViewerTimeout;
         ::waitpid(pid, &status, WNOHANG) == 0;) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        readUntil(terminal, seen, "\x01");  // drains the terminal so that the viewer never blocks
    }
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << seen;
}

// A binary STL of one triangle: an 80-byte header (beginning with "solid", as many do), the
// count 1 in little-endian order, and 50 bytes of triangle.
std::string binaryStl() {
    std::string header = "solid made by a CAD program";
    header.resize(80, '\0');
    return header + std::string("\x01\0\0\0", 4) + std::string(50, '\0');
}

// What the launcher does with each kind of input: the ones it opens draw a frame in the
// 800 x 600 window, whatever -geometry asked for, and end with 0 on ESC; the others end before
// any window with one line on standard error and their exit code.
struct InputKind {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // written into the user's folder
    std::string prepare;                                     // a shell command run there first
    std::vector<std::string> args;  // "DISPLAY" stands for the X server's display name
    std::string stdinText;
    int exitCode;
    std::string err;  // for the ones that do not open
    std::string hiddenTool = "";  // a command left out of PATH
    std::string stdinFile = "";   // a file of the user's folder as standard input instead
};

void PrintTo(const InputKind& k, std::ostream* os) { *os << k.name; }

class LauncherInput : public Launcher, public ::testing::WithParamInterface<InputKind> {};

const std::string kTwoModelsErr =
    "obj_viewer_shader: " + console::extraArgument("b.obj") + console::launcher::kOneModelOnly + "\n" +
    kUsageLine;

TEST_P(LauncherInput, opensOrRefusesBeforeAnyWindow) {
    const InputKind& k = GetParam();
    TempDir home;
    for (const auto& [file, text] : k.files) home.write(file, text);
    if (!k.prepare.empty()) {
        ASSERT_EQ(runCommand({"sh", "-c", "cd \"$0\" && " + k.prepare, home.path()}).exitCode, 0);
    }
    FakePath path;
    if (!k.hiddenTool.empty()) path.hide(k.hiddenTool);
    ViewerSession r;
    ASSERT_TRUE(r.x().ok());
    ProcessOptions options;
    options.args = {launcher()};
    for (const std::string& a : k.args) options.args.push_back(a == "DISPLAY" ? r.x().display() : a);
    options.workDir = home.path();
    options.stdinText =
        k.stdinFile.empty() ? k.stdinText : readFile(home.file(k.stdinFile)).value_or("");
    if (!k.hiddenTool.empty()) options.env = {{"PATH", path.path()}};
    r.start(std::move(options));
    if (k.exitCode != 0) {
        EXPECT_EQ(r.waitForExit(), k.exitCode);
        EXPECT_EQ(r.process().err(), k.err);
        EXPECT_EQ(r.process().out(), "") << "the program started";
        return;
    }
    ASSERT_TRUE(r.waitUntilReady()) << r.process().out() << r.process().err();
    EXPECT_TRUE(waitForPicture(r, isDrawnFrame));
    EXPECT_EQ(r.x().windowSize(r.window()), std::make_pair(800, 600));
    escape(r);
    EXPECT_NE(r.process().out().find(console::loaded(3, 1)), std::string::npos) << r.process().out();
    EXPECT_EQ(r.process().err(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherInput,
    ::testing::Values(
        InputKind{"gzip", {{"m.obj", kTriangle}}, "gzip m.obj", {"m.obj.gz"}, "", 0, ""},
        InputKind{"gzipUnfitted", {{"m.obj", kTriangle}}, "gzip m.obj", {"--no-fit", "m.obj.gz"}, "", 0, ""},
        InputKind{"xz", {{"m.obj", kTriangle}}, "xz m.obj", {"m.obj.xz"}, "", 0, ""},
        InputKind{"zstd", {{"m.obj", kTriangle}}, "zstd -q --rm m.obj", {"m.obj.zst"}, "", 0, ""},
        InputKind{"xzWithoutItsTool", {{"m.obj", kTriangle}}, "xz m.obj", {"m.obj.xz"}, "", 0, "", "xz"},
        InputKind{"zstdWithoutItsTool", {{"m.obj", kTriangle}}, "zstd -q --rm m.obj", {"m.obj.zst"},
                  "", 0, "", "zstd"},
        InputKind{"standardInput", {}, "", {"-"}, kTriangle, 0, ""},
        InputKind{"gzipOnStandardInput", {{"m.obj", kTriangle}}, "gzip m.obj",
                  {"-", "-sync"}, "", 0, "", "", "m.obj.gz"},
        InputKind{"pipeByPath", {{"m.obj", kTriangle}}, "", {"/dev/stdin"}, kTriangle, 0, ""},
        InputKind{"glutOptionsWithValues", {{"m.obj", kTriangle}}, "",
                  {"-geometry", "300x200+40+30", "m.obj", "-display", "DISPLAY", "-sync", "-gldebug"},
                  "", 0, ""},
        InputKind{"binaryStl", {{"part.stl", binaryStl()}}, "", {"part.stl"}, "", 1,
                  console::launcher::notObj("part.stl", console::launcher::kBinaryStl)},
        InputKind{"gzipOfABinaryStl", {{"part.stl", binaryStl()}}, "gzip part.stl", {"part.stl.gz"},
                  "", 1, console::launcher::notObj("part.stl.gz", console::launcher::kBinaryStl)},
        InputKind{"binaryStlOnStandardInput", {}, "", {"-"}, binaryStl(), 1,
                  console::launcher::notObj(console::launcher::kStandardInput, console::launcher::kBinaryStl)},
        InputKind{"asciiStl", {{"part.stl", "solid part\n facet normal 0 0 1\n"}}, "", {"part.stl"},
                  "", 1, console::launcher::notObj("part.stl", console::launcher::kAsciiStl)},
        InputKind{"asciiStlAfterAByteOrderMark", {{"part.stl", "\xEF\xBB\xBFsolid part\n facet normal 0 0 1\n"}},
                  "", {"part.stl"}, "", 1, console::launcher::notObj("part.stl", console::launcher::kAsciiStl)},
        InputKind{"asciiStlAfterBlanks", {{"part.stl", " \r\n\t solid part\n facet normal 0 0 1\n"}}, "",
                  {"part.stl"}, "", 1, console::launcher::notObj("part.stl", console::launcher::kAsciiStl)},
        InputKind{"asciiStlInCapitals", {{"PART.STL", "SOLID PART\n FACET NORMAL 0 0 1\n"}}, "",
                  {"PART.STL"}, "", 1, console::launcher::notObj("PART.STL", console::launcher::kAsciiStl)},
        InputKind{"ply", {{"scan.ply", "ply\nformat ascii 1.0\nelement vertex 3\n"}}, "",
                  {"--no-fit", "scan.ply"}, "", 1, console::launcher::notObj("scan.ply", console::launcher::kPly)},
        InputKind{"plyAfterAByteOrderMark", {{"scan.ply", "\xEF\xBB\xBFply\nformat ascii 1.0\n"}}, "",
                  {"scan.ply"}, "", 1, console::launcher::notObj("scan.ply", console::launcher::kPly)},
        InputKind{"glb", {{"scene.glb", std::string("glTF\x02\0\0\0\x14\0\0\0", 12)}}, "",
                  {"scene.glb"}, "", 1,
                  console::launcher::notObj("scene.glb", console::launcher::kGlb)},
        InputKind{"gltfJson", {{"scene.gltf", "\n  {\"asset\": {\"version\": \"2.0\"}}\n"}}, "",
                  {"scene.gltf"}, "", 1, console::launcher::notObj("scene.gltf", console::launcher::kGltfJson)},
        InputKind{"nulBytes", {{"utf16.obj", std::string("\xff\xfev\0 \0" "0\0", 8)}}, "",
                  {"utf16.obj"}, "", 1,
                  console::launcher::notObj("utf16.obj", console::launcher::kNulBytes)},
        InputKind{"twoModels", {{"a.obj", kTriangle}, {"b.obj", kTriangle}}, "", {"a.obj", "b.obj"},
                  "", 2, kTwoModelsErr}));

// --copy-shaders writes the seven installed files into a new folder, and refuses, changing
// nothing, when any of them is there already.
TEST_F(Launcher, copyShadersWritesTheSevenFilesAndNeverOverwrites) {
    TempDir home;
    const CommandResult copied = runCommand(
        {"sh", "-c", "cd \"$0\" && exec \"$1\" --copy-shaders 'my shaders/new'", home.path(), launcher()});
    EXPECT_EQ(copied.exitCode, 0) << copied.err;
    for (const std::string& file : kShaderFiles) {
        EXPECT_EQ(readFile(home.file("my shaders/new/" + file)), readFile(tree_.dataDir() + "/" + file))
            << file;
    }
    ASSERT_EQ(::mkdir(home.file("mine").c_str(), 0755), 0);
    const std::string mineSky = std::string("mine/") + kSkyFragmentFile;
    home.write(mineSky, "my own sky");
    const CommandResult refused = run({"--copy-shaders", home.file("mine")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "obj_viewer_shader: '" + home.file(mineSky) +
                               "' уже есть: шейдеры не скопированы, ничего не изменено\n");
    EXPECT_EQ(readFile(home.file(mineSky)), "my own sky");
    for (const std::string& file : kShaderFiles) {
        if (file != kSkyFragmentFile) {
            EXPECT_FALSE(readFile(home.file("mine/" + file))) << file;
        }
    }
}

// One's own shaders: the copied Sky fragment stage changed to a known colour shows that colour
// once 5 selects Sky; the model path is still taken from where the user stands.
TEST_F(Launcher, ownShadersFolderIsUsedAndReportsMissingFilesWithTheProgramsLines) {
    TempDir home;
    home.write("cube.obj", console::kCube);
    ASSERT_EQ(run({"--copy-shaders", home.file("mine")}).exitCode, 0);
    const std::string mineSky = std::string("mine/") + kSkyFragmentFile;
    home.write(mineSky,
               "#version 330 core\nout vec4 FragColor;\nvoid main() { FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n");
    ViewerSession r;
    start(r, {"--shaders", "mine", "cube.obj"}, home.path(), "");
    ASSERT_TRUE(r.keyAndWaitFor("5", console::kSkySelected)) << r.process().out();
    EXPECT_TRUE(waitForPicture(r, [](const Image& image) {
        const unsigned char* middle = image.at(image.width / 2, image.height / 2);
        return middle[0] == 255 && middle[1] == 0 && middle[2] == 255;
    }));
    escape(r);

    home.remove(mineSky);
    ViewerSession missing;
    start(missing, {"--shaders", home.file("mine"), "cube.obj"}, home.path(), "");
    escape(missing);
    EXPECT_NE(missing.process().err().find(openFailures({kSkyFragmentFile})), std::string::npos)
        << missing.process().err();
    EXPECT_NE(missing.process().out().find("✗ Ошибка: Sky (небо)\n"), std::string::npos)
        << missing.process().out();

    const CommandResult noFolder = runCommand(
        {"sh", "-c", "cd \"$0\" && exec \"$1\" --shaders none cube.obj", home.path(), launcher()}, r.x().env());
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_EQ(noFolder.err, console::launcher::noShaderFolder(home.file("none")));
}

// A model in layers of compression, mixed, is unpacked through all of them: the counts are the
// model's own.
TEST_F(Launcher, modelPackedInSeveralLayersLoadsWithItsOwnCounts) {
    const std::string torus = readFile(std::string(MODEL_DIR) + "/torus.obj").value_or("");
    ASSERT_FALSE(torus.empty());
    const std::string counts =
        console::loaded(console::countStatements(torus, "v"), console::countStatements(torus, "f"));
    const std::pair<std::string, std::string> layers[] = {
        {"gzip -c < t.obj > t.obj.gz && gzip -c < t.obj.gz > x.obj.gz.gz", "x.obj.gz.gz"},
        {"xz -c < t.obj | gzip -c | zstd -q -c > x.obj.xz.gz.zst", "x.obj.xz.gz.zst"},
    };
    for (const auto& [prepare, file] : layers) {
        SCOPED_TRACE(file);
        TempDir home;
        home.write("t.obj", torus);
        ASSERT_EQ(runCommand({"sh", "-c", "cd \"$0\" && " + prepare, home.path()}).exitCode, 0);
        ViewerSession r;
        start(r, {file}, home.path(), "");
        escape(r);
        EXPECT_NE(r.process().out().find(counts), std::string::npos) << r.process().out();
        EXPECT_EQ(r.process().err(), "");
    }
}

// A relative model is opened from where the user stands even when that folder's name is longer
// than PATH_MAX, so that no absolute path can name it: bash goes there one folder at a time.
TEST_F(Launcher, relativeModelOpensFromAFolderLongerThanPathMax) {
    TempDir home;
    const std::string folder(200, 'd');
    constexpr int kDepth = 25;  // 25 x 201 bytes, past PATH_MAX's 4096
    ViewerSession r;
    ASSERT_TRUE(r.x().ok());
    ProcessOptions options;
    options.args = {"bash", "-c",
                    "for i in $(seq " + std::to_string(kDepth) + "); do mkdir \"$0\" && cd \"$0\" || exit 3; "
                    "done; printf '%s' \"$1\" > 'my model.obj' && exec \"$2\" 'my model.obj'",
                    folder, kTriangle, launcher()};
    options.workDir = home.path();
    options.stdinText = "";
    r.start(std::move(options));
    const bool ready = r.waitUntilReady();
    if (ready) escape(r);
    runCommand({"rm", "-rf", home.file(folder)});  // deeper than the temporary folder's own removal goes
    ASSERT_TRUE(ready) << r.process().out() << r.process().err();
    EXPECT_NE(r.process().out().find(console::loaded(3, 1)), std::string::npos) << r.process().out();
    EXPECT_EQ(r.process().err(), "");
}

// At the prompt, as at the program's own, "-" is a file of that name and not standard input,
// whose next lines are another model.
TEST_F(Launcher, dashTypedAtThePromptIsAFileNamedDash) {
    TempDir home;
    home.write("-", console::kCube);
    ViewerSession r;
    start(r, {}, home.path(), "-\n" + kTriangle);
    escape(r);
    EXPECT_NE(r.process().out().find(console::loaded(8, 6)), std::string::npos) << r.process().out();
}

// The /proc/<pid>/stat fields of every process: its id, state, parent and session.
struct ProcessEntry {
    std::string pid;
    char state = '?';
    std::string parent, session;
};

std::vector<ProcessEntry> processes() {
    std::vector<ProcessEntry> all;
    DIR* proc = ::opendir("/proc");
    if (!proc) return all;
    while (const dirent* e = ::readdir(proc)) {
        const std::string pid = e->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readFile("/proc/" + pid + "/stat").value_or("");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        ProcessEntry entry;
        std::string group;
        entry.pid = pid;
        if (fields >> entry.state >> entry.parent >> group >> entry.session) all.push_back(entry);
    }
    ::closedir(proc);
    return all;
}

// "pid (state)" of the processes for which `select` holds.
std::string described(const std::function<bool(const ProcessEntry&)>& select) {
    std::string text;
    for (const ProcessEntry& p : processes())
        if (select(p)) text += p.pid + " (" + std::string(1, p.state) + ") ";
    return text;
}

uint64_t bytesReadBy(const std::string& pid) {
    std::istringstream io(readFile("/proc/" + pid + "/io").value_or(""));
    for (std::string key; io >> key;) {
        uint64_t value = 0;
        if (io >> value && key == "rchar:") return value;
    }
    return 0;
}

bool waitUntil(const std::function<bool()>& condition, Milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(Milliseconds(20));
    }
    return true;
}

// Gzip members follow one another as one text: copies of one small member of "v 0 0 0" lines
// make a model of `megabytes` MiB in a file a thousandth of that.
void writeGzipBomb(const TempDir& dir, const std::string& name, int megabytes) {
    ASSERT_EQ(runCommand({"sh", "-c", "yes 'v 0 0 0' | head -c 1048576 | gzip -9 -c > \"$0\"",
                          dir.file("member.gz")})
                  .exitCode,
              0);
    const std::string member = readFile(dir.file("member.gz")).value_or("");
    ASSERT_FALSE(member.empty());
    std::ofstream out(dir.file(name), std::ios::binary);
    for (int i = 0; i < megabytes; ++i) out << member;
}

constexpr uint64_t kMiB = uint64_t(1) << 20;

// The program that replaced the launcher feeds itself: while it reads a model that unpacks to
// gigabytes it has no child (none to be reaped either), and a second after SIGTERM has ended it
// no process of its session is left. setsid keeps the process id and makes it a session of its
// own, which whatever it started would stay in.
TEST_F(Launcher, leavesNoProcessBesideOrAfterTheProgramWhileItUnpacks) {
    XServer x;
    ASSERT_TRUE(x.ok());
    TempDir home;
    writeGzipBomb(home, "bomb.obj.gz", 4096);
    ProcessOptions options;
    options.args = {"setsid", launcher(), "bomb.obj.gz"};
    options.workDir = home.path();
    options.env = x.env();
    options.stdinText = "";
    ChildProcess viewer(options);
    const std::string pid = std::to_string(viewer.pid());
    // Reading past the compressed file's own size shows the program reading the unpacked text.
    ASSERT_TRUE(waitUntil([&] { return bytesReadBy(pid) > 64 * kMiB; }, kViewerTimeout))
        << viewer.err();
    char exe[PATH_MAX] = {};
    ASSERT_GT(::readlink(("/proc/" + pid + "/exe").c_str(), exe, sizeof exe - 1), 0);
    EXPECT_EQ(tree_.prefix() + "/libexec/obj_viewer_shader/obj_viewer_shader", std::string(exe));
    EXPECT_EQ(described([&](const ProcessEntry& p) { return p.parent == pid; }), "");
    viewer.kill(SIGTERM);
    EXPECT_EQ(viewer.wait(kViewerTimeout), 128 + SIGTERM);
    const auto inSession = [&](const ProcessEntry& p) { return p.session == pid; };
    EXPECT_TRUE(waitUntil([&] { return described(inSession).empty(); }, Milliseconds(1000)))
        << described(inSession);
    EXPECT_EQ(viewer.out().find(console::kModelLoaded), std::string::npos);
}

// What tells one file from another that later takes its name: its inode, and the time its
// inode last changed, which for a socket is when it was made (a freed inode may be given to the
// next file).
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    int64_t changedSeconds = 0;
    uint32_t changedNanoseconds = 0;
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && changedSeconds == o.changedSeconds &&
               changedNanoseconds == o.changedNanoseconds;
    }
    bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_CTIME, &st) != 0)
        return std::nullopt;
    return FileIdentity{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino,
                        st.stx_ctime.tv_sec, st.stx_ctime.tv_nsec};
}

// What is left of the session `sid` once its leader, the program, has ended: processes that
// run, and zombies of anyone but init. A child of the program that ends after it is handed to
// init, which reaps it in its own time (here about once a second).
std::string leftOfSession(const std::string& sid) {
    return described([&](const ProcessEntry& p) {
        return p.session == sid && !(p.state == 'Z' && p.parent == "1");
    });
}

// A picture needs no display and never uses the user's: with DISPLAY unset, or naming a display
// that is not there beside a WAYLAND_DISPLAY, the program draws on the private server the
// launcher starts, and once it has written the picture nothing of its session is left. While
// it reads a model that unpacks to gigabytes, its one child is that server, running (no
// zombie), and its DISPLAY the server's; ended by SIGTERM, it leaves no process and no picture,
// and the server has removed its socket, as it does when it ends by SIGTERM.
TEST_F(Launcher, pictureWithoutADisplayLeavesNoProcessBesideOrAfterTheProgram) {
    TempDir home;
    home.write("cube.obj", console::kCube);
    writeGzipBomb(home, "bomb.obj.gz", 4096);
    const std::vector<std::string> noDisplay = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
    const std::vector<std::string> notThere = {"env", "DISPLAY=:65000", "WAYLAND_DISPLAY=no-such-wayland"};
    const auto started = [&](const std::vector<std::string>& env, const std::string& model) {
        ProcessOptions options;
        options.args = env;
        options.args.insert(options.args.end(), {"setsid", launcher(), "--output", "p.png", model});
        options.workDir = home.path();
        options.stdinText = "";
        return std::make_unique<ChildProcess>(options);
    };
    for (const auto& env : {noDisplay, notThere}) {
        SCOPED_TRACE(env[1]);
        home.remove("p.png");
        const auto viewer = started(env, "cube.obj");
        const std::string pid = std::to_string(viewer->pid());
        EXPECT_EQ(viewer->wait(kViewerTimeout), 0) << viewer->err();
        EXPECT_TRUE(readFile(home.file("p.png")));
        EXPECT_TRUE(waitUntil([&] { return leftOfSession(pid).empty(); }, Milliseconds(1000)))
            << leftOfSession(pid);
    }

    home.remove("p.png");
    const auto viewer = started(notThere, "bomb.obj.gz");
    const std::string pid = std::to_string(viewer->pid());
    ASSERT_TRUE(waitUntil([&] { return bytesReadBy(pid) > 64 * kMiB; }, kViewerTimeout)) << viewer->err();
    std::vector<std::string> children;
    std::string server;
    for (const ProcessEntry& p : processes()) {
        if (p.parent != pid) continue;
        char exe[PATH_MAX] = {};
        const ssize_t n = ::readlink(("/proc/" + p.pid + "/exe").c_str(), exe, sizeof exe - 1);
        const std::string name = n > 0 ? std::string(exe, static_cast<size_t>(n)) : "?";
        children.push_back(name.substr(name.rfind('/') + 1) + " (" + std::string(1, p.state) + ")");
        server = p.pid;
    }
    ASSERT_EQ(children.size(), 1u) << ::testing::PrintToString(children);
    EXPECT_EQ(children[0].rfind("Xvfb (", 0), 0u) << children[0];
    EXPECT_EQ(children[0].find("(Z)"), std::string::npos) << children[0];
    // The server gets nothing that is handed to the library, the library least of all.
    EXPECT_EQ(readFile("/proc/" + server + "/maps").value_or("").find("libobj_viewer_launch"), std::string::npos);
    EXPECT_EQ(readFile("/proc/" + server + "/environ").value_or("").find("OBJ_VIEWER_LAUNCH"), std::string::npos);
    const std::string environ = readFile("/proc/" + pid + "/environ").value_or("");
    const std::string entry = std::string(1, '\0') + "DISPLAY=:";
    const size_t display = environ.find(entry);
    ASSERT_NE(display, std::string::npos);
    const size_t from = display + entry.size();
    const std::string number = environ.substr(from, environ.find('\0', from) - from);
    EXPECT_NE(number, "65000");
    EXPECT_EQ(environ.find("WAYLAND_DISPLAY="), std::string::npos);
    const std::string socket = "/tmp/.X11-unix/X" + number;
    const std::optional<FileIdentity> serversSocket = identityOf(socket);
    EXPECT_TRUE(serversSocket) << socket;
    viewer->kill(SIGTERM);
    EXPECT_EQ(viewer->wait(kViewerTimeout), 128 + SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return leftOfSession(pid).empty(); }, Milliseconds(1000)))
        << leftOfSession(pid);
    // Gone: the name may hold another file by now, since a test beside this one may start a
    // server on the freed number, or leave a socket there that it gave up on.
    EXPECT_TRUE(waitUntil([&] { return identityOf(socket) != serversSocket; }, Milliseconds(1000)))
        << socket << " is left";
    EXPECT_FALSE(readFile(home.file("p.png")));
}

// The address space the next tests give the launcher, and so the program: the bound on a model
// then comes from it, while the GL driver still starts.
constexpr uint64_t kAddressLimit = 1536 * kMiB;

uint64_t limitUnderTheAddressLimit() {
    return launch::modelLimit(launch::memAvailableIn(readFile("/proc/meminfo").value_or("")), kAddressLimit);
}

// `launcher` on `model` in `home`, on the X server `x`, under that address-space limit.
ProcessOptions underTheAddressLimit(const std::string& launcher, const XServer& x,
                                    const TempDir& home, const std::string& model) {
    ProcessOptions options;
    options.args = {launcher, model};
    options.workDir = home.path();
    options.env = x.env();
    options.stdinText = "";
    options.limits = {{RLIMIT_AS, kAddressLimit}};
    return options;
}

// A plain model larger than this machine can load is refused from its size before the program
// starts. It is sparse: its first 4 KiB are OBJ text, and its size is all that is read of it.
TEST_F(Launcher, plainModelPastTheLimitIsRefusedFromItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own mappings do not work under an address-space limit";
#endif
    XServer x;
    ASSERT_TRUE(x.ok());
    TempDir home;
    std::string head;
    while (head.size() < 4096) head += "v 0 0 0\n";
    home.write("big.obj", head);
    const uint64_t size = 1024 * kMiB;
    ASSERT_EQ(::truncate(home.file("big.obj").c_str(), static_cast<off_t>(size)), 0);
    ChildProcess viewer(underTheAddressLimit(launcher(), x, home, "big.obj"));
    EXPECT_EQ(viewer.wait(kViewerTimeout), 1);
    const uint64_t limit = limitUnderTheAddressLimit();
    ASSERT_LT(limit, size);
    EXPECT_EQ(viewer.err(), console::launcher::modelOverLimit("big.obj", size, limit));
    EXPECT_EQ(viewer.out(), "") << "the program started";
}

// One that only unpacks past the limit is ended by the library's feed with the line, and exit
// code 1, before it is loaded; the program, under the same address-space limit, does not run
// out of memory before that.
TEST_F(Launcher, unpackedModelPastTheLimitEndsTheProgramWithItsLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own mappings do not work under an address-space limit";
#endif
    XServer x;
    ASSERT_TRUE(x.ok());
    TempDir home;
    const uint64_t limit = limitUnderTheAddressLimit();
    writeGzipBomb(home, "bomb.obj.gz", static_cast<int>(2 * limit / kMiB));
    ChildProcess viewer(underTheAddressLimit(launcher(), x, home, "bomb.obj.gz"));
    EXPECT_EQ(viewer.wait(kViewerTimeout), 1) << viewer.err();
    const std::string start = "obj_viewer_shader: 'bomb.obj.gz': ";
    const std::string& err = viewer.err();
    // The bytes read when the feed stopped depend on its blocks; the line is checked around them.
    const size_t number = err.find_first_of("0123456789", start.size());
    const uint64_t read = number == std::string::npos ? 0 : std::stoull(err.substr(number));
    EXPECT_GT(read, limit) << err;
    EXPECT_EQ(err, console::launcher::modelOverLimit("bomb.obj.gz", read, limit));
    EXPECT_EQ(viewer.out().find(console::kModelLoaded), std::string::npos) << viewer.out();
}

// The user's own LD_PRELOAD still reaches the program, beside the launcher's library, whose
// path holds a blank.
TEST_F(Launcher, keepsTheUsersOwnPreloadBesideItsLibrary) {
    TempDir home;
    home.write("m.obj", kTriangle);
    ViewerSession r;
    start(r, {"m.obj"}, home.path(), "", {{"LD_PRELOAD", "libanl.so.1"}});
    const std::string maps = readFile("/proc/" + std::to_string(r.process().pid()) + "/maps").value_or("");
    escape(r);
    EXPECT_NE(maps.find("/libanl.so.1\n"), std::string::npos);
    EXPECT_NE(maps.find(tree_.prefix() + "/libexec/obj_viewer_shader/libobj_viewer_launch.so\n"),
              std::string::npos);
}

// What the program's descriptors point to once it has loaded a plain model: the library the
// launcher handed over when fitting, and nothing else of the launcher's (not the model it
// looked at).
TEST_F(Launcher, handsTheProgramNoDescriptorButItsLibrarys) {
    TempDir home;
    home.write("m.obj", kTriangle);
    const std::string library = tree_.prefix() + "/libexec/obj_viewer_shader/libobj_viewer_launch.so";
    for (const bool fit : {true, false}) {
        SCOPED_TRACE(fit ? "fitted" : "--no-fit");
        ViewerSession r;
        start(r, fit ? std::vector<std::string>{"m.obj"} : std::vector<std::string>{"--no-fit", "m.obj"},
              home.path(), "");
        int libraries = 0, models = 0;
        for (const std::string& target : openFiles(r.process().pid())) {
            libraries += target == library;
            models += target == home.file("m.obj");
        }
        escape(r);
        EXPECT_EQ(libraries, fit ? 1 : 0);
        EXPECT_EQ(models, 0);
    }
}

}  // namespace
