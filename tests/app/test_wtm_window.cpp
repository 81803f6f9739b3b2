// The wavelength-series window on the monochromator simulator: WTM_Init's move
// to 600 nm, Go To on Enter within 250-1200 nm, the depth axis fixed by Record
// and by Open, and the Shift flag of the outputs.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "app/field_checks/frm_wtm.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "instruments/acton/cryn_acton.h"
#include "instruments/io/device_host.h"
#include "instruments/io/serial_port.h"
#include "acquisition/fch.h"
#include "sim/acton_sim.h"

namespace {

// Connects the hub's Acton controller to the simulator and records in log and outputs what the
// window asks of its services. The service lambdas hold this, so a test declares the Rig before
// the window and the window is destroyed first.
struct Rig {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    fCH hub{settings, prompter};
    sim::ActonSim mono;
    std::int64_t seconds = 0;
    std::vector<std::string> log;
    std::vector<std::pair<int, bool>> outputs;
    bool loaded = true;
    Rig() {
        const QString device = mono.slaveName();
        // The port number is ignored: whichever port the hub asks for, it gets the simulator's
        // device.
        hub.setDeviceResolver([device](int) { return device; });
        hub.cActon().setCommandPauseMs(0);
        // Each reading of this clock is one second later than the last, so a wait measured by it
        // ends after a number of readings and not in real time.
        hub.cActon().setSecondsClock([this] { return ++seconds; });
    }
    app::WtmWindow::Services services() {
        app::WtmWindow::Services s;
        s.recordStart = [this] { log.push_back("start"); };
        s.requestStop = [this] { log.push_back("stop"); };
        s.acquireReference = [this](int i) { log.push_back("reference " + std::to_string(i)); };
        s.clearLoadedFromBrowse = [this] { log.push_back("clear browse"); };
        s.loadLog = [this] { return loaded; };
        s.logDepthRange = [this](float& a, float& b) {
            a = 300.0f;
            b = 700.5f;
            return loaded;
        };
        s.outputLog = [this](int kind, bool generic) { outputs.emplace_back(kind, generic); };
        s.wtmMenu = [this](bool on) { log.push_back(on ? "menu on" : "menu off"); };
        return s;
    }
    // Keeps the commands that end in " <goto>" and cuts each at its first space, so "600.00
    // <goto>" is listed as "600.00".
    QStringList moves() const {
        QStringList out;
        for (const QString& c : mono.commands)
            if (c.endsWith(" <goto>")) out << c.left(c.indexOf(' '));
        return out;
    }
};

TEST(WtmWindow, GoToValueIsHeldTo250To1200) {
    struct Case {
        const char* text;
        float value;
    };
    // Text without a number gives the lower limit, and 1200 itself is still accepted.
    for (const Case& c : {Case{"100", 250.0f}, Case{"5000", 1200.0f}, Case{"532.5", 532.5f}, Case{"abc", 250.0f},
                          Case{"", 250.0f}, Case{"1200", 1200.0f}})
        EXPECT_EQ(app::WtmWindow::goToValue(c.text), c.value) << c.text;
}

TEST(WtmWindow, LoadMovesToSixHundredThenGoToMovesOnEnterOnly) {
    Rig r;
    app::frmWTM w(r.hub.cActon(), r.settings, r.services());
    EXPECT_EQ(w.windowTitle(), "WTM - Acton");
    EXPECT_TRUE(w.logic().indicatorFilled);
    EXPECT_TRUE(w.cmdRecordLog(0)->isEnabled());
    ASSERT_EQ(r.moves(), QStringList{"600.00"}) << r.hub.Comm(5).lastError().toStdString();
    EXPECT_EQ(r.log, std::vector<std::string>{"menu on"});

    // If setText or the digit key were enough to apply the box, a move to the upper limit would
    // follow and the count below would be 2.
    w.txtWTM_GoTo()->setText("5000");
    QTest::keyClick(w.txtWTM_GoTo(), Qt::Key_0);  // any other key moves nothing
    EXPECT_EQ(r.moves().size(), 1);
    w.txtWTM_GoTo()->setText("100");
    QTest::keyClick(w.txtWTM_GoTo(), Qt::Key_Return);
    ASSERT_EQ(r.moves().size(), 2);
    EXPECT_EQ(r.moves().back(), "250.00");
    EXPECT_EQ(w.txtWTM_GoTo()->text(), "250");
}

TEST(WtmWindow, ASilentMonochromatorLeavesTheIndicatorEmptyAndRecordAsItWas) {
    Rig r;
    // Must be set before the window is built, because the constructor already sends the move to
    // 600 nm.
    r.mono.silent = true;
    app::frmWTM w(r.hub.cActon(), r.settings, r.services());
    EXPECT_FALSE(w.logic().indicatorFilled);
    EXPECT_FALSE(w.cmdRecordLog(0)->isEnabled());
}

TEST(WtmWindow, RecordAndOpenFixTheDepthAxisToTheSeries) {
    Rig r;
    app::WtmWindow w(r.hub.cActon(), r.settings, r.services());
    r.settings.setText("WTM", "txtWTM_Start", "540.0");
    w.cmdRecordLog_Click(0);
    EXPECT_EQ(r.settings.text("Tab", "txtDepthMin"), "540");
    EXPECT_EQ(r.settings.text("Tab", "txtDepthMax"), "800");
    EXPECT_TRUE(r.settings.checked("Tab", "chkManualScaleLog", 0));
    w.cmdLoadLog_Click();
    EXPECT_EQ(r.settings.text("Tab", "txtDepthMin"), "300");
    EXPECT_EQ(r.settings.text("Tab", "txtDepthMax"), "700.5");
    // No log in memory after Open: the axis stays.
    r.loaded = false;
    w.cmdLoadLog_Click();
    EXPECT_EQ(r.settings.text("Tab", "txtDepthMin"), "300");
    w.cmdAcquireWave_Click(1);
    w.cmdRecordLog_Click(1);
    // The two "clear browse" entries come from the two Open clicks, the second of which found no
    // log. The list is exact, so it also shows that building WtmWindow by itself does not call
    // wtmMenu, as building frmWTM does.
    const std::vector<std::string> want{"start", "clear browse", "clear browse", "reference 1", "stop"};
    EXPECT_EQ(r.log, want);

    // The mouse press comes before its click because the click takes the flag from it. Shift state
    // 1 gives true; state 3 has the same low bit set but gives false, so that bit alone does not
    // decide.
    w.cmdPrint_MouseDown(0, 1, 1);
    w.cmdPrint_Click(0);
    w.cmdPrint_MouseDown(1, 1, 3);
    w.cmdPrint_Click(1);
    const std::vector<std::pair<int, bool>> outs{{0, true}, {1, false}};
    EXPECT_EQ(r.outputs, outs);
}

}  // namespace
