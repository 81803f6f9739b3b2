// Callout captures, clears, moves, ranges, the lifetime line, the tools and
// the restore of a plot scheme, on a small generated log.
#include "cursor_fixture.h"
#include "core/regional.h"
#include "display/callouts/callout_panel.h"
#include "display/callouts/callout_scheme_hooks.h"
#include "display/callouts/plot_tools.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace display;
using cursortest::Log;

namespace {

// A captured depth is the pending text read back, so it carries that text's three decimals:
// 12.3456 is picked as " 12.346", stored as 12.346 and captioned with two decimals as 12.35. A
// single point fills both ends of the range and of the index pair with the same value.
TEST(CalloutCapture, PointIsRoundedAndCaptioned) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the captions' decimal sign
    Log log;
    log.arrays.gDataTable(0, 30) = 12.3456f;
    log.pickPoint(30);
    log.capture(0);
    EXPECT_FLOAT_EQ(log.data.Callout_Range(0, 0), 12.346f);
    EXPECT_FLOAT_EQ(log.data.Callout_Range(0, 1), 12.346f);
    EXPECT_EQ(log.data.Callout_Index(0, 0), 30);
    EXPECT_EQ(log.data.Callout_Index(0, 1), 30);
    EXPECT_EQ(log.callouts.slotViews[0].caption, "Callout 1: 12.35");
    EXPECT_EQ(log.pick.gCalloutRangeText[0], " 12.346");
    // One channel stands for the copied waveform: column 0 of the slot table must hold what the
    // current wave holds at channel 100.
    EXPECT_EQ(log.arrays.gCalloutWaves(100, 0), log.arrays.gWave[100]);
    EXPECT_EQ(log.wave.Callout_Signal(0), log.wave.Wave_Signal());
    EXPECT_FALSE(log.callouts.slotViews[0].blank);
    EXPECT_EQ(log.callouts.freeSlot(), 1);
}

TEST(CalloutCapture, RangeAndCtrlMaximum) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the captions' decimal sign
    Log log;
    // Points are 0.05 ft apart, so point 20 is 1.0 ft. The decoys 19 (900) and 40 (500) lie just
    // outside the 20 to 39 range picked later. Points 24 and 27 tie at 80, so the tie rule is
    // tested too.
    log.setSignals({{20, 50.0f}, {24, 80.0f}, {27, 80.0f}, {40, 500.0f}, {19, 900.0f}});
    log.pickRange(20, 40);  // 1.0 ... 2.0 ft
    log.capture(2);
    EXPECT_EQ(log.callouts.slotViews[2].caption, "Callout 3: 1.00-2.00");
    EXPECT_EQ(log.data.Callout_Index(2, 0), 20);
    EXPECT_EQ(log.data.Callout_Index(2, 1), 40);
    // Ctrl: the strongest point deeper than the top and not deeper than the bottom.
    log.pickRange(20, 39);
    // Flattening the other candidates to 1 leaves the tie at 80 between points 24 and 27 as the
    // maximum. The shallower one wins, and point 24 times 0.05 ft gives the caption 1.20.
    for (int i = 21; i <= 39; ++i)
        if (i != 24 && i != 27) log.arrays.gDataTable(1, i) = 1;
    // The return value is the shift state after the capture: a range search hands Ctrl back
    // unchanged. Both ends of the slot's range then collapse onto the point found.
    EXPECT_EQ(log.capture(3, kCtrlState), kCtrlState);
    EXPECT_EQ(log.callouts.slotViews[3].caption, "Callout 4: 1.20");
    EXPECT_EQ(log.data.Callout_Index(3, 0), 24);
    EXPECT_EQ(log.data.Callout_Index(3, 1), 24);
    // With a point pick the shift is reset.
    EXPECT_EQ(log.capture(4, kCtrlState), 0);
}

// With zeros everywhere else in the range, the 5.0 at the top is the one signal a search could
// wrongly take. Finding no candidate above zero must beep and leave caption and range as they
// were, not store some point with signal 0.
TEST(CalloutCapture, CtrlWithoutAPositiveSignalKeepsTheSlot) {
    Log log;
    for (int i = 0; i < 60; ++i) log.arrays.gDataTable(1, i) = i == 10 ? 5.0f : 0.0f;
    log.pickRange(10, 20);  // point 10 lies at the top: not a candidate
    log.capture(1, kCtrlState);
    EXPECT_EQ(log.host.beeps, 1);
    EXPECT_EQ(log.callouts.slotViews[1].caption, "Callout 2");
    EXPECT_EQ(log.data.Callout_Range(1, 0), 0.0f);
}

