// Reading the viewer's pictures: where the model is, how much of the window it covers, and
// whether two pictures differ.
#pragma once

#include <cstddef>

#include "support/x_server.h"

using Image = XServer::Image;

// The viewer's clear colour (0.1, 0.1, 0.15) as 8-bit channels.
constexpr unsigned char kClearRgb[3] = {26, 26, 38};

// Within 2 of the clear colour in each channel. llvmpipe writes it exactly; the margin only
// keeps the tests from depending on that.
bool isClearColour(const unsigned char* rgb);

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    double centreX() const { return (left + right) / 2.0; }
    double centreY() const { return (top + bottom) / 2.0; }
};

// The smallest box around every pixel that is not the clear colour.
Box modelBox(const Image& image);
// How many pixels are not the clear colour.
size_t modelPixels(const Image& image);
// How many pixels differ between two pictures of the same size (all of them if the sizes differ).
size_t differingPixels(const Image& a, const Image& b);
// The same, counting only pixels where some channel differs by more than `levels`.
size_t pixelsApart(const Image& a, const Image& b, int levels);
bool middleShowsModel(const Image& image);
// A frame has been drawn: the corner shows the clear colour and the model shows somewhere.
bool isDrawnFrame(const Image& image);
