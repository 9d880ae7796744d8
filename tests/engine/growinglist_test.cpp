#include "growinglist.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace twinsift {
namespace {

struct Row {
    std::uint64_t a = 7;
    std::int32_t b = -1;
};

// Growing by a value at a time and by large steps moves the storage many times over (the
// system may place it elsewhere): every value written stays as it was.
TEST(GrowingListTest, KeepsEveryValueAsItGrows)
{
    GrowingList<Row> list;
    EXPECT_TRUE(list.empty());
    for (std::uint64_t i = 0; i < 100'000; ++i)
        list.push_back(Row{i, static_cast<std::int32_t>(i % 97)});
    list.resize(300'000);
    ASSERT_EQ(list.size(), 300'000u);
    EXPECT_GE(list.capacity(), list.size());
    for (std::uint64_t i = 0; i < 100'000; ++i)
        ASSERT_EQ(list[i].a, i) << i;
    EXPECT_EQ(list[299'999].a, 7u);  // values added by resize are made as new
    EXPECT_EQ(list.back().b, -1);
}

// A list cleared and grown again holds new values, not what stood there before; copies and
// moves leave each list its own values.
TEST(GrowingListTest, ClearResizeCopyAndMove)
{
    GrowingList<Row> list(3);
    list[0].a = 1;
    list[2].a = 3;
    list.clear();
    list.resize(2);
    EXPECT_EQ(list[0].a, 7u);

    list[1].a = 42;
    GrowingList<Row> copy = list;
    copy[1].a = 43;
    EXPECT_EQ(list[1].a, 42u);
    GrowingList<Row> moved = std::move(copy);
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1].a, 43u);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved list is empty
    list = moved;
    EXPECT_EQ(list[1].a, 43u);
    list = GrowingList<Row>{};
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace twinsift