TEST(CalloutCapture, NothingPendingDoesNothing) {
    Log log;
    log.capture(0);
    // A pair of "0" texts counts as nothing pending, the same as a fresh log where no pick was
    // made. Tests that need a capture at the very start of a log therefore have to shift its
    // depths away from 0.
    log.pick.gCalloutRangeText = {"0", "0"};
    log.capture(0);
    EXPECT_EQ(log.callouts.slotViews[0].caption, "Callout 1");
}

TEST(CalloutCapture, ReferenceAndClipboardLines) {
    Log log;
    log.settings.setChecked("AdvOptions", "chkCalloutToClip", true);
    // Argument 0 makes the reference the pending item and 1 the background. Neither has a depth,
    // so the reference is stored with the marker -666 in both range and index, and the caption
    // shows a word in place of a number.
    log.view.Wave_PlotREorBlank(0);
    log.capture(3);
    EXPECT_EQ(log.callouts.slotViews[3].caption, "Callout 4: RE");
    EXPECT_EQ(log.data.Callout_Range(3, 0), -666.0f);
    EXPECT_EQ(log.data.Callout_Index(3, 1), -666);
    EXPECT_EQ(log.desktop.clipboard, "RE\t" + core::formatNumber(log.wave.Callout_Signal(3), "#0.00") + "\t0.00");

    log.view.Wave_PlotREorBlank(1);
    log.capture(0);
    EXPECT_EQ(log.callouts.slotViews[0].caption, "Callout 1: Background");

    log.modes.gProcessMode = core::kProcessDravlin;
    // Assigning a new shape replaces the table's contents, so the depths must be written again
    // before a range is picked. At 0.05 ft per point, 10 to 20 becomes the 0.50-1.00 expected at
    // the head of the line.
    log.arrays.gDataTable.assign(7, 60);
    for (int i = 0; i < 60; ++i) log.arrays.gDataTable(0, i) = 0.05f * i;
    log.pickRange(10, 20);
    log.capture(1);
    int tabs = 0;
    // Four tabs mean five fields: a Dravlin log with its seven-row table puts two more values on
    // the clipboard line than the reference capture above, which had three.
    for (char c : log.desktop.clipboard) tabs += c == '\t';
    EXPECT_EQ(tabs, 4);
    EXPECT_EQ(log.desktop.clipboard.substr(0, 10), "0.50-1.00\t");

    // Never while a log is being opened.
    log.desktop.clipboard.clear();
    log.modes.gLoading = true;
    log.capture(2);
    EXPECT_TRUE(log.desktop.clipboard.empty());
}

// In colour mode a slot holds a strip of the log, which needs a top and a bottom. A lone point is
// refused with a beep and the slot keeps its bare caption. The range 10 to 20 is captioned with
// one decimal, and its top, 0.5 ft, goes into the callout scale.
TEST(CalloutCapture, ColourModeNeedsARange) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the captions' decimal sign
    Log log;
    log.modes.gColorMode = true;
    log.pickPoint(10);
    log.callouts.cmdLoadCurrWave_Click(0);
    EXPECT_EQ(log.host.beeps, 1);
    EXPECT_EQ(log.callouts.slotViews[0].caption, "Callout 1");
    log.pickRange(10, 20);
    log.callouts.cmdLoadCurrWave_Click(0);
    EXPECT_EQ(log.callouts.slotViews[0].caption, "Callout 1: 0.5-1.0");
    EXPECT_TRUE(log.callouts.slotViews[0].strip);
    EXPECT_EQ(log.scale.gCalloutScale[0], 0.5f);
}

TEST(CalloutKeys, EnterTakesTheFirstFreeSlotAndBeepsWhenAllAreTaken) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the captions' decimal sign
    Log log;
    log.pickPoint(10);
    // Key code 13 is Enter. The pick stays pending after a capture, so the same point can fill all
    // five slots in turn without being picked again.
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(log.callouts.captureKey(13, 0, true));
    // A slot that still shows its bare frame caption was not filled, so this proves the five
    // presses went to five different slots and did not overwrite one.
    for (int k = 0; k < 5; ++k) EXPECT_NE(log.callouts.slotViews[static_cast<size_t>(k)].caption, calloutFrameCaption(k));
    const auto before = log.callouts.slotViews;
    log.callouts.captureKey(13, 0, true);
    // The count of one also shows that the five successful presses made no sound; the beep belongs
    // to the sixth, which found no free slot.
    EXPECT_EQ(log.host.beeps, 1);
    EXPECT_EQ(log.callouts.slotViews[4].caption, before[4].caption);
    // Number keys overwrite their slot; the keypad's too.
    log.pickPoint(20);
    // Code 99 is the keypad's 3 and so addresses slot index 2. Unlike Enter it does not look for a
    // free slot, so the callout already there is replaced: point 20 gives 1.00.
    log.callouts.captureKey(99, 0, false);
    EXPECT_EQ(log.callouts.slotViews[2].caption, "Callout 3: 1.00");
    // Code 65 is the letter A, which is no callout key. The false result tells the caller that the
    // key was not used.
    EXPECT_FALSE(log.callouts.captureKey(65, 0, true));
}

