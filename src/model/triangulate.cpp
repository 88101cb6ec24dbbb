// Fan triangulation and flattening of faces into position and normal arrays.
#include "model/triangulate.h"

#include <sys/mman.h>

#include <cstdint>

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

// The arrays are hundreds of megabytes for a big model, written once, front to back. Taking
// their pages from the kernel in one call, before the writing starts, is much cheaper than one
// page fault for every 4 KiB written. Where the kernel cannot do that, the writes fault the
// pages in as usual.
constexpr size_t kPrefaultBytes = size_t(1) << 20;

void reserveAndPrefault(std::vector<float>& data, size_t floats) {
    data.reserve(floats);
    const size_t bytes = (data.capacity() - data.size()) * sizeof(float);
    if (bytes < kPrefaultBytes) return;
    constexpr uintptr_t kPage = 4096;
    const uintptr_t at = reinterpret_cast<uintptr_t>(data.data() + data.size());
    const uintptr_t begin = (at + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (at + bytes) & ~(kPage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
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
    reserveAndPrefault(vertexData, vertexData.size() + triangles * kFloatsPerTriangle);
    reserveAndPrefault(normalData, normalData.size() + triangles * kFloatsPerTriangle);
    const Vec3* const vertexList = vertices.data();
    const Vec3* const normalList = normals.data();
    const size_t vertexCount = vertices.size();
    const size_t normalCount = normals.size();
    // One triangle is gathered here and appended with one insert: a single capacity check for
    // nine floats instead of one for each.
    float position[kFloatsPerTriangle];
    float normal[kFloatsPerTriangle];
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
            vertexData.insert(vertexData.end(), position, position + kFloatsPerTriangle);
            normalData.insert(normalData.end(), normal, normal + kFloatsPerTriangle);
        }
    }
}
