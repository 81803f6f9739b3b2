#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "core/regional.h"
#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/callout_text.h"
#include "support/quiet_open_display.h"

namespace {

using utiltest::LogSpec;

// A log session whose plot-scheme step puts known callouts into the slots:
// slot s of the log titled t gets the ranges of `ranges[t]` and the values
// s + 0.25 j - 1.125 (exact in binary, so each halfway rounding is certain).
struct CalloutDisplay : testsupport::QuietOpenDisplay {
    // Null until the Rig constructor sets it; no log may be opened before that, as the load step
    // uses it unchecked.
    modFileIO::Context* ctx = nullptr;
    std::map<std::string, std::map<int, std::pair<float, float>>> ranges;
    void LoadPlotFile_LIF(bool&) override {
        auto& waves = ctx->arrays.gCalloutWaves;
        // A title without an entry, such as D, gets an empty map here, so its five slots all
        // become unused.
        const auto& slots = ranges[ctx->data.File_Title_NoExt()];
        for (int s = 0; s < 5; ++s) {
            const auto it = slots.find(s);
            // A range of 0 to 0 stands for a slot not in use, which gets no column. Its wave is
            // filled all the same, so a column written by mistake would show numbers.
            const auto r = it == slots.end() ? std::pair<float, float>{0.0f, 0.0f} : it->second;
            ctx->data.Callout_Range(s, 0, r.first);
            ctx->data.Callout_Range(s, 1, r.second);
            for (std::int32_t j = 0; j < waves.itemCount(); ++j)
                waves(j, s) = static_cast<float>(s) + 0.25f * static_cast<float>(j) - 1.125f;
        }
    }
};

// The folder is made before the session and removed after it.
struct Folder {
    testsupport::TempDir dir;
};

// Bases are built from left to right and destroyed in reverse, so Folder has to stay first in this
// list.
struct Rig : Folder, utiltest::BasicSession<CalloutDisplay> {
    std::string a, b, c, d, out;

    Rig() {
        display.ctx = &ctx;
        a = dir.file("A.lif.raw.bin");
        b = dir.file("B.lif.raw.bin");
        c = dir.file("C.lif.raw.bin");
        d = dir.file("D.lif.raw.bin");
        out = dir.file("callouts.txt");
        utiltest::writeLog(a, LogSpec{}.samplesOf(250));
        utiltest::writeLog(b, LogSpec{}.samplesOf(200));  // shorter than the first log
        utiltest::writeLog(c, LogSpec{}.samplesOf(300));  // longer
        utiltest::writeLog(d, LogSpec{}.samplesOf(250));  // no callout in use
        // A uses four slots and leaves out slot 3. Its ranges cover the two marker values, a true
        // range and a single depth.
        display.ranges["A"] = {{0, {-666.0f, -666.0f}}, {1, {12.34f, 13.15f}}, {2, {-999.0f, -999.0f}}, {4, {7.5f, 7.5f}}};
        display.ranges["B"] = {{3, {1.0f, 2.0f}}};
        display.ranges["C"] = {{0, {0.5f, 4.0f}}};
    }
};

// Splits at CR LF and drops the line ends. A last line without one fails the test and is left out
// of the result.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) break;
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// Keeps empty cells, so positions stay true: "1\t\t2" gives three cells, and a tab at the end
// gives an empty last one.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

TEST(CalloutText, ColumnTitles) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    struct Case {
        float start, end;
        const char* title;
    } cases[] = {
        {12.34f, 13.15f, "LIF_07 C:1 D:12.34 to 13.15"},
        {-666.0f, -666.0f, "LIF_07 C:1 D:RE"},
        {-999.0f, -999.0f, "LIF_07 C:1 D:Background"},
        {7.5f, 7.5f, "LIF_07 C:1 D:7.5"},
        {-666.0f, 3.0f, "LIF_07 C:1 D:-666 to 3"},
    };
    // Slot 0 is titled C:1. The markers count only when both ends hold them, so -666 to 3 is
    // written as a plain range.
    for (const auto& k : cases) EXPECT_EQ(utilities::CalloutColumnTitle("LIF_07", 0, k.start, k.end), k.title);
    // Replaces the US convention for the rest of the test; only the decimal sign in the title
    // changes.
    core::ScopedRegionalConvention german(core::RegionalConvention::german());
    EXPECT_EQ(utilities::CalloutColumnTitle("LIF_07", 4, 12.34f, 13.15f), "LIF_07 C:5 D:12,34 to 13,15");
}

