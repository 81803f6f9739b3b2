// Decay fits of a whole log: 10,001 waveforms of 500 samples (0.5 ns), four
// channel pulses each with varying amplitudes, lifetimes and noise, fitted as
// the reprocessing of an opened log does (the RE once, then every point), with
// the program's application object made and a page drawn before, as in the
// program.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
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

// The same decay fits against scipy's curve_fit (same model, same stretches,
// same start values) on the first kPeerWaves waveforms of the log, in
// interleaved rounds: our fits of those waveforms (CPU, this thread), then
// scipy's fits of the channel stretches our fitter fitted (CPU of its fits
// alone), unbounded (Levenberg-Marquardt) and within the parameter bounds our
// fitter keeps (curve_fit's trust-region method). The application object is
// made first, as in the program.
constexpr int kPeerWaves = 1000;

void BM_FitAgainstScipy(benchmark::State& state) {
    benchsupport::programApp();
    const auto& waves = logWaves();
    std::mt19937 rng(7);
    const auto re = makeWave(rng, 1.0, 99);
    modFitting::ChannelFits fits;
    modFitting::ChannelFitResult result;
    fits.Fit_AllChannels(re, fits.gFitCurves, result, false, true, true, kInfo);
    fits.Fit_AllChannels(waves[0], fits.gFitCurves, result, true, false, true, kInfo);
    // The stretches the channel fits fit, channel by channel on what the
    // channels before left, as Fit_AllChannels does.
    const std::string problem = (benchsupport::dataRoot("fit-peer") / "decay-stretches.bin").string();
    double passes = 0, samples = 0;
    {
        std::ofstream out(problem, std::ios::binary);
        const std::int32_t count = 4 * kPeerWaves;
        out.write(reinterpret_cast<const char*>(&count), sizeof count);
        const std::int32_t n = 2 * (kSamples - 1);
        std::vector<float> residual, fit(static_cast<size_t>(n) + 1);
        for (int w = 0; w < kPeerWaves; ++w) {
            residual.assign(static_cast<size_t>(n) + 1, 0.0f);
            std::copy(waves[static_cast<size_t>(w)].begin(), waves[static_cast<size_t>(w)].end(), residual.begin());
            for (int c = 0; c < 4; ++c) {
                fits.Fit_Channel(c, residual, fit, kInfo);
                const modFitting::FitState& st = fits.fitter().state();
                const std::int32_t len = st.gFitLast + 1;
                passes += fits.fitter().lastRunPasses();
                samples += len;
                const double head[2] = {st.gFitData[0], st.gFitDtNs};
                out.write(reinterpret_cast<const char*>(&len), sizeof len);
                out.write(reinterpret_cast<const char*>(head), sizeof head);
                for (std::int32_t i = 0; i < len; ++i) {
                    const double v = st.gFitData[static_cast<size_t>(i)];
                    out.write(reinterpret_cast<const char*>(&v), sizeof v);
                }
                modFitting::ArraySubtract(residual, fit);
            }
        }
    }
    const modFitting::FitState& bounds = fits.fitter().state();
    const std::string boundsArgs = " --bounds " + std::to_string(bounds.gFitLower[modFitting::kA1]) + " " +
                                   std::to_string(bounds.gFitLower[modFitting::kTau1]) + " " +
                                   std::to_string(bounds.gFitUpper[modFitting::kA1]) + " " +
                                   std::to_string(bounds.gFitUpper[modFitting::kTau1]);
    std::vector<double> ours, theirs, theirsBounded;
    for (auto _ : state) {
        const double cpu = benchsupport::threadCpuSeconds();
        const auto wall = std::chrono::steady_clock::now();
        for (int w = 0; w < kPeerWaves; ++w) {
            fits.Fit_AllChannels(waves[static_cast<size_t>(w)], fits.gFitCurves, result, true, false, true, kInfo);
            benchmark::DoNotOptimize(result);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
        ours.push_back(benchsupport::threadCpuSeconds() - cpu);
        const auto peer = benchsupport::runPythonPeer("decay_scipy.py", "'" + problem + "'");
        if (!peer) {
            state.SkipWithError("python3 with scipy is not installed (scripts/install-deps --bench)");
            break;
        }
        theirs.push_back(peer->first);
        const auto bounded = benchsupport::runPythonPeer("decay_scipy.py", "'" + problem + "'" + boundsArgs);
        if (!bounded) {
            state.SkipWithError("the bounded scipy fits did not run");
            break;
        }
        theirsBounded.push_back(bounded->first);
    }
    state.counters["ryn_cpu_ms"] = 1e3 * benchsupport::median(ours);
    state.counters["scipy_cpu_ms"] = 1e3 * benchsupport::median(theirs);
    state.counters["scipy/ryn_cpu"] = benchsupport::median(theirs) / benchsupport::median(ours);
    state.counters["scipy_bounded_cpu_ms"] = 1e3 * benchsupport::median(theirsBounded);
    state.counters["scipy_bounded/ryn_cpu"] = benchsupport::median(theirsBounded) / benchsupport::median(ours);
    // What a fit is: the mean steps of a run and samples of a stretch.
    state.counters["passes/fit"] = passes / (4.0 * kPeerWaves);
    state.counters["samples/fit"] = samples / (4.0 * kPeerWaves);
}

}  // namespace

BENCHMARK(BM_FitAgainstScipy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_FitLog)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FitLogWholeArrayModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
