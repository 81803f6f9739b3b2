#pragma once
// Number texts of the plots: fixed patterns such as "#0.0" (halves away from
// zero) and the shortest text of a Single, with the given decimal point.
#include <string>

namespace display {

// Pattern "#0" followed by the given number of decimals.
std::string formatFixed(double value, int decimals, char decimalPoint = '.');
// A Single written as text: up to seven significant digits, no trailing zeros.
std::string shortNumberText(float value, char decimalPoint = '.');

}  // namespace display
