// The display states at record start, at record stop and after a load: the one
// table run headless in every mode against a recording lookup, and once on the
// real windows found by their object names.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include "app/app_state.h"
#include "app/main_window/command_logic.h"
#include "app/main_window/display_states.h"
#include "app/main_window/frm_a.h"
#include "app/main_window/frm_command.h"
#include "app/main_window/frm_graphs.h"
#include "app/control_panel/frm_tab.h"
#include "app/main_window/main_menu.h"
#include "core/modes.h"
#include "core/regional.h"
#include "core/scripted_prompter.h"
#include "panel_rig.h"
#include "support/quiet_state_host.h"
#include "support/quiet_command_actions.h"

namespace {

using app::DisplayStateInputs;
using app::StateProp;

// The last value each control property was given, and the procedures called.
struct RecordingLookup : app::ControlLookup {
    // Keyed as "window.control(index) property". A later write replaces an earlier one, so tests
    // see the final value of a property but not how often or in what order it was written.
    std::map<std::string, std::string> state;
    bool set(const app::ControlRef& r, StateProp prop, const std::string& value) override {
        std::string key = r.window + "." + r.control;
        // kEveryIndex is tested first and gives "(*)"; an index of 0 or more gives its number, and
        // other negative values give no suffix. Index 1 of cmdPrint with the enabled property
        // becomes "frmCommand.cmdPrint(1) enabled". An empty control name leaves keys such as
        // "frmCallout. enabled", which address the window itself.
        if (r.index == app::kEveryIndex) key += "(*)";
        else if (r.index >= 0) key += "(" + std::to_string(r.index) + ")";
        // Indexed by the numeric value of StateProp, so the order here must follow the enumerators
        // and the list must grow with them.
        static const char* const props[] = {"enabled", "visible", "checked", "text", "tab", "call"};
        state[key + " " + props[static_cast<int>(prop)]] = value;
        return true;
    }
    // "" when never set.
    std::string operator()(const std::string& key) const {
        // find() adds no key, so asking about a control cannot make touched() true for its window.
        // A property set to "" reads the same as one never set.
        auto it = state.find(key);
        return it == state.end() ? "" : it->second;
    }
    // The dot is part of the prefix, so "frmScatter" does not match the keys of
    // "frmScatter_Fluor"; rfind at position 0 tests only the start of the key.
    bool touched(const std::string& window) const {
        for (const auto& [k, v] : state)
            if (k.rfind(window + ".", 0) == 0) return true;
        return false;
    }
};

// Logs the host calls in order, with arguments folded into the text. The tests use the first and
// last entries to check the sequence, which the lookup's map cannot show.
struct RecordingHost : testsupport::QuietStateHost {
    std::vector<std::string> calls;
    void crosshairHideAll() override { calls.push_back("crosshair"); }
    void calloutsClear(int m) override { calls.push_back("callouts " + std::to_string(m)); }
    void emulateLoadAndPlace() override { calls.push_back("emulate"); }
    void dvColorScaleOff() override { calls.push_back("dv off"); }
    void dvColorScale() override { calls.push_back("dv scale"); }
    void depthPauseOff() override { calls.push_back("pause off"); }
    void infoPanelShow() override { calls.push_back("info"); }
    void captionSet() override { calls.push_back("caption"); }
    void wavePlot(bool hide) override { calls.push_back(hide ? "wave hide" : "wave"); }
    void channelLabelsSet(int m) override { calls.push_back("labels " + std::to_string(m)); }
    void fileListRefresh() override { calls.push_back("files"); }
    void focusFileList() override { calls.push_back("focus"); }
    void graphsSetUnits() override { calls.push_back("graph units"); }
    void displayRefresh(bool skip) override { calls.push_back(skip ? "refresh skip" : "refresh"); }
    // Compares whole strings, so "refresh" is not found when only "refresh skip" was logged.
    bool called(const std::string& c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
};

// states is built from the three members above it, so they must be declared first. The mode loops
// make a new rig for each combination, so a value left by one mode cannot hide a missing write in
// the next.
struct StateRig {
    RecordingLookup lookup;
    RecordingHost host;
    core::ScriptedPrompter prompter;
    app::DisplayStates states{lookup, host, prompter};
};

// Every combination of the modes the tables test.
std::vector<DisplayStateInputs> everyMode() {
    std::vector<DisplayStateInputs> all;
    // Seven two-way inputs give 2^7 = 128 combinations, one bit for each. For example, 37 = 32 + 4
    // + 1 sets colour mode, continuous log and depth mode 2, with the other flags off and log mode
    // "ZANTO".
    for (int bits = 0; bits < 128; ++bits) {
        DisplayStateInputs in;
        in.colorMode = bits & 1;
        in.hdMode = bits & 2;
        in.continuousLog = bits & 4;
        in.presFlowOn = bits & 8;
        in.graphsShown = bits & 16;
        in.depthMode = (bits & 32) ? 2 : 0;
        in.logMode = (bits & 64) ? "Dravlin" : "ZANTO";
        // Inputs not set above, such as the times and the graph summary values, keep their
        // defaults; separate tests cover them.
        all.push_back(in);
    }
    return all;
}

// Feeds SCOPED_TRACE, so a failing check inside a mode loop names the combination, which its line
// number alone would not show.
std::string describe(const DisplayStateInputs& in) {
    return std::string("colour ") + (in.colorMode ? "1" : "0") + " hd " + (in.hdMode ? "1" : "0") + " continuous " +
           (in.continuousLog ? "1" : "0") + " presflow " + (in.presFlowOn ? "1" : "0") + " graphs " +
           (in.graphsShown ? "1" : "0") + " depth " + std::to_string(in.depthMode) + " " + in.logMode;
}

TEST(DisplayStates, RecordStartInEveryMode) {
    for (const auto& in : everyMode()) {
        SCOPED_TRACE(describe(in));
        StateRig r;
        r.states.Display_RecordStart(in);
        // An expected "" means the property must be left alone, which is a different demand from
        // "0". The checks therefore also catch writes that should not happen.
        auto& s = r.lookup;
        EXPECT_EQ(s("frmCommand.cmdRecordLog(0) visible"), "0");
        EXPECT_EQ(s("frmCommand.cmdRecordLog(1) visible"), "1");
        EXPECT_EQ(s("frmCommand.cmdLoadLog enabled"), "0");
        for (int i : {0, 1, 8}) EXPECT_EQ(s("frmCommand.cmdPrint(" + std::to_string(i) + ") enabled"), "0");
        // Colour mode: every colour reference off, the RE and background buttons keep their state.
        EXPECT_EQ(s("frmCommand.cmdAcquireColorRef(*) enabled"), in.colorMode ? "0" : "");
        EXPECT_EQ(s("frmTab.cmdSpecSettings_Auto enabled"), in.colorMode ? "0" : "");
        EXPECT_EQ(s("frmCommand.cmdAcquireWave(0) enabled"), in.colorMode ? "" : "0");
        EXPECT_EQ(s("frmCommand.cmdAcquireWave(1) enabled"), in.colorMode ? "" : "0");
        // The emulation window only with the emulated depth.
        EXPECT_EQ(r.host.called("emulate"), in.depthMode == 0);
        // With depth mode 2 the emulation window must not be addressed at all, which is stricter
        // than finding it hidden.
        EXPECT_EQ(s.touched("frmEmulate"), in.depthMode == 0);
        if (in.depthMode == 0) {
            EXPECT_EQ(s("frmEmulate.cmdEmulate(0) visible"), "1");
            EXPECT_EQ(s("frmEmulate.cmdEmulate(1) visible"), "0");
            EXPECT_EQ(s("frmEmulate.cmdEmulate(1) enabled"), "1");
        }
        const std::string pf = in.presFlowOn ? "1" : "0";
        EXPECT_EQ(s("frmWave.fraPresFlow visible"), pf);
        EXPECT_EQ(s("frmRate.fraPresFlow visible"), pf);
        EXPECT_EQ(s("frmRate.fraTotalFlow visible"), pf);
        EXPECT_EQ(s.touched("frmGraphs"), in.graphsShown);
        EXPECT_EQ(s("frmCallout. enabled"), "0");
        for (const char* m : {"mnuFile", "mnuAcq_Re", "mnuAcq_Blank", "mnuAcq_Recover(0)", "mnuAcq_Recover(1)",
                              "mnuOutput", "mnuCallouts", "mnuUtil"})
            EXPECT_EQ(s(std::string("frmA.") + m + " enabled"), "0") << m;
        EXPECT_EQ(s("frmA.mnuAcq enabled"), "");  // the Acquire menu itself stays (F3 ends the log)
        EXPECT_EQ(s("frmTab.fraInfo_Stored enabled"), "0");
        EXPECT_EQ(s("frmWaveMath.chkCustomLegend checked"), "0");
        // The sequence is fixed at both ends only: the crosshair is hidden first and the dv scale
        // goes off last. The order of the calls between them is not checked.
        EXPECT_EQ(r.host.calls.front(), "crosshair");
        EXPECT_EQ(r.host.calls.back(), "dv off");
        EXPECT_TRUE(r.prompter.records().empty());
    }
}

TEST(DisplayStates, RecordStartWritesTheStartDateAndTime) {
    StateRig r;
    DisplayStateInputs in;
    // The seconds differ from zero to show that they are dropped, and the one-digit month, day,
    // hour and minute show the padding to two digits.
    in.timeStart = core::DateTime{2014, 2, 3, 9, 5, 7};
    r.states.Display_RecordStart(in);
    EXPECT_EQ(r.lookup("frmTab.txtInfo_AcquireDate text"), "2014-02-03");
    EXPECT_EQ(r.lookup("frmTab.txtInfo_AcquireTime text"), "09:05");
}

TEST(DisplayStates, RecordStopInEveryMode) {
    for (const auto& in : everyMode()) {
        SCOPED_TRACE(describe(in));
        StateRig r;
        // This also runs the after-load state partway through. The map keeps the last write, so
        // where both set a property the checks see whichever came later.
        r.states.Display_RecordStop(in);
        auto& s = r.lookup;
        EXPECT_EQ(s("frmCommand.cmdRecordLog(0) visible"), "1");
        EXPECT_EQ(s("frmCommand.cmdRecordLog(1) visible"), "0");
        // Standard fluorescence without continuous logging: Record shown but disabled.
        EXPECT_EQ(s("frmCommand.cmdRecordLog(0) enabled"), !in.colorMode && !in.continuousLog ? "0" : "");
        // The background button: usable after a recorded log except in colour mode outside HD mode.
        const std::string bckg = !in.colorMode ? "1" : in.hdMode ? "" : "0";
        // With both colour and HD mode off, the after-load state writes "0" here, so the expected
        // "1" shows that the stop writes the button again afterwards. In colour mode outside HD
        // mode the "0" stands.
        EXPECT_EQ(s("frmCommand.cmdAcquireWave(1) enabled"), bckg);
        EXPECT_EQ(s("frmCommand.cmdAcquireWave(0) enabled"), in.colorMode ? "" : "1");
        EXPECT_EQ(s("frmCommand.cmdAcquireColorRef(*) enabled"), in.colorMode ? "1" : "");
        EXPECT_EQ(s("frmCommand.cmdLoadLog enabled"), "1");
        for (int i : {0, 1, 8}) EXPECT_EQ(s("frmCommand.cmdPrint(" + std::to_string(i) + ") enabled"), "1");
        // Unlike at record start, the emulation window is addressed in every mode, including depth
        // mode 2.
        EXPECT_EQ(s("frmEmulate. visible"), "0");
        EXPECT_EQ(s("frmEmulate.cmdEmulate(0) enabled"), "0");
        EXPECT_EQ(s("frmEmulate.cmdEmulate(0) visible"), "1");
        EXPECT_EQ(s("frmTab.SSTab1 tab"), "4");
        EXPECT_EQ(s("frmTab.fraInfo_Stored enabled"), "1");
        EXPECT_EQ(s("frmA.mnuFile enabled"), "1");
        EXPECT_EQ(s("frmCallout. enabled"), "1");
        EXPECT_EQ(s("frmWave.lblDataRate visible"), "0");
        // "Switch to Water" after every log with the pressure and flow module, and only then.
        EXPECT_EQ(r.prompter.saw("Switch to Water"), in.presFlowOn);
        if (in.presFlowOn) {
            // back() is the last record, so the reminder must be the final message, and its kind
            // is Info, not a question.
            EXPECT_EQ(r.prompter.records().back().kind, core::ScriptedPrompter::Kind::Info);
        }
        // The after-load state ran in the middle: its redraw, before the message.
        EXPECT_TRUE(r.host.called("refresh"));
        // This call comes from the after-load state; "ZANTO" gives "labels 0" instead.
        EXPECT_EQ(r.host.called("labels 1"), in.logMode == "Dravlin");
    }
}

TEST(DisplayStates, AfterLoadInEveryMode) {
    for (const auto& in : everyMode()) {
        SCOPED_TRACE(describe(in));
        StateRig r;
        r.states.Display_AfterLoad(in);
        auto& s = r.lookup;
        // The conditional binds after ||, so either mode on its own leaves Record untouched, and
        // it is disabled only when both are off.
        EXPECT_EQ(s("frmCommand.cmdRecordLog(0) enabled"), in.colorMode || in.continuousLog ? "" : "0");
        // Colour mode plays no part here, unlike in the expectation after a record stop.
        EXPECT_EQ(s("frmCommand.cmdAcquireWave(1) enabled"), in.hdMode ? "" : "0");
        EXPECT_EQ(s("frmTab.cmdDepthPause(0) visible"), "1");
        EXPECT_EQ(s("frmTab.cmdDepthPause(1) visible"), "0");
        EXPECT_EQ(s.touched("frmGraphs"), in.graphsShown);
        if (in.graphsShown) {
            // picHD and picWav are alternatives: HD mode decides which one is visible, and the
            // other is hidden explicitly rather than left as it was.
            EXPECT_EQ(s("frmGraphs.picHD visible"), in.hdMode ? "1" : "0");
            EXPECT_EQ(s("frmGraphs.picWav visible"), in.hdMode ? "0" : "1");
        }
        for (const char* w : {"frmCallout", "frmCond", "frmFluor", "frmFVD", "frmRate", "frmScatter",
                              "frmScatter_Fluor", "frmWave"})
            EXPECT_EQ(s(std::string(w) + ". enabled"), "1") << w;
        // The redraw has to be the last host call, so it comes after the other changes. The exact
        // text also requires displayRefresh(false).
        EXPECT_EQ(r.host.calls.back(), "refresh");
        EXPECT_TRUE(r.prompter.records().empty());
    }
}

TEST(DisplayStates, AfterLoadLabelsFocusAndGraphSummary) {
    // An empty labels entry means that neither channelLabelsSet(0) nor channelLabelsSet(1) may be
    // called.
    struct Case {
        const char* mode;
        const char* labels;
    } cases[] = {{"ZANTO", "labels 0"}, {"KILD 2", "labels 0"}, {"Dravlin", "labels 1"}, {"DRAVLIN", ""},
                 {"Color", ""}};
    // The mode name is matched with its case: "Dravlin" gives "labels 1", while "DRAVLIN" gives no
    // labels call.
    for (auto c : cases) {
        StateRig r;
        DisplayStateInputs in;
        in.logMode = c.mode;
        r.states.Display_AfterLoad(in);
        EXPECT_EQ(r.host.called("labels 0"), std::string(c.labels) == "labels 0") << c.mode;
        EXPECT_EQ(r.host.called("labels 1"), std::string(c.labels) == "labels 1") << c.mode;
    }
    for (bool choiceVisible : {false, true}) {
        StateRig r;
        DisplayStateInputs in;
        in.loadedFromBrowse = true;
        in.plotChoiceVisible = choiceVisible;
        r.states.Display_AfterLoad(in);
        // After a load from browsing, the file list takes the focus only while the plot choice is
        // not visible.
        EXPECT_EQ(r.host.called("focus"), !choiceVisible);
    }
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the summary's decimal sign
    StateRig r;
    DisplayStateInputs in;
    in.graphsShown = true;
    in.metric = true;
    // With metric on, depths in feet are multiplied by 0.3048 for display: 30.48 * 0.3048 =
    // 9.290304, shown as "9.29".
    in.depthMaxFt = 30.48f;
    in.signalMaxValue = 123.456f;
    in.signalMaxDepthFt = 10.0f;
    in.sessionFootage = 100.0f;
    in.fileTitleNoExt = "SITE-01";
    r.states.Display_AfterLoad(in);
    EXPECT_EQ(r.lookup("frmGraphs.fraEnd visible"), "1");
    EXPECT_EQ(r.lookup("frmGraphs.txtCurrDepth text"), "9.29");
    EXPECT_EQ(r.lookup("frmGraphs.txtLogName text"), "SITE-01");
    // The signal is not a depth, so it is only rounded, not converted: 123.456 becomes "123.46".
    EXPECT_EQ(r.lookup("frmGraphs.txtSignalMax text"), "123.46");
    // 10 ft * 0.3048 = 3.048, rounded to two decimals.
    EXPECT_EQ(r.lookup("frmGraphs.txtSignalDepth text"), "3.05");
    // The total is shown as a whole number: 100 ft * 0.3048 = 30.48 becomes "30".
    EXPECT_EQ(r.lookup("frmGraphs.txtDepthTotal text"), "30");
    {
        // Holds until the closing brace. The second load overwrites the same keys, so a decimal
        // comma proves that the convention is read at each call and not kept from the first.
        core::ScopedRegionalConvention german(core::RegionalConvention::german());
        r.states.Display_AfterLoad(in);
        EXPECT_EQ(r.lookup("frmGraphs.txtCurrDepth text"), "9,29");
        EXPECT_EQ(r.lookup("frmGraphs.txtSignalMax text"), "123,46");
    }
    EXPECT_TRUE(r.host.called("graph units"));
}

// The real command window, control panel, graph screen and main menu, found by object names.
TEST(DisplayStates, RealWindowsAreReachedByTheirObjectNames) {
    apptest::PanelRig rig;
    app::frmTab tab(rig.tab);
    core::ScriptedPrompter prompter;
    app::AppState state;
    core::Modes modes;
    testsupport::QuietCommandActions actions;
    app::CommandLogic logic(actions, rig.settings, prompter, state, modes);
    app::frmCommand command(logic);
    app::frmGraphs graphs(modes, state);
    app::frmA main;
    main.buildMenu(app::mainMenuTree(), {});

    app::QtControlLookup lookup(&rig.settings);
    lookup.addWindow("frmA", &main);
    lookup.addWindow("frmCommand", &command);
    lookup.addWindow("frmTab", &tab, "Tab");
    lookup.addWindow("frmGraphs", &graphs);
    // Registered without a window, only with its settings section, so the custom legend option can
    // still be reached through rig.settings.
    lookup.addWindow("frmWaveMath", nullptr, "WaveMath");
    app::addControlPanelAliases(lookup);
    RecordingHost host;
    app::DisplayStates states(lookup, host, prompter);

    // Ticked beforehand so that the check after the start proves that the option was cleared.
    rig.settings.setChecked("WaveMath", "chkCustomLegend", true);
    DisplayStateInputs in;
    in.colorMode = true;
    in.graphsShown = true;
    // Keeps the emulation window out of the record start, so no frmEmulate entry is accepted among
    // the missing names below.
    in.depthMode = 2;
    in.timeStart = core::DateTime{2014, 2, 3, 9, 5, 0};
    command.control("cmdAcquireWave(0)")->setEnabled(true);  // a scope answered at the start
    states.Display_RecordStart(in);
    // Only the windows not given to the lookup are missing, and the averaging frame the panel has not.
    for (const auto& m : states.missing())
        EXPECT_TRUE(m.rfind("frmWave.", 0) == 0 || m.rfind("frmRate.", 0) == 0 || m.rfind("frmCallout.", 0) == 0)
            << m;
    // The command window is never shown in this test, so isVisible() would be false for both
    // buttons; isVisibleTo() asks whether a button would appear with its window.
    EXPECT_FALSE(command.control("cmdRecordLog(0)")->isVisibleTo(&command));
    EXPECT_TRUE(command.control("cmdRecordLog(1)")->isVisibleTo(&command));
    // The single write to every index must reach all six real buttons, 0 to 5.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(command.control(QString("cmdAcquireColorRef(%1)").arg(i))->isEnabled()) << i;
    EXPECT_TRUE(command.control("cmdAcquireWave(0)")->isEnabled());
    EXPECT_FALSE(main.menu("mnuFile")->menuAction()->isEnabled());
    EXPECT_FALSE(main.action("mnuAcq_Recover(1)")->isEnabled());
    EXPECT_TRUE(main.menu("mnuAcq")->menuAction()->isEnabled());
    EXPECT_FALSE(tab.control("fraDepthUnits")->isEnabled());
    EXPECT_FALSE(tab.control("fraInfo_Locked")->isEnabled());
    EXPECT_EQ(rig.settings.text("Tab", "txtInfo_AcquireDate"), "2014-02-03");
    // Read from the line edit rather than the settings, so it also proves that the stored text
    // reaches the panel.
    EXPECT_EQ(qobject_cast<QLineEdit*>(tab.control("txtInfo_AcquireTime"))->text(), "09:05");
    EXPECT_FALSE(rig.settings.checked("WaveMath", "chkCustomLegend"));

    in.fileTitleNoExt = "LOG-7";
    // Moves off page 4 first, so the index checked after the stop can only come from the stop.
    tab.SSTab1()->setCurrentIndex(0);
    states.Display_RecordStop(in);
    // The "frmScatter" prefix has no dot, so it covers frmScatter_Fluor as well. frmTab.fraAvg is
    // matched as a whole name, so another control missing from the panel would still fail.
    for (const auto& m : states.missing())
        EXPECT_TRUE(m.rfind("frmWave.", 0) == 0 || m.rfind("frmRate.", 0) == 0 || m.rfind("frmCallout.", 0) == 0 ||
                    m.rfind("frmEmulate.", 0) == 0 || m.rfind("frmCond.", 0) == 0 || m.rfind("frmFluor.", 0) == 0 ||
                    m.rfind("frmFVD.", 0) == 0 || m.rfind("frmScatter", 0) == 0 || m == "frmTab.fraAvg")
            << m;
    EXPECT_TRUE(command.control("cmdRecordLog(0)")->isVisibleTo(&command));
    EXPECT_FALSE(command.control("cmdRecordLog(1)")->isVisibleTo(&command));
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(command.control(QString("cmdAcquireColorRef(%1)").arg(i))->isEnabled());
    EXPECT_TRUE(main.menu("mnuFile")->menuAction()->isEnabled());
    EXPECT_TRUE(tab.control("fraInfo_Locked")->isEnabled());
    EXPECT_EQ(tab.SSTab1()->currentIndex(), 4);
    // The title was set after the start, so finding it here shows that the stop's after-load state
    // filled in the real graph screen.
    EXPECT_EQ(qobject_cast<QLineEdit*>(graphs.control("txtLogName"))->text(), "LOG-7");
    EXPECT_TRUE(graphs.control("fraEnd")->isVisibleTo(&graphs));
}

}  // namespace
