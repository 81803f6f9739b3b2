// The classification chart of a 10,001-point log: the chart emptied and every
// point classified and painted into the chart picture as the log reprocessing
// drives it (the decay fits left out), then the one repaint of the shown
// window; and the painting alone.
#include "analysis/frm_classification.h"
#include "bench_support.h"
#include "core/settings.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

namespace {

constexpr std::int32_t kPoints = 10001;


// Channel amplitudes and lifetimes that spread the points over the chart.
struct Inputs {
    std::vector<std::array<float, 4>> A, T;
    std::vector<std::int32_t> colour;
    Inputs() {
        for (std::int32_t i = 0; i < kPoints; ++i) {
            const float s = static_cast<float>(i);
            A.push_back({1.0f + std::sin(s * 0.01f), 1.0f + std::cos(s * 0.013f), 0.5f + 0.4f * std::sin(s * 0.007f),
                         0.8f});
            T.push_back({2.0f, 4.0f + std::sin(s * 0.02f), 8.0f, 12.0f + 3.0f * std::cos(s * 0.005f)});
            colour.push_back(static_cast<std::int32_t>((i * 2654435761u) & 0xFFFFFF));
        }
    }
};

void BM_ClassChart_Reprocess10001(benchmark::State& state) {
    if (!benchsupport::widgetApp()) {
        state.SkipWithError("needs the widget application");
        return;
    }
    core::Settings settings;
    QWidget owner;
    analysis::ClassChartServices services;
    // The background the program folder holds, from the source tree.
    services.blankPicture =
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "data/lib/Classify blank.bmp").string();
    analysis::ClassificationHost host(settings, services, &owner);
    host.open(1);
    const Inputs in;
    std::vector<bool> cut(kPoints, false);
    for (auto _ : state) {
        host.MyClear("BENCH");
        for (std::int32_t i = 0; i < kPoints; ++i) {
            host.MyMode(0);
            host.MyClassify(in.A[static_cast<std::size_t>(i)], in.T[static_cast<std::size_t>(i)], 6.0f, 10.0f, i,
                            in.colour[static_cast<std::size_t>(i)], cut);
        }
        QCoreApplication::processEvents();  // the one repaint
    }
    state.counters["points"] = host.existing()->ChartPoints().count();
}
BENCHMARK(BM_ClassChart_Reprocess10001)->Unit(benchmark::kMillisecond);

void BM_ClassChart_Paint10001(benchmark::State& state) {
    if (!benchsupport::widgetApp()) {
        state.SkipWithError("needs the widget application");
        return;
    }
    core::Settings settings;
    analysis::frmClassification chart(settings, {});
    for (auto _ : state) {
        chart.MyClear();
        for (std::int32_t i = 0; i < kPoints; ++i) {
            const float x = -5.0f + 10.0f * static_cast<float>(i % 101) / 100.0f;
            const float y = -5.0f + 10.0f * static_cast<float>(i / 101) / 99.0f;
            chart.PlotClassPoint(x, y, i, 0x00A0FF, (i % 7) == 0);
        }
    }
}
BENCHMARK(BM_ClassChart_Paint10001)->Unit(benchmark::kMillisecond);

}  // namespace
