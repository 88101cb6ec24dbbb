// The fitting of OBJ text: which lines are measured and rewritten, and how the rest is copied.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/fit_lines.h"
#include "obj/obj_parser.h"
#include "support/viewer_session.h"

namespace {

using fit::UpAxis;

// Two corners of a box 600 x 0 x 800 in millimetres far from the origin: its sphere has radius
// 500, so the scale is 1.6 / 500 = 0.0032 around the centre (1300, 5, 0).
const std::string kMillimetreCorners = "v 1000 5 -400\nv 1600 5 400\n";
const std::string kFittedCorners = "v -0.96 0 -1.28\nv 0.96 0 1.28\n";

struct FitCase {
    const char* name;
    std::string obj;
    UpAxis up;
    std::string fitted;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitText : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitText, writesTheExpectedCopy) {
    const FitCase& c = GetParam();
    EXPECT_EQ(fit::fitText(c.obj, c.up), c.fitted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitText,
    ::testing::Values(
        FitCase{"offCentreMillimetres", kMillimetreCorners + "v 1450 5 100\n", UpAxis::y,
                kFittedCorners + "v 0.48 0 0.32\n"},
        // 0.375 x 0 x 0.5: radius 0.3125, scale 5.12.
        FitCase{"tinyModelGrows", "v 0 0 0\nv 0.375 0 0.5\n", UpAxis::y, kFittedCorners},
        FitCase{"singlePointIsOnlyMoved", "v 5 6 7\nf 1 1 1\n", UpAxis::y, "v 0 0 0\nf 1 1 1\n"},
        FitCase{"equalPositionsAreOnlyMoved", "v 2 -2 2\nv 2 -2 2\n", UpAxis::z,
                "v 0 0 0\nv 0 0 0\n"},
        // Z up: (x, y, z) becomes (x, z, -y), positions after centring and scaling.
        FitCase{"zUpTurnsPositionsAndNormals",
                "v 0 -300 0\nv 0 300 800\nvn 0 -1 0\nvn 0 0 1\nvn 0.6 0 0.8\n", UpAxis::z,
                "v 0 -1.28 0.96\nv 0 1.28 -0.96\nvn 0 0 1\nvn 0 1 0\nvn 0.6 0.8 0\n"},
        FitCase{"yUpLeavesNormals", kMillimetreCorners + "vn 0.6 0 0.8\n", UpAxis::y,
                kFittedCorners + "vn 0.6 0 0.8\n"},
        FitCase{"crLfLineEndsStay", "v 1000 5 -400\r\nv 1600 5 400\r\nvt 0.5 0.5\r\n", UpAxis::y,
                "v -0.96 0 -1.28\r\nv 0.96 0 1.28\r\nvt 0.5 0.5\r\n"},
        FitCase{"lastLineWithoutLineFeed", "v 1000 5 -400\nv 1600 5 400", UpAxis::y,
                "v -0.96 0 -1.28\nv 0.96 0 1.28"},
        FitCase{"fourthNumberAndCommentAreCopied", "v 1000 5 -400   1.0 # mm\t\nv 1600 5 400\n",
                UpAxis::y, "v -0.96 0 -1.28   1.0 # mm\t\n" "v 0.96 0 1.28\n"},
        FitCase{"blanksAroundTheNumbersStay", " \tv\t1000  5 -400\nv 1600 5 400\n", UpAxis::y,
                " \tv\t-0.96  0 -1.28\n" + std::string("v 0.96 0 1.28\n")},
        FitCase{"byteOrderMarkBeforeTheFirstLine", "\xEF\xBB\xBF" + kMillimetreCorners,
                UpAxis::y, "\xEF\xBB\xBF" + kFittedCorners},
        // "5-400" reads as 5 and -400, and so does the rewritten "0-1.28": a sign starts a number.
        FitCase{"gluedNumbersStayApart", "v 1000 5-400\nv 1600 5 400\n", UpAxis::y,
                "v -0.96 0-1.28\nv 0.96 0 1.28\n"},
        FitCase{"malformedAndForeignLinesAreCopiedAndNotMeasured",
                kMillimetreCorners +
                    "v 1 2\nv x y z\nv\nv 1 2 #3\nv#1 2 3\nV 9 9 9\nvertex 9 9 9\nvp 9 9 9\n"
                    "v nan 0 0\nv 0 inf 0\nv 0 0 1e39\n# v 9 9 9\n",
                UpAxis::y,
                kFittedCorners +
                    "v 1 2\nv x y z\nv\nv 1 2 #3\nv#1 2 3\nV 9 9 9\nvertex 9 9 9\nvp 9 9 9\n"
                    "v nan 0 0\nv 0 inf 0\nv 0 0 1e39\n# v 9 9 9\n"},
        // A carriage return alone ends no line, so the viewer reads an f line here.
        FitCase{"bareCarriageReturnStartsNoLine", "f 1 2 3\rv 9 9 9\n" + kMillimetreCorners,
                UpAxis::y, "f 1 2 3\rv 9 9 9\n" + kFittedCorners},
        FitCase{"secondKeywordOnALineIsText", "v 1000 5 -400 v 9 9 9\nv 1600 5 400\n", UpAxis::y,
                "v -0.96 0 -1.28 v 9 9 9\nv 0.96 0 1.28\n"},
        FitCase{"noPositionsLeavesAllUnchanged", "vn 0 0 1\nvt 1 2\nf 1 2 3\n", UpAxis::z,
                "vn 0 0 1\nvt 1 2\nf 1 2 3\n"},
        FitCase{"emptyText", "", UpAxis::y, ""}));

using Parsed = ObjListSet;

Parsed parse(const std::string& text) {
    Parsed p;
    parseObjText(text, p.lists());
    return p;
}

// What follows a rewritten number is kept, and a space goes between them only where that text
// would read as more of the number (a digit, '.', 'e' or 'E'); the viewer reads the copy's line
// as the placed values.
struct SeparatorCase {
    const char* name;
    std::string line;    // placed in the box of kMillimetreCorners
    std::string fitted;  // its copy
};

void PrintTo(const SeparatorCase& c, std::ostream* os) { *os << c.name; }

class RewrittenNumbers : public ::testing::TestWithParam<SeparatorCase> {};

// The values p' = (p - centre) * scale of `text`'s positions, as the writer rounds them.
std::vector<Vec3> placedPositions(const std::string& text) {
    fit::Bounds bounds;
    const Parsed parsed = parse(text);
    for (const Vec3& v : parsed.vertices) {
        const float xyz[3] = {v.x, v.y, v.z};
        bounds.add(xyz);
    }
    const fit::Placement placement = fit::placementFor(bounds, UpAxis::y);
    std::vector<Vec3> placed;
    for (const Vec3& v : parsed.vertices) {
        const float xyz[3] = {v.x, v.y, v.z};
        float out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<float>((xyz[i] - placement.centre[i]) * placement.scale) + 0.0f;
        placed.push_back(Vec3{out[0], out[1], out[2]});
    }
    return placed;
}

TEST_P(RewrittenNumbers, areSeparatedOnlyWhereTheTextWouldContinueThem) {
    const SeparatorCase& c = GetParam();
    const std::string obj = kMillimetreCorners + c.line + "\n";
    const std::string fitted = fit::fitText(obj, UpAxis::y);
    EXPECT_EQ(fitted, kFittedCorners + c.fitted + "\n");
    const std::vector<Vec3> expected = placedPositions(obj);
    const Parsed read = parse(fitted);
    ASSERT_EQ(read.vertices.size(), expected.size()) << fitted;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read.vertices[i].x, expected[i].x) << i;
        EXPECT_EQ(read.vertices[i].y, expected[i].y) << i;
        EXPECT_EQ(read.vertices[i].z, expected[i].z) << i;
    }
}

