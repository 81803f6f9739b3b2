#pragma once
// "Regional" numbers and dates: the one place that knows the user's conventions
// (decimal sign, date order, 12/24-hour clock).
//
// The convention comes from the process environment's LC_NUMERIC and LC_TIME
// (queried without changing the global C/C++ locale). Tests and the program may
// set another one with ScopedRegionalConvention; nothing else should change it.
//
// Writers of regional values use formatNumber/formatGeneralDate; readers accept
// "." or "," as the decimal sign and the ISO and common Windows date forms, so
// files written on another machine open here.

#include <optional>
#include <string>
#include <string_view>

namespace core {

// A calendar date and time of day (local time, no zone).
struct DateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    bool operator==(const DateTime&) const = default;
};

// Days since 1899-12-30 with the time of day as the fraction (the serial date of
// spreadsheets and VB dates). Negative values are not produced by the program.
double toSerialDate(const DateTime& dt);
DateTime fromSerialDate(double serial);  // rounded to the nearest second
// The current local time.
DateTime localNow();

enum class DateOrder { MDY, DMY, YMD };

struct RegionalConvention {
    char decimal = '.';
    DateOrder dateOrder = DateOrder::MDY;
    char dateSeparator = '/';
    bool padDayMonth = false;  // "03/07/2026" rather than "3/7/2026"
    bool twelveHour = true;    // "6:05:09 PM" rather than "18:05:09"; the marks are always "AM", "PM"

    // The convention of the named locale ("" = the environment's); the "C"/"POSIX"
    // locale and an unknown name give the US form above. It is one that the date
    // readers read back by its form: month-first dates only in the US form, and a
    // day-first date with a 12-hour time written with "-".
    static RegionalConvention fromLocale(const char* name = "");
    static RegionalConvention us();      // 1.5, 12/13/2026 6:45:38 PM
    static RegionalConvention german();  // 1,5, 13.12.2026 18:45:38
    static RegionalConvention iso();     // 1.5, 2026-12-13 18:45:38
};

// While alive, makes `convention` the current one; restores the earlier one after.
class ScopedRegionalConvention {
public:
    explicit ScopedRegionalConvention(RegionalConvention convention);
    ~ScopedRegionalConvention();
    ScopedRegionalConvention(const ScopedRegionalConvention&) = delete;
    ScopedRegionalConvention& operator=(const ScopedRegionalConvention&) = delete;

private:
    RegionalConvention previous_;
    bool hadPrevious_;
};

// Makes the C library's number conversions and formats (LC_NUMERIC) those of the
// "C" locale for the whole process, whatever the environment says. The regional
// convention still comes from the environment through this module. Called once at
// start, after the Qt application object (which applies the environment's locale).
void useFixedNumberLocale();

namespace regional {

// The current convention (the environment's unless a ScopedRegionalConvention is alive).
RegionalConvention current();

// The decimal sign of the current convention.
char decimalSign();

// formatNumber of core/number_text.h with the regional decimal sign.
std::string formatNumber(double value, std::string_view pattern);
std::string formatNumber(float value, std::string_view pattern);
// The general text of a number (core::formatGeneral) with the regional decimal sign.
std::string formatGeneral(double value);
std::string formatGeneral(float value);

// A whole text as a number; "." or "," is the decimal sign (one of them, once);
// blanks around are allowed. nullopt for anything else.
std::optional<double> parseNumber(std::string_view text);

// The general date form: date and time (also at midnight, so that the text reads back
// as the same day on every machine), the time alone for the zero date (1899-12-30).
std::string formatGeneralDate(const DateTime& dt);
std::string formatShortDate(const DateTime& dt);
std::string formatLongTime(const DateTime& dt);

// Reads "2026-12-13 18:45:38", "2026-12-13T18:45", "12/13/2026 6:45:38 PM",
// "13.12.2026 18:45:38", "13/12/2026", "6:45 PM" (date 1899-12-30) and the like,
// as written by any machine: the form of the text says whether the day or the month
// comes first ("." dates and "/" dates with a 24-hour time or a padded field are
// day-first, "/" dates with AM/PM or an unpadded field month-first); only a "/" date
// alone with two two-digit fields ("10/11/2014") is taken in the current convention's
// order. A date valid in one order only is read in that order; a two-digit year
// means 1930..2029.
std::optional<DateTime> parseDate(std::string_view text);
// The same forms with day and month always in the current convention's order (unless
// only the other order gives a valid date): for texts of this machine's own form.
std::optional<DateTime> parseDateInThisOrder(std::string_view text);

}  // namespace regional
}  // namespace core
