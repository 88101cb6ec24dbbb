// Fan triangulation and flattening of faces into position and normal arrays.
#include "model/triangulate.h"

#include <cstdint>

namespace {

constexpr size_t kFloatsPerTriangle = 9;
const Vec3 kDefaultNormal(0.0f, 0.0f, 1.0f);

bool inRange(int32_t index, size_t size) {
    return index >= 0 && static_cast<size_t>(index) < size;
}

void append(std::vector<float>& data, const Vec3& v) {
    data.push_back(v.x);
    data.push_back(v.y);
    data.push_back(v.z);
}

const Vec3& cornerNormal(const Face& face, size_t corner, const std::vector<Vec3>& normals) {
    if (corner < face.normalIndices.size()) {
        const int32_t m = face.normalIndices[corner];
        if (inRange(m, normals.size())) return normals[m];
    }
    return kDefaultNormal;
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
    const size_t triangles = countFanTriangles(faces);
    vertexData.reserve(vertexData.size() + triangles * kFloatsPerTriangle);
    normalData.reserve(normalData.size() + triangles * kFloatsPerTriangle);
    const size_t vertexCount = vertices.size();
    for (const Face& face : faces) {
        const IndexList& positions = face.vertexIndices;
        const size_t n = positions.size();
        for (size_t i = 1; i + 1 < n; ++i) {
            const size_t corners[3] = {0, i, i + 1};
            if (!inRange(positions[0], vertexCount) || !inRange(positions[i], vertexCount) ||
                !inRange(positions[i + 1], vertexCount))
                continue;
            for (size_t c : corners) append(vertexData, vertices[positions[c]]);
            for (size_t c : corners) append(normalData, cornerNormal(face, c, normals));
        }
    }
}
