// The OBJ parser: keywords, corners, indices, numbers, line ends, and reading from files.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "obj/obj_numbers.h"
#include "obj/obj_parser.h"
#include "model/triangulate.h"
#include "support/viewer_session.h"

namespace {

using Indices = std::vector<int32_t>;

// One entry of a vertex list, compared bit for bit so that NaNs and signed zeros count.
struct Entry {
    float x, y, z;
    bool operator==(const Entry& o) const {
        return std::memcmp(this, &o, sizeof *this) == 0;
    }
};

void PrintTo(const Entry& e, std::ostream* os) { *os << '(' << e.x << ", " << e.y << ", " << e.z << ')'; }

// A face as three plain vectors, so that gtest can compare and print it.
struct FaceLists {
    Indices v, t, n;
    bool operator==(const FaceLists& o) const { return v == o.v && t == o.t && n == o.n; }
};

void printIndices(std::ostream& os, const Indices& list) {
    os << '{';
    for (size_t i = 0; i < list.size(); ++i) os << (i ? "," : "") << list[i];
    os << '}';
}

void PrintTo(const FaceLists& f, std::ostream* os) {
    *os << "v";
    printIndices(*os, f.v);
    *os << " t";
    printIndices(*os, f.t);
    *os << " n";
    printIndices(*os, f.n);
}

// The parser's own output types, appended to by parseObjText and parseObjFile, and what a case
// expects: a list added to the table of ObjListHolder is empty in every case written before it,
// and compared.
using Model = ObjListSet;

Indices toVector(const IndexList& list) { return Indices(list.begin(), list.end()); }

// An entry of the parser's lists in a form gtest compares and prints.
Entry comparable(const Vec3& e) { return {e.x, e.y, e.z}; }
FaceLists comparable(const Face& f) {
    return {toVector(f.vertexIndices), toVector(f.texCoordIndices), toVector(f.normalIndices)};
}

template <typename T>
auto comparableList(const std::vector<T>& list) {
    std::vector<decltype(comparable(list.front()))> out;
    for (const T& e : list) out.push_back(comparable(e));
    return out;
}

Model parse(std::string_view text) {
    Model m;
    parseObjText(text, m.lists());
    return m;
}

// The same text read from a file in blocks of one byte, so that every line takes the path of
// a line fed in pieces (a line that crosses a block) instead of the fast path of whole lines.
Model parseInPieces(std::string_view text) {
    Model m;
    const int fd = ::memfd_create("obj_case", 0);
    EXPECT_GE(fd, 0);
    if (fd < 0) return m;
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(parseObjFile("/proc/self/fd/" + std::to_string(fd), m, 1), ObjReadStatus::ok);
    ::close(fd);
    return m;
}

// Every list of the table, each against the same list of `want`.
void expectSameLists(const Model& got, const Model& want) {
    size_t list = 0;
    obj::forEachListPair(got, want, [&](const auto& g, const auto& w) {
        SCOPED_TRACE("list " + std::to_string(list++) + " of ObjListHolder::kLists");
        EXPECT_EQ(comparableList(g), comparableList(w));
    });
}

// One OBJ text and the lists it must give.
struct TextCase {
    std::string obj;
    Model want;
};

// Each case read whole and read in pieces.
void expectEachParsesTo(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.obj));
        expectSameLists(parse(c.obj), c.want);
        SCOPED_TRACE("read in blocks of one byte");
        expectSameLists(parseInPieces(c.obj), c.want);
    }
}

// Cases that only look at the faces: the index lists of every face, in file order.
struct FaceCase {
    std::string obj;
    std::vector<FaceLists> faces;
};

void expectFaces(const std::vector<FaceCase>& cases) {
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.obj);
        EXPECT_EQ(comparableList(parse(c.obj).faces), c.faces);
        EXPECT_EQ(comparableList(parseInPieces(c.obj).faces), c.faces) << "read in blocks of one byte";
    }
}

constexpr int32_t kMax = 2147483647;
const std::string kFourVertices = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// Corners

