// The real viewer on a private X server large enough for a 1600-pixel-wide window, optionally
// started under a wrapper such as `apitrace trace`, with helpers that read its pictures.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/viewer_session.h"
#include "support/x_server.h"

using Image = XServer::Image;

class GlViewer {
public:
    // Copies the project's shader files into a new working directory; nothing runs yet.
    GlViewer();

    TempDir& dir() { return dir_; }
    XServer& x() { return x_; }

    // Runs `wrapper` followed by the viewer binary and `args` in the working directory.
    void start(const std::vector<std::string>& args, const std::vector<std::string>& wrapper = {});
    ChildProcess& process() { return *process_; }

    // Waits for the end of the start-up output and the mapped window, then moves the window
    // onto the screen (it is created at -1, -1, where a screenshot of it cannot be taken
    // whole) and the pointer into it, so that it has the keyboard focus.
    bool waitUntilReady();
    const std::string& window() const { return window_; }

    // Types one key by its X name ("Escape", "1", "w").
    bool key(const std::string& keyName);
    // Types the key and waits until the viewer prints `line` (again, if it did so before).
    bool keyAndWaitFor(const std::string& keyName, const std::string& line);

    std::optional<Image> screenshot() const;
    // Photographs the window until a picture satisfies `accept`; nullopt when none does in time.
    std::optional<Image> waitForPicture(const std::function<bool(const Image&)>& accept,
                                        Milliseconds timeout = kViewerTimeout) const;

    std::optional<int> waitForExit(Milliseconds timeout = kViewerTimeout);

private:
    XServer x_;
    TempDir dir_;
    std::unique_ptr<ChildProcess> process_;
    std::string window_;
};

// ---- Reading pictures ----

// The clear colour (0.1, 0.1, 0.15) as 8-bit channels.
constexpr unsigned char kClearRgb[3] = {26, 26, 38};

bool isClearColour(const unsigned char* rgb);

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    double centreX() const { return (left + right) / 2.0; }
    double centreY() const { return (top + bottom) / 2.0; }
};

// The smallest box around every pixel that is not the clear colour.
Box modelBox(const Image& image);
// How many pixels are not the clear colour.
size_t modelPixels(const Image& image);
// How many pixels differ between two pictures of the same size (all of them if the sizes differ).
size_t differingPixels(const Image& a, const Image& b);
bool middleShowsModel(const Image& image);
