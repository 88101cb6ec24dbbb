// Fitting an OBJ model into the viewer's view, one line at a time.
#include "fit/fit_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/obj_numbers.h"

namespace fit {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr ptrdiff_t kByteOrderMarkSize = 3;
// Room for the shortest form of any float ("-1.1754944e-38" and the like).
constexpr size_t kMaxFloatChars = 24;

// Appending by length takes std::string's short path; appending a range of pointers does not.
void appendRange(const char* begin, const char* end, std::string& out) {
    out.append(begin, static_cast<size_t>(end - begin));
}

void appendNumber(double value, std::string& out) {
    // Adding zero turns a negative zero into zero, so that no "-0" appears.
    const float f = static_cast<float>(value) + 0.0f;
    char text[kMaxFloatChars];
    const auto result = std::to_chars(text, text + sizeof text, f);
    out.append(text, static_cast<size_t>(result.ptr - text));
}

// The three values that replace the line's numbers.
void placedValues(const VectorLine& v, const Placement& placement, double out[3]) {
    double d[3];
    for (int i = 0; i < 3; ++i) {
        d[i] = v.xyz[i];
        if (v.kind == VectorLine::position) d[i] = (d[i] - placement.centre[i]) * placement.scale;
    }
    const bool turn = placement.up == UpAxis::z;
    out[0] = d[0];
    out[1] = turn ? d[2] : d[1];
    out[2] = turn ? -d[1] : d[2];
}

bool rewrites(const VectorLine& v, const Placement& placement) {
    if (placement.identity || !v.complete || !v.finite()) return false;
    return v.kind == VectorLine::position ||
           (v.kind == VectorLine::normal && placement.up == UpAxis::z);
}

}  // namespace

void Bounds::add(const float xyz[3]) {
    for (int i = 0; i < 3; ++i) {
        min[i] = empty ? xyz[i] : std::min(min[i], static_cast<double>(xyz[i]));
        max[i] = empty ? xyz[i] : std::max(max[i], static_cast<double>(xyz[i]));
    }
    empty = false;
}

Placement placementFor(const Bounds& bounds, UpAxis up) {
    Placement placement;
    placement.up = up;
    if (bounds.empty) return placement;
    placement.identity = false;
    double diagonalSquared = 0;
    for (int i = 0; i < 3; ++i) {
        placement.centre[i] = (bounds.min[i] + bounds.max[i]) / 2;
        const double extent = bounds.max[i] - bounds.min[i];
        diagonalSquared += extent * extent;
    }
    const double radius = std::sqrt(diagonalSquared) / 2;
    if (radius > 0) placement.scale = kFittedRadius / radius;
    return placement;
}

bool VectorLine::finite() const {
    return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
}

VectorLine readVectorLine(const char* line, const char* lineFeed, bool firstLine,
                          bool withNormals) {
    VectorLine v;
    const char* p = line;
    if (firstLine && lineFeed - p >= kByteOrderMarkSize &&
        std::memcmp(p, kByteOrderMark, kByteOrderMarkSize) == 0)
        p += kByteOrderMarkSize;
    while (obj::isSpace(*p)) ++p;
    // Only "v" and "vn" matter; word[2] is read only when word[1] ends nothing, so it lies at or
    // before the line feed.
    if (p[0] != 'v') return v;
    if (obj::endsWordOrLine(p[1])) {
        v.kind = VectorLine::position;
        p += 1;
    } else if (withNormals && p[1] == 'n' && obj::endsWordOrLine(p[2])) {
        v.kind = VectorLine::normal;
        p += 2;
    } else {
        return v;
    }
    // One number at a time, as the viewer's three-number read does it, to keep where each lies.
    for (int i = 0; i < 3; ++i) {
        while (obj::isSpace(*p)) ++p;
        const char* const next = obj::parseNumbers<1>(p, lineFeed + 1, &v.xyz[i]);
        if (next == p) return v;
        v.numberStart[i] = p;
        v.numberEnd[i] = p = next;
    }
    v.complete = true;
    return v;
}

void measureLine(const char* line, const char* lineFeed, bool firstLine, Bounds& bounds) {
    const VectorLine v = readVectorLine(line, lineFeed, firstLine, false);
    if (v.kind == VectorLine::position && v.complete && v.finite()) bounds.add(v.xyz);
}

void LineWriter::line(const char* line, const char* lineFeed, bool withLineFeed,
                      bool firstLine) {
    const char* const end = lineFeed + (withLineFeed ? 1 : 0);
    const VectorLine v = readVectorLine(line, lineFeed, firstLine, placement_.up == UpAxis::z);
    if (!rewrites(v, placement_)) {
        if (line != runEnd_) {
            flush();
            runStart_ = line;
        }
        runEnd_ = end;
        return;
    }
    flush();
    double values[3];
    placedValues(v, placement_, values);
    appendRange(line, v.numberStart[0], out_);
    for (int i = 0; i < 3; ++i) {
        appendNumber(values[i], out_);
        // A number glued to the text after it ("1-2") must stay apart from it once rewritten.
        if (!obj::endsWordOrLine(*v.numberEnd[i])) out_.push_back(' ');
        appendRange(v.numberEnd[i], i < 2 ? v.numberStart[i + 1] : end, out_);
    }
}

void LineWriter::flush() {
    appendRange(runStart_, runEnd_, out_);
    runStart_ = runEnd_ = nullptr;
}

std::string fitText(std::string_view text, UpAxis up) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    Bounds bounds;
    const auto measure = [&](const char* line, const char* lineFeed, bool, bool firstLine) {
        measureLine(line, lineFeed, firstLine, bounds);
    };
    bool atStart = true;
    const char* tail = forEachCompleteLine(begin, end, atStart, measure);
    forLastLine(tail, end, atStart, measure);

    const Placement placement = placementFor(bounds, up);
    std::string out;
    out.reserve(text.size());
    LineWriter writer(placement, out);
    const auto write = [&](const char* line, const char* lineFeed, bool withLineFeed,
                           bool firstLine) {
        writer.line(line, lineFeed, withLineFeed, firstLine);
    };
    atStart = true;
    tail = forEachCompleteLine(begin, end, atStart, write);
    writer.flush();
    // The last line is handed over in a copy that lives only through the call.
    forLastLine(tail, end, atStart, [&](const char* line, const char* lineFeed,
                                        bool withLineFeed, bool firstLine) {
        write(line, lineFeed, withLineFeed, firstLine);
        writer.flush();
    });
    return out;
}

}  // namespace fit
