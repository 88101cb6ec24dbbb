// The real viewer on a wide private X server, and picture helpers.
#include "gl/gl_viewer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// Starts the viewer binary as a child process on its own X server, steers it with xdotool and
// judges its window from screenshots. The constructor puts the shaders into the working directory
// and start launches the process there. waitUntilReady must succeed before keys or screenshots are
// used, because it stores the window id they need. A key's effect is confirmed through the
// process's standard output, and drawing through repeated screenshots. The free functions sort
// pixels into clear colour and model.
constexpr int kScreenWidth = 2048;
constexpr int kScreenHeight = 1024;
// llvmpipe writes the clear colour exactly; the margin only keeps the test from depending on it.
constexpr int kClearTolerance = 2;

}  // namespace

GlViewer::GlViewer() : x_(kScreenWidth, kScreenHeight) {
    for (const std::string& name : kShaderFiles) {
        if (auto text = readFile(std::string(SHADER_DIR) + "/" + name)) dir_.write(name, *text);
    }
}

void GlViewer::start(const std::vector<std::string>& args, const std::vector<std::string>& wrapper) {
    ProcessOptions options;
    // The wrapper's words come first, so it becomes the program that runs and the viewer its
    // argument. With an empty wrapper the viewer itself is the program.
    options.args = wrapper;
    options.args.push_back(VIEWER_BINARY);
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.workDir = dir_.path();
    options.env = x_.env();
    options.stdinText = "";
    process_ = std::make_unique<ChildProcess>(options);
}

bool GlViewer::waitUntilReady() {
    if (!process_ || !process_->waitForStdout("Текущий шейдер: ", kViewerTimeout)) return false;
    const auto id = x_.waitForWindow(kWindowTitlePrefix, kViewerTimeout);
    if (!id) return false;
    window_ = *id;
    if (!x_.xdotool({"windowmove", window_, "0", "0"})) return false;
    if (!waitForPicture([](const Image&) { return true; })) return false;
    return x_.xdotool({"mousemove", "--window", window_, "400", "300"});
}

bool GlViewer::key(const std::string& keyName) {
    return x_.xdotool({"mousemove", "--window", window_, "400", "300"}) &&
           x_.xdotool({"key", "--clearmodifiers", keyName});
}

bool GlViewer::keyAndWaitFor(const std::string& keyName, const std::string& line) {
    // Noted before the key is sent: the search starts here, so an earlier copy of the line does
    // not count and a quick answer is not missed.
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

std::optional<Image> GlViewer::screenshot() const { return x_.screenshot(window_); }

std::optional<Image> GlViewer::waitForPicture(const std::function<bool(const Image&)>& accept,
                                              Milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The deadline is checked after a picture is refused, so at least one is taken even with a
    // timeout of 0.
    do {
        if (auto image = screenshot(); image && accept(*image)) return image;
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

std::optional<int> GlViewer::waitForExit(Milliseconds timeout) {
    return process_ ? process_->wait(timeout) : std::nullopt;
}

bool isClearColour(const unsigned char* rgb) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(rgb[c] - kClearRgb[c]) > kClearTolerance) return false;
    return true;
}

Box modelBox(const Image& image) {
    // Starts inside out, so a picture without model pixels returns right = -1 < left, which is
    // empty. The first model pixel sets all four edges.
    Box box{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (isClearColour(image.at(x, y))) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

size_t modelPixels(const Image& image) {
    size_t count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) count += isClearColour(image.at(x, y)) ? 0 : 1;
    return count;
}

size_t differingPixels(const Image& a, const Image& b) {
    // An 800 x 600 picture against a 1600 x 600 one gives 960000, so a caller testing for more
    // than 0 sees a resize as a change.
    if (a.width != b.width || a.height != b.height) return static_cast<size_t>(std::max(a.width * a.height, b.width * b.height));
    size_t count = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        count += (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) ? 1 : 0;
    return count;
}

bool middleShowsModel(const Image& image) {
    return !isClearColour(image.at(image.width / 2, image.height / 2));
}
