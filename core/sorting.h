#pragma once
// Sorts and series filters of the analysis and batch tools.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace core::modTools {

// Sorts values (ascending or descending) and fills permutation so that
// permutation[k] is the index the value now at k had before. O(n log n).
void SortDoublesIndexed(std::vector<double>& values, std::vector<std::int32_t>& permutation, bool ascending = true);

// Sorts texts by their bytes (or their lower-case forms with ignoreCase).
void SortStrings(std::vector<std::string>& texts, bool ascending = true, bool ignoreCase = false);
void SwapStrings(std::string& a, std::string& b);

// Rise limiter with the floor 0.5: y(0) = x(0); then v = max(x(i), 0.5), and
// y(i) = factor * y(i-1) when ratio * y(i-1) < v, else v; y(i) raised to 0.5.
std::vector<double> ClampRise(std::span<const double> values, float ratio, float factor);

// Three moving means (windows i-3..i+2, i-2..i+1, i-1..i+1, cut at both ends).
std::vector<double> SmoothMovingAverage(std::span<const double> values);

// Mirrors an image in place, top to bottom (vertical) or left to right. Pixels
// are rows of `width` elements, row after row.
template <class Pixel>
void MirrorPicture(std::span<Pixel> pixels, int width, int height, bool vertical) {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return;
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    if (vertical) {
        for (std::size_t y = 0; y < h / 2; ++y)
            for (std::size_t x = 0; x < w; ++x) std::swap(pixels[y * w + x], pixels[(h - 1 - y) * w + x]);
    } else {
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w / 2; ++x) std::swap(pixels[y * w + x], pixels[y * w + (w - 1 - x)]);
    }
}

}  // namespace core::modTools
