/*
 * Sorts number and string lists in place and filters number series into new vectors. Both sorts
 * are stable, so equal elements keep their input order in either direction. Both filters throw
 * std::domain_error on an empty series, and the smoothing one feeds each windowMean pass into the
 * next.
 */
#include "core/sorting.h"
#include "core/ascii_text.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace core::modTools {

void SortDoublesIndexed(std::vector<double>& values, std::vector<std::int32_t>& permutation, bool ascending) {
    // Indices are sorted, not values: {3, 1, 2} ascending gives {1, 2, 0}, which then picks out
    // {1, 2, 3}.
    std::vector<std::int32_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    auto before = [&](std::int32_t a, std::int32_t b) {
        const double x = values[static_cast<std::size_t>(a)], y = values[static_cast<std::size_t>(b)];
        return ascending ? x < y : x > y;
    };
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<double> sorted(values.size());
    for (std::size_t k = 0; k < order.size(); ++k) sorted[k] = values[static_cast<std::size_t>(order[k])];
    values = std::move(sorted);
    permutation = std::move(order);
}

void SwapStrings(std::string& a, std::string& b) { std::swap(a, b); }

void SortStrings(std::vector<std::string>& texts, bool ascending, bool ignoreCase) {
    auto key = [ignoreCase](const std::string& s) {
        if (!ignoreCase) return s;
        return asciiLower(s);
    };
    std::stable_sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
        const std::string ka = key(a), kb = key(b);
        // Byte order as unsigned characters, as character codes compare.
        const bool less = std::lexicographical_compare(
            ka.begin(), ka.end(), kb.begin(), kb.end(),
            [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
        if (ascending) return less;
        // Operands are swapped because negating less would be true for equal keys, which
        // std::stable_sort does not allow.
        return std::lexicographical_compare(
            kb.begin(), kb.end(), ka.begin(), ka.end(),
            [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    });
}

std::vector<double> ClampRise(std::span<const double> values, float ratio, float factor) {
    if (values.empty()) throw std::domain_error("ClampRise: no values");
    std::vector<double> y(values.size());
    y[0] = values[0];
    for (std::size_t i = 1; i < values.size(); ++i) {
        const double v = std::max(values[i], 0.5);
        // With ratio 2, factor 1.5 and a previous 1, an input of 4 gives 1.5, while 1.8 passes
        // unchanged.
        y[i] = static_cast<double>(ratio) * y[i - 1] < v ? static_cast<double>(factor) * y[i - 1] : v;
        // After y[0] = 0 the limited branch yields 0; without this raise the series would stay
        // there.
        if (y[i] < 0.5) y[i] = 0.5;
    }
    return y;
}

namespace {
std::vector<double> windowMean(const std::vector<double>& x, std::ptrdiff_t before, std::ptrdiff_t after) {
    const auto n = static_cast<std::ptrdiff_t>(x.size());
    std::vector<double> out(x.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        // Signed indices let i - before go below zero before clamping. With five values, before 3
        // and after 2, i = 0 averages indices 0..2 and divides by 3.
        const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(0, i - before), hi = std::min(n - 1, i + after);
        double sum = 0;
        for (std::ptrdiff_t k = lo; k <= hi; ++k) sum += x[static_cast<std::size_t>(k)];
        out[static_cast<std::size_t>(i)] = sum / static_cast<double>(hi - lo + 1);
    }
    return out;
}
}  // namespace

std::vector<double> SmoothMovingAverage(std::span<const double> values) {
    if (values.empty()) throw std::domain_error("SmoothMovingAverage: no values");
    std::vector<double> x(values.begin(), values.end());
    // The innermost call, the widest window, runs first.
    return windowMean(windowMean(windowMean(x, 3, 2), 2, 1), 1, 1);
}

}  // namespace core::modTools
