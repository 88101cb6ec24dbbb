// The OBJ parser's line dispatch: lines of text to entries of the lists (obj_lists.h).
//
// Needs no GL context. The block reader and the in-memory parse (obj_parser.cpp) hand text to a
// LineParser in two ways: runs of complete lines, each ending in its line feed, which take the
// fast path; and a line that does not end within the text at hand (one that crosses a read
// block, or the last line of an input without a final line feed), fed in pieces and finished
// when its end is known. Such a line is never held whole: only the word being read is kept, so a
// line of any length costs at most kMaxWordBytes (obj_numbers.h) of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "obj/face.h"
#include "obj/obj_lists.h"
#include "obj/obj_numbers.h"

// What a list has taken from the input so far, for guessing how large it will grow.
struct ListGrowth {
    size_t entries = 0;      // entries this parse appended
    uint64_t lineBytes = 0;  // the bytes of their lines
};

// The lists a face corner's parts index, in the order of the parts (p/t/n), and the index list
// of a Face that each part goes to.
inline constexpr std::vector<Vec3> ObjListSet::*kCornerLists[] = {
    &ObjListSet::vertices, &ObjListSet::texCoords, &ObjListSet::normals};
inline constexpr IndexList Face::*kCornerIndices[] = {
    &Face::vertexIndices, &Face::texCoordIndices, &Face::normalIndices};
inline constexpr size_t kCornerParts = std::size(kCornerLists);
static_assert(std::size(kCornerIndices) == kCornerParts, "one index list for each part");

// Where a relative (negative) index was resolved: face `face` of the faces this parser
// appended, corner part `list` (by kCornerLists), entry `entry`. A parser that reads a part of
// a file after its start resolves them against its own lists; the merge adds the entries of
// the parts before it.
struct RelativeIndex {
    size_t face;
    uint32_t entry;
    uint8_t list;
};

class LineParser {
public:
    explicit LineParser(ObjListSet& lists) : lists_(lists), firstFace_(lists.faces.size()) {}

    // How many input bytes follow the text handed over next, when the input's size is known.
    // The lists are sized from it; with restUnknown they simply double.
    void setBytesAfter(uint64_t bytes) {
        bytesAfter_ = bytes;
        sizeKnown_ = true;
    }
    void setRestUnknown() { sizeKnown_ = false; }

    // Records where relative indices were resolved (see RelativeIndex), for a slice's merge.
    void recordRelativeIndices() { recordRelative_ = true; }
    std::vector<RelativeIndex> takeRelativeIndices() { return std::move(relative_); }

    // Any text that follows what was handed over before: a line left unfinished by it is ended
    // at the first line feed, the complete lines take the fast path, and an unfinished last
    // line is fed in pieces. `after` is the number of input bytes that follow `end`, or nullptr
    // when that is not known. finishLine ends the input.
    void parseText(const char* begin, const char* end, const uint64_t* after);

    // Complete lines: [p, end) is empty or ends in a line feed. No line may be unfinished.
    void parseLines(const char* p, const char* end);

    // The next piece, holding no line feed, of a line that does not end here; the first piece
    // starts the line. finishLine ends it (its line feed, or the end of the input).
    void feedUnfinishedLine(const char* p, const char* end);
    void finishLine();
    bool lineUnfinished() const { return pending_.kind != Pending::none; }

private:
    // The line fed in pieces: what it is, and how far its reading has come.
    struct Pending {
        enum Kind { none, keyword, skipped, vector, face } kind = none;
        bool contentEnded = false;  // a '#' was met, or a number could not be read
        bool wordTooLong = false;
        std::string word;           // the word being read, without its end
        float xyz[3] = {0, 0, 0};
        int numbersWanted = 0;
        int numbersRead = 0;
        std::vector<Vec3>* list = nullptr;
        ListGrowth* growth = nullptr;
        uint64_t bytes = 0;
    };

    // What the lines of the list `List` (a member of ObjListSet) have taken so far.
    template <auto List>
    ListGrowth& growthOf() {
        return growth_[obj::listIndex<List>()];
    }

    const char* parseLine(const char* p);
    template <int N, auto List>
    const char* parseVectorLine(const char* lineStart, const char* p);
    template <int N, auto List>
    void startVector();
    const char* parseFace(const char* lineStart, const char* p);
    Face& appendFace(uint64_t restBytes);
    void parseCorner(const char* p, const char* end, Face& face);
    void takeWord();
    void takeKeyword(const std::string& word);
    void takeNumbers(const char* p, const char* end);
    const char* lineEnd(const char* p) const;
    uint64_t restBytes(const char* lineStart) const;

    ObjListSet& lists_;
    ListGrowth growth_[obj::kListCount];  // by obj::listIndex
    const char* end_ = nullptr;  // the end of the text parseLines is working on
    uint64_t bytesAfter_ = 0;
    bool sizeKnown_ = true;
    Pending pending_;
    const size_t firstFace_;
    bool recordRelative_ = false;
    std::vector<RelativeIndex> relative_;
};
