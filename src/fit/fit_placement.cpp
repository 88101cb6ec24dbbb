// Where a fitted model goes: its box and placement, for one point or for arrays over threads.
#include "fit/fit_placement.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "load/load_workers.h"

namespace fit {

namespace {

constexpr size_t kComponents = 3;

// Below this many points a second thread costs more than it saves.
constexpr size_t kPointsPerWorker = size_t(1) << 16;

unsigned workersFor(size_t points, unsigned workers) {
    const size_t most = std::max<size_t>(1, points / kPointsPerWorker);
    return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(workers, most)));
}

bool finite(const float xyz[3]) {
    return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
}

// (x, y, z), or for a Z-up model (x, z, -y).
void turn(const Placement& placement, const double d[3], double out[3]) {
    const bool turned = placement.up == UpAxis::z;
    out[0] = d[0];
    out[1] = turned ? d[2] : d[1];
    out[2] = turned ? -d[1] : d[2];
}

// Writes f(in point) for every finite point, as floats, and copies the others; adding zero
// turns a negative zero into zero.
template <class F>
void mapPoints(const float* in, float* out, size_t points, unsigned workers, F&& f) {
    const unsigned n = workersFor(points, workers);
    runWorkers(n, [&](unsigned index) {
        const WorkerShare share = shareOf(points, index, n);
        for (size_t p = share.begin; p < share.end; ++p) {
            const float* const from = in + p * kComponents;
            float* const to = out + p * kComponents;
            if (!finite(from)) {
                std::copy(from, from + kComponents, to);
                continue;
            }
            double placed[3];
            f(from, placed);
            for (size_t i = 0; i < kComponents; ++i) to[i] = static_cast<float>(placed[i]) + 0.0f;
        }
    });
}

// The box of the finite points among [begin, end), kept in floats until the end: a float's
// conversion to double is exact and keeps the order, and an equal value keeps the one found
// first, so the box is the one Bounds::add finds point by point.
Bounds finiteBox(const float* xyz, size_t begin, size_t end) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    float lo[3] = {kInfinity, kInfinity, kInfinity};
    float hi[3] = {-kInfinity, -kInfinity, -kInfinity};
    bool any = false;
    for (size_t p = begin; p < end; ++p) {
        const float* const q = xyz + p * kComponents;
        if (!finite(q)) continue;
        any = true;
        for (size_t i = 0; i < kComponents; ++i) {
            lo[i] = std::min(lo[i], q[i]);
            hi[i] = std::max(hi[i], q[i]);
        }
    }
    Bounds box;
    box.empty = !any;
    for (size_t i = 0; any && i < kComponents; ++i) {
        box.min[i] = lo[i];
        box.max[i] = hi[i];
    }
    return box;
}

}  // namespace

void Bounds::add(const float xyz[3]) {
    for (int i = 0; i < 3; ++i) {
        min[i] = empty ? xyz[i] : std::min(min[i], static_cast<double>(xyz[i]));
        max[i] = empty ? xyz[i] : std::max(max[i], static_cast<double>(xyz[i]));
    }
    empty = false;
}

void Bounds::add(const Bounds& other) {
    if (other.empty) return;
    for (int i = 0; i < 3; ++i) {
        min[i] = empty ? other.min[i] : std::min(min[i], other.min[i]);
        max[i] = empty ? other.max[i] : std::max(max[i], other.max[i]);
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

void placePosition(const Placement& placement, const float in[3], double out[3]) {
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = (in[i] - placement.centre[i]) * placement.scale;
    turn(placement, d, out);
}

void turnNormal(const Placement& placement, const float in[3], double out[3]) {
    const double d[3] = {in[0], in[1], in[2]};
    turn(placement, d, out);
}

Bounds boundsOf(const float* xyz, size_t points, unsigned workers) {
    const unsigned n = workersFor(points, workers);
    std::vector<Bounds> found(n);
    runWorkers(n, [&](unsigned index) {
        const WorkerShare share = shareOf(points, index, n);
        // Each worker writes its box once, at its end: boxes side by side in `found` share
        // cache lines, and writing them point by point had every core wait for the others.
        found[index] = finiteBox(xyz, share.begin, share.end);
    });
    Bounds all;
    for (const Bounds& b : found) all.add(b);
    return all;
}

void placePositions(const Placement& placement, const float* in, float* out, size_t points,
                    unsigned workers) {
    mapPoints(in, out, points, workers,
              [&](const float* p, double placed[3]) { placePosition(placement, p, placed); });
}

void turnNormals(const Placement& placement, const float* in, float* out, size_t points,
                 unsigned workers) {
    mapPoints(in, out, points, workers,
              [&](const float* p, double turned[3]) { turnNormal(placement, p, turned); });
}

bool allPointsAre(const float* xyz, size_t points, const float value[3], unsigned workers) {
    const unsigned n = workersFor(points, workers);
    std::atomic<bool> all{true};
    runWorkers(n, [&](unsigned index) {
        const WorkerShare share = shareOf(points, index, n);
        for (size_t p = share.begin; p < share.end && all.load(std::memory_order_relaxed); ++p)
            for (size_t i = 0; i < kComponents; ++i)
                if (xyz[p * kComponents + i] != value[i]) all.store(false, std::memory_order_relaxed);
    });
    return all.load();
}

}  // namespace fit