TEST(CalloutScale, AutoScaleFromTheLargestCallout) {
    Log log;
    const std::vector<float> peaks{47.3f, 132.0f};
    for (int k = 0; k < 2; ++k) {
        std::vector<float> w(200, 0.0f);
        w[100] = peaks[static_cast<size_t>(k)];
        log.arrays.gWave = w;
        // The order matters: the wave has to be processed as the current one before it is
        // transferred, because slot k's maximum comes from the current wave.
        log.wave.Process_Wave(log.arrays.gWave);
        log.wave.CalloutTransfer(k);
    }
    // Checks the premise first: if slot 1 did not hold the larger peak, the scale tested below
    // would prove nothing.
    ASSERT_NEAR(log.wave.Callout_WaveMax(1), 132.0f, 1e-3);
    // The larger maximum, 132, ends up as an upper limit of 150, the next multiple of 50. The
    // option moves to 3, the choice that reads its limits from the two text boxes, and the host is
    // asked for one refresh.
    log.callouts.Callout_AutoScale(50);
    EXPECT_EQ(log.settings.selectedIndex("Tab", "optCalloutScale"), 3);
    EXPECT_EQ(log.settings.text("Tab", "txtCalloutMin"), "0");
    EXPECT_EQ(log.settings.text("Tab", "txtCalloutMax"), "150");
    EXPECT_EQ(log.host.calls, std::vector<std::string>{"refresh"});
}

TEST(CalloutClear, WaveformsTextsAndNotes) {
    Log log;
    log.pickPoint(10);
    for (int k = 0; k < 5; ++k) {
        log.capture(k);
        log.settings.setText("Callout", "txtNote", k, "note " + std::to_string(k));
        // A note is kept twice, in the settings' text box and in the log's data. A clear has to
        // reach both, which is why note 3 is checked in each place below.
        log.data.Callout_Note(k, "note " + std::to_string(k));
        log.settings.setText("Callout", "txtWave", k, "label");
    }
    // With this box set, note 2 outlives the clear of the waveforms while note 3 goes. The wave
    // labels stay in every slot in that pass.
    log.settings.setCheckState("Callout", "chkTxt", 1, 2);
    log.callouts.Callouts_Clear(0);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(log.callouts.slotViews[static_cast<size_t>(k)].caption, calloutFrameCaption(k));
        EXPECT_EQ(log.data.Callout_Range(k, 0), 0.0f);
        EXPECT_EQ(log.settings.text("Callout", "txtWave", k), "label");
    }
    EXPECT_EQ(log.settings.text("Callout", "txtNote", 2), "note 2");
    EXPECT_EQ(log.settings.text("Callout", "txtNote", 3), "");
    EXPECT_EQ(log.data.Callout_Note(3), "");
    // Texts: every label and note, ticked or not.
    log.callouts.Callouts_Clear(1);
    EXPECT_EQ(log.settings.text("Callout", "txtNote", 2), "");
    EXPECT_EQ(log.settings.text("Callout", "txtWave", 0), "");
    EXPECT_EQ(log.callouts.slotViews[0].barTop[0], kCalloutBarClearedTop);
}

TEST(CalloutClear, ClearedSlotStaysBlankOnRedraws) {
    Log log;
    log.pickPoint(10);
    log.capture(1);
    log.callouts.Callout_ClearOne(0, 1);
    std::vector<int> drawn;
    // The recorder is attached after the clear, so it counts the redraw's notices alone. All five
    // slots report, the blank one included, and being redrawn must not turn a cleared slot back
    // into a drawn one.
    log.callouts.onSlotChanged = [&](int k) { drawn.push_back(k); };
    log.callouts.plotAll();
    EXPECT_EQ(drawn.size(), 5u);
    EXPECT_TRUE(log.callouts.slotViews[1].blank);
    EXPECT_EQ(log.callouts.slotViews[1].caption, "Callout 2");
}

