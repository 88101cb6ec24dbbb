// Scaling a picture by area averaging: the sizes it picks and the pixels it averages.
#include <gtest/gtest.h>

#include <vector>

#include "launch/rgb_image.h"

namespace {

using launch::RgbImage;
using launch::Size;

RgbImage uniform(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    RgbImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i) image.rgb.insert(image.rgb.end(), {r, g, b});
    return image;
}

// Grey levels, one byte a pixel, made into RGB with the same level in each channel.
RgbImage grey(int width, int height, const std::vector<int>& levels) {
    RgbImage image{width, height, {}};
    for (int level : levels) {
        const auto v = static_cast<unsigned char>(level);
        image.rgb.insert(image.rgb.end(), {v, v, v});
    }
    return image;
}

std::vector<int> levels(const RgbImage& image) {
    std::vector<int> all;
    for (size_t i = 0; i < image.rgb.size(); i += 3) all.push_back(image.rgb[i]);
    return all;
}

struct SizeCase {
    int width, height, larger;
    int expectedWidth, expectedHeight;
};

TEST(PictureScale, largerSideTakesTheSizeAndTheOtherKeepsTheProportion) {
    const SizeCase cases[] = {
        {800, 600, 256, 256, 192}, {800, 600, 128, 128, 96},  {800, 600, 800, 800, 600},
        {800, 600, 1024, 1024, 768}, {600, 800, 256, 192, 256}, {300, 300, 100, 100, 100},
        {800, 600, 3, 3, 2},        // 2.25 rounds to 2
        {800, 600, 2, 2, 2},        // 1.5 rounds up
        {1000, 1, 10, 10, 1},       // never below one pixel
        {1, 1000, 4096, 4, 4096},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.larger));
        const Size size = launch::scaledSize(c.width, c.height, c.larger);
        EXPECT_EQ(size.width, c.expectedWidth);
        EXPECT_EQ(size.height, c.expectedHeight);
    }
}

TEST(PictureScale, uniformPictureStaysUniformAtEverySize) {
    const RgbImage image = uniform(800, 600, 26, 26, 38);
    for (const Size size : {Size{256, 192}, Size{7, 5}, Size{1, 1}, Size{800, 600}, Size{1031, 997}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const RgbImage out = launch::scaled(image, size);
        ASSERT_EQ(out.width, size.width);
        ASSERT_EQ(out.height, size.height);
        EXPECT_EQ(out.rgb, uniform(size.width, size.height, 26, 26, 38).rgb);
    }
}

TEST(PictureScale, checkerAveragesEachBlockAndTheChannelsApart) {
    // Halving a 4 × 2 picture averages each 2 × 2 block; the half rounds up.
    const RgbImage checker = grey(4, 2, {0, 255, 10, 20,
                                         255, 0, 30, 40});
    EXPECT_EQ(levels(launch::scaled(checker, {2, 1})), (std::vector<int>{128, 25}));
    RgbImage coloured{1, 2, {255, 0, 10, 0, 100, 20}};
    EXPECT_EQ(launch::scaled(coloured, {1, 1}).rgb, (std::vector<unsigned char>{128, 50, 15}));
}

TEST(PictureScale, newPixelsStraddlingOldOnesWeighEachByItsShare) {
    // Three pixels into two: each new one covers one and a half old ones.
    EXPECT_EQ(levels(launch::scaled(grey(3, 1, {0, 90, 180}), {2, 1})), (std::vector<int>{30, 150}));
    // Two into three: the middle one is half of each.
    EXPECT_EQ(levels(launch::scaled(grey(2, 1, {0, 90}), {3, 1})), (std::vector<int>{0, 45, 90}));
    // The same along the height.
    EXPECT_EQ(levels(launch::scaled(grey(1, 3, {0, 90, 180}), {1, 2})), (std::vector<int>{30, 150}));
}

TEST(PictureScale, theSameSizeGivesThePictureBack) {
    const RgbImage image = grey(3, 2, {1, 2, 3, 250, 251, 252});
    EXPECT_EQ(launch::scaled(image, {3, 2}).rgb, image.rgb);
}

}  // namespace
