// The console line of a failed fitting, and the names it gives files.
#include "fit/fit_failure.h"

#include <cerrno>
#include <cstring>

namespace fit {

namespace {

constexpr const char* kStandardInputName = "стандартный ввод";
constexpr const char* kStandardOutputName = "стандартный вывод";

// Only exactly "-" stands for a stream: "./-" is shown as the path it is.
std::string displayName(const std::string& path, const char* standardName) {
    return path == kStandardStream ? standardName : path;
}

}  // namespace

// With an error of 0, as for kOutOfMemory, the line ends after the action; strerror(0) would add a
// misleading reason.
std::string failureMessage(const Failure& failure) {
    const std::string line = "obj_fit: '" + failure.file + "': " + failure.action;
    return failure.error == 0 ? line : line + ": " + std::strerror(failure.error);
}

// Reads errno itself, so call it before anything else that may change errno, cleanup included.
Failure failed(const std::string& file, const char* action) { return {file, action, errno}; }

std::string inputName(const std::string& path) { return displayName(path, kStandardInputName); }

std::string outputName(const std::string& path) { return displayName(path, kStandardOutputName); }

}  // namespace fit