// The arguments of a drop are the target slot, the kind of source and the source's index. Moving
// onto an empty slot carries range, indices and label across, rewrites the slot number in the
// caption (1 becomes 4) and leaves the source blank with an empty label.
TEST(CalloutMove, RangeOntoAnEmptySlot) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the captions' decimal sign
    Log log;
    log.pickRange(20, 40);
    log.capture(0);
    log.settings.setText("Callout", "txtWave", 0, "sand");
    log.callouts.picWave_DragDrop(3, DropSource::SlotPlot, 0);
    EXPECT_EQ(log.callouts.slotViews[3].caption, "Callout 4: 1.00-2.00");
    EXPECT_EQ(log.data.Callout_Index(3, 0), 20);
    EXPECT_EQ(log.settings.text("Callout", "txtWave", 3), "sand");
    EXPECT_EQ(log.callouts.slotViews[0].caption, "Callout 1");
    EXPECT_EQ(log.settings.text("Callout", "txtWave", 0), "");
    EXPECT_TRUE(log.callouts.slotViews[0].blank);
}

TEST(CalloutMove, SwapsWithAnOccupiedTargetIncludingPointZero) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the captions' decimal sign
    Log log;
    // Without this shift point 0 would lie at depth 0, and a pending "0" counts as no pick. At
    // 0.10 ft it can be captured, which gives an occupied slot whose index is 0.
    for (int i = 0; i < 60; ++i) log.arrays.gDataTable(0, i) += 0.1f;  // the log starts at 0.1 ft
    log.view.Wave_PlotREorBlank(0);
    log.capture(1);
    log.settings.setText("Callout", "txtWave", 1, "re");
    log.settings.setText("Callout", "txtNote", 1, "note stays");
    log.pickPoint(0);
    log.capture(4);
    log.settings.setText("Callout", "txtWave", 4, "first point");
    // Slot 1 holds the reference and slot 4 the first point; the drop exchanges them. An index of
    // 0 must not be taken for an empty target, or the first point would be lost instead of moved
    // to slot 1.
    log.callouts.picWave_DragDrop(4, DropSource::SlotPlot, 1);
    EXPECT_EQ(log.callouts.slotViews[4].caption, "Callout 5: RE");
    EXPECT_EQ(log.callouts.slotViews[1].caption, "Callout 2: 0.10");
    EXPECT_EQ(log.data.Callout_Index(1, 0), 0);
    EXPECT_EQ(log.settings.text("Callout", "txtWave", 4), "re");
    EXPECT_EQ(log.settings.text("Callout", "txtWave", 1), "first point");
    // Labels travel with their waveforms, but a note belongs to the slot and stays behind in a
    // swap.
    EXPECT_EQ(log.settings.text("Callout", "txtNote", 1), "note stays");
}

TEST(CalloutMove, IgnoredDrops) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the captions' decimal sign
    Log log;
    log.pickPoint(10);
    log.capture(0);
    const auto before = log.callouts.slotViews;
    log.callouts.picWave_DragDrop(0, DropSource::SlotPlot, 0);  // onto itself
    log.callouts.picWave_DragDrop(0, DropSource::SlotPlot, 2);  // an empty slot
    log.callouts.picWave_DragDrop(1, DropSource::CursorLabel, 0);  // the range-top label
    log.callouts.picWave_DragDrop(1, DropSource::Other, 1);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(log.callouts.slotViews[static_cast<size_t>(k)].caption, before[static_cast<size_t>(k)].caption);
    // Index 1 of the cursor labels is accepted where index 0 was not: the drop captures the
    // pending point 10 into the target, giving 0.50. This also shows that the drops above were
    // ignored for their source and not for want of a pick.
    log.callouts.picWave_DragDrop(1, DropSource::CursorLabel, 1);
    EXPECT_EQ(log.callouts.slotViews[1].caption, "Callout 2: 0.50");
}

TEST(CalloutPlot, ValueRanges) {
    std::vector<float> wave(200, 0.0f);
    wave[150] = 200.0f;
    std::string max = "500";
    struct Case {
        int mode;
        bool hd, dravlin;
        const char *min, *max;
        float expectMin, expectMax;
        // The text of the upper limit as the call leaves it, since the call may rewrite the string
        // it is given.
        const char* written;
    };
    // The wave peaks at 200: mode 0 tops out at 220, mode 2 at 242, and mode 1 at 110, a tenth
    // above the 100 passed in. Mode 3 uses the texts and lifts a maximum of 3 to 10, or to 5 for
    // Dravlin, but not in HD mode, and writes the lifted value back. A minimum above the maximum
    // (600 over 500) falls to 0, whereas 7 to 7 becomes 7 to 10 and keeps its minimum.
    const Case cases[] = {
        {0, false, false, "0", "500", 0, 220, "500"},   {2, false, false, "0", "500", 0, 242, "500"},
        {3, false, false, "0", "3", 0, 10, "10"},       {3, false, true, "0", "3", 0, 5, "5"},
        {3, true, false, "0", "3", 0, 3, "3"},          {3, false, false, "600", "500", 0, 500, "500"},
        {3, false, false, "7", "7", 7, 10, "10"},     {1, false, false, "0", "500", 0, 110, "500"},
    };
    for (const Case& c : cases) {
        // Set anew for each case because the previous call may have raised it; a left-over "10"
        // would hide the next lift.
        max = c.max;
        const CalloutRange r = calloutRange(c.mode, wave, 100, 120, c.hd, c.dravlin, c.min, max);
        EXPECT_FLOAT_EQ(r.min, c.expectMin) << c.mode << " " << c.min << " " << c.max;
        EXPECT_FLOAT_EQ(r.max, c.expectMax) << c.mode << " " << c.min << " " << c.max;
        EXPECT_EQ(max, c.written);
    }
    // Mode 2 ignores the first channel.
    wave[10] = 1000.0f;
    max = "500";
    EXPECT_FLOAT_EQ(calloutRange(2, wave, 0, 120, false, false, "0", max).max, 242);
}