TEST(ObjCorners, cornerFormsFillOnlyTheListsTheyGive) {
    std::vector<FaceCase> cases = {
        {"f 1 2 3", {{{0, 1, 2}, {}, {}}}},
        {"f 1/4 2/5 3/6", {{{0, 1, 2}, {3, 4, 5}, {}}}},
        {"f 1//7 2//8 3//9", {{{0, 1, 2}, {}, {6, 7, 8}}}},
        {"f 1/2/3 4/5/6 7/8/9", {{{0, 3, 6}, {1, 4, 7}, {2, 5, 8}}}},
        {"f /2/3 /5/6", {{{}, {1, 4}, {2, 5}}}},
        {"f 1/ 2/ 3/", {{{0, 1, 2}, {}, {}}}},
        {"f 1// 2// 3//", {{{0, 1, 2}, {}, {}}}},
        {"f / // 4", {{{3}, {}, {}}}},
        // Each list keeps only what the corners give: the second normal is the third corner's.
        {"f 1//1 2 3//3", {{{0, 1, 2}, {}, {0, 2}}}},
        {"f 1/2/3/4 5/6/7/8", {{{0, 4}, {1, 5}, {2, 6}}}},
        {"f 3x 4y/5z 6/7/8w", {{{2, 3, 5}, {4, 6}, {7}}}},
        {"f +2 +3/+4", {{{1, 2}, {3}, {}}}},
        {"f 0 5 0/0/0", {{{-1, 4, -1}, {-1}, {-1}}}},
        {"f\t1 \t 2\v3\f4\r", {{{0, 1, 2, 3}, {}, {}}}},
    };
    // Past four corners a face's lists move out of line; every corner must come along.
    FaceCase longFace{"f", {{}}};
    for (int i = 1; i <= 40; ++i) {
        longFace.obj += " " + std::to_string(i) + "/" + std::to_string(41 - i);
        longFace.faces[0].v.push_back(i - 1);
        longFace.faces[0].t.push_back(40 - i);
    }
    cases.push_back(longFace);
    expectFaces(cases);
}

TEST(ObjCorners, negativeIndexIsRelativeToDefinedSoFar) {
    expectFaces({
        {kFourVertices + "f -4 -3 -2 -1\n" + kFourVertices + "f -4 -3 -2 -1\n",
         {{{0, 1, 2, 3}, {}, {}}, {{4, 5, 6, 7}, {}, {}}}},
        // Each part counts back in its own list.
        {"v 0 0 0\nv 0 0 0\nv 0 0 0\nvt 0 0\nvt 0 0\nvn 0 0 1\nf -1/-1/-1 -3/-2/-1\n",
         {{{2, 0}, {1, 0}, {0, 0}}}},
        // Entries defined after the face do not count.
        {"v 0 0 0\nf -1\nv 0 0 0\nv 0 0 0\nf -1\n", {{{0}, {}, {}}, {{2}, {}, {}}}},
        // Reaching before the first entry stays out of range.
        {"f -4 -3 -2", {{{-4, -3, -2}, {}, {}}}},
        {"v 0 0 0\nvt 0 0\nf -2/-3 -1/-1", {{{-1, 0}, {-2, 0}, {}}}},
    });
}

TEST(ObjCorners, negativeIndexCountsEntriesTheListsAlreadyHold) {
    Model m;
    m.vertices.assign(5, Vec3(0, 0, 0));
    parseObjText("f -1 -5 -6", m.lists());
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_EQ(toVector(m.faces[0].vertexIndices), (Indices{4, 0, -1}));
}

TEST(ObjCorners, malformedCornerIsLeftOutWholeButItsFaceIsKept) {
    expectFaces({
        {"f 1 - 2", {{{0, 1}, {}, {}}}},
        {"f 1 a 2", {{{0, 1}, {}, {}}}},
        {"f 1/x/3 2/2/2", {{{1}, {1}, {1}}}},
        {"f 1/2/x 2/2/2", {{{1}, {1}, {1}}}},
        {"f 1/2/3/x 2/2/2", {{{1}, {1}, {1}}}},
        {"f --1 +-1 -+1 2", {{{1}, {}, {}}}},
        {"f 4294967296 1", {{{0}, {}, {}}}},
        {"f 99999999999999999999 1", {{{0}, {}, {}}}},
        {"f 2147483648/1 -2147483649 1", {{{0}, {}, {}}}},
        {"f 1/4294967297", {{}}},
        {"f -", {{}}},
        // The limits of the 32-bit range are read.
        {"f 2147483647", {{{kMax - 1}, {}, {}}}},
        {"v 0 0 0\nv 0 0 0\nf -2147483648", {{{2 - kMax - 1}, {}, {}}}},
        {"f -2147483648", {{{-kMax - 1}, {}, {}}}},
    });
}

// Lines and keywords

