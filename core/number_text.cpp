/*
 * Turns numbers into text and text into numbers without consulting the process locale. For pattern
 * output a value is first written by std::to_chars, then held as a string of decimal digits with a
 * point position, so rounding, padding and grouping work on decimal digits and not on binary
 * fractions. The list formatters run each array element through that same path. Reading has three
 * levels of strictness: a parser that must consume the whole text, a strtod-style prefix reader,
 * and a lenient reader that skips blanks and falls back to 0. The coordinate and text-box helpers
 * build on the lenient one.
 */
#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <locale.h>
#include <stdlib.h>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace core {
namespace {

// A finite decimal number: value = 0.d1d2...dk x 10^point, i.e. the first `point`
// digits are the integer part (point may be <= 0 or beyond the digit count).
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros; empty for zero
    // 12.5 is held as digits "125" with point 2, and 0.05 as "5" with point -1.
    int point = 0;
};

// Expects the scientific form that std::to_chars writes for a finite value. The "." matches
// neither branch and is skipped, so "1.25e+01" gives digits "125", exponent 1 and point 2.
Decimal fromScientific(const char* first, const char* last) {
    Decimal d;
    const char* p = first;
    if (p != last && *p == '-') {
        d.negative = true;
        ++p;
    }
    int exponent = 0;
    for (; p != last; ++p) {
        if (*p >= '0' && *p <= '9') {
            d.digits.push_back(*p);
        } else if (*p == 'e' || *p == 'E') {
            // std::from_chars accepts a "-" but not a "+", so a plus sign has to be stepped over
            // first.
            std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), last, exponent);
            break;
        }
    }
    // Strip leading zeros (only "0" itself has one) and trailing zeros.
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    // Zero keeps its negative flag here; formatDecimal ignores the flag when there are no digits.
    if (d.digits.empty()) {
        d.point = 0;
        return d;
    }
    // Scientific form has one digit before the point while Decimal has none, hence the shift by
    // one.
    d.point = exponent + 1;
    return d;
}

// Limiting a double to 15 digits hides its binary remainder before any rounding: 2.675 is stored
// slightly below that value, but arrives here as 2.67500000000000 and so rounds to 2.68 at two
// decimals.
Decimal toDecimal(double v) {
    char buf[64];
    // 15 significant digits, as numbers of this width are shown everywhere else.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    return fromScientific(buf, r.ptr);
}

Decimal toDecimal(float v) {
    char buf[64];
    // Without a precision, std::to_chars writes the shortest text that reads back as the same
    // float, so 2.675f yields the digits "2675".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return fromScientific(buf, r.ptr);
}

// Keeps `keep` digits (counted from the first digit), rounding the rest half away from zero.
void roundDigits(Decimal& d, int keep) {
    const int k = static_cast<int>(d.digits.size());
    if (keep >= k) return;
    // A negative count means that even the first digit lies at least two places below the last
    // kept one, so the value is under a tenth of that place and becomes zero: 0.04 with no
    // decimals has point -1 and keep -1.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // With keep 0 the first digit alone decides. 0.6 with no decimals drops its "6", the carry
    // loop has nothing to walk, and the insertion below produces "1" with point 1.
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (d.digits[static_cast<size_t>(i)] == '9') {
                d.digits[static_cast<size_t>(i)] = '0';
            } else {
                ++d.digits[static_cast<size_t>(i)];
                break;
            }
        }
        // The carry ran past the first digit, so the number grows by one place: 9.99 kept to two
        // digits goes from "99" to "00" to "100", and point moves from 1 to 2.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

char digitAt(const Decimal& d, int index) {  // index from the first digit; zeros outside
    if (index < 0 || index >= static_cast<int>(d.digits.size())) return '0';
    return d.digits[static_cast<size_t>(index)];
}

struct Pattern {
    std::string prefix, suffix;
    bool scientific = false;
    // Integer part
    int intZeros = 0;
    bool grouping = false;
    // Fraction part
    bool hasPoint = false;
    int fracZeros = 0;   // always written
    int fracHashes = 0;  // written when not zero
    // Exponent part
    bool expPlus = false;
    int expZeros = 0;
    bool percent = false;
};

