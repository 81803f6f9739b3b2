/*
 * Checks how numbers, lists of numbers, coordinates and dates turn into text and back. Two
 * settings that can disturb this are kept apart: the C library's numeric locale, and the program's
 * own regional convention for decimal sign and date order. Tests switch either one through a
 * scoped object that lasts to the end of its block, so a check depends on the scopes open around
 * it. The date tests write under one convention and read under others, because a stored date has
 * to mean the same day wherever it is opened.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/regional.h"
#include "support/scoped_locale.h"

namespace {

using namespace core;
using namespace core::modTools;

// Rounding works on the decimal digits, not on the stored binary value: 1.005 is held slightly
// below 1.005 and still gives "1.01". A negative value that rounds to zero loses its sign, so
// -0.0004 gives "0.000".
TEST(FormatNumber, PatternsRoundHalvesAwayFromZero) {
    struct Case {
        double value;
        const char* pattern;
        const char* expected;
    };
    // A 0 in the pattern forces a digit and a # drops a needless one: 0.5 with "#.0" gives ".5",
    // and 1.5 with "#0.0#" stays "1.5". A point in the pattern is written even with nothing after
    // it. The percent sign multiplies by 100, so 0.1234 gives "12.3%". E- shows the sign of a
    // negative exponent alone, E+ shows both. Rounding may add a digit: 99.95 becomes "100.0".
    const Case cases[] = {
        {2.5, "#0", "3"},           {-2.5, "#0", "-3"},         {0.125, "#0.00", "0.13"},
        {-0.125, "#0.00", "-0.13"}, {1.005, "#0.00", "1.01"},   {12.5, "#0.000", "12.500"},
        {0.0004, "#0.000", "0.000"}, {-0.0004, "#0.000", "0.000"}, {7, "00", "07"},
        {3.14159, "000.0", "003.1"}, {0.5, "#.0", ".5"},         {3, "###0.", "3."},
        {0.1234, "#0.0%", "12.3%"}, {12345, "0.0E-0", "1.2E4"}, {0.00012345, "0.0E-0", "1.2E-4"},
        {-98765, "0.0E+00", "-9.9E+04"}, {1234567.891, "#,##0.00", "1,234,567.89"},
        {1.5, "#0.0#", "1.5"},      {1.256, "#0.0#", "1.26"},   {99.95, "#0.0", "100.0"},
        {1e20, "#0", "100000000000000000000"}, {0, "0.0E-0", "0.0E0"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value, c.pattern), c.expected) << c.pattern << " " << c.value;
}

TEST(FormatNumber, SinglesRoundFromTheirShortestDecimalForm) {
    // 2.675f is stored slightly below 2.675; written as the user sees it, it rounds up.
    EXPECT_EQ(formatNumber(2.675f, "#0.00"), "2.68");
    EXPECT_EQ(formatFixed(0.1f, 3), "0.100");
    // -3.125 is exact in binary, so this is a true half and goes away from zero; with no decimals,
    // as in the next line, no point is written.
    EXPECT_EQ(formatFixed(-3.125f, 2), "-3.13");
    EXPECT_EQ(formatFixed(3.7f, 0), "4");
}

// A single is written with at most seven significant digits and a double with at most fifteen.
// 16711680 has eight digits before the point and so takes the exponent form, while 1234567 still
// fits. On the small side the change lies between 0.0001 and 0.00001, and the exponent has at
// least two digits.
TEST(FormatGeneral, ShortestFormWithExponentForLargeAndSmall) {
    EXPECT_EQ(formatGeneral(16711680.0f), "1.671168E+07");
    EXPECT_EQ(formatGeneral(0.1f), "0.1");
    EXPECT_EQ(formatGeneral(1234567.0f), "1234567");
    EXPECT_EQ(formatGeneral(0.0001f), "0.0001");
    EXPECT_EQ(formatGeneral(0.00001f), "1E-05");
    EXPECT_EQ(formatGeneral(-2.5), "-2.5");
    EXPECT_EQ(formatGeneral(0.0), "0");
    EXPECT_EQ(formatGeneral(1.0 / 3.0), "0.333333333333333");
}

TEST(CommaList, FormatsSinglesWithFixedDecimalsAndDotWhateverTheRegion) {
    const std::vector<float> v{1.5f, 2.25f, -0.125f};
    EXPECT_EQ(FormatList(v, 3), "1.500,2.250,-0.125");
    const std::vector<float> w{1.2f, 3.7f};
    // Values are rounded, not cut: 3.7 becomes 4.
    EXPECT_EQ(FormatList(w, 0), "1,4");
    // From here to the end of the test the convention is German. The list must keep its point,
    // since a decimal comma would look like the separator; the last check shows that the
    // convention really is in force.
    ScopedRegionalConvention german(RegionalConvention::german());
    EXPECT_EQ(FormatList(v, 3), "1.500,2.250,-0.125");
    std::vector<float> parsed;
    ASSERT_TRUE(SplitToSingles("1.500,2.250", parsed));
    EXPECT_EQ(parsed, (std::vector<float>{1.5f, 2.25f}));
    EXPECT_EQ(regional::formatNumber(1.5, "#0.00"), "1,50");
}

TEST(CommaList, SlicesOfATwoDimensionalArray) {
    // 3 columns x 5 points, first index fastest: element (c, p) = 10 * p + c.
    std::vector<float> table(15);
    for (int p = 0; p < 5; ++p)
        for (int c = 0; c < 3; ++c) table[static_cast<size_t>(c + 3 * p)] = static_cast<float>(10 * p + c);
    // The first index runs from 0 to 2 and the second from 0 to 4, in the same order as the table
    // was filled.
    const auto src = ArraySource<float>::twoDim(table.data(), 3, 5);
    // The arguments are the fixed first index, the fixed second index, the last index to write and
    // the decimals; kNone leaves one open. With column 1 and last index 2 the points 0 to 2 give
    // 1, 11 and 21.
    EXPECT_EQ(FormatSliceSingle(src, 1, kNone, 2, 0), "1,11,21");      // one column, last index 2
    EXPECT_EQ(FormatSliceSingle(src, 1, kNone, kNone, 0), "1,11,21,31,41");
    EXPECT_EQ(FormatSliceSingle(src, kNone, 4, kNone, 1), "40.0,41.0,42.0");  // one run
    // Failures give "".
    EXPECT_EQ(FormatSliceSingle(src, 1, kNone, 5, 0), "");        // last index beyond the bound
    // The column here and the last index in the line above each lie one past their bound. The
    // answer is an empty text, not a shortened list.
    EXPECT_EQ(FormatSliceSingle(src, 3, kNone, kNone, 0), "");    // fixed index outside
    // With neither index fixed, two dimensions remain, and these don't make one list.
    EXPECT_EQ(FormatSliceSingle(src, kNone, kNone, kNone, 0), "");  // wrong rank
    EXPECT_EQ(FormatSliceSingle(ArraySource<float>{}, kNone, kNone, kNone, 0), "");  // no storage
}

TEST(CommaList, OneDimensionalLowerBoundOneHasNoLeadingComma) {
    const std::vector<double> v{7.0, 8.0};
    // The first element has index 1 here, so the test for a leading comma must compare with the
    // lower bound; a comparison with 0 would give ",7.0,8.0".
    EXPECT_EQ(FormatSliceDouble(ArraySource<double>::oneDim(v, 1), kNone, kNone, kNone, 1), "7.0,8.0");
    // More than 32767 elements still make a whole list.
    std::vector<float> big(40000, 1.0f);
    const std::string list = FormatList(big, 0);
    // 40000 one-digit numbers and 39999 commas make 79999 characters, so a list cut short or a
    // lost separator would show.
    EXPECT_EQ(list.size(), 40000u * 2 - 1);
}

TEST(CommaList, ParsingFailsOnEmptyPiecesAndNonNumbers) {
    // The 42 is there to show that a successful parse replaces the vector's content and doesn't
    // append to it.
    std::vector<double> out{42.0};
    ASSERT_TRUE(SplitToDoubles("7.25", out));
    EXPECT_EQ(out, std::vector<double>{7.25});
    // A failure leaves the output as it was, even when the first piece was good, as in "1,x";
    // callers can keep their old values without a copy. "1;2" fails because the separator is a
    // comma unless another is given.
    for (const char* bad : {"", "1.5,,2", ",1", "1,", "1,x", "1,2abc", "1;2"}) {
        std::vector<double> keep{42.0};
        EXPECT_FALSE(SplitToDoubles(bad, keep)) << bad;
        EXPECT_EQ(keep, std::vector<double>{42.0}) << bad;
    }
    // Blanks around a piece, a plus sign and an exponent are accepted: " -1e3 " reads as -1000.
    ASSERT_TRUE(SplitToDoubles(" -1e3 ;+2", out, ";"));
    EXPECT_EQ(out, (std::vector<double>{-1000.0, 2.0}));
}

TEST(LeadingNumber, SkipsBlanksAndStopsAtTheFirstForeignCharacter) {
    EXPECT_DOUBLE_EQ(leadingNumber("  12.5abc"), 12.5);
    // Blanks are skipped inside the number too, so these four digits join into 1234.
    EXPECT_DOUBLE_EQ(leadingNumber("1 2\t3\n4"), 1234.0);
    EXPECT_DOUBLE_EQ(leadingNumber("-1.5E2x"), -150.0);
    // An exponent letter without digits is not part of the number, which ends at the 3.
    EXPECT_DOUBLE_EQ(leadingNumber("3e"), 3.0);
    EXPECT_DOUBLE_EQ(leadingNumber("1,5"), 1.0);
    // Text without a number gives 0, the same as a written zero; a caller that must tell them
    // apart needs numberPrefix, which returns no value for it.
    EXPECT_DOUBLE_EQ(leadingNumber("abc"), 0.0);
    EXPECT_DOUBLE_EQ(leadingNumber(""), 0.0);
    EXPECT_DOUBLE_EQ(leadingNumber("-"), 0.0);
    // An overflow stays finite here, whereas numberPrefix below gives infinity for the same text.
    EXPECT_TRUE(std::isfinite(leadingNumber("1e999")));
    EXPECT_FLOAT_EQ(TextBoxToSingle(" 0.75 in"), 0.75f);
}

// Qt's application object applies the environment's locale to the C library; a
// German one makes strtod stop at the "." of "0.25".
TEST(NumberPrefix, ReadsThePointWhateverTheProcessLocale) {
    testsupport::ScopedNumericLocale german;
    // Without the German locale the checks would pass and prove nothing, so its absence is a
    // failure and not a skip.
    ASSERT_TRUE(german.active()) << "no de_DE.UTF-8 locale: scripts/install-deps generates it";
    std::size_t used = 0;
    EXPECT_EQ(numberPrefix("0.25", &used), 0.25);
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(numberPrefix("  -1.5E-3 V", &used), -0.0015);
    // The count includes the blanks in front: two of them and the seven characters of "-1.5E-3".
    // It stops before the blank and the unit.
    EXPECT_EQ(used, 9u);
    EXPECT_EQ(numberPrefix("+7"), 7.0);
    EXPECT_EQ(numberPrefix("0,25"), 0.0);  // the comma ends the number
    // Too large or too small a number is still a number: it gives a signed infinity or 0, not the
    // missing value that text without digits gives.
    EXPECT_EQ(numberPrefix("1e999"), HUGE_VAL);
    EXPECT_EQ(numberPrefix("-1e999"), -HUGE_VAL);
    EXPECT_EQ(numberPrefix("1e-999"), 0.0);
    // A NaN is unequal to itself, so the value is taken out of the optional and tested with isnan.
    EXPECT_TRUE(std::isnan(*numberPrefix("nan")));
    for (const char* none : {"", " ", "abc", ".", "-", "e5"}) EXPECT_FALSE(numberPrefix(none)) << none;
}

TEST(NumberPrefix, FixedNumberLocaleUndoesTheEnvironments) {
    testsupport::ScopedNumericLocale german;
    ASSERT_TRUE(german.active()) << "no de_DE.UTF-8 locale: scripts/install-deps generates it";
    ScopedRegionalConvention regionalGerman(RegionalConvention::german());
    // Puts the C library's numbers back to the point, for writing and for reading alike, while the
    // German convention set above stays in force for the regional functions.
    useFixedNumberLocale();
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 0.25);
    EXPECT_STREQ(text, "0.25");
    EXPECT_EQ(std::strtod("0.25", nullptr), 0.25);
    // The regional convention is not the C library's.
    EXPECT_EQ(regional::formatNumber(0.25, "0.00"), "0,25");
}

TEST(ParseCoordinate, DegreesMinutesAndHemisphere) {
    // Minutes are sixtieths of a degree: 45 + 30.5 / 60 = 45.50833. South and west make the result
    // negative, so 122 15.25W gives -(122 + 15.25 / 60) = -122.25417.
    EXPECT_NEAR(ParseCoordinate("45 30.5N"), 45.508333, 1e-4);
    EXPECT_NEAR(ParseCoordinate("122 15.25W"), -122.25417, 1e-4);
    EXPECT_FLOAT_EQ(ParseCoordinate("45.5S"), -45.5f);
    // The hemisphere letter must follow the number. In front it gives 0, which is also a valid
    // coordinate, so the result alone doesn't show the failure.
    EXPECT_FLOAT_EQ(ParseCoordinate("N45 30"), 0.0f);
    EXPECT_GT(ParseCoordinate("45 30.5n"), 0.0f);
}

TEST(RoundingHelpers, RoundUpLog10SafeRoundToStep) {
    EXPECT_EQ(RoundUp(2), 2);
    EXPECT_EQ(RoundUp(2.1), 3);
    // Up means towards positive infinity, so a negative value moves closer to zero.
    EXPECT_EQ(RoundUp(-2.1), -2);
    EXPECT_EQ(RoundUp(0.5), 1);
    // This is the next double after 3. A plain ceiling would make it 4, so an excess as small as a
    // rounding error has to be ignored.
    EXPECT_EQ(RoundUp(3.0000000000000004), 3);
    // 3e9 lies beyond the 2147483647 of a signed 32-bit integer and throws instead of wrapping
    // round.
    EXPECT_THROW(RoundUp(3e9), std::overflow_error);

    double x = 100;
    EXPECT_DOUBLE_EQ(Log10Safe(x), 2.0);
    // Log10Safe changes its argument: zero is replaced by 0.01, whose logarithm is -2, and the
    // caller's variable keeps the new value.
    double zero = 0;
    EXPECT_DOUBLE_EQ(Log10Safe(zero), -2.0);
    EXPECT_DOUBLE_EQ(zero, 0.01);

    // True rounds up to the next multiple of the step and false down to the one below; a value
    // already on a multiple, zero included, stays.
    EXPECT_DOUBLE_EQ(RoundToStep(23, 5, true), 25);
    EXPECT_DOUBLE_EQ(RoundToStep(25, 5, true), 25);
    EXPECT_DOUBLE_EQ(RoundToStep(0, 5, true), 0);
    EXPECT_DOUBLE_EQ(RoundToStep(27, 5, false), 25);
    // Text is read as a number first, and text without one counts as 0.
    EXPECT_DOUBLE_EQ(RoundToStep("abc", 5, true), 0);
    // The range is far smaller than that of a 32-bit integer: a million in steps of 1 already
    // throws.
    EXPECT_THROW(RoundToStep(1e6, 1, true), std::overflow_error);

    // The length is given because the string would otherwise be built only up to the null
    // character, and there would be nothing to trim.
    EXPECT_EQ(TrimAtNull(std::string("abc\0def", 7)), "abc");
    EXPECT_EQ(TrimAtNull("abc"), "abc");
}

TEST(Regional, NumbersAcceptEitherDecimalSign) {
    EXPECT_EQ(regional::parseNumber("1,5"), 1.5);
    EXPECT_EQ(regional::parseNumber(" 1.5 "), 1.5);
    // One decimal sign of either kind is accepted, but grouping is not: a text with both signs is
    // refused, not guessed at.
    EXPECT_FALSE(regional::parseNumber("1.000,5"));
    EXPECT_FALSE(regional::parseNumber("abc"));
    ScopedRegionalConvention us(RegionalConvention::us());
    EXPECT_EQ(regional::formatGeneral(0.5f), "0.5");
}

TEST(Regional, GeneralDateWritesAndReadsInEachConvention) {
    const DateTime dt{2026, 3, 7, 18, 5, 9};
    struct Case {
        RegionalConvention convention;
        const char* text;
    };
    const Case cases[] = {{RegionalConvention::us(), "3/7/2026 6:05:09 PM"},
                          {RegionalConvention::german(), "07.03.2026 18:05:09"},
                          {RegionalConvention::iso(), "2026-03-07 18:05:09"}};
    for (const auto& c : cases) {
        ScopedRegionalConvention scope(c.convention);
        EXPECT_EQ(regional::formatGeneralDate(dt), c.text);
        EXPECT_EQ(regional::parseDate(c.text), dt) << c.text;
    }
    ScopedRegionalConvention us(RegionalConvention::us());
    // Midnight is written out with the date. The next line is the reverse: 30 December 1899 is day
    // zero of the serial dates, and a time on it is written without a date.
    EXPECT_EQ(regional::formatGeneralDate(DateTime{2026, 3, 7}), "3/7/2026 12:00:00 AM");
    EXPECT_EQ(regional::formatGeneralDate(DateTime{1899, 12, 30, 0, 0, 1}), "12:00:01 AM");
    // Forms written elsewhere still read.
    EXPECT_EQ(regional::parseDate("2026-03-07T18:05:09"), dt);
    EXPECT_EQ(regional::parseDate("07.03.2026 18:05:09"), dt);
    // 13 can't be a month, so the first field is the day even though the US convention is in
    // force.
    EXPECT_EQ(regional::parseDate("13/03/2026 18:05"), (DateTime{2026, 3, 13, 18, 5, 0}));
    EXPECT_EQ(regional::parseDate("3/7/26"), (DateTime{2026, 3, 7}));
    // Besides plain non-dates, these fail on a day that February lacks, a month of 13 in either
    // order, an hour of 25, an unknown half-day mark and a missing year.
    for (const char* bad : {"", "hello", "2/30/2026", "13/13/2026", "25:00", "3/7/2026 6:05 XM", "3/7"})
        EXPECT_FALSE(regional::parseDate(bad)) << bad;
}

// A log's dates are read by the form they were written in, whichever machine reads them.
TEST(Regional, StoredDatesReadTheSameInEveryConvention) {
    // Day first with a 24-hour clock as in the German convention, but with the "/" and the point
    // of the US one, so that its dates can't be told apart by the separator.
    RegionalConvention britishLike = RegionalConvention::german();
    britishLike.decimal = '.';
    britishLike.dateSeparator = '/';
    const RegionalConvention conventions[] = {RegionalConvention::us(), RegionalConvention::german(),
                                              RegionalConvention::iso(), britishLike};
    struct Case {
        const char* text;
        DateTime date;
    };
    // The form decides the order. An AM or PM mark means month first, and a "/" date with a
    // 24-hour time day first: "12/10/2014 21:15:00" is 12 October, "12/10/2014 9:15:00 PM" is 10
    // December. In a "/" date alone, a first field without a leading zero, as in "6/12/2014",
    // means month first, while "02/06/2014" is day first. A field above 12 must be the day.
    const Case cases[] = {
        {"6/2/2014 9:15:00 AM", {2014, 6, 2, 9, 15, 0}},   {"6/2/2014 12:05:00 PM", {2014, 6, 2, 12, 5, 0}},
        {"02.06.2014 09:15:00", {2014, 6, 2, 9, 15, 0}},   {"02/06/2014 09:15:00", {2014, 6, 2, 9, 15, 0}},
        {"12/10/2014 21:15:00", {2014, 10, 12, 21, 15, 0}}, {"12/10/2014 9:15:00 PM", {2014, 12, 10, 21, 15, 0}},
        {"6/2/2014", {2014, 6, 2}},                          {"6/12/2014", {2014, 6, 12}},
        {"02/06/2014", {2014, 6, 2}},                        {"2014-06-02 09:15:00", {2014, 6, 2, 9, 15, 0}},
        {"13/10/2014", {2014, 10, 13}},                      {"10/13/2014", {2014, 10, 13}},
    };
    for (const auto& reader : conventions) {
        ScopedRegionalConvention scope(reader);
        for (const Case& c : cases) EXPECT_EQ(regional::parseDate(c.text), c.date) << c.text;
    }
    // What one convention writes, every other reads back.
    const DateTime samples[] = {{2014, 6, 2, 9, 15, 0}, {2014, 11, 12, 21, 5, 9}, {2014, 6, 2}, {2014, 6, 12},
                                {1899, 12, 30, 7, 8, 9}};
    for (const auto& writer : conventions)
        for (const DateTime& d : samples) {
            std::string text;
            {
                // The writer's convention ends with this block, before a reader's is set.
                ScopedRegionalConvention w(writer);
                text = regional::formatGeneralDate(d);
            }
            for (const auto& reader : conventions) {
                ScopedRegionalConvention r(reader);
                EXPECT_EQ(regional::parseDate(text), d) << text;
            }
        }
    // Only a "/" date alone with two two-digit fields is left to this machine's order.
    {
        ScopedRegionalConvention us(RegionalConvention::us());
        // Two digits in both fields, no leading zero and neither above 12: the text gives no clue,
        // so the US order makes it 11 October and the German order below 10 November.
        EXPECT_EQ(regional::parseDate("10/11/2014"), (DateTime{2014, 10, 11}));
    }
    ScopedRegionalConvention german(RegionalConvention::german());
    EXPECT_EQ(regional::parseDate("10/11/2014"), (DateTime{2014, 11, 10}));
}

// The conventions of the machines the program meets.
TEST(Regional, ConventionOfTheNamedLocale) {
    struct Case {
        const char* locale;
        char decimal;
        DateOrder order;
        bool twelveHour;
        const char* sample;
    };
    const Case cases[] = {
        {"C", '.', DateOrder::MDY, true, "6/2/2014 9:15:00 PM"},
        {"en_US.UTF-8", '.', DateOrder::MDY, true, "6/2/2014 9:15:00 PM"},
        {"en_GB.UTF-8", '.', DateOrder::DMY, false, "02/06/2014 21:15:00"},
        {"de_DE.UTF-8", ',', DateOrder::DMY, false, "02.06.2014 21:15:00"},
        {"fr_FR.UTF-8", ',', DateOrder::DMY, false, "02/06/2014 21:15:00"},
        {"tr_TR.UTF-8", ',', DateOrder::DMY, false, "02-06-2014 21:15:00"},
        // "%Y年%m月%d日": the separators are not ASCII, the date keeps the "/" form.
        {"ja_JP.UTF-8", '.', DateOrder::YMD, false, "2014/06/02 21:15:00"},
        // "%Oy/%Om/%Od" (Persian digits), "%d/%m/%Ey" (the Buddhist era's year): the fields
        // count, not their modifiers; the digits and the year are the Western ones.
        {testsupport::kPersian, '.', DateOrder::YMD, false, "2014/06/02 21:15:00"},
        {testsupport::kThai, '.', DateOrder::DMY, false, "02/06/2014 21:15:00"},
        // "%-d/%-m/%y" with a 12-hour clock ("अपराह्न"): "/" would read as the US form.
        {testsupport::kHindi, '.', DateOrder::DMY, true, "02-06-2014 9:15:00 PM"},
        // "%d %b, %Y" with the marks "ص" and "م": no numeric date, the US form.
        {testsupport::kArabic, '.', DateOrder::MDY, true, "6/2/2014 9:15:00 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The probe only asks whether the locale is installed. It is freed at once, as fromLocale
        // gets the name and not this handle.
        locale_t probe = newlocale(LC_ALL_MASK, c.locale, static_cast<locale_t>(nullptr));
        if (probe == static_cast<locale_t>(nullptr)) continue;  // not on this machine
        freelocale(probe);
        const RegionalConvention convention = RegionalConvention::fromLocale(c.locale);
        EXPECT_EQ(convention.decimal, c.decimal);
        EXPECT_EQ(convention.dateOrder, c.order);
        EXPECT_EQ(convention.twelveHour, c.twelveHour);
        ScopedRegionalConvention scope(convention);
        // Evening on a day below 13 shows the most: the hour tells a 12-hour clock from a 24-hour
        // one, and a swapped day and month would still be a valid date, so the comparison must
        // catch it.
        EXPECT_EQ(regional::formatGeneralDate(DateTime{2014, 6, 2, 21, 15, 0}), c.sample);
        EXPECT_EQ(regional::parseDate(c.sample), (DateTime{2014, 6, 2, 21, 15, 0}));
    }
}

// Whatever the locale of the machine that writes a date, it is ASCII and reads back as the same
// instant on every machine (the header's times, a plot scheme's "Time", the day shift).
TEST(Regional, WhatEachLocaleWritesReadsBackOnEveryMachine) {
    std::vector<std::pair<std::string, RegionalConvention>> machines;
    for (const char* name : {"C", "en_US.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8",
                             "ja_JP.UTF-8", testsupport::kPersian, testsupport::kThai, testsupport::kHindi,
                             testsupport::kArabic}) {
        locale_t probe = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
        if (probe == static_cast<locale_t>(nullptr)) continue;  // not on this machine
        freelocale(probe);
        machines.emplace_back(name, RegionalConvention::fromLocale(name));
    }
    // Day and month both 12 or less, the hours either side of both noon and midnight.
    const DateTime samples[] = {{2014, 3, 7, 14, 25, 30}, {2014, 1, 1, 0, 30, 0}, {2014, 12, 10, 12, 5, 0},
                                {2014, 11, 12, 21, 5, 9}, {2014, 6, 2},           {1899, 12, 30, 7, 8, 9}};
    for (const auto& [writerName, writer] : machines)
        for (const DateTime& d : samples) {
            std::string text;
            {
                ScopedRegionalConvention w(writer);
                text = regional::formatGeneralDate(d);
            }
            SCOPED_TRACE(writerName + " wrote " + text);
            // A character outside ASCII has UTF-8 bytes of 0x80 and above. The cast is needed
            // because char may be signed: such bytes would then be negative and pass as small.
            for (const char ch : text) EXPECT_LT(static_cast<unsigned char>(ch), 0x80u);
            for (const auto& [readerName, reader] : machines) {
                ScopedRegionalConvention r(reader);
                EXPECT_EQ(regional::parseDate(text), d) << "read on " << readerName;
            }
        }
}

// A date at midnight keeps its time, so that every reader tells its order by its form: written
// as the date alone, "11/10/2014" (10 November on a month-first machine) read as 11 October on a
// day-first one. Every day and month of 1 to 12, from each writer to each reader.
TEST(Regional, MidnightDatesReadAsTheSameDayOnEveryMachine) {
    RegionalConvention british = RegionalConvention::german();
    british.decimal = '.';
    british.dateSeparator = '/';
    RegionalConvention india = british;  // day first with a 12-hour clock
    india.dateSeparator = '-';
    india.twelveHour = true;
    // A year-first form with the "/" separator, as the Japanese locale has it.
    RegionalConvention slashIso = RegionalConvention::iso();
    slashIso.dateSeparator = '/';
    // These six need no installed locale, so the test covers the three date orders on any machine;
    // the loop below adds the locales it finds.
    std::vector<std::pair<std::string, RegionalConvention>> machines = {
        {"US", RegionalConvention::us()}, {"German", RegionalConvention::german()}, {"ISO", RegionalConvention::iso()},
        {"British", british},            {"India", india},                         {"ISO with /", slashIso}};
    for (const char* name : {"en_GB.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8", "ja_JP.UTF-8", testsupport::kHindi}) {
        locale_t probe = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
        if (probe == static_cast<locale_t>(nullptr)) continue;  // not on this machine
        freelocale(probe);
        machines.emplace_back(name, RegionalConvention::fromLocale(name));
    }
    for (const auto& [writerName, writer] : machines)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 12; ++day) {
                // The time fields stay zero, which makes this midnight. With day and month both up
                // to 12, a swap gives another valid date and not a parse failure, so comparing the
                // dates is what finds it. The six built-in conventions alone make 144 x 36 = 5184
                // comparisons.
                const DateTime d{2014, month, day};
                std::string text;
                {
                    ScopedRegionalConvention w(writer);
                    text = regional::formatGeneralDate(d);
                }
                for (const auto& [readerName, reader] : machines) {
                    ScopedRegionalConvention r(reader);
                    EXPECT_EQ(regional::parseDate(text), d) << writerName << " wrote " << text << ", read on " << readerName;
                }
            }
    // What older files hold still reads: a date alone in a form that tells its order, and one
    // that does not in this machine's order.
    ScopedRegionalConvention us(RegionalConvention::us());
    // Undecided by its form, so the US order applies: 10 November. In the last line the dots mean
    // day first, and the same day comes out in spite of the US convention.
    EXPECT_EQ(regional::parseDate("11/10/2014"), (DateTime{2014, 11, 10}));
    EXPECT_EQ(regional::parseDate("3/7/2014"), (DateTime{2014, 3, 7}));
    EXPECT_EQ(regional::parseDate("10.11.2014"), (DateTime{2014, 11, 10}));
}

TEST(Regional, SerialDates) {
    EXPECT_DOUBLE_EQ(toSerialDate(DateTime{1899, 12, 30}), 0.0);
    // The whole part counts days from 30 December 1899 and the fraction is the part of the day
    // gone by, so noon is .5.
    EXPECT_DOUBLE_EQ(toSerialDate(DateTime{2000, 1, 1, 12, 0, 0}), 36526.5);
    EXPECT_EQ(fromSerialDate(36526.5), (DateTime{2000, 1, 1, 12, 0, 0}));
    const DateTime dt{2026, 12, 13, 18, 45, 38};
    // 18:45:38 is 67538 / 86400 of a day, which has no exact binary form. The way back has to
    // round to the nearest second; cutting off could give 37.
    EXPECT_EQ(fromSerialDate(toSerialDate(dt)), dt);
}

}  // namespace