// A bar is 1035 high at full scale, proportional to the value's size without its sign, and held
// between 30 and 1035. So 2.5 of 10 gives 258.75, rounded to 259; 0 still shows a bar of 30; and
// -20 of 10 is cut to 1035.
TEST(CalloutPlot, HDBars) {
    EXPECT_EQ(calloutBarHeight(0, 10), 30);
    EXPECT_EQ(calloutBarHeight(2.5f, 10), 259);
    EXPECT_EQ(calloutBarHeight(10, 10), 1035);
    EXPECT_EQ(calloutBarHeight(-20, 10), 1035);
    Log log;
    log.modes.gHDMode = true;
    log.settings.select("Tab", "optCalloutScale", 3);
    log.settings.setText("Tab", "txtCalloutMax", "10");
    log.arrays.gWave = {0, 2.5f, 10, -20};
    // The pick is written by hand, as any text other than zero is enough for the capture to go
    // ahead.
    log.pick.gCalloutRangeText = {" 1", " 1"};
    log.capture(2);
    EXPECT_EQ(log.callouts.slotViews[2].barHeight, (std::array<int, 4>{30, 259, 1035, 1035}));
    // Top and height add up to 1065 for each bar, so the bars share a baseline: 806 + 259 and 30 +
    // 1035 end at the same place.
    EXPECT_EQ(log.callouts.slotViews[2].barTop, (std::array<int, 4>{1035, 806, 30, 30}));
}

TEST(CalloutFit, TauLineAndReuse) {
    {
        core::ScopedRegionalConvention german(core::RegionalConvention::german());
        // Values from 100 up are printed whole and smaller ones with one decimal. The choice is
        // made on the unrounded value, so 99.96 becomes 100,0 while 150.4 becomes 150.
        EXPECT_EQ(tauText({12.34f, 150.4f, 99.96f, 0.5f}), "Tau: 12,3  150  100,0  0,5");
    }
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the tau line's decimal sign
    EXPECT_EQ(tauText({12.34f, 150.4f, 99.96f, 0.5f}), "Tau: 12.3  150  100.0  0.5");
    Log log;
    log.pickPoint(10);
    log.capture(0);
    // Two unlikely limits serve as markers: the fit line is drawn on a range of its own, and these
    // must be found again in the scale record afterwards.
    log.scale.gWaveMin = -1;
    log.scale.gWaveMax = 77;
    // With display off the fit still runs and stores its text, but the call returns 0 and needs no
    // layer, hence the null pointer.
    log.pick.gFitNoDisplay = true;
    EXPECT_EQ(log.callouts.Fit_ShowTau(nullptr, 0, log.scale, 0, 0, 1, 1), 0);
    EXPECT_EQ(log.pick.gCalloutTau[0], "Tau: 12.3  150  100.0  0.5");
    EXPECT_EQ(log.host.fits, 1);
    // Drawn on its own range; the record's waveform range comes back.
    log.pick.gFitNoDisplay = false;
    Canvas canvas(SurfaceKind::Picture, 100, 100);
    DrawLayer layer;
    layer.SetTarget(canvas);
    EXPECT_EQ(log.callouts.Fit_ShowTau(&layer, 0, log.scale, 0, 0, 1000, 1000), 1);
    EXPECT_EQ(log.scale.gWaveMin, -1);
    EXPECT_EQ(log.scale.gWaveMax, 77);
    EXPECT_EQ(log.host.fits, 1);  // unchanged slot: not fitted again
    log.pickPoint(20);
    // Capturing into the slot again makes its stored fit stale, so the next call fits once more
    // and the count goes from 1 to 2.
    log.capture(0);
    log.callouts.Fit_ShowTau(nullptr, 0, log.scale, 0, 0, 1, 1);
    EXPECT_EQ(log.host.fits, 2);
}