TEST(ObjLines, commentStartsAnywhereOnALine) {
    expectEachParsesTo({
        {"f 1 2 3 # hole", {{}, {}, {}, {{{0, 1, 2}, {}, {}}}}},
        {"f 1 2 3#4", {{}, {}, {}, {{{0, 1, 2}, {}, {}}}}},
        {"f 1 2/3#/4", {{}, {}, {}, {{{0, 1}, {2}, {}}}}},
        {"v 1 2 3#x", {{{1, 2, 3}}, {}, {}, {}}},
        {"v 1 2#3", {{{1, 2, 0}}, {}, {}, {}}},
        {"vn 0 0 1 # up\nvt 0.5 1 # top", {{}, {{0, 0, 1}}, {{0.5f, 1, 0}}, {}}},
        {"#v 1 2 3\n  # f 1 2 3\n#", {}},
        {"f# 1 2 3", {{}, {}, {}, {{}}}},
    });
}

TEST(ObjLines, keywordIsAWholeCaseSensitiveWord) {
    expectEachParsesTo({
        {"V 1 2 3\nVN 0 0 1\nVT 1 1\nF 1 2 3", {}},
        {"vp 1 2 3\nvertex 1 2 3\nvn1 2 3\nfo 1 2 3\nvw 1 0.5\nl 1 2\np 1", {}},
        {" \t v 1 2 3\n\t\tf 1 2 3", {{{1, 2, 3}}, {}, {}, {{{0, 1, 2}, {}, {}}}}},
        {"v\t1\t2\t3\nvn\v0\f0\r1", {{{1, 2, 3}}, {{0, 0, 1}}, {}, {}}},
        {"vt 0.25 0.75 0.5", {{}, {}, {{0.25f, 0.75f, 0}}, {}}},
        {"v 1 2 3 4", {{{1, 2, 3}}, {}, {}, {}}},
        {"vn 1 2 3 4 5 6", {{}, {{1, 2, 3}}, {}, {}}},
    });
}

TEST(ObjLines, everyVertexAndFaceLineAppendsOneEntry) {
    expectEachParsesTo({
        {"v\nvn\nvt", {{{0, 0, 0}}, {{0, 0, 0}}, {{0, 0, 0}}, {}}},
        {"v 1\nvn 1 2\nvt 3", {{{1, 0, 0}}, {{1, 2, 0}}, {{3, 0, 0}}, {}}},
        {"v 1 x\nvn 2 -\nvt 3 .", {{{1, 0, 0}}, {{2, 0, 0}}, {{3, 0, 0}}, {}}},
        {"v x y z", {{{0, 0, 0}}, {}, {}, {}}},
        {"v 3.1+e2", {{{3.1f, 0, 0}}, {}, {}, {}}},
        {"f", {{}, {}, {}, {{}}}},
        {"f \r", {{}, {}, {}, {{}}}},
        {"f 1 2", {{}, {}, {}, {{{0, 1}, {}, {}}}}},
        {"f 1\nf\nf 2 3 4", {{}, {}, {}, {{{0}, {}, {}}, {}, {{1, 2, 3}, {}, {}}}}},
    });
}

TEST(ObjLines, byteOrderMarkIsSkippedOnlyAtTheStart) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string obj;
        size_t vertices;
    };
    const std::vector<Case> cases = {
        {bom + "v 1 2 3\nv 4 5 6", 2},
        {"v 1 2 3\n" + bom + "v 4 5 6", 1},
        {"\n" + bom + "v 4 5 6", 0},
        {bom + bom + "v 1 2 3", 0},
        {bom, 0},
        {"\xEF\xBB", 0},
        {"\xEF\xBB" "v 1 2 3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.obj));
        EXPECT_EQ(parse(c.obj).vertices.size(), c.vertices);
    }
}

const std::string kSample =
    "# a quad and a triangle\n"
    "v 0 0 0\n"
    "v 1 0 0 # right\n"
    "v 1 1 0\n"
    "  v 0 1 0\n"
    "\n"
    "vt 0 0\n"
    "vt 1 1\n"
    "vn 0 0 1\n"
    "f 1/1/1 2/2/1 3/1/1 4/2/1\n"
    "f -3 -2 -1\n"
    "f 1//1 2 3//1";

std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST(ObjLines, lineEndsDoNotChangeTheLists) {
    const Model want = parse(kSample);
    ASSERT_EQ(want.vertices.size(), 4u);
    ASSERT_EQ(want.faces.size(), 3u);
    EXPECT_EQ(comparable(want.faces[2]), (FaceLists{{0, 1, 2}, {}, {0, 0}}));
    const std::vector<std::string> variants = {withCrLf(kSample), kSample + "\n",
                                               withCrLf(kSample) + "\r\n", kSample + "\n\n\r\n"};
    for (const std::string& text : variants) {
        SCOPED_TRACE(testing::PrintToString(text));
        expectSameLists(parse(text), want);
    }
}

