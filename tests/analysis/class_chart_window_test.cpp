// The classification chart window: where points land, which point the mouse
// and the log cursor find, cutoffs drawn with the mouse, the JPG, a long log,
// and what closing the window resets.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <array>
#include <fstream>
#include <optional>
#include <vector>

#include "analysis/class_chart.h"
#include "analysis/frm_classification.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "support/temp_dir.h"

namespace {

using analysis::frmClassification;

constexpr const char* S = analysis::kClassificationSection;

// Chart units to widget pixels.
QPoint px(double x, double y) {
    return QPoint(static_cast<int>(std::lround(x * frmClassification::kChartPx / analysis::kChartUnits)),
                  static_cast<int>(std::lround(y * frmClassification::kChartPx / analysis::kChartUnits)));
}

struct ChartRig {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    std::vector<std::int32_t> shown;  // Cursor_ShowIndex calls
    int reloads = 0;
    std::string logPath;
    std::vector<float> depths;

    analysis::ClassChartServices services(const std::string& blank = {}) {
        analysis::ClassChartServices s;
        s.prompter = &prompter;
        s.depthOf = [this](std::int32_t i) -> std::optional<float> {
            if (i < 0 || static_cast<std::size_t>(i) >= depths.size()) return std::nullopt;
            return depths[static_cast<std::size_t>(i)];
        };
        s.showIndex = [this](std::int32_t i) { shown.push_back(i); };
        s.reload = [this] { ++reloads; };
        s.logPath = [this] { return logPath; };
        s.blankPicture = blank;
        return s;
    }
};

TEST(ClassChart, ChartUnitsClampToTheEdges) {
    struct Case {
        float X, Y;
        float x, y;
    };
    const Case cases[] = {
        {-5, 5, 0, 0},            // top left
        {0, 0, 5000, 5000},       // centre
        {7, -9, 10000, 10000},    // clamped to the bottom right corner
        {-6, 6, 0, 0},            // clamped to the top left
        {0.5f, 0.125f, 5500, 4875},
    };
    for (const Case& c : cases) {
        float X = c.X, Y = c.Y;
        analysis::ToChartUnits(X, Y);
        EXPECT_FLOAT_EQ(X, c.x) << c.X << "," << c.Y;
        EXPECT_FLOAT_EQ(Y, c.y) << c.X << "," << c.Y;
    }
    EXPECT_DOUBLE_EQ(analysis::ChartX(2500), -2.5);
    EXPECT_DOUBLE_EQ(analysis::ChartY(10000), -5.0);
}

TEST(ClassChart, ClampedPointIsStoredAndDrawnInTheCorner) {
    ChartRig rig;
    frmClassification w(rig.settings, rig.services());
    w.PlotClassPoint(7, -9, 12, 0x0000FF, false);  // red in GDI order
    ASSERT_EQ(w.ChartPoints().count(), 1);
    EXPECT_EQ(w.ChartPoints().slot(1).x, 10000);
    EXPECT_EQ(w.ChartPoints().slot(1).y, 10000);
    EXPECT_EQ(w.ChartPoints().slot(1).index, 12);
    const QImage& img = w.chartImage();
    EXPECT_EQ(img.pixelColor(667, 667), QColor(255, 0, 0));  // the quarter of the dot inside the chart
    EXPECT_EQ(img.pixelColor(334, 334), QColor(Qt::white));
    // A cut point is drawn white with its outline.
    w.PlotClassPoint(0, 0, 13, 0x0000FF, true);
    EXPECT_EQ(w.chartImage().pixelColor(334, 334), QColor(Qt::white));
}

TEST(ClassChart, FirstPlottedPointWinsForHoverClickAndTarget) {
    ChartRig rig;
    rig.depths = {0.0f, 1.5f, 2.25f, 3.0f, 4.0f};
    frmClassification w(rig.settings, rig.services());
    w.resize(1000, 700);
    w.show();
    // Points 3 and 1 at the same place (plotted in that order); point 4 elsewhere.
    w.PlotClassPoint(0, 0, 3, 0, false);
    w.PlotClassPoint(0, 0, 1, 0, false);
    w.PlotClassPoint(2, 2, 4, 0, false);

    QWidget* chart = w.picClass();
    QTest::mouseMove(chart, px(5040, 4960));
    EXPECT_EQ(chart->toolTip(), "3.0");
    QTest::mouseMove(chart, px(9000, 9000));
    EXPECT_EQ(chart->toolTip(), "");
    QTest::mouseClick(chart, Qt::LeftButton, {}, px(5040, 4960));
    QTest::mouseClick(chart, Qt::LeftButton, {}, px(9000, 9000));  // no point near: nothing
    EXPECT_EQ(rig.shown, std::vector<std::int32_t>{3});

    w.TargetBox(1);
    EXPECT_TRUE(w.targetShown());
    EXPECT_EQ(w.targetAt().index, 1);
    w.TargetBox(4);
    EXPECT_EQ(w.targetAt().x, 7000);
    w.TargetBox(2);  // not plotted
    EXPECT_FALSE(w.targetShown());

    // The same data point twice (a second reprocessing without a clear): the first slot.
    w.PlotClassPoint(-4, -4, 4, 0, false);
    w.TargetBox(4);
    EXPECT_EQ(w.targetAt().x, 7000);
}

TEST(ClassChart, CutoffsDrawnWithTheMouse) {
    ChartRig rig;
    frmClassification w(rig.settings, rig.services());
    w.showAdminFrames(true);
    w.resize(1000, 700);
    w.show();
    QWidget* chart = w.picClass();

    // "X": the right button at x 2500 sets -2.50 and the side "Right".
    rig.settings.select(S, "optCutX", 0);
    QTest::mouseClick(w.findChild<QPushButton*>("cmdCutoff_XY(1)"), Qt::LeftButton);
    EXPECT_TRUE(w.CutDrawArmed());
    EXPECT_TRUE(rig.settings.checked(S, "chkCutoffX"));
    EXPECT_FALSE(rig.settings.checked(S, "chkCutoffY"));
    QTest::mousePress(chart, Qt::RightButton, {}, px(2500, 3000));
    EXPECT_TRUE(w.cutoffShown());
    EXPECT_EQ(w.cutoffPreview().first, (analysis::ChartRect{2500, 0, 10000, 10000}));
    QTest::mouseRelease(chart, Qt::RightButton, {}, px(2500, 3000));
    EXPECT_EQ(rig.settings.text(S, "txtCutoff_X"), "-2.50");
    EXPECT_TRUE(rig.settings.selected(S, "optCutX", 1));
    EXPECT_EQ(w.findChild<QLineEdit*>("txtCutoff_X")->text(), "-2.50");
    EXPECT_TRUE(w.findChild<QRadioButton*>("optCutX(1)")->isChecked());
    EXPECT_FALSE(w.CutDrawArmed());
    EXPECT_FALSE(w.cutoffShown());
    EXPECT_FALSE(w.linesShown().vertical);
    EXPECT_EQ(rig.shown.size(), 0u);  // the armed release is no click on a point

    // "XY" with the right button: the X side Right, the Y side Below whatever the button.
    rig.settings.select(S, "optCutY", 1);
    QTest::mouseClick(w.findChild<QPushButton*>("cmdCutoff_XY(0)"), Qt::LeftButton);
    EXPECT_TRUE(rig.settings.checked(S, "chkCutoffY"));
    QTest::mousePress(chart, Qt::RightButton, {}, px(7500, 2500));
    QTest::mouseRelease(chart, Qt::RightButton, {}, px(7500, 2500));
    EXPECT_EQ(rig.settings.text(S, "txtCutoff_X"), "2.50");
    EXPECT_TRUE(rig.settings.selected(S, "optCutX", 1));
    EXPECT_EQ(rig.settings.text(S, "txtCutoff_Y"), "2.50");
    EXPECT_TRUE(rig.settings.selected(S, "optCutY", 0));

    // "Y" with the right button: Above.
    QTest::mouseClick(w.findChild<QPushButton*>("cmdCutoff_XY(2)"), Qt::LeftButton);
    QTest::mousePress(chart, Qt::RightButton, {}, px(5000, 7500));
    QTest::mouseRelease(chart, Qt::RightButton, {}, px(5000, 7500));
    EXPECT_EQ(rig.settings.text(S, "txtCutoff_Y"), "-2.50");
    EXPECT_TRUE(rig.settings.selected(S, "optCutY", 1));
}

TEST(ClassChart, CutoffPreviewRectangles) {
    using analysis::ChartRect;
    const analysis::CutoffLines both{true, true}, xOnly{true, false}, yOnly{false, true};
    // And: X band by Y band.
    EXPECT_EQ(analysis::DrawCutoffs(true, 3000, 4000, both, false).first, (ChartRect{0, 4000, 3000, 10000}));
    EXPECT_FALSE(analysis::DrawCutoffs(true, 3000, 4000, both, false).second);
    // Or: the X band above the line, and the full width below it.
    const auto orPreview = analysis::DrawCutoffs(false, 3000, 4000, both, true);
    EXPECT_EQ(orPreview.first, (ChartRect{3000, 0, 10000, 4000}));
    ASSERT_TRUE(orPreview.second);
    EXPECT_EQ(*orPreview.second, (ChartRect{0, 4000, 10000, 10000}));
    // Single lines.
    EXPECT_EQ(analysis::DrawCutoffs(true, 3000, 4000, xOnly, true).first, (ChartRect{0, 0, 3000, 10000}));
    EXPECT_EQ(analysis::DrawCutoffs(false, 3000, 4000, yOnly, false).first, (ChartRect{0, 0, 10000, 4000}));
}

TEST(ClassChart, JpgBesideTheLog) {
    testsupport::TempDir dir;
    ChartRig rig;
    frmClassification w(rig.settings, rig.services());
    w.showLogTitle("ZN_001");
    w.PlotClassPoint(1, 1, 0, 0x00FF00, false);

    EXPECT_EQ(w.cmdPrint_Click(0), "");  // no loaded log: nothing
    rig.logPath = dir.file("ZN_001.clr.raw.bin");
    EXPECT_EQ(analysis::ChartJpgName(rig.logPath, 0), dir.file("ZN_001.clr.cls.jpg"));
    EXPECT_EQ(analysis::ChartJpgName(dir.file("a.lif.raw.bin"), 9), dir.file("a.lif.clstemp.jpg"));
    { std::ofstream(dir.file("ZN_001.clr.cls.jpg")) << "old"; }
    ASSERT_EQ(w.cmdPrint_Click(0), dir.file("ZN_001.clr.cls.jpg"));
    QImage jpg(QString::fromStdString(dir.file("ZN_001.clr.cls.jpg")));
    ASSERT_FALSE(jpg.isNull());
    EXPECT_EQ(jpg.size(), QSize(668, 668));
    // The title is printed into the chart's picture: dark pixels at the label's place.
    int dark = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) dark += qGray(w.chartImage().pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 10);
    EXPECT_TRUE(rig.prompter.messages().empty());
}