// Equal top and bottom mean a point: one depth is shown and the deviation is left out. The metric
// flag changes the unit's text and does not convert the number, so 10.0 reads as 10.00 m. Hiding
// the scale drops the unit but keeps the blank before it.
TEST(CalloutPanel, Texts) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the texts' decimal sign
    CalloutPanelData d;
    d.top = 10.0f;
    d.bottom = 12.5f;
    d.signal = 12.34f;
    d.stdDev = 1.38f;
    auto t = calloutPanelTexts(d, 0);
    EXPECT_EQ(t.depth, "10.00 - 12.50 ft");
    EXPECT_EQ(t.signal, "12.3 %RE (s 1.4)");
    d.hideDepthScale = true;
    EXPECT_EQ(calloutPanelTexts(d, 0).depth, "10.00 - 12.50 ");
    d.hideDepthScale = false;
    d.metric = true;
    d.bottom = 10.0f;
    EXPECT_EQ(calloutPanelTexts(d, 0).depth, "10.00 m");
    EXPECT_EQ(calloutPanelTexts(d, 0).signal, "12.3 %RE");
    // Marker depths replace the number by a word: -666 is the reference, -999 the background and
    // -444 a basis, whose letter depends on the slot (index 2 gives B) and which has no signal
    // text.
    d.top = d.bottom = -666;
    EXPECT_EQ(calloutPanelTexts(d, 0).depth, "RE");
    d.top = d.bottom = -999;
    EXPECT_EQ(calloutPanelTexts(d, 0).depth, "Background");
    d.top = d.bottom = -444;
    EXPECT_EQ(calloutPanelTexts(d, 2).depth, "Basis B");
    EXPECT_EQ(calloutPanelTexts(d, 2).signal, "");
    // The axis labels: whole numbers, or exponents on a wide range.
    EXPECT_EQ(calloutAxisLabel(150.0, false), "150");
    EXPECT_EQ(calloutAxisLabel(5000.0, true), "5.0E3");
}

// The callout captions and the panel are shown and printed only: they take the operator's decimal
// sign. The pending depth texts the captures read back and the clipboard line for other programs
// keep the point.
TEST(CalloutTexts, FollowTheRegionalDecimalSign) {
    struct Case {
        core::RegionalConvention convention;
        const char *point, *range, *strip, *panelDepth, *panelSignal, *axis;
    };
    const Case cases[] = {
        {core::RegionalConvention::us(), "Callout 1: 12.35", "Callout 2: 1.00-2.00", "Callout 3: 0.5-1.0",
         "10.00 - 12.50 ft", "12.3 %RE (s 1.4)", "2.5E4"},
        {core::RegionalConvention::german(), "Callout 1: 12,35", "Callout 2: 1,00-2,00", "Callout 3: 0,5-1,0",
         "10,00 - 12,50 ft", "12,3 %RE (s 1,4)", "2,5E4"},
    };
    for (const Case& c : cases) {
        // The convention is pinned for the whole pass, because captions are formatted at the
        // moment of capture and the panel texts at the moment of the call.
        core::ScopedRegionalConvention pinned(c.convention);
        SCOPED_TRACE(c.point);
        Log log;
        log.settings.setChecked("AdvOptions", "chkCalloutToClip", true);
        log.arrays.gDataTable(0, 30) = 12.3456f;
        log.pickPoint(30);
        log.capture(0);
        EXPECT_EQ(log.callouts.slotViews[0].caption, c.point);
        EXPECT_EQ(log.pick.gCalloutRangeText[0], " 12.346");
        EXPECT_EQ(log.desktop.clipboard.substr(0, 6), "12.35\t");
        EXPECT_EQ(log.callouts.freeSlot(), 1);  // a captured slot is taken, whatever the sign
        log.pickRange(20, 40);
        log.capture(1);
        EXPECT_EQ(log.callouts.slotViews[1].caption, c.range);
        // Guards the way back from text to number: under the German convention the pending text
        // still has a point, and it must be read as 2.0 and not by the comma rule.
        EXPECT_FLOAT_EQ(log.data.Callout_Range(1, 1), 2.0f);
        EXPECT_EQ(log.desktop.clipboard.substr(0, 10), "1.00-2.00\t");
        // Colour mode is switched on after the two waveform captures, so one log yields all three
        // caption forms: point, range and strip with one decimal.
        log.modes.gColorMode = true;
        log.pickRange(10, 20);
        log.callouts.cmdLoadCurrWave_Click(2);
        EXPECT_EQ(log.callouts.slotViews[2].caption, c.strip);
        EXPECT_FLOAT_EQ(log.data.Callout_Range(2, 0), 0.5f);

        CalloutPanelData d;
        d.top = 10.0f;
        d.bottom = 12.5f;
        d.signal = 12.34f;
        d.stdDev = 1.38f;
        EXPECT_EQ(calloutPanelTexts(d, 0).depth, c.panelDepth);
        EXPECT_EQ(calloutPanelTexts(d, 0).signal, c.panelSignal);
        EXPECT_EQ(calloutAxisLabel(25000.0, true), c.axis);
    }
}

