// The pressure and flow table written beside the raw log: the file against a
// golden copy, the table trimmed to the log's points, the regional decimal
// sign, and a folder that cannot be written.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/regional.h"
#include "logfiles/file_io.h"
#include "open_fixture.h"
#include "support/temp_dir.h"

namespace {

using opentest::OpenSession;
using rawlogtest::slurp;

void presFlowLog(OpenSession& s, const std::string& rawPath) {
    const float rows[4][5] = {{0.1f, 0.0f, 12.3456f, -1.5f, 250.0f},
                              {0.2f, 1.5f, 13.0f, -1.25f, 251.25f},
                              {0.3f, 3.0f, 14.5f, 0.0f, 0.0f},
                              {9.0f, 9.0f, 9.0f, 9.0f, 9.0f}};  // beyond the log's last point
    s.arrays.gPresFlowTable.assign(5, 4);
    for (int i = 0; i < 4; ++i)
        for (int r = 0; r < 5; ++r) s.arrays.gPresFlowTable(r, i) = rows[i][r];
    s.data.DataPoints(2);
    s.data.File_FullPath(rawPath);
    s.data.File_Title_NoExt("PF_007");
}

TEST(ExportPresFlow, MatchesTheGoldenFileAndTrimsTheTable) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    testsupport::TempDir dir;
    OpenSession s;
    presFlowLog(s, dir.file("PF_007.lif.raw.bin"));
    ASSERT_TRUE(modFileIO::Export_PresFlowTxt(s.pctx));
    EXPECT_EQ(slurp(dir.file("PF_007.PresFlow.txt")), slurp(RYN_TEST_DATA_DIR "/presflow_golden.PresFlow.txt"));
    // The DATA section written next takes its lists from the trimmed table.
    EXPECT_EQ(s.arrays.gPresFlowTable.pointCount(), 3);
    EXPECT_EQ(s.arrays.gPresFlowTable.itemCount(), 5);
    EXPECT_FLOAT_EQ(s.arrays.gPresFlowTable(4, 1), 251.25f);
}

TEST(ExportPresFlow, RegionalDecimalSignShortTableAndUnwritableFolder) {
    testsupport::TempDir dir;
    OpenSession s;
    presFlowLog(s, dir.file("PF_007.lif.raw.bin"));
    s.data.DataPoints(4);  // one point more than the table holds: written as zeros
    {
        core::RegionalConvention comma = core::RegionalConvention::us();
        comma.decimal = ',';
        core::ScopedRegionalConvention scoped(comma);
        ASSERT_TRUE(modFileIO::Export_PresFlowTxt(s.pctx));
    }
    const std::string text = slurp(dir.file("PF_007.PresFlow.txt"));
    EXPECT_NE(text.find("0,100\t0,000\t12,346\t-1,500\t250,000\r\n"), std::string::npos);
    EXPECT_NE(text.find("9,000\t9,000\t9,000\t9,000\t9,000\r\n0,000\t0,000\t0,000\t0,000\t0,000\r\n"),
              std::string::npos);
    EXPECT_EQ(s.arrays.gPresFlowTable.pointCount(), 5);

    s.data.File_FullPath(dir.file("missing/PF_007.lif.raw.bin"));
    std::string error;
    EXPECT_FALSE(modFileIO::Export_PresFlowTxt(s.pctx, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
