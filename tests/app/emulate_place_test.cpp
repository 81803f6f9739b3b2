// Where the Emulate window goes when a push starts: its frame, title bar included, inside the main
// window and the screen, over the disabled JPG button, clear of the Record and End buttons and the
// live read-outs; and it is shown once, at the push's start, never shown and hidden before.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWindow>

#include "app/app_rig.h"
#include "app/control_panel/panels_bind.h"
#include "app/main_window/frm_a.h"
#include "app/recording/frm_emulate.h"

#include <vector>

namespace {

// The command window's buttons as they lie on screen: End on Record's place, JPG 56 px below it.
struct Case {
    const char* what;
    QSize frame;  // the window's outer size: a tall title bar of 35 px over its client area
    QRect anchor;
    QRect room;
    std::vector<QRect> keepClear;
    bool overAnchor;  // whether the frame can lie just over the anchor
};

TEST(EmulatePlace, TheFrameLiesInsideTheMainWindowAndTheScreenClearOfTheButtonsThePushNeeds) {
    const QSize frame(176, 82 + 35 + 1);
    const std::vector<Case> cases = {
        {"LIF on 1366 x 768: over JPG, its title bar below End", frame, QRect(591, 222, 79, 49),
         QRect(164, 30, 1024, 715), {QRect(591, 166, 79, 49), QRect(591, 62, 64, 28)}, true},
        {"oxygen on 1024 x 768, JPG near the screen's foot", frame, QRect(850, 707, 79, 49), QRect(0, 0, 1024, 768),
         {QRect(850, 651, 79, 49)}, false},
        {"HD on 1366 x 768, JPG right of the main window", frame, QRect(1300, 200, 79, 49),
         QRect(171, 26, 1024, 715), {QRect(1200, 144, 79, 49)}, false},
        {"a row of read-outs under JPG: below them", frame, QRect(380, 172, 70, 25), QRect(0, 0, 1024, 768),
         {QRect(232, 172, 70, 25), QRect(360, 222, 58, 22), QRect(430, 222, 75, 22)}, false},
        {"a main window too small: its top left corner", QSize(1200, 800), QRect(591, 222, 79, 49),
         QRect(0, 0, 1024, 715), {QRect(591, 166, 79, 49)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect r = app::emulateFramePlace(c.frame, c.anchor, c.room, c.keepClear);
        EXPECT_EQ(r.size(), c.frame);
        if (c.frame.width() <= c.room.width() && c.frame.height() <= c.room.height()) {
            EXPECT_TRUE(c.room.contains(r)) << r.x() << "," << r.y();
            for (const QRect& k : c.keepClear) EXPECT_FALSE(r.intersects(k)) << k.x() << "," << k.y();
        } else {
            EXPECT_EQ(r.topLeft(), c.room.topLeft());
        }
        if (c.overAnchor) {
            EXPECT_EQ(r.topLeft(), c.anchor.topLeft());
        }
    }
}

// Loaded at the log's start, the window is placed but not shown: it is shown once, by the push.
TEST(EmulatePlace, LoadedHiddenAndPlacedBeforeItIsEverShown) {
    apptest::MainRig r(std::vector<std::string>{});
    r.ryn.MyLoad("", false);
    r.settle();
    app::frmEmulate* w = app::emulationWindow(r.ryn);
    ASSERT_NE(w, nullptr);
    QWidget& command = r.ryn.commandWindow();
    w->loadAndPlace(command, false);
    r.settle();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->testAttribute(Qt::WA_WState_Created)) << "shown and hidden at its loading";
    QWidget* jpg = command.findChild<QWidget*>("cmdPrint(0)");
    ASSERT_NE(jpg, nullptr);
    w->showEmulation();
    r.settle();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isWindow());
    // Offscreen windows have no frame: the window's corner is JPG's.
    EXPECT_EQ(w->frameGeometry().topLeft(), jpg->mapToGlobal(QPoint(0, 0)));
    QWidget* end = command.findChild<QWidget*>("cmdRecordLog(1)");
    ASSERT_NE(end, nullptr);
    EXPECT_FALSE(w->frameGeometry().intersects(QRect(end->mapToGlobal(QPoint(0, 0)), end->size())));
    EXPECT_TRUE(QRect(r.ryn.window().mapToGlobal(QPoint(0, 0)), r.ryn.window().size()).contains(w->frameGeometry()));
    // The next push: put away, placed again in the same place.
    w->hide();
    w->loadAndPlace(command, false);
    w->showEmulation();
    r.settle();
    EXPECT_EQ(w->frameGeometry().topLeft(), jpg->mapToGlobal(QPoint(0, 0)));
}

}  // namespace
