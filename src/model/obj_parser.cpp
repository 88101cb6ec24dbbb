// The OBJ parser: one pass over blocks of complete lines, with no allocation per line or corner.
#include "model/obj_parser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

#include "model/fresh_memory.h"

namespace {

// Character classes of the format: white space inside a line, and what ends a word. Every line
// handed to parseLine is followed by its line feed, so the scans inside a line need no bounds
// checks: they stop at the line feed as at any other word end.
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

bool isSpace(char c) { return kChars.space[static_cast<unsigned char>(c)]; }
bool endsWordOrLine(char c) { return kChars.wordOrLineEnd[static_cast<unsigned char>(c)]; }
bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
unsigned digitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

// The fast path reads mantissa / 10^k for mantissas up to 2^24 and k up to 10. In double
// precision the product with the nearest double to 10^-k lies within 2^-52 of that quotient,
// while such a quotient lies at least 3e-15 (relatively) from every point where rounding to a
// float changes direction: so the float nearest the product is the float nearest the quotient,
// the correctly rounded result, and a multiplication costs a fraction of a float division. (A
// check of every mantissa and every k against the division found no difference.)
constexpr double kInversePowersOfTen[] = {1e0,  1e-1, 1e-2, 1e-3, 1e-4, 1e-5,
                                          1e-6, 1e-7, 1e-8, 1e-9, 1e-10};
constexpr int kMaxFastFractionDigits = 10;
constexpr uint64_t kMaxFastMantissa = uint64_t(1) << 24;
constexpr int kMaxMantissaDigits = 19;  // fits a uint64_t without overflow

// Numbers a float cannot hold: from_chars reports them as out of range and leaves the value
// alone, strtof rounds them to infinity or zero as the format's readers do.
float parseOutOfRange(const char* begin, const char* end) {
    std::string copy(begin, end);
    return std::strtof(copy.c_str(), nullptr);
}

// The general path: exponents, long mantissas, inf and nan. `p` is past the sign.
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

// Reads up to N numbers of a v, vn or vt line into `values`; those not read are left alone.
// Returns where the reading stopped: after the last number, or where one could not be read.
template <int N>
const char* parseNumbers(const char* p, const char* end, float* values) {
    for (int i = 0; i < N; ++i) {
        while (isSpace(*p)) ++p;  // the line feed is no white space
        const char* next = parseFloat(p, end, values[i]);
        if (!next) return p;
        p = next;
    }
    return p;
}

// What a list has taken from the input so far, for guessing how large it will grow.
struct ListGrowth {
    size_t entries = 0;     // entries this parse appended
    uint64_t lineBytes = 0;  // the bytes of their lines
};

// Where the rest of the input is known (a regular file, or text in memory), a growing list is
// sized for what it would hold if all the rest were lines like its own so far. In the usual
// file, whose faces come last, the face list then grows once instead of a dozen times, each a
// copy into fresh memory. The guess never grows a list by less than doubling would, and never
// reserves more than twice the rest of the input in bytes; reserved memory that is never
// written costs no resident memory.
constexpr size_t kGuessFromBytes = size_t(1) << 20;

template <typename T>
size_t grownCapacity(const std::vector<T>& list, const ListGrowth& growth, uint64_t restBytes) {
    const size_t size = list.size();
    const size_t doubled = std::max<size_t>(list.capacity() * 2, 64);
    if (restBytes == 0 || growth.entries == 0 || size * sizeof(T) < kGuessFromBytes)
        return doubled;
    const double bytesPerEntry =
        static_cast<double>(growth.lineBytes) / static_cast<double>(growth.entries);
    const double guess = static_cast<double>(restBytes) / bytesPerEntry * (1.0 + 1.0 / 32) + 64;
    const double limit = 2.0 * static_cast<double>(restBytes) / sizeof(T);
    const size_t more = static_cast<size_t>(std::min(guess, limit));
    return std::max(doubled, size + more);
}

// A large list moves into memory that is advised for huge pages before anything touches it:
// advice given after the first write would come too late for the pages already faulted in.
template <typename T>
void grow(std::vector<T>& list, const ListGrowth& growth, uint64_t restBytes) {
    const size_t capacity = grownCapacity(list, growth, restBytes);
    if (capacity * sizeof(T) < kLargeListBytes) {
        list.reserve(capacity);
        return;
    }
    std::vector<T> grown;
    grown.reserve(capacity);
    adviseHugePages(grown.data(), capacity * sizeof(T));
    grown.insert(grown.end(), std::make_move_iterator(list.begin()),
                 std::make_move_iterator(list.end()));
    list.swap(grown);
}

// Makes room for one more entry, as push_back would, with the growth above.
template <typename T>
void makeRoom(std::vector<T>& list, const ListGrowth& growth, uint64_t restBytes) {
    if (list.size() == list.capacity()) grow(list, growth, restBytes);
}

constexpr ptrdiff_t kMaxSmallIndexDigits = 9;  // below 2^31, so less one still an int32
constexpr int64_t kIndexLimit = int64_t(1) << 40;  // far past the 32-bit range, no overflow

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

// File indices are 1-based; negative ones count back from the entries defined so far.
int32_t resolveIndex(int64_t index, size_t definedSoFar) {
    if (index > 0) return static_cast<int32_t>(index - 1);
    if (index == 0) return -1;
    return static_cast<int32_t>(static_cast<int64_t>(definedSoFar) + index);
}

class LineParser {
public:
    explicit LineParser(ObjLists lists) : lists_(lists) {}

