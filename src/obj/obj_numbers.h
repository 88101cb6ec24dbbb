// Reading the numbers of OBJ lines: decimal floats and face-corner indices.
//
// Needs no GL context. Every reader takes a cursor into a line and returns it advanced past
// what it read, or nullptr when the text there is not what it reads. The fast paths assume that
// the line's line feed lies before `end`: the viewer's parser and the fitting tool both hand
// over each line with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace obj {

// Character classes of the format: white space inside a line, and what ends a word. Every line
// handed to the readers below is followed by its line feed, so the scans inside a line need no
// bounds checks: they stop at the line feed as at any other word end.
struct CharTable {
    bool space[256] = {};
    bool wordOrLineEnd[256] = {};
    constexpr CharTable() {
        for (unsigned char c : {' ', '\t', '\r', '\v', '\f'}) space[c] = wordOrLineEnd[c] = true;
        wordOrLineEnd[static_cast<unsigned char>('#')] = true;
        wordOrLineEnd[static_cast<unsigned char>('\n')] = true;
    }
};
constexpr CharTable kChars;

// The UTF-8 byte-order mark that may open an input, and its length at p: 3, or 0 without one.
constexpr size_t kByteOrderMarkSize = 3;
inline size_t byteOrderMarkLength(const char* p, size_t size) {
    return size >= kByteOrderMarkSize && std::memcmp(p, "\xEF\xBB\xBF", kByteOrderMarkSize) == 0
               ? kByteOrderMarkSize
               : 0;
}

inline bool isSpace(char c) { return kChars.space[static_cast<unsigned char>(c)]; }
inline bool endsWordOrLine(char c) { return kChars.wordOrLineEnd[static_cast<unsigned char>(c)]; }
inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
inline unsigned digitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

// The fast path reads mantissa / 10^k for mantissas up to 2^24 and k up to 10. In double
// precision the product with the nearest double to 10^-k lies within 2^-52 of that quotient,
// while such a quotient lies at least 3e-15 (relatively) from every point where rounding to a
// float changes direction: so the float nearest the product is the float nearest the quotient,
// the correctly rounded result, and a multiplication costs a fraction of a float division. (A
// check of every mantissa and every k against the division found no difference.)
constexpr double kInversePowersOfTen[] = {1e0,  1e-1, 1e-2, 1e-3, 1e-4, 1e-5,
                                          1e-6, 1e-7, 1e-8, 1e-9, 1e-10};
constexpr uint64_t kMaxFastMantissa = uint64_t(1) << 24;
constexpr int kMaxMantissaDigits = 19;  // fits a uint64_t without overflow

constexpr int kMaxFastFractionDigits = 10;
// The general path of parseFloat: exponents, long mantissas, inf and nan. `p` is past the sign
// that starts at signStart.
const char* parseFloatSlow(const char* signStart, const char* p, const char* end, bool negative,
                           float& out);

// The form most exporters write for coordinates, normals and texture coordinates: one digit, a
// point and six more ("%.6f" of a value under 10), taken from one 8-byte load instead of a
// character at a time. Returns the position after it, with its value in `magnitude`, or nullptr
// when the text at p has any other form (or fewer than nine bytes are left before `end`).
inline const char* parseSixDecimals(const char* p, const char* end, float& magnitude) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr int kLength = 8;          // "d.dddddd"
    constexpr uint64_t kPointByte = 8;  // the point is the second byte
    constexpr uint64_t kZeros = 0x3030303030303030ull;
    if (end - p <= kLength) return nullptr;
    uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    if (((chunk >> kPointByte) & 0xFF) != '.') return nullptr;
    // With a '0' in place of the point, all eight bytes must be digits: then each high nibble is
    // 3, and adding 6 to each byte carries into no high nibble.
    const uint64_t digits = (chunk & ~(uint64_t(0xFF) << kPointByte)) | (uint64_t('0') << kPointByte);
    constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ull;
    if (((digits & kHighNibbles) | (((digits + 0x0606060606060606ull) & kHighNibbles) >> 4)) !=
        0x3333333333333333ull)
        return nullptr;
    const char next = p[kLength];
    if (isDigit(next) || (next | 0x20) == 'e') return nullptr;  // more digits, or an exponent
    // The eight digit values, first in the lowest byte, to their number: pairs, then fours, then
    // all eight, each step one multiplication.
    uint64_t v = digits - kZeros;
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    // v reads "d0dddddd"; the mantissa is "ddddddd", with d0 worth 10^6 instead of 10^7.
    const uint64_t firstDigit = (chunk & 0xFF) - '0';
    const uint64_t mantissa = v - firstDigit * 9000000;
    magnitude = static_cast<float>(static_cast<double>(static_cast<int64_t>(mantissa)) *
                                   kInversePowersOfTen[6]);
    return p + kLength;
