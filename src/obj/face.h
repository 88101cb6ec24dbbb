// Face: one polygon of an OBJ file, as three lists of 0-based indices.
#pragma once

#include "obj/index_list.h"

// Each list holds only the indices that the corners actually give, in corner order, so the
// k-th entries of the three lists need not come from the same corner.
struct Face {
    IndexList vertexIndices;
    IndexList texCoordIndices;
    IndexList normalIndices;
};
