// Reading a PNG back with libpng's simplified API, and its header with the full one.
#include "picture/png_read.h"

#include <png.h>

#include <cstdio>

namespace {

// The header's bit depth and colour type; false when the file is no PNG.
bool readHeader(const std::string& path, int& bitDepth, int& colourType) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, in);
        png_read_info(png, info);
        bitDepth = png_get_bit_depth(png, info);
        colourType = png_get_color_type(png, info);
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return ok;
}

}  // namespace

std::optional<launch::RgbImage> readPng(const std::string& path, int* bitDepth, int* colourType) {
    int depth = 0, type = 0;
    if (!readHeader(path, depth, type)) return std::nullopt;
    if (bitDepth) *bitDepth = depth;
    if (colourType) *colourType = type;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    png.format = PNG_FORMAT_RGB;
    launch::RgbImage image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}
