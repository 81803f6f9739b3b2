// The main window's panels: caption, GPS fix circles, the instrument, channel
// and HD-board layouts, the depth status retries, the emulation and replay
// windows bound to the application, and closing every window at the end.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <filesystem>

#include "acquisition/emulate_logic.h"
#include "acquisition/replay_logic.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "app/control_panel/frm_tab.h"
#include "app/control_panel/mod_gui.h"
#include "app/main_window/main_procedures.h"
#include "app/control_panel/panels_bind.h"
#include "app/control_panel/tab_logic.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/version_stamp.h"
#include "display/windows/frm_wave.h"
#include "instruments/depth/cryn_depth.h"
#include "panel_rig.h"
#include "support/temp_dir.h"

namespace {

// Quality and satellite count fill the circles independently. Qualities 1 to 4 fill the circle
// with that index; the count adds 2D for 2 or 3 satellites and 3D for 5 or 9. Quality 4 with 3
// satellites therefore fills 3D by index and 2D by count. Quality 0 is the exception and shows
// None whatever the count.
TEST(GpsPanel, FixCirclesByQualityAndSatellites) {
    struct Case {
        int quality, satellites;
        std::array<bool, 5> filled;  // None, GPS, DGPS, 2D, 3D
    };
    const Case cases[] = {
        {0, 0, {true, false, false, false, false}},  // no fix yet: only None
        {0, 7, {true, false, false, false, false}},  // no fix: the satellite count adds nothing
        {1, 2, {false, true, false, true, false}},
        {2, 5, {false, false, true, false, true}},  // DGPS and 3D
        {2, 0, {false, false, true, false, false}},
        {4, 3, {false, false, false, true, true}},
        // Qualities past the five circles fill none of them by index.
        {6, 0, {false, false, false, false, false}},
        {8, 9, {false, false, false, false, true}},
        {-1, 2, {false, false, false, true, false}},
    };
    for (const Case& c : cases) {
        // The trace names the failing pair, for example "4/3", since all cases share one
        // expectation.
        SCOPED_TRACE(std::to_string(c.quality) + "/" + std::to_string(c.satellites));
        EXPECT_EQ(modGUI::GPS_FixCircles(c.quality, c.satellites), c.filled);
    }
}

TEST(DepthPanel, ASilentInterfaceIsRetriedThreeTimesARunThenOnceMorePerRefresh) {
    apptest::PanelRig r;
    r.settings.select("Tab", "optDepthType", 2);  // AD4 on a port that leads nowhere
    // The test has a meaning only if the interface is silent, so it stops here if the depth status
    // is good.
    ASSERT_FALSE(r.hub.cDepth().StatusOK());
    r.tab.DepthPanel_Refresh(false);
    EXPECT_TRUE(r.tab.tmrDepthCheck.isActive());
    int checks = 0;
    // The handler is called directly, so no real time passes. The bound of 10 ends the loop even
    // if the timer never stops itself.
    while (r.tab.tmrDepthCheck.isActive() && checks < 10) {
        r.tab.tmrDepthCheck_Timer();
        ++checks;
    }
    EXPECT_EQ(checks, 3);
    // The control panel's refresh arms one more check, which initialises once more and stops.
    r.tab.cmdDepth_Refresh_Click();
    // Had the refresh not armed the timer, the inactive state checked below would prove nothing.
    ASSERT_TRUE(r.tab.tmrDepthCheck.isActive());
    r.tab.tmrDepthCheck_Timer();
    EXPECT_FALSE(r.tab.tmrDepthCheck.isActive());
    // Emulation needs no check at all.
    r.settings.select("Tab", "optDepthType", 0);
    r.tab.DepthPanel_Refresh(false);
    EXPECT_FALSE(r.tab.tmrDepthCheck.isActive());
}

// Shortcuts for finding things by object name. A control that belongs to a group carries its index
// in the name, as in "lblMode(0)". The widget lookups give null for a name that does not exist, so
// the names must match exactly.
struct AppRig : apptest::MainRig {
    using MainRig::MainRig;
    QWidget* command(const char* name) { return ryn.commandWindow().findChild<QWidget*>(name); }
    QWidget* wave(const char* name) { return ryn.waveWindow().findChild<QWidget*>(name); }
    // A missing action counts as not shown, so a true result proves both that the item exists and
    // that it is visible.
    bool itemShown(const char* name) {
        QAction* a = ryn.window().action(name);
        return a != nullptr && a->isVisible();
    }
    // This reads the text in the settings store under "Tab", not the widget that displays it.
    std::string tab(const char* name, int index = -1) { return ryn.settings.text("Tab", name, index); }
};

TEST(MainPanels, CaptionWithAndWithoutALog) {
    AppRig r;
    std::string none;
    modGUI::Caption_Set(r.ryn, none);
    EXPECT_EQ(r.ryn.window().windowTitle().toStdString(), "Rynprobe | Morvek Technologies");
    // With a log name the caption gains a third part; the empty first argument adds nothing to it.
    EXPECT_EQ(modGUI::Caption_Text("", "P12.lif"), "Rynprobe | Morvek Technologies | P12.lif");
}

TEST(MainPanels, ColourLayoutAndBackToTheFluorescenceLayout) {
    AppRig r;
    r.ryn.hub().modes.gColorMode = true;
    // Colour mode is combined with Dravlin processing on purpose: setting the panels has to bring
    // the process mode back to standard.
    r.ryn.hub().modes.gProcessMode = core::kProcessDravlin;
    r.wave("picMath")->show();  // as the set-up leaves it in a fluorescence run
    bool lif = false;
    modGUI::InstrumentPanels_Set(r.ryn, lif);
    // A spectrum has no signal in %RE and no processing markers; the calculator joins the menu.
    for (const char* w : {"lblSignal", "lblSignalCaption", "picMath"}) EXPECT_TRUE(r.wave(w)->isHidden()) << w;
    EXPECT_TRUE(r.itemShown("mnuUtil_ColorConv"));
    EXPECT_TRUE(r.ryn.settings.selected("Tab", "optMode", 2));
    EXPECT_EQ(r.ryn.hub().modes.gProcessMode, core::kProcessStandard);
    EXPECT_TRUE(r.ryn.tabWindow().control("fraMode")->isHidden());
    EXPECT_EQ(r.tab("lblHardware", 0), "Spectrometer");
    EXPECT_EQ(r.tab("txtComm_Scope"), "USB");
    EXPECT_FALSE(r.itemShown("mnuAcq_Re"));
    EXPECT_FALSE(r.itemShown("mnuUtil_Stitch"));
    // The names run from "mnuAcq_Color(0)" to "mnuAcq_Color(4)". The temporary string lives until
    // the end of the full expression, so the pointer from c_str() is valid throughout the call.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(r.itemShown(("mnuAcq_Color(" + std::to_string(i) + ")").c_str()));
    EXPECT_FALSE(r.command("fraColor")->isHidden());
    // The colour frame takes the place of the fluorescence frame. The two share one position, so
    // just one of them may be showing.
    EXPECT_EQ(r.command("fraColor")->pos(), r.command("fraLIF")->pos());
    EXPECT_TRUE(r.command("fraLIF")->isHidden());
    EXPECT_TRUE(r.command("lblMode(0)")->isHidden());
    EXPECT_FALSE(r.command("lblMode(1)")->isHidden());
    EXPECT_TRUE(r.command("fraSignal")->isHidden());
    EXPECT_FALSE(r.wave("lblMaxCounts_Raw")->isHidden());
    EXPECT_TRUE(r.ryn.tabWindow().control("fraScope")->isHidden());
    EXPECT_FALSE(r.ryn.tabWindow().control("fraSpecSettings")->isHidden());
    EXPECT_EQ(qobject_cast<QLabel*>(r.ryn.waveWindow().findChild<QLabel*>("lblChan"))->text(), "350nm");

    // Fluorescence with the colour option still selected from a saved setting: ZANTO.
    r.ryn.hub().modes.gColorMode = false;
    // The same application is switched back instead of starting a new one, so the second call has
    // to undo what the first one hid, showed and selected.
    lif = true;
    modGUI::InstrumentPanels_Set(r.ryn, lif);
    // Option 2 was still selected from the colour layout. It does not fit a fluorescence run, so
    // the selection falls back to option 0.
    EXPECT_TRUE(r.ryn.settings.selected("Tab", "optMode", 0));
    EXPECT_EQ(r.tab("lblHardware", 0), "Oscilloscope");
    EXPECT_TRUE(r.itemShown("mnuAcq_Re"));
    EXPECT_FALSE(r.itemShown("mnuAcq_Color(0)"));
    EXPECT_FALSE(r.itemShown("mnuUtil_ColorConv"));
    EXPECT_FALSE(r.command("fraLIF")->isHidden());
    EXPECT_TRUE(r.command("fraColor")->isHidden());
    EXPECT_FALSE(r.ryn.tabWindow().control("fraScope")->isHidden());
    EXPECT_TRUE(r.ryn.tabWindow().control("fraSpecSettings")->isHidden());
}

TEST(MainPanels, DravlinAfterZantoAndAModeAboveOne) {
    AppRig r;
    // The mode is passed as a variable because ChannelLabels_Set can write a corrected value back
    // into it.
    int mode = 1;
    modGUI::ChannelLabels_Set(r.ryn, mode);
    // Mode 1 selects option 2 in both scale groups, and that option must be showing. In mode 0 the
    // selection moves to option 0.
    EXPECT_TRUE(r.ryn.settings.selected("Tab", "optCalloutScale", 2));
    EXPECT_TRUE(r.ryn.settings.selected("Tab", "optWaveformScale", 2));
    EXPECT_FALSE(r.ryn.tabWindow().control("optCalloutScale(2)")->isHidden());
    EXPECT_EQ(qobject_cast<QLabel*>(r.command("lblMode(0)"))->text(), "Dravlin");
    EXPECT_EQ(qobject_cast<QLabel*>(r.ryn.waveWindow().findChild<QLabel*>("lblChan"))->text(), "530nm");

    mode = 2;  // treated as ZANTO, and the caller's value becomes 0
    modGUI::ChannelLabels_Set(r.ryn, mode);
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(r.ryn.settings.selected("Tab", "optCalloutScale", 0));
    EXPECT_TRUE(r.ryn.settings.selected("Tab", "optWaveformScale", 0));
    EXPECT_TRUE(r.ryn.tabWindow().control("optWaveformScale(2)")->isHidden());
    // The option is disabled as well as hidden, so it cannot be chosen while ZANTO is in use.
    EXPECT_FALSE(r.ryn.tabWindow().control("optWaveformScale(2)")->isEnabled());
    EXPECT_EQ(qobject_cast<QLabel*>(r.command("lblMode(0)"))->text(), "ZANTO");
    EXPECT_EQ(qobject_cast<QAbstractButton*>(r.ryn.tabWindow().control("cmdScope_ScaleRE"))->text(),
              "RE VScale (50mV)");
    r.ryn.recorder().gREVScale = 20;
    // The button's caption takes its number from gREVScale when the labels are set, so the call is
    // repeated after the value has changed. `mode` is 0 by now, from the correction above.
    modGUI::ChannelLabels_Set(r.ryn, mode);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(r.ryn.tabWindow().control("cmdScope_ScaleRE"))->text(),
              "RE VScale (20mV)");
}

