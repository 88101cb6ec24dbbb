// libFuzzer target: any bytes through the parser and the triangulation, checking what must hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

    std::vector<float> vertexData, normalData;
    triangulateFaces(vertices, normals, faces, vertexData, normalData);
    require(vertexData.size() == normalData.size(), "position and normal arrays differ in length");
    require(vertexData.size() % 9 == 0, "arrays hold a partial triangle");
    require(vertexData.size() <= 9 * countFanTriangles(faces), "more triangles than the fan gives");
    return 0;
}