// Scans once from left to right: text before the first of "#", "0", "." or "," becomes the prefix,
// and whatever stops the digit part starts the suffix. "#0.0#" gives one integer zero, one fixed
// decimal and one optional decimal. A "#" before the point sets nothing, as integer digits are
// written in full anyway.
Pattern parsePattern(std::string_view pat) {
    Pattern p;
    size_t i = 0;
    auto isCore = [](char c) { return c == '#' || c == '0' || c == '.' || c == ','; };
    while (i < pat.size() && !isCore(pat[i])) p.prefix.push_back(pat[i++]);
    bool inFraction = false;
    for (; i < pat.size(); ++i) {
        const char c = pat[i];
        if (c == '.' && !inFraction) {
            inFraction = true;
            p.hasPoint = true;
        } else if (c == '0' || c == '#') {
            if (!inFraction) {
                if (c == '0') ++p.intZeros;
            } else if (c == '0') {
                // "0.#0" therefore ends with two fixed decimals and no optional one.
                p.fracZeros += 1 + p.fracHashes;  // a '0' after '#' makes the earlier ones fixed too
                p.fracHashes = 0;
            } else {
                ++p.fracHashes;
            }
        } else if (c == ',' && !inFraction) {
            p.grouping = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < pat.size() && (pat[i + 1] == '+' || pat[i + 1] == '-')) {
            // An "E" counts as an exponent only when a sign follows it; otherwise it ends the
            // digit part and is copied as suffix text.
            p.scientific = true;
            p.expPlus = pat[i + 1] == '+';
            i += 2;
            for (; i < pat.size() && pat[i] == '0'; ++i) ++p.expZeros;
            break;
        } else {
            break;
        }
    }
    for (; i < pat.size(); ++i) p.suffix.push_back(pat[i]);
    p.percent = p.prefix.find('%') != std::string::npos || p.suffix.find('%') != std::string::npos;
    return p;
}

