#pragma once
// Small operations on the log's arrays: runs of a PointTable (one waveform, one
// data row) in and out, one line (one column over all points) from a list, block
// copies, range sums, means, maxima and standard deviations.
//
// PointTable (core/point_table.h) is indexed (item, point), item fastest: "run k"
// is point k (contiguous), "line k" is item k over every point.
//
// Unlike the raw memory copies they replace, every copy here checks the whole run
// against both arrays and throws std::out_of_range instead of writing outside.
// Ranges a..b are inclusive.

#include <cstdint>
#include <span>
#include <vector>

#include "core/point_table.h"

namespace core::modTools {

// dest(dr.., dc + j - c0) = src(r0..r1, j) for j = c0..c1. r1 = r0 - 1 copies nothing.
void Copy2DBlock8(const PointTable<double>& src, PointTable<double>& dest, std::int32_t r0, std::int32_t r1,
                  std::int32_t c0, std::int32_t c1, std::int32_t dr, std::int32_t dc);
void Copy2DBlock4(const PointTable<float>& src, PointTable<float>& dest, std::int32_t r0, std::int32_t r1,
                  std::int32_t c0, std::int32_t c1, std::int32_t dr, std::int32_t dc);

// dest(k, i) = src(i) for every i of src (one column of the log from a parsed list).
void SetColumnFrom1D(std::span<const float> src, PointTable<float>& dest, std::int32_t k);
// dest(0..u, k) = src(0..u): stores a waveform or a data row as point k.
void SetRowFrom1D(std::span<const float> src, PointTable<float>& dest, std::int32_t k);
// dest(0..u) = src(0..u, k), u = the item count - 1; dest must hold at least that many.
void GetRowAs1D(const PointTable<float>& src, std::span<float> dest, std::int32_t k);
// dest(d..) = src(s..end).
void CopyArrayFrom(std::span<const float> src, std::span<float> dest, std::int32_t destStart, std::int32_t srcStart);

// Sum of a..b in single precision. b == 0 means the upper bound, written back into b.
// a > b gives 0. Indices outside throw std::out_of_range.
float SumRange(std::span<const float> values, std::int32_t a, std::int32_t& b);

// out(j) = mean of table(j, a..b) (partial sums in float, the division in double).
void AverageRows(const PointTable<float>& table, std::int32_t a, std::int32_t b, std::vector<float>& out);
// Sample standard deviation of a..b; one element gives 0. b < a throws std::domain_error.
float StdevRange(std::span<const float> values, std::int32_t a, std::int32_t b);
// out(j) = sample standard deviation of table(j, a..b).
void StdevRows(const PointTable<float>& table, std::int32_t a, std::int32_t b, std::vector<float>& out);

// The largest of 0 and the elements a..end.
float MaxFrom(std::span<const float> values, std::int32_t a);
// The smallest of 32000 and every element.
std::int16_t MinInt(std::span<const std::int16_t> values);

// True when the array holds storage (at least one element).
template <class T>
bool IsArrayDimensioned(const std::vector<T>& v) {
    return !v.empty();
}
template <class T>
bool IsArrayDimensioned(const PointTable<T>& t) {
    return !t.empty();
}

}  // namespace core::modTools
