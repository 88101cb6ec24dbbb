// What the launcher hands the library it preloads: a Feed written as four numbers and the name,
// "SOURCE HEAD PIPE LIMIT NAME", the name last and whole, since it may hold any byte but NUL.
#include "launch/handover.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace launch {

namespace {

// The word at `at` up to the next blank, with `at` moved past the blank; empty when none.
std::string nextWord(const std::string& text, size_t& at) {
    const size_t blank = text.find(' ', at);
    if (blank == std::string::npos) return {};
    std::string word = text.substr(at, blank - at);
    at = blank + 1;
    return word;
}

bool isDigits(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

bool readSize(const std::string& text, size_t& at, uint64_t& out) {
    const std::string word = nextWord(text, at);
    if (!isDigits(word)) return false;
    errno = 0;
    const unsigned long long value = std::strtoull(word.c_str(), nullptr, 10);
    out = value;
    return errno == 0;
}

// A descriptor, or -1 when `mayBeNone`.
bool readDescriptor(const std::string& text, size_t& at, bool mayBeNone, int& out) {
    const size_t start = at;
    if (mayBeNone && nextWord(text, at) == "-1") {
        out = -1;
        return true;
    }
    at = start;
    uint64_t value = 0;
    if (!readSize(text, at, value) || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

std::string formatFeed(const Feed& feed) {
    return std::to_string(feed.sourceFd) + " " + std::to_string(feed.headFd) + " " +
           std::to_string(feed.pipeFd) + " " + std::to_string(feed.limitBytes) + " " + feed.name;
}

std::optional<Feed> parseFeed(const std::string& text) {
    Feed feed;
    size_t at = 0;
    if (!readDescriptor(text, at, false, feed.sourceFd) ||
        !readDescriptor(text, at, true, feed.headFd) ||
        !readDescriptor(text, at, false, feed.pipeFd) || !readSize(text, at, feed.limitBytes))
        return std::nullopt;
    feed.name = text.substr(at);
    return feed;
}

}  // namespace launch
