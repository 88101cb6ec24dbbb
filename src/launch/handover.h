// What the launcher hands the library it preloads into the program: environment variables the
// library reads and removes in its constructor, before the program's main runs, so that the
// program itself sees the environment the user gave the launcher. Needs no GL context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace launch {

// "y" or "z": fit the model as it is uploaded, with that up axis. Absent: no fitting.
constexpr const char* kFitVariable = "OBJ_VIEWER_LAUNCH_FIT";
// The feeding of an unpacked or streamed model, as formatFeed writes it. Absent: none.
constexpr const char* kFeedVariable = "OBJ_VIEWER_LAUNCH_FEED";
// The user's own LD_PRELOAD, put back by the library; absent when the user had none.
constexpr const char* kPreloadVariable = "OBJ_VIEWER_LAUNCH_PRELOAD";

// A model fed to the program through a pipe by a thread of the library: the text of `source`
// (after the bytes in `headFd`, a sealed memory file, when that is not -1), unpacked through
// every layer, written to `pipeFd`, whose other end the program opens as its model. More than
// `limitBytes` of text ends the program with exit code 1; a source that fails to read or
// unpack ends it by SIGTERM before it has read the end of the pipe. `name` is the model's name
// in those messages.
struct Feed {
    int sourceFd = -1;
    int headFd = -1;
    int pipeFd = -1;
    uint64_t limitBytes = 0;
    std::string name;
};

std::string formatFeed(const Feed& feed);
std::optional<Feed> parseFeed(const std::string& text);

}  // namespace launch
