// The frame's matrices as points see them: the turn order of the model matrix, the camera
// distance, the field of view, the depth range and the aspect ratio kept across resizes.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "render/frame_matrices.h"

namespace {

constexpr float kTolerance = 1e-5f;
const float kHalfViewTangent = std::tan(glm::radians(22.5f));

void expectNear(const glm::vec3& got, const glm::vec3& want) {
    EXPECT_NEAR(got.x, want.x, kTolerance);
    EXPECT_NEAR(got.y, want.y, kTolerance);
    EXPECT_NEAR(got.z, want.z, kTolerance);
}

// A point through a matrix, divided by w.
glm::vec3 transformed(const glm::mat4& m, const glm::vec3& p) {
    const glm::vec4 q = m * glm::vec4(p, 1.0f);
    return glm::vec3(q) / q.w;
}

struct TurnCase {
    const char* name;
    float rotationX, rotationY;
    glm::vec3 point, turned;
};
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class ModelTurn : public testing::TestWithParam<TurnCase> {};

TEST_P(ModelTurn, turnsAboutTheModelsUpAxisFirstThenTheScreensHorizontal) {
    const TurnCase& c = GetParam();
    expectNear(transformed(frameMatrices(c.rotationX, c.rotationY, 5.0f, kStartAspect).model, c.point),
               c.turned);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, ModelTurn,
    testing::Values(TurnCase{"none", 0, 0, {1, 2, 3}, {1, 2, 3}},
                    TurnCase{"rightDragTurnsPlusXAway", 0, 90, {1, 0, 0}, {0, 0, -1}},
                    TurnCase{"downDragTurnsPlusYTowardsTheCamera", 90, 0, {0, 1, 0}, {0, 0, 1}},
                    // About Y to -Z first, then about X up to +Y; the other order would leave -Z.
                    TurnCase{"bothInThatOrder", 90, 90, {1, 0, 0}, {0, 1, 0}},
                    TurnCase{"fullTurnsAreNotWrappedAway", 360, 720, {1, 2, 3}, {1, 2, 3}}),
    [](const testing::TestParamInfo<TurnCase>& c) { return std::string(c.param.name); });

TEST(FrameMatrices, viewMovesTheWorldAwayByTheZoom) {
    for (float zoom : {1.0f, 5.0f, 42.5f}) {
        SCOPED_TRACE(zoom);
        expectNear(transformed(frameMatrices(30, 40, zoom, kStartAspect).view, {0, 0, 0}), {0, 0, -zoom});
        expectNear(transformed(frameMatrices(30, 40, zoom, kStartAspect).view, {1, 2, 3}), {1, 2, 3 - zoom});
    }
}

// Points on the edges of the view land on the edges of the screen: 45 degrees from top to
// bottom, the aspect ratio wider from side to side, depth -1 at the near plane and 1 at the far.
TEST(FrameMatrices, projectionSpansFortyFiveDegreesAndTheAspectFromNearToFar) {
    for (float aspect : {kStartAspect, 8.0f / 3.0f, 0.5f}) {
        SCOPED_TRACE(aspect);
        const glm::mat4 projection = frameMatrices(0, 0, 5, aspect).projection;
        const float distance = 5.0f;
        const float top = distance * kHalfViewTangent;
        expectNear(transformed(projection, {0, top, -distance}), {0, 1, transformed(projection, {0, 0, -distance}).z});
        EXPECT_NEAR(transformed(projection, {top * aspect, 0, -distance}).x, 1.0f, kTolerance);
        EXPECT_NEAR(transformed(projection, {0, 0, -0.1f}).z, -1.0f, kTolerance);
        EXPECT_NEAR(transformed(projection, {0, 0, -100.0f}).z, 1.0f, 1e-4f);
    }
}

// The projection of the first frame, in the 800 x 600 window the viewer opens, entry for entry
// against glFrustum's form of a 45-degree perspective worked out by hand (python3, double
// precision): f = 1 / tan(22.5 degrees), near 0.1, far 100. glm stores columns first.
TEST(FrameMatrices, startAspectIsTheStartWindows) {
    constexpr double f = 2.414213562373095;
    const double want[4][4] = {{f / (800.0 / 600.0), 0, 0, 0},
                               {0, f, 0, 0},
                               {0, 0, -1.002002002002002, -1},
                               {0, 0, -0.20020020020020018, 0}};
    const glm::mat4 projection = frameMatrices(0, 0, 5, kStartAspect).projection;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(projection[column][row], want[column][row], kTolerance) << column << row;
    EXPECT_EQ(aspectAfterResize(kStartWindowWidth, kStartWindowHeight, 1.0f), kStartAspect);
}

TEST(FrameMatrices, resizeTakesTheNewRatioAndKeepsTheOldOneForNoHeight) {
    EXPECT_EQ(aspectAfterResize(1600, 600, kStartAspect), 1600.0f / 600.0f);
    EXPECT_EQ(aspectAfterResize(300, 600, kStartAspect), 0.5f);
    EXPECT_EQ(aspectAfterResize(800, 0, 2.5f), 2.5f);
    EXPECT_EQ(aspectAfterResize(0, 0, 2.5f), 2.5f);
    EXPECT_EQ(aspectAfterResize(0, 600, 2.5f), 0.0f);
}

}  // namespace
