// The Sky program and the console preview agree: a surface facing straight up shows the colour
// that the sky report prints for the same parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "support/console_text.h"
#include "support/pictures.h"
#include "support/viewer_session.h"

namespace {

// A square facing the camera and filling the middle of the window, whose normals all point up:
// the Sky program shades it as a surface facing the sky.
const std::string kUpFacingSquare =
    "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
    "vn 0 1 0\n"
    "f 1//1 2//1 3//1 4//1\n";

using console::kSkySelected;
const std::string& kResultLine = console::kSkyResultLine;

// The printed colour has two decimals and the pixel eight bits: 0.005 + 0.5/255 apart at most.
constexpr double kTolerance = 2.0 / 255.0;

struct Rgb {
    double r = -1, g = -1, b = -1;
};

// The colour of the last report before the last selection line: printf writes the colour
// line, which reaches the pipe only with the next line that std::endl flushes.
bool colourBeforeLastSelection(const std::string& out, Rgb& colour) {
    const size_t selected = out.rfind(kSkySelected);
    if (selected == std::string::npos) return false;
    const size_t result = out.rfind(kResultLine, selected);
    if (result == std::string::npos) return false;
    const std::string line = out.substr(result + kResultLine.size(), selected - result - kResultLine.size());
    return std::sscanf(line.c_str(), "  %lf %lf %lf", &colour.r, &colour.g, &colour.b) == 3;
}

bool closeTo(const unsigned char* pixel, const Rgb& c) {
    return std::fabs(pixel[0] / 255.0 - c.r) <= kTolerance && std::fabs(pixel[1] / 255.0 - c.g) <= kTolerance &&
           std::fabs(pixel[2] / 255.0 - c.b) <= kTolerance;
}

struct SkyCase {
    const char* name;
    std::string keys;  // sky keys pressed after selecting the Sky program
};

void PrintTo(const SkyCase& c, std::ostream* os) { *os << c.name; }

class SkyAgreement : public testing::TestWithParam<SkyCase> {};

TEST_P(SkyAgreement, upFacingSurfaceShowsThePrintedColour) {
    ViewerSession viewer;
    viewer.workDir().write("square.obj", kUpFacingSquare);
    viewer.start({"square.obj"});
    ASSERT_TRUE(viewer.waitUntilReady()) << viewer.process().out() << viewer.process().err();
    ASSERT_TRUE(viewer.keyAndWaitFor("5", kSkySelected));
    for (char k : GetParam().keys) ASSERT_TRUE(viewer.key(std::string(1, k)));
    // Selecting Sky again, after a preview, flushes that preview's colour line.
    ASSERT_TRUE(viewer.key("p"));
    ASSERT_TRUE(viewer.keyAndWaitFor("5", kSkySelected));

    Rgb printed;
    ASSERT_TRUE(colourBeforeLastSelection(viewer.process().out(), printed)) << viewer.process().out();
    unsigned char seen[3] = {0, 0, 0};
    const auto picture = viewer.waitForPicture([&](const Image& image) {
        const unsigned char* middle = image.at(image.width / 2, image.height / 2);
        std::copy(middle, middle + 3, seen);
        return closeTo(middle, printed);
    });
    EXPECT_TRUE(picture) << "printed " << printed.r << " " << printed.g << " " << printed.b << ", drawn "
                         << int(seen[0]) << " " << int(seen[1]) << " " << int(seen[2]);

    ASSERT_TRUE(viewer.key("Escape"));
    EXPECT_EQ(viewer.waitForExit(), 0);
    EXPECT_EQ(viewer.process().err(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sky, SkyAgreement,
    testing::Values(SkyCase{"startValues", ""},
                    SkyCase{"heightZero", std::string(10, 'h')},
                    SkyCase{"elevationAtTheEdge", "EE"},
                    SkyCase{"intensityZero", std::string(16, 'i')},
                    SkyCase{"strongestGlow", std::string(10, 'h') + std::string(10, 'e') + "IIII"}),
    [](const testing::TestParamInfo<SkyCase>& c) { return std::string(c.param.name); });

}  // namespace
