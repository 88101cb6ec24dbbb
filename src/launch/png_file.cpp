// PNG files through libpng's simplified API, which reports failures by its return value.
#include "launch/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace launch {

namespace {

constexpr mode_t kNewFileMode = 0666;  // the umask takes its share when the file is created
constexpr int kNameAttempts = 100;     // fresh names tried before giving up on EEXIST

// A new, hidden name in the folder of `path`: ".<file name>.<pid>.<n>.tmp".
std::string temporaryBeside(const std::string& path, int attempt) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameStart) + "." + path.substr(nameStart) + "." +
           std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
}

// Creates a temporary file beside `path`; its descriptor, or -1 with errno set.
int createBeside(const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary = temporaryBeside(path, attempt);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// libpng's message when it gives up, told apart by the one failure it names itself.
int libpngError(const png_image& png) {
    return std::strstr(png.message, "memory") ? ENOMEM : EIO;
}

// Writes the PNG into `out` and closes it. False with errno set when any of that fails.
bool writeAndClose(FILE* out, const RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    errno = 0;
    const bool written = png_image_write_to_stdio(&png, out, 0, image.rgb.data(),
                                                  static_cast<png_int_32>(image.rowBytes()),
                                                  nullptr) != 0;
    const int writeError = errno != 0 ? errno : libpngError(png);
    png_image_free(&png);
    // fclose writes what is still buffered: its failure is as much a failed write.
    const bool closed = std::fclose(out) == 0;
    if (!written) errno = writeError;
    return written && closed;
}

}  // namespace

bool writePng(const std::string& path, const RgbImage& image, int& error) {
    std::string temporary;
    const int fd = createBeside(path, temporary);
    if (fd < 0) {
        error = errno;
        return false;
    }
    FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    if (!writeAndClose(out, image) || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace launch
