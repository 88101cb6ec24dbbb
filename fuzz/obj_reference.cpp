// The plain second reading of OBJ text and the plain fan.
//
// It reads as the viewer's parser is documented to:
//   - the text splits at line feeds; a UTF-8 byte-order mark at its very start is dropped;
//   - a '#' ends the line's content, wherever it stands; blank, tab, CR, VT and FF separate words;
//   - the first word is the keyword, compared exactly with v, vn, vt and f;
//   - a v or vn line reads three numbers, a vt line two, one after another with white space
//     before each skipped; the first that cannot be read ends the reading, and every component
//     not read is 0. A number is an optional sign and then "inf", "infinity" or "nan" (any case,
//     "nan(chars)" too, its payload not kept), or digits with an optional point and an optional
//     exponent that has digits; it needs no white space after it ("1-2" is 1 and -2);
//   - every word of an f line is a corner, split at '/', a '/' at its end opening no part; each
//     non-empty part is a sign and digits, the rest of the part ignored; a part without digits
//     or outside the 32-bit range leaves the corner out. Parts 0, 1 and 2 are stored less one
//     when positive, 0 as -1, and negative ones counted back from the list's size so far;
//   - a word longer than kMaxWordBytes is unreadable: on a v, vn or vt line the reading ends at
//     it, on an f line it is no corner.

#include "obj_reference.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>

#include "obj/obj_numbers.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr int64_t kBeyondInt32 = int64_t(1) << 32;

bool isBlank(char c) { return kBlanks.find(c) != std::string_view::npos; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == separator)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> found;
    std::string word;
    for (char c : line + ' ') {
        if (!isBlank(c)) {
            word += c;
        } else if (!word.empty()) {
            found.push_back(word);
            word.clear();
        }
    }
    return found;
}

bool startsWithAnyCase(const std::string& s, size_t at, std::string_view word) {
    if (s.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
    return true;
}

size_t skipDigits(const std::string& s, size_t at) {
    while (at < s.size() && isDigit(s[at])) ++at;
    return at;
}

// "nan" may carry "(chars)"; the characters say nothing a float keeps.
size_t skipNanPayload(const std::string& s, size_t at) {
    if (at >= s.size() || s[at] != '(') return at;
    size_t i = at + 1;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
    return i < s.size() && s[i] == ')' ? i + 1 : at;
}

// Reads the number at `at`, moving `at` past it; false, with `at` unchanged, when there is none.
bool readNumber(const std::string& s, size_t& at, float& out) {
    size_t i = at;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    if (startsWithAnyCase(s, i, "inf")) {
        i += startsWithAnyCase(s, i, "infinity") ? 8 : 3;
        out = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    } else if (startsWithAnyCase(s, i, "nan")) {
        i = skipNanPayload(s, i + 3);
        out = negative ? -std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::quiet_NaN();
    } else {
        const size_t integerEnd = skipDigits(s, i);
        size_t end = integerEnd;
        if (end < s.size() && s[end] == '.') end = skipDigits(s, end + 1);
        const size_t digits = end - i - (end > integerEnd ? 1 : 0);
        if (digits == 0) return false;
        if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
            size_t exponent = end + 1;
            if (exponent < s.size() && (s[exponent] == '-' || s[exponent] == '+')) ++exponent;
            const size_t exponentEnd = skipDigits(s, exponent);
            if (exponentEnd > exponent) end = exponentEnd;
        }
        i = end;
        out = std::strtof(s.substr(at, i - at).c_str(), nullptr);
    }
    at = i;
    return true;
}

size_t wordLengthAt(const std::string& s, size_t at) {
    size_t end = at;
    while (end < s.size() && !isBlank(s[end])) ++end;
    return end - at;
}

// The first `count` numbers after the keyword; 0 for every one not read, and none read from a
// word over the limit on.
Vec3 readVector(const std::string& rest, int count) {
    float xyz[3] = {0, 0, 0};
    size_t at = 0;
    for (int k = 0; k < count; ++k) {
        while (at < rest.size() && isBlank(rest[at])) ++at;
        const bool wordStarts = at == 0 || isBlank(rest[at - 1]);
        if (wordStarts && wordLengthAt(rest, at) > obj::kMaxWordBytes) break;
        if (!readNumber(rest, at, xyz[k])) break;
    }
    return Vec3(xyz[0], xyz[1], xyz[2]);
}

