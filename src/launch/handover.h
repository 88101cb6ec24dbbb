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

// A prepared start (picture_session.h), applied once the first frame is on the screen. Each
// value in the form picture_request.h reads; one that is not ends the program, before its
// main, with a line naming the variable and exit code 2.
// Keys pressed in order through the program's own keyboard callback ("2W"). Absent: none.
constexpr const char* kKeysVariable = "OBJ_VIEWER_LAUNCH_KEYS";
// "X,Y": the model turned by X degrees about the vertical axis and Y about the horizontal one,
// after the keys, by a drag of the left button through the program's own mouse callbacks, so
// rounded to the nearest half degree (half a degree a pixel). Absent: no turn.
constexpr const char* kTurnVariable = "OBJ_VIEWER_LAUNCH_TURN";
// A path to write a PNG of the window to, after the keys and the turn; the program then ends
// with exit code 0 (1 when the file cannot be written). Relative to the program's working
// directory, the shader folder. Absent: the program runs on as usual.
constexpr const char* kPictureVariable = "OBJ_VIEWER_LAUNCH_PICTURE";
// "N": the picture scaled so that its larger side is N pixels. Absent: the window's own size.
constexpr const char* kSizeVariable = "OBJ_VIEWER_LAUNCH_SIZE";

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