TEST(MainPanels, HdBoardTogetherWithColourKeepsTheScopeFramesHidden) {
    AppRig r;
    r.ryn.hub().modes.gHDMode = true;
    // Both modes are on at once. The HD layout decides the hardware name and the connection texts,
    // and the oscilloscope's frames stay hidden.
    r.ryn.hub().modes.gColorMode = true;
    bool hd = true;
    modGUI::HDBoard_Panels_Set(r.ryn, hd);
    EXPECT_EQ(r.tab("lblHardware", 0), "HD Board");
    // The connection fields are filled with fixed numbers, a different one for each device, and
    // the auxiliary field gets a dash.
    EXPECT_EQ(r.tab("txtComm_Scope"), "5002");
    EXPECT_EQ(r.tab("txtComm_Depth"), "4000");
    EXPECT_EQ(r.tab("txtComm_Display"), "5000");
    EXPECT_EQ(r.tab("txtComm_GPS"), "5001");
    EXPECT_EQ(r.tab("txtComm_Aux1"), "-");
    EXPECT_FALSE(r.ryn.tabWindow().control("cmdCommHD")->isHidden());
    EXPECT_FALSE(r.ryn.tabWindow().control("fraHD")->isHidden());
    EXPECT_TRUE(r.ryn.tabWindow().control("fraScope")->isHidden());
    EXPECT_TRUE(r.ryn.tabWindow().control("fraCutoffs")->isHidden());
    EXPECT_TRUE(r.wave("fraLIF")->isHidden());
    EXPECT_TRUE(r.wave("picWav")->isHidden());
    EXPECT_FALSE(r.wave("picHD")->isHidden());
    // The HD frame moves to where the fluorescence frame stood, which is hidden above, so the two
    // do not overlap on screen.
    EXPECT_EQ(r.wave("fraHD")->pos(), r.wave("fraLIF")->pos());
}

