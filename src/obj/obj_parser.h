// The OBJ parser: Wavefront OBJ text to positions, normals, texture coordinates and faces.
//
// Needs no GL context. The parser reads the keywords v, vn, vt and f (compared exactly) and
// ignores every other line. Rules worth knowing before reading a file with it:
//   - lines split at line feeds; blank, tab, CR, VT and FF are white space, so CR LF files read
//     like LF files; a '#' starts a comment that runs to the end of its line, on every line;
//   - a UTF-8 byte-order mark at the very start of the input is skipped;
//   - numbers are decimal floats (optional sign, '+' included; ".5", "1." and "1E-3" forms),
//     each correctly rounded to the nearest float; "inf" and "nan" are read as such and numbers
//     too large for a float become infinities. Numbers need no blank between them ("1-2" is
//     two). A v, vn or vt line always appends one entry: from the first number that is missing
//     or cannot be read on, its components are 0 ("v 1 x 3" gives (1, 0, 0));
//   - face corners are p, p/t, p//n, p/t/n (and /t/n); every corner part is an integer, stored
//     less one. Negative indices count back from the latest entry defined so far (-1 is the
//     newest); 0 and relative indices that reach before the first entry are stored out of
//     range (negative). A corner with a part that is not an integer after its optional sign,
//     or lies outside the 32-bit range, is left out whole; its face is still appended.
//   - indices are not checked against the lists: that is the triangulation's job.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "obj/obj_lists.h"

// Parses a whole OBJ text held in memory. The last line needs no line feed.
void parseObjText(std::string_view text, ObjListSet& lists);

// How reading a file ended.
enum class ObjReadStatus {
    ok,          // the whole file was read and parsed
    cannotOpen,  // open() failed: missing, no permission, empty path
    cannotRead,  // it opened but reading failed (a directory, an I/O error part way)
};

// The size of the blocks parseObjFile reads; lines longer than a block are still read whole.
constexpr size_t kObjReadBlockSize = size_t(1) << 20;

// Reads the file at path in blocks and parses it. Works for pipes and other files whose size
// is unknown. On any status but ok, the lists are left exactly as they were. A regular file of
// more than a few megabytes is read in slices at once, and a stream parsed as it arrives, on
// every core this process may use (parseObjFileInSlices); the lists are the same either way.
ObjReadStatus parseObjFile(const std::string& path, ObjListSet& lists,
                           size_t blockSize = kObjReadBlockSize);

// As parseObjFile, with a regular file cut at line feeds into `slices` parts of about equal
// size, each read and parsed by a thread of its own into lists of its own, then merged in file
// order: negative indices count back over the whole file, the byte-order mark is skipped only
// at its very start, and the lists are exactly those of a one-thread parse. Any other file (a
// pipe, a FIFO, a device) is read in order on one thread and parsed by `slices` threads as it
// arrives (obj_stream.h), with the same lists. 1 reads and parses on one thread; 0 picks the
// number as parseObjFile does: by size for a regular file, every usable core for a stream.
// Throws std::bad_alloc when memory runs out, in any thread; the lists are then in no useful
// state.
ObjReadStatus parseObjFileInSlices(const std::string& path, ObjListSet& lists, unsigned slices,
                                   size_t blockSize = kObjReadBlockSize);