TEST(ObjLines, oddBytesInLinesAreReadWithoutHarm) {
    using namespace std::string_literals;
    expectEachParsesTo({
        {"\r\r\r\r", {}},
        {"v 0 0 0\rv 1 1 1\rf 1 2 3\r", {{{0, 0, 0}}, {}, {}, {}}},
        {"\0\0\0\nv 1 2 3"s, {{{1, 2, 3}}, {}, {}, {}}},
        {"# abc\0def\nv 1 2\0" "3\nf 1 2\0 3"s, {{{1, 2, 0}}, {}, {}, {{{0, 1, 2}, {}, {}}}}},
        {"v\0 1 2 3"s, {}},
    });
}

// Numbers

uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

TEST(ObjNumbers, numbersAreCorrectlyRoundedFloats) {
    const char* const numbers[] = {
        "0", "-0", "+1", "2.", ".5", "-.5", "+.25", "1e2", "1E-3", "2.e01", "-7e+02", ".8e-001",
        "0.1", "0.3", "1.1", "123.456", "0.123457", "1.234567", "12.345678",
        "0.12345678", "1.23456789", "3.14159265", "0.1234567890123", "16777216", "16777217",
        "16777219", "0.16777217", "1677721.7", "4294967296", "99999999999999999999",
        "123456789012345678901234567890", "1.00000005960464477539062499",
        "1.000000059604644775390625", "1.00000005960464477539062501", "9999999999.5",
        "0.0000000001", "3.4028234e38", "3.40282347e38", "3.40282357e38", "3.4028236e38",
        "-3.4028235e38", "1.17549435e-38", "1.1754942e-38", "1e-40", "1.4e-45", "1e-45",
        "7.1e-46", "7e-46", "1.234567e1", "-1.234567E-1", "9.9999999", "9.999999", "-0.000001",
        "1e999", "-1e999", "1e-999", "-1e-999",
    };
    std::string text;
    for (const char* n : numbers) text += std::string("v ") + n + " " + n + " " + n + "\n";
    const Model got = parse(text);
    ASSERT_EQ(got.vertices.size(), std::size(numbers));
    for (size_t i = 0; i < std::size(numbers); ++i) {
        SCOPED_TRACE(numbers[i]);
        const float want = std::strtof(numbers[i], nullptr);
        for (float component : {got.vertices[i].x, got.vertices[i].y, got.vertices[i].z})
            EXPECT_EQ(bits(component), bits(want));
    }
    EXPECT_EQ(got.vertices[std::size(numbers) - 4].x, INFINITY);
    EXPECT_EQ(got.vertices[std::size(numbers) - 3].x, -INFINITY);
}

// The short decimals nearly every file is written with: up to 2^24 as digits and up to ten of
// them after the point, around both ends of that range and at random inside it.
TEST(ObjNumbers, shortDecimalsMatchStrtofAcrossTheFastRange) {
    constexpr uint32_t kFastLimit = uint32_t(1) << 24;
    std::vector<uint32_t> mantissas;
    for (uint32_t m = 0; m < 1500; ++m) mantissas.push_back(m);
    for (uint32_t m = kFastLimit - 1500; m <= kFastLimit + 3; ++m) mantissas.push_back(m);
    uint32_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1664525u + 1013904223u;
        mantissas.push_back(state % kFastLimit);
    }
    std::vector<std::string> numbers;
    for (int fractionDigits = 0; fractionDigits <= 10; ++fractionDigits) {
        for (uint32_t m : mantissas) {
            std::string digits = std::to_string(m);
            if (digits.size() <= size_t(fractionDigits))
                digits.insert(0, size_t(fractionDigits) + 1 - digits.size(), '0');
            if (fractionDigits > 0) digits.insert(digits.size() - size_t(fractionDigits), ".");
            numbers.push_back((m % 2 ? "-" : "") + digits);
        }
    }
    std::string text;
    for (const std::string& n : numbers) text += "vt " + n + "\n";
    const Model got = parse(text);
    ASSERT_EQ(got.texCoords.size(), numbers.size());
    size_t wrong = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (bits(got.texCoords[i].x) == bits(std::strtof(numbers[i].c_str(), nullptr))) continue;
        if (++wrong <= 5) ADD_FAILURE() << numbers[i];
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(ObjNumbers, nanAndInfinityAreStoredAsRead) {
    const Model got = parse("v nan -nan inf\nvn -inf infinity NaN\nvt +inf nan");
    ASSERT_EQ(got.vertices.size(), 1u);
    ASSERT_EQ(got.normals.size(), 1u);
    ASSERT_EQ(got.texCoords.size(), 1u);
    EXPECT_TRUE(std::isnan(got.vertices[0].x));
    EXPECT_TRUE(std::isnan(got.vertices[0].y));
    EXPECT_EQ(got.vertices[0].z, INFINITY);
    EXPECT_EQ(got.normals[0].x, -INFINITY);
    EXPECT_EQ(got.normals[0].y, INFINITY);
    EXPECT_TRUE(std::isnan(got.normals[0].z));
    EXPECT_EQ(got.texCoords[0].x, INFINITY);
    EXPECT_TRUE(std::isnan(got.texCoords[0].y));
    EXPECT_EQ(got.texCoords[0].z, 0.0f);
}