// Takes bare digits without a sign. A comma goes before a digit when the digits left, itself
// included, are a multiple of three: "1234567" becomes "1,234,567".
std::string groupThousands(const std::string& digits) {
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// Takes the number by value because rounding changes it.
std::string formatDecimal(Decimal d, const Pattern& p) {
    std::string body;
    if (p.scientific) {
        const int intDigits = std::max(1, p.intZeros);
        const int sig = intDigits + p.fracZeros + p.fracHashes;
        int exponent = 0;
        if (!d.digits.empty()) {
            roundDigits(d, sig);
            // The exponent must be read after rounding, since a carry can raise point: 9.996 with
            // "0.00E+00" rounds to "1" with point 2 and is written as "1.00E+01". Zero skips this
            // and keeps exponent 0.
            exponent = d.point - intDigits;
        }
        for (int k = 0; k < intDigits; ++k) body.push_back(digitAt(d, k));
        std::string frac;
        for (int k = 0; k < p.fracZeros + p.fracHashes; ++k) frac.push_back(digitAt(d, intDigits + k));
        while (static_cast<int>(frac.size()) > p.fracZeros && frac.back() == '0') frac.pop_back();
        if (p.hasPoint) body += "." + frac;
        body.push_back('E');
        if (exponent < 0)
            body.push_back('-');
        else if (p.expPlus)
            body.push_back('+');
        std::string e = std::to_string(std::abs(exponent));
        if (static_cast<int>(e.size()) < p.expZeros) e.insert(0, static_cast<size_t>(p.expZeros) - e.size(), '0');
        body += e;
    } else {
        const int decimals = p.fracZeros + p.fracHashes;
        // The digits to keep are the integer digits plus the decimals: 2.675 has point 1, so two
        // decimals keep three digits and "2675" becomes "268". The loops below use point as
        // rounding left it, which gives a carry its extra integer digit.
        roundDigits(d, d.point + decimals);
        std::string intPart;
        for (int k = 0; k < d.point; ++k) intPart.push_back(digitAt(d, k));
        if (static_cast<int>(intPart.size()) < p.intZeros)
            intPart.insert(0, static_cast<size_t>(p.intZeros) - intPart.size(), '0');
        if (p.grouping) intPart = groupThousands(intPart);
        std::string frac;
        // When point is negative the index starts below 0 and digitAt supplies the zeros: 0.05 at
        // two decimals reads indexes -1 and 0, giving "05".
        for (int k = 0; k < decimals; ++k) frac.push_back(digitAt(d, d.point + k));
        while (static_cast<int>(frac.size()) > p.fracZeros && frac.back() == '0') frac.pop_back();
        body = intPart;
        // The point is written even if every optional decimal was dropped, so 2 with "0.#" gives
        // "2.".
        if (p.hasPoint) body += "." + frac;
    }
    // Tested after rounding: -0.004 at two decimals has no digits left and is written as "0.00".
    const bool negative = d.negative && !d.digits.empty();
    return p.prefix + (negative ? "-" : "") + body + p.suffix;
}

template <class T>
std::string formatWith(T value, std::string_view pattern) {
    // NaN and the infinities have to leave here, because their std::to_chars text holds no digits
    // for fromScientific to collect.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    const Pattern p = parsePattern(pattern);
    // Scaling comes before the decimal conversion, so the pattern's decimals count in percent:
    // 0.125 with "0.0%" gives "12.5%".
    if (p.percent) value = static_cast<T>(value * 100);
    return formatDecimal(toDecimal(value), p);
}

std::string fixedPattern(int decimals) {
    if (decimals <= 0) return "#0";
    return "#0." + std::string(static_cast<size_t>(decimals), '0');
}

std::string_view trimBlanks(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

template <class T>
std::optional<T> parseWhole(std::string_view text) {
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    T v{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // Comparing the end pointer rejects trailing text such as "12abc". The finite test is needed
    // because std::from_chars also reads "inf" and "nan".
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

template <class T>
bool splitTo(std::string_view text, std::vector<T>& out, std::string_view delimiter) {
    if (text.empty() || delimiter.empty()) return false;
    // Values collect in a local vector and move to out only after the last piece, so a failure
    // midway leaves the caller's list alone. A trailing delimiter, as in "1,2,", produces an empty
    // last piece and fails.
    std::vector<T> values;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(delimiter, start);
        const std::string_view piece = text.substr(start, at == std::string_view::npos ? text.npos : at - start);
        auto v = parseWhole<T>(piece);
        if (!v) return false;
        values.push_back(*v);
        if (at == std::string_view::npos) break;
        start = at + delimiter.size();
    }
    out = std::move(values);
    return true;
}

template <class T>
std::string formatSlice(const ArraySource<T>& src, std::int32_t fixedFirst, std::int32_t fixedSecond,
                        std::int32_t lastIndex, std::int32_t decimals) {
    if (src.data == nullptr || decimals < 0) return {};
    if (lastIndex < modTools::kNone) return {};
    const std::string pattern = fixedPattern(std::min(decimals, 21));
    // The sum is done in 64 bits so that a large lower bound plus count cannot overflow.
    auto inside = [](std::int32_t i, std::int32_t lower, std::int32_t count) {
        return i >= lower && static_cast<std::int64_t>(i) < static_cast<std::int64_t>(lower) + count;
    };
    // The walked dimension and how to reach element i of it.
    std::int32_t lower = 0, count = 0;
    // The element at position pos is data[base + (pos - lower) * stride]. With lower bounds 0 and
    // count1 = 3, fixing the first index at 1 reads data 1, 4, 7, and fixing the second at 2 reads
    // data 6, 7, 8. If both are given, the first one wins.
    std::int64_t base = 0, stride = 1;
    if (fixedFirst != modTools::kNone) {
        if (src.rank != 2 || !inside(fixedFirst, src.lower1, src.count1)) return {};
        lower = src.lower2;
        count = src.count2;
        base = fixedFirst - src.lower1;
        stride = src.count1;
    } else if (fixedSecond != modTools::kNone) {
        if (src.rank != 2 || !inside(fixedSecond, src.lower2, src.count2)) return {};
        lower = src.lower1;
        count = src.count1;
        base = static_cast<std::int64_t>(fixedSecond - src.lower2) * src.count1;
        stride = 1;
    } else {
        if (src.rank != 1) return {};
        lower = src.lower1;
        count = src.count1;
    }
    // An empty array with lower bound 0 gets upper -1, so the loop below does not run and the
    // result is "".
    const std::int64_t upper = static_cast<std::int64_t>(lower) + count - 1;
    const std::int64_t last = lastIndex == modTools::kNone ? upper : lastIndex;
    if (last > upper) return {};
    if (lower < 0 && last >= lower) return {};  // elements below index 0 have no place in the list
    // Positions 0..last; those below the lower bound stay empty.
    std::string out;
    for (std::int64_t pos = 0; pos <= last; ++pos) {
        if (pos > 0) out.push_back(',');
        if (pos >= lower) out += formatWith(src.data[base + (pos - lower) * stride], pattern);
    }
    // One comma at most is removed. With lower bound 1 the list starts at its first value, while
    // lower bound 2 still leaves one empty piece in front.
    if (!out.empty() && out.front() == ',') out.erase(0, 1);
    return out;
}

}  // namespace

std::string formatNumber(double value, std::string_view pattern) { return formatWith(value, pattern); }
// Widening a float to double first would expose its binary remainder, as 0.1f turns into
// 0.100000001490116 at 15 digits; the overloads keep the types apart.
std::string formatNumber(float value, std::string_view pattern) { return formatWith(value, pattern); }
std::string formatFixed(double value, int decimals) { return formatWith(value, fixedPattern(decimals)); }
std::string formatFixed(float value, int decimals) { return formatWith(value, fixedPattern(decimals)); }

namespace {
// Rounds to precision significant digits first and picks the form from the rounded exponent.
// 0.0001 has exponent -4 and stays in plain form, while 0.00001 becomes "1E-05".
template <class T>
std::string general(T value, int precision) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
    Decimal d = fromScientific(buf, r.ptr);
    if (d.digits.empty()) return "0";
    const int exponent = d.point - 1;
    std::string out = d.negative ? "-" : "";
    if (exponent >= precision || exponent < -4) {
        out.push_back(d.digits[0]);
        if (d.digits.size() > 1) out += "." + d.digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        std::string e = std::to_string(std::abs(exponent));
        if (e.size() < 2) e.insert(0, "0");
        return out + e;
    }
    Pattern p;
    p.hasPoint = true;
    p.intZeros = 1;
    // Asks for exactly the decimals the digits need, so formatDecimal rounds nothing further:
    // 1234.5 has five digits and point 4, hence one decimal. For 1200 the count is 0 and the bare
    // point is removed below.
    p.fracHashes = std::max(0, static_cast<int>(d.digits.size()) - d.point);
    std::string s = formatDecimal(d, p);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
}  // namespace

std::string formatGeneral(double value) { return general(value, 15); }
std::string formatGeneral(float value) { return general(value, 7); }

std::optional<double> parseDouble(std::string_view text) { return parseWhole<double>(text); }
std::optional<float> parseSingle(std::string_view text) { return parseWhole<float>(text); }

std::optional<double> numberPrefix(std::string_view text, std::size_t* used) {
    // strtod_l with a "C" locale object: the process locale plays no part.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    // strtod_l needs a terminated string, which a string_view does not promise. Text after an
    // embedded NUL is ignored.
    const std::string s(text.substr(0, std::min(text.find('\0'), text.size())));
    char* end = nullptr;
    const double v = strtod_l(s.c_str(), &end, cLocale);
    if (end == s.c_str()) return std::nullopt;
    // The count includes blanks skipped before the number. On failure the variable is not written.
    if (used) *used = static_cast<std::size_t>(end - s.c_str());
    return v;
}

// Blanks are removed before scanning, so "1 234.5 ft" gives 1234.5.
double leadingNumber(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') s.push_back(c);
    size_t i = 0;
    // Advances the shared index over a run of digits and returns its length.
    auto digits = [&] {
        const size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i - from;
    };
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // One digit on either side of the point is enough: ".5" and "5." are numbers, "-." is not.
    if (mantissa == 0) return 0.0;
    size_t end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        // The exponent is taken only if it has digits; "5E+" is cut back to "5".
        if (digits() > 0) end = i;
    }
    std::string number = s.substr(0, end);
    if (number.front() == '+') number.erase(0, 1);
    double v = 0.0;
    auto r = std::from_chars(number.data(), number.data() + number.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow: the sign's infinity is of no use to callers; give the largest finite value.
        const bool neg = number.front() == '-';
        // std::from_chars reports overflow and underflow with the same code and leaves v
        // unchanged, so the exponent's sign tells them apart: "1e-400" gives 0 and "-1e400" the
        // lowest double.
        const bool tiny = number.find_first_of("eE") != std::string::npos &&
                          number[number.find_first_of("eE") + 1] == '-';
        if (tiny) return 0.0;
        return neg ? std::numeric_limits<double>::lowest() : std::numeric_limits<double>::max();
    }
    return r.ec == std::errc() ? v : 0.0;
}

namespace modTools {

std::string FormatSliceSingle(const ArraySource<float>& src, std::int32_t fixedFirst, std::int32_t fixedSecond,
                              std::int32_t lastIndex, std::int32_t decimals) {
    return formatSlice(src, fixedFirst, fixedSecond, lastIndex, decimals);
}

std::string FormatSliceDouble(const ArraySource<double>& src, std::int32_t fixedFirst, std::int32_t fixedSecond,
                              std::int32_t lastIndex, std::int32_t decimals) {
    return formatSlice(src, fixedFirst, fixedSecond, lastIndex, decimals);
}

std::string FormatList(std::span<const float> values, std::int32_t decimals) {
    return FormatSliceSingle(ArraySource<float>::oneDim(values), kNone, kNone, kNone, decimals);
}

std::string FormatList(std::span<const double> values, std::int32_t decimals) {
    return FormatSliceDouble(ArraySource<double>::oneDim(values), kNone, kNone, kNone, decimals);
}

bool SplitToSingles(std::string_view text, std::vector<float>& out, std::string_view delimiter) {
    return splitTo(text, out, delimiter);
}

bool SplitToDoubles(std::string_view text, std::vector<double>& out, std::string_view delimiter) {
    return splitTo(text, out, delimiter);
}

// "45 30.5N" splits at the first blank into 45 degrees and 30.5 minutes, giving about 45.5083. A
// final "E" looks like an exponent without digits, which leadingNumber drops, so "30E" still reads
// as 30.
float ParseCoordinate(std::string_view text) {
    if (leadingNumber(text) == 0.0) return 0.0f;
    float result;
    const size_t blank = text.find(' ');
    if (blank != std::string_view::npos) {
        const float degrees = static_cast<float>(leadingNumber(text.substr(0, blank)));
        const float minutes = static_cast<float>(leadingNumber(text.substr(blank + 1)));
        result = degrees + minutes / 60.0f;
    } else {
        result = static_cast<float>(leadingNumber(text));
    }
    // The sign is applied to the finished sum, so "45 30S" gives -45.5. Only the very last
    // character is tested.
    if (!text.empty() && (text.back() == 'S' || text.back() == 'W')) result = -result;
    return result;
}

float TextBoxToSingle(std::string_view text) { return static_cast<float>(leadingNumber(text)); }

std::int32_t RoundUp(double x) {
    auto toInt32 = [](double v) {
        // Written as a negated range test so that NaN, which fails every comparison, also throws.
        if (!(v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()))
            throw std::overflow_error("RoundUp: result outside the 32-bit range");
        return static_cast<std::int32_t>(v);
    };
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    double shown = 0.0;
    std::from_chars(buf, r.ptr, shown);
    const double whole = std::nearbyint(x);
    // A value that is whole at 15 digits is returned unchanged, so 3.0000000000000004 gives 3 and
    // not 4. Otherwise adding a half before rounding moves up: 2.1 becomes 2.6 and then 3, and
    // -2.1 becomes -1.6 and then -2.
    if (shown == whole) return toInt32(whole);
    return toInt32(std::nearbyint(x + 0.5));
}

double Log10Safe(double& x) {
    // The negated comparison catches NaN too. The caller's variable changes, and the result is
    // then about -2.
    if (!(x > 0)) x = 0.01;
    return std::log(x) / std::log(10.0);
}

double RoundToStep(double value, double step, bool up) {
    // With step 5 and up set, 7 gives 1.9 and ends at 10, while 10 gives 2.5, whose half is
    // dropped, and stays 10. With up cleared, 7 gives 0.9 and ends at 5.
    const double v = value / step + (up ? 0.5 : -0.5);
    // Zero divided by a zero step lands here. A nonzero value over a zero step is infinite and
    // throws at the range check.
    if (std::isnan(v)) return 0.0;
    double k = std::trunc(v);
    const double rest = v - k;
    if (rest > 0.5)
        k += 1;
    else if (rest < -0.5)
        k -= 1;
    if (k > 32767 || k < -32768) throw std::overflow_error("RoundToStep: more than 32767 steps");
    return k * step;
}

double RoundToStep(std::string_view value, double step, bool up) {
    auto v = parseDouble(value);
    // Only unreadable text gives 0; a readable number can still throw through the numeric
    // overload.
    if (!v) return 0.0;
    return RoundToStep(*v, step, up);
}

std::string TrimAtNull(std::string_view text) {
    const size_t at = text.find('\0');
    // Without a NUL the whole text is copied.
    return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

}  // namespace modTools
}  // namespace core
