// Where a fitted model goes: the box around its positions, and the placement that centres the
// box at the origin, scales it to the viewer's fixed view and, for a Z-up model, stands it
// upright. One computation that obj_fit applies to the text and the launcher's library to the
// uploaded triangles. Needs no GL context and does no input or output.
#pragma once

#include <cstddef>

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
    void add(const Bounds& other);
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

// The placed position and the turned normal, computed in double precision.
void placePosition(const Placement& placement, const float in[3], double out[3]);
void turnNormal(const Placement& placement, const float in[3], double out[3]);

// The same over arrays of `points` packed xyz triples, spread over `workers` threads: the box
// of the finite ones, and the placed positions or turned normals written to `out` (which may be
// `in`, or may overlap it not at all) as floats, negative zeros made zero, as obj_fit writes
// them. A point with a coordinate that is not finite is copied unchanged, as obj_fit copies its
// line. The results do not depend on the number of threads. Threads that cannot be started
// leave their share to the calling one; std::bad_alloc is thrown when the threads' own
// bookkeeping cannot be held.
Bounds boundsOf(const float* xyz, size_t points, unsigned workers);
void placePositions(const Placement& placement, const float* in, float* out, size_t points,
                    unsigned workers);
void turnNormals(const Placement& placement, const float* in, float* out, size_t points,
                 unsigned workers);

// Whether every one of the `points` triples equals `value`, looked at on up to `workers`
// threads as the box is; a worker stops at the first other triple it meets.
bool allPointsAre(const float* xyz, size_t points, const float value[3], unsigned workers);

}  // namespace fit
