// The butterfly window on generated logs loaded through the program's loader:
// the mirrored side, the elevation difference, the plot choice, the JPG, and
// what a cancelled or failed load leaves.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/frm_butterfly.h"
#include "display/plots/display_settings.h"
#include "display/plots/log_plot.h"
#include "logfiles/example_log.h"
#include "logfiles/log_open.h"
#include "support/log_session.h"
#include "support/temp_dir.h"

namespace {

struct LogSession : testsupport::LogSession<> {
    display::LogPlotState plotState;

    LogSession() {
        display::declareControlPanelControls(settings);
        display::declareLogPlotControls(settings);
    }
};

void writeLog(const std::string& path, float altitude) {
    LogSession s;
    modFileIO::FillExampleLog(s.ctx, s.wave, 60, 200);
    s.data.Metric(true);
    s.data.Altitude_M(altitude);
    std::string p = path;
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(s.ctx, p)) << s.ctx.lastError;
}

struct ButterflyRig {
    LogSession s;
    std::vector<std::string> loads;  // paths handed to the loader
    int draws = 0, beeps = 0;
    std::vector<std::pair<std::string, std::string>> jpgs;

    analysis::ButterflyServices services() {
        analysis::ButterflyServices b;
        b.load = [this](const std::string& path) {
            loads.push_back(path);
            std::string p = path, exportPath;
            bool quiet = false, plan = false;
            return modFileIO::LoadRawLog(s.ctx, s.svc, p, quiet, exportPath, plan) == modFileIO::kLoadDone;
        };
        b.current = [this] {
            return analysis::ButterflyLog{s.data.File_Title_NoExt(), s.data.File_FullPath(), s.data.Altitude_M(),
                                          s.data.Altitude_Ft(), s.modes.gMetric};
        };
        b.draw = [this](int choice, int w, int h) {
            ++draws;
            return analysis::DrawButterflySide(s.settings, s.arrays, s.modes, s.data, s.plotState, choice, w, h);
        };
        b.beep = [this] { ++beeps; };
        b.outputJpg = [this](const std::string& a, const std::string& b) { jpgs.emplace_back(a, b); };
        return b;
    }
};

class Butterfly : public ::testing::Test {
protected:
    void SetUp() override {
        a = dir.file("SiteA.lif.raw.bin");
        b = dir.file("SiteB.lif.raw.bin");
        writeLog(a, 120.5f);
        writeLog(b, 118.0f);
    }
    testsupport::TempDir dir;
    std::string a, b;
};

TEST_F(Butterfly, OnlySideAIsMirroredAndTheElevationDifferenceIsBMinusA) {
    ButterflyRig rig;
    analysis::frmButterfly w(rig.s.settings, rig.services());
    w.resize(1000, 700);
    w.ButterflyLoad(0, a);
    w.ButterflyLoad(1, b);
    EXPECT_EQ(w.txtFile(0), "SiteA");
    EXPECT_EQ(w.txtFile(1), "SiteB");
    EXPECT_EQ(w.SidePath(1), b);
    EXPECT_EQ(w.txtElev(0), "120.5");
    EXPECT_EQ(w.txtElev(1), "118");
    EXPECT_EQ(w.txtElev(2), "-2.5");
    // Both sides on the fixed depth window.
    EXPECT_TRUE(rig.s.settings.checked("Tab", "chkManualScaleLog", 0));

    const QImage& left = w.picPlot(0);
    const QImage& right = w.picPlot(1);
    ASSERT_FALSE(right.isNull());
    EXPECT_EQ(right.size(), w.layout().plot[1].size() / 15);
    // The logs hold the same data: A is B mirrored left to right, and B is not symmetric.
    EXPECT_EQ(left, right.mirrored(true, false));
    EXPECT_NE(right, right.mirrored(true, false));
    // Pixel probe in the middle row: B's curve starts at its left edge, A's at its right edge.
    // Pixel probe on a row through the curve: B's curve lies in the right half of its box, A's in the left.
    auto firstInk = [](const QImage& img, int y) {
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != QColor(Qt::white)) return x;
        return -1;
    };
    int row = -1;
    for (int y = 0; y < right.height() && row < 0; ++y)
        if (firstInk(right, y) >= 0) row = y;
    ASSERT_GE(row, 0);
    EXPECT_GT(firstInk(right, row), right.width() / 2);
    EXPECT_GE(firstInk(left, row), 0);
    EXPECT_LT(firstInk(left, row), left.width() / 2);
}