// Files

class ObjFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "obj_parser_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        for (const std::string& f : files_) std::remove(f.c_str());
        ::rmdir(dir_.c_str());
    }

    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        files_.push_back(path);
        return path;
    }

    std::string dir_;
    std::vector<std::string> files_;
};

Model parseFile(const std::string& path, size_t blockSize, ObjReadStatus& status) {
    Model m;
    status = parseObjFile(path, m.lists(), blockSize);
    return m;
}

std::string longFace(int corners) {
    std::string line = "f";
    for (int i = 0; i < corners; ++i) line += " " + std::to_string(i % 4 + 1) + "//1";
    return line;
}

TEST_F(ObjFile, readingInSmallBlocksGivesTheSameListsAsText) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<std::string> texts = {
        kSample,
        withCrLf(kSample) + "\r\n",
        bom + "v 9 9 9\n" + kSample,
        bom + "\n" + kSample,
        bom,
        "\xEF\xBB",
        "",
        "\n",
        // A mark after a line break is text, whatever the block size.
        "\n" + bom + "v 1 2 3\n",
        "\n\n" + bom + "v 1 2 3\nv 4 5 6",
        kFourVertices + longFace(60) + "\n" + longFace(7) + "\n" + longFace(200),
        // Numbers, corners and comments cut anywhere by the blocks.
        "v 1.5   -2.25\t3e2 # c\nv 1-2-3\nvn 0.000001 1 2\nvt 0.5 0.25 9\nv 3x 4\n"
        "f 1/1/1 2/2/2 3/3/3 # tail\nf -1 -2 -3\nf 1/x 2 3/\n#\nv#\nf#x\nvv 1\n f 1 2 3",
        "v" + std::string(300, ' ') + "1" + std::string(200, '\t') + "2 3\r\n",
    };
    for (size_t t = 0; t < texts.size(); ++t) {
        const Model want = parse(texts[t]);
        const std::string path = write("text" + std::to_string(t) + ".obj", texts[t]);
        for (size_t blockSize : {size_t(1), size_t(2), size_t(7), size_t(64), kObjReadBlockSize}) {
            SCOPED_TRACE(testing::PrintToString(texts[t]) + " in blocks of " +
                         std::to_string(blockSize));
            ObjReadStatus status;
            const Model got = parseFile(path, blockSize, status);
            EXPECT_EQ(status, ObjReadStatus::ok);
            expectSameLists(got, want);
        }
    }
}

// Lines many blocks long are read a word at a time, never held whole, with the same result.
TEST_F(ObjFile, linesLongerThanABlockGiveTheSameListsAsText) {
    const std::string blocks(3 * kObjReadBlockSize, 'x');
    const std::string text = kFourVertices + "# " + blocks + "\n" + "v 7 8 9 " + blocks +
                             "\nvn 1" + std::string(kObjReadBlockSize, ' ') + "2 3\n" +
                             longFace(600000) + "\nvt 0.5 " + blocks;
    const Model want = parse(text);
    ObjReadStatus status;
    const Model got = parseFile(write("long.obj", text), kObjReadBlockSize, status);
    EXPECT_EQ(status, ObjReadStatus::ok);
    expectSameLists(got, want);
    EXPECT_EQ(got.faces.size(), 1u);
}

TEST_F(ObjFile, missingFileCannotBeOpened) {
    for (const std::string& path : {dir_ + "/missing.obj", std::string()}) {
        SCOPED_TRACE(path);
        ObjReadStatus status;
        const Model got = parseFile(path, kObjReadBlockSize, status);
        EXPECT_EQ(status, ObjReadStatus::cannotOpen);
        expectSameLists(got, {});
    }
}

TEST_F(ObjFile, directoryCannotBeReadAndLeavesTheListsAsTheyWere) {
    Model m;
    parseObjText(kSample, m.lists());
    const Model before = m;
    EXPECT_EQ(parseObjFile(dir_, m.lists(), 2), ObjReadStatus::cannotRead);
    expectSameLists(m, before);
}