const std::string kNul(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Cases, RewrittenNumbers,
    ::testing::Values(
        SeparatorCase{"nulAfterTheThird", "v 1300 5 0" + kNul, "v 0 0 0" + kNul},
        SeparatorCase{"signAfterTheThird", "v 1.3e+3 5.e+0 1.25e+2+e2", "v 0 0 0.4+e2"},
        SeparatorCase{"gluedBySigns", "v 1000+5-400", "v -0.96 0-1.28"},
        SeparatorCase{"pointAfterTheThird", "v 1000 5 3.5.5", "v -0.96 0 0.0112 .5"},
        SeparatorCase{"exponentLetterAfterTheThird", "v 1000 5 -400e", "v -0.96 0 -1.28 e"},
        SeparatorCase{"capitalExponentLetter", "v 1000 5 -400E+", "v -0.96 0 -1.28 E+"},
        SeparatorCase{"letterAfterTheThird", "v 1000 5 -400x", "v -0.96 0 -1.28x"},
        SeparatorCase{"slashAfterTheThird", "v 1000 5 -400/7", "v -0.96 0 -1.28/7"}));


// The faces refer to positions by their place in the file, counted back for negative indices:
// the copy must keep every v line where it was.
TEST(FitText, facesWithNegativeIndicesKeepTheirPositions) {
    const std::string obj =
        "o plate\nv 0 0 0\nv 0.375 0 0.5\nv 0 0 0.5\nf -3 -2 -1\nvn 0 1 0\n"
        "v 0.375 0 0\nf -4/1/-1 -2//1 -1\ng rest\nf 1 2 3 4\n";
    const std::string fitted = fit::fitText(obj, UpAxis::z);
    const Parsed before = parse(obj), after = parse(fitted);
    ASSERT_EQ(after.vertices.size(), before.vertices.size());
    ASSERT_EQ(after.faces.size(), before.faces.size());
    for (size_t i = 0; i < before.faces.size(); ++i) {
        const IndexList& indices = after.faces[i].vertexIndices;
        ASSERT_EQ(indices.size(), before.faces[i].vertexIndices.size()) << "face " << i;
        for (size_t k = 0; k < indices.size(); ++k) {
            EXPECT_EQ(indices[k], before.faces[i].vertexIndices[k]) << "face " << i;
            EXPECT_GE(indices[k], 0);
            EXPECT_LT(static_cast<size_t>(indices[k]), after.vertices.size());
        }
    }
    EXPECT_NE(fitted.find("\nf -3 -2 -1\n"), std::string::npos) << fitted;
    EXPECT_NE(fitted.find("\nf -4/1/-1 -2//1 -1\n"), std::string::npos) << fitted;
}

