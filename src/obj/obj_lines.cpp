// The OBJ parser's line dispatch: one switch on the keyword, a small reader for each kind of line.
#include "obj/obj_lines.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "load/memory_advice.h"
#include "obj/obj_numbers.h"

namespace {

using obj::endsWordOrLine;
using obj::isSpace;
using obj::kMaxWordBytes;
using obj::wordEnd;

// Where the rest of the input is known (a regular file, or text in memory), a growing list is
// sized for what it would hold if all the rest were lines like its own so far. In the usual
// file, whose faces come last, the face list then grows once instead of a dozen times, each a
// copy into fresh memory, and the old and new copies never sit side by side at full size. The
// guess never grows a list by less than doubling would, nor by more entries than the rest of the
// input has lines (every line that gives an entry takes two bytes at least); reserved memory
// that is never written costs no resident memory.
#ifdef OBJ_VIEWER_SMALL_THRESHOLDS
constexpr size_t kGuessFromBytes = 128;
#else
constexpr size_t kGuessFromBytes = size_t(1) << 20;
#endif

constexpr double kShortestEntryLine = 2;  // "f" and its line feed

template <typename T>
size_t grownCapacity(const std::vector<T>& list, const ListGrowth& growth, uint64_t restBytes) {
    const size_t size = list.size();
    const size_t doubled = std::max<size_t>(list.capacity() * 2, 64);
    if (restBytes == 0 || growth.entries == 0 || size * sizeof(T) < kGuessFromBytes)
        return doubled;
    const double bytesPerEntry =
        static_cast<double>(growth.lineBytes) / static_cast<double>(growth.entries);
    const double guess = static_cast<double>(restBytes) / bytesPerEntry * (1.0 + 1.0 / 32) + 64;
    const double limit = static_cast<double>(restBytes) / kShortestEntryLine;
    const size_t more = static_cast<size_t>(std::min(guess, limit));
    return std::max(doubled, size + more);
}

// A large list moves into memory advised for huge pages.
template <typename T>
void grow(std::vector<T>& list, const ListGrowth& growth, uint64_t restBytes) {
    const size_t capacity = grownCapacity(list, growth, restBytes);
    if (capacity * sizeof(T) < kLargeListBytes) list.reserve(capacity);
    else reserveInHugePages(list, capacity);
}

// Makes room for one more entry, as push_back would, with the growth above.
template <typename T>
void makeRoom(std::vector<T>& list, const ListGrowth& growth, uint64_t restBytes) {
    if (list.size() == list.capacity()) grow(list, growth, restBytes);
}

// Counts one more line of a list's kind, `bytes` long with its line feed.
void countLine(ListGrowth& growth, uint64_t bytes) {
    ++growth.entries;
    growth.lineBytes += bytes;
}

// The corners nearly every file uses, p, p/t, p//n and p/t/n with unsigned numbers of up to nine
// digits, without the general splitting into parts. Returns the end of the corner word, or
// nullptr, having changed nothing, when the corner has any other shape (parseCorner then reads
// it). Such numbers are positive or 0, so each is stored less one.
const char* parseUsualCorner(const char* p, Face& face) {
    uint32_t position = 0, texCoord = 0, normal = 0;
    bool hasTexCoord = false, hasNormal = false;
    p = obj::parseSmallIndex(p, position);
    if (!p) return nullptr;
    if (*p == '/') {
        ++p;
        if (*p != '/') {
            p = obj::parseSmallIndex(p, texCoord);
            if (!p) return nullptr;
            hasTexCoord = true;
        }
        if (*p == '/') {
            p = obj::parseSmallIndex(p + 1, normal);
            if (!p) return nullptr;
            hasNormal = true;
        }
    }
    if (!endsWordOrLine(*p)) return nullptr;
    face.vertexIndices.push_back(static_cast<int32_t>(position) - 1);
    if (hasTexCoord) face.texCoordIndices.push_back(static_cast<int32_t>(texCoord) - 1);
    if (hasNormal) face.normalIndices.push_back(static_cast<int32_t>(normal) - 1);
    return p;
}

}  // namespace

