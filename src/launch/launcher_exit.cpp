// How the launcher ends before the program starts.
#include "launch/launcher_exit.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "launch/launch_options.h"

namespace launch {

void printLine(FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
}

void refuseWith(const std::string& line) {
    printLine(stderr, line);
    // std::exit flushes stdio, so text still buffered on stdout is written before the process
    // ends.
    std::exit(kFailureStatus);
}

void refuse(const std::string& what) {
    refuseWith(std::string(kCommandName) + ": " + what);
}

void refuseFailedCall(const std::string& what) {
    // errno is read only here, so whatever a caller runs after the failed call, building `what`
    // included, must leave it unchanged.
    refuse(what + ": " + std::strerror(errno));
}

void mistake(const std::string& what) {
    printLine(stderr, std::string(kCommandName) + ": " + what);
    printLine(stderr, kUsageLine);
    std::exit(kMistakeStatus);
}

}  // namespace launch
