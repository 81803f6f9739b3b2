// Decay fits of a whole log: 10,001 waveforms of 500 samples (0.5 ns), four
// channel pulses each with varying amplitudes, lifetimes and noise, fitted as
// the reprocessing of an opened log does (the RE once, then every point), with
// the program's application object made and a page drawn before, as in the
// program.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "analysis/channel_fits.h"
#include "bench/bench_support.h"
#include "tests/analysis/decay_waves.h"

namespace {

constexpr int kPoints = 10001;
constexpr int kSamples = 500;

const modFitting::WaveInfo kInfo{8, {60, 110, 161}, 0.5e-9f, 0};

std::vector<float> makeWave(std::mt19937& rng, double scale, unsigned seed) {
    std::uniform_real_distribution<double> u(0.7, 1.3);
    const std::array<decay_waves::Pulse, 4> pulses{{{12, 320 * scale * u(rng), 2.5 * u(rng)},
                                                    {64, 150 * scale * u(rng), 6.0 * u(rng)},
                                                    {114, 110 * scale * u(rng), 10.0 * u(rng)},
                                                    {165, 50 * scale * u(rng), 16.0 * u(rng)}}};
    return decay_waves::fourPulses(kSamples, 0.5, pulses, 1.5, seed);
}

const std::vector<std::vector<float>>& logWaves() {
    static const std::vector<std::vector<float>> waves = [] {
        std::mt19937 rng(2024);
        std::uniform_real_distribution<double> level(0.05, 3.0);
        std::vector<std::vector<float>> w;
        w.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i) w.push_back(makeWave(rng, level(rng), static_cast<unsigned>(i + 1)));
        return w;
    }();
    return waves;
}

void fitLog(benchmark::State& state, bool fullModel) {
    const auto& waves = logWaves();
    std::mt19937 rng(7);
    const auto re = makeWave(rng, 1.0, 99);
    modFitting::ChannelFits fits;
    fits.fitter().setFullModelEvaluation(fullModel);
    modFitting::ChannelFitResult result;
    benchsupport::programApp();
    for (auto _ : state) {
        fits.Fit_AllChannels(re, fits.gFitCurves, result, false, true, true, kInfo);
        for (const auto& wave : waves) {
            fits.Fit_AllChannels(wave, fits.gFitCurves, result, true, false, true, kInfo);
            benchmark::DoNotOptimize(result);
        }
    }
    const double perRun = kPoints + 1;
    state.counters["waveforms/s"] = benchmark::Counter(perRun, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["channel fits/s"] = benchmark::Counter(4 * perRun, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FitLog(benchmark::State& state) { fitLog(state, false); }
void BM_FitLogWholeArrayModel(benchmark::State& state) { fitLog(state, true); }

}  // namespace

BENCHMARK(BM_FitLog)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FitLogWholeArrayModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