TEST_F(Butterfly, ThePlotChoiceReloadsBothSides) {
    ButterflyRig rig;
    analysis::frmButterfly w(rig.s.settings, rig.services());
    w.resize(1000, 700);
    w.ButterflyLoad(0, a);
    w.ButterflyLoad(1, b);
    const QImage signal = w.picPlot(1);
    rig.loads.clear();
    w.optPlot_Click(1);
    EXPECT_EQ(w.PlotChoice(), 1);
    EXPECT_TRUE(rig.s.settings.selected("Butterfly", "optPlot", 1));
    EXPECT_EQ(rig.loads, (std::vector<std::string>{a, b}));
    // Standard processing draws the signal log for every choice.
    EXPECT_EQ(w.picPlot(1), signal);
    EXPECT_FALSE(w.SideLoading());

    // The digit 9 in the offset box reloads, as Enter does; other keys do not.
    rig.loads.clear();
    QTest::keyClick(w.txtOffset(), Qt::Key_5);
    EXPECT_TRUE(rig.loads.empty());
    QTest::keyClick(w.txtOffset(), Qt::Key_9);
    QTest::keyClick(w.txtOffset(), Qt::Key_Return);
    EXPECT_EQ(rig.loads.size(), 4u);
}

TEST_F(Butterfly, JpgNeedsBothSides) {
    ButterflyRig rig;
    analysis::frmButterfly w(rig.s.settings, rig.services());
    w.resize(1000, 700);
    w.ButterflyLoad(0, a);
    w.cmdPrint_Click();
    EXPECT_EQ(rig.beeps, 1);
    EXPECT_TRUE(rig.jpgs.empty());
    // Loading B draws B only.
    const int drawsBefore = rig.draws;
    w.ButterflyLoad(1, b);
    EXPECT_EQ(rig.draws, drawsBefore + 1);
    w.cmdPrint_Click();
    EXPECT_EQ(rig.beeps, 1);
    ASSERT_EQ(rig.jpgs.size(), 1u);
    EXPECT_EQ(rig.jpgs[0], std::make_pair(a, b));
}

TEST_F(Butterfly, ACancelledOrFailedLoadLeavesTheSideAsItWas) {
    ButterflyRig rig;
    analysis::frmButterfly w(rig.s.settings, rig.services());
    w.resize(1000, 700);
    w.ButterflyLoad(0, a);
    w.ButterflyLoad(1, b);  // B is now the program's current log
    const QImage picture = w.picPlot(0);

    w.cmdGetFile_Click(0);  // the dialog is cancelled (no scripted answer)
    EXPECT_EQ(w.txtFile(0), "SiteA");
    EXPECT_EQ(w.SidePath(0), a);
    EXPECT_EQ(w.picPlot(0), picture);
    EXPECT_EQ(w.txtElev(0), "120.5");
    EXPECT_FALSE(w.SideLoading());

    const std::string broken = dir.file("Broken.lif.raw.bin");
    std::ofstream(broken) << "not a log";
    w.ButterflyLoad(0, broken);
    EXPECT_EQ(w.txtFile(0), "SiteA");
    EXPECT_EQ(w.SidePath(0), a);
    EXPECT_EQ(w.picPlot(0), picture);
    EXPECT_FALSE(rig.s.prompter.messages().empty());  // the loader said why
}

TEST_F(Butterfly, ClosingHidesAndLayout) {
    ButterflyRig rig;
    int refreshes = 0, arranged = 0;
    auto services = rig.services();
    services.displayRefresh = [&] { ++refreshes; };
    services.arrangeRect = [&] {
        ++arranged;
        return QRect(100, 50, 1200, 800);
    };
    analysis::frmButterfly w(rig.s.settings, std::move(services));
    w.ButterflyShow();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.size(), QSize(1200, 800));
    w.ButterflyReload();  // no side yet: only the arrangement
    EXPECT_EQ(arranged, 2);
    EXPECT_TRUE(rig.loads.empty());
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(refreshes, 1);

    // Plot frames share the width beside the setup column; each plot box leaves room for its labels on
    // its outer side (A left, B right) and below.
    const analysis::ButterflyLayout l = analysis::ButterflyLayoutFor(15000, 9000);
    EXPECT_EQ(l.frame[0], QRect(2520, 120, 6235, 8860));
    EXPECT_EQ(l.frame[1].left(), 2520 + 6235 + 10);
    EXPECT_EQ(l.frame[1].right() + 1, 15000);
    EXPECT_EQ(l.plot[0], QRect(480, 150, 5755, 8310));
    EXPECT_EQ(l.plot[1], QRect(0, 150, 5755, 8310));
}

}  // namespace
