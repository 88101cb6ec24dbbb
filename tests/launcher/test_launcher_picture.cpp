// The installed command's pictures: --output, with --keys, --turn and --size, is pixel for pixel
// the window of an interactive launch in the same state and prints what that prints; --turn
// starts a window turned, from where the user's drags go on; a picture needs no display,
// takes every kind of input, one's own shaders and a folder longer than PATH_MAX; each failure
// is told, with exit code 1 and no file; and the thumbnailer entry, run as a file manager runs
// it, gives the scaled picture.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "launch/rgb_image.h"
#include "package/package_tools.h"
#include "picture/png_read.h"
#include "support/catalogue.h"
#include "support/console_text.h"
#include "support/installed_tree.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/viewer_session.h"

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

constexpr int kLeftButton = 1;  // X's numbering
// Where the library starts its drag: the middle of the 800 × 600 window.
constexpr int kCentreX = 400, kCentreY = 300;
constexpr Milliseconds kPictureTimeout(15000);

const std::string kTorus = std::string(MODEL_DIR) + "/torus.obj";

// A box of the given size centred at the origin, as eight positions and six quads.
std::string box(double sx, double sy, double sz) {
    std::string text;
    for (int i = 0; i < 8; ++i) {
        text += "v " + std::to_string((i & 1) ? sx / 2 : -sx / 2) + " " +
                std::to_string((i & 2) ? sy / 2 : -sy / 2) + " " +
                std::to_string((i & 4) ? sz / 2 : -sz / 2) + "\n";
    }
    return text + "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
}

// A printer's bed as a Z-up file has it: wide and deep, thin along Z, with a block standing on
// its back right corner, so that a view from above its front differs from one from below.
std::string printerBed() {
    std::string text = box(400, 300, 10);
    text += "v 150 100 5\nv 190 100 5\nv 190 140 5\nv 150 140 5\n"
            "v 150 100 80\nv 190 100 80\nv 190 140 80\nv 150 140 80\n"
            "f 9 10 11 12\nf 13 14 15 16\nf 9 10 14 13\nf 10 11 15 14\nf 11 12 16 15\nf 12 9 13 16\n";
    return text;
}

Image asImage(const launch::RgbImage& picture) { return {picture.width, picture.height, picture.rgb}; }

// What one run of the launcher for a picture left.
struct PictureRun {
    std::optional<int> exitCode;
    std::string out, err;
    std::optional<launch::RgbImage> picture;
    int bitDepth = 0, colourType = -1;
};

class LauncherPicture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tree_.ok()) << tree_.log(); }

    std::string launcher() const { return tree_.launcher(); }

    // The launcher run to its end from `workDir` with `args` after its name and without a
    // display; `picture` is the file it is to write, read back afterwards.
    PictureRun takePicture(const std::vector<std::string>& args, const std::string& workDir,
                           const std::string& picture, const std::string& stdinText = "",
                           const Variables& env = {}) const {
        ProcessOptions options;
        options.args = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", launcher()};
        options.args.insert(options.args.end(), args.begin(), args.end());
        options.workDir = workDir;
        options.env = env;
        options.stdinText = stdinText;
        ChildProcess process(options);
        PictureRun run;
        run.exitCode = process.wait(kViewerTimeout);
        run.out = process.out();
        run.err = process.err();
        run.picture = readPng(picture, &run.bitDepth, &run.colourType);
        return run;
    }

    InstalledTree tree_;
};

// The line the viewer prints for `key`, keeping track of the wireframe mode.
std::string keyLine(char key, bool& wireframe) {
    if (key == 'W' || key == 'w') return console::wireframe(wireframe = !wireframe);
    return console::shaderActivated(kCatalogue[key - '1'].name);
}

struct SameState {
    const char* name;
    std::vector<std::string> options;  // before the model, in both runs
    std::string model;                 // written into the user's folder as m.obj; "" the torus
    std::string keys;
    std::string turn = "";  // "X,Y"; empty: none
    int dx = 0, dy = 0;  // the same turn as a drag by hand, two pixels a degree
};

void PrintTo(const SameState& c, std::ostream* os) { *os << c.name; }

class LauncherPictureState : public LauncherPicture, public ::testing::WithParamInterface<SameState> {};

