// "HD Control" and the control panel's Hardware tab on the screen the program runs on (the "screens"
// runs of this program give laptops' screens at their usual scales, 1920 x 1080 at 200 % among them;
// 1024 x 768 is the smallest screen the program is made for): HD Control opens whole within the
// screen's free area and every one of its controls is in view or brought there by its scroll bar;
// on a screen of 1024 x 768 or more at 100 % it needs no scrolling at all. In HD mode the Hardware
// tab shows its "HD" button without scrolling.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <string>
#include <vector>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/control_panel/frm_hd.h"
#include "app/control_panel/frm_tab.h"
#include "display/windows/window_fit.h"
#include "support/absent_port.h"

namespace {

QRect freeArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The part of control that can be seen in window: its rectangle clipped by every widget it lies in.
QRect seenPart(const QWidget* control, const QWidget* window) {
    QRect seen(control->mapTo(window, QPoint(0, 0)), control->size());
    for (const QWidget* p = control->parentWidget(); p != nullptr; p = p->parentWidget()) {
        seen &= p == window ? p->rect() : QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (p == window) break;
    }
    return seen;
}

bool seenWhole(const QWidget* control, const QWidget* window) {
    return seenPart(control, window) == QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

std::vector<QWidget*> controlsOf(QWidget* window) {
    std::vector<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisibleTo(window) && !w->isWindow() &&
            (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QGroupBox*>(w) ||
             qobject_cast<QLabel*>(w) || qobject_cast<QPlainTextEdit*>(w)))
            out.push_back(w);
    return out;
}

std::string where(const QWidget* c, const QWidget* window) {
    const QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
    return c->objectName().toStdString() + " (" + c->metaObject()->className() + ") at " + std::to_string(r.x()) +
           "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height()) +
           " in " + std::to_string(window->width()) + "x" + std::to_string(window->height());
}

}  // namespace

TEST(ScreenFit, HdControlOpensWholeAndReachesEveryControl) {
    apptest::MainRig r({"/F", "/H"});
    r.ryn.hub().setDeviceResolver([](int) { return testsupport::absentPort(); });
    r.ryn.MyLoad("", false);
    r.settle();
    auto* hdButton = qobject_cast<QAbstractButton*>(r.ryn.tabWindow().control("cmdCommHD"));
    ASSERT_NE(hdButton, nullptr);
    hdButton->click();
    r.settle();
    app::frmHD& hd = r.ryn.hdWindow();
    ASSERT_TRUE(hd.isVisible());

    // Frame and all within the screen's free area.
    const QRect free = freeArea();
    const QRect outer(hd.pos(), hd.size() + QSize(display::kFrameWidth, display::kFrameHeight));
    EXPECT_TRUE(free.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                      << outer.height() << " on " << free.width() << "x" << free.height();

    auto* scroll = hd.findChild<QScrollArea*>("scrollContent");
    ASSERT_NE(scroll, nullptr);
    const bool roomy = free.width() >= display::kSmallScreenWidth && free.height() >= display::kSmallScreenHeight - 40;
    std::vector<std::string> hidden, unreached;
    for (QWidget* c : controlsOf(&hd)) {
        if (!seenWhole(c, &hd)) hidden.push_back(where(c, &hd));
        const QRect rc(c->mapTo(scroll->widget(), QPoint(0, 0)), c->size());
        scroll->ensureVisible(rc.center().x(), rc.center().y(), rc.width() / 2 + 1, rc.height() / 2 + 1);
        QCoreApplication::processEvents();
        if (!seenWhole(c, &hd)) unreached.push_back(where(c, &hd));
    }
    EXPECT_EQ(unreached, std::vector<std::string>{});
    if (roomy) {
        EXPECT_EQ(hidden, std::vector<std::string>{}) << "scrolling needed on a screen of 1024 x 768 or more";
    }
    // The command line and its Send at least are in view when the window opens.
    scroll->verticalScrollBar()->setValue(0);
    scroll->horizontalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(seenWhole(hd.cmdDS_Set(), &hd)) << where(hd.cmdDS_Set(), &hd);
}

TEST(ScreenFit, HardwareTabShowsTheHdButtonWithoutScrolling) {
    apptest::MainRig r({"/F", "/H"});
    r.ryn.hub().setDeviceResolver([](int) { return testsupport::absentPort(); });
    r.ryn.MyLoad("", false);
    r.settle();
    auto* tabs = r.ryn.window().findChild<QTabWidget*>("SSTab1");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(5);
    r.settle();
    QWidget* hd = r.ryn.tabWindow().control("cmdCommHD");
    ASSERT_NE(hd, nullptr);
    ASSERT_TRUE(hd->isVisibleTo(&r.ryn.window()));
    EXPECT_TRUE(seenWhole(hd, &r.ryn.window())) << where(hd, &r.ryn.window());
}
