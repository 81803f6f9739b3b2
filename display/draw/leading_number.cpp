/*
 * Copies the characters that belong to the number into a buffer of their own for strtod, so units
 * or words after it do no harm.
 */
#include "display/draw/leading_number.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace display {

double leadingNumber(std::string_view text) {
    std::string digits;
    size_t i = 0;
    // Blanks, tabs and line feeds are skipped anywhere before the number ends.
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    };
    skipBlanks();
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) digits += text[i++];
    skipBlanks();
    bool any = false, point = false;
    // A blank or tab between digits is dropped, so "1 2.5 ft" gives 12.5, while a line feed or a
    // second point ends the number.
    while (i < text.size()) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            any = true;
        } else if (c == '.' && !point) {
            digits += c;
            point = true;
        } else if (c == ' ' || c == '\t') {
            // blanks inside the number are ignored
        } else {
            break;
        }
        ++i;
    }
    if (!any) return 0.0;
    // The exponent counts only when a digit follows its letter and optional sign: "2D3" is
    // rewritten as 2e3 and gives 2000, but "4ex" stays 4.
    if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) exp += text[j++];
        bool expDigits = false;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            exp += text[j++];
            expDigits = true;
        }
        if (expDigits) digits += exp;
    }
    const double v = std::strtod(digits.c_str(), nullptr);
    // An overflowing text such as "1e999" converts to infinity and is returned as 0.
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace display
