// Fan triangulation and flattening of faces into position and normal arrays.
#include "model/triangulate.h"

#include <cstdint>

#include "model/fresh_memory.h"

namespace {

constexpr size_t kFloatsPerTriangle = 9;
const Vec3 kDefaultNormal(0.0f, 0.0f, 1.0f);

bool inRange(int32_t index, size_t size) {
    return index >= 0 && static_cast<size_t>(index) < size;
}

void put(float* out, const Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

const Vec3& cornerNormal(const IndexList& normalIndices, size_t corner, const Vec3* normals,
                         size_t normalCount) {
    if (corner < normalIndices.size()) {
        const int32_t m = normalIndices[corner];
        if (inRange(m, normalCount)) return normals[m];
    }
    return kDefaultNormal;
}

// The arrays are hundreds of megabytes for a big model, written once, front to back, so their
// memory is taken from the kernel in one call before the writing starts.
void reserveAndPrefault(std::vector<float>& data, size_t floats) {
    data.reserve(floats);
    const size_t spare = data.capacity() - data.size();
    adviseHugePagesAndPrefault(data.data() + data.size(), spare * sizeof(float));
}

}  // namespace

size_t countFanTriangles(const std::vector<Face>& faces) {
    size_t count = 0;
    for (const Face& face : faces) {
        const size_t n = face.vertexIndices.size();
        if (n >= 3) count += n - 2;
    }
    return count;
}

void triangulateFaces(const std::vector<Vec3>& vertices, const std::vector<Vec3>& normals,
                      const std::vector<Face>& faces, std::vector<float>& vertexData,
                      std::vector<float>& normalData) {
    const size_t vertexStart = vertexData.size();
    const size_t normalStart = normalData.size();
    const size_t mostFloats = countFanTriangles(faces) * kFloatsPerTriangle;
    reserveAndPrefault(vertexData, vertexStart + mostFloats);
    reserveAndPrefault(normalData, normalStart + mostFloats);
    // The arrays are sized for every triangle of the fan up front and cut back to those kept at
    // the end, so the loop writes through plain pointers with no capacity check per triangle.
    vertexData.resize(vertexStart + mostFloats);
    normalData.resize(normalStart + mostFloats);
    float* position = vertexData.data() + vertexStart;
    float* normal = normalData.data() + normalStart;
    const Vec3* const vertexList = vertices.data();
    const Vec3* const normalList = normals.data();
    const size_t vertexCount = vertices.size();
    const size_t normalCount = normals.size();
    for (const Face& face : faces) {
        const IndexList& positions = face.vertexIndices;
        const size_t n = positions.size();
        if (n < 3) continue;
        const int32_t* p = positions.data();
        if (!inRange(p[0], vertexCount)) continue;  // every triangle of the fan uses corner 0
        const IndexList& normalIndices = face.normalIndices;
        for (size_t i = 1; i + 1 < n; ++i) {
            if (!inRange(p[i], vertexCount) || !inRange(p[i + 1], vertexCount)) continue;
            put(position, vertexList[p[0]]);
            put(position + 3, vertexList[p[i]]);
            put(position + 6, vertexList[p[i + 1]]);
            put(normal, cornerNormal(normalIndices, 0, normalList, normalCount));
            put(normal + 3, cornerNormal(normalIndices, i, normalList, normalCount));
            put(normal + 6, cornerNormal(normalIndices, i + 1, normalList, normalCount));
            position += kFloatsPerTriangle;
            normal += kFloatsPerTriangle;
        }
    }
    vertexData.resize(static_cast<size_t>(position - vertexData.data()));
    normalData.resize(static_cast<size_t>(normal - normalData.data()));
}
