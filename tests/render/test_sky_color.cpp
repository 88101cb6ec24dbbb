// The sky colour formula, checked to the bit against a step-by-step recomputation, and its
// console report byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/interaction_state.h"
#include "render/sky_color.h"
#include "app/start_state.h"  // from tests/app, beside the key tests that share it

namespace {

struct Rgb {
    float r, g, b;
};

// The formula again, one single-precision operation at a time in its fixed order and
// grouping, without glm, so that a slip in either copy shows up as a bit difference.
Rgb recomputed(float height, float elevation, float intensity) {
    auto clamp01 = [](float v) { return std::min(std::max(v, 0.0f), 1.0f); };
    auto mix = [](float x, float y, float a) { return x * (1.0f - a) + y * a; };
    const float highSky[3] = {5.0f / 255.0f, 15.0f / 255.0f, 31.0f / 255.0f};
    const float lowSky[3] = {135.0f / 255.0f, 189.0f / 255.0f, 255.0f / 255.0f};
    const float highSun[3] = {255.0f / 255.0f, 242.0f / 255.0f, 217.0f / 255.0f};
    const float lowSun[3] = {255.0f / 255.0f, 140.0f / 255.0f, 77.0f / 255.0f};

    const float heightFactor = clamp01(expf((-height) / 8000.0f));
    const float u = clamp01((elevation - 0.0f) / (0.6f - 0.0f));
    const float elevationFactor = u * u * (3.0f - 2.0f * u);
    const float clampedIntensity = clamp01(intensity);
    const float glowAmount = ((1.0f - elevationFactor) * (clampedIntensity * 0.6f)) * heightFactor;
    const float lightFactor = ((0.45f * clampedIntensity) * elevationFactor) + 0.55f;
    float out[3];
    for (int c = 0; c < 3; ++c) {
        const float base = mix(highSky[c], lowSky[c], heightFactor);
        const float sun = mix(lowSun[c], highSun[c], elevationFactor);
        const float glow = glowAmount * sun;
        const float lit = base * lightFactor;
        out[c] = clamp01(lit + glow);
    }
    return {out[0], out[1], out[2]};
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectSameBits(const glm::vec3& got, const Rgb& want) {
    EXPECT_TRUE(sameBits(got.r, want.r)) << got.r << " vs " << want.r;
    EXPECT_TRUE(sameBits(got.g, want.g)) << got.g << " vs " << want.g;
    EXPECT_TRUE(sameBits(got.b, want.b)) << got.b << " vs " << want.b;
}

void expectSameBits(const glm::vec3& got, const glm::vec3& want) {
    expectSameBits(got, Rgb{want.r, want.g, want.b});
}

// What printSkyColor writes; it mixes std::cout and printf, so stdout is captured at the file
// descriptor and flushed before reading.
std::string report() {
    testing::internal::CaptureStdout();
    printSkyColor();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string lastLine(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);  // npos + 1 is 0: a single line
}

class SkyColor : public ::testing::Test {
protected:
    void SetUp() override { restoreStartState(); }
};

TEST_F(SkyColor, startValuesGiveTheKnownColour) {
    const glm::vec3 c = skyColor(5000.0f, 0.5f, 0.8f);
    EXPECT_NEAR(c.r, 0.2773944, 1e-6);
    EXPECT_NEAR(c.g, 0.3920844, 1e-6);
    EXPECT_NEAR(c.b, 0.5381420, 1e-6);
}

// A dense grid over the reachable range, plus values past the bounds on every side: rounding
// differences from another order or grouping only show up for some inputs.
TEST_F(SkyColor, matchesTheStepByStepRecomputationToTheBit) {
    std::vector<float> heights = {-1000.0f, 1e6f}, elevations = {-0.2f, 0.65f, 2.0f},
                       intensities = {-0.5f, 1.5f};
    for (int n = 0; n <= 40; ++n) heights.push_back(n * 500.0f);
    for (int n = 0; n <= 28; ++n) elevations.push_back(n * 0.025f);
    for (int n = 0; n <= 20; ++n) intensities.push_back(n * 0.05f);
    int mismatches = 0;
    for (float h : heights)
        for (float e : elevations)
            for (float i : intensities) {
                const glm::vec3 got = skyColor(h, e, i);
                const Rgb want = recomputed(h, e, i);
                if (sameBits(got.r, want.r) && sameBits(got.g, want.g) && sameBits(got.b, want.b))
                    continue;
                if (++mismatches <= 5)
                    ADD_FAILURE() << "height " << h << " elevation " << e << " intensity " << i;
            }
    EXPECT_EQ(mismatches, 0);
}

struct ReportRow {
    const char* name;
    float height, elevation, intensity;
    const char* colourLine;
};
void PrintTo(const ReportRow& row, std::ostream* os) { *os << row.name; }

class SkyReportRows : public SkyColor, public ::testing::WithParamInterface<ReportRow> {};

TEST_P(SkyReportRows, printTheColourWithTwoDecimals) {
    const ReportRow& row = GetParam();
    skyHeight = row.height;
    sunElevation = row.elevation;
    sunIntensity = row.intensity;
    EXPECT_EQ(lastLine(report()), row.colourLine);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SkyReportRows,
    ::testing::Values(ReportRow{"GroundLevel", 0, 0.5f, 0.8f, "  0.50 0.69 0.91"},
                      ReportRow{"SunAtEdge", 5000, 0.6f, 0.8f, "  0.27 0.39 0.54"},
                      ReportRow{"NoSun", 5000, 0.5f, 0, "  0.16 0.23 0.33"},
                      ReportRow{"StrongestGlow", 0, 0, 1, "  0.89 0.74 0.73"},
                      ReportRow{"ExponentialUnderflows", 1e6f, 0.5f, 0.8f, "  0.02 0.05 0.11"}));

TEST_F(SkyColor, elevationsAboveTheEdgeBehaveLikeTheEdge) {
    for (float h : {0.0f, 5000.0f})
        for (float i : {0.3f, 0.8f, 1.0f})
            for (float e : {0.6000001f, 0.65f, 1.0f, 10.0f, 1e9f}) {
                SCOPED_TRACE(testing::Message() << h << " " << e << " " << i);
                expectSameBits(skyColor(h, e, i), skyColor(h, 0.6f, i));
            }
}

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
    const std::string expected =
        "\n=== ЦВЕТ НЕБА ===\n"
        "Параметры:\n"
        "  height: 5000\n"
        "  sunElevation: 0.5\n"
        "  sunIntensity: 0.8\n"
        "Результат (RGB):\n"
        "  0.28 0.39 0.54\n";
    EXPECT_EQ(report(), expected);
    EXPECT_EQ(report(), expected) << "a second call must print the same";
    EXPECT_EQ(skyHeight, 5000.0f);
    EXPECT_EQ(sunElevation, 0.5f);
    EXPECT_EQ(sunIntensity, 0.8f);
}

TEST_F(SkyColor, reportPrintsParametersInShortestDefaultForm) {
    skyHeight = 1e6f;
    EXPECT_NE(report().find("\n  height: 1e+06\n"), std::string::npos);

    restoreStartState();
    for (int n = 0; n < 14; ++n) applyKey('i', 5);
    EXPECT_NE(report().find("\n  sunIntensity: 0.0999999\n"), std::string::npos);
}

}  // namespace