// The picture is the window an interactive launch shows once the same keys are typed and the
// same drag made by hand, and its console text is that launch's, ended by ESC.
TEST_P(LauncherPictureState, equalsTheInteractiveWindowAfterTheSameKeysAndDrag) {
    const SameState& c = GetParam();
    TempDir home;
    const std::string model = c.model.empty() ? kTorus : home.file("m.obj");
    if (!c.model.empty()) home.write("m.obj", c.model);

    std::vector<std::string> args = {"--output", "picture.png", "--keys", c.keys};
    if (!c.turn.empty()) args.insert(args.end(), {"--turn", c.turn});
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(model);
    const PictureRun run = takePicture(args, home.path(), home.file("picture.png"));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(run.picture);
    ASSERT_EQ(run.picture->width, 800);
    ASSERT_EQ(run.picture->height, 600);

    ViewerSession session;
    ASSERT_TRUE(session.x().ok());
    ProcessOptions options;
    options.args = {launcher()};
    options.args.insert(options.args.end(), c.options.begin(), c.options.end());
    options.args.push_back(model);
    options.workDir = home.path();
    options.stdinText = "";
    session.start(std::move(options));
    ASSERT_TRUE(session.waitUntilReady()) << session.process().out() << session.process().err();
    ASSERT_TRUE(session.waitForPicture(isDrawnFrame, kPictureTimeout));
    bool wireframe = false;
    for (char key : c.keys)
        ASSERT_TRUE(session.keyAndWaitFor(std::string(1, key), keyLine(key, wireframe))) << key;
    if (c.dx || c.dy) {
        ASSERT_TRUE(session.drag(kLeftButton, kCentreX, kCentreY, c.dx, c.dy));
    }
    const Image expected = asImage(*run.picture);
    const auto shown = session.waitForPicture([&](const Image& now) { return now.rgb == expected.rgb; },
                                              kPictureTimeout);
    EXPECT_TRUE(shown) << differingPixels(session.screenshot().value_or(Image{}), expected)
                       << " pixels differ";
    ASSERT_TRUE(session.key("Escape"));
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(run.out, session.process().out());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherPictureState,
    ::testing::Values(SameState{"asItStarts", {}, "", ""},
                      SameState{"toon", {}, "", "2"},
                      SameState{"normal", {}, "", "3"},
                      SameState{"wireframeStyle", {}, "", "4"},
                      SameState{"skyWithItsReport", {}, "", "5"},
                      SameState{"wireframeOn", {}, "", "W"},
                      SameState{"turnedRightAndUp", {}, "", "", "30,-15", 60, -30},
                      SameState{"keysThenTurned", {}, "", "3W", "-40,25", -80, 50},
                      SameState{"unfittedToon", {"--no-fit"}, "", "2"},
                      SameState{"bedFromAboveItsFront", {"--up", "z"}, printerBed(), "", "0,30", 0, 60}),
    [](const auto& row) { return std::string(row.param.name); });

// Seen from above its front, the bed shows its top: wider than tall, but far from edge on, and
// its block stands out above it at the back.
TEST_F(LauncherPicture, upZWithATurnShowsAPrinterBedFromAboveItsFront) {
    TempDir home;
    home.write("bed.obj", printerBed());
    const PictureRun edgeOn = takePicture({"--output", "edge.png", "--up", "z", "bed.obj"}, home.path(),
                                          home.file("edge.png"));
    const PictureRun above = takePicture({"--output", "above.png", "--up", "z", "--turn", "0,30", "bed.obj"},
                                         home.path(), home.file("above.png"));
    ASSERT_EQ(edgeOn.exitCode, 0) << edgeOn.err;
    ASSERT_EQ(above.exitCode, 0) << above.err;
    ASSERT_TRUE(edgeOn.picture && above.picture);
    const Box flat = modelBox(asImage(*edgeOn.picture)), tilted = modelBox(asImage(*above.picture));
    EXPECT_GT(tilted.height(), 2 * flat.height()) << "the turn shows the bed's top";
    EXPECT_LT(tilted.height(), tilted.width());
}

