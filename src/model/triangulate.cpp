// Fan triangulation and flattening of faces into position and normal arrays.
#include "model/triangulate.h"

#include <algorithm>
#include <cstdint>

#include "load/load_workers.h"

namespace {

// Three corners of three floats. Positions and normals share this stride, so one triangle offset
// serves both arrays.
constexpr size_t kFloatsPerTriangle = 9;
// Fewer faces than this a worker are not worth a thread.
constexpr size_t kFacesPerWorker = size_t(1) << 16;
const Vec3 kDefaultNormal(0.0f, 0.0f, 1.0f);

bool inRange(int32_t index, size_t size) {
    return index >= 0 && static_cast<size_t>(index) < size;
}

void put(float* out, const Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The result refers either into the normals array or to the shared default, so nothing is copied.
// A face with fewer normals than corners falls back for its later corners only.
const Vec3& cornerNormal(const IndexList& normalIndices, size_t corner, const Vec3* normals,
                         size_t normalCount) {
    if (corner < normalIndices.size()) {
        const int32_t m = normalIndices[corner];
        if (inRange(m, normalCount)) return normals[m];
    }
    return kDefaultNormal;
}

// What the fan of a run of faces is cut from, and where its triangles go.
struct Mesh {
    const Vec3* vertices;
    size_t vertexCount;
    const Vec3* normals;
    size_t normalCount;
    const Face* faces;
};

// Calls kept(i) for each triangle (0, i, i+1) of the face whose corners are all in range.
template <typename Kept>
void forKeptTriangles(const Face& face, size_t vertexCount, Kept kept) {
    const size_t n = face.vertexIndices.size();
    if (n < 3) return;
    const int32_t* p = face.vertexIndices.data();
    if (!inRange(p[0], vertexCount)) return;  // every triangle of the fan uses corner 0
    // Corner i is tested again for the next triangle, so one bad corner drops its two neighbours
    // and no more: with five corners and corner 2 out of range, i = 1 and i = 2 are skipped and i
    // = 3 is kept.
    for (size_t i = 1; i + 1 < n; ++i)
        if (inRange(p[i], vertexCount) && inRange(p[i + 1], vertexCount)) kept(i);
}

size_t countKept(const Mesh& mesh, WorkerShare share) {
    size_t count = 0;
    for (size_t f = share.begin; f < share.end; ++f)
        forKeptTriangles(mesh.faces[f], mesh.vertexCount, [&](size_t) { ++count; });
    return count;
}

// Uses the same filter as countKept, so it writes exactly the floats counted for this share. A
// test added to only one of the two would leave gaps or run into the next worker's range.
void writeKept(const Mesh& mesh, WorkerShare share, float* position, float* normal) {
    for (size_t f = share.begin; f < share.end; ++f) {
        const Face& face = mesh.faces[f];
        const int32_t* p = face.vertexIndices.data();
        forKeptTriangles(face, mesh.vertexCount, [&](size_t i) {
            put(position, mesh.vertices[p[0]]);
            put(position + 3, mesh.vertices[p[i]]);
            put(position + 6, mesh.vertices[p[i + 1]]);
            const IndexList& ni = face.normalIndices;
            put(normal, cornerNormal(ni, 0, mesh.normals, mesh.normalCount));
            put(normal + 3, cornerNormal(ni, i, mesh.normals, mesh.normalCount));
            put(normal + 6, cornerNormal(ni, i + 1, mesh.normals, mesh.normalCount));
            position += kFloatsPerTriangle;
            normal += kFloatsPerTriangle;
        });
    }
}

}  // namespace

size_t countFanTriangles(const std::vector<Face>& faces) {
    size_t count = 0;
    for (const Face& face : faces) {
        const size_t n = face.vertexIndices.size();
        // The test also keeps n - 2 from wrapping, since n is unsigned.
        if (n >= 3) count += n - 2;
    }
    return count;
}

void triangulateFaces(const std::vector<Vec3>& vertices, const std::vector<Vec3>& normals,
                      const std::vector<Face>& faces, FloatArray& vertexData,
                      FloatArray& normalData, unsigned workers) {
    const Mesh mesh{vertices.data(), vertices.size(), normals.data(), normals.size(),
                    faces.data()};
    // 200000 faces give at most 200000 / 65536 = 3 workers, even if 8 are asked for. Below 65536
    // faces the quotient is 0, which the next line raises to 1.
    const size_t mostWorkers = faces.size() / kFacesPerWorker;
    workers = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(workers, mostWorkers)));
    std::vector<size_t> firstTriangle(workers + 1, 0);
    runWorkers(workers, [&](unsigned w) {
        // Each worker stores its count one slot up, so no two threads write the same slot and slot
        // 0 stays 0 for the sum below.
        firstTriangle[w + 1] = countKept(mesh, shareOf(faces.size(), w, workers));
    });
    // Turns counts into starting triangles: {0, 5, 3, 4} becomes {0, 5, 8, 12}, where the last
    // entry is the total.
    for (unsigned w = 0; w < workers; ++w) firstTriangle[w + 1] += firstTriangle[w];
    const size_t vertexStart = vertexData.size();
    const size_t normalStart = normalData.size();
    const size_t floats = firstTriangle[workers] * kFloatsPerTriangle;
    vertexData.resize(vertexStart + floats);
    normalData.resize(normalStart + floats);
    runWorkers(workers, [&](unsigned w) {
        const size_t at = firstTriangle[w] * kFloatsPerTriangle;
        // The share must be cut with the same arguments as in the counting pass, or the offsets no
        // longer match the faces.
        writeKept(mesh, shareOf(faces.size(), w, workers), vertexData.data() + vertexStart + at,
                  normalData.data() + normalStart + at);
    });
}
