// Fitting an OBJ model into the viewer's view, one line at a time: measuring the box around the
// positions and rewriting `v` (and, when turning a Z-up model, `vn`) lines. Needs no GL context
// and does no input or output; fit_files.h streams files through it.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace fit {

// The radius of the sphere around the fitted box: at the viewer's start distance of 5 with its
// 45 degree view, a sphere of this radius stays inside the 800 x 600 window at every rotation.
constexpr double kFittedRadius = 1.6;

enum class UpAxis { y, z };

// The box around the finite positions seen so far; empty until the first one.
struct Bounds {
    double min[3] = {0, 0, 0};
    double max[3] = {0, 0, 0};
    bool empty = true;
    void add(const float xyz[3]);
};

// What is done to each position and normal: p' = turn((p - centre) * scale), where `turn` is
// the identity for a Y-up model and a rotation of -90 degrees about X, (x, y, z) -> (x, z, -y),
// for a Z-up one. An empty box gives the identity (nothing is rewritten); a box of one point
// only moves.
struct Placement {
    double centre[3] = {0, 0, 0};
    double scale = 1;
    UpAxis up = UpAxis::y;
    bool identity = true;
};
Placement placementFor(const Bounds& bounds, UpAxis up);

// The three numbers of a `v` or `vn` line as the viewer reads them, with where each one's text
// lies; `complete` when all three could be read.
struct VectorLine {
    enum Kind { position, normal, other } kind = other;
    bool complete = false;
    float xyz[3] = {0, 0, 0};
    const char* numberStart[3] = {};
    const char* numberEnd[3] = {};
    bool finite() const;
};

// Reads the line [line, lineFeed], which must end in a line feed (a last line without one needs
// a copy that has it). `firstLine`: a UTF-8 byte-order mark at its start is skipped, as the
// viewer skips it at the start of a file. The keyword is found as the viewer finds it: white
// space skipped, then the word up to white space, a '#' or the line feed. The numbers of a `vn`
// line are read only when `withNormals`; otherwise it comes back as `other`.
VectorLine readVectorLine(const char* line, const char* lineFeed, bool firstLine,
                          bool withNormals);

// Adds the line's position to the box when it is a `v` line with three finite numbers.
void measureLine(const char* line, const char* lineFeed, bool firstLine, Bounds& bounds);

// Writes the fitted copy of lines handed over in file order, appending to `out`: a `v` line
// with three finite numbers gets the placed position, a `vn` line with three finite numbers the
// turned normal (Z-up only); the numbers are written in the shortest form that reads back as
// the same float, and every other byte, and every other line, is copied unchanged. Unchanged
// lines that follow one another in memory are copied as one run, so flush() must be called
// before the memory of the lines handed over so far is reused or freed.
class LineWriter {
public:
    LineWriter(const Placement& placement, std::string& out) : placement_(placement), out_(out) {}

    // The line [line, lineFeed], its line feed included when `withLineFeed`.
    void line(const char* line, const char* lineFeed, bool withLineFeed, bool firstLine);
    // Appends the pending run of unchanged lines.
    void flush();

private:
    const Placement& placement_;
    std::string& out_;
    const char* runStart_ = nullptr;
    const char* runEnd_ = nullptr;
};

// Calls f(line, lineFeed, withLineFeed, firstLine) for each line that ends in a line feed in
// [p, end), and returns where the text after the last line feed starts. `atStart`: p is the
// start of the file; it is cleared once a line has been handed over.
template <class F>
const char* forEachCompleteLine(const char* p, const char* end, bool& atStart, F&& f) {
    while (p < end) {
        const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p));
        if (!found) break;
        const char* const lineFeed = static_cast<const char*>(found);
        f(p, lineFeed, true, atStart);
        atStart = false;
        p = lineFeed + 1;
    }
    return p;
}

// Hands the last line [p, end) of a file, which has no line feed, to f as forEachCompleteLine
// does, through a copy that has one.
template <class F>
void forLastLine(const char* p, const char* end, bool atStart, F&& f) {
    if (p == end) return;
    std::string copy(p, end);
    copy.push_back('\n');
    f(copy.data(), copy.data() + copy.size() - 1, false, atStart);
}

// The whole fitting of an OBJ text held in memory: measure, then rewrite.
std::string fitText(std::string_view text, UpAxis up);

}  // namespace fit
