// The library the launcher preloads into the program: before the program's main runs, it takes
// the launcher's choices from the environment, removes them, puts back the user's own
// LD_PRELOAD, and starts the feeding of the model and the fitting of its upload.
#include <cstdlib>
#include <optional>
#include <string>

#include "launch/feed.h"
#include "launch/handover.h"
#include "launch/upload_fit.h"

namespace {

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

__attribute__((constructor)) void takeTheLaunchersChoices() {
    restoreUserPreload();
    if (const std::optional<std::string> up = takeVariable(launch::kFitVariable))
        launch::fitUploads(*up == "z" ? fit::UpAxis::z : fit::UpAxis::y);
    if (const std::optional<std::string> feed = takeVariable(launch::kFeedVariable))
        if (const std::optional<launch::Feed> parsed = launch::parseFeed(*feed))
            launch::startFeed(*parsed);
}

}  // namespace
