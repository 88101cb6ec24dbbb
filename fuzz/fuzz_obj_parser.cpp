// libFuzzer target: any bytes through the parser and the triangulation, each result held entry
// for entry, bit for bit, to a plain second reading of the same bytes.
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

#include "obj/obj_parser.h"
#include "obj/obj_stream.h"
#include "model/triangulate.h"
#include "obj_reference.h"
#include "read_faults.h"

namespace {

// Not assert(): release builds define NDEBUG, and a broken check must stop the fuzzer.
void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

void requireSameCount(size_t got, size_t expected, const char* things, const char* what) {
    if (got == expected) return;
    std::fprintf(stderr, "%s: %zu %s, expected %zu\n", what, got, things, expected);
    require(false, what);
}

uint32_t bitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Bits, not values: a NaN must be the same NaN, and -0 is not 0.
bool sameFloats(const float* a, const float* b, size_t count, const char* what) {
    for (size_t i = 0; i < count; ++i) {
        if (bitsOf(a[i]) == bitsOf(b[i])) continue;
        std::fprintf(stderr, "%s: float %zu is %08x (%g), expected %08x (%g)\n", what, i,
                     bitsOf(a[i]), a[i], bitsOf(b[i]), b[i]);
        return false;
    }
    return true;
}

void requireSameFloats(const FloatArray& got, const std::vector<float>& expected,
                       const char* what) {
    requireSameCount(got.size(), expected.size(), "floats", what);
    require(sameFloats(got.data(), expected.data(), got.size(), what), what);
}

void requireSameVectors(const std::vector<Vec3>& got, const std::vector<Vec3>& expected,
                        const char* what) {
    requireSameCount(got.size(), expected.size(), "entries", what);
    for (size_t i = 0; i < got.size(); ++i) {
        const float g[3] = {got[i].x, got[i].y, got[i].z};
        const float e[3] = {expected[i].x, expected[i].y, expected[i].z};
        if (sameFloats(g, e, 3, what)) continue;
        std::fprintf(stderr, "%s: in entry %zu\n", what, i);
        require(false, what);
    }
}

bool sameIndices(const IndexList& got, const std::vector<int32_t>& expected) {
    if (got.size() != expected.size()) return false;
    for (size_t i = 0; i < expected.size(); ++i)
        if (got[i] != expected[i]) return false;
    return true;
}

void printIndices(const char* name, const IndexList& got, const std::vector<int32_t>& expected) {
    std::fprintf(stderr, "  %s:", name);
    for (int32_t i : got) std::fprintf(stderr, " %d", i);
    std::fprintf(stderr, "  expected:");
    for (int32_t i : expected) std::fprintf(stderr, " %d", i);
    std::fprintf(stderr, "\n");
}

void requireSameFaces(const std::vector<Face>& got, const std::vector<ReferenceFace>& expected,
                      const char* what) {
    requireSameCount(got.size(), expected.size(), "faces", what);
    for (size_t f = 0; f < got.size(); ++f) {
        const Face& g = got[f];
        const ReferenceFace& e = expected[f];
        if (sameIndices(g.vertexIndices, e.positions) && sameIndices(g.texCoordIndices, e.texCoords) &&
            sameIndices(g.normalIndices, e.normals))
            continue;
        std::fprintf(stderr, "%s: face %zu differs\n", what, f);
        printIndices("positions", g.vertexIndices, e.positions);
        printIndices("texture coordinates", g.texCoordIndices, e.texCoords);
        printIndices("normals", g.normalIndices, e.normals);
        require(false, what);
    }
}

using Lists = ObjListSet;

void requireSameList(const std::vector<Vec3>& got, const std::vector<Vec3>& expected,
                     const char* what) {
    requireSameVectors(got, expected, what);
}

void requireSameList(const std::vector<Face>& got, const std::vector<ReferenceFace>& expected,
                     const char* what) {
    requireSameFaces(got, expected, what);
}

// Every list of the table against the reference's list of the same place: a list the parser
// gains is compared here with no edit, and differs on any input that has its lines until the
// reference reads them too.
void requireSameLists(const Lists& got, const ReferenceModel& expected, const char* what) {
    obj::forEachListPair(got, expected, [what](const auto& gotList, const auto& expectedList) {
        requireSameList(gotList, expectedList, what);
    });
}

// Entries the lists hold before a file is read into them: the reader appends, negative indices
// count back over them too, and a failed read must leave them as they were.
constexpr std::string_view kEarlierEntries = "v 1 2 3\nv 4 5 6\nvn 0 1 0\nvt 0.5 0.25\nf 1 2 -1\n";

// How the file reader meets its input, taken from the input's own bytes so that the fuzzer can
// steer it: the block size, and reads that return little, are interrupted, or fail part way.
struct FileReading {
    size_t blockSize;
    ReadPlan plan;
};

FileReading fileReadingFor(const uint8_t* data, size_t size) {
    if (size == 0) return {1, ReadPlan()};
    const uint8_t a = data[size / 2], b = data[size / 3];
    FileReading reading{1 + a % 64u, ReadPlan()};
    switch (b % 4) {
        case 1: reading.plan.mostPerCall = 1 + b % 7u; break;
        case 2: reading.plan.interrupt = true; break;
        case 3: reading.plan.failAfter = (size_t(a) << 8 | b) % size; break;
        default: break;
    }
    return reading;
}

// The same file cut into slices of a few bytes, parsed at once and merged, must give the lists
// of the one-thread parse: slices start at line starts, relative indices count across them.
void checkSlices(int fd, const uint8_t* data, size_t size, size_t blockSize,
                 const ReferenceModel& expected) {
    Lists sliced;
    parseObjText(kEarlierEntries, sliced.lists());
    const unsigned slices = 2 + data[size / 4] % 3u;  // threads cost the fuzzer dearly
    const ObjReadStatus status = parseObjFileInSlices("/proc/self/fd/" + std::to_string(fd),
                                                      sliced.lists(), slices, blockSize);
    require(status == ObjReadStatus::ok, "an in-memory file could not be read in slices");
    requireSameLists(sliced, expected, "parseObjFileInSlices");
}

// The same file read as a stream, in order, by 1 to 3 threads, with the reads of the plan: cut
// after line feeds into parts parsed at once and merged, it must give the lists of the
// one-thread parse, and a read that fails part way must be reported.
void checkStream(int fd, const uint8_t* data, size_t size, const FileReading& reading,
                 const ReferenceModel& expected) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return;
    Lists streamed;
    parseObjText(kEarlierEntries, streamed.lists());
    const unsigned workers = 1 + data[size / 5] % 3u;
    const ScopedReadPlan planned(fd, reading.plan);
    const bool ok = parseObjStream(fd, streamed.lists(), workers, reading.blockSize);
    require(planned.used(), "parseObjStream no longer reads through read(), which read_faults.cpp wraps");
    const bool fails = reading.plan.failAfter < size;
    require(ok != fails, fails ? "a read error part way was not reported" : "a stream could not be read");
    if (!fails) requireSameLists(streamed, expected, "parseObjStream");
}