// A sign and digits at the start of a corner part; what follows them does not matter.
bool readIndex(const std::string& part, int64_t& out) {
    size_t i = 0;
    const bool negative = !part.empty() && part[0] == '-';
    if (!part.empty() && (part[0] == '-' || part[0] == '+')) ++i;
    if (i == part.size() || !isDigit(part[i])) return false;
    int64_t value = 0;
    for (; i < part.size() && isDigit(part[i]); ++i)
        value = std::min(value * 10 + (part[i] - '0'), kBeyondInt32);
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    out = value;
    return true;
}

int32_t resolve(int64_t index, size_t definedSoFar) {
    if (index > 0) return static_cast<int32_t>(index - 1);
    if (index == 0) return -1;
    return static_cast<int32_t>(static_cast<int64_t>(definedSoFar) + index);
}

void readCorner(const std::string& word, ReferenceModel& model, ReferenceFace& face) {
    std::vector<std::string> parts = splitAt(word, '/');
    if (word.back() == '/') parts.pop_back();
    int64_t values[3] = {0, 0, 0};
    bool given[3] = {false, false, false};
    for (size_t k = 0; k < parts.size(); ++k) {
        if (parts[k].empty()) continue;
        int64_t value = 0;
        if (!readIndex(parts[k], value)) return;
        if (k < 3) {
            values[k] = value;
            given[k] = true;
        }
    }
    if (given[0]) face.positions.push_back(resolve(values[0], model.vertices.size()));
    if (given[1]) face.texCoords.push_back(resolve(values[1], model.texCoords.size()));
    if (given[2]) face.normals.push_back(resolve(values[2], model.normals.size()));
}

void readLine(std::string line, ReferenceModel& model) {
    line = line.substr(0, line.find('#'));
    const std::vector<std::string> found = words(line);
    if (found.empty()) return;
    const std::string& keyword = found[0];
    const std::string rest = line.substr(line.find_first_not_of(kBlanks) + keyword.size());
    if (keyword == "v") {
        model.vertices.push_back(readVector(rest, 3));
    } else if (keyword == "vn") {
        model.normals.push_back(readVector(rest, 3));
    } else if (keyword == "vt") {
        model.texCoords.push_back(readVector(rest, 2));
    } else if (keyword == "f") {
        ReferenceFace face;
        for (size_t k = 1; k < found.size(); ++k)
            if (found[k].size() <= obj::kMaxWordBytes) readCorner(found[k], model, face);
        model.faces.push_back(face);
    }
}

bool inRange(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

void append(std::vector<float>& out, const Vec3& v) {
    out.push_back(v.x);
    out.push_back(v.y);
    out.push_back(v.z);
}

}  // namespace

void referenceParse(std::string_view text, ReferenceModel& model) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    for (const std::string& line : splitAt(text, '\n')) readLine(line, model);
}

size_t referenceFanCount(const ReferenceModel& model) {
    size_t count = 0;
    for (const ReferenceFace& face : model.faces)
        if (face.positions.size() >= 3) count += face.positions.size() - 2;
    return count;
}

void referenceFan(const ReferenceModel& model, std::vector<float>& positions,
                  std::vector<float>& normals) {
    const Vec3 defaultNormal(0, 0, 1);
    for (const ReferenceFace& face : model.faces) {
        for (size_t i = 1; i + 1 < face.positions.size(); ++i) {
            const size_t corners[3] = {0, i, i + 1};
            bool kept = true;
            for (size_t c : corners) kept = kept && inRange(face.positions[c], model.vertices.size());
            if (!kept) continue;
            for (size_t c : corners) {
                append(positions, model.vertices[face.positions[c]]);
                const bool hasNormal = c < face.normals.size() && inRange(face.normals[c], model.normals.size());
                append(normals, hasNormal ? model.normals[face.normals[c]] : defaultNormal);
            }
        }
    }
}
