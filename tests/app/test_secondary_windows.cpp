// The secondary plot windows beside the main log with the example log open:
// the cursor's marks and value label on the shown window after a pick, the
// chooser closing when the operator clicks elsewhere or moves the focus away,
// and the total-flow box at the bottom right of the rate plot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include "app/app_rig.h"
#include "app/application.h"
#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/point_table.h"
#include "display/cursor/depth_cursor.h"
#include "display/plots/secondary_plot_window.h"
#include "display/windows/frm_fvd.h"

namespace {

struct ExampleRig : apptest::MainRig {
    ExampleRig() {
        ryn.MyLoad(apptest::kExampleLog, false);
        settle();
    }
};

TEST(SecondaryWindows, PickShowsTheMarksAndValueOnTheShownWindow) {
    ExampleRig r;
    display::SecondaryPlotWindow& rate = r.ryn.secondaryWindow(display::kRateWindow);
    ASSERT_TRUE(rate.isVisible());
    // A point pick: the line and the label (with the rate at that point) on the rate window.
    r.ryn.cursor().showIndex(100, 100, false);
    r.settle();
    QLabel* label = rate.marks().lblXY(1);
    EXPECT_TRUE(label->isVisibleTo(&rate));
    EXPECT_TRUE(rate.marks().lineXY(1)->isVisibleTo(&rate));
    EXPECT_TRUE(rate.marks().sqXY(1)->isVisibleTo(&rate));
    EXPECT_EQ(label->text().left(1), QStringLiteral(" "));
    EXPECT_EQ(label->text().size(), 7);
    // The line stands at the same height on the rate window as on the main log.
    display::frmFVD& fvd = r.ryn.fvdWindow();
    const QWidget* mainLine = fvd.findChildren<QFrame*>("lineXY").at(1);
    ASSERT_TRUE(mainLine->isVisibleTo(&fvd));
    EXPECT_NEAR(rate.marks().lineXY(1)->y() / double(rate.picPlot().height()),
                mainLine->y() / double(fvd.picPlot().height()), 0.02);
    // A range: the top is a bare line, the label reads "a" and the mean.
    r.ryn.cursor().showIndex(100, 120, true);
    r.settle();
    EXPECT_TRUE(rate.marks().lineXY(0)->isVisibleTo(&rate));
    EXPECT_FALSE(rate.marks().lblXY(0)->isVisibleTo(&rate));
    EXPECT_EQ(label->text().left(1), QStringLiteral("a"));
    EXPECT_TRUE(label->isVisibleTo(&rate));
}

TEST(SecondaryWindows, ConductivityPassWritesTheConductivityWindowsLabel) {
    ExampleRig r;
    // The example log with a conductivity column.
    auto& table = r.ryn.hub().arrays.gDataTable;
    if (table.itemCount() < 5) {
        core::PointTable<float> wider(5, table.pointCount());
        for (std::int32_t p = 0; p < table.pointCount(); ++p) {
            for (std::int32_t i = 0; i < table.itemCount(); ++i) wider(i, p) = table(i, p);
            wider(4, p) = 10.0f + 0.5f * static_cast<float>(p);
        }
        table = std::move(wider);
    }
    r.ryn.hub().modes.gCondOn = true;
    display::SecondaryPlotWindow& cond = r.ryn.secondaryWindow(display::kCondWindow);
    // Every window has its plot height, shown or not, so a pick places marks on all of them.
    EXPECT_GT(r.ryn.cursor().marks[display::kMarkCond].plotHeight, 0);
    const double h = r.ryn.cursor().marks[display::kMarkFVD].plotHeight;
    int mode = 0;
    r.ryn.cursor().PlotMouse_Pick(static_cast<float>(h / 2), static_cast<float>(h / 2), mode, false, true);
    r.settle();
    EXPECT_TRUE(cond.marks().lblXY(1)->isVisibleTo(&cond));
    EXPECT_EQ(cond.marks().lblXY(1)->text().size(), 7);  // "00000.0"
    EXPECT_TRUE(cond.marks().lineXY(1)->isVisibleTo(&cond));
}

TEST(SecondaryWindows, OpenChooserClosesWhenTheOperatorGoesElsewhere) {
    ExampleRig r;
    r.ryn.window().activateWindow();
    display::SecondaryPlotWindow& rate = r.ryn.secondaryWindow(display::kRateWindow);
    auto* list = rate.findChild<QListWidget*>("lstSecondaryPlot");
    auto* arrow = rate.findChild<QToolButton*>("imgArrow_0");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(arrow, nullptr);
    auto open = [&] {
        QTest::mouseClick(arrow, Qt::LeftButton);
        r.settle();
        return list->isVisible();
    };
    // A click on another window closes it.
    ASSERT_TRUE(open());
    QTest::mousePress(&r.ryn.fvdWindow(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&r.ryn.fvdWindow(), Qt::LeftButton, {}, QPoint(5, 5));
    r.settle();
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(arrow->isVisible());
    // So does the focus going to another control (the keyboard).
    ASSERT_TRUE(open());
    r.ryn.fvdWindow().picPlot().setFocus();
    r.settle();
    EXPECT_FALSE(list->isVisible());
    // A click inside the list keeps it open until an entry is picked.
    ASSERT_TRUE(open());
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    r.settle();
    EXPECT_TRUE(list->isVisible());
}

TEST(SecondaryWindows, TotalFlowSitsAtTheBottomRightOfTheRatePlot) {
    ExampleRig r;
    display::SecondaryPlotWindow& rate = r.ryn.secondaryWindow(display::kRateWindow);
    rate.showPresFlowFrames(true, "1.250 L");
    auto* box = rate.findChild<QWidget*>("fraTotalFlow");
    ASSERT_NE(box, nullptr);
    const QRect plot = rate.picPlot().geometry();
    const QRect g = box->geometry();
    EXPECT_TRUE(plot.contains(g)) << g.x() << "," << g.y();
    EXPECT_EQ(g.right(), plot.right());
    EXPECT_GT(g.top(), plot.center().y());
    EXPECT_LE(plot.bottom() - g.bottom(), 4);
}

}  // namespace