TEST(CalloutText, TableOfSeveralLogs) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    Rig rig;
    const auto r = utilities::Callouts_ToText({rig.a, rig.b, rig.c, rig.d, rig.a}, rig.out, rig.log, rig.prompter);
    ASSERT_TRUE(r.written);
    // 4 for A, 1 for B, 1 for C, none for D and 4 for A again. A log listed twice is written
    // twice, and the time column is not counted.
    EXPECT_EQ(r.columns, 10);
    EXPECT_TRUE(rig.prompter.records().empty());
    const auto t = lines(utiltest::slurp(rig.out));
    ASSERT_EQ(t.size(), 251u);  // the header and the first log's 250 samples
    const std::string aCols = "A C:1 D:RE\tA C:2 D:12.34 to 13.15\tA C:3 D:Background\tA C:5 D:7.5";
    EXPECT_EQ(t[0], "Time (ns)\t" + aCols + "\tB C:4 D:1 to 2\tC C:1 D:0.5 to 4\t" + aCols);
    // Values s + 0.25 j - 1.125: halves round away from zero, minus signs kept.
    EXPECT_EQ(t[1], "0.00\t-1.13\t-0.13\t0.88\t2.88\t1.88\t-1.13\t-1.13\t-0.13\t0.88\t2.88");
    // Sample 1 at 0.50 ns: slot 0 gives 0.25 - 1.125 = -0.875, written -0.88, and B's slot 3 gives
    // 2.125, written 2.13.
    EXPECT_EQ(t[2], "0.50\t-0.88\t0.13\t1.13\t3.13\t2.13\t-0.88\t-0.88\t0.13\t1.13\t3.13");
    // B has 200 samples: its column is empty below; C's 300 are cut to 250.
    auto row200 = cells(t[201]);
    // The time, four cells of A, then B in cell 5, C in cell 6 and A's four again.
    ASSERT_EQ(row200.size(), 11u);
    EXPECT_EQ(row200[0], "100.00");
    EXPECT_EQ(row200[5], "");
    // C at sample 200: 0.25 * 200 - 1.125 = 48.875.
    EXPECT_EQ(row200[6], "48.88");
    // B's last sample, 199: 3 + 49.75 - 1.125 = 51.625.
    EXPECT_EQ(cells(t[200])[5], "51.63");
    EXPECT_EQ(cells(t[250])[0], "124.50");
}

TEST(CalloutText, RegionalDecimalSign) {
    Rig rig;
    // The decimal comma reaches the times and values as well as the titles; tabs still part the
    // cells.
    core::ScopedRegionalConvention german(core::RegionalConvention::german());
    ASSERT_TRUE(utilities::Callouts_ToText({rig.a}, rig.out, rig.log, rig.prompter).written);
    const auto t = lines(utiltest::slurp(rig.out));
    EXPECT_EQ(t[0], "Time (ns)\tA C:1 D:RE\tA C:2 D:12,34 to 13,15\tA C:3 D:Background\tA C:5 D:7,5");
    EXPECT_EQ(t[2], "0,50\t-0,88\t0,13\t1,13\t3,13");
}

TEST(CalloutText, LogsWithoutCalloutsGiveTheTimeColumnAlone) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    Rig rig;
    // No columns is not a failure: the file is written with the first log's 250 times.
    ASSERT_TRUE(utilities::Callouts_ToText({rig.d, rig.d}, rig.out, rig.log, rig.prompter).written);
    const auto t = lines(utiltest::slurp(rig.out));
    ASSERT_EQ(t.size(), 251u);
    EXPECT_EQ(t[0], "Time (ns)");
    EXPECT_EQ(t[3], "1.00");
}

TEST(CalloutText, ALogThatDidNotOpenGetsNoColumnAndIsNamed) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    Rig rig;
    const std::string missing = rig.dir.file("Gone.lif.raw.bin");
    const auto r = utilities::Callouts_ToText({rig.b, missing, rig.c}, rig.out, rig.log, rig.prompter);
    ASSERT_TRUE(r.written);
    // The missing log costs only its own column: C, listed after it, is still exported, and the
    // user is told the path.
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_EQ(r.skipped[0].first, missing);
    const auto t = lines(utiltest::slurp(rig.out));
    EXPECT_EQ(t[0], "Time (ns)\tB C:4 D:1 to 2\tC C:1 D:0.5 to 4");
    ASSERT_FALSE(rig.prompter.records().empty());
    EXPECT_NE(rig.prompter.lastMessage().find(missing), std::string::npos);
}

TEST(CalloutText, AColourLogEndsTheExportWithoutAFile) {
    Rig rig;
    const std::string colour = rig.dir.file("X.clr.raw.bin");
    // No such file is made here, yet the outcome is a cancel and not a skip as for a missing LIF
    // log. A, listed before it, is not written either.
    const auto r = utilities::Callouts_ToText({rig.a, colour, rig.b}, rig.out, rig.log, rig.prompter);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(rig.prompter.saw("Error, action cancelled. File: " + colour));
    EXPECT_FALSE(std::filesystem::exists(rig.out));
}

TEST(CalloutText, AFileThatCannotBeWrittenIsReported) {
    Rig rig;
    // The folder in this path does not exist, and the export is expected to report that through
    // the prompter.
    const std::string out = rig.dir.file("no such folder/callouts.txt");
    const auto r = utilities::Callouts_ToText({rig.a}, out, rig.log, rig.prompter);
    EXPECT_FALSE(r.written);
    EXPECT_NE(rig.prompter.lastMessage().find("The callout table was not written"), std::string::npos);
}

}  // namespace
