// The real viewer run on a private X server.
#include "support/viewer_session.h"

#include <ftw.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Drives a viewer process on its own X server: the session prepares a temporary directory,
// launches the child there and talks to it through xdotool. The calls build on each other: start()
// creates the process, waitUntilReady() stores the window id, and key(), drag() and the
// screenshots address that id. Results come back two ways, as text the child has printed and as
// pictures polled until one is accepted.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> all;
    for (std::string word; in >> word;) all.push_back(word);
    return all;
}

}  // namespace

// Split on white space, so a file name containing a space would become two entries.
const std::vector<std::string> kShaderFiles = words(SHADER_FILE_NAMES);

TempDir::TempDir() {
    // mkdtemp overwrites the X characters in place, so this must be a writable array. On failure
    // path_ stays empty, which the destructor checks.
    char pattern[] = "/tmp/obj_viewer_test.XXXXXX";
    if (::mkdtemp(pattern)) path_ = pattern;
}

// FTW_DEPTH visits a directory after its contents, because remove() fails on one that is not
// empty. FTW_PHYS does not follow symbolic links, so a link is deleted and its target left alone.
TempDir::~TempDir() {
    if (path_.empty()) return;
    ::nftw(
        path_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

void TempDir::write(const std::string& name, const std::string& contents) const {
    std::ofstream(file(name), std::ios::binary) << contents;
}

void TempDir::remove(const std::string& name) const { ::remove(file(name).c_str()); }

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Members are destroyed in reverse order: the child is killed first, then its directory is
// removed, then the X server stops.
ViewerSession::ViewerSession(int screenWidth, int screenHeight) : x_(screenWidth, screenHeight) {
    for (const std::string& name : kShaderFiles) {
        if (auto text = readFile(std::string(SHADER_DIR) + "/" + name)) dir_.write(name, *text);
    }
}

void ViewerSession::start(const std::vector<std::string>& args, std::optional<std::string> stdinText,
                          const std::vector<std::string>& wrapper) {
    ProcessOptions options;
    // The wrapper comes first because args[0] is the program that gets run; the viewer and its
    // arguments then become the wrapper's arguments.
    options.args = wrapper;
    options.args.push_back(VIEWER_BINARY);
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.stdinText = std::move(stdinText);
    start(std::move(options));
}

void ViewerSession::start(ProcessOptions options) {
    // First, so that a caller's own entries are set after it.
    const auto display = x_.env();
    options.env.insert(options.env.begin(), display.begin(), display.end());
    if (options.workDir.empty()) options.workDir = dir_.path();
    // On a second start the new child is created before the old one is destroyed. window_ keeps
    // the old id until waitUntilReady() succeeds in finding a window.
    process_ = std::make_unique<ChildProcess>(options);
}

bool ViewerSession::waitUntilReady() {
    // std::endl flushes the current-shader line whole, so its start means all of it is there.
    if (!process_ || !process_->waitForStdout("Текущий шейдер: ", kViewerTimeout)) return false;
    const auto id = x_.waitForWindow(kWindowTitlePrefix, kViewerTimeout);
    if (!id) return false;
    window_ = *id;
    if (!x_.xdotool({"windowmove", window_, "0", "0"})) return false;
    // Any picture will do: this only waits until a capture succeeds.
    if (!waitForPicture([](const XServer::Image&) { return true; })) return false;
    return x_.xdotool({"mousemove", "--window", window_, "400", "300"});
}

bool ViewerSession::key(const std::string& keyName) {
    // Repeated for each key, since a drag may have left the pointer outside the window.
    return x_.xdotool({"mousemove", "--window", window_, "400", "300"}) &&
           x_.xdotool({"key", "--clearmodifiers", keyName});
}

bool ViewerSession::keys(const std::vector<std::string>& keyNames) {
    for (const std::string& k : keyNames)
        if (!key(k)) return false;
    return true;
}

bool ViewerSession::drag(int button, int fromX, int fromY, int dx, int dy) {
    const std::string b = std::to_string(button);
    // The "--" ends xdotool's options, so a negative target is read as a coordinate: fromX 10 with
    // dx -50 gives "-40".
    return x_.xdotool({"mousemove", "--window", window_, std::to_string(fromX), std::to_string(fromY)}) &&
           x_.xdotool({"mousedown", b}) &&
           x_.xdotool({"mousemove", "--window", window_, "--", std::to_string(fromX + dx),
                       std::to_string(fromY + dy)}) &&
           x_.xdotool({"mouseup", b});
}

bool ViewerSession::keyAndWaitFor(const std::string& keyName, const std::string& line) {
    // Taken before the key is sent, so the search skips text already collected and an earlier copy
    // of the line does not match.
    const size_t seen = process_->out().size();
    if (!key(keyName)) return false;
    const auto deadline = std::chrono::steady_clock::now() + kViewerTimeout;
    while (process_->out().find(line, seen) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Collects output for a moment; a viewer that has ended will print nothing more.
        if (process_->wait(Milliseconds(50))) return process_->out().find(line, seen) != std::string::npos;
    }
    return true;
}

std::optional<XServer::Image> ViewerSession::waitForPicture(
    const std::function<bool(const XServer::Image&)>& accept, Milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The body runs at least once, even with a zero timeout. A failed capture is retried like a
    // rejected picture.
    do {
        if (auto image = screenshot(); image && accept(*image)) return image;
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

std::optional<int> ViewerSession::waitForExit(Milliseconds timeout) {
    // nullopt means either that nothing was started or that the process still runs at the
    // deadline.
    return process_ ? process_->wait(timeout) : std::nullopt;
}
