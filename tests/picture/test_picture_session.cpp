// The preloaded library's prepared start on the real viewer: the picture it writes after keys
// and a turn is, pixel for pixel, what the window shows after the same keys typed and the same
// drag made by hand, and it prints what they print; a turn without a picture leaves the viewer
// running, turned; a picture that cannot be written, or a value not in its form, is told.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launch/rgb_image.h"
#include "picture/png_read.h"
#include "support/catalogue.h"
#include "support/console_text.h"
#include "support/pictures.h"
#include "support/viewer_session.h"

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

const std::string kTorus = std::string(MODEL_DIR) + "/torus.obj";
constexpr Milliseconds kPictureTimeout(15000);
constexpr int kLeftButton = 1;  // X's numbering
// Where the library presses its keys and starts its drag: the middle of the 800 × 600 window.
constexpr int kCentreX = 400, kCentreY = 300;

Image asImage(const launch::RgbImage& picture) { return {picture.width, picture.height, picture.rgb}; }

// What a viewer run with the library preloaded left behind.
struct PictureRun {
    std::optional<int> exitCode;
    std::string out, err;
    std::string path;  // the picture's, handed over
    std::optional<launch::RgbImage> picture;
    bool fileLeft = false;
};

// The viewer on the torus with the library preloaded and `variables` handed to it. `picture`
// is the file name handed over as OBJ_VIEWER_LAUNCH_PICTURE, within a fresh folder (a name in
// a folder that is not there is not made).
PictureRun runForPicture(const Variables& variables, const std::string& picture = "picture.png") {
    ViewerSession viewer;
    TempDir out;
    ProcessOptions options;
    options.args = {VIEWER_BINARY, kTorus};
    options.env = {{"LD_PRELOAD", LAUNCH_LIBRARY}, {"OBJ_VIEWER_LAUNCH_PICTURE", out.file(picture)}};
    options.env.insert(options.env.end(), variables.begin(), variables.end());
    viewer.start(options);
    PictureRun run;
    run.path = out.file(picture);
    run.exitCode = viewer.waitForExit();
    run.out = viewer.process().out();
    run.err = viewer.process().err();
    run.picture = readPng(out.file(picture));
    run.fileLeft = readFile(out.file(picture)).has_value();
    return run;
}

// The line the viewer prints for `key`, keeping track of the wireframe mode.
std::string keyLine(char key, bool& wireframe) {
    if (key == 'W' || key == 'w') return console::wireframe(wireframe = !wireframe);
    return console::shaderActivated(kCatalogue[key - '1'].name);
}

// The same start by hand: the torus, each key typed once its line has come, then one drag of
// the left button from the centre by (dx, dy) pixels.
struct ByHand {
    ViewerSession viewer;
    std::optional<Image> first;
    bool done = false;  // every key typed and the drag made

    ByHand(const std::string& keys, int dx, int dy) {
        viewer.start({kTorus});
        if (!viewer.waitUntilReady()) return;
        first = viewer.waitForPicture(isDrawnFrame, kPictureTimeout);
        bool wireframe = false;
        for (char key : keys)
            if (!viewer.keyAndWaitFor(std::string(1, key), keyLine(key, wireframe))) return;
        if ((dx || dy) && !viewer.drag(kLeftButton, kCentreX, kCentreY, dx, dy)) return;
        done = true;
    }
    // The window once it shows `expected`, or the last picture taken when it never does.
    std::optional<Image> waitFor(const Image& expected) {
        if (auto same = viewer.waitForPicture([&](const Image& now) { return now.rgb == expected.rgb; },
                                              kPictureTimeout))
            return same;
        return viewer.screenshot();
    }
    std::string outAfterEscape() {
        if (!viewer.key("Escape") || viewer.waitForExit() != 0) return "<no exit by ESC>";
        return viewer.process().out();
    }
};

struct Prepared {
    const char* name;
    std::string keys;
    std::string turn{};  // "X,Y" in degrees; empty: none handed over
    int dx = 0, dy = 0;  // the drag by hand: two pixels a degree, a half pixel rounded away from 0
    bool changesTheFirstFrame = true;
};

void PrintTo(const Prepared& c, std::ostream* os) { *os << c.name; }

class PreparedStart : public ::testing::TestWithParam<Prepared> {};

TEST_P(PreparedStart, pictureEqualsTheWindowAfterTheSameKeysAndDragByHand) {
    const Prepared& c = GetParam();
    Variables variables = {{"OBJ_VIEWER_LAUNCH_KEYS", c.keys}};
    if (!c.turn.empty()) variables.emplace_back("OBJ_VIEWER_LAUNCH_TURN", c.turn);
    const PictureRun run = runForPicture(variables);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(run.picture);
    ASSERT_EQ(run.picture->width, 800);
    ASSERT_EQ(run.picture->height, 600);

    ByHand hand(c.keys, c.dx, c.dy);
    ASSERT_TRUE(hand.first && hand.done) << hand.viewer.process().out() << hand.viewer.process().err();
    const std::optional<Image> shown = hand.waitFor(asImage(*run.picture));
    ASSERT_TRUE(shown);
    EXPECT_EQ(differingPixels(*shown, asImage(*run.picture)), 0u);
    EXPECT_EQ(differingPixels(*shown, *hand.first) > 0, c.changesTheFirstFrame);
    // Byte for byte what the keys print by hand, the sky report's last line included, which
    // only the end of the process flushes.
    EXPECT_EQ(run.out, hand.outAfterEscape());
}

