// Windows an operator reaches from the menus of the running program: the colour
// calculator in colour mode, the wavelength series under "/W", and the file
// utilities' log tools, which colour mode leaves unavailable.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/control_panel/tab_logic.h"
#include "app/field_checks/frm_wtm.h"
#include "app/main_window/frm_a.h"
#include "app/options/frm_color_conv.h"
#include "support/absent_port.h"
#include "utilities/frm_file_utilities.h"

namespace {

struct Running : apptest::MainRig {
    explicit Running(std::vector<std::string> args) : MainRig(std::move(args)) {
        // Serial ports lead nowhere: the monochromator does not answer.
        ryn.hub().setDeviceResolver([](int) { return testsupport::absentPort(); });
        ryn.MyLoad("", false);
        settle();
    }
    ~Running() {
        ryn.tab().tmrUpdate.stop();
        ryn.tab().tmrDisplayTime.stop();
        ryn.tab().tmrDepthCheck.stop();
    }
    bool itemShown(const char* name) {
        QAction* a = ryn.window().action(name);
        return a != nullptr && a->isVisible() && a->isEnabled();
    }
    bool menuShown(const char* name) {
        QMenu* m = ryn.window().menu(name);
        return m != nullptr && m->menuAction()->isVisible() && m->menuAction()->isEnabled();
    }
    frmColorConv* colourWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<frmColorConv*>(w); c != nullptr && c->isVisible()) return c;
        return nullptr;
    }
    utilities::frmFileUtilities* fileUtilities() {
        return ryn.window().findChild<utilities::frmFileUtilities*>("frmFileUtilities", Qt::FindDirectChildrenOnly);
    }
};

TEST(ReachWindows, ColourModeOffersItsCalculatorAndOnlyTheGpsImportOfTheFileUtilities) {
    Running r({"/C", "/F"});
    ASSERT_TRUE(r.itemShown("mnuUtil_ColorConv"));
    ASSERT_TRUE(r.ryn.menu().trigger("mnuUtil_ColorConv"));
    frmColorConv* calc = r.colourWindow();
    ASSERT_NE(calc, nullptr);
    EXPECT_TRUE(calc->isWindow());
    EXPECT_EQ(calc->windowTitle(), "Color Conversion");
    // It opens on the colour of X, Y, Z = 8, 7, 5, converted into the other notations.
    EXPECT_EQ(calc->txtXYZ[0]->text(), "8.00");
    EXPECT_NE(calc->txtRGB[0]->text(), "0");
    calc->close();
    QCoreApplication::processEvents();

    ASSERT_TRUE(r.ryn.menu().trigger("mnuUtil_GPS"));
    utilities::frmFileUtilities* fu = r.fileUtilities();
    ASSERT_NE(fu, nullptr);
    for (int t = 0; t <= 6; ++t) EXPECT_FALSE(fu->SSTab1->isTabEnabled(t)) << "tab " << t;
    EXPECT_TRUE(fu->SSTab1->isTabEnabled(7));
    EXPECT_EQ(fu->SSTab1->currentIndex(), 7);
    fu->close();
}

TEST(ReachWindows, FluorescenceModeHidesTheCalculatorAndKeepsEveryFileUtility) {
    Running r({"/F"});
    EXPECT_FALSE(r.ryn.window().action("mnuUtil_ColorConv")->isVisible());
    ASSERT_TRUE(r.ryn.menu().trigger("mnuUtil_Summary"));
    utilities::frmFileUtilities* fu = r.fileUtilities();
    ASSERT_NE(fu, nullptr);
    for (int t = 0; t < fu->SSTab1->count(); ++t) EXPECT_TRUE(fu->SSTab1->isTabEnabled(t)) << "tab " << t;
    EXPECT_EQ(fu->SSTab1->currentIndex(), 1);
    fu->close();
}

TEST(ReachWindows, TheWavelengthSwitchOpensTheSeriesWindowAndItsMenu) {
    {
        Running r({"/W"});
        auto* wtm = r.ryn.window().findChild<app::frmWTM*>("frmWTM");
        ASSERT_NE(wtm, nullptr);
        EXPECT_TRUE(wtm->isVisible());
        // Over the command window, from the top of its LIF frame down, every control whole.
        const QRect command = r.ryn.commandWindow().geometry();
        const QWidget* lif = r.ryn.commandWindow().findChild<QWidget*>("fraLIF");
        ASSERT_NE(lif, nullptr);
        EXPECT_EQ(wtm->geometry().topLeft(), command.topLeft() + QPoint(0, lif->y()));
        EXPECT_EQ(wtm->width(), command.width());
        EXPECT_GE(wtm->geometry().bottom(), command.bottom());
        for (const QWidget* c : wtm->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (c->isVisibleTo(wtm)) {
                EXPECT_TRUE(wtm->rect().contains(c->geometry())) << c->objectName().toStdString();
            }
        }
        // The settings panel collapsed (F12): the command window moves left, the series window with it.
        r.ryn.menu().trigger("mnuWin_Toggle");
        r.settle();
        ASSERT_NE(r.ryn.commandWindow().geometry().left(), command.left());
        EXPECT_EQ(wtm->geometry().topLeft(), r.ryn.commandWindow().geometry().topLeft() + QPoint(0, lif->y()));
        EXPECT_TRUE(r.menuShown("mnuWTM"));
        // The monochromator did not answer: Record waits, Reconnect tries again.
        EXPECT_FALSE(wtm->cmdRecordLog(0)->isEnabled());
        EXPECT_TRUE(r.itemShown("mnuWTM_Connect"));
        EXPECT_TRUE(r.ryn.menu().trigger("mnuWTM_Connect"));
        EXPECT_FALSE(wtm->cmdRecordLog(0)->isEnabled());
    }
    // A viewer run and an ordinary acquisition run have neither.
    for (const auto& args : {std::vector<std::string>{"/W", "/F"}, std::vector<std::string>{}}) {
        Running r(args);
        EXPECT_EQ(r.ryn.window().findChild<app::frmWTM*>("frmWTM"), nullptr);
        EXPECT_FALSE(r.menuShown("mnuWTM"));
    }
}

}  // namespace
