#include <gtest/gtest.h>

#include "logfiles/presflow_plot.h"
#include "rawlog_fixture.h"
#include "support/temp_dir.h"
#include "support/quiet_plot_file_hooks.h"

namespace {

using rawlogtest::Session;

struct Pauses : testsupport::QuietPlotFileHooks {
    std::vector<int> waits;
    void wait(int ms) override { waits.push_back(ms); }
};

// A log of three points at 1.0, 1.5, 2.0 recorded over 25 minutes with
// pressure and flow, whose raw file held no pressure and flow table.
struct PresFlowSession : Session {
    testsupport::TempDir dir;
    Pauses hooksPf;
    PresFlowSession() {
        data.File_FullPath(dir.file("P.lif.raw.bin"));
        data.PresFlow(true);
        data.DataPoints(2);
        data.Time_Start(core::DateTime{2014, 3, 7, 14, 0, 0});
        data.Time_Stop(core::DateTime{2014, 3, 7, 14, 25, 0});
        arrays.gDataTable.assign(4, 3);
        for (std::int32_t p = 0; p < 3; ++p) arrays.gDataTable(0, p) = 1.0f + 0.5f * static_cast<float>(p);
    }
    void side(const std::string& text) { rawlogtest::spit(dir.file("P.PresFlow.txt"), text); }
    bool import() { return modFileIO::PresFlow_ImportSideFile(ctx, hooksPf); }
};

TEST(PresFlowImport, CurrentLayout) {
    PresFlowSession s;
    s.side(
        "Depth\tTime (sec)\tPres. Up (PSI)\tPres. Down (PSI)\tFlow (mL/min)\r\n"
        "1.0\t0\t10\t5\t90\r\n1.5\t1\t11\t6\t100\r\n2.0\t2\t12\t7\t110\r\n");
    ASSERT_TRUE(s.import());
    EXPECT_EQ(s.hooksPf.waits, (std::vector<int>{100, 200, 200}));
    const auto& t = s.arrays.gPresFlowTable;
    ASSERT_EQ(t.pointCount(), 3);
    for (std::int32_t p = 0; p < 3; ++p) {
        EXPECT_FLOAT_EQ(t(0, p), 1.0f + 0.5f * static_cast<float>(p) + 0.708f);
        EXPECT_FLOAT_EQ(t(1, p), 0.0f);
        EXPECT_FLOAT_EQ(t(2, p), 10.0f + static_cast<float>(p));
        EXPECT_FLOAT_EQ(t(3, p), 5.0f + static_cast<float>(p));
        EXPECT_FLOAT_EQ(t(4, p), 90.0f + 10.0f * static_cast<float>(p));
    }
    EXPECT_TRUE(s.hooks.presFlowShown);
    EXPECT_EQ(s.hooks.totalFlowCaption, "2.500 L");  // 100 mL/min over 25 min
    EXPECT_EQ(s.arrays.gExtraPlotCount, 0);          // the temporary plots are gone
    EXPECT_TRUE(s.arrays.gExtraPlotData.empty());

    // A second open of the same log with the table filled does not read the file again.
    s.hooksPf.waits.clear();
    EXPECT_FALSE(s.import());
    EXPECT_TRUE(s.hooksPf.waits.empty());
}

TEST(PresFlowImport, OlderLayoutMetricAndSkips) {
    PresFlowSession s;
    s.data.Metric(true);
    s.side("Depth\tPres\tFlow\tNote\r\n1.0\t10\t90\ta\r\n1.5\t11\t100\tb\r\n2.0\t12\t110\tc\r\n");
    ASSERT_TRUE(s.import());
    const auto& t = s.arrays.gPresFlowTable;
    for (std::int32_t p = 0; p < 3; ++p) {
        EXPECT_FLOAT_EQ(t(0, p), 1.0f + 0.5f * static_cast<float>(p) + 0.2157984f);
        EXPECT_FLOAT_EQ(t(2, p), 10.0f + static_cast<float>(p));
        EXPECT_FLOAT_EQ(t(3, p), 0.0f);
        EXPECT_FLOAT_EQ(t(4, p), 90.0f + 10.0f * static_cast<float>(p));
    }

    // No pressure and flow in the record: the side file is not read.
    PresFlowSession off;
    off.data.PresFlow(false);
    off.side("Depth\tTime\tPres\tFlow\r\n1.0\t0\t10\t90\r\n");
    EXPECT_FALSE(off.import());
    EXPECT_TRUE(off.arrays.gPresFlowTable.empty());

    // A side file that lacks a column: the import stops with nothing half-filled.
    PresFlowSession bad;
    bad.side("Depth\tTime (sec)\tPres. Up (PSI)\tPres. Down (PSI)\tFlow (mL/min)\r\n1.0\t0\t10\r\n");
    EXPECT_FALSE(bad.import());
    EXPECT_TRUE(bad.arrays.gPresFlowTable.empty());
    EXPECT_EQ(bad.arrays.gExtraPlotCount, 0);
    EXPECT_FALSE(bad.hooks.presFlowShown);
}

}  // namespace
