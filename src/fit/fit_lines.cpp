// Fitting an OBJ model into the viewer's view: the lines that matter are found by their 'v'.
#include "fit/fit_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "obj/obj_numbers.h"

namespace fit {

namespace {

// Room for the shortest form of any float ("-1.1754944e-38" and the like).
constexpr size_t kMaxFloatChars = 24;

// How far past where a number's reading stops the reader may have looked (an exponent's 'e',
// its sign and first digit), with room to spare.
constexpr ptrdiff_t kReadAheadBytes = 64;

// The numbers of a `v` or `vn` line as the viewer reads them, with where each one's text lies.
struct VectorLine {
    enum Kind { position, normal, other } kind = other;
    bool complete = false;  // all three numbers could be read
    float xyz[3];
    const char* numberStart[3];
    const char* numberEnd[3];
    bool finite() const {
        return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
    }
};

// Calls f(keyword) for each line of the piece [begin, end) whose first word begins with 'v',
// which every `v` and `vn` line does; f returns where its reading of the line stopped, and the
// search goes on from there. Only the 'v's are looked for, so the other lines (faces, mostly)
// are passed over by memchr, their line ends never looked at: a 'v' further along a line that
// was read is preceded by something other than blanks and the line feed, and so is passed over
// too.
template <class F>
void forEachLineStartingWithV(const char* begin, const char* end, bool atFileStart, F&& f) {
    const char* lineStartFloor = begin;  // the piece starts a line
    if (atFileStart) lineStartFloor += obj::byteOrderMarkLength(begin, static_cast<size_t>(end - begin));
    const char* p = lineStartFloor;
    while (p < end) {
        const char* const v = static_cast<const char*>(std::memchr(p, 'v', static_cast<size_t>(end - p)));
        if (!v) return;
        // Each blank is stepped over at most once: the walk stops at the last non-blank.
        const char* q = v;
        while (q > lineStartFloor && obj::isSpace(q[-1])) --q;
        p = q == lineStartFloor || q[-1] == '\n' ? f(v) : v + 1;
    }
}

// Reads the line from its keyword (a 'v'); `end` is the end of the piece, after the line's line
// feed. The numbers of a `vn` line are read only when `withNormals`; otherwise it comes back as
// `other`. `stop` is where the reading stopped.
VectorLine readVectorLine(const char* keyword, const char* end, bool withNormals,
                          const char*& stop) {
    VectorLine v;
    const char* p = stop = keyword + 1;
    // keyword[2] is read only when keyword[1] ends nothing, so it lies at or before the line feed.
    if (obj::endsWordOrLine(p[0])) {
        v.kind = VectorLine::position;
    } else if (withNormals && p[0] == 'n' && obj::endsWordOrLine(p[1])) {
        v.kind = VectorLine::normal;
        ++p;
    } else {
        return v;
    }
    stop = p;
    // One number at a time, as the viewer's three-number read does it, to keep where each lies.
    for (int i = 0; i < 3; ++i) {
        while (obj::isSpace(*p)) ++p;
        const char* const next = obj::parseNumbers<1>(p, end, &v.xyz[i]);
        if (next == p) return v;
        v.numberStart[i] = p;
        v.numberEnd[i] = stop = p = next;
    }
    v.complete = true;
    return v;
}

// The shortest form of `value` that reads back as the same float, in `text`; returns its length.
size_t shortestForm(float value, char (&text)[kMaxFloatChars]) {
    return static_cast<size_t>(std::to_chars(text, text + kMaxFloatChars, value).ptr - text);
}

// Appending by length takes std::string's short path; appending a range of pointers does not.
void appendRange(const char* begin, const char* end, std::string& out) {
    out.append(begin, static_cast<size_t>(end - begin));
}

// Whether text that follows a written number would be read as more of it: a digit, a point or
// an exponent's 'e' ("3.5.5" with 3.5 written as 4 would read back as 4.5). A sign, a letter,
// a NUL or anything else ends the number as it ended the one it replaces.
bool continuesNumber(char c) { return obj::isDigit(c) || c == '.' || c == 'e' || c == 'E'; }

// The three values that replace the line's numbers.
void placedValues(const VectorLine& v, const Placement& placement, double out[3]) {
    if (v.kind == VectorLine::position) placePosition(placement, v.xyz, out);
    else turnNormal(placement, v.xyz, out);
}

// The three values in place of the line's numbers, with the text between them kept.
void appendPlacedNumbers(const VectorLine& v, const double values[3], std::string& out) {
    char written[3][kMaxFloatChars];
    size_t length[3];
    // Adding zero turns a negative zero into zero, so that no "-0" appears.
    for (int i = 0; i < 3; ++i) length[i] = shortestForm(static_cast<float>(values[i]) + 0.0f, written[i]);
    for (int i = 0; i < 3; ++i) {
        out.append(written[i], length[i]);
        // What the copy has next: the text after the old number or, where the numbers were
        // glued ("1+2"), the next written number, which may start with a digit.
        const bool glued = i < 2 && v.numberEnd[i] == v.numberStart[i + 1];
        if (continuesNumber(glued ? written[i + 1][0] : *v.numberEnd[i])) out.push_back(' ');
        if (i < 2) appendRange(v.numberEnd[i], v.numberStart[i + 1], out);
    }
}

bool rewrites(const VectorLine& v, const Placement& placement) {
    if (!v.complete || !v.finite()) return false;
    return v.kind == VectorLine::position ||
           (v.kind == VectorLine::normal && placement.up == UpAxis::z);
}

}  // namespace

void Measurer::piece(const char* begin, const char* end) {
    forEachLineStartingWithV(begin, end, atStart_, [&](const char* keyword) {
        const char* stop;
        const VectorLine v = readVectorLine(keyword, end, false, stop);
        if (v.kind == VectorLine::position && v.complete && v.finite()) bounds_.add(v.xyz);
        return stop;
    });
    if (begin != end) atStart_ = false;
}

void Writer::piece(const char* begin, const char* end, bool addedLineFeed) {
    const char* copied = begin;  // everything before it is in out_
    if (!placement_.identity) {
        const bool withNormals = placement_.up == UpAxis::z;
        forEachLineStartingWithV(begin, end, atStart_, [&](const char* keyword) {
            const char* stop;
            const VectorLine v = readVectorLine(keyword, end, withNormals, stop);
            if (!rewrites(v, placement_)) return stop;
            double values[3];
            placedValues(v, placement_, values);
            appendRange(copied, v.numberStart[0], out_);
            appendPlacedNumbers(v, values, out_);
            copied = v.numberEnd[2];
            return stop;
        });
    }
    appendRange(copied, end - (addedLineFeed ? 1 : 0), out_);
    if (begin != end) atStart_ = false;
}

void Writer::copy(const char* begin, const char* end) {
    appendRange(begin, end, out_);
    if (begin != end) atStart_ = false;
}

bool lineStartSettles(const char* begin, const char* end, bool atFileStart) {
    const char* const settled = end - 1 - kReadAheadBytes;  // end[-1] is the added line feed
    const char* p = begin;
    if (atFileStart) p += obj::byteOrderMarkLength(begin, static_cast<size_t>(end - begin));
    while (p < settled && obj::isSpace(*p)) ++p;
    if (p >= settled) return false;
    if (*p != 'v') return true;
    const char* stop;
    readVectorLine(p, end, true, stop);
    return stop < settled;
}

std::string fitText(std::string_view text, UpAxis up) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const void* lastLineFeed = ::memrchr(begin, '\n', text.size());
    const char* const tail = lastLineFeed ? static_cast<const char*>(lastLineFeed) + 1 : begin;

    Measurer measurer;
    measurer.piece(begin, tail);
    forLastLine(tail, end, [&](const char* b, const char* e, bool) { measurer.piece(b, e); });

    const Placement placement = placementFor(measurer.bounds(), up);
    std::string out;
    out.reserve(text.size());
    Writer writer(placement, out);
    writer.piece(begin, tail, false);
    forLastLine(tail, end, [&](const char* b, const char* e, bool added) { writer.piece(b, e, added); });
    return out;
}

}  // namespace fit