TEST(CalloutPanel, DrawsWithinItsAreaAndLeavesTheOrigin) {
    Log log;
    log.pickRange(20, 40);
    log.capture(0);
    Canvas page(SurfaceKind::PagePicture, 300, 280);
    page.setScaleMode(ScaleMode::Inches);
    DrawLayer layer;
    layer.SetTarget(page);
    CalloutPanelData d;
    d.top = 1;
    d.bottom = 1;
    d.wave = log.arrays.gCalloutWaves.point(0);
    // Colours are stored with red in the lowest byte, so 0x0000FF is pure red and must come out as
    // qRgb(255, 0, 0) below.
    d.colour = 0x0000FF;
    log.scale.gCalloutScale[0] = 0;
    log.scale.gCalloutScale[1] = 0;  // no height: drawn as 0 ... 1
    DrawCalloutPanel(layer, log.scale, 0, 2.8f, 3.0f, d);
    EXPECT_FLOAT_EQ(layer.gOriginX, 0.02f);
    EXPECT_FLOAT_EQ(layer.gOriginY, 0.02f);
    // The substitute range for a scale of no height is used for drawing alone; the shared scale
    // record has to keep its 0.
    EXPECT_EQ(log.scale.gCalloutScale[1], 0.0f);
    const QImage& img = page.image();
    // At 96 pixels per inch this probes column 270, row 9, close to the panel's upper right
    // corner, where the callout's colour must appear.
    EXPECT_EQ(img.pixel(static_cast<int>((0.02 + 2.96 - 0.16) * 96), static_cast<int>(0.1 * 96)), qRgb(255, 0, 0));
}

TEST(PlotTools, PlotMax) {
    Log log;
    for (int i = 0; i < 60; ++i) log.arrays.gDataTable(1, i) = 1;
    // Each peak tests one limit at 0.05 ft per point: 5 lies exactly on the later Min of 0.25 ft,
    // 25 and 35 tie at 90, and 50 (2.5 ft) is the strongest but lies below the later Max of 2.0
    // ft.
    log.setSignals({{5, 40}, {25, 90}, {35, 90}, {50, 95}});
    EXPECT_TRUE(PlotMax(log.callouts, log.cursor, log.host, {0, false, "0", "0"}));
    EXPECT_EQ(log.data.Callout_Index(0, 0), 50);
    EXPECT_EQ(log.host.calls.back(), "focus");
    // Two equal maxima: the shallower; the Min depth itself is no candidate, the Max depth is.
    EXPECT_TRUE(PlotMax(log.callouts, log.cursor, log.host, {1, true, "0.25", "2.0"}));
    EXPECT_EQ(log.data.Callout_Index(1, 0), 25);
    // Now point 25 sits on the Min depth and drops out, while 35 sits on the Max depth of 1.75 ft
    // and still counts, so the tie goes the other way.
    EXPECT_TRUE(PlotMax(log.callouts, log.cursor, log.host, {2, true, "1.25", "1.75"}));
    EXPECT_EQ(log.data.Callout_Index(2, 0), 35);
    // Both boxes at 0: no point qualifies; the slot is kept.
    EXPECT_FALSE(PlotMax(log.callouts, log.cursor, log.host, {3, true, "0", "0"}));
    EXPECT_EQ(log.host.beeps, 1);
    EXPECT_EQ(log.callouts.slotViews[3].caption, "Callout 4");
    // Points beyond the log's end are never looked at.
    log.arrays.gDataTable.resizePoints(70);
    // The table is longer than the log here: row 65 holds the largest signal of all, yet the
    // search must stop at the log's last point and again find 50.
    log.arrays.gDataTable(0, 65) = 3.3f;
    log.arrays.gDataTable(1, 65) = 1000;
    EXPECT_TRUE(PlotMax(log.callouts, log.cursor, log.host, {4, false, "0", "0"}));
    EXPECT_EQ(log.data.Callout_Index(4, 0), 50);
    // No log table: nothing.
    Log empty;
    empty.arrays.gDataTable = {};
    EXPECT_FALSE(PlotMax(empty.callouts, empty.cursor, empty.host, {0, false, "0", "0"}));
}

