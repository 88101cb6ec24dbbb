// The sky colour formula, checked against colours worked out apart from it, and its console
// report byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "app/controls.h"
#include "app/interaction_state.h"
#include "app/start_state.h"  // from tests/app, beside the key tests that share it
#include "render/sky_color.h"
#include "support/console_text.h"

namespace {

// Checks skyColor by near equality with colours worked out beforehand, and by bit equality where
// two inputs must clamp to the same value. The report tests go through printSkyColor instead,
// which takes no arguments: they set the globals skyHeight, sunElevation and sunIntensity, capture
// stdout and compare the text. Those globals outlive a test, so the SkyColor fixture puts the
// start values back before each one.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Stricter than ==: 0.0 and -0.0 count as different, and a NaN matches a NaN of the same bits. The
// messages print six digits by default, so a mismatch in the last bit can show two equal-looking
// numbers.
void expectSameBits(const glm::vec3& got, const glm::vec3& want) {
    EXPECT_TRUE(sameBits(got.r, want.r)) << got.r << " vs " << want.r;
    EXPECT_TRUE(sameBits(got.g, want.g)) << got.g << " vs " << want.g;
    EXPECT_TRUE(sameBits(got.b, want.b)) << got.b << " vs " << want.b;
}

// What printSkyColor writes; it mixes std::cout and printf, so stdout is captured at the file
// descriptor and flushed before reading.
std::string report() {
    testing::internal::CaptureStdout();
    printSkyColor();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Drops one trailing newline first, or the search from the end would find that one and return an
// empty string: "a\nb\n" gives "b". Takes its argument by value because it shortens it.
std::string lastLine(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);  // npos + 1 is 0: a single line
}

class SkyColor : public ::testing::Test {
protected:
    // Also runs before each SkyReportRows case, which inherits it, so a case may overwrite the
    // globals without restoring them.
    void SetUp() override { restoreStartState(); }
};

TEST_F(SkyColor, startValuesGiveTheKnownColour) {
    const glm::vec3 c = skyColor(5000.0f, 0.5f, 0.8f);
    EXPECT_NEAR(c.r, 0.2773944, 1e-6);
    EXPECT_NEAR(c.g, 0.3920844, 1e-6);
    EXPECT_NEAR(c.b, 0.5381420, 1e-6);
}

// The colour at inputs across the range, at its clamps and past them, worked out apart from the
// viewer's code: by the formula in double precision (python3), rounded to seven decimals. The
// float computation lies within a few float steps of these.
struct ColourRow {
    // Goes into the trace, so that a failure inside the loop names its row.
    const char* what;
    float height, elevation, intensity;
    double r, g, b;
};

// Rounding to seven decimals costs at most 5e-8, which leaves nearly all of the tolerance to float
// error: about sixteen float steps for a channel just below 1.
constexpr double kWorkedOutTolerance = 1e-6;

TEST_F(SkyColor, matchesColoursWorkedOutInDoublePrecision) {
    const ColourRow rows[] = {
        {"start values", 5000, 0.5f, 0.8f, 0.2773943, 0.3920844, 0.5381420},
        {"ground level", 0, 0.5f, 0.8f, 0.5032026, 0.6873953, 0.9121444},
        {"no sun", 5000, 0.5f, 0, 0.1608674, 0.2332334, 0.3254675},
        {"strongest glow", 0, 0, 1, 0.8911765, 0.7370588, 0.7311765},
        {"sun at the edge, full light", 0, 0.6f, 1, 0.5294118, 0.7411765, 1.0},
        {"blue 1.0027 clamped to 1", 0, 0.5f, 1, 0.5562092, 0.7573324, 1.0},
        {"height far past the scale", 1e6f, 0.5f, 0.8f, 0.0173203, 0.0519608, 0.1073856},
        {"negative height", -5000, 0.2f, 0.8f, 0.6961438, 0.7089029, 0.8013064},
        {"elevation past the edge", 5000, 10, 0.8f, 0.2661625, 0.3858953, 0.5385007},
        {"negative elevation", 5000, -0.2f, 0.8f, 0.4177929, 0.3742905, 0.4030489},
        {"intensity past one", 8000, 0.3f, 1.5f, 0.2709084, 0.3227962, 0.4082837},
        {"negative intensity", 8000, 0.3f, -0.5f, 0.1139348, 0.1704159, 0.2445990},
        {"midway", 12000, 0.15f, 0.25f, 0.1039324, 0.1370720, 0.1911975},
    };
    for (const ColourRow& row : rows) {
        SCOPED_TRACE(row.what);
        const glm::vec3 c = skyColor(row.height, row.elevation, row.intensity);
        EXPECT_NEAR(c.r, row.r, kWorkedOutTolerance);
        EXPECT_NEAR(c.g, row.g, kWorkedOutTolerance);
        EXPECT_NEAR(c.b, row.b, kWorkedOutTolerance);
    }
}

// The expected colourLine keeps the two leading spaces but has no newline, since lastLine removes
// it.
struct ReportRow {
    const char* name;
    float height, elevation, intensity;
    const char* colourLine;
};
// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be shown as
// the raw bytes of the struct, pointers included.
void PrintTo(const ReportRow& row, std::ostream* os) { *os << row.name; }

class SkyReportRows : public SkyColor, public ::testing::WithParamInterface<ReportRow> {};

TEST_P(SkyReportRows, printTheColourWithTwoDecimals) {
    const ReportRow& row = GetParam();
    // SetUp has already run here, so these values replace the start values and are what the report
    // prints from.
    skyHeight = row.height;
    sunElevation = row.elevation;
    sunIntensity = row.intensity;
    EXPECT_EQ(lastLine(report()), row.colourLine);
}

// The lines are the colours of the table above rounded to two decimals: at ground level 0.5032026,
// 0.6873953 and 0.9121444 become 0.50, 0.69 and 0.91. SunAtEdge matches the table's row with
// elevation 10, because elevations past 0.6 give the edge's colour.
INSTANTIATE_TEST_SUITE_P(
    Rows, SkyReportRows,
    ::testing::Values(ReportRow{"GroundLevel", 0, 0.5f, 0.8f, "  0.50 0.69 0.91"},
                      ReportRow{"SunAtEdge", 5000, 0.6f, 0.8f, "  0.27 0.39 0.54"},
                      ReportRow{"NoSun", 5000, 0.5f, 0, "  0.16 0.23 0.33"},
                      ReportRow{"StrongestGlow", 0, 0, 1, "  0.89 0.74 0.73"},
                      ReportRow{"ExponentialUnderflows", 1e6f, 0.5f, 0.8f, "  0.02 0.05 0.11"}));

// Exact equality is fair here because, once the elevation is clamped, both calls do the same
// arithmetic. 0.6000001f is the next float after 0.6f, so a limit set even slightly too high would
// show.
TEST_F(SkyColor, elevationsAboveTheEdgeBehaveLikeTheEdge) {
    for (float h : {0.0f, 5000.0f})
        for (float i : {0.3f, 0.8f, 1.0f})
            for (float e : {0.6000001f, 0.65f, 1.0f, 10.0f, 1e9f}) {
                SCOPED_TRACE(testing::Message() << h << " " << e << " " << i);
                expectSameBits(skyColor(h, e, i), skyColor(h, 0.6f, i));
            }
}

// The values just outside and far outside the range must both land on the limit: 1.5 and 100 on 1,
// and -0.3 on 0. Each is tried with several elevations and heights, so the clamp can't depend on
// the other inputs.
TEST_F(SkyColor, intensityOutsideZeroToOneIsClamped) {
    for (float e : {0.0f, 0.5f, 0.6f})
        for (float h : {0.0f, 5000.0f}) {
            SCOPED_TRACE(testing::Message() << h << " " << e);
            expectSameBits(skyColor(h, e, 1.5f), skyColor(h, e, 1.0f));
            expectSameBits(skyColor(h, e, 100.0f), skyColor(h, e, 1.0f));
            expectSameBits(skyColor(h, e, -0.3f), skyColor(h, e, 0.0f));
        }
}

TEST_F(SkyColor, negativeHeightCountsAsGroundLevel) {
    for (float h : {-1.0f, -5000.0f, -1e6f})
        for (float e : {0.0f, 0.5f})
            expectSameBits(skyColor(h, e, 0.8f), skyColor(0.0f, e, 0.8f));
}

TEST_F(SkyColor, reportOfTheStartValuesByteForByte) {
    const std::string expected = console::skyReport(
        "  height: 5000\n  sunElevation: 0.5\n  sunIntensity: 0.8\n", "  0.28 0.39 0.54\n");
    EXPECT_EQ(report(), expected);
    // Catches formatting state that the first call might leave on std::cout, such as a fixed
    // precision, which would change how the parameters print the next time.
    EXPECT_EQ(report(), expected) << "a second call must print the same";
    // Printing must leave the parameters as they were. Exact comparison works because the start
    // values are these same float literals.
    EXPECT_EQ(skyHeight, 5000.0f);
    EXPECT_EQ(sunElevation, 0.5f);
    EXPECT_EQ(sunIntensity, 0.8f);
}

TEST_F(SkyColor, reportPrintsParametersInShortestDefaultForm) {
    // A default stream shows six significant digits. One million needs seven, so it turns to
    // exponent form, while 5000 prints in full.
    skyHeight = 1e6f;
    EXPECT_NE(report().find("\n  height: 1e+06\n"), std::string::npos);

    restoreStartState();
    // Fourteen presses take the intensity from 0.8 to about 0.1, or 0.05 a press. The rounding
    // errors of the repeated float subtraction add up, so six digits show 0.0999999 and not 0.1.
    for (int n = 0; n < 14; ++n) applyKey('i', 5);
    EXPECT_NE(report().find("\n  sunIntensity: 0.0999999\n"), std::string::npos);
}

}  // namespace
