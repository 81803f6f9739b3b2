// Reprocessing a full log: 10,001 waveforms of 500 samples through Process_Wave
// one at a time, and through Process_Waves side by side where they are stored,
// in standard and in Dravlin processing (with the background correction).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"

namespace {

// Times the reprocessing of synthetic waveforms held in one block. Each benchmark builds a Rig
// before its timed loop, so filling the block is not measured, then runs the waveforms through the
// processor and sums their signals. kSamples sets both the row width of that block and the stride
// given to Process_Waves, so the two must stay equal.
constexpr std::int32_t kSamples = 500;

struct Rig {
    core::Modes modes;
    core::LogArrays arrays;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    // Built from the four members above, which must stay declared before it: members are
    // initialised in declaration order.
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};

    explicit Rig(bool dravlin) {
        core::declareWaveformControls(settings);
        wave.Wave_DeltaX(0.2e-9f);
        // The mode is set before the reference and blank waves are processed below, so all the
        // set-up runs in the same mode as the timed loop.
        if (dravlin) {
            modes.gProcessMode = core::kProcessDravlin;
            modes.gLogVersion = 215.0f;
            wave.NormalizeByScatter(true);
            wave.ScatterMin(true);
        }
        wave.Color_IndexBlue(0);
        wave.Color_IndexGreen(1);
        wave.Color_IndexOffColor(2);
        wave.Color_IndexRed(3);
        wave.SetupColor(core::modColor::RGB(255, 102, 0));

        std::int16_t c0 = 60, c1 = 120, c2 = 180;
        std::array<float, 4> re{400, 300, 200, 100};
        wave.Wave_Create(arrays.gREWave, re, c0, c1, c2, kSamples - 1, 10);
        // The cutoffs and the reference step both work on the wave just made in gREWave, so it has
        // to be created first.
        wave.Process_Cutoffs(arrays.gREWave);
        wave.Process_RE(arrays.gREWave, true, false);
        std::vector<float> blank;
        std::array<float, 4> bg{20, 1, 1, 1};
        wave.Wave_Create(blank, bg, c0, c1, c2, kSamples - 1, 10);
        wave.Process_Blank(blank);

        // A log of 10,001 steps with varying fluorescence.
        arrays.gWaveMatrix.assign(kSamples, core::kMaxLogPoints);
        std::vector<float> w;
        for (std::int32_t p = 0; p < core::kMaxLogPoints; ++p) {
            // Repeats every 97 points: point 96 gives 96 and point 97 gives 0 again.
            const float f = static_cast<float>(p % 97);
            // Point 100 has f = 3 and amplitudes 303, 19, 11 and 5. At the largest f, 96, they are
            // 396, 298, 197 and 98, just under the reference's 400, 300, 200 and 100.
            std::array<float, 4> a{300.0f + f, 10.0f + 3 * f, 5.0f + 2 * f, 2.0f + f};
            wave.Wave_Create(w, a, c0, c1, c2, kSamples - 1, 10);
            // The copy has no bounds check, so w must not be longer than a row of kSamples values.
            std::copy(w.begin(), w.end(), arrays.gWaveMatrix.point(p).begin());
        }
    }
};

void processLog(benchmark::State& state, bool dravlin) {
    Rig rig(dravlin);
    for (auto _ : state) {
        float total = 0.0f;
        for (std::int32_t p = 0; p < core::kMaxLogPoints; ++p) {
            rig.wave.Process_Wave(rig.arrays.gWaveMatrix.point(p));
            // Read straight after each call, because the next Process_Wave moves on to another
            // waveform.
            total += rig.wave.Wave_Signal();
        }
        // Keeps the compiler from discarding the sum as unused.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * core::kMaxLogPoints);
    // A rate, inverted, gives seconds per waveform: a pass of 10.001 ms over 10,001 waveforms
    // shows as 1 µs.
    state.counters["per_waveform"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * core::kMaxLogPoints,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void processLogSideBySide(benchmark::State& state, bool dravlin) {
    Rig rig(dravlin);
    const auto& block = rig.arrays.gWaveMatrix;
    for (auto _ : state) {
        float total = 0.0f;
        // The callback adds up the same Wave_Signal that processLog reads, so both paths do the
        // same summing work.
        rig.wave.Process_Waves(std::span<const float>(block.data(), block.size()), kSamples,
                               [&](std::int32_t) { total += rig.wave.Wave_Signal(); });
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * core::kMaxLogPoints);
    state.counters["per_waveform"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * core::kMaxLogPoints,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProcessWaves_Standard(benchmark::State& state) {
    processLogSideBySide(state, false);
}
void BM_ProcessWaves_Dravlin(benchmark::State& state) {
    processLogSideBySide(state, true);
}
// With no fixed iteration count, the library may call the function several times while it settles
// on one, and each call builds a new Rig.
BENCHMARK(BM_ProcessWaves_Standard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessWaves_Dravlin)->Unit(benchmark::kMillisecond);

// The same on the first 256 waveforms (1 MB, in cache after the first pass):
// the arithmetic alone, without the memory traffic; argument 0 keeps to the
// baseline vector instructions, 1 uses the wider ones where the processor has them.
void BM_ProcessWaves_InCache(benchmark::State& state) {
    constexpr std::int32_t kCount = 256;
    Rig rig(false);
    rig.wave.WideVectors(state.range(0) != 0);
    const auto& block = rig.arrays.gWaveMatrix;
    for (auto _ : state) {
        float total = 0.0f;
        // Covers the first 256 x 500 = 128,000 values of the full block; kCount must not exceed
        // the points stored there.
        rig.wave.Process_Waves(std::span<const float>(block.data(), static_cast<std::size_t>(kCount) * kSamples),
                               kSamples, [&](std::int32_t) { total += rig.wave.Wave_Signal(); });
        benchmark::DoNotOptimize(total);
    }
    // Counts kCount waveforms a pass, not the full log, so the figure compares directly with the
    // other benchmarks.
    state.counters["per_waveform"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProcessWaves_InCache)->Arg(0)->Arg(1);

void BM_ProcessWave_Standard(benchmark::State& state) {
    processLog(state, false);
}
void BM_ProcessWave_Dravlin(benchmark::State& state) {
    processLog(state, true);
}

BENCHMARK(BM_ProcessWave_Standard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessWave_Dravlin)->Unit(benchmark::kMillisecond);

}  // namespace
