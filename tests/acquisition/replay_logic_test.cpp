// The replay window's buttons and keys, and what the log loader does with the
// boxes they set while it replays a stored log.
#include "acquisition/replay_logic.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "acquisition/emulate_logic.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "logfiles/example_log.h"
#include "logfiles/file_io.h"
#include "logfiles/log_open.h"
#include "support/temp_dir.h"
#include "support/quiet_open_display.h"

namespace {

using acq::kReplayPause;
using acq::kReplayPlay;
using acq::kReplayStop;

// Window fixture with its own settings. The two lambdas hand ReplayLogic the lifetime flag and a
// counter, and both capture this, so a copied Win would still read and count in the original.
struct Win {
    core::Settings settings;
    bool lifetime = false;
    int progress = 0;
    acq::ReplayLogic win{settings, [this] { return lifetime; }, [this] { ++progress; }};
    Win() {
        settings.setChecked("AdvOptions", "chkReplay", true);
        settings.setChecked("AdvOptions", "chkReplay_Loop", true);
        win.setButtonPosition(kReplayPlay, 120, 90);
        // Pause starts far from Play, so finding it at 120, 90 after load() shows that it was
        // moved onto Play's place.
        win.setButtonPosition(kReplayPause, 1000, 2000);
        win.setButtonPosition(kReplayStop, 960, 90);
        win.load();
    }
    bool box(const char* name) const { return settings.checked("AdvOptions", name); }
};

TEST(ReplayWindow, LoadsPlayingWithPauseOnPlaysPlace) {
    Win w;
    EXPECT_FALSE(w.win.visible(kReplayPlay));
    EXPECT_TRUE(w.win.visible(kReplayPause));
    EXPECT_TRUE(w.win.visible(kReplayStop));
    for (int i : {kReplayPlay, kReplayPause, kReplayStop}) EXPECT_TRUE(w.win.enabled(i)) << i;
    EXPECT_EQ(w.win.buttonLeft(kReplayPause), 120);
    EXPECT_EQ(w.win.buttonTop(kReplayPause), 90);
    EXPECT_EQ(w.win.buttonLeft(kReplayStop), 960);
    EXPECT_EQ(acq::ReplayLogic::caption(kReplayPlay), "Play");
    EXPECT_EQ(acq::ReplayLogic::caption(kReplayPause), "Pause");
    EXPECT_EQ(acq::ReplayLogic::caption(kReplayStop), "Stop");
    EXPECT_EQ(acq::ReplayLogic::tip(kReplayStop), "Current loop will finish");
    EXPECT_EQ(acq::ReplayLogic::tip(kReplayPause), "");

    // Under the Record button: frame 405, command window at (7000, 300), button at (120, 240) 900 high.
    const auto p = acq::replayPlacement(405, 7000, 300, 120, 240, 900);
    // Worked out, left is 6880 and top is 1905; the frame's 405 enters only the top.
    EXPECT_EQ(p.left, 7000 + 120 - 240);
    EXPECT_EQ(p.top, 405 + 300 + 240 + 900 + 60);
}

TEST(ReplayWindow, SpaceAlternatesPauseAndPlay) {
    Win w;
    // Play is running at first, so three presses give pause, play, pause. The odd count leaves the
    // window paused for the checks after the loop.
    const bool pausedAfter[] = {true, false, true};
    for (bool paused : pausedAfter) {
        w.win.keyUp(acq::kKeySpace);
        EXPECT_EQ(w.box("chkReplay_Pause"), paused);
        EXPECT_EQ(w.win.visible(kReplayPlay), paused);
        EXPECT_NE(w.win.visible(kReplayPlay), w.win.visible(kReplayPause));
    }
    w.win.keyUp(13);  // other keys do nothing
    // A click with index 7 must also leave the window as it was: still paused, with Play showing.
    w.win.click(7);
    EXPECT_TRUE(w.box("chkReplay_Pause"));
    EXPECT_TRUE(w.win.visible(kReplayPlay));
}

TEST(ReplayWindow, StopWhilePausedReleasesThePauseAndEndsReplaying) {
    // Both lifetime answers are tried because Stop runs the progress callback only when the answer
    // is true: one call against none.
    for (bool lifetime : {false, true}) {
        Win w;
        w.lifetime = lifetime;
        w.win.click(kReplayPause);
        ASSERT_TRUE(w.box("chkReplay_Pause"));
        w.win.click(kReplayStop);
        EXPECT_FALSE(w.box("chkReplay_Pause"));
        EXPECT_TRUE(w.box("chkReplay_Cancel"));
        EXPECT_FALSE(w.box("chkReplay"));
        EXPECT_FALSE(w.box("chkReplay_Loop"));
        for (int i : {kReplayPlay, kReplayPause, kReplayStop}) EXPECT_FALSE(w.win.enabled(i));
        EXPECT_EQ(w.progress, lifetime ? 1 : 0);
        // The space bar still presses the visible (disabled) button.
        w.win.keyUp(acq::kKeySpace);
        // A press that took effect would have checked the Pause box and swapped Play in; both must
        // stay as Stop left them.
        EXPECT_TRUE(w.win.visible(kReplayPause));
        EXPECT_FALSE(w.box("chkReplay_Pause"));
    }
}

// The loader's windows: the replay window is the one above, pressed at given waits.
struct ReplayDisplay : testsupport::QuietOpenDisplay {
    // Both are references to the test's own objects, so the presses change the same boxes the
    // loader reads, and those objects must outlive the display.
    core::Settings& settings;
    acq::ReplayLogic& win;
    std::map<int, std::function<void()>> at;  // presses by wait number
    int waits = 0, plots = 0, shows = 0, ends = 0, pausedWaits = 0;
    ReplayDisplay(core::Settings& s, acq::ReplayLogic& w) : settings(s), win(w) {}
    void replayShow() override {
        ++shows;
        win.load();
    }
    // Returns at once whatever delay is asked, so the replay takes no real time. The paused count
    // is taken before the scripted press runs: a wait that presses Pause is not counted, while one
    // that releases it is.
    void wait(std::int32_t) override {
        ++waits;
        if (settings.checked("AdvOptions", "chkReplay_Pause")) ++pausedWaits;
        if (auto f = at.find(waits); f != at.end()) f->second();
    }
    void Log_PlotAll() override { ++plots; }
    // The advanced options' end of a replayed load.
    void Replay_End() override {
        ++ends;
        settings.setChecked("AdvOptions", "chkReplay_Pause", false);
        settings.setChecked("AdvOptions", "chkReplay_Cancel", false);
        // Loop follows chkReplay as it stands at the end: after Stop has cleared that box, Loop
        // stays off too.
        settings.setChecked("AdvOptions", "chkReplay_Loop", settings.checked("AdvOptions", "chkReplay"));
    }
};

// One complete set of log objects. The members are built in the order they are declared, so wave,
// hooks and ctx must stay below the objects they are given.
struct LogSession {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    modFileIO::ProcessorHooks hooks{wave};
    modFileIO::Context ctx{data, arrays, modes, settings, prompter, hooks};
    LogSession() {
        core::declareWaveformControls(settings);
        modFileIO::declareOpenLogControls(settings);
    }
};

TEST(ReplayWindow, TheLoaderPausesResumesAndStopsOnTheWindowsBoxes) {
    testsupport::TempDir dir;
    const std::string path = dir.file("REPLAY.lif.raw.bin");
    {
        // The writing session ends with this block, so the load below starts from fresh objects
        // and can only get its points from the file.
        LogSession w;
        modFileIO::FillExampleLog(w.ctx, w.wave, 8, 200);
        std::string p = path;
        ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, p)) << w.ctx.lastError;
    }
    LogSession s;
    s.settings.setText("AdvOptions", "txtDelayTime", "10");
    s.settings.setChecked("AdvOptions", "chkReplay", true);
    s.settings.setChecked("AdvOptions", "chkReplay_Loop", true);
    // Both callbacks are empty here, so Stop has to work without them.
    acq::ReplayLogic win{s.settings, nullptr, nullptr};
    ReplayDisplay display{s.settings, win};
    // Point 2 pauses (space), two waits later Play resumes, point 4 is stopped while paused.
    display.at[2] = [&] { win.keyUp(acq::kKeySpace); };
    display.at[4] = [&] { win.keyUp(acq::kKeySpace); };
    display.at[6] = [&] { win.click(kReplayPause); };
    display.at[8] = [&] { win.click(kReplayStop); };
    modFileIO::OpenServices svc{s.wave, display};
    std::string p = path, exportPath;
    bool quiet = false, plan = false;
    ASSERT_EQ(modFileIO::LoadRawLog(s.ctx, svc, p, quiet, exportPath, plan), modFileIO::kLoadDone);

    // Points 1..4 were shown (plus the drawing at the end of the pass); the rest was processed
    // without replay, and the load ran once.
    EXPECT_EQ(display.shows, 1);
    EXPECT_EQ(display.plots, 4 + 1);
    // Waits 1 and 2 belong to points 1 and 2; the press at 2 makes 3 and 4 paused. Waits 5 and 6
    // belong to points 3 and 4, and the second pause covers 7 and 8, which makes four.
    EXPECT_EQ(display.pausedWaits, 4);
    EXPECT_EQ(display.ends, 1);
    // Stop ends the showing, not the load: the data goes on past the four points shown.
    EXPECT_EQ(s.data.DataPoints(), 7);
    // Nothing replays on the next load.
    EXPECT_FALSE(s.settings.checked("AdvOptions", "chkReplay"));
    // Stop cleared chkReplay, and Replay_End copied that into Loop and cleared Pause and Cancel.
    EXPECT_FALSE(s.settings.checked("AdvOptions", "chkReplay_Loop"));
    EXPECT_FALSE(s.settings.checked("AdvOptions", "chkReplay_Pause"));
    EXPECT_FALSE(s.settings.checked("AdvOptions", "chkReplay_Cancel"));
}

}  // namespace
