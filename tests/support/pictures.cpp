// Reading the viewer's pictures.
#include "support/pictures.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The bound is inclusive: with a clear colour of 26, 26, 38, a red of 24 to 28 or a blue of 36 to
// 40 still counts as clear.
constexpr int kClearTolerance = 2;

}  // namespace

bool isClearColour(const unsigned char* rgb) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(rgb[c] - kClearRgb[c]) > kClearTolerance) return false;
    return true;
}

Box modelBox(const Image& image) {
    // The edges start inside out, so the first model pixel sets all four. If there is none, right
    // stays at -1, below left, and the box is empty().
    Box box{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (isClearColour(image.at(x, y))) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

size_t modelPixels(const Image& image) {
    size_t count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) count += isClearColour(image.at(x, y)) ? 0 : 1;
    return count;
}

size_t differingPixels(const Image& a, const Image& b) { return pixelsApart(a, b, 0); }

size_t pixelsApart(const Image& a, const Image& b, int levels) {
    // Sizes are compared first because the loop below walks both buffers with one index. The
    // larger area is returned, so 4x4 against 2x3 gives 16.
    if (a.width != b.width || a.height != b.height) return static_cast<size_t>(std::max(a.width * a.height, b.width * b.height));
    size_t count = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        bool apart = false;
        for (size_t c = 0; c < 3; ++c) apart = apart || std::abs(a.rgb[i + c] - b.rgb[i + c]) > levels;
        count += apart ? 1 : 0;
    }
    return count;
}

bool middleShowsModel(const Image& image) {
    return !isClearColour(image.at(image.width / 2, image.height / 2));
}

bool isDrawnFrame(const Image& image) {
    // The width is tested first, as at(0, 0) on an empty image would index an empty vector.
    return image.width > 0 && isClearColour(image.at(0, 0)) && modelPixels(image) > 0;
}
