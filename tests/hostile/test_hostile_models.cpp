// The real viewer on model files nobody should write: binary noise, other encodings, NUL bytes,
// huge lines, faces and numbers, values a float cannot hold, indices at the 32-bit limits. Each
// must load with the right counts, show its window and end cleanly on ESC, with nothing on
// standard error (in a sanitized build, no report either).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "support/catalogue.h"
#include "support/console_text.h"
#include "support/viewer_session.h"

namespace {

using namespace std::string_literals;

std::string repeat(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Each ASCII character followed (little endian) or preceded (big endian) by a zero byte.
std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) out += bigEndian ? "\0"s + c : c + "\0"s;
    return out;
}

// Lines whose first word is `keyword`, counted the way the viewer reads them: white space is
// blank, tab, CR, VT and FF, and '#' ends a word. Used only where the file is too irregular to
// count by hand.
size_t countLines(const std::string& text, const std::string& keyword) {
    size_t count = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t p = text.find_first_not_of(" \t\r\v\f", start);
        if (p != std::string::npos && p < end) {
            size_t wordEnd = text.find_first_of(" \t\r\v\f#", p);
            if (wordEnd == std::string::npos || wordEnd > end) wordEnd = end;
            if (text.compare(p, wordEnd - p, keyword) == 0) ++count;
        }
        start = end + 1;
    }
    return count;
}

using console::kTriangle;

// Blocks of random bytes (every value, line feeds included) with a triangle after each block,
// so that the noise sits between lines the viewer must still read.
std::string randomBytesBetweenTriangles() {
    std::mt19937 random(20240607u);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    for (int block = 0; block < 64; ++block) {
        for (int i = 0; i < 4096; ++i) text += static_cast<char>(byte(random));
        text += "\n" + kTriangle;
    }
    return text;
}

constexpr double kTurn = 6.283185307179586;  // a full turn in radians

// One polygon through every point of a circle.
std::string faceThroughEveryVertex(size_t corners) {
    std::string text;
    for (size_t i = 0; i < corners; ++i) {
        const double angle = kTurn * static_cast<double>(i) / static_cast<double>(corners);
        text += "v " + std::to_string(std::cos(angle)) + " " + std::to_string(std::sin(angle)) + " 0\n";
    }
    text += "f";
    for (size_t i = 1; i <= corners; ++i) text += " " + std::to_string(i);
    return text + "\n";
}

struct HostileModel {
    const char* name;
    std::string (*contents)();
    size_t vertices;  // the "Вершин: " count; kCountLines: counted by countLines
    size_t faces;     // the "Граней: " count, likewise
};
void PrintTo(const HostileModel& c, std::ostream* os) { *os << c.name; }

constexpr size_t kCountLines = ~size_t(0);

const HostileModel kHostileModels[] = {
    {"randomBytesBetweenValidLines", randomBytesBetweenTriangles, kCountLines, kCountLines},
    // Every line begins with a zero byte or the byte-order mark, so no keyword is ever found.
    {"utf16LittleEndianIsNotReadAsText",
     [] { return utf16("v 1 2 3\r\nv 4 5 6\r\nv 7 8 9\r\nf 1 2 3\r\n", false); }, 0, 0},
    {"utf16BigEndianIsNotReadAsText",
     [] { return utf16("v 1 2 3\r\nv 4 5 6\r\nv 7 8 9\r\nf 1 2 3\r\n", true); }, 0, 0},
    // A NUL is an ordinary byte: it ends no line, and a keyword touching it is another word.
    {"nulBytesInsideLines",
     [] {
         return "v 0 0 0\0trailing junk\nv\0 9 9 9\n\0v 9 9 9\nv 1 0 0\nv 0 1 0\0\0\n"
                "f 1 2\0 3\nf\0 1 2 3\n"s;
     },
     3, 1},
    {"linesOfSeveralMegabytes",
     [] {
         return "v 0 0 0" + repeat(" 7", 4 << 20) + "\nv 1 0 0\nv 0 1 0\n#" +
                std::string(8 << 20, 'x') + "\nf 1 2 3";
     },
     3, 1},
    {"faceWithThreeHundredThousandCorners", [] { return faceThroughEveryVertex(300000); }, 300000, 1},
    {"numbersOfAHundredThousandDigits",
     [] {
         const std::string zeros(100000, '0');
         return "v 1" + zeros + " -1" + zeros + " 0." + zeros + "1\n" +           // inf, -inf, 0
                "v 0 " + std::string(100000, '9') + ".5 1\nv 0 1 0\n" +           // inf
                "vn 0." + zeros + "1 " + zeros + ".25 1e-" + zeros + "1\n" +      // 0, 0.25, 0.1
                "f 1" + zeros + " 1 2 3\n" +            // the index beyond 32 bits is left out
                "f " + zeros + "1//" + zeros + "1 2 3\n";  // leading zeros: index 1
     },
     3, 2},
    {"nonFiniteAndUnrepresentableNumbers",
     [] {
         return "v 1e999 nan inf\nv -1e999 -nan -INF\nv 1.#IND 1.#INF 1.#QNAN\n"
                "v 1e-999 infinity NaN(0x7)\nvn nan inf -inf\nvt nan 1e999\n"
                "f 1 2 3\nf 1//1 3//1 4//1\nf 2/1/1 3/1/1 4/1/1\n"s;
     },
     4, 3},
    {"indicesAtAndBeyondThe32BitLimits",
     [] {
         return kTriangle +
                "f 4294967297 1 2 3\nf -2147483648 1 2 3\nf 2147483647 1 2 3\n"
                "f 2147483648 1 2 3\nf -2147483649 1 2 3\nf 99999999999999999999999 1 2 3\n"
                "f 1/4294967296/1 2/-2147483648 3//2147483647\n";
     },
     3, 8},
    {"aMillionEmptyLines",
     [] { return std::string(500000, '\n') + kTriangle + std::string(500000, '\n'); }, 3, 1},
    {"carriageReturnsOnly", [] { return std::string(1 << 20, '\r'); }, 0, 0},
};

class HostileModelFile : public testing::TestWithParam<HostileModel> {};

TEST_P(HostileModelFile, loadsWithItsCountsAndEndsCleanlyOnEscape) {
    const HostileModel& c = GetParam();
    const std::string text = c.contents();
    const size_t vertices = c.vertices == kCountLines ? countLines(text, "v") : c.vertices;
    const size_t faces = c.faces == kCountLines ? countLines(text, "f") : c.faces;

    ViewerSession viewer;
    viewer.workDir().write("model.obj", text);
    viewer.start({"model.obj"});
    ASSERT_TRUE(viewer.waitUntilReady()) << viewer.process().out() << viewer.process().err();
    ASSERT_TRUE(viewer.key("Escape"));
    EXPECT_EQ(viewer.waitForExit(), 0);

    const std::string& out = viewer.process().out();
    EXPECT_NE(out.find(console::kAllShadersBuilt + console::loaded(vertices, faces)), std::string::npos)
        << out;
    EXPECT_NE(out.find(console::kCurrentShader + kCatalogue[0].name + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(viewer.process().err(), "");
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileModelFile, testing::ValuesIn(kHostileModels),
                         [](const testing::TestParamInfo<HostileModel>& c) {
                             return std::string(c.param.name);
                         });

}  // namespace
