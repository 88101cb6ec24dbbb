// A private Xvfb per test, with xdotool and import on top.
#include "support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace {

// Runs an Xvfb child and sends it requests by launching a short-lived xdotool or import process
// for each one. The constructor forks the server and reads its display number from a pipe; env()
// then hands that number to each command as DISPLAY. Answers are parsed from the command's
// standard output, and the destructor stops the server.
constexpr int kStartTimeoutMs = 10000;

}  // namespace

XServer::XServer(int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    // Width, height and colour depth: the default arguments give "1280x1024x24".
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(fds[0]);
        // Sends the server's own messages to /dev/null. The pipe's write end stays open across
        // exec, and Xvfb gets its number through -displayfd.
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                 "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // With the parent's write end closed, a child that exits before reporting causes end of file
    // here, so the loop stops without waiting out the timeout.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The timeout applies to each wait for a byte, not to the whole number.
    while (::poll(&p, 1, kStartTimeoutMs) > 0) {
        char c;
        if (::read(fds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    // Reading "99" and a newline gives ":99"; with no digits display_ stays empty and ok() is
    // false.
    if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
    // The wait after the signal reaps the child, so no zombie is left behind.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool XServer::xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    const CommandResult r = runCommand(command, env());
    // A command killed at its deadline has no exit code and counts as failed.
    return r.exitCode && *r.exitCode == 0;
}

std::optional<std::string> XServer::waitForWindow(const std::string& titlePrefix,
                                                  Milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        // xdotool treats the name as a regular expression: "^" ties it to the start of the title,
        // and special characters in titlePrefix keep their pattern meaning.
        const CommandResult r =
            runCommand({"xdotool", "search", "--onlyvisible", "--name", "^" + titlePrefix}, env());
        std::istringstream lines(r.out);
        std::string id;
        if (std::getline(lines, id) && !id.empty()) return id;
        std::this_thread::sleep_for(Milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

std::optional<std::pair<int, int>> XServer::windowSize(const std::string& window) const {
    const CommandResult r = runCommand({"xdotool", "getwindowgeometry", "--shell", window}, env());
    // -1 marks a value not seen yet, so output lacking either line gives nullopt.
    int w = -1, h = -1;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("WIDTH=", 0) == 0) w = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) h = std::stoi(line.substr(7));
    }
    if (w < 0 || h < 0) return std::nullopt;
    return std::make_pair(w, h);
}

std::optional<XServer::Image> XServer::screenshot(const std::string& window) const {
    // Binary PPM carries its own size: a window partly off the screen (freeglut places it at
    // (-1, -1) when no window manager runs) is captured smaller than its geometry says.
    const CommandResult r = runCommand({"import", "-window", window, "-depth", "8", "ppm:-"}, env());
    if (!r.exitCode || *r.exitCode != 0) return std::nullopt;
    std::istringstream header(r.out);
    std::string magic;
    int maxValue = 0;
    Image image;
    header >> magic >> image.width >> image.height >> maxValue;
    // A maximum of 255 means one byte per sample, which the size calculation below relies on.
    if (magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0) return std::nullopt;
    // For the header "P6", "800 600", "255", each ended by a newline, tellg() is 14 and the pixels
    // start at 15, with 1440000 bytes expected.
    const size_t start = static_cast<size_t>(header.tellg()) + 1;  // one white-space byte
    const size_t bytes = static_cast<size_t>(image.width) * image.height * 3;
    if (r.out.size() < start + bytes) return std::nullopt;
    image.rgb.assign(r.out.begin() + start, r.out.begin() + start + bytes);
    return image;
}