// --turn in a window: the window shows what the picture of the same turn shows, and a drag of
// the user's goes on from there, to what the picture of the two turns added up shows.
TEST_F(LauncherPicture, turnStartsAWindowTurnedAndTheUsersDragGoesOnFromThere) {
    TempDir home;
    const PictureRun turned =
        takePicture({"--output", "a.png", "--keys", "2", "--turn", "20,10", kTorus}, home.path(), home.file("a.png"));
    const PictureRun further =
        takePicture({"--output", "b.png", "--keys", "2", "--turn", "40,20", kTorus}, home.path(), home.file("b.png"));
    ASSERT_EQ(turned.exitCode, 0) << turned.err;
    ASSERT_EQ(further.exitCode, 0) << further.err;
    ASSERT_TRUE(turned.picture && further.picture);
    const Image first = asImage(*turned.picture), second = asImage(*further.picture);
    ASSERT_GT(differingPixels(first, second), 0u);

    ViewerSession session;
    ASSERT_TRUE(session.x().ok());
    ProcessOptions options;
    options.args = {launcher(), "--keys", "2", "--turn", "20,10", kTorus};
    options.workDir = home.path();
    options.stdinText = "";
    session.start(std::move(options));
    ASSERT_TRUE(session.waitUntilReady()) << session.process().out() << session.process().err();
    const auto same = [](const Image& expected) {
        return [&expected](const Image& now) { return now.rgb == expected.rgb; };
    };
    EXPECT_TRUE(session.waitForPicture(same(first), kPictureTimeout))
        << differingPixels(session.screenshot().value_or(Image{}), first) << " pixels differ";
    ASSERT_TRUE(session.drag(kLeftButton, kCentreX, kCentreY, 40, 20));
    EXPECT_TRUE(session.waitForPicture(same(second), kPictureTimeout))
        << differingPixels(session.screenshot().value_or(Image{}), second) << " pixels differ";
    ASSERT_TRUE(session.key("Escape"));
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(session.process().out(), turned.out);
}

// Every input the launcher opens gives the picture the plain file gives, with the same console
// text: compressed, several layers deep, and on standard input.
TEST_F(LauncherPicture, everyKindOfInputGivesThePictureOfThePlainFile) {
    TempDir home;
    home.write("t.obj", readFile(kTorus).value_or(""));
    ASSERT_EQ(runCommand({"sh", "-c", "cd \"$0\" && gzip -c t.obj > t.obj.gz && xz -c t.obj | zstd -q -c > t.obj.xz.zst",
                          home.path()})
                  .exitCode,
              0);
    const PictureRun plain = takePicture({"--output", "plain.png", "--keys", "3", "t.obj"}, home.path(),
                                         home.file("plain.png"));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_TRUE(plain.picture);
    struct Input {
        const char* name;
        std::string model;
        std::string stdinText;
    };
    for (const Input& input : {Input{"gzip", "t.obj.gz", ""}, Input{"xz then zstd", "t.obj.xz.zst", ""},
                               Input{"standard input", "-", readFile(kTorus).value_or("")}}) {
        SCOPED_TRACE(input.name);
        home.remove("p.png");
        const PictureRun run = takePicture({"--output", "p.png", "--keys", "3", input.model}, home.path(),
                                           home.file("p.png"), input.stdinText);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        ASSERT_TRUE(run.picture);
        EXPECT_TRUE(run.picture->rgb == plain.picture->rgb);
        EXPECT_EQ(run.out, plain.out);
    }
}

