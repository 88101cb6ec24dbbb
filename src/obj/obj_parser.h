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
#include <vector>

#include "obj/face.h"
#include "obj/vec3.h"

// The four lists a parse appends to. They are not cleared first.
struct ObjLists {
    std::vector<Vec3>& vertices;
    std::vector<Vec3>& normals;
    std::vector<Vec3>& texCoords;
    std::vector<Face>& faces;

    // How many lists there are, for arrays of one entry a list, and each list's place in them:
    // the order of forEach.
    static constexpr size_t kCount = 4;
    enum Index : size_t { kVertices, kNormals, kTexCoords, kFaces };

    // The lists of anything that holds them under these names, such as an OBJModel.
    template <typename Holder>
    static ObjLists of(Holder& holder) {
        return {holder.vertices, holder.normals, holder.texCoords, holder.faces};
    }

    // Calls f on each list in turn, for code that treats them all alike.
    template <typename F>
    void forEach(F&& f) const {
        f(vertices);
        f(normals);
        f(texCoords);
        f(faces);
    }

    // Calls f on each list of `a` with the list of the same name of `b`. Either may be any
    // holder of lists under these names, of other entry types too (a test's expectations, a
    // second reading of the text), so that code comparing lists compares every one of them.
    template <typename A, typename B, typename F>
    static void forEachPair(A&& a, B&& b, F&& f) {
        f(a.vertices, b.vertices);
        f(a.normals, b.normals);
        f(a.texCoords, b.texCoords);
        f(a.faces, b.faces);
    }
};
static_assert(sizeof(ObjLists) == ObjLists::kCount * sizeof(std::vector<Vec3>*),
              "ObjLists::kCount must count the lists");

// Empties a list and gives its memory back, which clear() and assigning {} do not.
template <typename List>
void releaseMemory(List& list) {
    List().swap(list);
}

// The lists held by value under their names, with faces of any type: the model (OBJModel), a
// slice of a file, a test, and a second reading of the text with faces of its own.
// Each list starts empty by its own initializer, so that a holder written out in braces before
// a list was added needs no change.
template <typename FaceType>
struct ObjListHolder {
    std::vector<Vec3> vertices = {};   // positions from v lines, in file order
    std::vector<Vec3> normals = {};    // normals from vn lines, in file order
    std::vector<Vec3> texCoords = {};  // (u, v, 0) from vt lines; parsed, never drawn
    std::vector<FaceType> faces = {};  // faces from f lines, in file order

    // The lists to parse into; for holders of the parser's own faces.
    ObjLists lists() { return ObjLists::of(*this); }
};

// The lists held by value, for a parse that fills no model.
using ObjListSet = ObjListHolder<Face>;

// Parses a whole OBJ text held in memory. The last line needs no line feed.
void parseObjText(std::string_view text, ObjLists lists);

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
ObjReadStatus parseObjFile(const std::string& path, ObjLists lists,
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
ObjReadStatus parseObjFileInSlices(const std::string& path, ObjLists lists, unsigned slices,
                                   size_t blockSize = kObjReadBlockSize);
