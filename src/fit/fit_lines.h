// Fitting an OBJ model into the viewer's view: measuring the box around the positions and
// rewriting `v` (and, when turning a Z-up model, `vn`) lines. Needs no GL context and does no
// input or output; fit_files.h streams files through it.
//
// Text is handed over in pieces, each a run of whole lines that ends just after a line feed;
// the last line of a file that has no line feed comes in a copy that has one. The lines are
// read as the viewer reads them: the keyword is the first word after white space, up to white
// space, a '#' or the line feed, and a UTF-8 byte-order mark at the very start is skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fit/fit_placement.h"

namespace fit {

// Measures the positions of `v` lines with three finite numbers.
class Measurer {
public:
    // `atFileStart`: the first piece starts the file (and may start with a byte-order mark).
    explicit Measurer(bool atFileStart = true) : atStart_(atFileStart) {}
    void piece(const char* begin, const char* end);
    // Bytes of a line that is not measured (see lineStartSettles), passed over.
    void passOver(const char* begin, const char* end) {
        if (begin != end) atStart_ = false;
    }
    const Bounds& bounds() const { return bounds_; }

private:
    Bounds bounds_;
    bool atStart_;
};

// Writes the fitted copy of the pieces handed over in file order, appending to `out`: a `v` line
// with three finite numbers gets the placed position, a `vn` line with three finite numbers the
// turned normal (Z-up only); the numbers are written in the shortest form that reads back as
// the same float, and every other byte, and every other line, is copied unchanged. A line
// whose numbers the viewer cannot all read is copied as it is. A written number is followed by
// a space only where the text after it would otherwise read as more of it: a digit, a '.', an
// 'e' or an 'E'.
class Writer {
public:
    Writer(const Placement& placement, std::string& out, bool atFileStart = true)
        : placement_(placement), out_(out), atStart_(atFileStart) {}
    // `addedLineFeed`: the piece's last line feed is not the file's and is not copied.
    void piece(const char* begin, const char* end, bool addedLineFeed);
    // Bytes copied as they are: the rest of a line too long to hold (see lineStartSettles).
    void copy(const char* begin, const char* end);

private:
    const Placement& placement_;
    std::string& out_;
    bool atStart_;
};

// Hands the last line [begin, end) of a file, which has no line feed, to f(begin, end, true)
// through a copy that has one. Does nothing for an empty line.
template <class F>
void forLastLine(const char* begin, const char* end, F&& f) {
    if (begin == end) return;
    std::string copy(begin, end);
    copy.push_back('\n');
    f(copy.data(), copy.data() + copy.size(), true);
}

// A line too long to hold is handed over as its start [begin, end), a copy ending in an added
// line feed, and then the rest of it as bytes to copy. Returns whether the start settles how the
// line is read: its keyword is not `v`/`vn`, or the reading of its three numbers stops well
// before the start's end (a number cut by it could read otherwise whole). When it does not,
// the whole line is copied unchanged and not measured. `atFileStart`: the line starts the file.
bool lineStartSettles(const char* begin, const char* end, bool atFileStart);

// The whole fitting of an OBJ text held in memory: measure, then rewrite.
std::string fitText(std::string_view text, UpAxis up);

}  // namespace fit
