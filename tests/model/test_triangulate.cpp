// Fan triangulation: which triangles a face gives, and which position and normal each corner takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/triangulate.h"
#include "support/float_arrays.h"

namespace {

// Entry i of these lists is recognisable from its value alone.
Vec3 position(int i) { return Vec3(float(i), 10.0f + i, 100.0f + i); }
Vec3 normal(int i) { return Vec3(-1.0f - i, -10.0f - i, -100.0f - i); }

constexpr int kDefault = -1;  // stands for the default normal (0, 0, 1) in expected normals
constexpr int32_t kMax = 2147483647;

std::vector<Vec3> listOf(int count, Vec3 (*entry)(int)) {
    std::vector<Vec3> list;
    for (int i = 0; i < count; ++i) list.push_back(entry(i));
    return list;
}

std::vector<float> flatten(const std::vector<int>& entries, Vec3 (*entry)(int)) {
    std::vector<float> data;
    for (int i : entries) {
        const Vec3 e = i == kDefault ? Vec3(0, 0, 1) : entry(i);
        data.insert(data.end(), {e.x, e.y, e.z});
    }
    return data;
}

Face face(IndexList positions, IndexList normals = {}) {
    Face f;
    f.vertexIndices = positions;
    f.normalIndices = normals;
    return f;
}

TEST(Triangulate, fanCornersPositionsAndNormals) {
    struct Case {
        std::string name;
        int vertexCount, normalCount;
        std::vector<Face> faces;
        size_t fanTriangles;
        std::vector<int> positions;  // the position entry of every corner drawn, in order
        std::vector<int> normals;    // the normal entry of every corner drawn, or kDefault
    };
    const int d = kDefault;
    const std::vector<Case> cases = {
        {"triangle without normals", 3, 0, {face({0, 1, 2})}, 1, {0, 1, 2}, {d, d, d}},
        {"quad", 4, 4, {face({0, 1, 2, 3}, {3, 2, 1, 0})}, 2,
         {0, 1, 2, 0, 2, 3}, {3, 2, 1, 3, 1, 0}},
        {"pentagon", 5, 0, {face({4, 3, 2, 1, 0})}, 3,
         {4, 3, 2, 4, 2, 1, 4, 1, 0}, {d, d, d, d, d, d, d, d, d}},
        {"faces of 0 to 2 positions among triangles", 4, 0,
         {face({}), face({0, 1, 2}), face({3}), face({1, 2}), face({3, 2, 1}), face({})}, 2,
         {0, 1, 2, 3, 2, 1}, {d, d, d, d, d, d}},
        // Normals follow the corner's place in the face, also after a triangle left out.
        {"negative position drops the triangles that use it", 5, 5,
         {face({0, 1, -1, 2, 3}, {4, 3, 2, 1, 0})}, 3, {0, 2, 3}, {4, 1, 0}},
        {"too large position drops the triangles that use it", 4, 4,
         {face({0, 1, 2, 4}, {0, 1, 2, 3}), face({kMax, 1, 2}), face({1, 2, 3})}, 4,
         {0, 1, 2, 1, 2, 3}, {0, 1, 2, d, d, d}},
        {"first corner out of range drops the whole fan", 3, 0, {face({-2, 0, 1, 2})}, 2, {}, {}},
        {"no positions at all", 0, 3, {face({0, 1, 2}, {0, 1, 2})}, 1, {}, {}},
        // "1//1 2 3//3": the second normal index belongs to the third corner.
        {"fewer normal indices than corners", 3, 3, {face({0, 1, 2}, {0, 2})}, 1,
         {0, 1, 2}, {0, 2, d}},
        {"out-of-range normal index", 3, 2, {face({0, 1, 2}, {1, 2, -1})}, 1,
         {0, 1, 2}, {1, d, d}},
        {"normal indices without normals", 3, 0, {face({0, 1, 2}, {0, 1, 2})}, 1,
         {0, 1, 2}, {d, d, d}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloatArray vertexData, normalData;
        EXPECT_EQ(countFanTriangles(c.faces), c.fanTriangles);
        triangulateFaces(listOf(c.vertexCount, position), listOf(c.normalCount, normal), c.faces,
                         vertexData, normalData);
        EXPECT_EQ(vertexData, flatten(c.positions, position));
        EXPECT_EQ(normalData, flatten(c.normals, normal));
        EXPECT_EQ(vertexData.size(), normalData.size());
    }
}

TEST(Triangulate, appendsToWhatTheArraysHold) {
    FloatArray vertexData(9, 7.0f), normalData(9, 8.0f);
    triangulateFaces(listOf(3, position), {}, {face({2, 1, 0})}, vertexData, normalData);
    std::vector<float> wantVertices(9, 7.0f), wantNormals(9, 8.0f);
    for (float f : flatten({2, 1, 0}, position)) wantVertices.push_back(f);
    for (float f : flatten({kDefault, kDefault, kDefault}, normal)) wantNormals.push_back(f);
    EXPECT_EQ(vertexData, wantVertices);
    EXPECT_EQ(normalData, wantNormals);
}

}  // namespace

// Split over workers, each writing its own range, the arrays are those of one worker: faces of
// every size, out-of-range corners and missing normals spread over all the runs.
TEST(Triangulate, workersWriteWhatOneWorkerWrites) {
    const int vertexCount = 1000, normalCount = 500;
    std::vector<Face> faces;
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int f = 0; f < 300000; ++f) {
        Face one;
        const int corners = next(7);
        for (int c = 0; c < corners; ++c) {
            one.vertexIndices.push_back(next(vertexCount + 20) - 10);
            if (next(3) != 0) one.normalIndices.push_back(next(normalCount + 20) - 10);
        }
        faces.push_back(one);
    }
    const std::vector<Vec3> vertices = listOf(vertexCount, position);
    const std::vector<Vec3> normals = listOf(normalCount, normal);
    FloatArray oneVertices, oneNormals;
    triangulateFaces(vertices, normals, faces, oneVertices, oneNormals, 1);
    for (unsigned workers : {2u, 3u, 8u}) {
        SCOPED_TRACE(workers);
        FloatArray vertexData(3, 5.0f), normalData(3, 6.0f);
        triangulateFaces(vertices, normals, faces, vertexData, normalData, workers);
        ASSERT_EQ(vertexData.size(), oneVertices.size() + 3);
        EXPECT_TRUE(std::equal(oneVertices.begin(), oneVertices.end(), vertexData.begin() + 3));
        EXPECT_TRUE(std::equal(oneNormals.begin(), oneNormals.end(), normalData.begin() + 3));
        EXPECT_EQ(vertexData[0], 5.0f);
    }
}

// The arrays are sized for the triangles kept, not for the fan: a file of faces that name no
// position must not cost memory for the triangles it would have given.
TEST(Triangulate, arraysHoldExactlyTheTrianglesKept) {
    std::vector<Face> faces(1000, face({3, 0, 1, 2, 4, 5, 6, 7}));
    faces.push_back(face({0, 1, 2}));
    FloatArray vertexData, normalData;
    triangulateFaces(listOf(0, position), {}, faces, vertexData, normalData);
    EXPECT_EQ(vertexData.capacity(), 0u);
    triangulateFaces(listOf(3, position), {}, faces, vertexData, normalData);
    EXPECT_EQ(vertexData.size(), 9u);
    EXPECT_EQ(vertexData.capacity(), 9u);
    EXPECT_EQ(normalData.capacity(), 9u);
}
