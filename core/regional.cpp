#include "core/regional.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "core/ascii_text.h"
#include "core/number_text.h"

namespace core {
namespace {

// days_from_civil / civil_from_days (proleptic Gregorian calendar).
long long daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

const long long kSerialEpoch = daysFromCivil(1899, 12, 30);

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return days[m - 1];
}

bool validDate(int y, int m, int d) { return y >= 100 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m); }

std::mutex& conventionMutex() {
    static std::mutex m;
    return m;
}
// The convention set by a ScopedRegionalConvention, if any.
std::optional<RegionalConvention>& overrideSlot() {
    static std::optional<RegionalConvention> slot;
    return slot;
}
const RegionalConvention& environmentConvention() {
    static const RegionalConvention c = RegionalConvention::fromLocale("");
    return c;
}

std::string two(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

std::string withDecimal(std::string s, char decimal) {
    if (decimal != '.')
        for (char& c : s)
            if (c == '.') c = decimal;
    return s;
}

}  // namespace

double toSerialDate(const DateTime& dt) {
    const long long days = daysFromCivil(dt.year, dt.month, dt.day) - kSerialEpoch;
    const double frac = (dt.hour * 3600.0 + dt.minute * 60.0 + dt.second) / 86400.0;
    return static_cast<double>(days) + frac;
}

DateTime fromSerialDate(double serial) {
    long long totalSeconds = std::llround(serial * 86400.0);
    long long days = totalSeconds / 86400;
    long long secs = totalSeconds % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    DateTime dt;
    civilFromDays(days + kSerialEpoch, dt.year, dt.month, dt.day);
    dt.hour = static_cast<int>(secs / 3600);
    dt.minute = static_cast<int>(secs / 60 % 60);
    dt.second = static_cast<int>(secs % 60);
    return dt;
}

DateTime localNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

RegionalConvention RegionalConvention::us() { return RegionalConvention{}; }

RegionalConvention RegionalConvention::german() {
    RegionalConvention c;
    c.decimal = ',';
    c.dateOrder = DateOrder::DMY;
    c.dateSeparator = '.';
    c.padDayMonth = true;
    c.twelveHour = false;
    return c;
}

RegionalConvention RegionalConvention::iso() {
    RegionalConvention c;
    c.dateOrder = DateOrder::YMD;
    c.dateSeparator = '-';
    c.padDayMonth = true;
    c.twelveHour = false;
    return c;
}

namespace {

// A strftime format with only its field letters left: the flags ("%-d", "%_m", "%0e", "%^p",
// "%#Z"), a field width and the E and O modifiers ("%Ey", the era's year; "%Oy/%Om/%Od",
// alternative digits) are taken out, the combined fields written out ("%D", "%F", "%T", "%R",
// "%r") and "%e" (the day padded with a blank) taken as "%d". What is left says the order of the
// fields, the mark between them and the clock, which is all the convention takes from it.
std::string plainFormat(std::string_view format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::string_view("-_0^#").find(format[j]) != std::string_view::npos) ++j;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
        if (j < format.size() && (format[j] == 'E' || format[j] == 'O')) ++j;
        if (j >= format.size()) break;
        switch (format[j]) {
            case 'D': out += "%m/%d/%y"; break;
            case 'F': out += "%Y-%m-%d"; break;
            case 'T': out += "%H:%M:%S"; break;
            case 'R': out += "%H:%M"; break;
            case 'r': out += "%I:%M:%S %p"; break;
            case 'e': out += "%d"; break;
            default: out += '%'; out += format[j]; break;
        }
        i = j;
    }
    return out;
}

}  // namespace

