#pragma once
// Descriptive statistics over a list of numbers: minimum, maximum, sum, mean,
// sample variance (divisor n - 1) and sample standard deviation.
//
// Every member takes the list as a span (or the numbers as an initializer list;
// both give the same results). An empty list throws std::domain_error.
// Sums keep the element type's arithmetic: a float list sums in float, a double
// list in double, integers in 64 bits; the mean divides that sum by the count in
// double; deviations, squares, their sum and the root are double.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <type_traits>

namespace core {

class clsBasicMath {
public:
    template <class T>
    using SumType = std::conditional_t<std::is_integral_v<T>, std::int64_t, T>;

    template <class T>
    static T Min(std::span<const T> values) {
        requireValues(values.size());
        T m = values[0];
        for (const T& v : values)
            if (v < m) m = v;
        return m;
    }
    template <class T>
    static T Max(std::span<const T> values) {
        requireValues(values.size());
        T m = values[0];
        for (const T& v : values)
            if (v > m) m = v;
        return m;
    }
    template <class T>
    static SumType<T> SUM(std::span<const T> values) {
        requireValues(values.size());
        SumType<T> s{};
        for (const T& v : values) s = static_cast<SumType<T>>(s + v);
        return s;
    }
    template <class T>
    static double Mean(std::span<const T> values) {
        return static_cast<double>(SUM(values)) / static_cast<double>(values.size());
    }
    template <class T>
    static double Avg(std::span<const T> values) {
        return Mean(values);
    }
    template <class T>
    static double Variance(std::span<const T> values) {
        const double mean = Mean(values);
        double ss = 0;
        for (const T& v : values) ss += Square(static_cast<double>(v) - mean);
        if (ss == 0) return 0;  // one value, or all equal: no division
        return ss / static_cast<double>(values.size() - 1);
    }
    template <class T>
    static double Stdev(std::span<const T> values) {
        return std::sqrt(Variance(values));
    }
    template <class T>
    static T Square(T x) {
        return x * x;
    }

    // The same members over numbers given one by one.
    template <class T>
    static T Min(std::initializer_list<T> v) { return Min(std::span<const T>(v.begin(), v.size())); }
    template <class T>
    static T Max(std::initializer_list<T> v) { return Max(std::span<const T>(v.begin(), v.size())); }
    template <class T>
    static SumType<T> SUM(std::initializer_list<T> v) { return SUM(std::span<const T>(v.begin(), v.size())); }
    template <class T>
    static double Mean(std::initializer_list<T> v) { return Mean(std::span<const T>(v.begin(), v.size())); }
    template <class T>
    static double Avg(std::initializer_list<T> v) { return Avg(std::span<const T>(v.begin(), v.size())); }
    template <class T>
    static double Variance(std::initializer_list<T> v) { return Variance(std::span<const T>(v.begin(), v.size())); }
    template <class T>
    static double Stdev(std::initializer_list<T> v) { return Stdev(std::span<const T>(v.begin(), v.size())); }

private:
    static void requireValues(std::size_t n) {
        if (n == 0) throw std::domain_error("clsBasicMath: no values");
    }
};

}  // namespace core
