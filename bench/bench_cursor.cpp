// The depth cursor on a long log: a tracking pick (copy, re-processing, the
// waveform window and the marks of six windows), a Shift range over the whole
// log, and the callout redraw with lifetime fitting on, with and without
// reusing the fits of unchanged callouts.
#include "analysis/channel_fits.h"
#include "analysis/decay_fit_service.h"
#include "bench_support.h"
#include "core/desktop.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/callouts/callouts.h"
#include "display/cursor/depth_cursor.h"
#include "display/cursor/log_plot_handlers.h"
#include "display/cursor/wave_view.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "display/plots/display_settings.h"
#include "display/plots/log_plot.h"
#include "display/plots/secondary_plot_window.h"
#include "display/plots/secondary_plots.h"
#include "display/plots/waveform_plot.h"
#include "display/windows/frm_callout.h"
#include "display/windows/frm_fvd.h"
#include "display/windows/frm_wave.h"
#include "logfiles/example_log.h"
#include "logfiles/file_io.h"
#include "logfiles/plot_scheme.h"
#include "tests/support/quiet_display_host.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace display;

namespace {

constexpr int kPoints = 10001;
constexpr int kSamples = 500;

// Real decay fits of the analysis, as the program runs them.
struct FitHost : testsupport::QuietDisplayHost {
    modFitting::ChannelFits fits;
    // Must be set before the first fit, since Fit_AllChannels dereferences it unchecked; the Bench
    // constructor does so.
    const core::cRYN_Waveform* processor = nullptr;
    int32_t processMode = 0;
    bool Fit_AllChannels(std::span<const float> wave, std::array<float, 4>& tau, FitCurves& curves) override {
        modFitting::FitCurves c;
        // The curves are fitted into a local and then copied out row by row, because c ends with
        // this call.
        modFitting::ChannelFitResult r;
        // A failed fit returns before tau and curves are touched, so the caller keeps what it
        // passed in.
        if (!fits.Fit_AllChannels(wave, c, r, false, false, false, analysis::waveInfoOf(*processor, processMode)))
            return false;
        tau = r.Tau;
        curves.rows.resize(5);
        for (int i = 0; i < 5; ++i) {
            const auto col = c.column(i);
            curves.rows[static_cast<size_t>(i)].assign(col.begin(), col.end());
        }
        return true;
    }
};


// The whole cursor setup without a main program. Members are built in the order declared, and many
// take references to earlier ones, so the order matters. Destruction runs backwards: the windows
// go first, then the callouts, the cursor and the data they were given.
struct Bench {
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    modFileIO::FileIOHooks fileHooks;
    modFileIO::Context ctx{data, arrays, modes, settings, prompter, fileHooks};
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    core::RecordingDesktop desktop;
    FitHost host;
    PickState pick;
    DrawLayer layer{&settings};
    LogPlotState state;
    WaveView view{arrays, modes, data, wave, settings, pick, state.gPlotScale, host};
    DepthCursor cursor{arrays, modes, data, wave, settings, pick, host, view, state.gPlotDepthRange};
    Callouts callouts{arrays, modes, data, wave, settings, desktop, pick, state.gPlotScale, host, cursor, view};
    LogPlotHandlers handlers{cursor, callouts, modes};
    bool widgets = false;
    std::unique_ptr<SecondaryPlots> plots;
    std::unique_ptr<frmWave> waveWindow;
    std::unique_ptr<frmFVD> fvd;
    std::unique_ptr<frmCallout> calloutWindow;
    std::vector<std::unique_ptr<SecondaryPlotWindow>> secondary;

