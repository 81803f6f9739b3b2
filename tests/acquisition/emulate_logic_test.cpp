// The emulation window's button pair, keys, labels and placement, driving the
// real depth driver of the hub.
#include "acquisition/emulate_logic.h"

#include <gtest/gtest.h>

#include "acquisition/fch.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "instruments/depth/cryn_depth.h"
#include "support/scoped_locale.h"

namespace {

struct Rig {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    fCH hub{settings, prompter};
    acq::EmulateLogic win{hub.cDepth()};
    int ended = 0;
    bool endAvailable = false;
    Rig() {
        win.setEndLog([this] { return endAvailable; }, [this] { ++ended; });
    }
    cRYN_Depth& depth() { return hub.cDepth(); }
    // The pair is consistent with the depth: play shown while paused, pause shown while running.
    void expectRunning(bool running) {
        EXPECT_EQ(win.pauseVisible(), running);
        EXPECT_NE(win.playVisible(), win.pauseVisible());
        EXPECT_EQ(depth().EmulatePause(), !running);
    }
};

TEST(EmulateWindow, LoadsPausedWithDesignLabels) {
    Rig r;
    r.expectRunning(false);
    EXPECT_EQ(r.win.countText(), "000");
    EXPECT_EQ(r.win.fixedText(), "10 per");
}

TEST(EmulateWindow, PressFollowsTheVisibleButtonNotTheIndex) {
    Rig r;
    // Either index starts the emulation while play is shown; either pauses while pause is shown.
    const int presses[] = {1, 0, 0, 1, 1, 0};
    bool running = false;
    for (int index : presses) {
        r.win.click(index);
        running = !running;
        SCOPED_TRACE(index);
        r.expectRunning(running);
    }
    r.win.click(2);  // no such button
    r.win.click(-1);
    r.expectRunning(running);
}

TEST(EmulateWindow, DisabledButtonDoesNothing) {
    Rig r;
    r.win.setButtonEnabled(0, false);
    r.win.click(0);
    r.expectRunning(false);
    r.win.click(1);  // the hidden pause button is still enabled: it decides by the visible one
    r.expectRunning(true);
    r.win.setButtonEnabled(1, false);
    r.win.click(1);
    r.expectRunning(true);
    r.win.keyUp(acq::kKeyF4, true);  // F4 presses the visible (disabled) pause button
    r.expectRunning(true);
}

TEST(EmulateWindow, AutomaticPauseThenLogEndLeavesPauseButtonShown) {
    Rig r;
    r.win.click(0);
    r.win.click(1);  // automatic pause while running pauses
    r.expectRunning(false);
    r.win.click(1);  // pressed again while play is shown: starts
    r.expectRunning(true);

    // The end of the log pauses the depth without touching the buttons.
    r.depth().Push_End();
    EXPECT_TRUE(r.depth().EmulatePause());
    EXPECT_TRUE(r.win.pauseVisible());
    // The next press only swaps the buttons; the depth stays paused.
    r.win.click(1);
    r.expectRunning(false);
}

TEST(EmulateWindow, Keys) {
    struct Case {
        int key;
        bool onWindow;
        bool toggles;
    };
    const Case cases[] = {
        {acq::kKeySpace, true, true},   {acq::kKeySpace, false, false}, {acq::kKeyF4, true, true},
        {acq::kKeyF4, false, true},     {acq::kKeyF3, true, false},     {13, true, false},
        {'A', false, false},            {116, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " onWindow " << c.onWindow);
        Rig r;
        r.win.keyUp(c.key, c.onWindow);
        r.expectRunning(c.toggles);
        if (c.toggles) {  // and back again through the pause button
            r.win.keyUp(c.key, c.onWindow);
            r.expectRunning(false);
        }
        EXPECT_EQ(r.ended, 0);
    }
}

TEST(EmulateWindow, F3EndsTheLogOnlyWhenEndIsAvailable) {
    Rig r;
    r.win.keyUp(acq::kKeyF3, true);
    r.win.keyUp(acq::kKeyF3, false);
    EXPECT_EQ(r.ended, 0);
    r.endAvailable = true;
    r.win.keyUp(acq::kKeyF3, false);
    r.win.keyUp(acq::kKeyF3, true);
    EXPECT_EQ(r.ended, 2);
    r.expectRunning(false);  // F3 never touches the emulation

    acq::EmulateLogic unbound{r.depth()};  // no command window bound: F3 is harmless
    unbound.keyUp(acq::kKeyF3, true);
}

TEST(EmulateWindow, FixedLabelFromSettings) {
    struct Case {
        const char* on;
        const char* period;
        const char* label;
    };
    const Case cases[] = {
        {"0", "10", ""},          {"1", "10", "10 per"},     {"1", "2.5", "2 per"},   {"1", "3.5", "4 per"},
        {"1", "abc", "0 per"},    {"1", "99999", "32767 per"}, {"1", "-99999", "-32768 per"},
        {"1", "1e999", "0 per"},
    };
    // The same under the number conventions of a German machine.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        testsupport::ScopedNumericLocale numbers(locale);
        if (!numbers.active()) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << locale << ": " << c.on << " " << c.period);
            core::Settings s;
            acq::declareEmulateControls(s);
            s.setText("Tab", "chkEmulate_Fixed", c.on);
            s.setText("Tab", "txtEmulate_Fixed", c.period);
            EXPECT_EQ(acq::emulateFixedLabel(s), c.label);
        }
    }
    core::Settings defaults;
    acq::declareEmulateControls(defaults);
    EXPECT_EQ(defaults.text("Tab", "txtEmulate_Fixed"), "10");
    EXPECT_EQ(defaults.text("Tab", "txtEmulate_Increment"), "0.1");
    EXPECT_EQ(acq::emulateFixedLabel(defaults), "");
}

TEST(EmulateWindow, PlacedUnderTheRecordButton) {
    const acq::EmulatePlacement p = acq::emulatePlacement(1000, 2000, 500, 300, 400);
    EXPECT_EQ(p.left, 1260);
    EXPECT_EQ(p.top, 2760);
}

}  // namespace