// The same bytes read from an in-memory file, in small blocks: lines and byte-order marks split
// across blocks are where block readers go wrong.
void checkFileReading(const uint8_t* data, size_t size) {
    const int fd = ::memfd_create("obj", 0);
    if (fd < 0) return;
    if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return;
    }
    const FileReading reading = fileReadingFor(data, size);
    Lists lists;
    parseObjText(kEarlierEntries, lists.lists());
    ReferenceModel expected;
    referenceParse(kEarlierEntries, expected);
    const bool fails = reading.plan.failAfter < size;
    if (!fails) referenceParse(std::string_view(reinterpret_cast<const char*>(data), size), expected);

    ObjReadStatus status;
    {
        const ScopedReadPlan planned(fd, reading.plan);
        status = parseObjFile("/proc/self/fd/" + std::to_string(fd), lists.lists(), reading.blockSize);
        require(planned.used(), "parseObjFile no longer reads through read(), which read_faults.cpp wraps");
    }
    require(status == (fails ? ObjReadStatus::cannotRead : ObjReadStatus::ok),
            fails ? "a read error part way was not reported" : "an in-memory file could not be read");
    requireSameLists(lists, expected, fails ? "a failed read changed the lists" : "parseObjFile");
    if (!fails && size % 8 == 0) checkSlices(fd, data, size, reading.blockSize, expected);
    if (size % 8 == 4) checkStream(fd, data, size, reading, expected);
    ::close(fd);
}

void checkTriangulation(const Lists& lists, const ReferenceModel& model, size_t size) {
    requireSameCount(countFanTriangles(lists.faces), referenceFanCount(model), "triangles",
                     "countFanTriangles");
    // The arrays are appended to, and need not start at the same length.
    FloatArray positions(size % 3, 7.0f), normals(size % 5, -7.0f);
    std::vector<float> expectedPositions(positions.begin(), positions.end());
    std::vector<float> expectedNormals(normals.begin(), normals.end());
    // Split over workers as a big model's faces are; fewer faces than a worker's share run on
    // one, which the unit tests cover for large lists.
    triangulateFaces(lists.vertices, lists.normals, lists.faces, positions, normals,
                     1 + static_cast<unsigned>(size % 4));
    referenceFan(model, expectedPositions, expectedNormals);
    requireSameFloats(positions, expectedPositions, "triangulateFaces positions");
    requireSameFloats(normals, expectedNormals, "triangulateFaces normals");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReferenceModel expected;
    referenceParse(text, expected);
    Lists lists;
    parseObjText(text, lists.lists());
    requireSameLists(lists, expected, "parseObjText");

    // Every fourth input also goes through the file reader, which costs system calls.
    if (size % 4 == 0) checkFileReading(data, size);

    checkTriangulation(lists, expected, size);
    return 0;
}