    // The number of input bytes that follow the text handed to the next parseLines, when known;
    // 0 when it is not (a pipe).
    void setBytesAfter(uint64_t bytes, bool known) {
        bytesAfter_ = bytes;
        sizeKnown_ = known;
    }

    // Each line is read once, front to back: every scan inside a line stops at its line feed,
    // so the line's end is found where the reading of its content stops, usually right there.
    void parseLines(const char* p, const char* end) {
        end_ = end;
        const char* lastLineStart = end;  // of a last line that has no line feed
        if (p < end && end[-1] != '\n') {
            const void* lastNewline = ::memrchr(p, '\n', static_cast<size_t>(end - p));
            lastLineStart = lastNewline ? static_cast<const char*>(lastNewline) + 1 : p;
        }
        while (p < lastLineStart) p = parseLine(p) + 1;
        if (lastLineStart < end) parseLastLine(lastLineStart, end);
    }

private:
    // The scans need the line feed after a line; a last line without one gets a copy that has it.
    void parseLastLine(const char* p, const char* end) {
        std::string line(p, end);
        line.push_back('\n');
        end_ = line.data() + line.size();
        parseLine(line.data());
    }

    // The line feed at or after p, which ends p's line.
    const char* lineEnd(const char* p) const {
        if (*p == '\n') return p;
        return static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end_ - p)));
    }

    // One line, up to its line feed, which it returns.
    const char* parseLine(const char* p) {
        const char* const lineStart = p;
        while (isSpace(*p)) ++p;
        // The keyword is the word up to a blank, a '#' or the line feed; only words of one or two
        // characters can be one. word[2] is read only when word[1] ends nothing, so it lies at
        // or before the line feed.
        const char* const word = p;
        size_t length = 0;  // 3 stands for any longer word
        if (!endsWordOrLine(word[0]))
            length = endsWordOrLine(word[1]) ? 1 : endsWordOrLine(word[2]) ? 2 : 3;
        p += length;
        if (length == 1 && word[0] == 'v')
            return parseVectorLine<3>(lineStart, p, lists_.vertices, vertexGrowth_);
        if (length == 1 && word[0] == 'f') return lineEnd(parseFace(lineStart, p));
        if (length == 2 && word[0] == 'v' && word[1] == 'n')
            return parseVectorLine<3>(lineStart, p, lists_.normals, normalGrowth_);
        if (length == 2 && word[0] == 'v' && word[1] == 't')
            return parseVectorLine<2>(lineStart, p, lists_.texCoords, texCoordGrowth_);
        return lineEnd(p);
    }

    // A v, vn or vt line from past its keyword: its first N numbers become one entry of the
    // list, with 0 for the rest of the three. Returns the line feed.
    template <int N>
    const char* parseVectorLine(const char* lineStart, const char* p, std::vector<Vec3>& list,
                                ListGrowth& growth) {
        float xyz[3] = {0, 0, 0};
        const char* const end = lineEnd(parseNumbers<N>(p, end_, xyz));
        makeRoom(list, growth, restBytes(lineStart));
        list.emplace_back(xyz[0], xyz[1], xyz[2]);
        count(growth, lineStart, end);
        return end;
    }

    // Counts one more line of a list's kind, read up to `end`; the line feed belongs to the line.
    static void count(ListGrowth& growth, const char* lineStart, const char* end) {
        ++growth.entries;
        growth.lineBytes += static_cast<uint64_t>(end - lineStart) + 1;
    }

    // The input from the start of this line to the end; 0 when the end is not known.
    uint64_t restBytes(const char* lineStart) const {
        return sizeKnown_ ? static_cast<uint64_t>(end_ - lineStart) + bytesAfter_ : 0;
    }

    // Returns where the face's text stops: its line feed or a '#'.
    const char* parseFace(const char* lineStart, const char* p) {
        makeRoom(lists_.faces, faceGrowth_, restBytes(lineStart));
        Face& face = lists_.faces.emplace_back();
        for (;;) {
            while (isSpace(*p)) ++p;  // the line feed is no white space
            if (*p == '\n' || *p == '#') break;
            const char* wordEnd = parseUsualCorner(p, face);
            if (!wordEnd) {
                wordEnd = p;
                while (!endsWordOrLine(*wordEnd)) ++wordEnd;
                parseCorner(p, wordEnd, face);
            }
            p = wordEnd;
        }
        count(faceGrowth_, lineStart, p);
        return p;
    }

    // Up to nine digits at p, as a number; nullptr when p holds no digit or more than nine.
    static const char* parseSmallIndex(const char* p, uint32_t& out) {
        uint32_t value = digitValue(*p);
        if (value >= 10) return nullptr;
        const char* const start = p++;
        // Unsigned, so a longer run merely wraps before it is turned down below.
        for (unsigned d; (d = digitValue(*p)) < 10; ++p) value = value * 10 + d;
        if (p - start > kMaxSmallIndexDigits) return nullptr;
        out = value;
        return p;
    }

    // The corners nearly every file uses, p, p/t, p//n and p/t/n with unsigned numbers of up to
    // nine digits, without the general splitting into parts. Returns the end of the corner word,
    // or nullptr, having changed nothing, when the corner has any other shape. Such numbers are
    // positive or 0, so each is stored less one.
    static const char* parseUsualCorner(const char* p, Face& face) {
        uint32_t position = 0, texCoord = 0, normal = 0;
        bool hasTexCoord = false, hasNormal = false;
        p = parseSmallIndex(p, position);
        if (!p) return nullptr;
        if (*p == '/') {
            ++p;
            if (*p != '/') {
                p = parseSmallIndex(p, texCoord);
                if (!p) return nullptr;
                hasTexCoord = true;
            }
            if (*p == '/') {
                p = parseSmallIndex(p + 1, normal);
                if (!p) return nullptr;
                hasNormal = true;
            } else if (!hasTexCoord) {
                return nullptr;
            }
        }
        if (!endsWordOrLine(*p)) return nullptr;
        face.vertexIndices.push_back(static_cast<int32_t>(position) - 1);
        if (hasTexCoord) face.texCoordIndices.push_back(static_cast<int32_t>(texCoord) - 1);
        if (hasNormal) face.normalIndices.push_back(static_cast<int32_t>(normal) - 1);
        return p;
    }

    // One corner word: parts split at '/', numbered from 0 with empty parts keeping their number.
    void parseCorner(const char* p, const char* end, Face& face) {
        int64_t values[3] = {0, 0, 0};
        bool given[3] = {false, false, false};
        for (int part = 0;; ++part) {
            if (p < end && *p != '/') {
                int64_t value = 0;
                const char* next = parseIndex(p, end, value);
                if (!next) return;  // malformed part: the corner is left out whole
                if (part < 3) {
                    values[part] = value;
                    given[part] = true;
                }
                p = next;
                while (p < end && *p != '/') ++p;  // characters after the digits are ignored
            }
            if (p == end) break;
            ++p;                  // the '/'
            if (p == end) break;  // a trailing '/' opens no further part
        }
        if (given[0]) face.vertexIndices.push_back(resolveIndex(values[0], lists_.vertices.size()));
        if (given[1]) face.texCoordIndices.push_back(resolveIndex(values[1], lists_.texCoords.size()));
        if (given[2]) face.normalIndices.push_back(resolveIndex(values[2], lists_.normals.size()));
    }

    ObjLists lists_;
    ListGrowth vertexGrowth_, normalGrowth_, texCoordGrowth_, faceGrowth_;
    const char* end_ = nullptr;  // the end of the text parseLines is working on
    uint64_t bytesAfter_ = 0;
    bool sizeKnown_ = true;
};

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kByteOrderMarkSize = 3;

