// The advanced options: start values, the rate / hammer-rate coupling, the size
// estimate, Set Defaults, Replay_End, what a restart forces and keeps, and the
// window (close box, estimate label, disabled hammer rate) through the menu.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>

#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "app/options/frm_adv_options.h"
#include "app/recording/frm_replay.h"
#include "core/desktop.h"
#include "core/ini_file.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"

namespace {

// Checks the advanced options at three levels: the logic on bare settings, a save and load through
// the options file, and the real window inside the program. Tests write a control's value into the
// settings, the logic reacts by changing coupled controls and its own label and enable fields, and
// the tests read both back. The settings are the shared state, so the order of writes matters
// wherever one box drives another. The window tests go through the menu and also exercise the
// replay hooks and the colour mode.
struct AdvRig {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    // Built from the two members above, so it has to stay declared after them.
    app::AdvOptionsLogic logic{settings, prompter};

    int check(const char* name) const { return settings.checkState("AdvOptions", name); }
    // An index of -1 means a single control; the printer margins are a pair and need 0 or 1.
    std::string text(const char* name, int index = -1) const { return settings.text("AdvOptions", name, index); }
    void tick(const char* name, int v) { settings.setCheckState("AdvOptions", name, v); }
};

TEST(AdvOptionsLogic, StartValues) {
    AdvRig r;
    // Check boxes are compared as text too, with "1" for ticked and "0" for unticked, so one table
    // serves boxes and text fields alike.
    const std::pair<const char*, const char*> checks[] = {
        {"chkShowLog", "1"},        {"chkPDFview", "0"},          {"chkPrint_Black", "0"},
        {"chkBare_Scale", "1"},     {"chkDraft", "0"},            {"chkDepthScale_Hide", "0"},
        {"chkGrid", "1"},           {"chkReferenceLineRE", "0"},  {"chkReferenceLineDepth", "0"},
        {"chkDepth_ClipMIN", "0"},  {"chkDepth_Clip", "0"},       {"chkHideInfo", "0"},
        {"chkFlow", "0"},           {"chkBaselineCorrect", "0"},  {"chkSignal_Clip", "0"},
        {"chkDepthOffset", "0"},    {"chk2nd_Plot_Scat", "1"},    {"chk2nd_Plot_Fluor", "1"},
        {"chkScatterFill", "0"},    {"chk2nd_Plot_Rate", "1"},    {"chk2nd_Plot_Blow", "1"},
        {"chk2nd_Plot_Cond", "1"},  {"chkReferenceLineCond", "0"}, {"chkCalloutToClip", "0"},
        {"chkReplay", "0"},         {"chkReplay_Loop", "0"},      {"txtQuality", "8"},
        {"txtWatermark", "DRAFT"},  {"txtReferenceLineRE", "20"}, {"txtReferenceLineDepth", "10"},
        {"txtDepth_ClipMIN_Value", "5"}, {"txtDepth_Clip_Value", "40"}, {"txtSignal_Clip_Value", "100"},
        {"txtDepthOffset", "-1"},   {"txtReferenceLineCond", "200"}, {"txtDelayTime", "50"},
    };
    for (const auto& [name, value] : checks) EXPECT_EQ(r.text(name), value) << name;
    EXPECT_EQ(r.text("txtPrinterMargin", 0), "0.6");
    EXPECT_EQ(r.text("txtPrinterMargin", 1), "0.6");
    for (const char* option : {"optPrintSize", "optOrientation", "optDepth_Secondary"})
        EXPECT_EQ(r.settings.selectedIndex("AdvOptions", option), 0) << option;
    EXPECT_EQ(r.logic.lblQuality, "Roughly 250 kB");
    EXPECT_EQ(r.logic.lblClipboard, "Depth, %RE, StDev, (%Scat, %Fluor)");
}

TEST(AdvOptionsLogic, RateUntickedParksTheHammerRateAndGivesItBack) {
    // Both start states are needed: with 1 alone, code that simply ticked the hammer rate again
    // would pass, while 0 proves that the earlier state is what comes back.
    for (int blow : {1, 0}) {
        SCOPED_TRACE(blow);
        AdvRig r;
        r.tick("chk2nd_Plot_Blow", blow);
        r.tick("chk2nd_Plot_Rate", 0);
        EXPECT_EQ(r.check("chk2nd_Plot_Blow"), 0);
        EXPECT_FALSE(r.logic.blowEnabled);
        r.tick("chk2nd_Plot_Rate", 1);
        EXPECT_EQ(r.check("chk2nd_Plot_Blow"), blow);
        EXPECT_TRUE(r.logic.blowEnabled);
    }
}

TEST(AdvOptionsLogic, SizeEstimateByQuality) {
    // Halves round to the even neighbour: 6.5 counts as 6 (190 kB), but 7.5 and 8.5 both count as
    // 8 (250 kB). Results below 1 and text without a number take the lowest figure, 10 and above
    // take the highest, and "4 kB" is read by its leading number.
    const std::pair<const char*, int> cases[] = {
        {"1", 100}, {"2", 125}, {"3", 145}, {"4", 160}, {"5", 175}, {"6", 190}, {"7", 215}, {"8", 250},
        {"9", 320}, {"10", 630}, {"12", 630}, {"0", 100}, {"-3", 100}, {"abc", 100}, {"", 100},
        {"7.5", 250}, {"8.5", 250}, {"6.5", 190}, {"9.6", 630}, {"4 kB", 160}};
    for (const auto& [text, kb] : cases) EXPECT_EQ(app::AdvOptionsLogic::QualityEstimateKB(text), kb) << text;
    AdvRig r;
    r.settings.setText("AdvOptions", "txtQuality", "12");
    EXPECT_EQ(r.logic.lblQuality, "Roughly 630 kB");
    r.settings.setText("AdvOptions", "txtQuality", "abc");
    EXPECT_EQ(r.logic.lblQuality, "Roughly 100 kB");
}

// Every value away from its default, and the three controls Set Defaults leaves alone.
void changeEverything(AdvRig& r) {
    // These boxes start ticked, so 0 is the change for them; the next list holds boxes that start
    // clear. The hammer rate is in neither list, because unticking the rate further down changes
    // it.
    for (const char* n : {"chkShowLog", "chkBare_Scale", "chk2nd_Plot_Cond", "chk2nd_Plot_Scat", "chk2nd_Plot_Fluor",
                          "chkGrid"})
        r.tick(n, 0);
    for (const char* n : {"chkPDFview", "chkPrint_Black", "chkReferenceLineRE", "chkReferenceLineDepth", "chkHideInfo",
                          "chkDepth_ClipMIN", "chkSignal_Clip", "chkBaselineCorrect", "chkReferenceLineCond",
                          "chkScatterFill", "chkDepthOffset", "chkDepthScale_Hide", "chkFlow", "chkDraft", "chkReplay",
                          "chkDepth_Clip", "chkCalloutToClip"})
        r.tick(n, 1);
    r.tick("chk2nd_Plot_Rate", 0);  // parks the hammer rate (ticked) and disables it
    // The text "3" differs from the start value of each field listed here, so a field that Set
    // Defaults missed would show up.
    for (const char* n : {"txtReferenceLineRE", "txtReferenceLineDepth", "txtDepth_ClipMIN_Value", "txtDepth_Clip_Value",
                          "txtReferenceLineCond", "txtDepthOffset", "txtQuality", "txtDelayTime", "txtWatermark",
                          "txtSignal_Clip_Value"})
        r.settings.setText("AdvOptions", n, "3");
    r.settings.setText("AdvOptions", "txtPrinterMargin", 0, "1");
    r.settings.setText("AdvOptions", "txtPrinterMargin", 1, "1");
    for (const char* n : {"optDepth_Secondary", "optOrientation", "optPrintSize"}) r.settings.select("AdvOptions", n, 1);
}

TEST(AdvOptionsLogic, SetDefaultsCancelledChangesNothing) {
    AdvRig r;
    changeEverything(r);
    // Taken after the changes, so a cancelled call that reset even one value would make the
    // comparison fail.
    const auto before = r.settings.values("AdvOptions");
    r.prompter.answerBool(false);
    EXPECT_FALSE(r.logic.cmdDefault_Click());
    EXPECT_EQ(r.prompter.lastMessage(), "Set all options on this screen to default setting?");
    EXPECT_EQ(r.settings.values("AdvOptions"), before);
}

TEST(AdvOptionsLogic, SetDefaultsRunsTheHandlersAndLeavesClipsAndClipboard) {
    AdvRig r;
    changeEverything(r);
    r.prompter.answerBool(true);
    ASSERT_TRUE(r.logic.cmdDefault_Click());
    // An untouched rig supplies the expected values, so this test follows the defaults, while
    // StartValues pins them to literal figures.
    AdvRig fresh;
    for (const char* n : {"chkShowLog", "chkPDFview", "chkBare_Scale", "chkPrint_Black", "chkReferenceLineRE",
                          "chkReferenceLineDepth", "chkHideInfo", "chkDepth_ClipMIN", "chkSignal_Clip",
                          "chkBaselineCorrect", "chk2nd_Plot_Cond", "chkReferenceLineCond", "chk2nd_Plot_Rate",
                          "chk2nd_Plot_Blow", "chk2nd_Plot_Scat", "chk2nd_Plot_Fluor", "chkScatterFill",
                          "chkDepthOffset", "chkDepthScale_Hide", "chkGrid", "chkFlow", "chkDraft", "chkReplay",
                          "txtReferenceLineRE", "txtReferenceLineDepth", "txtDepth_ClipMIN_Value",
                          "txtDepth_Clip_Value", "txtReferenceLineCond", "txtDepthOffset", "txtQuality", "txtDelayTime",
                          "txtWatermark"})
        EXPECT_EQ(r.text(n), fresh.text(n)) << n;
    // Checked apart from the loop above, which reads without an index and so cannot address the
    // margin pair.
    for (int i : {0, 1}) EXPECT_EQ(r.text("txtPrinterMargin", i), "0.6");
    for (const char* n : {"optDepth_Secondary", "optOrientation", "optPrintSize"})
        EXPECT_EQ(r.settings.selectedIndex("AdvOptions", n), 0) << n;
    // Handlers ran: the hammer rate is back and enabled, the loop follows the replay box, the estimate is 250 kB.
    EXPECT_TRUE(r.logic.blowEnabled);
    // Ticking the replay box in changeEverything also ticked the loop box; it is clear again only
    // because resetting the replay box ran that box's handler.
    EXPECT_EQ(r.check("chkReplay_Loop"), 0);
    EXPECT_EQ(r.logic.lblQuality, "Roughly 250 kB");
    // Not touched.
    EXPECT_EQ(r.check("chkDepth_Clip"), 1);
    EXPECT_EQ(r.text("txtSignal_Clip_Value"), "3");
    EXPECT_EQ(r.check("chkCalloutToClip"), 1);
}

TEST(AdvOptionsLogic, ReplayEndAndTheLoopBox) {
    AdvRig r;
    int unloads = 0;
    r.logic.unloadReplay = [&] { ++unloads; };
    r.tick("chkReplay", 1);
    EXPECT_EQ(r.check("chkReplay_Loop"), 1);
    // Clearing the loop box by itself leaves the replay box ticked, and that difference lets the
    // check after Replay_End show the loop being restored.
    r.tick("chkReplay_Loop", 0);  // the replay window's Stop
    r.tick("chkReplay_Pause", 1);
    r.tick("chkReplay_Cancel", 1);
    r.logic.Replay_End();
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(r.check("chkReplay_Pause"), 0);
    EXPECT_EQ(r.check("chkReplay_Cancel"), 0);
    EXPECT_EQ(r.check("chkReplay_Loop"), 1);  // back to the replay box
    r.tick("chkReplay", 0);
    EXPECT_EQ(r.check("chkReplay_Loop"), 0);
    // With the replay box clear, the end of a replay must not switch the loop on, so the loop
    // copies the box and is not simply set to 1.
    r.logic.Replay_End();
    EXPECT_EQ(r.check("chkReplay_Loop"), 0);
}

TEST(AdvOptionsLogic, RestartForcesTheNoteTwoValuesAndKeepsTheRest) {
    // The options file has a fixed path, so one left by another test has to go before this one
    // saves.
    std::filesystem::remove(modIni::OptionsPath());
    core::cInifile ini;
    {
        // The first rig lives only in this block, so its values can reach the second rig only
        // through the file.
        AdvRig a;
        changeEverything(a);
        // Ticking the rate again gives the parked hammer rate back, so the save sees both boxes
        // ticked.
        a.tick("chk2nd_Plot_Rate", 1);
        modIni::SaveOptions(ini, a.settings);
    }
    AdvRig b;
    modIni::FileDefaults defaults;
    modIni::OptionsHooks hooks;
    modIni::LoadOptions(ini, b.settings, false, defaults, hooks);
    // The first rig held the opposite of each value in this table when it was saved, so a plain
    // load of the file would fail on these rows.
    const std::pair<const char*, int> forced[] = {
        {"chkHideInfo", 0},        {"chkReplay", 0},         {"chkDepth_Clip", 0},      {"chkDepth_ClipMIN", 0},
        {"chkSignal_Clip", 0},     {"chk2nd_Plot_Scat", 1},  {"chk2nd_Plot_Fluor", 1},  {"chkScatterFill", 0},
        {"chkDepthOffset", 0},     {"chkDepthScale_Hide", 0}, {"chkBaselineCorrect", 0}, {"chkBare_Scale", 1},
        {"chkReferenceLineRE", 0}, {"chkReferenceLineDepth", 0}, {"chkFlow", 0}};
    for (const auto& [name, v] : forced) EXPECT_EQ(b.check(name), v) << name;
    // Saved as "3" but back at 8 after the load, and the estimate label on the second rig has
    // followed it.
    EXPECT_EQ(b.text("txtQuality"), "8");
    EXPECT_EQ(b.logic.lblQuality, "Roughly 250 kB");
    EXPECT_EQ(b.settings.selectedIndex("AdvOptions", "optDepth_Secondary"), 0);  // the saver's choice
    EXPECT_EQ(b.check("chkReplay_Loop"), 0);
    // Kept.
    EXPECT_EQ(b.text("txtPrinterMargin", 0), "1");
    EXPECT_EQ(b.text("txtWatermark"), "3");
    // The reference-line values survive although their two boxes are forced off, so a user who
    // ticks a box again finds the old figure.
    EXPECT_EQ(b.text("txtReferenceLineRE"), "3");
    EXPECT_EQ(b.text("txtReferenceLineDepth"), "3");
    EXPECT_EQ(b.check("chkDraft"), 1);
    EXPECT_EQ(b.check("chkShowLog"), 0);
    EXPECT_EQ(b.settings.selectedIndex("AdvOptions", "optOrientation"), 1);
}

TEST(AdvOptionsWindow, MenuShowsItTheCloseBoxHidesItAndValuesStay) {
    // Removed before the program is built, so that saved options cannot alter the start state this
    // test relies on.
    std::filesystem::remove(modIni::OptionsPath());
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn(prompter, desktop, app::parseCommandLine({}));
    ASSERT_TRUE(ryn.menu().trigger("mnuUtil_Advanced"));
    app::frmAdvOptions* w = ryn.advOptionsWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Advanced Options"));

    auto* quality = qobject_cast<QLineEdit*>(w->control("txtQuality"));
    ASSERT_NE(quality, nullptr);
    // The typed value has to pass from the field through the settings to the logic and back to the
    // label: quality 9 gives 320 kB.
    quality->setText("9");
    EXPECT_EQ(w->lblQuality()->text(), QStringLiteral("Roughly 320 kB"));
    // The rate box starts ticked, so one click clears it, and the window must then grey out the
    // hammer rate.
    qobject_cast<QCheckBox*>(w->control("chk2nd_Plot_Rate"))->click();
    EXPECT_FALSE(w->control("chk2nd_Plot_Blow")->isEnabled());

    // Sent straight to the window, as the close box would do. The event has to come back refused:
    // the window only hides, and the object with its values stays for the next menu call.
    QCloseEvent close;
    QCoreApplication::sendEvent(w, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(ryn.menu().trigger("mnuUtil_Advanced"));
    EXPECT_EQ(ryn.advOptionsWindow(), w);  // the same window, shown again
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(quality->text(), QStringLiteral("9"));
    EXPECT_FALSE(qobject_cast<QCheckBox*>(w->control("chk2nd_Plot_Rate"))->isChecked());

    // The loader's end of a load reaches Replay_End.
    ryn.settings.setCheckState("AdvOptions", "chkReplay_Pause", 1);
    // Ticking the replay box also ticks the loop box, so the loop has to be cleared after it; in
    // the other order the last check would pass even if Replay_End did nothing.
    ryn.settings.setCheckState("AdvOptions", "chkReplay", 1);
    ryn.settings.setCheckState("AdvOptions", "chkReplay_Loop", 0);
    // Both hooks have to be set before they are called below, so a missing one stops the test
    // here.
    ASSERT_TRUE(ryn.windows.replayShow);
    ASSERT_TRUE(ryn.windows.replayEnd);
    ryn.windows.replayShow();
    EXPECT_EQ(ryn.window().findChildren<app::frmReplay*>().size(), 1);
    ryn.windows.replayEnd();
    // Qt carries out a deferred delete from the event loop, which is not running here, so the
    // pending deletes are delivered by hand before the window is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ryn.window().findChildren<app::frmReplay*>().isEmpty());  // unloaded
    EXPECT_EQ(ryn.settings.checkState("AdvOptions", "chkReplay_Pause"), 0);
    EXPECT_EQ(ryn.settings.checkState("AdvOptions", "chkReplay_Loop"), 1);
}

// The reference-line and replay frames are for fluorescence logs: a window first made in colour
// mode (after the start has set the panels) hides them.
TEST(AdvOptionsWindow, ColourModeHidesTheFluorescenceFramesOfAWindowMadeLater) {
    // The fluorescence pass is the control: without it, frames that stayed hidden in both modes
    // would go unnoticed.
    for (const bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour" : "fluorescence");
        std::filesystem::remove(modIni::OptionsPath());
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({}));
        // Set after the program is built but before the window exists; the check on the next line
        // guards that order, as a window already made would have been laid out for the earlier
        // mode.
        ryn.hub().modes.gColorMode = colour;
        ASSERT_EQ(ryn.advOptionsWindow(), nullptr);
        ASSERT_TRUE(ryn.menu().trigger("mnuUtil_Advanced"));
        app::frmAdvOptions* w = ryn.advOptionsWindow();
        ASSERT_NE(w, nullptr);
        for (const char* frame : {"fraReferenceLine", "fraReplay"}) {
            auto* f = w->findChild<QWidget*>(QString::fromLatin1(frame));
            ASSERT_NE(f, nullptr) << frame;
            // A Qt widget counts as visible only while its parents are shown too, so this check
            // needs the window opened through the menu first.
            EXPECT_EQ(f->isVisible(), !colour) << frame;
        }
    }
}

}  // namespace
