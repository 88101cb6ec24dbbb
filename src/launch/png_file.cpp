// PNG files through libpng's simplified API, which reports failures by its return value.
#include "launch/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "load/file_replacement.h"

namespace launch {

namespace {

constexpr mode_t kNewFileMode = 0666;  // the umask takes its share when the file is created
constexpr int kNameAttempts = 100;     // fresh names tried before giving up on EEXIST

// A new, hidden name in the folder of `path`: ".<file name>.<pid>.<n>.tmp".
std::string temporaryBeside(const std::string& path, int attempt) {
    const std::string folder = folderPrefixOf(path);
    return folder + "." + path.substr(folder.size()) + "." + std::to_string(::getpid()) + "." +
           std::to_string(attempt) + ".tmp";
}

// Tries the hidden names beside `path` in turn with `take` (false, with errno set, when it
// fails) until one is not taken yet: that name, or "" with errno set.
template <class Take>
std::string firstFreeName(const std::string& path, Take take) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = temporaryBeside(path, attempt);
        if (take(name)) return name;
        if (errno != EEXIST) break;
    }
    return "";
}

// The file being written: unnamed until it is whole where the file system allows it, so that
// no way this process may end leaves it behind; else under its hidden name.
struct Draft {
    int fd = -1;
    std::string temporary;  // empty while the file has no name
};

bool startDraft(const std::string& path, Draft& draft) {
    draft.fd = openUnnamedFile(folderOf(path), kNewFileMode);
    if (draft.fd >= 0) return true;
    if (errno != EOPNOTSUPP) return false;
    draft.temporary = firstFreeName(path, [&](const std::string& name) {
        draft.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        return draft.fd >= 0;
    });
    return draft.fd >= 0;
}

// Gives an unnamed draft its hidden name.
bool nameDraft(const std::string& path, Draft& draft) {
    if (draft.temporary.empty())
        draft.temporary = firstFreeName(path, [&](const std::string& name) {
            return nameUnnamedFile(draft.fd, name.c_str()) == 0;
        });
    return !draft.temporary.empty();
}

// libpng's message when it gives up, told apart by the one failure it names itself.
int libpngError(const png_image& png) {
    return std::strstr(png.message, "memory") ? ENOMEM : EIO;
}

// Writes the PNG into `out`, and on to the disk when `synced`. False with errno set when any of
// that fails.
bool writeWhole(FILE* out, const RgbImage& image, bool synced) {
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
    if (!written) {
        errno = writeError;
        return false;
    }
    // What is still buffered is as much a part of the write; and once renamed, the file must
    // not turn out empty after a crash of the system.
    return std::fflush(out) == 0 && (!synced || ::fsync(::fileno(out)) == 0);
}

// Writes into the file at `path` as it is: a pipe or a device takes the bytes in order.
bool writeInPlace(const std::string& path, const RgbImage& image, int& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    FILE* out = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    bool written = out != nullptr && writeWhole(out, image, false);
    if (!written) error = errno;
    if (!out && fd >= 0) ::close(fd);
    if (out && std::fclose(out) != 0 && written) {
        error = errno;
        written = false;
    }
    return written;
}

}  // namespace

bool findPictureTarget(const std::string& path, PictureTarget& target) {
    // Asked of the path itself: a link in /proc (/dev/stdout, /dev/fd/N) may lead to a pipe,
    // which has no name to follow it to.
    struct stat st {};
    target.inPlace = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    if (target.inPlace) {
        target.path = path;
        return true;
    }
    return followLinks(path, target.path);
}

bool writePng(const std::string& asked, const RgbImage& image, int& error) {
    PictureTarget target;
    if (!findPictureTarget(asked, target)) {
        error = errno;
        return false;
    }
    if (target.inPlace) return writeInPlace(target.path, image, error);
    const std::string& path = target.path;
    Draft draft;
    if (!startDraft(path, draft)) {
        error = errno;
        return false;
    }
    FILE* out = ::fdopen(draft.fd, "wb");
    if (!out) {
        error = errno;
        ::close(draft.fd);
        if (!draft.temporary.empty()) ::unlink(draft.temporary.c_str());
        return false;
    }
    // Closed once named, as an unnamed file would go with its last descriptor.
    bool placed = writeWhole(out, image, true) && nameDraft(path, draft);
    if (!placed) error = errno;
    if (std::fclose(out) != 0 && placed) {
        error = errno;
        placed = false;
    }
    if (placed && ::rename(draft.temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        placed = false;
    }
    if (!placed && !draft.temporary.empty()) ::unlink(draft.temporary.c_str());
    return placed;
}

}  // namespace launch
