// What a model is by its first bytes: the compressed forms, the formats refused by name, OBJ.
#include <gtest/gtest.h>

#include <string>

#include "launch/model_kind.h"
#include "support/console_text.h"

namespace {

using namespace std::string_literals;
using launch::Packing;
namespace text = console::launcher;

// Hands kindOf the opening bytes of a model together with its size, where -1 means unknown, and
// checks which packing or foreign format it reports. One table covers the formats and their near
// misses. A second test covers where the search for NUL bytes ends. The inputs are strings in
// memory, so a size can be claimed without a file that large.
const std::string kBom = "\xef\xbb\xbf";

// An 80-byte header, then the triangle count 0x01020304 in little-endian order: no NUL byte,
// so only the size tells this binary STL from text.
const std::string kStlWithoutNul = std::string(80, 'x') + "\x04\x03\x02\x01";
// A binary STL is 80 bytes of header, 4 of count and 50 for each triangle. Here that is 84 + 50 *
// 16909060 = 845453084 bytes, of which the test supplies just the first 84.
const long long kStlWithoutNulSize = 84 + 50 * 0x01020304LL;

// `what` labels a failed expectation, since the heads themselves are often unprintable. `size` is
// the claimed size of the whole file, which may be far more than `head` holds.
struct Case {
    const char* what;
    std::string head;
    long long size;
    Packing packing;
    std::string foreign;  // empty: OBJ, or compressed when `packing` is set
};

TEST(ModelKind, eachHeadIsToldByItsMagicOrFirstWord) {
    // Heads with a NUL byte carry the `s` suffix, because building a string from a plain literal
    // would stop at the first NUL. "\xfd" is kept apart from "7zXZ" because the 7 would otherwise
    // be read as another hex digit of the escape. The skippable zstd frames are tried at both ends
    // of their range, first bytes 0x50 and 0x5f, and 0x60 falls through to the NUL check.
    const Case cases[] = {
        {"gzip", "\x1f\x8b\x08\0\0\0"s, -1, Packing::gzip, ""},
        {"gzip, magic alone", "\x1f\x8b", 2, Packing::gzip, ""},
        {"xz", "\xfd" "7zXZ\0\0\x04"s, -1, Packing::xz, ""},
        {"zstd", "\x28\xb5\x2f\xfd\x04\x58", -1, Packing::zstd, ""},
        {"zstd opening with a skippable frame", "\x50\x2a\x4d\x18\x04\0\0\0"s, -1,
         Packing::zstd, ""},
        {"the last skippable variant", "\x5f\x2a\x4d\x18"s, -1, Packing::zstd, ""},
        {"one past it", "\x60\x2a\x4d\x18\x04\0\0\0"s, -1, Packing::none, text::kNulBytes},
        {"GLB", "glTF\x02\0\0\0"s, -1, Packing::none, text::kGlb},
        {"PLY", "ply\nformat ascii 1.0\n", -1, Packing::none, text::kPly},
        {"PLY with CR LF", "ply\r\nformat ascii 1.0\r\n", -1, Packing::none, text::kPly},
        {"PLY after a byte-order mark", kBom + "ply\n", -1, Packing::none, text::kPly},
        {"ply as part of a word", "plyfoo\nv 0 0 0\n", -1, Packing::none, ""},
        {"text STL", "solid cube\n facet normal 0 0 1\n", -1, Packing::none, text::kAsciiStl},
        {"text STL in capitals", "SOLID CUBE\n", -1, Packing::none, text::kAsciiStl},
        {"text STL capitalised", "Solid\n", -1, Packing::none, text::kAsciiStl},
        {"solid and nothing more", "solid", 5, Packing::none, text::kAsciiStl},
        {"text STL after a byte-order mark", kBom + "solid x\n", -1, Packing::none,
         text::kAsciiStl},
        {"text STL after blanks", " \r\n\tsolid x\n", -1, Packing::none, text::kAsciiStl},
        {"text STL after both", kBom + "\n  Solid x\n", -1, Packing::none, text::kAsciiStl},
        {"solid as part of a word", "solidworks export\nv 0 0 0\n", -1, Packing::none, ""},
        {"binary STL with a solid header", "solid by exporter\0\0\0\x01"s, -1, Packing::none,
         text::kBinaryStl},
        {"binary STL by its size", kStlWithoutNul, kStlWithoutNulSize, Packing::none,
         text::kBinaryStl},
        {"the same bytes, size unknown", kStlWithoutNul, -1, Packing::none, ""},
        {"the same bytes, one byte longer", kStlWithoutNul, kStlWithoutNulSize + 1,
         Packing::none, ""},
        {"too short for a binary STL", std::string(83, 'x'), 84, Packing::none, ""},
        {"glTF JSON", "{\"asset\":{\"version\":\"2.0\"}}", -1, Packing::none, text::kGltfJson},
        {"glTF JSON after blanks and a byte-order mark", kBom + " \n{", -1, Packing::none,
         text::kGltfJson},
        {"a NUL byte", "v 0 0 0\n\0v 1 1 1\n"s, -1, Packing::none, text::kNulBytes},
        {"empty", "", 0, Packing::none, ""},
        {"half a gzip magic", "\x1f", 1, Packing::none, ""},
        {"most of an xz magic", "\xfd" "7zXZ", 5, Packing::none, ""},
        {"OBJ after a byte-order mark", kBom + "v 0 0 0\nv 1 0 0\nf 1 2 1\n", -1, Packing::none,
         ""},
        {"OBJ that says solid later", "# exported\nv 0 0 0\n# solid\nsolid x\n", -1,
         Packing::none, ""},
    };
    for (const Case& c : cases) {
        const launch::ModelKind kind = launch::kindOf(c.head, c.size);
        EXPECT_EQ(kind.packing, c.packing) << c.what;
        EXPECT_EQ(kind.foreign, c.foreign) << c.what;
        // An empty `foreign` alone does not mean OBJ: a compressed head has it empty too, so isObj
        // must look at both fields.
        EXPECT_EQ(kind.isObj(), c.packing == Packing::none && c.foreign.empty()) << c.what;
    }
}

TEST(ModelKind, nulBeyondTheLookedAtStartIsNotSeen) {
    // Fills exactly the part that is looked at, so the NUL appended next sits at index
    // kSniffBytes, the first one outside it.
    std::string head(launch::kSniffBytes, 'v');
    // The suffix matters here: a plain "\0" would append nothing and the check below would pass
    // without testing the boundary.
    head += "\0"s;
    EXPECT_TRUE(launch::kindOf(head, -1).isObj());
    // The last index still looked at. With the NUL here the same string is no longer OBJ, which
    // pins the boundary from both sides.
    head[launch::kSniffBytes - 1] = '\0';
    EXPECT_EQ(launch::kindOf(head, -1).foreign, text::kNulBytes);
}

}  // namespace
