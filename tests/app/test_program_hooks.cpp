// The program's own wiring, as main builds it: every hook of the windows'
// tables is bound; the control panel's hammer, conductivity and
// pressure-and-flow boxes move the command, waveform and rate windows; the
// waveform window's HD panel shows the board's counts per second and its
// newest integrator record; the panel's "HD" button shows the board's window,
// whose buttons reach the board and which shows its replies. (The hosts and
// hooks the lower layers declare as interfaces - display, control panel,
// recording, loaders, naming, plot schemes, display states, command window -
// have no defaults at all: a binding that leaves one out does not compile.)
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/app_rig.h"
#include "app/control_panel/frm_hd.h"
#include "app/control_panel/frm_tab.h"
#include "app/control_panel/tab_logic.h"
#include "app/main_window/frm_a.h"
#include "app/start/program_start.h"
#include "core/pinger.h"
#include "app/main_window/frm_command.h"
#include "core/regional.h"
#include "instruments/depth/cryn_depth.h"
#include "display/plots/secondary_plot_window.h"
#include "display/plots/secondary_plots.h"
#include "display/windows/frm_wave.h"
#include "instruments/hd/cls_hd.h"
#include "sim/hd_sim.h"
#include "support/absent_port.h"

namespace {

using apptest::MainRig;
using apptest::runUntil;

struct Hook {
    const char* name;
    bool bound;
};

// Every member of the hook tables: a member added to a table and left out here fails to compile.
std::vector<Hook> windowHooks(const app::WindowHooks& w) {
    static_assert(sizeof(app::WindowHooks) == 24 * sizeof(std::function<void()>),
                  "a window hook was added or removed: list it here");
    return {{"readoutDepth", bool(w.readoutDepth)},
            {"readoutSignal", bool(w.readoutSignal)},
            {"readoutRate", bool(w.readoutRate)},
            {"readoutCond", bool(w.readoutCond)},
            {"readoutBlows", bool(w.readoutBlows)},
            {"readoutDataRate", bool(w.readoutDataRate)},
            {"displayRecordStart", bool(w.displayRecordStart)},
            {"displayRecordStop", bool(w.displayRecordStop)},
            {"displayAfterLoad", bool(w.displayAfterLoad)},
            {"graphSurfaces", bool(w.graphSurfaces)},
            {"graphsCaption", bool(w.graphsCaption)},
            {"graphsShown", bool(w.graphsShown)},
            {"graphsShow", bool(w.graphsShow)},
            {"graphsMaximise", bool(w.graphsMaximise)},
            {"showEmulation", bool(w.showEmulation)},
            {"emulateClick", bool(w.emulateClick)},
            {"emulationLabels", bool(w.emulationLabels)},
            {"emulationCount", bool(w.emulationCount)},
            {"pressEmulatePause", bool(w.pressEmulatePause)},
            {"replayShow", bool(w.replayShow)},
            {"replayEnd", bool(w.replayEnd)},
            {"commandUnits", bool(w.commandUnits)},
            {"outputLog", bool(w.outputLog)},
            {"outputCalloutJpg", bool(w.outputCalloutJpg)}};
}

std::vector<Hook> menuHooks(const app::MenuHooks& h) {
    static_assert(sizeof(app::MenuHooks) ==
                      32 * sizeof(std::function<void()>) + sizeof(std::vector<std::string>),
                  "a menu hook was added or removed: list it here");
    return {{"buttonAvailable", bool(h.buttonAvailable)},
            {"buttonEnabled", bool(h.buttonEnabled)},
            {"clickButton", bool(h.clickButton)},
            {"fieldRecordKey", bool(h.fieldRecordKey)},
            {"reloadLog", bool(h.reloadLog)},
            {"quit", bool(h.quit)},
            {"outputLog", bool(h.outputLog)},
            {"outputCalloutJpg", bool(h.outputCalloutJpg)},
            {"saveWaveformText", bool(h.saveWaveformText)},
            {"calloutsClear", bool(h.calloutsClear)},
            {"recoverReferences", bool(h.recoverReferences)},
            {"extraPlotClearAll", bool(h.extraPlotClearAll)},
            {"depthMode", bool(h.depthMode)},
            {"emulatePaused", bool(h.emulatePaused)},
            {"depthPaused", bool(h.depthPaused)},
            {"emulateClick", bool(h.emulateClick)},
            {"depthPauseClick", bool(h.depthPauseClick)},
            {"graphsShown", bool(h.graphsShown)},
            {"graphsMaximise", bool(h.graphsMaximise)},
            {"graphsShow", bool(h.graphsShow)},
            {"displayRefresh", bool(h.displayRefresh)},
            {"currentTab", bool(h.currentTab)},
            {"selectTab", bool(h.selectTab)},
            {"panelWidth", bool(h.panelWidth)},
            {"panelToggle", bool(h.panelToggle)},
            {"actonReady", bool(h.actonReady)},
            {"actonGoto", bool(h.actonGoto)},
            {"cursorGoToRange", bool(h.cursorGoToRange)},
            {"calloutCapture", bool(h.calloutCapture)},
            {"calloutAutoScale", bool(h.calloutAutoScale)},
            {"startDetached", bool(h.startDetached)},
            {"setCaption", bool(h.setCaption)}};  // commandLine: the program's arguments, a value
}

std::vector<Hook> hubServices(const fCH::Services& s) {
    static_assert(sizeof(fCH::Services) == 6 * sizeof(std::function<void()>),
                  "a hub service was added or removed: list it here");
    return {{"RequestStop", bool(s.RequestStop)},
            {"zeroDepthQuestionOpen", bool(s.zeroDepthQuestionOpen)},
            {"zeroDepthYes", bool(s.zeroDepthYes)},
            {"pauseMenu", bool(s.pauseMenu)},
            {"fceFrameVisible", bool(s.fceFrameVisible)},
            {"hdReplyAppend", bool(s.hdReplyAppend)}};
}

std::vector<Hook> panelHooks(const app::TabLogic::WindowHooks& h) {
    static_assert(sizeof(app::TabLogic::WindowHooks) == 4 * sizeof(std::function<void()>),
                  "a control-panel hook was added or removed: list it here");
    return {{"changed", bool(h.changed)},
            {"showCommSetup", bool(h.showCommSetup)},
            {"showHdControl", bool(h.showHdControl)},
            {"browseFileShown", bool(h.browseFileShown)}};
}

std::vector<Hook> mainWindowHooks(const app::frmA::Hooks& h) {
    static_assert(sizeof(app::frmA::Hooks) == 3 * sizeof(std::function<void()>),
                  "a main-window hook was added or removed: list it here");
    return {{"onResize", bool(h.onResize)}, {"onQueryUnload", bool(h.onQueryUnload)}, {"menuItem", bool(h.menuItem)}};
}

struct NoNetwork : core::Pinger {
    bool ping(const std::string&) override { return false; }
};

std::vector<std::string> unbound(const std::vector<Hook>& hooks) {
    std::vector<std::string> out;
    for (const Hook& h : hooks)
        if (!h.bound) out.emplace_back(h.name);
    return out;
}

TEST(ProgramHooks, EveryHookOfTheWindowsIsBound) {
    // In the field and in the office: the same wiring, as main starts it (the steps before the
    // instruments' stages load the hidden windows).
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"/F"}, {"/C"}, {"/H"}}) {
        MainRig r(args);
        r.ryn.hub().setDeviceResolver([](int) { return testsupport::absentPort(); });
        NoNetwork pinger;
        app::ProgramStart start(r.ryn, pinger);
        start.begin();
        const std::string mode = args.empty() ? "acquisition" : args.front();
        EXPECT_EQ(unbound(windowHooks(r.ryn.windows)), std::vector<std::string>{}) << mode;
        EXPECT_EQ(unbound(menuHooks(r.ryn.menu().hooks())), std::vector<std::string>{}) << mode;
        EXPECT_EQ(unbound(hubServices(r.ryn.hub().services)), std::vector<std::string>{}) << mode;
        EXPECT_EQ(unbound(panelHooks(r.ryn.tab().windows)), std::vector<std::string>{}) << mode;
        EXPECT_EQ(unbound(mainWindowHooks(r.ryn.window().hooks)), std::vector<std::string>{}) << mode;
        // The HD board's window is loaded, hidden, whatever the mode.
        EXPECT_FALSE(r.ryn.hdWindow().isVisible()) << mode;
    }
}