#else
    (void)p, (void)end, (void)magnitude;
    return nullptr;
#endif
}

// Reads one decimal float at p, in a line that ends in a line feed before `end`. Returns the
// position after it, or nullptr when there is none.
inline const char* parseFloat(const char* p, const char* end, float& out) {
    const char* const signStart = p;
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    float magnitude;
    if (const char* after = parseSixDecimals(p, end, magnitude)) {
        out = negative ? -magnitude : magnitude;
        return after;
    }
    const char* const digitsStart = p;
    // Past 19 digits the sum wraps; such numbers take the general path, which reads them again.
    uint64_t mantissa = 0;
    for (unsigned d; (d = digitValue(*p)) < 10; ++p) mantissa = mantissa * 10 + d;
    const char* const integerEnd = p;
    const char* fractionStart = p;
    if (*p == '.') {
        fractionStart = ++p;
        for (unsigned d; (d = digitValue(*p)) < 10; ++p) mantissa = mantissa * 10 + d;
    }
    const ptrdiff_t fractionDigits = p - fractionStart;
    const ptrdiff_t digits = (integerEnd - digitsStart) + fractionDigits;
    const bool exponent = (*p | 0x20) == 'e';
    if (digits == 0 || digits > kMaxMantissaDigits || exponent || mantissa > kMaxFastMantissa ||
        fractionDigits > kMaxFastFractionDigits)
        return parseFloatSlow(signStart, digitsStart, end, negative, out);
    const float value = static_cast<float>(static_cast<double>(static_cast<int64_t>(mantissa)) *
                                           kInversePowersOfTen[fractionDigits]);
    out = negative ? -value : value;
    return p;
}

// A word (a run of characters up to a blank, a '#' or the line feed) longer than this is
// unreadable wherever it lies: a number that cannot be read, a face corner left out. A line
// longer than a read block is held a word at a time, so the limit is what bounds its memory;
// it holds for every line alike, so that where a block boundary falls never changes a result.
#ifdef OBJ_VIEWER_SMALL_THRESHOLDS
constexpr size_t kMaxWordBytes = 24;
#else
constexpr size_t kMaxWordBytes = size_t(64) << 10;
#endif

// The end of the word at p.
inline const char* wordEnd(const char* p) {
    while (!endsWordOrLine(*p)) ++p;
    return p;
}

// Whether the word that starts at `start`, read up to `readTo` so far, is over the limit. Read
// numbers and corners nearly always end their word, so the rest of it is seldom looked at.
inline bool wordTooLong(const char* start, const char* readTo) {
    if (static_cast<size_t>(readTo - start) > kMaxWordBytes) return true;
    if (endsWordOrLine(*readTo)) return false;
    const char* p = readTo;
    const char* const limit = start + kMaxWordBytes;
    while (p <= limit && !endsWordOrLine(*p)) ++p;
    return p > limit;
}

// Reads up to N numbers of a v, vn or vt line into `values`; those not read are left alone.
// Returns where the reading stopped: after the last number, or where one could not be read.
// A number inside a word over kMaxWordBytes is not read. Checking from any number onwards is
// enough: a number after the first of its word is reached only when the word was short.
template <int N>
inline const char* parseNumbers(const char* p, const char* end, float* values) {
    for (int i = 0; i < N; ++i) {
        while (isSpace(*p)) ++p;  // the line feed is no white space
        float value;
        const char* next = parseFloat(p, end, value);
        if (!next || wordTooLong(p, next)) return p;
        values[i] = value;
        p = next;
    }
    return p;
}

constexpr ptrdiff_t kMaxSmallIndexDigits = 9;  // below 2^31, so less one still an int32
constexpr int64_t kIndexLimit = int64_t(1) << 40;  // far past the 32-bit range, no overflow

// Up to nine digits at p, as a number; nullptr when p holds no digit or more than nine.
inline const char* parseSmallIndex(const char* p, uint32_t& out) {
    uint32_t value = digitValue(*p);
    if (value >= 10) return nullptr;
    const char* const start = p++;
    // Unsigned, so a longer run merely wraps before it is turned down below.
    for (unsigned d; (d = digitValue(*p)) < 10; ++p) value = value * 10 + d;
    if (p - start > kMaxSmallIndexDigits) return nullptr;
    out = value;
    return p;
}

// Reads the signed integer at the start of a corner part in [p, end). Returns the position after
// its digits, or nullptr when the part does not begin with one or it leaves the 32-bit range.
const char* parseIndex(const char* p, const char* end, int64_t& out);

// File indices are 1-based; negative ones count back from the entries defined so far.
inline int32_t resolveIndex(int64_t index, size_t definedSoFar) {
    if (index > 0) return static_cast<int32_t>(index - 1);
    if (index == 0) return -1;
    return static_cast<int32_t>(static_cast<int64_t>(definedSoFar) + index);
}

}  // namespace obj
