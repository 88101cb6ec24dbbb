// The real viewer driven by real key presses and mouse drags: what it prints for each key, byte
// for byte, and how the picture answers to drags and to the wireframe key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include "app/interaction_state.h"
#include "render/sky_color.h"
#include "support/catalogue.h"
#include "support/console_text.h"
#include "support/pictures.h"
#include "support/viewer_session.h"

using namespace console;

namespace {

// The last line of the sky report for these parameters: the core's colour, printed as the
// report prints it.
std::string skyColorLine(float height, float elevation, float intensity) {
    const glm::vec3 sky = skyColor(height, elevation, intensity);
    char line[64];
    std::snprintf(line, sizeof line, "  %.2f %.2f %.2f\n", static_cast<double>(sky.r),
                  static_cast<double>(sky.g), static_cast<double>(sky.b));
    return line;
}

// The colours the documentation gives for these parameters, as the expected console text of
// the key sequences below prints them.
TEST(SkyReport, referenceColourMatchesTheDocumentedValues) {
    EXPECT_EQ(skyColorLine(5000, 0.5f, 0.8f), "  0.28 0.39 0.54\n");
    EXPECT_EQ(skyColorLine(0, 0.5f, 0.8f), "  0.50 0.69 0.91\n");
    EXPECT_EQ(skyColorLine(5000, 0.6f, 0.8f), "  0.27 0.39 0.54\n");
    EXPECT_EQ(skyColorLine(5000, 0.5f, 0), "  0.16 0.23 0.33\n");
    EXPECT_EQ(skyColorLine(0, 0, 1), "  0.89 0.74 0.73\n");
    EXPECT_EQ(skyColorLine(1000000, 0.5f, 0.8f), "  0.02 0.05 0.11\n");
}

// The expected console text of a key sequence, from the documented effect of each key.
class ExpectedConsole {
public:
    explicit ExpectedConsole(std::vector<std::string> programs) : programs_(std::move(programs)) {}

    void press(char key) {
        switch (key) {
            case 'w': case 'W':
                wireframe_ = !wireframe_;
                text_ << wireframe(wireframe_);
                return;
            case 'p': case 'P': report(); return;
            case 'h': height_ -= 500.0f; if (height_ < 0.0f) height_ = 0.0f; report(); return;
            case 'H': height_ += 500.0f; report(); return;
            case 'e': elevation_ -= 0.05f; if (elevation_ < 0.0f) elevation_ = 0.0f; report(); return;
            case 'E': elevation_ += 0.05f; report(); return;
            case 'i': intensity_ -= 0.05f; if (intensity_ < 0.0f) intensity_ = 0.0f; report(); return;
            case 'I': intensity_ += 0.05f; if (intensity_ > 1.0f) intensity_ = 1.0f; report(); return;
            default: break;
        }
        // Digits select among the programs that built, which are never more than the entries.
        if (key >= '1' && static_cast<size_t>(key - '1') < programs_.size()) {
            const size_t position = static_cast<size_t>(key - '1');
            text_ << shaderActivated(programs_[position]);
            if (position == 4) report();
        }
    }

    std::string text() const { return text_.str(); }

private:
    void report() {
        std::ostringstream parameters;
        parameters << "  height: " << height_ << "\n"
                   << "  sunElevation: " << elevation_ << "\n"
                   << "  sunIntensity: " << intensity_ << "\n";
        text_ << skyReport(parameters.str(), skyColorLine(height_, elevation_, intensity_));
    }

    std::vector<std::string> programs_;
    bool wireframe_ = false;
    float height_ = kStartSkyHeight, elevation_ = kStartSunElevation, intensity_ = kStartSunIntensity;
    std::ostringstream text_;
};

// What the viewer printed after its start-up (the current-shader line).
std::string afterStartup(const std::string& out) {
    const size_t current = out.find(kCurrentShader);
    if (current == std::string::npos) return "<no start-up in:\n" + out + ">";
    return out.substr(out.find('\n', current + 1) + 1);
}

struct KeySequence {
    const char* name;
    std::vector<std::string> removedShaders;
    std::string keys;  // each character one key press
};

void PrintTo(const KeySequence& c, std::ostream* os) { *os << c.name; }

class Keys : public ::testing::TestWithParam<KeySequence> {};

TEST_P(Keys, printTheirEffectLinesAndSkyReports) {
    const KeySequence& c = GetParam();
    ViewerSession viewer;
    for (const std::string& file : c.removedShaders) viewer.workDir().remove(file);
    viewer.workDir().write("cube.obj", kCube);
    viewer.start({"cube.obj"});
    ASSERT_TRUE(viewer.waitUntilReady()) << viewer.process().out() << viewer.process().err();

    ExpectedConsole expected(programsWithout(c.removedShaders));
    for (char k : c.keys) {
        ASSERT_TRUE(viewer.key(std::string(1, k)));
        expected.press(k);
    }
    // The last report line goes out with printf and shows up at the next flush: compare at exit.
    ASSERT_TRUE(viewer.key("Escape"));
    EXPECT_EQ(viewer.waitForExit(), 0);
    EXPECT_EQ(afterStartup(viewer.process().out()), expected.text());
}

INSTANTIATE_TEST_SUITE_P(
    Interaction, Keys,
    ::testing::Values(
        KeySequence{"digitsWireframeAndPrint", {}, "234511wWpPx60"},
        KeySequence{"heightStopsAtZeroAndRisesAgain", {}, "hhhhhhhhhhhH"},
        KeySequence{"elevationStepsAndIntensityStopsAtOne", {}, "eEiIIIIII"},
        KeySequence{"intensityAndElevationStopAtZero", {}, "iiiiiiiiiiiiiiii" "eeeeeeeeeee"},
        KeySequence{"skyMissingLeavesKeyFiveIdle", {kSkyFragmentFile}, "5431p"},
        KeySequence{"onlySkyBuiltIsKeyOne", {kSharedVertexFile}, "23451p"}),
    [](const auto& row) { return std::string(row.param.name); });

constexpr Milliseconds kPictureTimeout(15000);

std::optional<Image> waitForChange(ViewerSession& viewer, const Image& from) {
    return viewer.waitForPicture([&](const Image& now) { return now.rgb != from.rgb; }, kPictureTimeout);
}

// A viewer on the bundled torus, ready, with its first frame drawn.
struct TorusViewer {
    ViewerSession viewer;
    std::optional<std::string> model = readFile(std::string(MODEL_DIR) + "/torus.obj");
    std::optional<Image> first;