TEST(MainPanels, EmulationButtonsToggleThroughTheLogicAndADisabledOneDoesNothing) {
    AppRig r;
    acq::EmulateLogic* logic = app::emulationLogic(r.ryn);
    ASSERT_NE(logic, nullptr);
    // The window reaches the emulation through this hook. It has to be set before it is called,
    // since calling an empty std::function throws.
    ASSERT_TRUE(r.ryn.windows.emulateClick);
    EXPECT_TRUE(logic->playVisible());
    // Button 0 starts playing and button 1 pauses. One of the two is offered at a time: after a
    // click on 0 the pause button shows and the depth emulation is no longer paused.
    r.ryn.windows.emulateClick(0);
    EXPECT_TRUE(logic->pauseVisible());
    EXPECT_FALSE(r.ryn.hub().cDepth().EmulatePause());
    r.ryn.windows.emulateClick(1);
    EXPECT_TRUE(logic->playVisible());
    EXPECT_TRUE(r.ryn.hub().cDepth().EmulatePause());
    logic->setButtonEnabled(0, false);
    r.ryn.windows.emulateClick(0);
    // The click arrives through the same hook as before, but button 0 is disabled, so play stays
    // on offer and the emulation does not start.
    EXPECT_TRUE(logic->playVisible());
}

