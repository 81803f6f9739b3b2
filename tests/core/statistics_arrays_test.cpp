/*
 * Checks the statistics and array helpers of core against small inputs whose results can be worked
 * out by hand. Tables are filled, passed to a helper and read back by (item, point), so wrong
 * index order or a write past the requested run shows up as a wrong cell. Later checks within a
 * test reuse the same table or vector and depend on what earlier steps left in it. Empty or
 * ill-fitting input is expected either to throw or to give a fixed fallback, depending on the
 * helper.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/array_helpers.h"
#include "core/basic_math.h"

namespace {

using core::clsBasicMath;
using core::PointTable;
using namespace core::modTools;

TEST(BasicMath, DescriptiveStatistics) {
    const std::vector<float> v{2, 4, 4, 4, 5, 5, 7, 9};
    const std::span<const float> s(v);
    EXPECT_EQ(clsBasicMath::Min(s), 2.0f);
    EXPECT_EQ(clsBasicMath::Max(s), 9.0f);
    EXPECT_EQ(clsBasicMath::SUM(s), 40.0f);
    EXPECT_DOUBLE_EQ(clsBasicMath::Mean(s), 5.0);
    EXPECT_DOUBLE_EQ(clsBasicMath::Avg(s), 5.0);
    // The squared distances from the mean 5 add up to 9+1+1+1+0+0+4+16 = 32, divided by n-1 = 7,
    // not by n.
    EXPECT_NEAR(clsBasicMath::Variance(s), 32.0 / 7.0, 1e-12);
    EXPECT_NEAR(clsBasicMath::Stdev(s), 2.13809, 1e-5);
    // The same numbers one by one.
    EXPECT_NEAR(clsBasicMath::Stdev({2.0f, 4.0f, 4.0f, 4.0f, 5.0f, 5.0f, 7.0f, 9.0f}), clsBasicMath::Stdev(s), 1e-12);
    // A single value would make the n-1 divisor zero, so the expected result is 0.
    EXPECT_EQ(clsBasicMath::Stdev({3.5}), 0.0);
    EXPECT_EQ(clsBasicMath::Variance({3, 3, 3}), 0.0);
    EXPECT_EQ(clsBasicMath::Square(-3), 9);
    EXPECT_EQ(clsBasicMath::SUM({std::int16_t{30000}, std::int16_t{30000}}), 60000);  // integers widen
    EXPECT_THROW(clsBasicMath::Mean(std::span<const float>()), std::domain_error);
    EXPECT_THROW(clsBasicMath::Min(std::span<const double>()), std::domain_error);
}

TEST(ArrayHelpers, RunsAndLinesOfATable) {
    PointTable<float> table(3, 4);
    SetRowFrom1D(std::vector<float>{1, 2, 3}, table, 2);
    std::vector<float> back(3);
    GetRowAs1D(table, back, 2);
    EXPECT_EQ(back, (std::vector<float>{1, 2, 3}));
    SetColumnFrom1D(std::vector<float>{7, 8}, table, 1);
    EXPECT_EQ(table(1, 0), 7.0f);
    EXPECT_EQ(table(1, 1), 8.0f);
    EXPECT_EQ(table(1, 2), 2.0f);  // untouched beyond the list

    std::vector<float> dest(5, 0.0f);
    // Writing starts at dest[2] and reading at source[1], so two values land and dest[4] keeps its
    // 0.
    CopyArrayFrom(std::vector<float>{1, 2, 3}, dest, 2, 1);
    EXPECT_EQ(dest, (std::vector<float>{0, 0, 2, 3, 0}));

    // Runs that do not fit are refused instead of written outside.
    EXPECT_THROW(SetRowFrom1D(std::vector<float>(4), table, 0), std::out_of_range);
    EXPECT_THROW(GetRowAs1D(table, std::span<float>(back.data(), 2), 0), std::out_of_range);
    // Three values from index 3 would need index 5, but dest ends at 4.
    EXPECT_THROW(CopyArrayFrom(std::vector<float>{1, 2, 3}, dest, 3, 0), std::out_of_range);
    EXPECT_THROW(SetColumnFrom1D(std::vector<float>(5), table, 0), std::out_of_range);
}

TEST(ArrayHelpers, BlockCopies) {
    PointTable<double> src(4, 3), dest(5, 5, -1.0);
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 4; ++i) src(i, p) = 10 * p + i;
    Copy2DBlock8(src, dest, 1, 2, 1, 2, 3, 0);  // items 1..2 of points 1..2 to (3.., 0..)
    EXPECT_EQ(dest(3, 0), 11.0);
    EXPECT_EQ(dest(4, 0), 12.0);
    EXPECT_EQ(dest(3, 1), 21.0);
    EXPECT_EQ(dest(4, 1), 22.0);
    EXPECT_EQ(dest(2, 0), -1.0);
    // Bounds are inclusive first and last, so items 1..0 form an empty run.
    Copy2DBlock8(src, dest, 1, 0, 0, 2, 0, 0);  // count 0 copies nothing
    EXPECT_EQ(dest(0, 0), -1.0);
    // Items 0..3 placed from item 3 would reach item 6 of a table five wide.
    EXPECT_THROW(Copy2DBlock8(src, dest, 0, 3, 0, 0, 3, 0), std::out_of_range);
    PointTable<float> fs(2, 2, 1.0f), fd(2, 2);
    Copy2DBlock4(fs, fd, 0, 1, 0, 1, 0, 0);
    EXPECT_EQ(fd.values(), fs.values());
}

TEST(ArrayHelpers, RangeStatistics) {
    std::vector<float> v(10);
    for (int i = 0; i < 10; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i);
    std::int32_t b = 0;
    // An end of 0 means up to the last element: 2+...+9 = 44, and b receives the index used, 9.
    EXPECT_EQ(SumRange(v, 2, b), 44.0f);
    EXPECT_EQ(b, 9);
    // A nonzero end before the start is an empty range that sums to 0, whereas StdevRange throws
    // for one.
    b = 4;
    EXPECT_EQ(SumRange(v, 5, b), 0.0f);

    const std::vector<float> s{2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_NEAR(StdevRange(s, 0, 7), 2.138f, 1e-3);
    EXPECT_EQ(StdevRange(s, 3, 3), 0.0f);
    EXPECT_THROW(StdevRange(s, 3, 2), std::domain_error);

    PointTable<float> runs(2, 2);
    runs(0, 0) = 1, runs(1, 0) = 2, runs(0, 1) = 3, runs(1, 1) = 6;
    std::vector<float> out;
    // Averages each item over points 0..1: (1+3)/2 = 2 and (2+6)/2 = 4.
    AverageRows(runs, 0, 1, out);
    EXPECT_EQ(out, (std::vector<float>{2, 4}));
    AverageRows(runs, 1, 1, out);
    EXPECT_EQ(out, (std::vector<float>{3, 6}));
    StdevRows(runs, 0, 1, out);
    EXPECT_NEAR(out[0], 1.41421f, 1e-5);
    EXPECT_NEAR(out[1], 2.82843f, 1e-5);

    // The maximum never falls below 0, so all-negative input gives 0, as does a start past the
    // end.
    EXPECT_EQ(MaxFrom(std::vector<float>{-3, -1, -2}, 0), 0.0f);
    EXPECT_EQ(MaxFrom(std::vector<float>{1, 5, 2}, 2), 2.0f);
    EXPECT_EQ(MaxFrom(std::vector<float>{1, 5, 2}, 7), 0.0f);
    EXPECT_EQ(MinInt(std::vector<std::int16_t>{}), 32000);
    EXPECT_EQ(MinInt(std::vector<std::int16_t>{12, -4, 7}), -4);
    // 32000 is both the result for an empty list and a ceiling on larger values.
    EXPECT_EQ(MinInt(std::vector<std::int16_t>{32001, 32767}), 32000);

    std::vector<float> never;
    EXPECT_FALSE(IsArrayDimensioned(never));
    never.resize(1);
    EXPECT_TRUE(IsArrayDimensioned(never));
    never.clear();
    EXPECT_FALSE(IsArrayDimensioned(never));
}

}  // namespace