TEST_F(ObjFile, fileIsAppendedToWhatTheListsHold) {
    Model m;
    parseObjText(kSample, m.lists());
    EXPECT_EQ(parseObjFile(write("sample.obj", kSample), m.lists()), ObjReadStatus::ok);
    const Model& twice = m;
    const Model once = parse(kSample);
    EXPECT_EQ(twice.vertices.size(), 2 * once.vertices.size());
    EXPECT_EQ(twice.faces.size(), 2 * once.faces.size());
    // "f -3 -2 -1" of the second copy counts back from the eight positions then defined.
    EXPECT_EQ(toVector(twice.faces[once.faces.size() + 1].vertexIndices), (Indices{5, 6, 7}));
}

TEST_F(ObjFile, fifoIsReadToTheEnd) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "v " + std::to_string(i) + " 0.5 -1\nf -1 -2 -3\n";
    const std::string path = dir_ + "/model.fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    files_.push_back(path);
    std::thread writer([&] { std::ofstream(path, std::ios::binary) << text; });
    ObjReadStatus status;
    const Model got = parseFile(path, 4096, status);
    writer.join();
    EXPECT_EQ(status, ObjReadStatus::ok);
    ASSERT_EQ(got.vertices.size(), 20000u);
    EXPECT_EQ(comparable(got.vertices.back()), (Entry{19999, 0.5f, -1}));
    expectSameLists(got, parse(text));
}

