// The main log's plot with the example log: Enter captures a callout only when
// it was pressed on the plot (the release of the Enter that closed a message
// box does not), and the cursor labels' drags: inside the window they move the
// pick, out of the window the range-top label's drag ends and the point label
// travels on as the waves icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/app_rig.h"
#include "app/application.h"
#include "display/callouts/callouts.h"
#include "display/cursor/depth_cursor.h"
#include "display/cursor/pick_state.h"
#include "display/windows/frm_fvd.h"
#include "support/temp_dir.h"
#include "utilities/frm_file_utilities.h"

namespace {

struct ExampleRig : apptest::MainRig {
    ExampleRig() {
        ryn.MyLoad(apptest::kExampleLog, false);
        settle();
        ryn.cursor().showIndex(100, 100, false);
        settle();
    }
    const std::string& slot0() { return ryn.callouts().slotViews[0].caption; }
    QWidget& plot() { return ryn.fvdWindow().picPlot(); }
};

TEST(MainLogKeys, EnterCapturesOnlyWhenPressedOnThePlot) {
    ExampleRig r;
    ASSERT_EQ(r.slot0(), "Callout 1");
    // The release of an Enter whose press closed a message box.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&r.plot(), &release);
    r.settle();
    EXPECT_EQ(r.slot0(), "Callout 1");
    // Enter pressed and let go on the plot.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&r.plot(), &press);
    QKeyEvent release2(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&r.plot(), &release2);
    r.settle();
    EXPECT_NE(r.slot0(), "Callout 1");
}

// A stitched log opens itself without a plot scheme: the callouts of the log shown before go.
TEST(MainLogKeys, AStitchedLogShownKeepsNoCalloutOfTheLogBefore) {
    ExampleRig r;
    int shift = 0;
    r.ryn.callouts().Callout_Capture(0, shift);
    r.settle();
    ASSERT_NE(r.slot0(), "Callout 1");
    testsupport::TempDir dir;
    const std::string a = dir.file("A.lif.raw.bin"), b = dir.file("B.lif.raw.bin");
    std::filesystem::copy_file(apptest::kExampleLog, a);
    std::filesystem::copy_file(apptest::kExampleLog, b);
    r.ryn.menu().trigger("mnuUtil_Stitch");
    auto* w = r.ryn.window().findChild<utilities::frmFileUtilities*>();
    ASSERT_NE(w, nullptr);
    w->txtFileName_Stitch[0]->setText(QString::fromStdString(a));
    w->txtFileName_Stitch[1]->setText(QString::fromStdString(b));
    w->cmdOutput[15]->click();
    r.settle();
    EXPECT_EQ(r.ryn.hub().cData().File_FullPath(), dir.file("A_B.lif.raw.bin"));
    EXPECT_EQ(r.slot0(), "Callout 1");
    EXPECT_EQ(r.ryn.hub().cData().Callout_Range(0, 0), 0.0f);
}

TEST(MainLogKeys, LabelDragsMoveThePickInsideAndLeaveAsTheWaveIcon) {
    ExampleRig r;
    display::frmFVD& fvd = r.ryn.fvdWindow();
    int drags = 0;
    bool waveIcon = false;
    fvd.runDrag = [&](QDrag& d) {
        ++drags;
        waveIcon = !d.pixmap().isNull();
    };
    r.ryn.cursor().showIndex(80, 120, true);  // a range: both labels shown
    r.settle();
    QLabel* top = fvd.marks().lblXY(0);
    QLabel* point = fvd.marks().lblXY(1);
    ASSERT_TRUE(top->isVisibleTo(&fvd));
    ASSERT_TRUE(point->isVisibleTo(&fvd));
    const QPoint outside = top->mapFrom(&fvd, QPoint(fvd.width() + 40, 10));

    // The range top dragged out of the window: the drag ends there, nothing leaves, the pick stays.
    const auto range = r.ryn.pick().gCursorRange;
    QTest::mousePress(top, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(top, outside);
    QTest::mouseRelease(top, Qt::LeftButton, {}, outside);
    r.settle();
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(r.ryn.pick().gCursorRange, range);

    // The point label dragged out of the window goes on as a drag with the waves icon.
    QTest::mousePress(point, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(point, point->mapFrom(&fvd, QPoint(fvd.width() + 40, 10)));
    r.settle();
    EXPECT_EQ(drags, 1);
    EXPECT_TRUE(waveIcon);

    // The point label let go lower on the plot: the cursor moves there (a point pick).
    const QPoint lower = point->mapFrom(&r.plot(), QPoint(20, r.plot().height() * 3 / 4));
    QTest::mousePress(point, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(point, lower);
    QTest::mouseRelease(point, Qt::LeftButton, {}, lower);
    r.settle();
    EXPECT_EQ(drags, 1);
    EXPECT_GT(r.ryn.pick().gCursorRange[1], range[1]);
}

}  // namespace
