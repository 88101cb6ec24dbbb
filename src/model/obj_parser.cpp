// The OBJ parser: one pass over blocks of complete lines, with no allocation per line or corner.
#include "model/obj_parser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "model/fresh_memory.h"
#include "model/obj_numbers.h"

namespace {

using obj::endsWordOrLine;
using obj::isSpace;
using obj::parseNumbers;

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
#ifdef OBJ_VIEWER_SMALL_THRESHOLDS
constexpr size_t kGuessFromBytes = 128;
#else
constexpr size_t kGuessFromBytes = size_t(1) << 20;
#endif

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

    // The corners nearly every file uses, p, p/t, p//n and p/t/n with unsigned numbers of up to
    // nine digits, without the general splitting into parts. Returns the end of the corner word,
    // or nullptr, having changed nothing, when the corner has any other shape. Such numbers are
    // positive or 0, so each is stored less one.
    static const char* parseUsualCorner(const char* p, Face& face) {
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
                const char* next = obj::parseIndex(p, end, value);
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
        if (given[0]) face.vertexIndices.push_back(obj::resolveIndex(values[0], lists_.vertices.size()));
        if (given[1]) face.texCoordIndices.push_back(obj::resolveIndex(values[1], lists_.texCoords.size()));
        if (given[2]) face.normalIndices.push_back(obj::resolveIndex(values[2], lists_.normals.size()));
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