RegionalConvention RegionalConvention::fromLocale(const char* name) {
    RegionalConvention c;
    locale_t loc = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, name ? name : "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return c;
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    if (radix && radix[0] != '\0') c.decimal = radix[0] == ',' ? ',' : '.';
    const char* dRaw = nl_langinfo_l(D_FMT, loc);
    const char* tRaw = nl_langinfo_l(T_FMT, loc);
    const std::string dfmt = plainFormat(dRaw ? dRaw : "");
    const std::string tfmt = plainFormat(tRaw ? tRaw : "");
    freelocale(loc);
    const size_t d = dfmt.find("%d"), m = dfmt.find("%m");
    size_t y = dfmt.find("%Y");
    if (y == std::string::npos) y = dfmt.find("%y");
    if (d != std::string::npos && m != std::string::npos && y != std::string::npos) {
        if (y < m && m < d)
            c.dateOrder = DateOrder::YMD;
        else if (d < m)
            c.dateOrder = DateOrder::DMY;
        else
            c.dateOrder = DateOrder::MDY;
        // The mark after the first field, when it is one the date readers know. Dates
        // written with words or characters outside ASCII (Japanese "%Y年%m月%d日") keep
        // the "/" form: a header or plot scheme must hold a text its encoding can hold
        // and that reads back as a date.
        const size_t firstEnd = std::min({d, m, y}) + 2;
        if (firstEnd < dfmt.size() &&
            (dfmt[firstEnd] == '/' || dfmt[firstEnd] == '.' || dfmt[firstEnd] == '-'))
            c.dateSeparator = dfmt[firstEnd];
        c.padDayMonth = c.dateOrder != DateOrder::MDY;
    }
    c.twelveHour = tfmt.find("%I") != std::string::npos || tfmt.find("%l") != std::string::npos;
    // What is written must read back as the same day on every machine, and the readers
    // (parseDate) tell the order of a date by its form: a month-first date is the US form
    // ("/", no padding, a 12-hour time; also the C locale's "%m/%d/%y %H:%M:%S", which
    // stands for "no preference"), and a day-first "/" date with a 12-hour time, which
    // would read as the US form, is written with "-" (as Windows writes it for India).
    if (c.dateOrder == DateOrder::MDY) {
        c.dateSeparator = '/';
        c.padDayMonth = false;
        c.twelveHour = true;
    } else if (c.dateOrder == DateOrder::DMY && c.dateSeparator == '/' && c.twelveHour) {
        c.dateSeparator = '-';
    }
    return c;
}

ScopedRegionalConvention::ScopedRegionalConvention(RegionalConvention convention) {
    std::lock_guard lock(conventionMutex());
    auto& slot = overrideSlot();
    hadPrevious_ = slot.has_value();
    if (hadPrevious_) previous_ = *slot;
    slot = std::move(convention);
}

ScopedRegionalConvention::~ScopedRegionalConvention() {
    std::lock_guard lock(conventionMutex());
    auto& slot = overrideSlot();
    if (hadPrevious_)
        slot = previous_;
    else
        slot.reset();
}

void useFixedNumberLocale() { setlocale(LC_NUMERIC, "C"); }

