// Reading the numbers of OBJ lines: the general paths that the inline fast paths fall back to.
#include "obj/obj_numbers.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace obj {

namespace {

// Numbers a float cannot hold: from_chars reports them as out of range and leaves the value
// alone, strtof rounds them to infinity or zero as the format's readers do.
float parseOutOfRange(const char* begin, const char* end) {
    std::string copy(begin, end);
    return std::strtof(copy.c_str(), nullptr);
}

}  // namespace

const char* parseFloatSlow(const char* signStart, const char* p, const char* end, bool negative,
                           float& out) {
    if (p < end && (*p == '-' || *p == '+')) return nullptr;  // a second sign
    float value = 0.0f;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        out = parseOutOfRange(signStart, result.ptr);
        return result.ptr;
    }
    if (result.ec != std::errc()) return nullptr;
    out = negative ? -value : value;
    return result.ptr;
}

// Reads the signed integer at the start of a corner part. Returns the position after its
// digits, or nullptr when the part does not begin with one or it leaves the 32-bit range.
const char* parseIndex(const char* p, const char* end, int64_t& out) {
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || !isDigit(*p)) return nullptr;
    int64_t value = 0;
    while (p < end && isDigit(*p)) {
        if (value < kIndexLimit) value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return nullptr;
    out = value;
    return p;
}

}  // namespace obj
