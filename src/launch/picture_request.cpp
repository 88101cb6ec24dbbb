// Reading the keys, the turn and the picture size the launcher hands over.
#include "launch/picture_request.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace launch {

namespace {

constexpr char kFirstKey = '!';  // the blank and the control characters come before it
constexpr char kLastKey = '~';   // DEL and every byte past ASCII after it

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits from `at` on; returns where they end.
size_t skipDigits(std::string_view text, size_t at) {
    while (at < text.size() && isDigit(text[at])) ++at;
    return at;
}

// Digits, then an optional point with at least one digit after it; "5", "5.25" and ".25".
bool isUnsignedDecimal(std::string_view text) {
    const size_t whole = skipDigits(text, 0);
    if (whole == text.size()) return whole > 0;
    if (text[whole] != '.') return false;
    const size_t fraction = skipDigits(text, whole + 1);
    return fraction == text.size() && fraction > whole + 1;
}

// A signed decimal number of the turn, within its bound.
std::optional<double> parseDegrees(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    if (!isUnsignedDecimal(text)) return std::nullopt;
    double value = 0;
    // from_chars reads the same number whatever locale the process has set.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!(std::fabs(value) <= kMaxTurnDegrees)) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

std::optional<std::string> parseKeys(const std::string& text) {
    for (char c : text)
        if (c < kFirstKey || c > kLastKey) return std::nullopt;
    return text;
}

std::optional<Turn> parseTurn(const std::string& text) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::string_view all(text);
    const std::optional<double> x = parseDegrees(all.substr(0, comma));
    const std::optional<double> y = parseDegrees(all.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return Turn{*x, *y};
}

std::optional<int> parsePictureSize(const std::string& text) {
    if (text.empty() || skipDigits(text, 0) != text.size()) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < 1 || value > kMaxPictureSide) return std::nullopt;
    return value;
}

std::string badValueLine(const std::string& variable, const std::string& value) {
    return "obj_viewer_shader: неверное значение " + variable + ": '" + value + "'";
}

std::string pictureFailureLine(const std::string& file, const std::string& reason) {
    return "obj_viewer_shader: '" + file + "': не удаётся записать картинку: " + reason;
}

}  // namespace launch
