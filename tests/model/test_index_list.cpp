// IndexList: the small list of indices every face keeps, which stores some of its state in its
// own slots and so must round-trip every 32-bit value, at every length, through every copy.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "obj/face.h"

namespace {

std::vector<int32_t> contents(const IndexList& list) { return {list.begin(), list.end()}; }

IndexList listOf(const std::vector<int32_t>& values) {
    IndexList list;
    for (int32_t v : values) list.push_back(v);
    return list;
}

// Values that the list's own bookkeeping could mistake for something else: the bottom of the
// range, where the size tags live, and the usual corner values around it.
const std::vector<int32_t> kAwkwardValues = {INT32_MIN, INT32_MIN + 1, INT32_MIN + 2, INT32_MIN + 3,
                                             INT32_MIN + 4, INT32_MIN + 5, -1, 0, 1, INT32_MAX};

TEST(IndexList, keepsEveryValueAtEveryPlaceAndLength) {
    for (int32_t awkward : kAwkwardValues) {
        for (size_t length = 0; length <= 40; ++length) {
            for (size_t place = 0; place < std::max<size_t>(length, 1); ++place) {
                std::vector<int32_t> expected;
                for (size_t i = 0; i < length; ++i) expected.push_back(i == place ? awkward : int32_t(i * 7));
                SCOPED_TRACE(testing::Message() << "value " << awkward << " at " << place << " of " << length);
                const IndexList list = listOf(expected);
                ASSERT_EQ(list.size(), expected.size());
                ASSERT_EQ(list.empty(), expected.empty());
                ASSERT_EQ(contents(list), expected);
                for (size_t i = 0; i < length; ++i) ASSERT_EQ(list[i], expected[i]);
            }
        }
    }
}

TEST(IndexList, copiesAndMovesCarryTheEntriesAndLeaveTheSourceUsable) {
    for (size_t length : {0u, 3u, 4u, 5u, 16u, 17u, 33u}) {
        std::vector<int32_t> values;
        for (size_t i = 0; i < length; ++i) values.push_back(i == 3 ? INT32_MIN : int32_t(i));
        SCOPED_TRACE(testing::Message() << "length " << length);
        IndexList original = listOf(values);

        IndexList copy(original);
        EXPECT_EQ(contents(copy), values);
        copy.push_back(99);  // a copy owns its entries
        EXPECT_EQ(contents(original), values);

        IndexList assigned = listOf({5, 6, 7, 8, 9, 10});
        assigned = original;
        EXPECT_EQ(contents(assigned), values);

        IndexList moved(std::move(original));
        EXPECT_EQ(contents(moved), values);
        EXPECT_TRUE(original.empty());
        original.push_back(1);
        EXPECT_EQ(contents(original), std::vector<int32_t>{1});

        IndexList target = listOf({1, 2, 3, 4, 5, 6, 7});
        target = std::move(moved);
        EXPECT_EQ(contents(target), values);
        target.clear();
        EXPECT_TRUE(target.empty());
        target.push_back(INT32_MIN + 4);
        EXPECT_EQ(contents(target), std::vector<int32_t>{INT32_MIN + 4});
    }
}

TEST(IndexList, facesInAVectorSurviveItsGrowth) {
    std::vector<Face> faces;
    for (int i = 0; i < 1000; ++i) {
        Face& f = faces.emplace_back();
        for (int k = 0; k < i % 9; ++k) f.vertexIndices.push_back(i * 10 + k);
        f.normalIndices.push_back(INT32_MIN + i % 6);
    }
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(faces[i].vertexIndices.size(), static_cast<size_t>(i % 9));
        for (int k = 0; k < i % 9; ++k) ASSERT_EQ(faces[i].vertexIndices[k], i * 10 + k);
        ASSERT_EQ(contents(faces[i].normalIndices), std::vector<int32_t>{INT32_MIN + i % 6});
        ASSERT_TRUE(faces[i].texCoordIndices.empty());
    }
}

}  // namespace
