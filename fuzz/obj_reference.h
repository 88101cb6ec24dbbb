// A second reading of OBJ text and a second fan, written plainly, for the fuzz target to hold
// the viewer's parser and triangulation to.
//
// Nothing of the viewer's reading is shared with it: lines are std::strings, numbers are cut
// out of the line and handed to strtof, faces keep their indices in std::vectors. The rules it
// reads by, those the viewer's parser documents, are listed at the top of obj_reference.cpp.
// It shares Vec3, the word limit and the names of the lists (ObjListHolder), so that the fuzz
// target compares every list the parser keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "obj/obj_lists.h"
#include "obj/vec3.h"

struct ReferenceFace {
    std::vector<int32_t> positions, texCoords, normals;
};

// Its lists are those of the parser under the same names and in the same table, which the fuzz
// target compares them by.
struct ReferenceModel : ObjListHolder<ReferenceFace> {};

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
