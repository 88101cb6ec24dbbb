// Reading `apitrace dump` output.
#include "gl/api_trace.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

// Turns the text of a trace dump into GlCall records and reads values out of them. parseDump takes
// one line at a time: closingBracket finds where the argument list ends, splitTopLevel cuts that
// list at its outer commas, and trim cleans the pieces. Arguments and results stay text in the
// record; arg, integer, numbers and blobFile interpret them only when a caller asks.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// The position of the bracket that closes the one at `open`, skipping nested brackets and
// quoted strings (whose escapes are kept as they are); npos when the line ends first.
size_t closingBracket(const std::string& line, size_t open) {
    // The scan starts on the opening bracket itself, which raises depth to 1, so the match is
    // where depth falls back to 0.
    int depth = 0;
    bool quoted = false;
    for (size_t i = open; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Steps over the escaped character, so \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
            continue;
        }
        if (c == '"') quoted = true;
        else if (c == '(' || c == '{' || c == '[') ++depth;
        else if ((c == ')' || c == '}' || c == ']') && --depth == 0) return i;
    }
    return std::string::npos;
}

// Splits "a = 1, b = {2, 3}, c = "x, y"" at its top-level commas.
std::vector<std::string> splitTopLevel(const std::string& text) {
    std::vector<std::string> parts;
    int depth = 0;
    bool quoted = false;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            current += c;
            if (c == '\\' && i + 1 < text.size()) current += text[++i];
            else if (c == '"') quoted = false;
            continue;
        }
        if (c == '"') quoted = true;
        if (c == '(' || c == '{' || c == '[') ++depth;
        if (c == ')' || c == '}' || c == ']') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(trim(current));
            current.clear();
            continue;
        }
        current += c;
    }
    // A blank remainder is dropped, so empty text gives no parts, while an empty piece between two
    // commas is kept.
    if (!trim(current).empty()) parts.push_back(trim(current));
    return parts;
}

}  // namespace

std::string GlCall::arg(const std::string& argName) const {
    // The first match wins if a name occurs twice.
    for (const auto& [n, v] : args)
        if (n == argName) return v;
    return "";
}

long GlCall::integer(const std::string& argName) const {
    std::string v = arg(argName);
    if (!v.empty() && v[0] == '&') v = v.substr(1);
    // Base 0 accepts hexadecimal, so "0x10" gives 16. A missing argument or a symbolic name gives
    // 0, the same as a real zero.
    return std::strtol(v.c_str(), nullptr, 0);
}

std::vector<GlCall> parseDump(const std::string& text) {
    std::vector<GlCall> calls;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t p = 0;
        while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) ++p;
        // A call line starts with its number and a space: "12 glFlush()" stops with p = 2.
        if (p == 0 || p >= line.size() || line[p] != ' ') continue;
        const size_t open = line.find('(', p);
        if (open == std::string::npos) continue;
        const size_t close = closingBracket(line, open);
        if (close == std::string::npos) continue;
        GlCall call;
        call.number = std::stol(line.substr(0, p));
        call.name = trim(line.substr(p + 1, open - p - 1));
        for (const std::string& part : splitTopLevel(line.substr(open + 1, close - open - 1))) {
            const size_t eq = part.find(" = ");
            // An argument without " = " is kept under an empty name, so positions in args still
            // match the call.
            if (eq == std::string::npos) call.args.emplace_back("", part);
            else call.args.emplace_back(trim(part.substr(0, eq)), trim(part.substr(eq + 3)));
        }
        std::string rest = line.substr(close + 1);
        const size_t comment = rest.find("//");
        if (comment != std::string::npos) {
            // Skips the whole call, whereas another comment is only cut off so that it cannot end
            // up in the result.
            if (trim(rest.substr(comment + 2)) == "fake") continue;
            rest = rest.substr(0, comment);
        }
        rest = trim(rest);
        if (rest.rfind("= ", 0) == 0) call.result = trim(rest.substr(2));
        calls.push_back(std::move(call));
    }
    return calls;
}

std::vector<double> numbers(const std::string& value) {
    std::string v = trim(value);
    if (!v.empty() && v[0] == '&') v = v.substr(1);
    if (!v.empty() && v.front() == '{' && v.back() == '}') v = v.substr(1, v.size() - 2);
    std::vector<double> result;
    // Text that is not a number still adds a 0, which keeps later values at their index.
    for (const std::string& part : splitTopLevel(v)) result.push_back(std::strtod(part.c_str(), nullptr));
    return result;
}

std::optional<std::string> blobFile(const std::string& value) {
    const std::string prefix = "blob(\"";
    // The 2 leaves room for the closing quote and bracket.
    if (value.rfind(prefix, 0) != 0 || value.size() < prefix.size() + 2) return std::nullopt;
    const size_t end = value.find('"', prefix.size());
    if (end == std::string::npos) return std::nullopt;
    return value.substr(prefix.size(), end - prefix.size());
}
