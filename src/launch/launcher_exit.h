// How the launcher ends before the program starts: one line on standard error, then exit code
// 1 for a refusal or 2, after the usage line, for a mistake of the command line.
#pragma once

#include <cstdio>
#include <string>

namespace launch {

constexpr int kFailureStatus = 1;

// Writes `line` and a line end to `stream`.
void printLine(FILE* stream, const std::string& line);

// A line of launch_messages.h (the command's name in it already), and exit code 1.
[[noreturn]] void refuseWith(const std::string& line);

// One line after the command's name, and exit code 1.
[[noreturn]] void refuse(const std::string& what);

// The same, for a call that just failed: the system's reason (errno) follows.
[[noreturn]] void refuseFailedCall(const std::string& what);

// A mistake of the command line: its line, the usage line, and exit code 2.
[[noreturn]] void mistake(const std::string& what);

}  // namespace launch
