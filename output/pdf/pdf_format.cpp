/*
 * Turns numbers and text into the forms a PDF needs. Both number formatters start from toDecimal,
 * which yields decimal digits as text, so rounding and trimming work on digits instead of binary
 * fractions. Text is read by nextCodePoint, which reports malformed bytes instead of failing;
 * pdfTextString then builds a complete string object, while toWinAnsi gives raw single bytes that
 * still need escapeLiteral before they go between parentheses. No state is kept between calls.
 */
#include "output/pdf/pdf_format.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace output::pdf {

namespace {

// The value's 15 significant digits as an unsigned fixed-point text: integer
// digits and all fraction digits (no rounding beyond the 15 digits).
struct Decimal {
    // Taken from the value before rounding; the formatters drop the sign if just zeros remain.
    bool negative = false;
    std::string intPart;  // at least "0"
    std::string frac;     // may be empty
};

Decimal toDecimal(double value) {
    Decimal d;
    // Infinity and NaN become 0, as a PDF number cannot express them.
    if (!std::isfinite(value) || value == 0.0) {
        d.intPart = "0";
        return d;
    }
    d.negative = value < 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: "d.dddddddddddddde[+-]XX"
    std::string digits;
    const char* p = buf;
    // Keeps digits alone, so the decimal separator of the locale does not matter.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    const int exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
    // The exponent places the point: 1234.5 has exponent 3, so 4 digits go to the integer part.
    // 0.05 has exponent -2, so one zero goes before the digits of the fraction.
    if (exponent >= 0) {
        const auto n = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= n) {
            d.intPart = digits + std::string(n - digits.size(), '0');
        } else {
            d.intPart = digits.substr(0, n);
            d.frac = digits.substr(n);
        }
    } else {
        d.intPart = "0";
        d.frac = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return d;
}

// Adds one unit in the last place of a digit string; returns the carry.
bool incrementDigits(std::string& digits) {
    // Runs from the right while there are nines: "199" becomes "200". "999" becomes "000" with a
    // carry, and the caller has to put a 1 in front.
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    return true;
}

bool allZero(const std::string& s) { return s.find_first_not_of('0') == std::string::npos; }

// Windows-1252 0x80..0x9F as Unicode; 0 where the code page has no character.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t cp1252ToUnicode(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F) {
        const char32_t u = kCp1252High[b - 0x80];
        // A byte the code page leaves undefined stands for itself.
        return u ? u : b;
    }
    return b;
}

// One character of a UTF-8 text; `valid` is false for a byte that starts no
// well-formed sequence (it is then consumed alone).
char32_t nextCodePoint(const std::string& s, std::size_t& i, bool& valid) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    valid = true;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        valid = false;
        ++i;
        return b0;
    }
    // The last continuation byte would be at i + extra, so a sequence cut off by the end of the
    // text is malformed.
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        valid = false;
        ++i;
        return b0;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            // i has not moved yet, so after a failure just the first byte is consumed and the
            // following ones are read afresh.
            valid = false;
            ++i;
            return b0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest value for each number of continuation bytes. It rejects overlong forms: C0 AF
    // would decode to 2F, below 80. Surrogates and values above 10FFFF are refused as well.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        valid = false;
        ++i;
        return b0;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

std::vector<char32_t> decodeLenient(const std::string& s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        bool valid = true;
        const char32_t cp = nextCodePoint(s, i, valid);
        // Malformed bytes are taken as Windows-1252, so a lone E9 at the end of a text becomes
        // U+00E9.
        out.push_back(valid ? cp : cp1252ToUnicode(static_cast<unsigned char>(cp)));
    }
    return out;
}

}  // namespace

// Rounds halves away from zero on the 15 digits: 1.005 with 2 decimals gives 1.01, though its
// binary value lies slightly lower. With 0 decimals the point remains, as in "5.".
std::string formatFixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    Decimal d = toDecimal(value);
    const auto n = static_cast<std::size_t>(decimals);
    std::string kept = d.intPart + d.frac.substr(0, std::min(n, d.frac.size()));
    if (d.frac.size() < n) kept += std::string(n - d.frac.size(), '0');
    if (d.frac.size() > n && d.frac[n] >= '5') {
        // The point is not in kept, so a carry runs through both parts: 9.996 with 2 decimals goes
        // from "999" to "1000" and comes out as 10.00.
        if (incrementDigits(kept)) kept.insert(kept.begin(), '1');
    }
    std::string intDigits = kept.substr(0, kept.size() - n);
    const std::string fracDigits = kept.substr(kept.size() - n);
    const std::size_t firstNonZero = intDigits.find_first_not_of('0');
    intDigits = firstNonZero == std::string::npos ? "0" : intDigits.substr(firstNonZero);
    std::string out;
    // Avoids a negative zero: -0.001 with 2 decimals gives 0.00.
    if (d.negative && !(allZero(intDigits) && allZero(fracDigits))) out.push_back('-');
    out += intDigits;
    out.push_back('.');
    out += fracDigits;
    return out;
}