// `text` written into a pipe by a thread of its own and parsed from the pipe's read end, as the
// viewer reads standard input or a process substitution, by `workers` threads.
ObjReadStatus parsePipe(const std::string& text, Model& m, unsigned workers, size_t blockSize) {
    int ends[2];
    if (::pipe(ends) != 0) return ObjReadStatus::cannotOpen;
    std::signal(SIGPIPE, SIG_IGN);  // a parse that stops early must not end the test
    std::thread writer([&] {
        for (size_t at = 0; at < text.size();) {
            const ssize_t n = ::write(ends[1], text.data() + at, text.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        ::close(ends[1]);
    });
    const ObjReadStatus status = parseObjFileInSlices(
        "/proc/self/fd/" + std::to_string(ends[0]), m.lists(), workers, blockSize);
    ::close(ends[0]);
    writer.join();
    return status;
}

// Read from a pipe as it arrives, by several threads with blocks of any size, a text gives the
// lists of the one-thread parse: parts are cut after line feeds, lines longer than a block
// cross parts, relative indices count back over earlier parts, and a byte-order mark is
// skipped only at the very start.
TEST_F(ObjFile, streamsGiveTheListsOfTheOneThreadParse) {
    std::string mixed = "\xEF\xBB\xBFv 1 2 3\r\nv 4.5 -5 6e1\r\nvt 0.5 0.25\nvn 0 0 1\n";
    for (int i = 0; i < 300; ++i) {
        mixed += "v " + std::to_string(i) + ".125 " + std::to_string(-i) + " 0.000001\n";
        mixed += "f -1 -2 -3\nf -1/-1/-1 1//-1 -2/1/1 # c\nvn 1 " + std::to_string(i) + " 0\n";
        mixed += i % 7 == 0 ? "\n#\xEF\xBB\xBF " + std::string(i * 13, 'x') + "\n" : "f 1 2 3 4 5\r\n";
    }
    mixed += "f -4 -3 -2 -1";
    std::vector<std::pair<std::string, std::string>> texts = {
        {"mixed", mixed}, {"empty", ""}, {"mark alone", "\xEF\xBB\xBF"}, {"part of a mark", "\xEF\xBB"}};
    for (const char* corpus : {"tinyobjloader_cornell_box.obj", "assimp_box_longline.obj",
                               "synthetic_bom_utf8.obj", "assimp_box_without_lineending.obj",
                               "synthetic_bare_cr.obj"})
        texts.emplace_back(corpus,
                           readFile(std::string(OBJ_FIXTURE_DIR) + "/" + corpus).value_or(""));
    for (const auto& [name, text] : texts) {
        Model want;
        want.vertices = {Vec3(9, 9, 9)};  // entries the lists hold already
        parseObjText(text, want.lists());
        for (unsigned workers : {2u, 3u, 8u}) {
            for (size_t blockSize : {size_t(1), size_t(5), size_t(64), size_t(4096), kObjReadBlockSize}) {
                SCOPED_TRACE(name + " by " + std::to_string(workers) + " threads, blocks of " +
                             std::to_string(blockSize));
                Model got;
                got.vertices = {Vec3(9, 9, 9)};
                ASSERT_EQ(parsePipe(text, got, workers, blockSize), ObjReadStatus::ok);
                expectSameLists(got, want);
            }
        }
    }
}

// A word longer than the limit is unreadable in a line that fits a block as in one that
// crosses blocks, so where the blocks, slices and stream parts cut the file never changes what
// it gives: words of exactly the limit are read, one byte more is not.
TEST_F(ObjFile, wordsOverTheLimitReadAlikeWhereverTheFileIsCut) {
    const size_t limit = obj::kMaxWordBytes;
    const auto padded = [](size_t length, char last) { return std::string(length - 1, '0') + last; };
    const std::string lines = "f 1 2 3 " + padded(limit, '4') + "\nf 1 2 3 " +
                              padded(limit + 1, '4') + "\nv 1 2 " + padded(limit, '3') +
                              "\nv 1 2 " + padded(limit + 1, '3') + "\nv 5 2" +
                              std::string(limit, 'x') + " 3\nv 6 7-" + padded(limit - 2, '8') +
                              "\nv 6 7-" + padded(limit - 1, '8') + "\n";
    const std::vector<FaceLists> faces = {{{0, 1, 2, 3}, {}, {}}, {{0, 1, 2}, {}, {}}};
    const std::vector<Entry> vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                         {1, 2, 3}, {1, 2, 0}, {5, 0, 0}, {6, 7, -8},
                                         {6, 0, 0}};
    const Model inMemory = parse(kFourVertices + lines);
    EXPECT_EQ(comparableList(inMemory.faces), faces);
    EXPECT_EQ(comparableList(inMemory.vertices), vertices);
    // Blocks of 4096 bytes with the file shifted by every seventh byte of a block put a block
    // boundary at every seventh byte of each long word, its first and last bytes included.
    constexpr size_t kBlock = 4096;
    for (size_t shift = 0; shift < kBlock; shift += 7) {
        SCOPED_TRACE("shifted by " + std::to_string(shift));
        const std::string text = "#" + std::string(shift, ' ') + "\n" + kFourVertices + lines;
        const std::string path = write("long_words.obj", text);
        ObjReadStatus status;
        const Model got = parseFile(path, kBlock, status);
        ASSERT_EQ(status, ObjReadStatus::ok);
        ASSERT_EQ(comparableList(got.faces), faces);
        ASSERT_EQ(comparableList(got.vertices), vertices);
    }
    const std::string text = kFourVertices + lines + kFourVertices + lines;
    const std::string path = write("long_words.obj", text);
    for (unsigned threads : {2u, 3u, 5u, 7u}) {
        for (size_t blockSize : {size_t(4093), size_t(1) << 16, kObjReadBlockSize}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, blocks of " + std::to_string(blockSize));
            Model sliced, streamed;
            ASSERT_EQ(parseObjFileInSlices(path, sliced.lists(), threads, blockSize), ObjReadStatus::ok);
            ASSERT_EQ(parsePipe(text, streamed, threads, blockSize), ObjReadStatus::ok);
            const Model want = parse(text);
            expectSameLists(sliced, want);
            expectSameLists(streamed, want);
        }
    }
}

// Files from the test folders of other OBJ parsers, among the fuzz seeds: real-world shapes of
// the format.
TEST(ObjCorpus, realWorldFilesGiveTheirStatementCounts) {
    struct Case {
        const char* file;
        size_t vertices, texCoords, normals, faces, trianglesKept;
    };
    const std::vector<Case> cases = {
        // Blocks of v lines each followed by "f -4 -3 -2 -1".
        {"tinyobjloader_cornell_box.obj", 76, 0, 0, 18, 36},
        // nan, -nan, inf and 1.#IND; an indented, commented-out face.
        {"tinyobjloader_test-nan.obj", 76, 0, 0, 18, 36},
        // CR LF, negative indices, l and p lines.
        {"rapidobj_primitives.obj", 8, 0, 0, 2, 4},
        // One face of 936 corners on a 1874-byte line.
        {"assimp_box_longline.obj", 8, 0, 0, 6, 944},
        {"assimp_box_without_lineending.obj", 8, 0, 0, 6, 12},
        {"synthetic_bom_utf8.obj", 3, 0, 0, 1, 1},
        {"synthetic_inline_comments.obj", 3, 0, 0, 1, 1},
        {"synthetic_nul_in_comment.obj", 3, 0, 0, 1, 1},
        // 5555555550, -5555555550, 2147483648, -2147483649 as third corners.
        {"synthetic_index_overflow.obj", 3, 0, 0, 5, 1},
        // "+1", "2.", "2.e01", "3.1+e2".
        {"assimp_number_formats.obj", 15, 0, 0, 1, 1},
        // Corners "2/2/".
        {"trimesh_jacked.obj", 8, 8, 0, 12, 12},
        {"assimp_invalid__empty.obj", 0, 0, 0, 0, 0},
        // Carriage returns alone do not end lines: one v line holding the whole file.
        {"synthetic_bare_cr.obj", 1, 0, 0, 0, 0},
        // UTF-16: a NUL before every keyword, so no line has one.
        {"assimp_box_UTF16BE.obj", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(OBJ_FIXTURE_DIR) + "/" + c.file;
        Model m;
        ASSERT_EQ(parseObjFile(path, m.lists()), ObjReadStatus::ok);
        EXPECT_EQ(m.vertices.size(), c.vertices);
        EXPECT_EQ(m.texCoords.size(), c.texCoords);
        EXPECT_EQ(m.normals.size(), c.normals);
        EXPECT_EQ(m.faces.size(), c.faces);
        FloatArray vertexData, normalData;
        triangulateFaces(m.vertices, m.normals, m.faces, vertexData, normalData);
        EXPECT_EQ(vertexData.size(), 9 * c.trianglesKept);

        ObjReadStatus status;
        const Model byteByByte = parseFile(path, 1, status);
        EXPECT_EQ(status, ObjReadStatus::ok);
        expectSameLists(byteByByte, m);
    }
}

// Every OBJ fixture, read whole and read a byte at a time, gives the same lists: a keyword read
// by one of the two paths of the line parser and not by the other shows in the files that
// have its lines.
TEST_F(ObjFile, everyFixtureReadsTheSameWholeAndInPieces) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(OBJ_FIXTURE_DIR)) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        const std::optional<std::string> text = readFile(path);
        ASSERT_TRUE(text.has_value());
        ObjReadStatus status;
        const Model inPieces = parseFile(path, 1, status);
        ASSERT_EQ(status, ObjReadStatus::ok);
        expectSameLists(inPieces, parse(*text));
        ++files;
    }
    EXPECT_GT(files, 100u);
}

