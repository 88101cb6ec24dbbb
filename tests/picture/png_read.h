// Reading a PNG file back, through libpng, for the tests of the pictures the library writes.
#pragma once

#include <optional>
#include <string>

#include "launch/rgb_image.h"

// The file's pixels as 8-bit RGB, the top row first; nullopt when libpng cannot read it.
// `bitDepth` and `colourType` (when not null) get what the file's header says.
std::optional<launch::RgbImage> readPng(const std::string& path, int* bitDepth = nullptr,
                                        int* colourType = nullptr);
