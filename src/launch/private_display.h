// A private virtual X server for a picture taken without a window on the user's screen: Xvfb,
// started as a child of the launcher that ends with the program the launcher becomes. Needs no
// GL and no display.
#pragma once

#include <string>

namespace launch {

// How long Xvfb may take to say that it accepts connections; it takes some 50 ms.
constexpr int kServerStartSeconds = 10;
// Its one screen: larger than the program's 800 × 600 window, 24-bit as the picture is.
constexpr const char* kServerScreen = "1024x768x24";

struct PrivateDisplay {
    std::string name;     // ":N" once the server accepts connections; empty on failure
    std::string failure;  // on failure: what went wrong, without the command's name
};

// Starts Xvfb, found in PATH, on a display number it picks itself (-displayfd), listening on
// no TCP port, with one screen of kServerScreen, and waits until it accepts connections.
//
// The server is a child of this process, with SIGTERM as its parent-death signal: it ends when
// the thread that started it ends, which is this process's only one, kept by exec, so when the
// launcher fails or the program it becomes ends, however it ends. It also ends by itself once
// its last client has gone (-terminate). It inherits no descriptor of this process's: its
// standard input and output are /dev/null, its standard error a memory file, whose last line
// a failure quotes, and its signal mask and SIGTERM are reset.
//
// Failures, each after the server, if it started, has been ended and reaped: Xvfb not in PATH
// (the line names the Debian package xvfb), Xvfb ending before it answers (its last line or its
// exit status), no answer in kServerStartSeconds, or a pipe or a fork refused (the system's
// reason).
PrivateDisplay startPrivateDisplay();

}  // namespace launch
