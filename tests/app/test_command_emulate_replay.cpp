// The emulation window on EmulateLogic (buttons, keys, the pause menu, the
// recording loop's pause, and the display states reaching its buttons by name)
// and the replay window on ReplayLogic with Replay_End.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "acquisition/emulate_logic.h"
#include "acquisition/fch.h"
#include "acquisition/replay_logic.h"
#include "app/app_state.h"
#include "app/main_window/command_logic.h"
#include "app/main_window/display_states.h"
#include "app/main_window/frm_command.h"
#include "app/recording/frm_emulate.h"
#include "app/recording/frm_replay.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "display/windows/window_fit.h"
#include "instruments/depth/cryn_depth.h"
#include "support/quiet_state_host.h"
#include "support/quiet_command_actions.h"

namespace {

struct EndRecorder : testsupport::QuietCommandActions {
    int ends = 0;
    void recordEnd() override { ++ends; }
};

struct EmulateRig {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    fCH hub{settings, prompter};
    app::AppState state;
    EndRecorder actions;
    app::CommandLogic logic{actions, settings, prompter, state, hub.modes};
    app::frmCommand command{logic};
    acq::EmulateLogic emulate{hub.cDepth()};
    app::frmEmulate window{emulate, hub.cDepth(), &command};
    bool running() { return !hub.cDepth().EmulatePause(); }
    bool playShown() { return window.cmdEmulate(0)->isVisibleTo(&window); }
    bool pauseShown() { return window.cmdEmulate(1)->isVisibleTo(&window); }
    EmulateRig() { hub.cDepth().Emulate_Pause(); }
};

TEST(EmulationWindow, ButtonsKeysPauseMenuAndTheLoopsPause) {
    EmulateRig r;
    EXPECT_EQ(r.window.windowTitle(), "Emulate");
    EXPECT_TRUE(r.playShown());
    EXPECT_FALSE(r.pauseShown());
    r.window.cmdEmulate(0)->click();
    EXPECT_TRUE(r.running());
    EXPECT_TRUE(r.pauseShown());
    EXPECT_FALSE(r.playShown());

    // Space and F4 on the window toggle; F3 ends the log only while End is shown and enabled.
    r.window.show();
    QTest::keyClick(&r.window, Qt::Key_Space);
    EXPECT_FALSE(r.running());
    EXPECT_TRUE(r.playShown());
    QTest::keyClick(&r.window, Qt::Key_F4);
    EXPECT_TRUE(r.running());
    QTest::keyClick(&r.window, Qt::Key_F3);
    EXPECT_EQ(r.actions.ends, 0);
    r.command.control("cmdRecordLog(0)")->hide();
    r.command.control("cmdRecordLog(1)")->show();
    QTest::keyClick(&r.window, Qt::Key_F3);
    EXPECT_EQ(r.actions.ends, 1);

    // The recording loop's automatic pause presses the pause button; the pause menu resumes.
    r.window.pressEmulatePause([] { FAIL() << "the window presses its own button"; });
    EXPECT_FALSE(r.running());
    EXPECT_TRUE(r.playShown());
    r.window.pauseMenu();
    EXPECT_TRUE(r.running());
    r.window.pauseMenu();
    EXPECT_FALSE(r.running());

    r.window.emulationLabels("10 per", "0");
    r.window.emulationCount("7");
    EXPECT_EQ(r.window.lblEmulate_Count()->text(), "7");
    EXPECT_EQ(r.window.lblEmulate_Fixed()->text(), "10 per");
}

TEST(EmulationWindow, DisplayStatesReachItsButtonsAndTheLogicFollows) {
    EmulateRig r;
    app::QtControlLookup lookup;
    lookup.addWindow("frmEmulate", &r.window);
    lookup.addWindow("frmCommand", &r.command);
    testsupport::QuietStateHost host;
    app::DisplayStates states(lookup, host, r.prompter);
    app::DisplayStateInputs in;  // emulated depth

    states.Display_RecordStart(in);
    r.window.cmdEmulate(0)->click();  // Play
    EXPECT_TRUE(r.running());
    // The log ends while the emulation runs: the depth is paused by the push end, the states
    // put the pair back to play and disable it.
    r.hub.cDepth().Emulate_Pause();
    states.Display_RecordStop(in);
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.playShown());
    EXPECT_FALSE(r.pauseShown());
    EXPECT_FALSE(r.window.cmdEmulate(0)->isEnabled());
    EXPECT_FALSE(r.emulate.buttonEnabled(0));
    QTest::keyClick(&r.window, Qt::Key_F4);  // disabled: nothing
    EXPECT_FALSE(r.running());

