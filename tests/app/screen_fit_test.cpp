// Every window opens within the free area of its screen, whatever the screen's scale: the main
// window, File Utilities and the graph screen on a laptop's screen at 125 % or 150 % (the "screens"
// runs of this program: RYN_TEST_SCREEN and QT_SCALE_FACTOR) as on a desktop's.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "app/main_window/main_menu.h"
#include "display/windows/frm_wave.h"
#include "display/windows/window_fit.h"
#include "utilities/frm_file_utilities.h"

namespace {

QSize freeArea() { return QGuiApplication::primaryScreen()->availableGeometry().size(); }

// The window's client size with the room a frame takes, within the screen's free area.
void expectWithinScreen(const QWidget* w, const char* what) {
    const QSize free = freeArea();
    EXPECT_LE(w->width() + display::kFrameWidth, free.width()) << what;
    EXPECT_LE(w->height() + display::kFrameHeight, free.height()) << what;
}

// The window, frame and all, where it was put before its first showing.
void expectPlacedWithinScreen(const QWidget* w, const char* what) {
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(free.contains(QRect(w->pos(), w->size() + QSize(display::kFrameWidth, display::kFrameHeight))))
        << what << " at " << w->x() << "," << w->y();
}

// Whether the child lies whole inside the window's client area.
bool wholeInside(const QWidget* child, const QWidget* window) {
    const QRect r(child->mapTo(window, QPoint(0, 0)), child->size());
    return window->rect().contains(r);
}

TEST(ScreenFit, MainWindowOpensAtItsSizeAsFarAsTheScreenLeavesRoom) {
    apptest::MainRig r;
    r.ryn.MyLoad(apptest::kExampleLog, false);
    r.settle();
    QWidget& w = r.ryn.window();
    expectWithinScreen(&w, "main window");
    expectPlacedWithinScreen(&w, "main window");
    const QSize room = freeArea() - QSize(display::kFrameWidth, display::kFrameHeight);
    EXPECT_EQ(w.size(), QSize(1024, 715).boundedTo(room));
    // What the window shows is inside it: the panel's Apply button and the depth log's window.
    auto* tabs = r.ryn.window().findChild<QTabWidget*>("SSTab1");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(4);
    r.settle();
    QWidget* apply = r.ryn.window().findChild<QWidget*>("cmdRefresh");
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(apply->isVisible());
    // The panel's page scrolls where the window is short.
    for (QWidget* p = apply->parentWidget(); p != nullptr; p = p->parentWidget())
        if (auto* page = qobject_cast<QScrollArea*>(p)) {
            page->ensureWidgetVisible(apply, 0, 0);
            break;
        }
    r.settle();
    EXPECT_TRUE(wholeInside(apply, &w)) << "Apply";
    EXPECT_TRUE(wholeInside(&r.ryn.waveWindow(), &w)) << "waveform window";
}

TEST(ScreenFit, FileUtilitiesOpensWithinTheScreenAndScrollsToEveryControl) {
    apptest::MainRig r;
    r.ryn.MyLoad("", false);
    r.settle();
    r.ryn.openers.open("frmFileUtilities", 0);
    r.settle();
    QWidget* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("frmFileUtilities") && top->isVisible()) w = top;
    ASSERT_NE(w, nullptr);
    expectWithinScreen(w, "File Utilities");
    // The instructions frame at the bottom is reached by scrolling when the window is shorter.
    auto* scroll = w->findChild<QScrollArea*>("scrollContent");
    ASSERT_NE(scroll, nullptr);
    auto* help = w->findChild<QGroupBox*>("Frame10");
    ASSERT_NE(help, nullptr);
    scroll->ensureWidgetVisible(help, 0, 0);
    r.settle();
    const QRect shown(help->mapTo(scroll->viewport(), QPoint(0, 0)), help->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown.bottomLeft())) << "Instructions' bottom";
    // Where the screen has room, the window is its design size, with no scroll bar.
    if (freeArea().height() >= 800) {
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    }
}

TEST(ScreenFit, GraphScreenOpensWithinTheScreen) {
    apptest::MainRig r;
    r.ryn.MyLoad(apptest::kExampleLog, false);
    r.settle();
    r.ryn.menu().trigger("mnuWin_Graphs");
    r.settle();
    ASSERT_NE(r.ryn.graphs(), nullptr);
    expectWithinScreen(r.ryn.graphs(), "graph screen");
    expectPlacedWithinScreen(r.ryn.graphs(), "graph screen");
}

}  // namespace
