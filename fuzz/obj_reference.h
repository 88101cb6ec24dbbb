// A second reading of OBJ text and a second fan, written plainly, for the fuzz target to hold
// the viewer's parser and triangulation to.
//
// Nothing here is shared with the viewer's code but Vec3 and the word limit: lines are std::strings, numbers are
// cut out of the line by the rules below and handed to strtof, faces keep their indices in
// std::vectors. It reads as the viewer's parser is documented to:
//   - the text splits at line feeds; a UTF-8 byte-order mark at its very start is dropped;
//   - a '#' ends the line's content, wherever it stands; blank, tab, CR, VT and FF separate words;
//   - the first word is the keyword, compared exactly with v, vn, vt and f;
//   - a v or vn line reads three numbers, a vt line two, one after another with white space
//     before each skipped; the first that cannot be read ends the reading, and every component
//     not read is 0. A number is an optional sign and then "inf", "infinity" or "nan" (any case,
//     "nan(chars)" too, its payload not kept), or digits with an optional point and an optional
//     exponent that has digits; it needs no white space after it ("1-2" is 1 and -2);
//   - every word of an f line is a corner, split at '/', a '/' at its end opening no part; each
//     non-empty part is a sign and digits, the rest of the part ignored; a part without digits
//     or outside the 32-bit range leaves the corner out. Parts 0, 1 and 2 are stored less one
//     when positive, 0 as -1, and negative ones counted back from the list's size so far;
//   - a word longer than kMaxWordBytes is unreadable: on a v, vn or vt line the reading ends at
//     it, on an f line it is no corner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "obj/vec3.h"

struct ReferenceFace {
    std::vector<int32_t> positions, texCoords, normals;
};

// Its lists carry the names of ObjLists, which the fuzz target compares them by, one by one.
struct ReferenceModel {
    std::vector<Vec3> vertices, normals, texCoords;
    std::vector<ReferenceFace> faces;
};

// Reads text into model, appending to what it holds.
void referenceParse(std::string_view text, ReferenceModel& model);

// The number of triangles the fan (0, i, i+1) gives for the model's faces.
size_t referenceFanCount(const ReferenceModel& model);

// Cuts each face into the fan (0, i, i+1) and appends 9 floats to each array per triangle
// whose three position indices are all in range. A corner's normal is the model's normal at
// entry c of the face's normal indices for corner c, or (0, 0, 1) where that is missing or out
// of range.
void referenceFan(const ReferenceModel& model, std::vector<float>& positions,
                  std::vector<float>& normals);