    // The next log: Play starts the depth (it does not pause it again).
    states.Display_RecordStart(in);
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.emulate.buttonEnabled(0));
    r.window.cmdEmulate(0)->click();
    EXPECT_TRUE(r.running());
    EXPECT_TRUE(r.pauseShown());
}

TEST(ReplayWindow, ButtonsSetTheReplayBoxesAndReplayEndUnloadsIt) {
    core::Settings settings;
    int progress = 0;
    acq::ReplayLogic logic(
        settings, [] { return true; }, [&] { ++progress; });
    QPointer<app::frmReplay> window;
    app::frmReplay* w = app::replayShow(window, logic, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(app::replayShow(window, logic, nullptr, nullptr), w);  // one window
    EXPECT_EQ(w->windowTitle(), "Replay");
    EXPECT_FALSE(w->cmdReplay(0)->isVisibleTo(w));
    EXPECT_TRUE(w->cmdReplay(1)->isVisibleTo(w));
    EXPECT_EQ(w->cmdReplay(1)->pos(), w->cmdReplay(0)->pos());  // Pause on Play's place
    EXPECT_EQ(w->cmdReplay(2)->toolTip(), "Current loop will finish");

    w->cmdReplay(1)->click();
    EXPECT_TRUE(settings.checked("AdvOptions", "chkReplay_Pause"));
    EXPECT_TRUE(w->cmdReplay(0)->isVisibleTo(w));
    QTest::keyClick(w, Qt::Key_Space);  // presses the visible Play
    EXPECT_FALSE(settings.checked("AdvOptions", "chkReplay_Pause"));

    settings.setChecked("AdvOptions", "chkReplay", true);
    settings.setChecked("AdvOptions", "chkReplay_Loop", true);
    w->cmdReplay(2)->click();  // Stop
    EXPECT_TRUE(settings.checked("AdvOptions", "chkReplay_Cancel"));
    EXPECT_FALSE(settings.checked("AdvOptions", "chkReplay"));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(w->cmdReplay(i)->isEnabled());
    EXPECT_EQ(progress, 1);

    app::Replay_End(settings, window);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(settings.checked("AdvOptions", "chkReplay_Cancel"));
    EXPECT_FALSE(settings.checked("AdvOptions", "chkReplay_Pause"));
    EXPECT_FALSE(settings.checked("AdvOptions", "chkReplay_Loop"));  // follows chkReplay
    settings.setChecked("AdvOptions", "chkReplay", true);
    app::Replay_End(settings, window);  // no window loaded: only the boxes
    EXPECT_TRUE(settings.checked("AdvOptions", "chkReplay_Loop"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Both small tool windows are wide enough for a title bar to show their caption whole, and
// every text of the emulation window fits its label.
TEST(EmulationAndReplayWindows, CaptionsAndLabelsAreWhole) {
    EmulateRig r;
    r.window.emulationLabels("100 per", "0007");
    EXPECT_GE(r.window.width(), display::titleFitWidth(&r.window));
    for (QLabel* l : r.window.findChildren<QLabel*>()) {
        EXPECT_GE(l->width(), QFontMetrics(l->font()).horizontalAdvance(l->text()))
            << l->objectName().toStdString();
        EXPECT_TRUE(r.window.rect().contains(l->geometry())) << l->objectName().toStdString();
    }
    core::Settings settings;
    acq::ReplayLogic logic(
        settings, [] { return true; }, [] {});
    QPointer<app::frmReplay> replay;
    app::frmReplay* w = app::replayShow(replay, logic, nullptr, nullptr);
    EXPECT_GE(w->width(), display::titleFitWidth(w));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(w->rect().contains(w->cmdReplay(i)->geometry())) << i;
    app::replayUnload(replay);
}

}  // namespace
