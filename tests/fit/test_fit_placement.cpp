// The fitting's placement over arrays, as the preloaded library applies it to the uploaded
// triangles: the same floats on any number of threads, and the same floats obj_fit writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fit/fit_lines.h"
#include "fit/fit_placement.h"
#include "obj/obj_parser.h"

namespace fit {
// Found by the test's messages through the argument's namespace.
void PrintTo(UpAxis up, std::ostream* os) { *os << (up == UpAxis::z ? "Z up" : "Y up"); }
}  // namespace fit

namespace {

using fit::UpAxis;

constexpr size_t kComponents = 3;
// Enough points for several workers: the arrays give each at least 65536.
constexpr size_t kManyPoints = 7 * 65536 + 11;
constexpr unsigned kWorkerCounts[] = {2, 3, 7, 64};

// Points of a model far from the origin, in millimetres, with some lying on the box's centre
// planes so that placing them gives zeros, and some negative zeros.
std::vector<float> scatteredPoints(size_t points, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(-400, 2600), y(-35, 5), z(1e4f, 1.2e4f);
    std::vector<float> xyz;
    xyz.reserve(points * kComponents);
    for (size_t p = 0; p < points; ++p) {
        xyz.push_back(x(random));
        xyz.push_back(y(random));
        xyz.push_back(z(random));
    }
    // The box's ends, so that the centre is known: (1100, -15, 1.1e4).
    const float ends[2][3] = {{-400, -35, 1e4f}, {2600, 5, 1.2e4f}};
    std::memcpy(&xyz[0], ends[0], sizeof ends[0]);
    std::memcpy(&xyz[3], ends[1], sizeof ends[1]);
    const float centre[3] = {1100, -15, 1.1e4f};
    for (size_t p = 2; p < points; p += 97) std::memcpy(&xyz[p * kComponents], centre, sizeof centre);
    for (size_t p = 5; p < points; p += 89) xyz[p * kComponents + 1] = -0.0f;
    return xyz;
}

// Unit normals in every direction, some of them along the axes with negative zeros.
std::vector<float> scatteredNormals(size_t points, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> d;
    std::vector<float> xyz;
    xyz.reserve(points * kComponents);
    for (size_t p = 0; p < points; ++p) {
        float n[3] = {d(random), d(random), d(random)};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& c : n) xyz.push_back(c / length);
    }
    for (size_t p = 3; p < points; p += 101) {
        const float axis[3] = {-0.0f, -0.0f, 1};
        std::memcpy(&xyz[p * kComponents], axis, sizeof axis);
    }
    return xyz;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

bool sameBox(const fit::Bounds& a, const fit::Bounds& b) {
    return a.empty == b.empty && std::memcmp(a.min, b.min, sizeof a.min) == 0 &&
           std::memcmp(a.max, b.max, sizeof a.max) == 0;
}

// What one thread writes, point by point, with the single-point functions obj_fit uses.
std::vector<float> placedOneByOne(const fit::Placement& placement, const std::vector<float>& in,
                                  bool normals) {
    std::vector<float> out(in.size());
    for (size_t p = 0; p < in.size() / kComponents; ++p) {
        double placed[3];
        if (normals) fit::turnNormal(placement, &in[p * kComponents], placed);
        else fit::placePosition(placement, &in[p * kComponents], placed);
        for (size_t i = 0; i < kComponents; ++i)
            out[p * kComponents + i] = static_cast<float>(placed[i]) + 0.0f;
    }
    return out;
}

fit::Bounds boxOneByOne(const std::vector<float>& xyz) {
    fit::Bounds bounds;
    for (size_t p = 0; p < xyz.size() / kComponents; ++p) bounds.add(&xyz[p * kComponents]);
    return bounds;
}

std::vector<float> placedPositions(const fit::Placement& placement, const std::vector<float>& in,
                                   unsigned workers) {
    std::vector<float> out(in.size());
    fit::placePositions(placement, in.data(), out.data(), in.size() / kComponents, workers);
    return out;
}

std::vector<float> turnedNormals(const fit::Placement& placement, const std::vector<float>& in,
                                 unsigned workers) {
    std::vector<float> out(in.size());
    fit::turnNormals(placement, in.data(), out.data(), in.size() / kComponents, workers);
    return out;
}

class PlacementArrays : public ::testing::TestWithParam<UpAxis> {};

TEST_P(PlacementArrays, manyThreadsWriteTheFloatsOfAOneThreadLoopBitForBit) {
    const std::vector<float> positions = scatteredPoints(kManyPoints, 1);
    const std::vector<float> normals = scatteredNormals(kManyPoints, 2);
    const size_t points = kManyPoints;
    const fit::Bounds box = boxOneByOne(positions);
    const fit::Placement placement = fit::placementFor(box, GetParam());
    ASSERT_FALSE(placement.identity);
    const std::vector<float> expectedPositions = placedOneByOne(placement, positions, false);
    const std::vector<float> expectedNormals = placedOneByOne(placement, normals, true);
    for (unsigned workers : kWorkerCounts) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        EXPECT_TRUE(sameBox(fit::boundsOf(positions.data(), points, workers), box));
        EXPECT_TRUE(sameBits(placedPositions(placement, positions, workers), expectedPositions));
        EXPECT_TRUE(sameBits(turnedNormals(placement, normals, workers), expectedNormals));
        std::vector<float> inPlace = positions;
        fit::placePositions(placement, inPlace.data(), inPlace.data(), points, workers);
        EXPECT_TRUE(sameBits(inPlace, expectedPositions)) << "written over the input";
    }
}

