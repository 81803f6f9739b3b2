#pragma once
// Conversions between numbers and text that every file of the program relies on.
//
// Everything here is independent of the process locale: numbers are written with
// "." as the decimal point and read back with "." (the regional forms live in
// core/regional.h).
//
//  - formatNumber(value, "#0.000"): the one formatter of fixed-decimal patterns;
//    halves round away from zero.
//  - modTools::FormatSliceSingle / FormatSliceDouble: comma lists ("1.500,2.250").
//  - modTools::SplitToSingles / SplitToDoubles: comma lists back to numbers.
//  - leadingNumber, ParseCoordinate, TextBoxToSingle, RoundUp, Log10Safe,
//    RoundToStep, TrimAtNull: small helpers of plots and old files.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Formats value with a numeric pattern of the kind "#0.000", "0.00", "#0", "0",
// "00", "#0.0#": '0' is a digit that is always written, '#' one written only when
// needed; the count of '0' and '#' after "." is the number of decimals (trailing
// '#' decimals are dropped when zero). Rounds halves away from zero, starting from
// the shortest decimal form of the value (so 2.675f with 2 decimals gives "2.68").
// The decimal point is always ".". A pattern without digit characters formats with
// 0 decimals. A negative value that rounds to zero is written without "-".
std::string formatNumber(double value, std::string_view pattern);
std::string formatNumber(float value, std::string_view pattern);

// Same as formatNumber with the pattern "#0." + decimals zeros (or "#0" for 0).
std::string formatFixed(double value, int decimals);
std::string formatFixed(float value, int decimals);

// The general text of a number: the shortest form with at most 7 (float) or 15
// (double) significant digits, no trailing zeros, and the exponent form
// "1.671168E+07" / "1E-05" when the exponent is 7 (15) or more, or below -4.
// "." is the decimal point.
std::string formatGeneral(double value);
std::string formatGeneral(float value);

// Parses a whole text as a number with "." as the decimal point. Blanks around
// the number are allowed, anything else is not; a leading "+" is accepted.
// Non-finite results and overflow give nullopt.
std::optional<double> parseDouble(std::string_view text);
std::optional<float> parseSingle(std::string_view text);

// The number at the start of a text, read as the C library's strtod reads it in the
// "C" locale whatever the process locale: blanks before it and a sign allowed, "."
// the decimal point, an exponent, "inf" and "nan"; a value beyond the range of a
// double gives the sign's infinity, one below it 0. nullopt when no number starts
// the text; `used` (when given) receives how many characters the number took.
std::optional<double> numberPrefix(std::string_view text, std::size_t* used = nullptr);

// The value of the number at the start of a text (the "leading-number" rule):
// blanks, tabs and line feeds anywhere are skipped; "." is the decimal point; an
// exponent ("E"/"e" and a signed integer) is allowed; reading stops at the first
// character that cannot continue the number; no number at the start gives 0.
double leadingNumber(std::string_view text);

// A read-only view of a one- or two-dimensional array for the slice formatters.
// In a two-dimensional array the first index varies fastest in memory: element
// (i, j) is data[(i - lower1) + (j - lower2) * count1]. data == nullptr means an
// array without storage.
template <class T>
struct ArraySource {
    const T* data = nullptr;
    int rank = 1;
    std::int32_t lower1 = 0, count1 = 0;  // first dimension
    std::int32_t lower2 = 0, count2 = 0;  // second dimension (rank 2 only)

    static ArraySource oneDim(std::span<const T> values, std::int32_t lower = 0) {
        return ArraySource{values.data(), 1, lower, static_cast<std::int32_t>(values.size()), 0, 0};
    }
    // Two dimensions with lower bounds 0, first index fastest.
    static ArraySource twoDim(const T* values, std::int32_t count1, std::int32_t count2) {
        return ArraySource{values, 2, 0, count1, 0, count2};
    }
};

namespace modTools {

constexpr std::int32_t kNone = -1;

// The comma list of a slice of src with `decimals` decimals ("." always):
//  - fixedFirst = k given: src(k, j) for j from the lower bound of the second dimension;
//  - else fixedSecond = k given: src(i, k) for i from the lower bound of the first dimension;
//  - else the elements of a one-dimensional src.
// lastIndex (kNone = the upper bound) ends the walked dimension. Any failure (no
// storage, wrong rank, an index outside the array, decimals outside 0..21) gives "".
// A source whose lower bound is 1 gives a list starting with element 1.
std::string FormatSliceSingle(const ArraySource<float>& src, std::int32_t fixedFirst, std::int32_t fixedSecond,
                              std::int32_t lastIndex, std::int32_t decimals);
std::string FormatSliceDouble(const ArraySource<double>& src, std::int32_t fixedFirst, std::int32_t fixedSecond,
                              std::int32_t lastIndex, std::int32_t decimals);

// Convenience: the comma list of all values.
std::string FormatList(std::span<const float> values, std::int32_t decimals);
std::string FormatList(std::span<const double> values, std::int32_t decimals);

// Splits text at every delimiter (exact match, empty pieces kept) and converts
// each piece with "." as the decimal point. Returns false, leaving out untouched,
// when the text is empty, a piece is empty or a piece is not a number.
bool SplitToSingles(std::string_view text, std::vector<float>& out, std::string_view delimiter = ",");
bool SplitToDoubles(std::string_view text, std::vector<double>& out, std::string_view delimiter = ",");

// Degrees and minutes with a hemisphere letter ("45 30.5N") to decimal degrees;
// a final upper-case "S" or "W" negates. Never fails.
float ParseCoordinate(std::string_view text);

// The value of a text box's text: leadingNumber as single precision.
float TextBoxToSingle(std::string_view text);

// The next whole number at or above x (x that is whole to 15 significant digits
// gives itself). Throws std::overflow_error outside the 32-bit range.
std::int32_t RoundUp(double x);

// Base-10 logarithm; x <= 0 (or NaN) is replaced by 0.01 in the caller's variable.
double Log10Safe(double& x);

// A multiple of step: with up set the smallest multiple not below a positive value.
// k = value / step +- 0.5 rounded with halves toward zero; more than 32767 steps
// throw std::overflow_error. The text overload gives 0 for a text that is not a number.
double RoundToStep(double value, double step, bool up);
double RoundToStep(std::string_view value, double step, bool up);

// The text up to its first NUL character.
std::string TrimAtNull(std::string_view text);

}  // namespace modTools
}  // namespace core