    Bench() {
        benchsupport::dataRoot("cursor");
        widgets = benchsupport::widgetApp();
        // The controls are declared before the example log is filled and before any window or pick
        // can use the settings.
        core::declareWaveformControls(settings);
        modFileIO::declareFileIOControls(settings);
        modFileIO::declarePlotSchemeControls(settings);
        declareControlPanelControls(settings);
        declareLogPlotControls(settings);
        modFileIO::FillExampleLog(ctx, wave, kPoints, kSamples);
        // Five to match the callout slots 0 to 4 that BM_CalloutRedrawWithFits captures.
        arrays.gCalloutWaves.assign(kSamples, 5);
        host.processor = &wave;
        state.gPlotDepthRange = {0.0f, 500.0f};
        // The picks below scale their positions by plotHeight, so the marks get a size even when
        // no window exists.
        for (int w = 0; w < kMarkWindows; ++w) {
            cursor.marks[static_cast<size_t>(w)].plotHeight = 12000;
            cursor.marks[static_cast<size_t>(w)].lineLength = 4000;
        }
        // Without a widget application the window pointers stay null, secondary stays empty and
        // onMarksChanged is not set. Code that uses the windows has to check widgets first.
        if (!widgets) return;
        plots = std::make_unique<SecondaryPlots>(modes);
        waveWindow = std::make_unique<frmWave>(view, callouts, pick, state.gPlotScale, layer, modes, host);
        fvd = std::make_unique<frmFVD>(cursor, handlers, modes, host);
        fvd->resize(560, 900);
        calloutWindow = std::make_unique<frmCallout>(callouts, arrays, modes, settings, pick, state.gPlotScale, layer,
                                                     host);
        for (int w = 0; w < 5; ++w) {
            secondary.push_back(std::make_unique<SecondaryPlotWindow>(w, *plots, settings));
            secondary.back()->resize(300, 900);
        }
        // Passes each change of the marks on to the six windows, so their repaint work is part of
        // a pick. The lambda holds this, so a Bench must not be copied or moved.
        cursor.onMarksChanged = [this] {
            fvd->showMarks();
            // Translates the position in secondary to the index in cursor.marks: window 0 shows
            // marks[kMarkRate], window 4 marks[kMarkCond]. The FVD window is not in the table, as
            // it fetches its own marks.
            static const int windows[5] = {kMarkRate, kMarkScatter, kMarkFluor, kMarkScatterFluor, kMarkCond};
            for (int w = 0; w < 5; ++w) secondary[static_cast<size_t>(w)]->showMarks(cursor.marks[static_cast<size_t>(windows[w])]);
        };
    }
};

// Built on the first call and then shared by all benchmarks here, so the log is filled once.
// Modes, picks and captured callouts carry over from one benchmark to the next; whoever switches a
// mode has to switch it back.
Bench& bench() {
    static Bench b;
    return b;
}

void BM_TrackingPick(benchmark::State& state) {
    Bench& b = bench();
    const double h = b.cursor.marks[kMarkFVD].plotHeight;
    int step = 0;
    for (auto _ : state) {
        // Jumps about the log instead of moving on evenly. As 37 and 1000 have no common factor,
        // 1000 different positions come before one repeats. With a height of 12000, step 1 lands
        // at 444 and step 28 (1036, remainder 36) at 432.
        const float y = static_cast<float>(h * ((step++ * 37) % 1000) / 1000.0);
        // Set afresh in each iteration, so nothing a pick may leave in it reaches the next one.
        int mode = 0;
        // Start and end are the same position, which makes this a pick of one place and not a
        // range.
        b.cursor.PlotMouse_Pick(y, y, mode, true, true);
        benchmark::DoNotOptimize(b.arrays.gWave.data());
    }
    state.SetLabel(b.widgets ? "with windows" : "without windows");
}
BENCHMARK(BM_TrackingPick)->Unit(benchmark::kMillisecond);

void BM_ShiftRangeWholeLog(benchmark::State& state) {
    Bench& b = bench();
    const float h = static_cast<float>(b.cursor.marks[kMarkFVD].plotHeight);
    for (auto _ : state) {
        int mode = 1;
        // From the top of the plot to its full height, so that the range spans the whole log in
        // every iteration.
        b.cursor.PlotMouse_Pick(0, h, mode, false, true);
        benchmark::DoNotOptimize(b.arrays.gWave.data());
    }
    state.SetLabel(b.widgets ? "with windows" : "without windows");
}
BENCHMARK(BM_ShiftRangeWholeLog)->Unit(benchmark::kMillisecond);

// The central redraw's callout part: five captured slots drawn with their decay fits.
void BM_CalloutRedrawWithFits(benchmark::State& state) {
    Bench& b = bench();
    b.modes.gLifetimeOn = true;
    // The benchmark argument picks the case: 0 fits every time, 1 reuses fits.
    b.callouts.reuseFits = state.range(0) != 0;
    for (int k = 0; k < 5; ++k) {
        // The cursor is put on the point first and the slot captured after it. The slots take
        // points 1000, 2500, 4000, 5500 and 7000, all inside the 10,001 of the log.
        b.cursor.showIndex(1000 + 1500 * k, 1000 + 1500 * k, false);
        int shift = 0;
        b.callouts.Callout_Capture(k, shift);
    }
    Canvas picture(SurfaceKind::Picture, 100, 75);
    // Read after the captures, so that fits run during the setup are not counted.
    const int fitsBefore = b.callouts.fitsRun;
    for (auto _ : state) {
        b.callouts.plotAll();
        // With no callout window to draw in, the five slots are drawn here into a picture of their
        // own, cleared for each slot. The sizes 1125 and 1500 are 15 times the picture's 75 and
        // 100 pixels.
        if (!b.widgets)
            for (int k = 0; k < 5; ++k) {
                b.layer.SetTargetAndClear(picture);
                b.callouts.Fit_ShowTau(&b.layer, k, b.state.gPlotScale, 0, 0, 1125, 1500);
            }
    }
    // The Bench is shared, so lifetime fitting must not stay on for a benchmark that runs later.
    b.modes.gLifetimeOn = false;
    // The average per iteration: it shows how many fits one redraw really cost, and so whether
    // reuse took effect.
    state.counters["fits"] = benchmark::Counter(b.callouts.fitsRun - fitsBefore, benchmark::Counter::kAvgIterations);
    // 1 when slot 0 holds a lifetime entry after the run, 0 when it is empty.
    state.counters["tau0"] = b.pick.gCalloutTau[0].empty() ? 0 : 1;
    state.SetLabel(std::string(b.callouts.reuseFits ? "fits reused" : "fitted every time") +
                   (b.widgets ? ", with windows" : ""));
}
BENCHMARK(BM_CalloutRedrawWithFits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
