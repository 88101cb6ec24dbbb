// The start of the program: the launcher replaces itself with it, in the shader folder already
// entered, handing the library it preloads what it has to do (fit, feed, prepare the start)
// through handover.h's variables, and the descriptors it needs. On any failure the launcher
// ends with its line and exit code 1 (launcher_exit.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "launch/handover.h"
#include "launch/launch_options.h"
#include "launch/model_source.h"

namespace launch {

// What the program is started with besides its model.
struct Start {
    std::string here;     // the launcher's folder
    LaunchOptions options;
    std::optional<ModelPlace> picture;  // --output, placed from where the user stands
    bool privateDisplay = false;        // a picture drawn on a private X server
};

// Lets `fd` pass into the program: clears its close-on-exec flag.
void handOn(int fd);

// Replaces the launcher with the program on `model`, its upload fitted when `fit`, fed through
// `feed` when there is one. The library is preloaded when it has something to do: fit, feed,
// or prepare the start (keys, turn, picture); the private X server, when asked for, is started
// first, so that it inherits none of what is handed to the library.
[[noreturn]] void startProgram(const Start& start, const std::string& model, bool fit,
                               const Feed* feed = nullptr);

// The head of a stream, read already, in a sealed memory file for the library to send first.
int sealedCopy(const std::string& head);

// Starts the program on a pipe that the library's thread fills with the text of `source`,
// after the bytes of `headFd` when not -1, refusing past `limit` bytes of text; `shown` is the
// model's name in its messages.
[[noreturn]] void feedProgram(const Start& start, int source, int headFd, const std::string& shown,
                              uint64_t limit);

}  // namespace launch