size_t byteOrderMarkLength(const char* p, size_t size) {
    return size >= kByteOrderMarkSize && std::memcmp(p, kByteOrderMark, kByteOrderMarkSize) == 0
               ? kByteOrderMarkSize
               : 0;
}

// Remembers the lists' sizes so that a failed read can leave them as they were.
class ListSizes {
public:
    explicit ListSizes(const ObjLists& lists)
        : vertices_(lists.vertices.size()),
          normals_(lists.normals.size()),
          texCoords_(lists.texCoords.size()),
          faces_(lists.faces.size()) {}

    void restore(ObjLists& lists) const {
        lists.vertices.resize(vertices_, Vec3(0, 0, 0));
        lists.normals.resize(normals_, Vec3(0, 0, 0));
        lists.texCoords.resize(texCoords_, Vec3(0, 0, 0));
        lists.faces.resize(faces_);
    }

private:
    size_t vertices_, normals_, texCoords_, faces_;
};

// Reads fd in blocks and hands complete lines to the parser; a line longer than the buffer
// grows it. Returns false on a read error.
bool parseDescriptor(int fd, LineParser& parser, size_t blockSize) {
    // The size only guides how the lists grow; the reading itself goes to the end of the input,
    // which for pipes and special files is the only size there is.
    struct stat status {};
    const bool sizeKnown = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const uint64_t fileSize = sizeKnown ? static_cast<uint64_t>(status.st_size) : 0;
    uint64_t readSoFar = 0;
    size_t capacity = blockSize;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    size_t held = 0;  // bytes of an unfinished line at the front of the buffer
    bool atStart = true;
    for (;;) {
        if (held == capacity) {
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), buffer.get(), held);
            buffer = std::move(larger);
            capacity *= 2;
        }
        const ssize_t got = ::read(fd, buffer.get() + held, capacity - held);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        readSoFar += static_cast<uint64_t>(got);
        const char* begin = buffer.get();
        const size_t size = held + static_cast<size_t>(got);
        if (atStart && size >= kByteOrderMarkSize) {
            begin += byteOrderMarkLength(begin, size);
            atStart = false;
        }
        const char* end = buffer.get() + size;
        if (got == 0) {
            parser.setBytesAfter(0, sizeKnown);
            parser.parseLines(begin, end);  // the last line, with no line feed
            return true;
        }
        const char* lastNewline = static_cast<const char*>(::memrchr(begin, '\n', end - begin));
        if (!lastNewline) {
            held = size;
            if (begin != buffer.get()) {  // keep the byte-order mark out of the line
                held = end - begin;
                std::memmove(buffer.get(), begin, held);
            }
            continue;
        }
        const uint64_t unread = fileSize > readSoFar ? fileSize - readSoFar : 0;
        parser.setBytesAfter(static_cast<uint64_t>(end - (lastNewline + 1)) + unread, sizeKnown);
        parser.parseLines(begin, lastNewline + 1);
        // A line feed among the first three bytes rules out a mark; one met later is text.
        atStart = false;
        held = end - (lastNewline + 1);
        std::memmove(buffer.get(), lastNewline + 1, held);
    }
}

}  // namespace

void parseObjText(std::string_view text, ObjLists lists) {
    const size_t skip = byteOrderMarkLength(text.data(), text.size());
    LineParser parser(lists);
    parser.parseLines(text.data() + skip, text.data() + text.size());
}

ObjReadStatus parseObjFile(const std::string& path, ObjLists lists, size_t blockSize) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ObjReadStatus::cannotOpen;
    const ListSizes before(lists);
    LineParser parser(lists);
    const bool ok = parseDescriptor(fd, parser, blockSize == 0 ? 1 : blockSize);
    ::close(fd);
    if (ok) return ObjReadStatus::ok;
    before.restore(lists);
    return ObjReadStatus::cannotRead;
}
