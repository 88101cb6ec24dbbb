// The real viewer binary run on a private X server from a temporary working directory that
// holds the seven shader files, driven by real key presses and pointer moves.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/x_server.h"

// A fresh temporary directory, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& contents) const;
    void remove(const std::string& name) const;

private:
    std::string path_;
};

// The shader file names of the build's list, in catalogue order of first use.
extern const std::vector<std::string> kShaderFiles;

// The contents of a file, or nullopt when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

constexpr const char* kWindowTitlePrefix = "OBJ Viewer";
constexpr Milliseconds kViewerTimeout(30000);

class ViewerSession {
public:
    // Copies the project's shader files into a new working directory; nothing runs yet. The
    // private X server is wide enough for a window resized to 1600 pixels.
    explicit ViewerSession(int screenWidth = 2048, int screenHeight = 1024);

    TempDir& workDir() { return dir_; }
    XServer& x() { return x_; }

    // Starts the viewer with these arguments (after the program name). stdinText: written to
    // standard input, which is then closed; nullopt leaves standard input open. `wrapper` (such
    // as {"apitrace", "trace", "-o", file}) runs the viewer under another program.
    void start(const std::vector<std::string>& args, std::optional<std::string> stdinText = "",
               const std::vector<std::string>& wrapper = {});
    // Starts another program (such as an installed launcher of the viewer) on this session's X
    // server: DISPLAY is added to options.env, and an empty workDir is the session's directory.
    void start(ProcessOptions options);
    ChildProcess& process() { return *process_; }

    // Waits for the end of the start-up output (the current-shader line) and the mapped window,
    // then moves the window onto the screen: with no window manager it is created at (-1, -1),
    // where it cannot be photographed whole.
    bool waitUntilReady();
    const std::string& window() const { return window_; }

    // Moves the pointer into the window (so that it has the keyboard focus) and types keys
    // by their X names ("Escape", "1", "h", "H", "w").
    bool key(const std::string& keyName);
    bool keys(const std::vector<std::string>& keyNames);
    // Types the key and waits until the viewer prints `line` (again, if it did so before).
    bool keyAndWaitFor(const std::string& keyName, const std::string& line);

    // Presses mouse button `button` (X numbering: 1 left, 3 right) at window position
    // (fromX, fromY), moves the pointer by (dx, dy) in one jump (one motion event; the end may lie
    // outside the window) and releases the button there.
    bool drag(int button, int fromX, int fromY, int dx, int dy);

    std::optional<XServer::Image> screenshot() const { return x_.screenshot(window_); }
    // Photographs the window until a picture satisfies `accept`; nullopt when none does in time.
    std::optional<XServer::Image> waitForPicture(
        const std::function<bool(const XServer::Image&)>& accept,
        Milliseconds timeout = kViewerTimeout) const;

    // The exit code once the viewer has ended.
    std::optional<int> waitForExit(Milliseconds timeout = kViewerTimeout);

private:
    XServer x_;
    TempDir dir_;
    std::unique_ptr<ChildProcess> process_;
    std::string window_;
};
