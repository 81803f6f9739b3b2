/*
 * Moves runs and columns of float or double values between flat lists and point tables, and
 * reduces ranges of them to sums, means, extremes and standard deviations. Index errors in the
 * copies and the ranged sums, means and deviations end in one helper that throws with the
 * function's name, before the offending element is touched. Functions that fill an output vector
 * build the result aside and hand it over last, so a throw leaves the caller's vector as it was.
 * Work along a run is one contiguous copy or loop, while work along a line has to step from point
 * to point.
 */
#include "core/array_helpers.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/basic_math.h"

namespace core::modTools {
namespace {

[[noreturn]] void outside(const char* what) { throw std::out_of_range(std::string(what) + ": index outside the array"); }

// The row count is formed in 64 bits so extreme int32 bounds cannot overflow: r0 = 2, r1 = 4 gives
// 3. Columns are checked one at a time, so when a later column falls outside, the earlier ones are
// already in dest.
template <class T>
void copyBlock(const PointTable<T>& src, PointTable<T>& dest, std::int32_t r0, std::int32_t r1, std::int32_t c0,
               std::int32_t c1, std::int32_t dr, std::int32_t dc, const char* name) {
    const std::int64_t count = static_cast<std::int64_t>(r1) - r0 + 1;
    if (count < 0) outside(name);
    // An empty row range returns before any index is checked, so its start positions may lie
    // outside the tables.
    if (count == 0) return;
    for (std::int64_t j = c0; j <= c1; ++j) {
        const std::int64_t dj = dc + (j - c0);
        if (r0 < 0 || r0 + count > src.itemCount() || j < 0 || j >= src.pointCount()) outside(name);
        if (dr < 0 || dr + count > dest.itemCount() || dj < 0 || dj >= dest.pointCount()) outside(name);
        // Items of one point lie side by side, so the address of the first is enough to copy count
        // elements.
        const T* from = &src(r0, static_cast<std::int32_t>(j));
        T* to = &dest(dr, static_cast<std::int32_t>(dj));
        std::copy(from, from + count, to);
    }
}

// Tests both ends but not their order; callers deal with a > b first.
void checkRange(std::size_t size, std::int32_t a, std::int32_t b, const char* name) {
    if (a < 0 || b < 0 || static_cast<std::size_t>(b) >= size || static_cast<std::size_t>(a) >= size) outside(name);
}

}  // namespace

void Copy2DBlock8(const PointTable<double>& src, PointTable<double>& dest, std::int32_t r0, std::int32_t r1,
                  std::int32_t c0, std::int32_t c1, std::int32_t dr, std::int32_t dc) {
    copyBlock(src, dest, r0, r1, c0, c1, dr, dc, "Copy2DBlock8");
}

void Copy2DBlock4(const PointTable<float>& src, PointTable<float>& dest, std::int32_t r0, std::int32_t r1,
                  std::int32_t c0, std::int32_t c1, std::int32_t dr, std::int32_t dc) {
    copyBlock(src, dest, r0, r1, c0, c1, dr, dc, "Copy2DBlock4");
}

// The elements of one line are spread over the points, so they are written one by one. A src
// shorter than the point count leaves the remaining points of line k unchanged.
void SetColumnFrom1D(std::span<const float> src, PointTable<float>& dest, std::int32_t k) {
    if (k < 0 || k >= dest.itemCount() || src.size() > static_cast<std::size_t>(dest.pointCount()))
        outside("SetColumnFrom1D");
    for (std::size_t i = 0; i < src.size(); ++i) dest(k, static_cast<std::int32_t>(i)) = src[i];
}

// A src shorter than the item count leaves the tail of run k as it was.
void SetRowFrom1D(std::span<const float> src, PointTable<float>& dest, std::int32_t k) {
    if (k < 0 || k >= dest.pointCount() || src.size() > static_cast<std::size_t>(dest.itemCount()))
        outside("SetRowFrom1D");
    std::copy(src.begin(), src.end(), dest.point(k).begin());
}

void GetRowAs1D(const PointTable<float>& src, std::span<float> dest, std::int32_t k) {
    if (k < 0 || k >= src.pointCount() || dest.size() < static_cast<std::size_t>(src.itemCount()))
        outside("GetRowAs1D");
    const auto run = src.point(k);
    std::copy(run.begin(), run.end(), dest.begin());
}

void CopyArrayFrom(std::span<const float> src, std::span<float> dest, std::int32_t destStart, std::int32_t srcStart) {
    // srcStart may equal the size, which copies nothing; a larger one must be refused here,
    // because the unsigned subtraction below would wrap round.
    if (srcStart < 0 || destStart < 0 || static_cast<std::size_t>(srcStart) > src.size()) outside("CopyArrayFrom");
    const std::size_t n = src.size() - static_cast<std::size_t>(srcStart);
    // With 5 source elements, srcStart 2 and destStart 1, n is 3 and dest needs at least 4
    // elements.
    if (static_cast<std::size_t>(destStart) + n > dest.size()) outside("CopyArrayFrom");
    std::copy(src.begin() + srcStart, src.end(), dest.begin() + destStart);
}

float SumRange(std::span<const float> values, std::int32_t a, std::int32_t& b) {
    // With 5 values, a = 2 and b = 0, b becomes 4 and elements 2 to 4 are summed. An empty list
    // makes b -1, so a = 0 returns 0 below instead of throwing.
    if (b == 0) b = static_cast<std::int32_t>(values.size()) - 1;
    if (a > b) return 0.0f;
    checkRange(values.size(), a, b, "SumRange");
    float s = 0.0f;
    for (std::int32_t i = a; i <= b; ++i) s += values[static_cast<std::size_t>(i)];
    return s;
}

void AverageRows(const PointTable<float>& table, std::int32_t a, std::int32_t b, std::vector<float>& out) {
    if (a > b) throw std::domain_error("AverageRows: empty range");
    if (a < 0 || b >= table.pointCount()) outside("AverageRows");
    // Summing run by run follows the memory order of the table, with one running sum for each
    // item.
    std::vector<float> sums(static_cast<std::size_t>(table.itemCount()), 0.0f);
    for (std::int32_t r = a; r <= b; ++r) {
        const auto run = table.point(r);
        for (std::size_t j = 0; j < sums.size(); ++j) sums[j] += run[j];
    }
    // Both ends count, so a = 2 and b = 4 divide by 3.
    const double n = static_cast<double>(b) - a + 1;
    for (float& s : sums) s = static_cast<float>(s / n);
    out = std::move(sums);
}

float StdevRange(std::span<const float> values, std::int32_t a, std::int32_t b) {
    // The order is checked first because b - a + 1 becomes an unsigned length below, and a
    // negative one would turn huge.
    if (b < a) throw std::domain_error("StdevRange: empty range");
    checkRange(values.size(), a, b, "StdevRange");
    return static_cast<float>(clsBasicMath::Stdev(values.subspan(static_cast<std::size_t>(a),
                                                                 static_cast<std::size_t>(b - a + 1))));
}

void StdevRows(const PointTable<float>& table, std::int32_t a, std::int32_t b, std::vector<float>& out) {
    if (b < a) throw std::domain_error("StdevRows: empty range");
    if (a < 0 || b >= table.pointCount()) outside("StdevRows");
    std::vector<float> result(static_cast<std::size_t>(table.itemCount()));
    // One buffer serves every item: the loop gathers the item's values from points a..b into it,
    // since they are not contiguous in the table.
    std::vector<float> list(static_cast<std::size_t>(b - a + 1));
    for (std::int32_t j = 0; j < table.itemCount(); ++j) {
        for (std::int32_t r = a; r <= b; ++r) list[static_cast<std::size_t>(r - a)] = table(j, r);
        result[static_cast<std::size_t>(j)] = static_cast<float>(clsBasicMath::Stdev(std::span<const float>(list)));
    }
    out = std::move(result);
}

// A negative a starts at element 0. A start past the end, or only negative values, gives 0.
float MaxFrom(std::span<const float> values, std::int32_t a) {
    float m = 0.0f;
    for (std::size_t i = static_cast<std::size_t>(std::max(a, 0)); i < values.size(); ++i)
        if (values[i] > m) m = values[i];
    return m;
}

// An empty list gives 32000, and so does one whose elements are all larger, such as a single
// 32500.
std::int16_t MinInt(std::span<const std::int16_t> values) {
    std::int16_t m = 32000;
    for (std::int16_t v : values)
        if (v < m) m = v;
    return m;
}

}  // namespace core::modTools
