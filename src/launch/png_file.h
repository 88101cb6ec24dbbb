// Writing a picture as a PNG file that appears under its name whole or not at all. Needs no GL.
#pragma once

#include <string>

#include "launch/rgb_image.h"

namespace launch {

// Where a picture asked for at `path` goes: the file that its symbolic links lead to, replaced
// in that file's folder so that the links stay; or, when that is a file but not a regular one
// (a FIFO, a pipe through /dev/fd, /dev/null, a terminal), that file itself, written into in
// place, never replaced.
struct PictureTarget {
    std::string path;
    bool inPlace = false;
};

// False with errno set when the links go round (ELOOP) or one cannot be read.
bool findPictureTarget(const std::string& path, PictureTarget& target);

// Writes `image` (not empty) as an 8-bit RGB PNG to the target of `path` above. A regular
// file, new or replaced, gets the permissions of a new file (0666 less the umask). It is
// written in the target's folder without a name where the file system allows that (else under
// a new hidden name), so that a process killed meanwhile leaves nothing; once it is complete
// and on the disk, it gets a hidden name and is renamed into place, replacing what was there.
// On failure nothing is left under either name, a file that was there stays as it was, and
// the result is false with `error` set to an errno value: the reason of the call that failed
// (ENOENT for a missing folder, EFBIG past a file size limit with SIGXFSZ ignored, EISDIR
// for a folder at `path`), ENOMEM when libpng runs out of memory, or EIO when libpng fails
// without the system saying why. A file written in place gets what was written before the
// failure.
bool writePng(const std::string& path, const RgbImage& image, int& error);

}  // namespace launch
