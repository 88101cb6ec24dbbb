// Writing a picture as a PNG file that appears under its name whole or not at all. Needs no GL.
#pragma once

#include <string>

#include "launch/rgb_image.h"

namespace launch {

// Writes `image` (not empty) to `path` as an 8-bit RGB PNG, with the permissions of a new file
// (0666 less the umask). The file is written in the folder of `path` without a name, where the
// file system allows that (else under a new hidden name), so that a process killed meanwhile
// leaves nothing; once it is complete and on the disk, it gets a hidden name and is renamed to
// `path`, replacing what was there. On failure nothing is left under either name, a file that was at `path` stays as it was, and
// the result is false with `error` set to an errno value: the reason of the call that failed
// (ENOENT for a missing folder, EFBIG past a file size limit with SIGXFSZ ignored, EISDIR
// for a folder at `path`), ENOMEM when libpng runs out of memory, or EIO when libpng fails
// without the system saying why.
bool writePng(const std::string& path, const RgbImage& image, int& error);

}  // namespace launch
