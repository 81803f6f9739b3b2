/*
 * Checks the tab-separated summary written from the header keys of a list of raw logs, and the
 * coordinate conversion behind two of its columns. Tests with a rig build small logs with known
 * depths in a temporary folder, pass a list of paths joined by CRLF and compare the rows read back
 * with worked values. Messages go to a scripted prompter and beeps to a counter, so a silent run
 * can be told from one that complained. Tests that depend on the decimal sign set the regional
 * convention first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/regional.h"
#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/summary.h"

namespace {

using utiltest::LogSpec;

// A last piece without a CRLF is kept, while a closing CRLF adds no empty line, so "a\r\nb" and
// "a\r\nb\r\n" both give two entries. An empty line in the middle stays as an empty string, which
// keeps the row indexes used in the tests right.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// Unlike in lines, a trailing separator does count: n tabs give n + 1 fields, so empty columns
// keep their place and an empty line gives one empty field.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return out;
}

// The last depth of a log is (points - 1) * step, which gives the figures noted in the
// constructor: 25 * 0.5, 29 * 0.25 and 30 * 1. They all differ, so a swapped row shows.
struct SummaryRig {
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    int beeps = 0;
    std::string a, b, c;
    SummaryRig() {
        a = dir.file("L1.lif.raw.bin");
        b = dir.file("L2.lif.raw.bin");
        c = dir.file("L3.lif.raw.bin");
        utiltest::writeLog(a, LogSpec{}.pts(26).by(0.5f));    // 12.5
        utiltest::writeLog(b, LogSpec{}.pts(30).by(0.25f));   // 7.25
        utiltest::writeLog(c, LogSpec{}.pts(31).by(1.0f).scaled(3.0f));  // 30
    }
    // An empty result stands for a summary that was not written. The output name is the same on
    // each call, so a second run in one test reads back the newer summary.
    std::vector<std::string> run(const std::string& list, utilities::SummaryOptions o) {
        const std::string out = dir.file("Summary.lif.sum.txt");
        const auto r = utilities::Summary_Write(list, o, out, prompter, [this] { ++beeps; });
        return r.written ? lines(utiltest::slurp(out)) : std::vector<std::string>{};
    }
};

TEST(Summary, RowsAndTotals) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    SummaryRig rig;
    utiltest::setKey(rig.a, "GPS", "Latitude", "45 30.5N");
    // The first option puts the whole path in the first column instead of the title, the second
    // adds two columns, and the third adds the [STATS] block. Ten lines follow here: one header,
    // three logs, one row of tabs, the [STATS] line and four figures.
    const auto t = rig.run(rig.a + "\r\n" + rig.b + "\r\n" + rig.c + "\r\n", {false, false, true});
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[0], "File\tDate/Time\tY Coord.\tX Coord.\tElevation\tFinal Depth\tMax Signal\tMax Signal Depth");
    const auto r1 = fields(t[1]);
    ASSERT_EQ(r1.size(), 8u);
    EXPECT_EQ(r1[0], "L1");
    EXPECT_EQ(r1[1], utiltest::key(rig.a, "INFO", "Time_Start"));
    EXPECT_EQ(r1[2], "45.508333");  // the default "Decimal Degrees"
    EXPECT_EQ(r1[5], "12.5");
    EXPECT_EQ(fields(t[2])[5], "7.25");
    EXPECT_EQ(fields(t[3])[5], "30");
    EXPECT_EQ(t[4], std::string(7, '\t'));
    EXPECT_EQ(t[5], "[STATS]");
    EXPECT_EQ(t[6], "File Count=3");
    // 12.5 + 7.25 + 30 = 49.75, shown with one decimal.
    EXPECT_EQ(t[7], "Total Depth=49.8");
    EXPECT_EQ(t[8], "Max Depth=30.0");
    EXPECT_EQ(t[9].rfind("Max Signal=", 0), 0u);
    EXPECT_TRUE(rig.prompter.records().empty());

    // The regional decimal sign for the summary's own figures; copied texts stay.
    core::ScopedRegionalConvention german(core::RegionalConvention::german());
    // This list has no closing CRLF, and the total checked below still takes in the third log.
    const auto g = rig.run(rig.a + "\r\n" + rig.b + "\r\n" + rig.c, {true, false, true});
    EXPECT_EQ(fields(g[1])[0], rig.a);
    EXPECT_EQ(fields(g[2])[5], "7.25");
    EXPECT_EQ(g[7], "Total Depth=49,8");
}

TEST(Summary, FirstLogDecidesTheUnitAndAreas) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    SummaryRig rig;
    const std::string m = rig.dir.file("M1.lif.raw.bin");
    // Eleven points one metre apart end at 10 m. This log stands first in the list, so its unit
    // also holds for the feet log after it.
    utiltest::writeLog(m, LogSpec{}.pts(11).by(1.0f).inMetres());
    utiltest::setKey(rig.a, "DATA", "BLANK", "1.5,2.5");
    utiltest::setKey(rig.a, "STATS", "Background_Area", "12.344");
    utiltest::setKey(m, "STATS", "Background_Area", "99");  // BLANK empty: 0.00 whatever STATS says
    const auto t = rig.run(m + "\r\n" + rig.a + "\r\n\r\n" + rig.b, {false, true, false});
    ASSERT_EQ(t.size(), 3u);  // the line after the empty one is not used
    EXPECT_EQ(fields(t[0]).size(), 10u);
    const auto rm = fields(t[1]), ra = fields(t[2]);
    EXPECT_EQ(rm[5], "10");
    EXPECT_EQ(rm[9], "0.00");
    EXPECT_EQ(ra[5], utiltest::key(rig.a, "STATS", "Depth_Max_M"));  // metre keys for the feet log too
    EXPECT_EQ(ra[7], utiltest::key(rig.a, "STATS", "Signal_MaxDepth_M"));
    EXPECT_EQ(ra[9], "12.34");
}

TEST(Summary, UnreadableFilesAreLeftOutAndNamed) {
    SummaryRig rig;
    const std::string missing = rig.dir.file("gone.lif.raw.bin");
    const std::string text = rig.dir.file("notes.lif.raw.bin");
    // This file exists and has an [INFO] section but no DATA marker or block, so it must be
    // refused for its content, while the other bad path is refused for not being there.
    utiltest::spit(text, "[INFO]\r\nSite=x\r\n");
    const auto t = rig.run(missing + "\r\n" + text + "\r\n" + rig.b, {false, false, true});
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(fields(t[1])[0], "L2");
    EXPECT_EQ(t[4], "File Count=1");
    const std::string msg = rig.prompter.lastMessage();
    EXPECT_NE(msg.find(missing), std::string::npos);
    EXPECT_NE(msg.find(text + ": not a LIF raw log"), std::string::npos);

    // An empty list beeps and writes nothing; so does a list of nothing readable.
    EXPECT_TRUE(rig.run("", {}).empty());
    EXPECT_EQ(rig.beeps, 1);
    EXPECT_TRUE(rig.run(missing, {}).empty());
}

// The coordinates in the chosen "GPS Format", whatever form the log stores them in: the GPS's
// degrees and decimal minutes, an imported table's decimal degrees, the summary's own forms.
TEST(Summary, CoordinatesInTheChosenForm) {
    using utilities::CoordinateText;
    using F = utilities::GpsFormat;
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    struct Case {
        const char* stored;
        bool latitude;
        const char *decimal, *minutes, *seconds;  // nullptr: not read, written as stored
    };
    // In the first row 7.038 / 60 = 0.1173 gives the decimal degrees and 0.038 * 60 = 2.28 the
    // seconds. In the carry row 59.99999 minutes round to 60.0000, which must become 90 00.0000
    // and not 89 60.0000. The refused positions each break one rule: a hemisphere of the wrong
    // axis, a latitude over 90, 61 minutes, a fraction in degrees that are followed by minutes, or
    // a sign together with a hemisphere letter.
    const Case cases[] = {
        {"48 07.0380 N", true, "48.117300", "48 07.0380,N", "48 07 02.28,N"},
        {"011 31.0000 W", false, "-11.516667", "011 31.0000,W", "011 31 00.00,W"},
        {"45 30.5N", true, "45.508333", "45 30.5000,N", "45 30 30.00,N"},
        {"N41.872", true, "41.872000", "41 52.3200,N", "41 52 19.20,N"},
        {"-87.634", false, "-87.634000", "087 38.0400,W", "087 38 02.40,W"},
        {"48 07 02.28 S", true, "-48.117300", "48 07.0380,S", "48 07 02.28,S"},
        {"48\u00B007.038'N", true, "48.117300", "48 07.0380,N", "48 07 02.28,N"},
        {"48 07.0380,N", true, "48.117300", "48 07.0380,N", "48 07 02.28,N"},
        {"89 59.99999 N", true, "90.000000", "90 00.0000,N", "90 00 00.00,N"},  // rounding carries
        {"0", true, "0", "0", "0"},                                             // the GPS before a fix
        {"", false, "", "", ""},
        {"48 07.0380 E", true, nullptr, nullptr, nullptr},  // a longitude's hemisphere
        {"95 00.0 N", true, nullptr, nullptr, nullptr},
        {"48 61.0 N", true, nullptr, nullptr, nullptr},
        {"48.5 30 N", true, nullptr, nullptr, nullptr},
        {"-48 07.0 N", true, nullptr, nullptr, nullptr},
        {"Site corner", false, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::pair<F, const char*> forms[] = {{F::DecimalDegrees, c.decimal},
                                                   {F::DegreesDecimalMinutes, c.minutes},
                                                   {F::DegreesMinutesSeconds, c.seconds}};
        for (const auto& [form, expected] : forms) {
            const auto text = CoordinateText(c.stored, c.latitude, form);
            if (expected == nullptr) {
                EXPECT_FALSE(text.has_value()) << *text;
                continue;
            }
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(*text, expected);
            // What the summary writes reads back as the same position.
            EXPECT_EQ(CoordinateText(*text, c.latitude, F::DecimalDegrees),
                      CoordinateText(c.stored, c.latitude, F::DecimalDegrees));
        }
    }
    // The regional decimal sign, read back as well.
    core::ScopedRegionalConvention german(core::RegionalConvention::german());
    EXPECT_EQ(CoordinateText("48 07.0380 N", true, F::DecimalDegrees), "48,117300");
    EXPECT_EQ(CoordinateText("48 07.0380 N", true, F::DegreesDecimalMinutes), "48 07,0380,N");
    // The two commas have different jobs: the first is the decimal sign, the last sets off the
    // hemisphere.
    EXPECT_EQ(CoordinateText("48 07,0380,N", true, F::DecimalDegrees), "48,117300");
}

TEST(Summary, CoordinatesItCannotReadAreWrittenAsStoredAndNamed) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    SummaryRig rig;
    utiltest::setKey(rig.a, "GPS", "Latitude", "48 07.0380 N");
    utiltest::setKey(rig.a, "GPS", "Longitude", "011 31.0000 E");
    utiltest::setKey(rig.b, "GPS", "Latitude", "by the gate");
    utilities::SummaryOptions o;
    o.gpsFormat = utilities::GpsFormat::DegreesMinutesSeconds;
    const auto t = rig.run(rig.a + "\r\n" + rig.b, o);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(fields(t[1])[2], "48 07 02.28,N");
    EXPECT_EQ(fields(t[1])[3], "011 31 00.00,E");
    EXPECT_EQ(fields(t[2])[2], "by the gate");
    const std::string msg = rig.prompter.lastMessage();
    // The second log's path comes directly after the heading, which shows that the first log,
    // whose coordinates were read, is not listed ahead of it.
    EXPECT_NE(msg.find("written as they are stored:\r\n" + rig.b + ": by the gate"), std::string::npos)
        << msg;
}

// The header is all the summary reads: a log whose block is larger than any
// file read whole (a sparse file of 3 GiB here, taking no disk) is summarised
// like any other, and a folder or FIFO in the list is left out with the reason.
TEST(Summary, ReadsTheHeaderOnly) {
    SummaryRig rig;
    const std::string big = rig.dir.file("Big.lif.raw.bin");
    std::filesystem::copy_file(rig.c, big);
    // The cast comes before the shift because 3 << 30 does not fit a 32-bit int. Growing a file
    // this way adds a hole that reads as zeros, so the end of the file no longer holds what the
    // writer put there.
    ASSERT_EQ(::truncate(big.c_str(), off_t{3} << 30), 0);
    const std::string folder = rig.dir.file("folder.lif.raw.bin");
    std::filesystem::create_directory(folder);
    const auto t = rig.run(big + "\r\n" + folder + "\r\n" + rig.a, {false, false, true});
    ASSERT_GE(t.size(), 5u);
    EXPECT_EQ(fields(t[1])[0], "Big");
    EXPECT_EQ(fields(t[1])[5], "30");
    EXPECT_EQ(fields(t[2])[0], "L1");
    EXPECT_EQ(t[5], "File Count=2");
    EXPECT_NE(rig.prompter.lastMessage().find(folder + ": a folder, not a regular file"), std::string::npos)
        << rig.prompter.lastMessage();
}

}  // namespace
