// Pictures of the real viewer: the clear colour, the model's place and size on the screen,
// what each program and the wireframe key change, and proportions kept in a wider window.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "support/catalogue.h"
#include "support/console_text.h"
#include "support/pictures.h"
#include "support/viewer_session.h"

namespace {

// Corners at +-1 on every axis: seen from the camera on +Z, four lit faces around a near apex,
// and a square outline whose corners lie in the plane z = 0.
const std::string kOctahedron =
    "v -1 0 0\nv 1 0 0\nv 0 -1 0\nv 0 1 0\nv 0 0 1\nv 0 0 -1\n"
    "f 1 3 5\nf 3 2 5\nf 2 4 5\nf 4 1 5\n"
    "f 3 1 6\nf 2 3 6\nf 4 2 6\nf 1 4 6\n";

// Half the width, in pixels, that one unit at the camera's distance 5 covers in an 800 x 600
// window: a 45 degree vertical view spans 2 * 5 * tan(22.5 degrees) units over 600 pixels.
const double kUnitPixels = 300.0 / (5.0 * std::tan(22.5 * M_PI / 180.0));

class Frames : public testing::Test {
protected:
    void SetUp() override {
        viewer_.workDir().write("octahedron.obj", kOctahedron);
        viewer_.start({"octahedron.obj"});
        ASSERT_TRUE(viewer_.waitUntilReady()) << viewer_.process().out() << viewer_.process().err();
        auto first = viewer_.waitForPicture(middleShowsModel);
        ASSERT_TRUE(first) << "no frame showing the model was drawn";
        first_ = *first;
    }

    // Waits for a frame that differs from `before`.
    std::optional<Image> nextPicture(const Image& before) {
        return viewer_.waitForPicture([&](const Image& now) { return differingPixels(now, before) > 0; });
    }

    ViewerSession viewer_;
    Image first_;
};

TEST_F(Frames, clearColourSurroundsTheModelDrawnInTheMiddleAtItsProjectedSize) {
    const Image& image = first_;
    ASSERT_EQ(image.width, 800);
    ASSERT_EQ(image.height, 600);
    for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}}) {
        const unsigned char* p = image.at(x, y);
        EXPECT_EQ(std::vector<int>(p, p + 3), std::vector<int>(kClearRgb, kClearRgb + 3)) << x << "," << y;
    }
    const Box box = modelBox(image);
    ASSERT_FALSE(box.empty());
    EXPECT_NEAR(box.centreX(), 399.5, 2.0);
    EXPECT_NEAR(box.centreY(), 299.5, 2.0);
    EXPECT_NEAR(box.width(), 2 * kUnitPixels, 4.0);
    EXPECT_NEAR(box.height(), 2 * kUnitPixels, 4.0);
}

TEST_F(Frames, everyProgramDrawsTheSameModelItsOwnWay) {
    std::vector<Image> pictures = {first_};
    for (size_t position = 1; position < std::size(kCatalogue); ++position) {
        const std::string name = kCatalogue[position].name;
        SCOPED_TRACE(name);
        ASSERT_TRUE(viewer_.keyAndWaitFor(std::to_string(position + 1), console::shaderActivated(name)));
        auto picture = nextPicture(pictures.back());
        ASSERT_TRUE(picture) << "the picture did not change";
        pictures.push_back(*picture);
    }
    const Box outline = modelBox(first_);
    const size_t area = modelPixels(first_);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Box box = modelBox(pictures[i]);
        EXPECT_NEAR(box.left, outline.left, 1) << "program " << i + 1;
        EXPECT_NEAR(box.right, outline.right, 1) << "program " << i + 1;
        EXPECT_NEAR(box.top, outline.top, 1) << "program " << i + 1;
        EXPECT_NEAR(box.bottom, outline.bottom, 1) << "program " << i + 1;
        for (size_t j = 0; j < i; ++j)
            EXPECT_GT(differingPixels(pictures[i], pictures[j]), area / 10)
                << "programs " << j + 1 << " and " << i + 1 << " look alike";
    }

    ASSERT_TRUE(viewer_.keyAndWaitFor("1", console::shaderActivated(kCatalogue[0].name)));
    auto back = nextPicture(pictures.back());
    ASSERT_TRUE(back);
    EXPECT_EQ(differingPixels(*back, first_), 0u) << "the first program draws differently the second time";
}

TEST_F(Frames, wireframeKeyDrawsOnlyTheEdgesAndBack) {
    ASSERT_TRUE(viewer_.keyAndWaitFor("w", console::kWireframeOn));
    auto lines = nextPicture(first_);
    ASSERT_TRUE(lines);
    EXPECT_LT(modelPixels(*lines), modelPixels(first_) / 2);
    const Box filled = modelBox(first_), edges = modelBox(*lines);
    EXPECT_NEAR(edges.width(), filled.width(), 3);
    EXPECT_NEAR(edges.height(), filled.height(), 3);
    EXPECT_TRUE(isClearColour(lines->at(lines->width / 2 + 40, lines->height / 2 + 10)))
        << "the inside of a face is still filled";

    ASSERT_TRUE(viewer_.keyAndWaitFor("w", console::kWireframeOff));
    auto back = nextPicture(*lines);
    ASSERT_TRUE(back);
    EXPECT_EQ(differingPixels(*back, first_), 0u);
}

TEST_F(Frames, widerWindowShowsTheModelUnstretched) {
    const Box before = modelBox(first_);
    ASSERT_TRUE(viewer_.x().xdotool({"windowsize", viewer_.window(), "1600", "600"}));
    auto wide = viewer_.waitForPicture([](const Image& now) {
        const Box box = modelBox(now);
        return now.width == 1600 && now.height == 600 && !box.empty() && std::abs(box.centreX() - 799.5) <= 3;
    });
    ASSERT_TRUE(wide) << "no frame was drawn across the resized window";
    const Box after = modelBox(*wide);
    EXPECT_NEAR(after.centreY(), 299.5, 2.0);
    EXPECT_NEAR(after.height(), before.height(), before.height() * 0.03);
    const double ratioBefore = double(before.width()) / before.height();
    const double ratioAfter = double(after.width()) / after.height();
    EXPECT_NEAR(ratioAfter, ratioBefore, ratioBefore * 0.03) << "the model is stretched";
    for (auto [x, y] : {std::pair{1599, 0}, {1599, 599}, {0, 599}})
        EXPECT_TRUE(isClearColour(wide->at(x, y))) << "the frame does not cover " << x << "," << y;
}

TEST(EmptyFrames, modelWithoutTrianglesShowsOnlyTheClearColour) {
    ViewerSession viewer;
    viewer.workDir().write("flat.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\nf 3\n");
    viewer.start({"flat.obj"});
    ASSERT_TRUE(viewer.waitUntilReady()) << viewer.process().out() << viewer.process().err();
    // The window holds no clear colour at all until the first frame is drawn into it.
    const auto frame = viewer.waitForPicture([](const Image& now) { return modelPixels(now) == 0; });
    EXPECT_TRUE(frame) << "the frame shows something besides the clear colour";
}

}  // namespace