namespace regional {

RegionalConvention current() {
    std::lock_guard lock(conventionMutex());
    const auto& slot = overrideSlot();
    return slot ? *slot : environmentConvention();
}

char decimalSign() { return current().decimal; }

namespace {

// A number written with "." in the regional form. The convention is looked up
// only for a text that has a decimal point: the first lookup in a process
// loads the locale's files (about half a millisecond), which a whole number
// never needs.
std::string regionalDecimal(std::string s) {
    if (s.find('.') == std::string::npos) return s;
    return withDecimal(std::move(s), decimalSign());
}

}  // namespace

std::string formatNumber(double value, std::string_view pattern) {
    return regionalDecimal(core::formatNumber(value, pattern));
}
std::string formatNumber(float value, std::string_view pattern) {
    return regionalDecimal(core::formatNumber(value, pattern));
}
std::string formatGeneral(double value) { return regionalDecimal(core::formatGeneral(value)); }
std::string formatGeneral(float value) { return regionalDecimal(core::formatGeneral(value)); }

std::optional<double> parseNumber(std::string_view text) {
    std::string s(text);
    size_t signs = 0;
    for (char& c : s)
        if (c == ',' || c == '.') {
            ++signs;
            c = '.';
        }
    if (signs > 1) return std::nullopt;
    return parseDouble(s);
}

std::string formatShortDate(const DateTime& dt) {
    const RegionalConvention c = current();
    auto dm = [&](int v) { return c.padDayMonth ? two(v) : std::to_string(v); };
    const std::string sep(1, c.dateSeparator);
    const std::string y = std::to_string(dt.year);
    switch (c.dateOrder) {
        case DateOrder::DMY: return dm(dt.day) + sep + dm(dt.month) + sep + y;
        case DateOrder::YMD: return y + sep + two(dt.month) + sep + two(dt.day);
        case DateOrder::MDY: break;
    }
    return dm(dt.month) + sep + dm(dt.day) + sep + y;
}

std::string formatLongTime(const DateTime& dt) {
    const RegionalConvention c = current();
    if (!c.twelveHour) return two(dt.hour) + ":" + two(dt.minute) + ":" + two(dt.second);
    int h = dt.hour % 12;
    if (h == 0) h = 12;
    // The marks are always the ASCII "AM" and "PM", whatever the locale's own ("م", "अपराह्न"):
    // the files' encoding holds them and every reader takes them.
    return std::to_string(h) + ":" + two(dt.minute) + ":" + two(dt.second) + (dt.hour < 12 ? " AM" : " PM");
}

std::string formatGeneralDate(const DateTime& dt) {
    const bool midnight = dt.hour == 0 && dt.minute == 0 && dt.second == 0;
    const bool zeroDate = dt.year == 1899 && dt.month == 12 && dt.day == 30;
    if (zeroDate && !midnight) return formatLongTime(dt);
    // A date at midnight keeps its time: a "/" date alone with two two-digit fields
    // ("11/10/2014") has no form that tells whether the day or the month comes first,
    // and a reader would take it in its own machine's order; with the time ("11/10/2014
    // 12:00:00 AM", "10/11/2014 00:00:00") every reader tells the order by its form.
    return formatShortDate(dt) + " " + formatLongTime(dt);
}

namespace {

struct Token {
    std::string text;
    bool number;
    char sepAfter;
    size_t digits;
};

enum class TimeForm { None, TwelveHour, TwentyFourHour };

// The form of the time that follows the date's three fields, if any.
TimeForm timeForm(const std::vector<Token>& tokens, size_t from) {
    if (from >= tokens.size()) return TimeForm::None;
    for (size_t i = from; i < tokens.size(); ++i)
        if (!tokens[i].number) return TimeForm::TwelveHour;
    return TimeForm::TwentyFourHour;
}

// Whether a date of two short fields and a year ("6/2/2014", "02.06.2014") puts the day
// first. The form it is written in decides where it can, since the text may come from
// a machine with another convention than this one: "." and "-" dates are day-first; a
// "/" date is the US form (month first) when its time has AM/PM or a field is written
// without padding ("6/12/2014"), day-first with a 24-hour time or a padded field
// ("02/06/2014"). Only a "/" date alone with two two-digit fields ("10/11/2014") is
// read in this machine's order.
bool dayFirst(char separator, const std::string& first, const std::string& second, TimeForm time) {
    if (separator != '/') return true;
    if (time == TimeForm::TwelveHour) return false;
    if (time == TimeForm::TwentyFourHour) return true;
    if ((first.size() == 2 && first[0] == '0') || (second.size() == 2 && second[0] == '0')) return true;
    if (first.size() == 1 || second.size() == 1) return false;
    return current().dateOrder == DateOrder::DMY;
}

}  // namespace

namespace {

std::optional<DateTime> parseDateText(std::string_view text, bool byForm) {
    // Split into numeric fields and words (AM/PM), remembering each field's separator.
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (std::isdigit(ch)) {
            size_t j = i;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            tokens.push_back({std::string(text.substr(i, j - i)), true, '\0', j - i});
            i = j;
        } else if (std::isalpha(ch)) {
            size_t j = i;
            while (j < text.size() && (std::isalpha(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
            std::string word(text.substr(i, j - i));
            if (tokens.empty() || !tokens.back().number || word != "T") {
                tokens.push_back({word, false, '\0', 0});
            } else {
                tokens.back().sepAfter = ' ';
            }
            i = j;
        } else {
            if (!tokens.empty() && tokens.back().sepAfter == '\0' && ch != ' ' && ch != '\t')
                tokens.back().sepAfter = static_cast<char>(ch);
            else if (!tokens.empty() && tokens.back().sepAfter == '\0')
                tokens.back().sepAfter = ' ';
            ++i;
        }
    }
    auto toInt = [](const std::string& s) {
        int v = 0;
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
    };
    // Date part: three numbers joined by one of / . - (the time uses ':').
    DateTime dt;
    size_t t = 0;
    bool haveDate = false;
    if (tokens.size() >= 3 && tokens[0].number && tokens[1].number && tokens[2].number &&
        tokens[0].sepAfter != ':' && tokens[0].sepAfter != ' ' && tokens[0].sepAfter == tokens[1].sepAfter) {
        int a = toInt(tokens[0].text), b = toInt(tokens[1].text), c = toInt(tokens[2].text);
        auto fullYear = [](int y, size_t digits) { return digits <= 2 ? (y < 30 ? 2000 + y : 1900 + y) : y; };
        if (tokens[0].digits >= 3) {
            dt.year = a;
            dt.month = b;
            dt.day = c;
        } else {
            const int year = fullYear(c, tokens[2].digits);
            int first = a, second = b;  // month, day in MDY order
            if (byForm ? dayFirst(tokens[0].sepAfter, tokens[0].text, tokens[1].text, timeForm(tokens, 3))
                       : current().dateOrder == DateOrder::DMY)
                std::swap(first, second);
            if (!validDate(year, first, second)) std::swap(first, second);
            dt.year = year;
            dt.month = first;
            dt.day = second;
        }
        if (!validDate(dt.year, dt.month, dt.day)) return std::nullopt;
        haveDate = true;
        t = 3;
    }
    // Time part: h:mm[:ss] [AM|PM].
    bool haveTime = false;
    if (t < tokens.size() && tokens[t].number && tokens[t].sepAfter == ':' && t + 1 < tokens.size() &&
        tokens[t + 1].number) {
        int h = toInt(tokens[t].text), m = toInt(tokens[t + 1].text), s = 0;
        size_t next = t + 2;
        if (tokens[t + 1].sepAfter == ':' && next < tokens.size() && tokens[next].number) {
            s = toInt(tokens[next].text);
            ++next;
            // Fractions of a second ("18:45:38.250") are dropped.
            if (tokens[next - 1].sepAfter == '.' && next < tokens.size() && tokens[next].number) ++next;
        }
        if (next < tokens.size() && !tokens[next].number) {
            const std::string w = asciiUpper(tokens[next].text);
            const bool isPm = w == "PM" || w == "P.M.";
            const bool isAm = w == "AM" || w == "A.M.";
            if (!isPm && !isAm) return std::nullopt;
            if (h < 1 || h > 12) return std::nullopt;
            h = h % 12 + (isPm ? 12 : 0);
            ++next;
        }
        if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
        dt.hour = h;
        dt.minute = m;
        dt.second = s;
        haveTime = true;
        t = next;
    }
    if (t != tokens.size() || (!haveDate && !haveTime)) return std::nullopt;
    return dt;
}

}  // namespace

std::optional<DateTime> parseDate(std::string_view text) { return parseDateText(text, true); }

std::optional<DateTime> parseDateInThisOrder(std::string_view text) { return parseDateText(text, false); }

}  // namespace regional
}  // namespace core