void LineParser::parseText(const char* begin, const char* end, const uint64_t* after) {
    const char* p = begin;
    if (lineUnfinished()) {
        const char* lineFeed = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (!lineFeed) {
            feedUnfinishedLine(p, end);
            return;
        }
        feedUnfinishedLine(p, lineFeed);
        finishLine();
        p = lineFeed + 1;
    }
    const char* lastLineFeed = static_cast<const char*>(::memrchr(p, '\n', end - p));
    const char* const tail = lastLineFeed ? lastLineFeed + 1 : p;
    if (after) setBytesAfter(*after + static_cast<uint64_t>(end - tail));
    else setRestUnknown();
    parseLines(p, tail);
    if (tail < end) feedUnfinishedLine(tail, end);
}

// Each line is read once, front to back: every scan inside a line stops at its line feed, so
// the line's end is found where the reading of its content stops, usually right there.
void LineParser::parseLines(const char* p, const char* end) {
    end_ = end;
    while (p < end) p = parseLine(p) + 1;
}

// The line feed at or after p, which ends p's line.
const char* LineParser::lineEnd(const char* p) const {
    if (*p == '\n') return p;
    return static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end_ - p)));
}

// The input from the start of this line to the end; 0 when the end is not known.
uint64_t LineParser::restBytes(const char* lineStart) const {
    return sizeKnown_ ? static_cast<uint64_t>(end_ - lineStart) + bytesAfter_ : 0;
}

// One line, up to its line feed, which it returns. The keyword is the word up to a blank, a '#'
// or the line feed; each byte of it is read only when the one before ends no word, so no read
// passes the line feed.
const char* LineParser::parseLine(const char* p) {
    const char* const lineStart = p;
    while (isSpace(*p)) ++p;
    switch (p[0]) {
        case 'v':
            if (endsWordOrLine(p[1]))
                return parseVectorLine<3, &ObjListSet::vertices>(lineStart, p + 1);
            if (p[1] == 'n' && endsWordOrLine(p[2]))
                return parseVectorLine<3, &ObjListSet::normals>(lineStart, p + 2);
            if (p[1] == 't' && endsWordOrLine(p[2]))
                return parseVectorLine<2, &ObjListSet::texCoords>(lineStart, p + 2);
            break;
        case 'f':
            if (endsWordOrLine(p[1])) return lineEnd(parseFace(lineStart, p + 1));
            break;
        default:
            break;
    }
    return lineEnd(p);
}

// A v, vn or vt line from past its keyword: its first N numbers become one entry of the list,
// with 0 for the rest of the three. Returns the line feed.
template <int N, auto List>
const char* LineParser::parseVectorLine(const char* lineStart, const char* p) {
    std::vector<Vec3>& list = lists_.*List;
    ListGrowth& growth = growthOf<List>();
    float xyz[3] = {0, 0, 0};
    const char* const end = lineEnd(obj::parseNumbers<N>(p, end_, xyz));
    makeRoom(list, growth, restBytes(lineStart));
    list.emplace_back(xyz[0], xyz[1], xyz[2]);
    countLine(growth, static_cast<uint64_t>(end - lineStart) + 1);
    return end;
}

Face& LineParser::appendFace(uint64_t rest) {
    makeRoom(lists_.faces, growthOf<&ObjListSet::faces>(), rest);
    return lists_.faces.emplace_back();
}

// Returns where the face's text stops: its line feed or a '#'.
const char* LineParser::parseFace(const char* lineStart, const char* p) {
    Face& face = appendFace(restBytes(lineStart));
    for (;;) {
        while (isSpace(*p)) ++p;  // the line feed is no white space
        if (*p == '\n' || *p == '#') break;
        const char* end = parseUsualCorner(p, face);
        if (!end) {
            end = wordEnd(p);
            if (static_cast<size_t>(end - p) <= kMaxWordBytes) parseCorner(p, end, face);
        }
        p = end;
    }
    countLine(growthOf<&ObjListSet::faces>(), static_cast<uint64_t>(p - lineStart) + 1);
    return p;
}

