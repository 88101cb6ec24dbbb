// Scaling a picture by area averaging, one axis at a time, in whole numbers.
#include "launch/rgb_image.h"

#include <algorithm>
#include <cstdint>

namespace launch {

namespace {

constexpr int kChannels = 3;

// How much of each old pixel lies under new pixel `at` along one axis of `from` old and `to`
// new pixels. Measured in units of 1/`to` of an old pixel (1/`from` of a new one), so that every
// overlap is a whole number and those of one new pixel add up to `from`.
struct Span {
    int first = 0;                 // the first old pixel under it
    std::vector<uint32_t> weights;  // the overlap of each old pixel from `first` on
};

std::vector<Span> spans(int from, int to) {
    std::vector<Span> all(static_cast<size_t>(to));
    for (int at = 0; at < to; ++at) {
        const int64_t start = int64_t{at} * from, end = start + from;
        Span& span = all[static_cast<size_t>(at)];
        span.first = static_cast<int>(start / to);
        const int64_t past = (end + to - 1) / to;  // the first old pixel wholly after it
        span.weights.resize(static_cast<size_t>(past - span.first));
        for (int64_t old = span.first; old < past; ++old) {
            const int64_t overlap = std::min(end, (old + 1) * to) - std::max(start, old * to);
            span.weights[static_cast<size_t>(old - span.first)] = static_cast<uint32_t>(overlap);
        }
    }
    return all;
}

// Each row of `image` resampled to `width` pixels, unrounded: every value is a sum of weighted
// channel values whose weights add up to image.width.
std::vector<uint32_t> rowsResampled(const RgbImage& image, int width) {
    const std::vector<Span> across = spans(image.width, width);
    std::vector<uint32_t> rows(static_cast<size_t>(image.height) * width * kChannels);
    uint32_t* out = rows.data();
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* row = image.rgb.data() + y * image.rowBytes();
        for (const Span& span : across)
            for (int c = 0; c < kChannels; ++c) {
                uint32_t sum = 0;
                for (size_t k = 0; k < span.weights.size(); ++k)
                    sum += span.weights[k] * row[(span.first + k) * kChannels + c];
                *out++ = sum;
            }
    }
    return rows;
}

}  // namespace

Size scaledSize(int width, int height, int largerSide) {
    const int64_t larger = std::max(width, height), smaller = std::min(width, height);
    const int other =
        std::max<int>(1, static_cast<int>((smaller * largerSide + larger / 2) / larger));
    return width >= height ? Size{largerSide, other} : Size{other, largerSide};
}

RgbImage scaled(const RgbImage& image, Size size) {
    const std::vector<uint32_t> rows = rowsResampled(image, size.width);
    const std::vector<Span> down = spans(image.height, size.height);
    const uint64_t total = uint64_t{static_cast<unsigned>(image.width)} * image.height;
    const size_t rowValues = static_cast<size_t>(size.width) * kChannels;
    RgbImage out{size.width, size.height, std::vector<unsigned char>(size.height * rowValues)};
    unsigned char* pixel = out.rgb.data();
    for (const Span& span : down)
        for (size_t i = 0; i < rowValues; ++i) {
            uint64_t sum = 0;
            for (size_t k = 0; k < span.weights.size(); ++k)
                sum += uint64_t{span.weights[k]} * rows[(span.first + k) * rowValues + i];
            *pixel++ = static_cast<unsigned char>((sum + total / 2) / total);
        }
    return out;
}

}  // namespace launch
