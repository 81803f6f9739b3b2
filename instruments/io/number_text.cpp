/*
 * Formats a double by rounding its decimal digits as text, so 1.005 to two places gives "1.01"
 * although the stored binary value lies slightly below 1.005.
 */
#include "instruments/io/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace io {

std::string formatFixed(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
    if (decimals < 0) decimals = 0;
    const bool negative = std::signbit(value) && value != 0.0;
    // Digits and exponent of the value's 15 significant digits.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    std::string mant;
    for (const char* p = buf; *p && *p != 'e'; ++p)
        if (*p != '.') mant.push_back(*p);
    const int exp10 = std::atoi(std::strchr(buf, 'e') + 1);
    // Place the decimal point: integer part has exp10 + 1 digits.
    std::string digits = mant;  // value = 0.digits * 10^(exp10 + 1)
    int pointPos = exp10 + 1;
    if (pointPos <= 0) {
        // Leading zeros give small values an integer digit: 0.05 has pointPos -1, gets two zeros
        // and becomes "005...", read as 0.05.
        digits.insert(0, static_cast<size_t>(-pointPos + 1), '0');
        pointPos = 1;
    }
    const size_t keep = static_cast<size_t>(pointPos + decimals);
    // Padding guarantees that the digit at keep, which decides the rounding, exists.
    if (digits.size() < keep + 1) digits.append(keep + 1 - digits.size(), '0');
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        int i = static_cast<int>(keep) - 1;
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++digits[static_cast<size_t>(i)];
        } else {
            // The carry ran through every kept digit: 9.996 to two places goes from "999" to
            // "000", then "1000" with the point one place later, giving "10.00".
            digits.insert(0, 1, '1');
            ++pointPos;
        }
    }
    std::string intPart = digits.substr(0, static_cast<size_t>(pointPos));
    const std::string fracPart = digits.substr(static_cast<size_t>(pointPos));
    const size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    std::string out = intPart;
    if (decimals > 0) out += "." + fracPart;
    // A value that rounds to zero loses its sign: -0.001 to two places gives "0.00".
    bool allZero = out.find_first_not_of("0.") == std::string::npos;
    if (negative && !allZero) out.insert(0, 1, '-');
    return out;
}

}  // namespace io
