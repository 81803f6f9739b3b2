/*
 * Both functions let snprintf write the digits first and then swap the point for the caller's
 * decimal character.
 */
#include "display/draw/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace display {

std::string formatFixed(double value, int decimals, char dp) {
    const double scale = std::pow(10.0, decimals);
    // Round halves away from zero on the decimal value (a tiny nudge absorbs binary error).
    double scaled = std::fabs(value) * scale;
    // 1.005 with two decimals scales to just under 100.5; the nudge lifts it over the half, so it
    // becomes 101 and prints as "1.01".
    scaled = std::floor(scaled + 0.5 + 1e-9 * std::max(1.0, scaled));
    // Tested after rounding, so -0.04 with one decimal gives "0.0" without a minus sign.
    const bool negative = value < 0 && scaled != 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, scaled / scale);
    std::string s = buf;
    if (dp != '.')
        for (char& c : s)
            if (c == '.') c = dp;
    return negative ? "-" + s : s;
}

std::string shortNumberText(float value, char dp) {
    char buf[64];
    // Seven digits hide the binary error of a float: 0.1f prints as 0.1.
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
    std::string s = buf;
    if (s.find('e') == std::string::npos && s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (dp != '.')
        for (char& c : s)
            if (c == '.') c = dp;
    return s;
}

}  // namespace display