// Cut into any number of slices, parsed at once and merged, a file gives the lists of the
// one-thread parse: the cuts move to the next line start from inside numbers, CR LF pairs and
// byte-order marks, and relative indices right after a cut count back over the whole file.
TEST_F(ObjFile, slicesGiveTheListsOfTheOneThreadParse) {
    std::string mixed = "\xEF\xBB\xBFv 1 2 3\r\nv 4.5 -5 6e1\r\nvt 0.5 0.25\nvn 0 0 1\n";
    for (int i = 0; i < 12; ++i) {
        mixed += "v " + std::to_string(i) + ".125 " + std::to_string(-i) + " 0.000001\n";
        mixed += "f -1 -2 -3\nf -1/-1/-1 1//-1 -2/1/1 # c\nvn 1 " + std::to_string(i) + " 0\n";
        mixed += i % 3 == 0 ? "\n\n#\xEF\xBB\xBF\n" : "f 1 2 3 4 5\r\n";
    }
    mixed += "f -4 -3 -2 -1";
    std::vector<std::pair<std::string, std::string>> files = {{"mixed.obj", mixed}};
    for (const char* corpus : {"tinyobjloader_cornell_box.obj", "tinyobjloader_test-nan.obj",
                               "rapidobj_primitives.obj", "assimp_box_longline.obj",
                               "synthetic_bom_utf8.obj", "synthetic_index_overflow.obj"})
        files.emplace_back(corpus,
                           readFile(std::string(OBJ_FIXTURE_DIR) + "/" + corpus).value_or(""));
    for (const auto& [name, text] : files) {
        const std::string path = write(name, text);
        Model want;
        want.vertices = {Vec3(9, 9, 9)};  // entries the lists hold already
        ASSERT_EQ(parseObjFileInSlices(path, want.lists(), 1), ObjReadStatus::ok);
        for (unsigned slices = 2; slices <= 40; ++slices) {
            for (size_t blockSize : {size_t(5), kObjReadBlockSize}) {
                SCOPED_TRACE(name + " in " + std::to_string(slices) + " slices, blocks of " +
                             std::to_string(blockSize));
                Model got;
                got.vertices = {Vec3(9, 9, 9)};
                ASSERT_EQ(parseObjFileInSlices(path, got.lists(), slices, blockSize),
                          ObjReadStatus::ok);
                expectSameLists(got, want);
            }
        }
    }
}

}  // namespace
