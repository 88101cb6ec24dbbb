// The start of the program: what is handed to the library it preloads, and the exec.
#include "launch/program_start.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "launch/handover.h"
#include "launch/launcher_exit.h"
#include "launch/launcher_text.h"
#include "launch/picture_request.h"
#include "launch/private_display.h"

namespace launch {

void handOn(int fd) {
    if (::fcntl(fd, F_SETFD, 0) != 0) refuseFailedCall("не удаётся передать модель программе");
}

namespace {

// A larger pipe than the default 64 KiB wakes the program and the feed less often; the kernel
// refuses more than /proc/sys/fs/pipe-max-size, and the default then stays.
constexpr int kPipeBytes = 1 << 20;

// Sets `variable` to `value`, or removes it when there is none, so that a value left in the
// user's environment never reaches the library.
void handOver(const char* variable, const std::optional<std::string>& value) {
    if (value) ::setenv(variable, value->c_str(), 1);
    else ::unsetenv(variable);
}

// The keys, the turn and the picture, in the forms picture_request.h reads.
void handOverPreparedStart(const Start& start) {
    const LaunchOptions& options = start.options;
    std::optional<std::string> picture;
    if (start.picture) {
        if (start.picture->folderFd >= 0) handOn(start.picture->folderFd);
        picture = start.picture->path;
    }
    handOver(kKeysVariable, options.keys);
    handOver(kTurnVariable, options.turn);
    handOver(kPictureVariable, picture);
    handOver(kSizeVariable,
             options.size ? std::optional<std::string>(std::to_string(*options.size)) : std::nullopt);
}

// Puts the library first in LD_PRELOAD through a descriptor, since the prefix may hold blanks
// or colons, on which LD_PRELOAD splits; the user's own preloads follow and are given back to
// the program by the library.
void preloadLibrary(const Start& start, bool fit, const Feed* feed) {
    const std::string library = start.here + "/" + text::kToLibrary;
    const int fd = ::open(library.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) refuseFailedCall("не удаётся открыть библиотеку '" + library + "'");
    handOn(fd);
    std::string preload = "/proc/self/fd/" + std::to_string(fd);
    if (const char* user = std::getenv("LD_PRELOAD")) {
        ::setenv(kPreloadVariable, user, 1);
        if (*user) preload += std::string(":") + user;
    } else {
        ::unsetenv(kPreloadVariable);
    }
    ::setenv("LD_PRELOAD", preload.c_str(), 1);
    handOver(kFitVariable, fit ? std::optional<std::string>(std::string(1, start.options.up))
                               : std::nullopt);
    handOver(kFeedVariable, feed ? std::optional<std::string>(formatFeed(*feed)) : std::nullopt);
    handOverPreparedStart(start);
}

// Starts the private X server and sends the program there; WAYLAND_DISPLAY goes, so that a
// GLUT that could use it keeps to the private server too.
void usePrivateDisplay() {
    const PrivateDisplay display = startPrivateDisplay();
    if (display.name.empty()) refuse(display.failure);
    ::setenv("DISPLAY", display.name.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
}

}  // namespace

void startProgram(const Start& start, const std::string& model, bool fit, const Feed* feed) {
    // The server first, so that it inherits none of what is handed to the library.
    if (start.privateDisplay) usePrivateDisplay();
    if (fit || feed || preparesTheStart(start.options)) preloadLibrary(start, fit, feed);
    const std::string program = start.here + "/" + text::kToProgram;
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(model.c_str())};
    for (const std::string& arg : start.options.glutArgs)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(program.c_str(), argv.data());
    refuseFailedCall("не удаётся запустить '" + program + "'");
}

int sealedCopy(const std::string& head) {
    const int fd = ::memfd_create("obj_viewer_shader model head", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    const bool ok = fd >= 0 &&
                    ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                    ::fcntl(fd, F_ADD_SEALS,
                            F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0 &&
                    ::lseek(fd, 0, SEEK_SET) == 0;
    if (!ok) refuseFailedCall("не удаётся передать модель программе");
    return fd;
}

void feedProgram(const Start& start, int source, int headFd, const std::string& shown,
                              uint64_t limit) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) refuseFailedCall("не удаётся передать модель программе");
    ::fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);
    for (const int fd : {source, headFd, ends[0], ends[1]})
        if (fd >= 0) handOn(fd);
    const Feed feed{source, headFd, ends[1], limit, shown};
    startProgram(start, "/dev/fd/" + std::to_string(ends[0]), start.options.fit, &feed);
}

}  // namespace launch