// The v and vn lines of the points, in the shortest form that reads back as the same floats.
std::string objLines(const char* keyword, const std::vector<float>& xyz) {
    std::string text;
    char number[32];
    for (size_t i = 0; i < xyz.size(); ++i) {
        if (i % kComponents == 0) text += keyword;
        text += ' ';
        text.append(number, std::to_chars(number, number + sizeof number, xyz[i]).ptr);
        if (i % kComponents == kComponents - 1) text += '\n';
    }
    return text;
}

std::vector<float> flat(const std::vector<Vec3>& list) {
    std::vector<float> xyz;
    for (const Vec3& v : list) xyz.insert(xyz.end(), {v.x, v.y, v.z});
    return xyz;
}

// The viewer reading obj_fit's copy gets exactly the floats the arrays write into the upload.
TEST_P(PlacementArrays, writeTheFloatsTheViewerReadsFromObjFitsCopy) {
    constexpr size_t kPoints = 3 * 65536 + 5;
    const std::vector<float> positions = scatteredPoints(kPoints, 3);
    const std::vector<float> normals = scatteredNormals(kPoints, 4);
    const std::string fitted = fit::fitText(objLines("v", positions) + objLines("vn", normals),
                                            GetParam());
    ObjListSet read;
    parseObjText(fitted, read.lists());

    const unsigned workers = 5;
    const fit::Placement placement =
        fit::placementFor(fit::boundsOf(positions.data(), kPoints, workers), GetParam());
    EXPECT_TRUE(sameBits(flat(read.vertices), placedPositions(placement, positions, workers)));
    // obj_fit turns normals for a Z-up model only; the upload of a Y-up one passes unchanged.
    const std::vector<float> uploadedNormals =
        GetParam() == UpAxis::z ? turnedNormals(placement, normals, workers) : normals;
    EXPECT_TRUE(sameBits(flat(read.normals), uploadedNormals));
}

INSTANTIATE_TEST_SUITE_P(Axes, PlacementArrays, ::testing::Values(UpAxis::y, UpAxis::z),
                         [](const auto& row) { return row.param == UpAxis::z ? "zUp" : "yUp"; });

