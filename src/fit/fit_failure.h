// Why a fitting failed, and the one console line that says so: the file concerned, what could
// not be done with it, and the system's reason. Every file of the fitting reports through this.
#pragma once

#include <string>

namespace fit {

// Stands for standard input or standard output in place of a path.
constexpr const char* kStandardStream = "-";

// What could not be done with a file, as the console line says it.
constexpr const char* kCannotOpen = "не удаётся открыть";
constexpr const char* kCannotRead = "не удаётся прочитать";
constexpr const char* kCannotCreate = "не удаётся создать";
constexpr const char* kCannotWrite = "не удаётся записать";
constexpr const char* kCannotCreateTemporary = "не удаётся создать временный файл";
constexpr const char* kCannotWriteTemporary = "не удаётся записать временный файл";
constexpr const char* kOutOfMemory = "недостаточно памяти";

// Why a fitting failed: the file concerned (a path, the temporary folder, or a standard
// stream), what could not be done with it, and the errno value (0 for none).
struct Failure {
    std::string file;
    std::string action;
    int error = 0;
};

// The one console line that reports a failure (without its line end): the file and the action,
// followed by the errno value's text unless it is 0.
std::string failureMessage(const Failure& failure);

// The failure of `action` on `file`, with the errno value of the call that just failed.
Failure failed(const std::string& file, const char* action);

// The names messages give an input or an output path: the path itself, or the name of the
// standard stream for "-".
std::string inputName(const std::string& path);
std::string outputName(const std::string& path);

}  // namespace fit