// Writes up to 15 significant digits without trailing zeros or an exponent, which PDF numbers do
// not allow: 12.50 gives 12.5, 3 gives 3 and 0.00001 stays 0.00001.
std::string formatReal(double value) {
    Decimal d = toDecimal(value);
    while (!d.frac.empty() && d.frac.back() == '0') d.frac.pop_back();
    const std::size_t firstNonZero = d.intPart.find_first_not_of('0');
    std::string intDigits = firstNonZero == std::string::npos ? "0" : d.intPart.substr(firstNonZero);
    std::string out;
    if (d.negative && !(allZero(intDigits) && d.frac.empty())) out.push_back('-');
    out += intDigits;
    if (!d.frac.empty()) out += "." + d.frac;
    return out;
}

// Zeros go in front: "1234" becomes "0000001234". A text of 10 or more characters is returned
// unchanged, never cut.
std::string padOffset10(const std::string& text) {
    if (text.size() >= 10) return text;
    return std::string(10 - text.size(), '0') + text;
}

// Escapes the characters that would end or unbalance a string in parentheses; the caller adds the
// parentheses.
std::string escapeLiteral(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\\' || c == '(' || c == ')') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Returns the string with its delimiters. One character outside the literal form switches the
// whole text to hexadecimal UTF-16, marked by FEFF at the start.
std::string pdfTextString(const std::string& utf8) {
    const std::vector<char32_t> cps = decodeLenient(utf8);
    bool latin1 = true;
    for (char32_t c : cps) {
        // PDFDocEncoding matches Latin-1 above 0xA0 except at 0xA0 (the euro
        // sign there) and 0xAD (undefined).
        const bool ok = (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFF && c != 0xAD) || c == '\t' ||
                        c == '\r' || c == '\n';
        if (!ok) {
            latin1 = false;
            break;
        }
    }
    if (latin1) {
        std::string out = "(";
        for (char32_t c : cps) {
            if (c == '\\' || c == '(' || c == ')') {
                out.push_back('\\');
                out.push_back(static_cast<char>(c));
            } else if (c == '\r') {
                // A raw carriage return in a literal string would be read as a line feed, so it is
                // written as an escape.
                out += "\\r";
            } else if (c == '\n') {
                out += "\\n";
            } else {
                out.push_back(static_cast<char>(static_cast<unsigned char>(c)));
            }
        }
        out.push_back(')');
        return out;
    }
    static const char* hex = "0123456789ABCDEF";
    std::string out = "<FEFF";
    auto unit = [&](unsigned v) {
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(v >> shift) & 0xF]);
    };
    for (char32_t c : cps) {
        if (c >= 0x10000) {
            // Characters beyond 16 bits become a surrogate pair: 1F600 leaves F600 after the
            // subtraction, which gives D83D and DE00.
            const char32_t v = c - 0x10000;
            unit(0xD800 + static_cast<unsigned>(v >> 10));
            unit(0xDC00 + static_cast<unsigned>(v & 0x3FF));
        } else {
            unit(static_cast<unsigned>(c));
        }
    }
    out.push_back('>');
    return out;
}

std::string toWinAnsi(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        bool valid = true;
        const char32_t cp = nextCodePoint(utf8, i, valid);
        // Malformed bytes pass through unchanged, which keeps text that is already in
        // Windows-1252. ASCII and A0 to FF have the same values in both sets.
        if (!valid || cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(static_cast<char>(static_cast<unsigned char>(cp)));
            continue;
        }
        // The rest is looked up by its Unicode value: 20AC is entry 0 and becomes byte 80. A
        // character without an entry turns into a question mark, so the result still has one byte
        // for it.
        char mapped = '?';
        for (std::size_t k = 0; k < kCp1252High.size(); ++k) {
            if (kCp1252High[k] != 0 && kCp1252High[k] == cp) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out.push_back(mapped);
    }
    return out;
}

}  // namespace output::pdf