// One's own shaders draw the picture: the copied Sky fragment stage changed to a known colour
// shows that colour once 5 has selected Sky.
TEST_F(LauncherPicture, ownShadersFolderDrawsThePicture) {
    TempDir home;
    home.write("cube.obj", console::kCube);
    ASSERT_EQ(runCommand({launcher(), "--copy-shaders", home.file("mine")}).exitCode, 0);
    home.write(std::string("mine/") + kSkyFragmentFile,
               "#version 330 core\nout vec4 FragColor;\nvoid main() { FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n");
    const PictureRun run = takePicture({"--output", "sky.png", "--keys", "5", "--shaders", "mine", "cube.obj"},
                                       home.path(), home.file("sky.png"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(run.picture);
    const Image image = asImage(*run.picture);
    const unsigned char* middle = image.at(image.width / 2, image.height / 2);
    EXPECT_EQ(std::vector<int>(middle, middle + 3), (std::vector<int>{255, 0, 255}));
}

// A relative picture is written where the user stands even when no absolute path can name
// that folder: the launcher hands the folder on, open.
TEST_F(LauncherPicture, relativePictureIsWrittenInAFolderLongerThanPathMax) {
    TempDir home;
    const std::string folder(200, 'd');
    constexpr int kDepth = 25;  // 25 x 201 bytes, past PATH_MAX's 4096
    const CommandResult r = runCommand(
        {"bash", "-c",
         "cd \"$3\" && for i in $(seq " + std::to_string(kDepth) + "); do mkdir \"$0\" && cd \"$0\" || exit 3; "
         "done; env -u DISPLAY \"$1\" --size 64 --output 'my picture.png' \"$2\" >/dev/null || exit; "
         "head -c 4 'my picture.png' | od -An -tx1",
         folder, launcher(), kTorus, home.path()},
        {}, kViewerTimeout);
    runCommand({"rm", "-rf", home.file(folder)});  // deeper than the temporary folder's own removal goes
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, " 89 50 4e 47\n") << "no PNG signature: " << r.err;
}

// A picture asked for through a symbolic link lands where the link leads, and the link stays;
// one whose target's folder is not there is refused before anything starts, naming the link.
TEST_F(LauncherPicture, aLinkKeepsLeadingToThePictureAndOneIntoNoFolderIsRefused) {
    TempDir home;
    home.write("cube.obj", console::kCube);
    ASSERT_EQ(::mkdir(home.file("shots").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("shots/cube.png", home.file("latest.png").c_str()), 0);
    ASSERT_EQ(::symlink("gone/cube.png", home.file("broken.png").c_str()), 0);
    const PictureRun linked =
        takePicture({"--output", "latest.png", "cube.obj"}, home.path(), home.file("shots/cube.png"));
    EXPECT_EQ(linked.exitCode, 0) << linked.err;
    EXPECT_TRUE(linked.picture);
    struct stat st {};
    ASSERT_EQ(::lstat(home.file("latest.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    const PictureRun broken =
        takePicture({"--output", "broken.png", "cube.obj"}, home.path(), home.file("broken.png"));
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.err, console::launcher::pictureNotWritten("broken.png", std::strerror(ENOENT)));
    EXPECT_EQ(broken.out, "") << "the program started";
}

struct Failure {
    const char* name;
    std::vector<std::string> args;  // "PICTURE" stands for the picture's path
    std::string picture;            // in the user's folder
    std::string existing;           // a file already there under the picture's name; "" none
    std::string err;                // standard error, whole; "" for the program's own lines
    std::string errHas;             // else a line it must hold
    std::string out;                // standard output, whole; "PROGRAM" when the program ran
    std::string outHas = "";
    std::string fakeXvfb = "";      // a shell script in Xvfb's place; "hide": no Xvfb at all
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class LauncherPictureFailure : public LauncherPicture, public ::testing::WithParamInterface<Failure> {};

// Each failure is told by the launcher or by the program, ends with exit code 1, and leaves
// no file under the picture's name, nor a hidden one beside it; a file that was there stays.
TEST_P(LauncherPictureFailure, isToldEndsWithOneAndLeavesNoPicture) {
    const Failure& f = GetParam();
    TempDir home;
    home.write("cube.obj", console::kCube);
    home.write("part.stl", "solid part\nendsolid part\n");
    ASSERT_EQ(::mkdir(home.file("empty").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(home.file("folder.png").c_str(), 0755), 0);
    if (!f.existing.empty()) home.write(f.picture, f.existing);
    const std::set<std::string> before = namesIn(home.path());
    FakePath path;
    if (f.fakeXvfb == "hide") path.hide("Xvfb");
    else if (!f.fakeXvfb.empty()) path.fake("Xvfb", f.fakeXvfb);
    std::vector<std::string> args;
    for (const std::string& a : f.args) args.push_back(a == "PICTURE" ? f.picture : a);
    const PictureRun run = takePicture(args, home.path(), home.file(f.picture), "",
                                       f.fakeXvfb.empty() ? Variables{} : Variables{{"PATH", path.path()}});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    if (!f.err.empty()) {
        EXPECT_EQ(run.err, f.err);
    }
    EXPECT_NE(run.err.find(f.errHas), std::string::npos) << run.err;
    if (f.out != "PROGRAM") {
        EXPECT_EQ(run.out, f.out);
    }
    EXPECT_NE(run.out.find(f.outHas), std::string::npos) << run.out;
    EXPECT_EQ(namesIn(home.path()), before);
    if (!f.existing.empty()) {
        EXPECT_EQ(readFile(home.file(f.picture)), f.existing);
    } else if (f.picture != "folder.png") {
        EXPECT_FALSE(readFile(home.file(f.picture)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherPictureFailure,
    ::testing::Values(
        Failure{"folderNotThere", {"--output", "PICTURE", "cube.obj"}, "no such folder/p.png", "",
                console::launcher::pictureNotWritten("no such folder/p.png", std::strerror(ENOENT)), "", ""},
        Failure{"folderAtItsName", {"--output", "PICTURE", "cube.obj"}, "folder.png", "",
                console::launcher::pictureNotWritten("folder.png", std::strerror(EISDIR)), "", ""},
        Failure{"modelNotThereAndAPictureLeftAsItWas", {"--output", "PICTURE", "missing.obj"}, "old.png",
                "an older picture", "", "", "PROGRAM", "missing.obj" + console::kNotFoundEnd},
        Failure{"noShaderBuilds", {"--output", "PICTURE", "--shaders", "empty", "cube.obj"}, "p.png", "",
                "", kNoneBuilt, "PROGRAM"},
        Failure{"noShaderBuildsAndAPictureLeftAsItWas", {"--output", "PICTURE", "--shaders", "empty", "cube.obj"},
                "old.png", "an older picture", "", kNoneBuilt, "PROGRAM"},
        Failure{"notAnObjFile", {"--output", "PICTURE", "part.stl"}, "p.png", "",
                console::launcher::notObj("part.stl", console::launcher::kAsciiStl), "", ""},
        Failure{"glutDisplayThatIsNotThere", {"--output", "PICTURE", "cube.obj", "-display", ":65000"},
                "p.png", "", "", "failed to open display ':65000'", ""},
        Failure{"noXvfb", {"--output", "PICTURE", "cube.obj"}, "p.png", "", console::launcher::kNoXvfb, "",
                "", "", "hide"},
        Failure{"xvfbThatDoesNotStart", {"--output", "PICTURE", "cube.obj"}, "p.png", "",
                console::launcher::xvfbDidNotStart("no screens found"), "", "", "",
                "printf '(EE) \\nFatal server error:\\n(EE) no screens found(EE) \\n' >&2; exit 1"}),
    [](const auto& row) { return std::string(row.param.name); });

// What a file manager does with the thumbnailer entry: %s the size, %o the picture, %i the
// model's path, the command found in PATH, and no display.
std::vector<std::string> thumbnailerCommand(const std::string& entry, const std::string& size,
                                            const std::string& output, const std::string& input) {
    std::istringstream lines(entry);
    std::string line, exec;
    while (std::getline(lines, line))
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    std::vector<std::string> words;
    std::istringstream in(exec);
    for (std::string word; in >> word;) {
        if (word == "%s") word = size;
        else if (word == "%o") word = output;
        else if (word == "%i") word = input;
        words.push_back(word);
    }
    return words;
}

// The thumbnail is an RGB PNG whose larger side is the size asked for, the picture of the
// model's start scaled down.
TEST_F(LauncherPicture, thumbnailerEntryGivesTheScaledPictureWithoutADisplay) {
    const std::string entry =
        readFile(tree_.prefix() + "/share/thumbnailers/obj-viewer-shader.thumbnailer").value_or("");
    ASSERT_FALSE(entry.empty());
    TempDir home, cache;
    home.write("my model.obj", readFile(kTorus).value_or(""));
    const std::vector<std::string> command =
        thumbnailerCommand(entry, "256", cache.file("thumb.png"), home.file("my model.obj"));
    ASSERT_GE(command.size(), 2u);
    std::vector<std::string> args = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                     "PATH=" + tree_.prefix() + "/bin:" + std::getenv("PATH")};
    args.insert(args.end(), command.begin(), command.end());
    const CommandResult r = runCommand(args, {}, kViewerTimeout);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    int bitDepth = 0, colourType = -1;
    const auto thumbnail = readPng(cache.file("thumb.png"), &bitDepth, &colourType);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width, 256);
    EXPECT_EQ(thumbnail->height, 192);
    EXPECT_EQ(bitDepth, 8);
    EXPECT_EQ(colourType, PNG_COLOR_TYPE_RGB);

    const PictureRun full = takePicture({"--output", "full.png", home.file("my model.obj")}, home.path(),
                                        home.file("full.png"));
    ASSERT_EQ(full.exitCode, 0) << full.err;
    ASSERT_TRUE(full.picture);
    EXPECT_TRUE(thumbnail->rgb == launch::scaled(*full.picture, {256, 192}).rgb);
}

}  // namespace