INSTANTIATE_TEST_SUITE_P(
    Picture, PreparedStart,
    ::testing::Values(Prepared{"phongAgain", "1", "", 0, 0, false}, Prepared{"toon", "2"},
                      Prepared{"normal", "3"}, Prepared{"wireframeStyle", "4"}, Prepared{"sky", "5"},
                      Prepared{"wireframeOn", "W"},
                      Prepared{"turnedRightAndUp", "", "30,-15", 60, -30},
                      Prepared{"keysThenTurnedLeftAndDown", "3W", "-40,25", -80, 50},
                      Prepared{"halfDegreesAndRoundedQuarters", "", "10.25,-7.5", 21, -15},
                      Prepared{"noTurnAtAll", "", "0.2,-0.2", 0, 0, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PictureSize, largerSideTakesTheSizeAndThePixelsAreTheWindowsAveraged) {
    const Variables keys = {{"OBJ_VIEWER_LAUNCH_KEYS", "2"}};
    const PictureRun full = runForPicture(keys);
    Variables sized = keys;
    sized.emplace_back("OBJ_VIEWER_LAUNCH_SIZE", "256");
    const PictureRun small = runForPicture(sized);
    ASSERT_EQ(full.exitCode, 0) << full.err;
    ASSERT_EQ(small.exitCode, 0) << small.err;
    ASSERT_TRUE(full.picture && small.picture);
    EXPECT_EQ(small.picture->width, 256);
    EXPECT_EQ(small.picture->height, 192);
    EXPECT_TRUE(small.picture->rgb == launch::scaled(*full.picture, {256, 192}).rgb);
    EXPECT_EQ(small.out, full.out);
}

TEST(PictureFailure, unwritablePictureIsToldAndEndsTheViewerWithCodeOne) {
    const PictureRun run = runForPicture({{"OBJ_VIEWER_LAUNCH_KEYS", "2"}}, "missing/picture.png");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.fileLeft);
    EXPECT_EQ(run.err, console::launcher::pictureNotWritten(run.path, std::strerror(ENOENT)));
    EXPECT_NE(run.out.find(console::shaderActivated(kCatalogue[1].name)), std::string::npos)
        << "the keys were pressed before the picture was taken:\n" << run.out;
}

TEST(PictureFailure, valueNotInItsFormEndsTheViewerBeforeItStarts) {
    const Variables cases[] = {
        {{"OBJ_VIEWER_LAUNCH_TURN", "30"}},
        {{"OBJ_VIEWER_LAUNCH_TURN", "1e2,0"}},
        {{"OBJ_VIEWER_LAUNCH_KEYS", "2\x1b"}},
        {{"OBJ_VIEWER_LAUNCH_SIZE", "0"}},
        {{"OBJ_VIEWER_LAUNCH_SIZE", "256px"}},
    };
    for (const Variables& variables : cases) {
        const auto& [variable, value] = variables.front();
        SCOPED_TRACE(variable + "=" + value);
        const PictureRun run = runForPicture(variables);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, console::launcher::badHandover(variable, value));
        EXPECT_EQ(run.out, "") << "the viewer's main never ran";
        EXPECT_FALSE(run.fileLeft);
    }
}

// Without a picture the keys and the turn are a start from where the user goes on: the window
// shows what the picture of the same start shows (which the cases above hold to what the same
// keys and drag show by hand), and the viewer answers keys and ends by ESC as usual.
TEST(PreparedInteractiveStart, turnedWindowStaysOpenAndAnswersTheKeys) {
    const Variables prepared = {{"OBJ_VIEWER_LAUNCH_KEYS", "2"}, {"OBJ_VIEWER_LAUNCH_TURN", "30,10"}};
    const PictureRun run = runForPicture(prepared);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(run.picture);
    const Image expected = asImage(*run.picture);

    ViewerSession viewer;
    ProcessOptions options;
    options.args = {VIEWER_BINARY, kTorus};
    options.env = {{"LD_PRELOAD", LAUNCH_LIBRARY}};
    options.env.insert(options.env.end(), prepared.begin(), prepared.end());
    viewer.start(options);
    ASSERT_TRUE(viewer.waitUntilReady()) << viewer.process().out() << viewer.process().err();
    const auto shown =
        viewer.waitForPicture([&](const Image& now) { return now.rgb == expected.rgb; }, kPictureTimeout);
    ASSERT_TRUE(shown) << differingPixels(viewer.screenshot().value_or(Image{}), expected)
                       << " pixels differ";
    ASSERT_TRUE(viewer.keyAndWaitFor("W", console::kWireframeOn));
    EXPECT_TRUE(viewer.waitForPicture([&](const Image& now) { return now.rgb != expected.rgb; },
                                      kPictureTimeout))
        << "W draws the turned model again, as wireframe";
    ASSERT_TRUE(viewer.key("Escape"));
    EXPECT_EQ(viewer.waitForExit(), 0);
    EXPECT_EQ(viewer.process().out(), run.out + console::kWireframeOn);
}

}  // namespace
