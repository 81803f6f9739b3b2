/*
 * Builds a complete display on an in-memory log, so that tests can drive picks and read the
 * results back. A pick enters through the mouse and key handlers or directly through the cursor,
 * and shows up in the shared pick state, the current data row, the waveform and the cursor marks.
 * What the display asks of its host ends in a list and two counters. The constructor must fill the
 * log before a test picks anything.
 */
#pragma once
// A small generated log with the cursor, the waveform window's content and
// the callouts wired to a recording host, for the cursor and callout tests.
#include "core/desktop.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/callouts/callouts.h"
#include "display/cursor/depth_cursor.h"
#include "display/cursor/log_plot_handlers.h"
#include "display/cursor/wave_view.h"
#include "display/plots/display_settings.h"
#include "support/quiet_display_host.h"
#include "logfiles/example_log.h"
#include "logfiles/file_io.h"
#include "logfiles/plot_scheme.h"

#include <cmath>
#include <string>
#include <vector>

namespace cursortest {

// Every call the display makes upward, as text.
struct RecordingHost : testsupport::QuietDisplayHost {
    // Beeps and channel fits are counted apart and leave no entry here, so a test that compares
    // the whole list does not see them.
    std::vector<std::string> calls;
    int beeps = 0;
    int fits = 0;
    std::array<float, 4> tau{12.34f, 150.4f, 99.96f, 0.5f};
    void Display_Refresh(bool skip) override { calls.push_back(skip ? "refresh skip" : "refresh"); }
    void beep() override { ++beeps; }
    void Fit_ProcessWave() override { calls.push_back("fit wave"); }
    // Succeeds for whatever wave it gets: it hands back the preset tau values and five curves that
    // are copies of the input, so a test can set tau and know the result.
    bool Fit_AllChannels(std::span<const float> wave, std::array<float, 4>& t, display::FitCurves& curves) override {
        ++fits;
        t = tau;
        curves.rows.assign(5, std::vector<float>(wave.begin(), wave.end()));
        return true;
    }
    void TargetBox(int32_t i) override { calls.push_back("target " + std::to_string(i)); }
    void focusLogPlot() override { calls.push_back("focus"); }
};

// The declaration order matters, since the later members are built from the earlier ones: the
// cursor needs the view, and the callouts need both.
struct Log {
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    modFileIO::FileIOHooks fileHooks;
    modFileIO::Context ctx{data, arrays, modes, settings, prompter, fileHooks};
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    core::RecordingDesktop desktop;
    RecordingHost host;
    display::PickState pick;
    display::PlotScale scale;
    std::array<float, 2> depthRange{0, 0};
    display::WaveView view{arrays, modes, data, wave, settings, pick, scale, host};
    display::DepthCursor cursor{arrays, modes, data, wave, settings, pick, host, view, depthRange};
    display::Callouts callouts{arrays, modes, data, wave, settings, desktop, pick, scale, host, cursor, view};
    display::LogPlotHandlers handlers{cursor, callouts, modes};

    // points depth steps of 0.05 ft from 0; the main plot shows 0 .. 10 ft on 10000 units.
    explicit Log(int points = 60) {
        core::declareWaveformControls(settings);
        modFileIO::declareFileIOControls(settings);
        modFileIO::declarePlotSchemeControls(settings);
        display::declareControlPanelControls(settings);
        settings.declareDefault("AdvOptions", 0, "chkCalloutToClip", -1, "0");
        modFileIO::FillExampleLog(ctx, wave, points, 200);
        // Uses the same 200 as the example log's last argument; change both together.
        arrays.gCalloutWaves.assign(200, 5);
        depthRange = {0.0f, 10.0f};
        // With the 10 ft range this gives 1000 units per foot, the factor written into yOf, so a
        // new height or range needs a new factor there.
        cursor.marks[display::kMarkFVD].plotHeight = 10000;
        cursor.marks[display::kMarkFVD].lineLength = 9000;
    }
    float depth(int i) const { return arrays.gDataTable(0, i); }
    // Main plot y of a depth.
    float yOf(float d) const { return d * 1000.0f; }
    // Picks by index and so bypasses the mouse handlers and the search for a depth.
    void pickPoint(int i) { cursor.showIndex(i, i, false); }
    void pickRange(int a, int b) { cursor.showIndex(a, b, true); }
    // The shift is a local copy that is returned after the call, so any change made to it during
    // the capture reaches the test.
    int capture(int slot, int shift = 0) {
        callouts.Callout_Capture(slot, shift);
        return shift;
    }
    // Writes the signal column of the table only; a data row loaded by an earlier pick is not
    // updated here.
    void setSignals(const std::vector<std::pair<int, float>>& values) {
        for (auto [i, v] : values) arrays.gDataTable(1, i) = v;
    }
};

}  // namespace cursortest
