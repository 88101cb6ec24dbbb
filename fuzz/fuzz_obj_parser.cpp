// libFuzzer target: any bytes through the parser and the triangulation, checking what must hold.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model/obj_parser.h"
#include "model/triangulate.h"

namespace {

// Not assert(): release builds define NDEBUG, and a broken invariant must stop the fuzzer.
void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

bool sameVectors(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    // Bytes, not values: a NaN read twice must still be the same NaN.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0);
}

bool sameFaces(const std::vector<Face>& a, const std::vector<Face>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].vertexIndices == b[i].vertexIndices) || !(a[i].texCoordIndices == b[i].texCoordIndices) ||
            !(a[i].normalIndices == b[i].normalIndices))
            return false;
    }
    return true;
}

// Reading the same bytes from a file in small blocks must give the lists parsing them whole
// gave: lines and byte-order marks split across blocks are where block readers go wrong.
void checkBlockReading(const uint8_t* data, size_t size, const ObjLists& whole) {
    const int fd = ::memfd_create("obj", 0);
    if (fd < 0) return;
    if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return;
    }
    std::vector<Vec3> vertices, normals, texCoords;
    std::vector<Face> faces;
    const size_t blockSize = 1 + (size > 0 ? data[size / 2] % 64 : 0);
    const ObjReadStatus status = parseObjFile("/proc/self/fd/" + std::to_string(fd),
                                              {vertices, normals, texCoords, faces}, blockSize);
    ::close(fd);
    require(status == ObjReadStatus::ok, "an in-memory file could not be read");
    require(sameVectors(vertices, whole.vertices) && sameVectors(normals, whole.normals) &&
                sameVectors(texCoords, whole.texCoords) && sameFaces(faces, whole.faces),
            "reading in blocks gave other lists than parsing the text whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Vec3> vertices, normals, texCoords;
    std::vector<Face> faces;
    parseObjText(text, {vertices, normals, texCoords, faces});

    // Every entry and face comes from a line of its own.
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    require(vertices.size() + normals.size() + texCoords.size() + faces.size() <= lines,
            "more entries than lines");
    for (const Vec3& t : texCoords) require(t.z == 0.0f, "texture coordinate with a third component");

    // Every fourth input also goes through the file reader, which costs system calls.
    if (size % 4 == 0) checkBlockReading(data, size, {vertices, normals, texCoords, faces});

    FloatArray vertexData, normalData;
    triangulateFaces(vertices, normals, faces, vertexData, normalData);
    require(vertexData.size() == normalData.size(), "position and normal arrays differ in length");
    require(vertexData.size() % 9 == 0, "arrays hold a partial triangle");
    require(vertexData.size() <= 9 * countFanTriangles(faces), "more triangles than the fan gives");
    return 0;
}
