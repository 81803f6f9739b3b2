// The secondary plot windows beside the main log with the example log open:
// the cursor's marks and value label on the shown window after a pick, the
// chooser closing when the operator clicks elsewhere or moves the focus away,
// picks in the chooser as the display server delivers them, and the total-flow
// box at the bottom right of the rate plot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/app_rig.h"
#include "app/dravlin_log.h"
#include "app/application.h"
#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/point_table.h"
#include "display/cursor/depth_cursor.h"
#include "display/draw/canvas.h"
#include "display/plots/secondary_plot_window.h"
#include "display/windows/frm_fvd.h"
#include "support/printed_ink.h"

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

// Picks as a display server delivers them: every press, release and key goes to the top-level
// window (QTest on its QWindow), which hands it on to the widget under the pointer or with the focus.
TEST(SecondaryWindows, ChooserPicksThroughTheTopLevelWindowByClickAndByKeys) {
    ExampleRig r;
    auto& modes = r.ryn.hub().modes;
    modes.gProcessMode = core::kProcessDravlin;
    modes.gCondOn = true;
    r.ryn.secondaryPlots().SecondaryPlots_Init();  // five entries; Push Rate stays chosen
    r.ryn.tab().TabPanel_Toggle(1);  // the panel collapsed: the secondary window at the right edge
    r.settle();
    QWindow* top = r.ryn.window().windowHandle();
    ASSERT_NE(top, nullptr);
    auto at = [&](QWidget* w, QPoint p) { return w->mapTo(&r.ryn.window(), p); };
    auto list = [&](int own) {
        return r.ryn.secondaryWindow(own).findChild<QListWidget*>("lstSecondaryPlot");
    };
    auto open = [&](int own) {
        auto* arrow = r.ryn.secondaryWindow(own).findChild<QToolButton*>("imgArrow_0");
        QTest::mouseClick(top, Qt::LeftButton, {}, at(arrow, arrow->rect().center()));
        r.settle();
        return list(own)->isVisible();
    };
    auto shown = [&] {
        int visible = -1, count = 0;
        for (int i = 0; i < 5; ++i)
            if (r.ryn.secondaryWindow(i).isVisible()) visible = i, ++count;
        return count == 1 ? visible : -count;
    };
    ASSERT_EQ(shown(), display::kRateWindow);

    // Every entry is whole: as wide as its text and inside the list without a scroll bar.
    ASSERT_TRUE(open(display::kRateWindow));
    QListWidget* rateList = list(display::kRateWindow);
    ASSERT_EQ(rateList->count(), 5);
    const QFontMetrics fm(rateList->font());
    for (int i = 0; i < rateList->count(); ++i) {
        const QRect item = rateList->visualItemRect(rateList->item(i));
        EXPECT_TRUE(rateList->viewport()->rect().contains(item)) << i;
        EXPECT_GE(item.width(), fm.horizontalAdvance(rateList->item(i)->text())) << i;
    }

    // A click on "Fluorescence" shows the fluorescence window.
    QListWidgetItem* fluor = rateList->item(2);
    ASSERT_EQ(fluor->text(), QStringLiteral("Fluorescence"));
    QTest::mouseClick(top, Qt::LeftButton, {},
                      at(rateList->viewport(), rateList->visualItemRect(fluor).center()));
    r.settle();
    EXPECT_EQ(shown(), display::kFluorWindow);
    EXPECT_EQ(r.ryn.secondaryPlots().gSecondaryPlotChoice, 2);

    // Down and Return on the opened list (which marks the window's own entry) pick the next one.
    ASSERT_TRUE(open(display::kFluorWindow));
    QTest::keyClick(top, Qt::Key_Down);
    QTest::keyClick(top, Qt::Key_Return);
    r.settle();
    EXPECT_EQ(shown(), display::kScatterFluorWindow);
    EXPECT_EQ(r.ryn.secondaryPlots().gSecondaryPlotChoice, 3);

    // A click elsewhere in the window, and Escape, close the list without a pick.
    ASSERT_TRUE(open(display::kScatterFluorWindow));
    QTest::mouseClick(top, Qt::LeftButton, {}, at(&r.ryn.fvdWindow(), QPoint(5, 5)));
    r.settle();
    EXPECT_FALSE(list(display::kScatterFluorWindow)->isVisible());
    ASSERT_TRUE(open(display::kScatterFluorWindow));
    QTest::keyClick(top, Qt::Key_Escape);
    r.settle();
    EXPECT_FALSE(list(display::kScatterFluorWindow)->isVisible());
    EXPECT_EQ(shown(), display::kScatterFluorWindow);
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

// The rate window in its narrow column with the pressure and flow frames: every option, the heading
// and the total flow show their texts whole, and nothing lies over anything else.
TEST(SecondaryWindows, RateOptionsHeadingAndTotalFlowAreWholeInTheColumn) {
    ExampleRig r;
    display::SecondaryPlotWindow& rate = r.ryn.secondaryWindow(display::kRateWindow);
    rate.showPresFlowFrames(true, "1.250 L");
    r.settle();
    auto box = [&](QWidget* w) { return QRect(w->mapTo(&rate, QPoint(0, 0)), w->size()); };
    auto whole = [](QWidget* w, const QString& text) {
        return w->width() >= QFontMetrics(w->font()).horizontalAdvance(text);
    };
    std::vector<QRect> taken;
    for (int i = 0; i < 4; ++i) {
        auto* opt = rate.findChild<QRadioButton*>(QStringLiteral("optSecondaryPlot_%1").arg(i));
        ASSERT_NE(opt, nullptr);
        EXPECT_GE(opt->width(), opt->sizeHint().width()) << opt->text().toStdString();
        EXPECT_GE(opt->height(), opt->sizeHint().height()) << opt->text().toStdString();
        taken.push_back(box(opt));
    }
    // The heading of a pressure or flow choice (the example log has no such curves to choose).
    r.ryn.secondaryPlots().lblBanner = "Pres Dwn";
    r.ryn.secondaryPlots().lblBannerVisible = true;
    rate.syncFromModel();
    auto* banner = rate.findChild<QLabel*>("lblBanner");
    ASSERT_TRUE(banner->isVisibleTo(&rate));
    EXPECT_EQ(banner->text(), QStringLiteral("Pres Dwn"));
    EXPECT_TRUE(whole(banner, banner->text()));
    taken.push_back(box(banner));
    taken.push_back(box(rate.findChild<QToolButton*>("imgArrow_0")));
    auto* flow = rate.findChild<QWidget*>("fraTotalFlow");
    for (QLabel* l : flow->findChildren<QLabel*>())
        EXPECT_TRUE(whole(l, l->text())) << l->text().toStdString();
    taken.push_back(box(flow));
    for (size_t a = 0; a < taken.size(); ++a) {
        EXPECT_TRUE(rate.rect().contains(taken[a])) << a;
        for (size_t b = a + 1; b < taken.size(); ++b)
            EXPECT_FALSE(taken[a].intersects(taken[b])) << a << " " << b;
    }
}

// Sctr & Fluor with a Dravlin log, at its width beside the main log and narrower: each plot's value
// numbers stand under that plot, and no two come closer than three free pixels (within a scale or
// from the scatter scale to the fluorescence scale).
TEST(SecondaryWindowsLayout, ScatterAndFluorNumbersKeepApartAtEveryWidth) {
    ExampleRig r;
    apptest::makeDravlin(r.ryn);
    r.settle();
    display::SecondaryPlotWindow& sf = r.ryn.secondaryWindow(display::kScatterFluorWindow);
    ASSERT_TRUE(sf.isVisible());
    const int normal = sf.width();
    for (int width : {normal, 150, 110}) {
        sf.resize(width, sf.height());
        r.settle();
        std::vector<display::Canvas::PrintedText> printed;
        sf.canvas().printedTexts = &printed;
        r.ryn.Log_PlotAll();
        sf.canvas().printedTexts = nullptr;
        const QImage& img = sf.canvas().image();
        const double fx = double(sf.width()) / img.width();
        const std::string at = std::to_string(width) + " px wide";
        std::vector<std::pair<std::string, QRect>> numbers;
        std::array<int, 2> under{};
        for (const auto& t : printed) {
            const QRect g = testsupport::glyphInk(t);
            const QRect ink(QPoint(int(std::floor(g.left() * fx)), g.top()),
                            QPoint(int(std::ceil((g.right() + 1) * fx)) - 1, g.bottom()));
            if (ink.top() < sf.picPlot(0).geometry().bottom()) continue;  // not a value number
            numbers.emplace_back(t.text.toStdString(), ink);
            bool placed = false;
            for (int i = 0; i < 2; ++i) {
                const QRect plot = sf.picPlot(i).geometry();
                if (ink.left() >= plot.left() - 1 && ink.right() <= plot.right() + 1) ++under[i], placed = true;
            }
            EXPECT_TRUE(placed) << "\"" << t.text.toStdString() << "\" under neither plot at " << at;
        }
        for (int i = 0; i < 2; ++i) EXPECT_GE(under[i], width == normal ? 2 : 1) << "plot " << i << " at " << at;
        for (std::size_t i = 0; i < numbers.size(); ++i)
            for (std::size_t j = i + 1; j < numbers.size(); ++j)
                EXPECT_FALSE(numbers[i].second.adjusted(-3, 0, 3, 0).intersects(numbers[j].second))
                    << "\"" << numbers[i].first << "\" meets \"" << numbers[j].first << "\" at " << at;
    }
}

}  // namespace