// One corner word: parts split at '/', numbered from 0 with empty parts keeping their number.
void LineParser::parseCorner(const char* p, const char* end, Face& face) {
    int64_t values[kCornerParts] = {};
    bool given[kCornerParts] = {};
    for (int part = 0;; ++part) {
        if (p < end && *p != '/') {
            int64_t value = 0;
            const char* next = obj::parseIndex(p, end, value);
            if (!next) return;  // malformed part: the corner is left out whole
            if (part < static_cast<int>(kCornerParts)) {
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
    for (uint8_t k = 0; k < kCornerParts; ++k) {
        if (!given[k]) continue;
        IndexList& target = face.*kCornerIndices[k];
        if (recordRelative_ && values[k] < 0)
            relative_.push_back({lists_.faces.size() - 1 - firstFace_,
                                 static_cast<uint32_t>(target.size()), k});
        target.push_back(obj::resolveIndex(values[k], (lists_.*kCornerLists[k]).size()));
    }
}

// A line fed in pieces is read a word at a time: each word is copied, once it has ended, into a
// buffer of its own with a line feed after it, and read there by the same readers as above.
void LineParser::feedUnfinishedLine(const char* p, const char* end) {
    if (pending_.kind == Pending::none) pending_.kind = Pending::keyword;
    pending_.bytes += static_cast<uint64_t>(end - p);
    while (p < end && !pending_.contentEnded) {
        if (pending_.word.empty() && !pending_.wordTooLong) {
            while (p < end && isSpace(*p)) ++p;
            if (p == end) return;
        }
        const char* const start = p;
        while (p < end && !endsWordOrLine(*p)) ++p;
        const size_t room = kMaxWordBytes - std::min(kMaxWordBytes, pending_.word.size());
        if (static_cast<size_t>(p - start) > room) pending_.wordTooLong = true;
        if (!pending_.wordTooLong) pending_.word.append(start, p);
        if (p == end) return;
        if (!pending_.word.empty() || pending_.wordTooLong) takeWord();
        if (*p == '#') {
            if (pending_.kind == Pending::keyword) pending_.kind = Pending::skipped;
            pending_.contentEnded = true;
        }
    }
}

void LineParser::finishLine() {
    if (pending_.kind == Pending::none) return;
    if (!pending_.contentEnded && (!pending_.word.empty() || pending_.wordTooLong)) takeWord();
    const uint64_t bytes = pending_.bytes + 1;
    if (pending_.kind == Pending::vector) {
        makeRoom(*pending_.list, *pending_.growth, sizeKnown_ ? bytesAfter_ + bytes : 0);
        pending_.list->emplace_back(pending_.xyz[0], pending_.xyz[1], pending_.xyz[2]);
        countLine(*pending_.growth, bytes);
    } else if (pending_.kind == Pending::face) {
        countLine(growthOf<&ObjListSet::faces>(), bytes);
    }
    pending_ = Pending();
}

// The word just ended: the keyword, a number or a face corner.
void LineParser::takeWord() {
    std::string& word = pending_.word;
    const bool tooLong = pending_.wordTooLong;
    pending_.wordTooLong = false;
    if (pending_.kind == Pending::keyword) {
        takeKeyword(tooLong ? std::string() : word);
    } else if (pending_.kind == Pending::vector) {
        word += '\n';
        if (tooLong) pending_.contentEnded = true;
        else takeNumbers(word.data(), word.data() + word.size());
    } else if (pending_.kind == Pending::face && !tooLong) {
        word += '\n';
        Face& face = lists_.faces.back();
        if (!parseUsualCorner(word.data(), face))
            parseCorner(word.data(), word.data() + word.size() - 1, face);
    }
    if (pending_.kind == Pending::skipped) pending_.contentEnded = true;
    word.clear();
}

// A line fed in pieces that parseVectorLine<N, List> would read whole.
template <int N, auto List>
void LineParser::startVector() {
    pending_.kind = Pending::vector;
    pending_.numbersWanted = N;
    pending_.list = &(lists_.*List);
    pending_.growth = &growthOf<List>();
}

void LineParser::takeKeyword(const std::string& word) {
    if (word == "v") {
        startVector<3, &ObjListSet::vertices>();
    } else if (word == "vn") {
        startVector<3, &ObjListSet::normals>();
    } else if (word == "vt") {
        startVector<2, &ObjListSet::texCoords>();
    } else if (word == "f") {
        pending_.kind = Pending::face;
        appendFace(sizeKnown_ ? bytesAfter_ + pending_.bytes : 0);
    } else {
        pending_.kind = Pending::skipped;
    }
}

// The numbers of one word of a v, vn or vt line, which ends in a line feed: a word may hold
// several ("1-2"), and one that cannot be read ends the line's numbers, as on a whole line.
void LineParser::takeNumbers(const char* p, const char* end) {
    while (pending_.numbersRead < pending_.numbersWanted && *p != '\n') {
        p = obj::parseFloat(p, end, pending_.xyz[pending_.numbersRead]);
        if (!p) break;
        ++pending_.numbersRead;
    }
    if (!p || *p != '\n' || pending_.numbersRead == pending_.numbersWanted)
        pending_.contentEnded = true;
}
