// The library the launcher preloads into the program: before the program's main runs, it takes
// the launcher's choices from the environment, removes them, puts back the user's own
// LD_PRELOAD, and starts the feeding of the model and the fitting of its upload, and prepares
// the keys, the turn and the picture of a prepared start.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "launch/feed.h"
#include "launch/handover.h"
#include "launch/picture_request.h"
#include "launch/picture_session.h"
#include "launch/upload_fit.h"

namespace {

// A handed-over value that is not in its form, which only a wrong launcher can give.
constexpr int kBadValueExit = 2;

// The value of `name`, removed from the environment; empty when absent.
std::optional<std::string> takeVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    std::string text = value;
    unsetenv(name);
    return text;
}

void restoreUserPreload() {
    const std::optional<std::string> preload = takeVariable(launch::kPreloadVariable);
    if (preload) setenv("LD_PRELOAD", preload->c_str(), 1);
    else unsetenv("LD_PRELOAD");
}

// The value of `variable` read by `parse`, nullopt when the variable is absent, or the end of
// the program with a line when it is not in its form.
template <typename T>
std::optional<T> takeParsed(const char* variable, std::optional<T> (*parse)(const std::string&)) {
    const std::optional<std::string> text = takeVariable(variable);
    if (!text) return std::nullopt;
    const std::optional<T> value = parse(*text);
    if (!value) {
        // Standard C output: the library's C++ streams may not be made yet, this early.
        std::fprintf(stderr, "%s\n", launch::badValueLine(variable, *text).c_str());
        std::exit(kBadValueExit);
    }
    return value;
}

std::optional<std::string> parsePath(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// All four are taken, whichever are there, so that none reaches the program.
void takePreparedStart() {
    const auto keys = takeParsed(launch::kKeysVariable, launch::parseKeys);
    const auto turn = takeParsed(launch::kTurnVariable, launch::parseTurn);
    const auto picture = takeParsed(launch::kPictureVariable, parsePath);
    const auto size = takeParsed(launch::kSizeVariable, launch::parsePictureSize);
    if (!keys && !turn && !picture) return;
    launch::prepareStart({keys.value_or(""), turn.value_or(launch::Turn{}), picture, size});
}

__attribute__((constructor)) void takeTheLaunchersChoices() {
    restoreUserPreload();
    takePreparedStart();
    if (const std::optional<std::string> up = takeVariable(launch::kFitVariable))
        launch::fitUploads(*up == "z" ? fit::UpAxis::z : fit::UpAxis::y);
    if (const std::optional<std::string> feed = takeVariable(launch::kFeedVariable))
        if (const std::optional<launch::Feed> parsed = launch::parseFeed(*feed))
            launch::startFeed(*parsed);
}

}  // namespace
