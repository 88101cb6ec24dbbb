// A picture as rows of 8-bit RGB pixels, and its scaling to a smaller or larger size by
// averaging the area each new pixel covers. Needs no GL and does no input or output.
#pragma once

#include <cstddef>
#include <vector>

namespace launch {

// `width` × `height` pixels, the top row first, three bytes (red, green, blue) each, with no
// padding between rows.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    size_t rowBytes() const { return static_cast<size_t>(width) * 3; }
};

// The size of `image` scaled so that its larger side is `largerSide` pixels and the other keeps
// the proportion, rounded to the nearest pixel and at least one: 800 × 600 at 256 is 256 × 192.
struct Size {
    int width = 0;
    int height = 0;
};
Size scaledSize(int width, int height, int largerSide);

// `image` resampled to `size`: each new pixel is the average of the old pixels under it, each
// weighted by how much of it lies there, rounded once at the end; so a uniform picture stays
// uniform, and halving a picture averages each 2 × 2 block. Enlarging repeats pixels, blending
// only where a new pixel straddles two old ones. `image` must not be empty, nor `size` have a
// side below 1.
RgbImage scaled(const RgbImage& image, Size size);

}  // namespace launch