// An empty second box means a single point, while an empty or unreadable first box makes the call
// fail and leaves the slot alone.
TEST(PlotTools, PlotRange) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the captions' decimal sign
    Log log;
    EXPECT_TRUE(PlotRange(log.callouts, log.cursor, log.host, {1, "1.0", ""}));
    EXPECT_EQ(log.callouts.slotViews[1].caption, "Callout 2: 1.00");
    EXPECT_TRUE(PlotRange(log.callouts, log.cursor, log.host, {2, "1.0", "2.0"}));
    EXPECT_EQ(log.callouts.slotViews[2].caption, "Callout 3: 1.00-2.00");
    EXPECT_FALSE(PlotRange(log.callouts, log.cursor, log.host, {3, "", "2.0"}));
    EXPECT_FALSE(PlotRange(log.callouts, log.cursor, log.host, {3, "abc", "2.0"}));
    EXPECT_EQ(log.callouts.slotViews[3].caption, "Callout 4");
    // A log too short for a depth search: the slot keeps what it had.
    Log shortLog(9);
    // Leaves a valid pick pending on purpose: when the depth search fails, this older point must
    // not be captured in place of the depth asked for.
    shortLog.pickPoint(3);
    EXPECT_FALSE(PlotRange(shortLog.callouts, shortLog.cursor, shortLog.host, {0, "0.2", ""}));
    EXPECT_EQ(shortLog.callouts.slotViews[0].caption, "Callout 1");
    EXPECT_EQ(shortLog.host.beeps, 1);
}

TEST(CalloutScheme, OpeningALogRestoresItsCallouts) {
    Log log;
    testsupport::TempDir dir;
    // The plot scheme is saved and loaded for the log named here, so the path is set first and
    // points into a temporary folder.
    log.data.File_FullPath(dir.file("ZN_001.lif.raw.bin"));
    log.pickPoint(13);
    log.capture(0);
    log.pickRange(20, 33);
    // The slots cover the kinds a scheme must bring back: a point, a range, the reference and the
    // background. Slot 3 stays free so that an empty slot is checked as well.
    log.capture(1);
    log.view.Wave_PlotREorBlank(0);
    log.capture(2);
    log.view.Wave_PlotREorBlank(1);
    log.capture(4);
    bool quiet = true;
    ASSERT_EQ(modFileIO::SavePlotScheme(log.ctx, quiet), "PLOT_1");
    // Gathers both depths and both indices of every slot into one list, so a single comparison
    // covers all twenty numbers, the markers for reference and background included.
    const auto ranges = [&] {
        std::vector<float> v;
        for (int k = 0; k < 5; ++k) v.insert(v.end(), {log.data.Callout_Range(k, 0), log.data.Callout_Range(k, 1),
                                                      static_cast<float>(log.data.Callout_Index(k, 0)),
                                                      static_cast<float>(log.data.Callout_Index(k, 1))});
        return v;
    };
    const auto saved = ranges();
    const auto captions = log.callouts.slotViews;
    // A copy is needed because the slot table itself is wiped before the load.
    std::array<float, 200> wave1{};
    std::copy_n(log.arrays.gCalloutWaves.point(1).begin(), 200, wave1.begin());

    log.callouts.Callouts_Clear(2);
    // Together with the clear above this removes ranges, captions and waveforms from memory, so
    // whatever matches afterwards must have come from the saved scheme.
    log.arrays.gCalloutWaves.assign(200, 5);
    // The callouts' own hooks; the windows' part of a load does nothing here.
    struct SchemeHooks : CalloutSchemeHooks {
        using CalloutSchemeHooks::CalloutSchemeHooks;
        void showPlotChoice(const std::vector<std::string>&, int) override {}
        void beep() override {}
        std::string openDialogFolder() override { return {}; }
        std::optional<ExtraPlotChoice> askExtraPlot(const std::string&, int, int) override { return std::nullopt; }
        void closeExtraPlotWindow() override {}
        void wait(int) override {}
    };
    SchemeHooks hooks(log.callouts, log.cursor, log.view);
    // The restore runs as it does while a log is being opened, when captures leave the clipboard
    // alone.
    log.modes.gLoading = true;
    std::int32_t n = 1;
    modFileIO::LoadPlotScheme(log.ctx, hooks, n);
    EXPECT_EQ(ranges(), saved);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(log.callouts.slotViews[static_cast<size_t>(k)].caption, captions[static_cast<size_t>(k)].caption);
    EXPECT_TRUE(std::equal(wave1.begin(), wave1.end(), log.arrays.gCalloutWaves.point(1).begin()));
}

}  // namespace
