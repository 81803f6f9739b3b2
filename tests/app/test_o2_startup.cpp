// Oxygen mode at start-up: the sensor's reply line opens and the oxygen window
// stands over the command window with Record available; the WTM menu is put
// away, and the series window is reachable through the opener table.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "app/field_checks/frm_o2.h"
#include "core/desktop.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"
#include "instruments/io/serial_port.h"
#include "instruments/o2/cryn_o2.h"
#include "sim/o2_sim.h"

namespace {

TEST(O2Startup, OxygenModeShowsTheOxygenWindowOverTheCommandWindow) {
    std::filesystem::remove(modIni::OptionsPath());
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    sim::O2Sim sensor;
    app::Application ryn(prompter, desktop, app::parseCommandLine({"/F", "/O2"}));
    const QString device = sensor.slaveName();
    ryn.hub().cO2().port().setDeviceResolver([device](int) { return device; });
    ryn.applyStartSwitches();
    ryn.MyLoad("", false);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(ryn.hub().cO2().port().portOpen()) << prompter.lastMessage();
    auto* w = ryn.window().findChild<app::frmO2*>("frmO2");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->cmdRecordLog(0)->isEnabled());
    if (QMenu* m = ryn.window().menu("mnuWTM")) {
        EXPECT_FALSE(m->menuAction()->isVisible());
    }
    EXPECT_TRUE(ryn.openers.has("frmWTM"));
    EXPECT_TRUE(ryn.openers.has("WTM_Init"));
    // A reading reaches the command window's oxygen read-out through the window.
    w->logic().setTxtO2("19.80");
    auto* commandO2 = ryn.commandWindow().findChild<QLineEdit*>("txtO2");
    ASSERT_NE(commandO2, nullptr);
    EXPECT_EQ(commandO2->text(), "19.80");
}

// Lines and the frames that hold other controls.
bool decoration(const QWidget* w) { return w->metaObject() == &QFrame::staticMetaObject; }

// Every shown control of root: inside its parent, not over a sibling (Record and End share one place
// and only one shows), its text as high as its font and no wider than the control.
std::vector<std::string> notWhole(QWidget* root) {
    std::vector<std::string> out;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isVisibleTo(root) || w->isWindow()) continue;
        const std::string name = w->objectName().toStdString() + "/" + w->metaObject()->className();
        if (!w->parentWidget()->rect().contains(w->geometry())) out.push_back(name + " outside its parent");
        for (QWidget* other : all)
            if (other != w && other->parentWidget() == w->parentWidget() && other->isVisibleTo(root) &&
                w->geometry().intersects(other->geometry()) && !decoration(w) && !decoration(other))
                out.push_back(name + " over " + other->objectName().toStdString());
        const QFontMetrics fm(w->font());
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        if (auto* b = qobject_cast<QPushButton*>(w)) text = b->text();
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            text = e->text();
            if (e->contentsRect().height() < fm.height()) out.push_back(name + " lower than its text");
        }
        if (text.isEmpty()) continue;
        if (w->height() < fm.height()) out.push_back(name + " lower than its text");
        if (fm.horizontalAdvance(text) > w->width()) out.push_back(name + " narrower than \"" + text.toStdString() + "\"");
    }
    return out;
}

TEST(O2Startup, OxygenWindowAtTheStartSizeShowsEveryControlWholeOverTheCommandWindow) {
    std::filesystem::remove(modIni::OptionsPath());
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn(prompter, desktop, app::parseCommandLine({"/F", "/O2"}));
    ryn.applyStartSwitches();
    ryn.MyLoad("", false);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    auto* w = ryn.window().findChild<app::frmO2*>("frmO2");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(ryn.window().size(), QSize(1024, 715));
    // Over the command window from its LIF frame down, the full width, painting its whole place.
    QWidget& command = ryn.commandWindow();
    const QWidget* lif = command.findChild<QWidget*>("fraLIF");
    EXPECT_EQ(w->geometry(), QRect(command.x(), command.y() + lif->y(), command.width(), command.height() - lif->y()));
    EXPECT_TRUE(w->autoFillBackground());
    EXPECT_EQ(notWhole(w), std::vector<std::string>{});
    for (const char* name : {"txtAmplitude", "txtPhase", "txtTemperature", "txtO2"})
        EXPECT_GE(w->findChild<QLineEdit*>(name)->height(), 20) << name;
    // It is above the command window's buttons, also after a refresh of the display.
    ryn.Display_Refresh(false);
    const QList<QObject*>& order = w->parentWidget()->children();
    EXPECT_GT(order.indexOf(w), order.indexOf(&command));
    // The command window shows the oxygen read-out in the signal's place, and the mode "O2".
    QWidget* signal = command.findChild<QWidget*>("fraSignal");
    QWidget* oxygen = command.findChild<QWidget*>("fraO2");
    EXPECT_FALSE(signal->isVisibleTo(&command));
    EXPECT_TRUE(oxygen->isVisibleTo(&command));
    EXPECT_EQ(oxygen->pos(), signal->pos());
    EXPECT_TRUE(command.findChild<QWidget*>("lblMode(2)")->isVisibleTo(&command));
    EXPECT_FALSE(command.findChild<QWidget*>("lblMode(0)")->isVisibleTo(&command));
}

}  // namespace
