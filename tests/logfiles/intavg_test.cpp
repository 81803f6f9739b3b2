/*
 * Checks the interval averaging of a log's signal over depth, both the averages left in memory and
 * the text file written from them. A helper loads depths and signals into a session's data table,
 * runs the averaging and returns the resulting depth and average pairs. One test runs a table of
 * cases on fresh sessions; the other reuses one session, so its ticked boxes carry over from call
 * to call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "open_fixture.h"
#include "core/regional.h"
#include "support/temp_dir.h"

namespace {

using Entries = std::vector<std::pair<float, float>>;

Entries averages(const std::vector<float>& depths, const std::vector<float>& signals, const std::string& width,
                 rawlogtest::Session& s) {
    // Runs on every call, also after a test has ticked its boxes, so the file test relies on those
    // ticks surviving it.
    modFileIO::declareOpenLogControls(s.settings);
    s.settings.setText("WaveMath", "txtAvgInterval", width);
    // One column per point: row 0 holds the depth, row 1 the signal.
    s.arrays.gDataTable.assign(4, static_cast<std::int32_t>(depths.size()));
    for (size_t i = 0; i < depths.size(); ++i) {
        s.arrays.gDataTable(0, static_cast<std::int32_t>(i)) = depths[i];
        s.arrays.gDataTable(1, static_cast<std::int32_t>(i)) = signals[i];
    }
    modFileIO::IntervalAverages(s.ctx);
    Entries out;
    for (std::int32_t j = 0; j < s.arrays.gIntervalAvg.pointCount(); ++j)
        out.emplace_back(s.arrays.gIntervalAvg(0, j), s.arrays.gIntervalAvg(1, j));
    return out;
}

struct Case {
    const char* name;
    std::vector<float> depths, signals;
    // Kept as text, as the setting is, so a case can pass something that is no number.
    const char* width;
    Entries expected;
};

TEST(IntervalAverages, WorkedExamples) {
    // With width 0.2 from 1.0, the first entry takes depths below 1.1, (10 + 20) / 2 = 15, and the
    // next, centred on 1.2, takes the other four, 180 / 4 = 45.
    const std::vector<Case> cases = {
        {"even steps", {1.00f, 1.05f, 1.10f, 1.15f, 1.20f, 1.25f}, {10, 20, 30, 40, 50, 60}, "0.2",
         {{1.0f, 15.0f}, {1.2f, 45.0f}}},
        {"gap wider than the width", {0.0f, 0.1f, 1.0f}, {7, 8, 9}, "0.2", {{0.0f, 7.0f}, {0.2f, 8.0f}, {0.4f, 9.0f}}},
        {"first depth half a width above d0", {1.04f, 1.2f}, {5, 6}, "0.05", {{1.0f, 0.0f}, {1.05f, 5.0f}}},
        {"one point", {2.03f}, {12}, "0.2", {{2.0f, 12.0f}}},
        {"zero width means 0.2", {1.00f, 1.05f, 1.10f, 1.15f, 1.20f, 1.25f}, {10, 20, 30, 40, 50, 60}, "0",
         {{1.0f, 15.0f}, {1.2f, 45.0f}}},
        {"text that is no number means 0.2", {1.00f, 1.05f, 1.10f, 1.15f, 1.20f, 1.25f}, {10, 20, 30, 40, 50, 60},
         "abc", {{1.0f, 15.0f}, {1.2f, 45.0f}}},
        // Every point closes an interval: n + 1 entries, the last point's own interval is not written.
        {"every point closes", {0.04f, 0.5f, 1.0f}, {1, 2, 3}, "0.05", {{0.0f, 0.0f}, {0.05f, 1.0f}, {0.10f, 2.0f}}},
    };
    for (const Case& c : cases) {
        rawlogtest::Session s;
        const Entries got = averages(c.depths, c.signals, c.width, s);
        // Stops the test on a size mismatch, since the loop below indexes both lists by the same
        // j.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t j = 0; j < got.size(); ++j) {
            EXPECT_NEAR(got[j].first, c.expected[j].first, 1e-5) << c.name << " entry " << j;
            EXPECT_NEAR(got[j].second, c.expected[j].second, 1e-4) << c.name << " entry " << j;
        }
    }
}

TEST(IntervalAverages, FileOnlyWithOverlayOutputAndTwoEntries) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    testsupport::TempDir dir;
    rawlogtest::Session s;
    s.data.File_FullPath(dir.file("ZN_001.lif.raw.bin"));
    s.data.File_Title_NoExt("ZN_001");
    s.settings.setChecked("WaveMath", "chkAvgInterval", true);
    s.settings.setChecked("WaveMath", "chkAvgOutput", true);
    const std::string file = dir.file("ZN_001.lif.IntAvg.txt");

    // One point gives one entry, too few for a file even with both boxes ticked.
    averages({2.03f}, {12}, "0.2", s);
    EXPECT_FALSE(std::filesystem::exists(file));

    // The second average is 180.125 / 4 = 45.03125, which shows the rounding to two decimals.
    averages({1.00f, 1.05f, 1.10f, 1.15f, 1.20f, 1.25f}, {10, 20, 30, 40, 50, 60.125f}, "0.2", s);
    EXPECT_EQ(rawlogtest::slurp(file), "ZN_001\t%RE Avg\r\n1.00\t15.00\r\n1.20\t45.03\r\n");

    s.settings.setChecked("WaveMath", "chkAvgOutput", false);
    // The file from the previous call must go first, or the check below would find it.
    std::filesystem::remove(file);
    averages({1.00f, 1.05f, 1.10f, 1.15f, 1.20f, 1.25f}, {10, 20, 30, 40, 50, 60}, "0.2", s);
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