// The box around the positions the viewer reads from the copy.
fit::Bounds boundsOf(const std::string& text) {
    fit::Bounds bounds;
    for (const Vec3& v : parse(text).vertices) {
        const float xyz[3] = {v.x, v.y, v.z};
        bounds.add(xyz);
    }
    return bounds;
}

double radiusOf(const fit::Bounds& b) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += (b.max[i] - b.min[i]) * (b.max[i] - b.min[i]);
    return std::sqrt(sum) / 2;
}

// A real model: its copy, as the viewer reads it, sits in a sphere of radius 1.6 around the
// origin; fitting the copy again moves no number by more than float rounding.
TEST(FitText, realModelIsCentredAtTheFittedRadiusAndARefitOnlyRounds) {
    const auto torus = readFile(std::string(MODEL_DIR) + "/torus.obj");
    ASSERT_TRUE(torus);
    const std::string once = fit::fitText(*torus, UpAxis::z);
    const fit::Bounds bounds = boundsOf(once);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(bounds.min[i] + bounds.max[i], 0.0, 1e-6) << i;
    EXPECT_NEAR(radiusOf(bounds), fit::kFittedRadius, 1e-6);

    const std::string twice = fit::fitText(once, UpAxis::y);
    const Parsed a = parse(once), b = parse(twice);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    constexpr double kRounding = 4 * 1.2e-7 * fit::kFittedRadius;  // a few float steps near 1.6
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        ASSERT_NEAR(a.vertices[i].x, b.vertices[i].x, kRounding) << i;
        ASSERT_NEAR(a.vertices[i].y, b.vertices[i].y, kRounding) << i;
        ASSERT_NEAR(a.vertices[i].z, b.vertices[i].z, kRounding) << i;
    }
    EXPECT_EQ(a.normals.size(), b.normals.size());
}

}  // namespace