TEST(PlacementArrays, pointsThatAreNotFiniteAreLeftOutOfTheBoxAndCopied) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::vector<float> xyz = scatteredPoints(kManyPoints, 5);
    const fit::Bounds finiteBox = boxOneByOne(xyz);
    const size_t odd[] = {0, 1, 7, kManyPoints / 2, kManyPoints - 1};
    const float oddValues[] = {kNan, kInf, -kInf, -kNan, kInf};
    for (size_t i = 0; i < std::size(odd); ++i) {
        // Far outside the finite box in the other two coordinates.
        float point[3] = {-1e9f, 1e9f, -1e9f};
        point[i % kComponents] = oddValues[i];
        std::memcpy(&xyz[odd[i] * kComponents], point, sizeof point);
    }
    // The ends of the box were among the replaced points: the box of what is left.
    std::vector<float> finiteOnly;
    for (size_t p = 0; p < kManyPoints; ++p)
        if (std::find(std::begin(odd), std::end(odd), p) == std::end(odd))
            finiteOnly.insert(finiteOnly.end(), &xyz[p * kComponents], &xyz[p * kComponents] + 3);
    const fit::Bounds box = boxOneByOne(finiteOnly);
    ASSERT_FALSE(sameBox(box, finiteBox));
    for (unsigned workers : {1u, 7u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        EXPECT_TRUE(sameBox(fit::boundsOf(xyz.data(), kManyPoints, workers), box));
        const fit::Placement placement = fit::placementFor(box, UpAxis::z);
        const std::vector<float> placed = placedPositions(placement, xyz, workers);
        const std::vector<float> turned = turnedNormals(placement, xyz, workers);
        for (size_t p : odd) {
            EXPECT_EQ(std::memcmp(&placed[p * kComponents], &xyz[p * kComponents], 12), 0) << p;
            EXPECT_EQ(std::memcmp(&turned[p * kComponents], &xyz[p * kComponents], 12), 0) << p;
        }
        EXPECT_TRUE(std::isfinite(placed[3 * kComponents])) << "a finite point is placed";
    }
}

TEST(PlacementArrays, emptyArraysGiveAnEmptyBoxAndWriteNothing) {
    EXPECT_TRUE(fit::boundsOf(nullptr, 0, 4).empty);
    const float nothingFinite[] = {NAN, 0, 0, 1, INFINITY, 2};
    EXPECT_TRUE(fit::boundsOf(nothingFinite, 2, 4).empty);
    EXPECT_TRUE(fit::placementFor(fit::boundsOf(nothingFinite, 2, 4), UpAxis::z).identity);

    const fit::Placement placement = fit::placementFor(boxOneByOne({1, 2, 3, 4, 5, 6}), UpAxis::z);
    float untouched[3] = {7, 8, 9};
    fit::placePositions(placement, untouched, untouched, 0, 4);
    fit::turnNormals(placement, untouched, untouched, 0, 4);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(untouched[1], 8);
    EXPECT_EQ(untouched[2], 9);
}

// A position on the box's centre, and an input negative zero, come out as plain zeros, as
// obj_fit never writes "-0".
TEST(PlacementArrays, negativeZerosAreWrittenAsZeros) {
    // Centre (2, 0, 4); the third point sits on it, the fourth on its y and z planes.
    const std::vector<float> positions = {-1, -2, 3, 5, 2, 5, 2, 0, 4, -0.0f, -0.0f, 4};
    const std::vector<float> normals = {-0.0f, -0.0f, -0.0f, 0, 1, 0, 0, 0, 1, -0.0f, 0, -0.0f};
    for (UpAxis up : {UpAxis::y, UpAxis::z}) {
        const fit::Placement placement = fit::placementFor(boxOneByOne(positions), up);
        const std::vector<float> placed = placedPositions(placement, positions, 2);
        const std::vector<float> turned = turnedNormals(placement, normals, 2);
        for (size_t i = 0; i < placed.size(); ++i) {
            if (placed[i] == 0) {
                EXPECT_FALSE(std::signbit(placed[i])) << "position " << i;
            }
            if (turned[i] == 0) {
                EXPECT_FALSE(std::signbit(turned[i])) << "normal " << i;
            }
        }
        EXPECT_EQ(placed[6], 0);
        EXPECT_EQ(placed[7], 0);
        EXPECT_EQ(placed[8], 0);
        EXPECT_EQ(placed[10] + placed[11], 0) << "the fourth point's y and z";
    }
}

}  // namespace
