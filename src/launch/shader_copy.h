// --copy-shaders: the installed shader files written into a folder of the user's, to start
// their own from, all of them or none. Needs no GL context.
#pragma once

#include <string>
#include <vector>

namespace launch {

struct CopyOutcome {
    bool copied = false;
    // Copied: the line for standard output ("Шейдеры скопированы в папку DIR: a b c"); else the
    // line for standard error, without the command's name in front. Without line ends.
    std::string line;
};

// Copies each of `files` from the folder `from` into the folder `to`, making `to` and the
// folders above it when missing. Nothing is overwritten: when any target exists already (a
// dangling link included), nothing is done at all ("'TO/FILE' уже есть: …"). Each file is
// written to a temporary file in `to` and the temporaries are renamed into place only once all
// are written, never over a file that has appeared meanwhile; a failure on the way (a full disk,
// a source that cannot be read: "не удаётся записать 'TO/FILE'"; a folder that cannot be made:
// "не удаётся создать папку 'TO'") removes every temporary, every file already renamed and the
// folders it made, so that it leaves nothing behind and the same call can simply be made again.
// The copies get the sources' permission bits, less the umask.
CopyOutcome copyShaders(const std::string& from, const std::string& to,
                        const std::vector<std::string>& files);

}  // namespace launch