    // Without a window manager the window sits one pixel off the screen's top left corner,
    // where it cannot be photographed whole; it is moved to (0, windowTop) first.
    explicit TorusViewer(int windowTop = 0) {
        viewer.start({std::string(MODEL_DIR) + "/torus.obj"});
        if (!model || !viewer.waitUntilReady()) return;
        if (!viewer.x().xdotool({"windowmove", "--sync", viewer.window(), "0", std::to_string(windowTop)}))
            return;
        first = viewer.waitForPicture(isDrawnFrame, kPictureTimeout);
    }
    std::string startup() const {
        return kAllShadersBuilt + loaded(countStatements(*model, "v"), countStatements(*model, "f")) +
               ready(kCatalogue[0].name);
    }
    void escape() {
        ASSERT_TRUE(viewer.key("Escape"));
        EXPECT_EQ(viewer.waitForExit(), 0);
    }
};

constexpr int kLeftButton = 1;
constexpr int kRightButton = 3;

TEST(Interaction, leftDragTurnsTheModel) {
    TorusViewer t;
    ASSERT_TRUE(t.first) << t.viewer.process().out() << t.viewer.process().err();
    ASSERT_TRUE(t.viewer.drag(kLeftButton, 400, 300, 100, 0));
    EXPECT_TRUE(waitForChange(t.viewer, *t.first));
    t.escape();
    EXPECT_EQ(t.viewer.process().out(), t.startup()) << "dragging prints nothing";
}

// The picture after one right-button drag by dy pixels (down is positive).
std::optional<Image> afterRightDrag(int dy, size_t& startPixels) {
    // Room above the window, so that a long upward drag is not stopped by the screen's edge.
    TorusViewer t(400);
    if (!t.first) return std::nullopt;
    startPixels = modelPixels(*t.first);
    if (!t.viewer.drag(kRightButton, 400, 300, 0, dy)) return std::nullopt;
    auto image = waitForChange(t.viewer, *t.first);
    t.escape();
    return image;
}

TEST(Interaction, rightDragMovesTheCameraAndStopsAtTheSmallestDistance) {
    size_t startPixels = 0;
    const auto away = afterRightDrag(100, startPixels);
    ASSERT_TRUE(away);
    EXPECT_LT(modelPixels(*away), startPixels) << "moving away makes the model smaller";

    const auto closest = afterRightDrag(-300, startPixels);
    ASSERT_TRUE(closest);
    EXPECT_GT(modelPixels(*closest), startPixels) << "moving in makes the model larger";

    const auto further = afterRightDrag(-600, startPixels);
    ASSERT_TRUE(further);
    EXPECT_TRUE(further->rgb == closest->rgb) << "the camera comes no closer than distance 1";
}

TEST(Interaction, wireframeKeyTogglesLinesAndBack) {
    TorusViewer t;
    ASSERT_TRUE(t.first) << t.viewer.process().out() << t.viewer.process().err();

    ASSERT_TRUE(t.viewer.key("w"));
    ASSERT_TRUE(t.viewer.process().waitForStdout(kWireframeOn, kViewerTimeout));
    const auto lines = waitForChange(t.viewer, *t.first);
    ASSERT_TRUE(lines) << "lines look different from filled triangles";
    EXPECT_LT(modelPixels(*lines), modelPixels(*t.first));

    ASSERT_TRUE(t.viewer.key("W"));
    ASSERT_TRUE(t.viewer.process().waitForStdout(kWireframeOff, kViewerTimeout));
    EXPECT_TRUE(t.viewer.waitForPicture([&](const Image& now) { return now.rgb == t.first->rgb; },
                                        kPictureTimeout))
        << "filled triangles come back";

    t.escape();
    EXPECT_EQ(t.viewer.process().out(), t.startup() + kWireframeOn + kWireframeOff);
}

}  // namespace