TEST(MainPanels, ReplayShowsItsWindowAndStopWithFittingShowsProgress) {
    AppRig r;
    ASSERT_TRUE(r.ryn.windows.replayShow);
    r.ryn.windows.replayShow();
    QWidget* replay = nullptr;
    // The replay window is looked for among the application's top-level windows, while the
    // progress window below is looked for among the main window's children. Both searches also ask
    // for visibility, so a window that merely exists does not count.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmReplay" && w->isVisible()) replay = w;
    ASSERT_NE(replay, nullptr);
    // Lifetime fitting has to be on before the stop, because the progress window is expected for
    // the fitting that follows it.
    r.ryn.hub().modes.gLifetimeOn = true;
    app::replayLogic(r.ryn)->click(acq::kReplayStop);
    QWidget* progress = nullptr;
    for (QWidget* w : r.ryn.window().findChildren<QWidget*>())
        if (w->objectName() == "frmProgress" && w->isVisible()) progress = w;
    EXPECT_NE(progress, nullptr);
    // With chkReplay ticked, the end of a replay leaves the loop box ticked and the cancel box
    // clear.
    r.ryn.settings.setChecked("AdvOptions", "chkReplay", true);
    r.ryn.windows.replayEnd();
    EXPECT_TRUE(r.ryn.settings.checked("AdvOptions", "chkReplay_Loop"));
    EXPECT_FALSE(r.ryn.settings.checked("AdvOptions", "chkReplay_Cancel"));
}

TEST(MainPanels, ClosingLeavesOnlyTheMainWindowAndFreesTheLogTable) {
    AppRig r;
    // The table is filled with four entries so that finding it empty afterwards means something.
    r.ryn.hub().arrays.gDataTable.assign(4, 5);
    // This window has no parent, so closing the main window's children would not reach it. It
    // lives on the stack, so Forms_UnloadAll may close it but must not delete it.
    QWidget extra;
    extra.setObjectName("frmStatus");
    extra.show();
    r.ryn.window().show();
    modGUI::Forms_UnloadAll(r.ryn);
    EXPECT_FALSE(extra.isVisible());
    // The main window was shown first, so this proves that it was spared and not simply never
    // visible.
    EXPECT_TRUE(r.ryn.window().isVisible());
    EXPECT_TRUE(r.ryn.hub().arrays.gDataTable.empty());
}

}  // namespace

namespace {

TEST(BrowsePanel, TypedFoldersAndTheOpenedLogsFolder) {
    testsupport::TempDir dir;
    // The folder name contains a space, so the path handling is tried with one too.
    std::filesystem::create_directories(dir.path() / "Site A");
    apptest::PanelRig r;
    r.tab.FileBrowser_SetFolder(dir.path().string() + "/");  // stored without the trailing separator
    ASSERT_TRUE(r.looked());
    EXPECT_EQ(r.text("Dir1"), dir.path().string());
    // The drive list shows the root of the file system, which is the first character of an
    // absolute path here.
    EXPECT_EQ(r.text("drvList"), "/");
    // A folder that does not exist: the lists stay, no message.
    r.tab.FileBrowser_SetFolder(dir.path().string() + "/gone");
    ASSERT_TRUE(r.looked());
    // The folder that was set before is still in place: a path that cannot be found is dropped
    // without clearing anything.
    EXPECT_EQ(r.text("Dir1"), dir.path().string());
    EXPECT_TRUE(r.prompter.messages().empty());
    // After a log is opened: its folder in the path box and the lists.
    r.tab.FileBrowser_ShowFile(dir.path().string() + "/Site A/P1.lif.raw.bin");
    ASSERT_TRUE(r.looked());
    // Just the folder was created, not the log, so the path is split without the file being there.
    // Everything after the last separator goes, including a name with several dots such as
    // P1.lif.raw.bin.
    EXPECT_EQ(r.text("txtBrowse_File"), dir.path().string() + "/Site A");
    EXPECT_EQ(r.text("Dir1"), dir.path().string() + "/Site A");
}

TEST(InfoPanel, StoredLogVersionIsShownDecoded) {
    apptest::PanelRig r;
    // The log stores its version as one encoded value. Parts 2, 2 and 10 have to come out as
    // "v2.2.10", which shows that a two-digit last part survives the encoding.
    r.hub.cData().Version(core::MyVersion_Encode(2, 2, 10));
    r.tab.InfoPanel_Show();
    EXPECT_EQ(r.text("lblInfo_VersionSt"), "v2.2.10");
}

}  // namespace
