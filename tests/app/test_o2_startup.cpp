// Oxygen mode at start-up: the sensor's reply line opens and the oxygen window
// stands over the command window with Record available; the WTM menu is put
// away, and the series window is reachable through the opener table.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <filesystem>

#include "app/application.h"
#include "app/frm_a.h"
#include "app/frm_o2.h"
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

}  // namespace
