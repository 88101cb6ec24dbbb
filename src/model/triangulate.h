// Fan triangulation: a model's faces to flat arrays of triangle positions and normals.
//
// Needs no GL context. Each face with n >= 3 position indices is cut into the fan
// (0, i, i+1) for i = 1 .. n-2, keeping the face's winding. A corner's normal is the entry of
// the face's normalIndices at the corner's own place in the face (entry c for corner c); where
// there is none, or it is out of range, the corner takes the default normal (0, 0, 1). A
// triangle with a corner whose position index is out of range is left out whole, so the two
// arrays always hold the same number of floats and every triangle drawn is one of the file.
#pragma once

#include <cstddef>
#include <vector>

#include "obj/face.h"
#include "load/float_array.h"
#include "obj/vec3.h"

// The number of triangles the fan gives for these faces, out-of-range corners included.
size_t countFanTriangles(const std::vector<Face>& faces);

// Appends 9 floats to each array for every triangle kept; neither array is cleared first. The
// arrays grow by exactly what is kept, counted before anything is written, and each float is
// written once. With more than one worker, the faces are split into that many runs, each
// counted and then written into its own range of the arrays by a thread of its own (see
// load_workers.h). Throws std::bad_alloc when the arrays cannot be had, leaving them
// in no useful state: the caller releases them.
void triangulateFaces(const std::vector<Vec3>& vertices, const std::vector<Vec3>& normals,
                      const std::vector<Face>& faces, FloatArray& vertexData,
                      FloatArray& normalData, unsigned workers = 1);
