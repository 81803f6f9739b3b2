// The synthetic example log.
#include "logfiles/example_log.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/waveform.h"

namespace modFileIO {

namespace {

// Fluorescence response (areas in pVs) at a depth in ft: a background, a
// product layer between 6 and 11 ft and a thinner one near 15 ft.
std::array<float, 4> responseAt(double depth, std::int32_t index) {
    // A bell curve that peaks at 1.0 at 8.5 ft and falls to about 0.37 at 1.6 ft to either side;
    // at 6 ft it is down to about 0.09.
    const double layer1 = std::exp(-std::pow((depth - 8.5) / 1.6, 2.0));
    const double layer2 = 0.45 * std::exp(-std::pow((depth - 15.0) / 0.6, 2.0));
    // The ripple follows the point number, not the depth, and stays within 0.06 either way. In the
    // background it is scaled by 0.2 and takes off at most 0.012, so f stays positive on its 0.03
    // base.
    const double ripple = 0.04 * std::sin(index * 0.37) + 0.02 * std::sin(index * 1.31);
    const double f = 0.03 + layer1 + layer2 + ripple * (0.2 + layer1);
    const double scatter = 900.0 + 120.0 * std::sin(depth * 0.9) + 40.0 * std::sin(index * 0.53);
    // Scatter comes first, then the three fluorescence channels. The last gains up to 13.5 percent
    // in the thin layer, so the channel ratio there differs from the main layer's.
    return {static_cast<float>(scatter), static_cast<float>(420.0 * f), static_cast<float>(610.0 * f),
            static_cast<float>(260.0 * f * (1.0 + 0.3 * layer2))};
}

}  // namespace

void FillExampleLog(Context& ctx, core::cRYN_Waveform& wave, std::int32_t points, std::int32_t samples) {
    // Both checks come before the context or the processor is touched, so a refused call leaves
    // the open log as it was.
    if (points < 1 || points > core::kMaxLogPoints) throw std::invalid_argument("example log: points out of range");
    if (samples < 200) throw std::invalid_argument("example log: at least 200 samples");
    auto& a = ctx.arrays;
    auto& d = ctx.data;
    auto& m = ctx.modes;
    m.gO2Mode = false;
    m.gColorMode = false;
    m.gHDMode = false;
    m.gProcessMode = core::kProcessStandard;
    m.gCondOn = false;
    m.gPresFlowOn = false;
    m.gLogPresFlow = false;
    m.gBlankStored = false;

    // The modes have to be set before this line, since the number of data sets is derived from two
    // of them.
    const std::int32_t dataSets = core::dataSetsFor(m.gProcessMode, m.gCondOn);
    // The last sample index is passed, not the count: 200 samples give 199.
    a.allocateForRecording(dataSets, samples - 1, false, false);
    a.gCounterList.assign(core::kMaxLogPoints, 0.0f);
    d.ZeroData();
    d.DataSets(dataSets);
    d.WavePoints(samples - 1);

    const float dx = 5e-10f;  // 0.5 ns per sample
    wave.Wave_DeltaX(dx);
    std::int16_t c0 = 60, c1 = 120, c2 = 180;
    std::array<float, 4> reAmp{1500.0f, 650.0f, 900.0f, 380.0f};
    wave.Wave_Create(a.gREWave, reAmp, c0, c1, c2, samples - 1, 10);
    wave.Process_Cutoffs(a.gREWave, false);
    wave.Process_RE(a.gREWave, true, false);

    const float step = 0.05f;
    std::vector<float> w;
    float maxSignal = 0.0f, maxDepth = 0.0f;
    for (std::int32_t p = 0; p < points; ++p) {
        // Multiplying instead of adding up steps keeps rounding errors from accumulating; point
        // 170 lies at 8.5 ft.
        const float depth = static_cast<float>(p) * step;
        std::array<float, 4> amp = responseAt(depth, p);
        std::int16_t k0 = 60, k1 = 120, k2 = 180;
        wave.Wave_Create(w, amp, k0, k1, k2, samples - 1, 10);
        // A little deterministic noise on the tail, as a real digitiser shows.
        for (std::int32_t i = 0; i < samples; ++i)
            w[static_cast<size_t>(i)] += 0.05f * static_cast<float>(((i * 7 + p * 13) % 11) - 5) / 5.0f;
        // The copy is taken after the noise is added and before Process_Wave, so the matrix holds
        // the wave as it went into processing.
        std::copy(w.begin(), w.end(), a.gWaveMatrix.point(p).begin());
        wave.Process_Wave(w);
        a.gDataTable(core::kColDepth, p) = depth;
        a.gDataTable(core::kColSignal, p) = wave.Wave_Signal();
        a.gDataTable(core::kColColor, p) = wave.Wave_Color();
        a.gDataTable(core::kColRate, p) = 0.8f + 0.1f * static_cast<float>(std::sin(p * 0.21));
        a.gChannelTable(0, p) = wave.Wave_Area_Ch1();
        a.gChannelTable(1, p) = wave.Wave_Area_Ch2();
        a.gChannelTable(2, p) = wave.Wave_Area_Ch3();
        a.gChannelTable(3, p) = wave.Wave_Area_Ch4();
        a.gCounterList[static_cast<size_t>(p)] = static_cast<float>(p * 50);
        // The strict comparison keeps the shallowest depth when two points share the highest
        // signal.
        if (wave.Wave_Signal() > maxSignal) {
            maxSignal = wave.Wave_Signal();
            maxDepth = depth;
        }
    }
    a.trimToDataPoints(points - 1);
    d.DataPoints(points - 1);

    const float lastDepth = static_cast<float>(points - 1) * step;
    d.Time_Start(core::DateTime{2026, 4, 21, 9, 15, 0});
    // Half a second per point: 1000 points add 8 minutes and 20 seconds to the start.
    d.Time_Stop(core::DateTime{2026, 4, 21, 9, 15 + points / 120, (points / 2) % 60});
    d.TimeZone("UTC");
    d.Site("Example site");
    d.Client("Example client");
    d.JobNumber("EX-001");
    d.mode("ZANTO");
    d.RYN_Unit("EXAMPLE");
    d.Operator("RYN");
    d.Metric(false);
    d.Emulate(true);
    d.Note("Synthetic example log: a product layer near 8.5 ft and a thin one near 15 ft.");
    d.Signal_MaxValue(maxSignal);
    d.Signal_MaxDepth_Ft(maxDepth);
    d.Depth_Max_Ft(lastDepth);
    d.RE_Area(wave.RE_Area());
    d.Wave_DeltaX(dx);
    d.Cutoff_Index(0, wave.Cutoff_lIndex(0));
    d.Cutoff_Index(1, wave.Cutoff_lIndex(1));
    d.Cutoff_Index(2, wave.Cutoff_lIndex(2));
}

}  // namespace modFileIO
