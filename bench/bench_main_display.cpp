// The main window's display work on a 10,001-point log at 1024 x 715 pixels:
// what the recording loop redraws after one stored step (the read-outs, the
// waveform window and every depth log on the windows shown), and one full
// central redraw (layout, waveform, logs, the five callouts).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "bench_support.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "logfiles/example_log.h"

namespace {

// The windows need a widget application; it is made before any benchmark asks for a GUI one.
const bool kWidgets = benchsupport::widgetApp();

struct MainDisplay {
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    std::unique_ptr<app::Application> ryn;
    MainDisplay() {
        setenv("RYN_DATA_ROOT", benchsupport::dataRoot("main-display").c_str(), 1);
        ryn = std::make_unique<app::Application>(prompter, desktop, app::parseCommandLine({"/F"}));
        ryn->applyStartSwitches();
        ryn->MyLoad("", false);
        modFileIO::FillExampleLog(ryn->files(), ryn->hub().cWave(), 10001, 500);
        ryn->hub().cData().File_Title_NoExt("BENCH");
        ryn->Display_Refresh(false);
        QCoreApplication::processEvents();
    }
};

MainDisplay& display() {
    static MainDisplay d;
    return d;
}

void BM_MainStepDisplay(benchmark::State& state) {
    MainDisplay& d = display();
    app::Application& ryn = *d.ryn;
    const auto& row = ryn.hub().arrays.gDataRow;
    const float signal = row.size() > 1 ? row[1] : 0.0f;
    for (auto _ : state) {
        ryn.UpdateStepDisplays(499.95f, signal, 0.85f, false, 0.0f, 0.0f);
    }
    state.counters["window_px"] = ryn.window().width() * 10000.0 + ryn.window().height();
}
BENCHMARK(BM_MainStepDisplay)->Unit(benchmark::kMillisecond);

void BM_MainDisplayRefresh(benchmark::State& state) {
    MainDisplay& d = display();
    for (auto _ : state) d.ryn->Display_Refresh(false);
}
BENCHMARK(BM_MainDisplayRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