TEST(ClassChart, BackgroundPictureOrWhite) {
    ChartRig rig;
    const std::string blank = std::string(RYN_PROGRAM_DATA_DIR) + "/lib/Classify blank.bmp";
    frmClassification w(rig.settings, rig.services(blank));
    const QImage& img = w.chartImage();
    EXPECT_LT(qGray(img.pixel(300, 67)), 250);   // a grid line at 1000 units
    EXPECT_EQ(img.pixelColor(300, 100), QColor(Qt::white));
    frmClassification missing(rig.settings, rig.services("/nonexistent/Classify blank.bmp"));
    EXPECT_EQ(missing.chartImage().pixelColor(300, 67), QColor(Qt::white));
}

TEST(ClassChart, CoefficientBoxesFollowTheMode) {
    ChartRig rig;
    frmClassification w(rig.settings, rig.services());
    w.showAdminFrames(true);
    w.optMode_Click(0);
    EXPECT_EQ(w.txtCx(0)->text(), "-7");
    EXPECT_EQ(w.txtCy(0)->text(), "-0.25");
    EXPECT_TRUE(w.txtCx(0)->isReadOnly());
    w.optMode_Click(2);
    EXPECT_FALSE(w.txtCx(0)->isReadOnly());
    EXPECT_EQ(w.txtCy(0)->text(), "0.7");
    w.txtCx(4)->setText("1.5x");
    w.cmdApplyValues_Click(0);
    EXPECT_FLOAT_EQ(w.classification().CustomX[4], 1.5f);
    w.cmdApplyValues_Click(1);
    EXPECT_FLOAT_EQ(w.classification().CustomX[4], 0.0f);
    EXPECT_EQ(w.txtCx(4)->text(), "0");
    // Reload Data applies the boxes and asks for the reload.
    w.txtCy(4)->setText("-4");
    w.cmdRefresh_Click();
    EXPECT_FLOAT_EQ(w.classification().CustomY[4], -4.0f);
    EXPECT_EQ(rig.reloads, 1);
    // As Acquired shows the preset of the log's mode.
    w.classification().LogMode = 1;
    w.optMode_Click(3);
    EXPECT_EQ(w.txtCx(1)->text(), "-10");
    EXPECT_EQ(w.txtCy(1)->text(), "0.9");
}

// A reprocessing of a log of 10,001 points through the host, as the log reader drives it.
TEST(ClassChart, EveryPointOfALongLogIsCharted) {
    ChartRig rig;
    QWidget owner;
    analysis::ClassificationHost host(rig.settings, rig.services(), &owner);
    EXPECT_FALSE(host.visible());
    host.open(0);
    ASSERT_TRUE(host.visible());
    constexpr std::int32_t n = 10001;
    std::vector<bool> cut(n, false);
    host.MyClear("LONG");
    for (std::int32_t i = 0; i < n; ++i) {
        host.MyMode(0);
        const float a = 1.0f + static_cast<float>(i % 97) / 50.0f;
        host.MyClassify({a, 1, 1, 1}, {2, 2, 2, 2}, 2, 10, i, 0x808080, cut);
    }
    const auto& table = host.existing()->ChartPoints();
    ASSERT_EQ(table.count(), n);
    EXPECT_EQ(table.slot(n).index, n - 1);
    host.TargetBox(n - 1);
    EXPECT_TRUE(host.existing()->targetShown());
    EXPECT_EQ(host.existing()->targetAt().index, n - 1);
    // The next reprocessing starts from an empty table.
    host.MyClear("LONG");
    EXPECT_EQ(table.count(), 0);
    host.open(2);
    EXPECT_FALSE(host.visible());
    EXPECT_NE(host.existing(), nullptr);  // hidden, not unloaded
}

TEST(ClassChart, ClosingUnloadsToDefaults) {
    ChartRig rig;
    QWidget owner;
    analysis::ClassificationHost host(rig.settings, rig.services(), &owner);
    host.open(1);
    frmClassification* w = host.existing();
    w->classification().CustomX[0] = 42;
    rig.settings.setText(S, "txtCutoff", "12");
    rig.settings.select(S, "optMode", 2);
    rig.settings.setChecked(S, "chkCutoffX", true);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.existing(), nullptr);
    EXPECT_FALSE(host.visible());
    EXPECT_EQ(rig.settings.text(S, "txtCutoff"), "0");
    EXPECT_TRUE(rig.settings.selected(S, "optMode", 3));
    EXPECT_FALSE(rig.settings.checked(S, "chkCutoffX"));
    host.open(0);
    EXPECT_FLOAT_EQ(host.existing()->classification().CustomX[0], -7.0f);
    EXPECT_EQ(host.existing()->findChild<QLineEdit*>("txtCutoff")->text(), "0");
}

}  // namespace
