// Redraw of the main log window (signal column with per-point colours, depth and
// value axes) for a full 10,001-point log at a realistic window size, as the
// recording loop does after every stored step.
#include "bench_support.h"
#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/settings.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "display/plots/log_plot.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

struct MainLogWindow {
    core::LogArrays log;
    core::Modes modes;
    display::LogFigures rec;
    core::Settings settings;
    display::DrawLayer layer{&settings};
    display::LogPlotState state;
    display::LogPlotter plotter{layer, settings, state};
    // The plot picture of a main log window on a 1080-line screen, and its form with the axes.
    display::Canvas picture{display::SurfaceKind::Picture, 420, 820};
    display::Canvas form{display::SurfaceKind::Picture, 520, 900};
    display::LogPlotSurfaces surfaces;

    explicit MainLogWindow(int points) {
        display::declareLogPlotControls(settings);
        log.allocateForRecording(3, 500, false, false);
        for (int i = 0; i < points; ++i) {
            const float depth = i * 0.005f;  // 50 ft in 10,001 steps
            const float signal = 20.0f + 15.0f * std::sin(i * 0.01f) + 10.0f * std::sin(i * 0.37f);
            log.gDataTable(0, i) = depth;
            log.gDataTable(1, i) = signal;
            log.gDataTable(2, i) = static_cast<float>(0x010203 * ((i / 40) % 80));
            log.gDataTable(3, i) = 1.0f;
            rec.Signal_MaxValue = std::max(rec.Signal_MaxValue, signal);
            rec.Depth_Max_Ft = depth;
        }
        rec.DataPoints = points - 1;
        rec.Rate_Max = 1.0f;
        surfaces.main = {&picture, &form, 900, 1200};
    }
};

void BM_MainLogRedraw(benchmark::State& state) {
    benchsupport::qtApp();
    MainLogWindow w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        w.plotter.Log_PlotAll(w.log, w.modes, w.rec, w.surfaces);
        w.picture.flush();
        w.form.flush();
    }
    state.SetLabel(std::to_string(w.picture.widthPx()) + "x" + std::to_string(w.picture.heightPx()) + " px");
}
BENCHMARK(BM_MainLogRedraw)->Arg(10001)->Iterations(1000)->Unit(benchmark::kMillisecond);

// The same window while a log is recorded: a recording half way, the empty rows still allocated.
void BM_MainLogRedrawRecording(benchmark::State& state) {
    benchsupport::qtApp();
    MainLogWindow w(5000);
    for (auto _ : state) {
        w.plotter.Log_PlotAll(w.log, w.modes, w.rec, w.surfaces);
        w.picture.flush();
        w.form.flush();
    }
}
BENCHMARK(BM_MainLogRedrawRecording)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace
