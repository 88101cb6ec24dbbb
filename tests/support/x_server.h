// A private virtual X server (Xvfb) for a test, and the xdotool and ImageMagick calls that
// drive and photograph windows on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

class XServer {
public:
    // Starts Xvfb on a display number it picks itself (-displayfd), so tests never collide
    // with each other or with another X server on the machine.
    explicit XServer(int width = 1280, int height = 1024);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":N"
    // DISPLAY set for a child process.
    std::vector<std::pair<std::string, std::string>> env() const { return {{"DISPLAY", display_}}; }

    // Runs xdotool with these arguments on this display; true when it exits with 0.
    bool xdotool(const std::vector<std::string>& args) const;
    // The id of the first visible window whose title starts with `titlePrefix`, waiting for it
    // to be mapped.
    std::optional<std::string> waitForWindow(const std::string& titlePrefix, Milliseconds timeout) const;
    // The window's size in pixels, from xdotool getwindowgeometry.
    std::optional<std::pair<int, int>> windowSize(const std::string& window) const;
    // A screenshot of the window as rows of RGB bytes; the part of a window off the screen is
    // not in it, so the size can be smaller than the window.
    struct Image {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    };
    std::optional<Image> screenshot(const std::string& window) const;

private:
    int pid_ = -1;
    std::string display_;
};