// The control panel's boxes, clicked as the operator does, and what the other windows show.
TEST(ProgramHooks, PanelBoxesMoveTheReadoutsAndFrames) {
    MainRig r;
    r.ryn.hub().setDeviceResolver([](int) { return testsupport::absentPort(); });
    r.ryn.MyLoad("", false);
    r.settle();
    app::frmTab& tab = r.ryn.tabWindow();
    app::frmCommand& command = *r.ryn.commandForm();
    auto box = [&](const char* name) {
        auto* b = qobject_cast<QAbstractButton*>(tab.control(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    };
    auto grey = [](QLineEdit* e) { return e->palette().color(QPalette::Base) == QColor(0xE0, 0xE0, 0xE0); };
    QWidget* fraHammer = command.control(QStringLiteral("fraHammer"));
    ASSERT_NE(fraHammer, nullptr);

    // At start the boxes are unticked: both read-outs off.
    EXPECT_FALSE(command.txtHammer()->isEnabled());
    EXPECT_FALSE(command.txtCond()->isEnabled());
    EXPECT_TRUE(grey(command.txtCond()));

    // "Enable Hammer Rate": the frame shown and the read-out on; off again, the frame stays.
    fraHammer->hide();
    box("chkBlowCounts")->click();
    r.settle();
    EXPECT_TRUE(fraHammer->isVisibleTo(&command));
    EXPECT_TRUE(command.txtHammer()->isEnabled());
    EXPECT_FALSE(grey(command.txtHammer()));
    box("chkBlowCounts")->click();
    r.settle();
    EXPECT_TRUE(fraHammer->isVisibleTo(&command));
    EXPECT_FALSE(command.txtHammer()->isEnabled());
    EXPECT_TRUE(grey(command.txtHammer()));

    // "Conductivity".
    box("chkConductivity")->click();
    r.settle();
    EXPECT_TRUE(command.txtCond()->isEnabled());
    EXPECT_FALSE(grey(command.txtCond()));
    box("chkConductivity")->click();
    r.settle();
    EXPECT_FALSE(command.txtCond()->isEnabled());

    // The pressure-and-flow module: the frames of the waveform and rate windows follow it.
    display::frmWave& wave = r.ryn.waveWindow();
    display::SecondaryPlotWindow& rate = r.ryn.secondaryWindow(display::kRateWindow);
    auto frames = [&] {
        return std::vector<bool>{wave.findChild<QWidget*>(QStringLiteral("fraPresFlow"))->isVisibleTo(&wave),
                                 rate.findChild<QWidget*>(QStringLiteral("fraPresFlow"))->isVisibleTo(&rate),
                                 rate.findChild<QWidget*>(QStringLiteral("fraTotalFlow"))->isVisibleTo(&rate)};
    };
    EXPECT_EQ(frames(), std::vector<bool>({false, false, false}));
    box("chkPellarin")->click();
    r.settle();
    EXPECT_TRUE(r.ryn.hub().modes.gPresFlowOn);
    EXPECT_EQ(frames(), std::vector<bool>({true, true, true}));
    box("chkPellarin")->click();
    r.settle();
    EXPECT_EQ(frames(), std::vector<bool>({false, false, false}));
}

// HD mode on the board simulator: the "Raw" row shows each channel per second of integration and
// the "StDv" row the newest integrator record's second words; a look at the record leaves it new
// for the recording.
TEST(ProgramHooks, HdPanelShowsTheBoardsCountsAndIntegrators) {
    MainRig r({"/F", "/H"});
    sim::HdSim board;
    core::Settings& settings = r.ryn.settings;
    instruments::declareHdControls(settings);
    settings.setText(instruments::kHdSettingsSection, "HDHost", "127.0.0.1");
    const char* names[] = {"HDPortData", "HDPortDisplay", "HDPortGPS", "HDPortCommand"};
    for (int i = 0; i < 4; ++i) settings.setText(instruments::kHdSettingsSection, names[i], std::to_string(board.port(i)));
    instruments::clsHD& hd = r.ryn.hub().cHD();
    display::frmWave& wave = r.ryn.waveWindow();
    auto text = [&](int i) { return wave.txtInt(i)->text().toStdString(); };

    // Before the board is there: no integration time, no record.
    r.ryn.hub().arrays.gChannelRow = {36.5f, 12.25f, 27.0f, 0.2f};
    r.ryn.hub().arrays.gDataRow = {0.0f, 42.3f, 0.0f, 0.0f};
    r.ryn.Wave_Plot(false);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(text(12 + i), "-") << i;
        EXPECT_EQ(text(4 + i), "-") << i;
    }

    ASSERT_TRUE(hd.Init());
    ASSERT_GT(hd.Stat(), 0);  // statistics mode: each integrator has a second word
    std::int16_t ms = 250;
    hd.Set_IntTime(ms);
    hd.Stream_Go();
    ASSERT_TRUE(runUntil([&] { return board.connected(0); }));
    sim::HdSim::Record rec;
    rec.integrator = {10000, 20000, 30000, 40000};
    rec.second = {15000, 25000, 35000, 45000};
    // The record and the two the board sends after it, from which the driver knows where records begin.
    QByteArray stream;
    for (int k = 1; k <= 3; ++k) {
        rec.time = 1000 * k;
        stream += sim::HdSim::encodeRecord(hd.DataStream(), true, rec);
    }
    board.send(0, stream);
    ASSERT_TRUE(runUntil([&] { return hd.DataNew(); }));
    r.ryn.Wave_Plot(false);
    const std::vector<std::string> perSecond = {"146", "49", "108", "1"};  // value / 250 ms x 1000
    for (int i = 0; i < 4; ++i) EXPECT_EQ(text(12 + i), perSecond[static_cast<size_t>(i)]) << i;
    EXPECT_TRUE(hd.DataNew()) << "the window took the record from the recording";
    const std::vector<float> record = hd.IntG(true);
    ASSERT_GE(record.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(text(4 + i), core::regional::formatNumber(record[static_cast<size_t>(4 + i)], "#0.00")) << i;
        EXPECT_NE(text(4 + i), "-") << i;
    }
}

// The board on its simulator as the start found it: the "HD" button of the Hardware tab shows
// "HD Control" beside the main window, modeless; its buttons reach the board, the board's replies
// show in it, and its close box only hides it, its choices kept for the next showing.
TEST(ProgramHooks, HdButtonShowsTheBoardsWindowWhoseButtonsReachTheBoard) {
    MainRig r({"/H"});
    r.ryn.hub().setDeviceResolver([](int) { return testsupport::absentPort(); });
    sim::HdSim board;
    core::Settings& settings = r.ryn.settings;
    instruments::declareHdControls(settings);
    settings.setText(instruments::kHdSettingsSection, "HDHost", "127.0.0.1");
    const char* names[] = {"HDPortData", "HDPortDisplay", "HDPortGPS", "HDPortCommand"};
    for (int i = 0; i < 4; ++i) settings.setText(instruments::kHdSettingsSection, names[i], std::to_string(board.port(i)));
    r.ryn.MyLoad("", false);
    r.settle();
    ASSERT_TRUE(r.ryn.hub().cHD().Init());
    board.clearCommands();

    app::frmHD& hd = r.ryn.hdWindow();
    EXPECT_FALSE(hd.isVisible());
    auto* button = qobject_cast<QAbstractButton*>(r.ryn.tabWindow().control("cmdCommHD"));
    ASSERT_NE(button, nullptr);
    r.ryn.tabWindow().SSTab1()->setCurrentIndex(5);  // "Hardware"
    EXPECT_TRUE(button->isVisibleTo(&r.ryn.tabWindow()));
    button->click();
    r.settle();
    ASSERT_TRUE(hd.isVisible());
    EXPECT_FALSE(hd.isModal());
    EXPECT_EQ(hd.window(), &hd);
    EXPECT_EQ(hd.parentWidget(), &r.ryn.window());
    EXPECT_EQ(hd.windowTitle(), "HD Control");

    // Each button reaches the board through the hub's board; its replies come back into the window.
    auto sent = [&](const std::string& command) {
        return runUntil([&] {
            const auto& c = board.commands();
            return std::find(c.begin(), c.end(), command) != c.end();
        });
    };
    hd.cmdICF_Set()->click();
    EXPECT_TRUE(sent("SetICF 2563"));
    hd.chkDS(10)->click();  // "Analog 3" off
    hd.cmdDS_Set()->click();
    EXPECT_TRUE(sent("SetDS 415"));
    EXPECT_EQ(r.ryn.hub().cHD().DataStream(), 415);
    hd.cmdHVtoggle()->click();
    for (const char* cv : {"CV1 153", "CV2 153", "CV3 153", "CV4 153"}) EXPECT_TRUE(sent(cv)) << cv;
    EXPECT_EQ(hd.cmdHVtoggle()->text(), "HV Off");
    hd.optCommand(4)->click();  // "ReadCounter"
    hd.cmdSend()->click();
    EXPECT_TRUE(sent("ReadCounter"));
    EXPECT_TRUE(runUntil([&] { return hd.txtRet()->toPlainText().contains("ReadCounter"); }));
    EXPECT_TRUE(hd.txtRet()->toPlainText().contains("SetICF 2563"));
    hd.txtHDvoltage()->setText("9.0");
    hd.cmdApplyAnalog()->click();
    EXPECT_FLOAT_EQ(r.ryn.hub().cDepth().RefVolt_HD(), 9.0f);

    // The close box hides it; the button shows the same window, as it was left.
    hd.close();
    r.settle();
    EXPECT_FALSE(hd.isVisible());
    button->click();
    r.settle();
    EXPECT_TRUE(hd.isVisible());
    EXPECT_FALSE(hd.chkDS(10)->isChecked());
    EXPECT_EQ(hd.cmdHVtoggle()->text(), "HV Off");
}

}  // namespace
