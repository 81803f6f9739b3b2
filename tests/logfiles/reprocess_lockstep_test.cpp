// The reprocessing pass analyses the stored waveforms side by side where they
// are stored, except while replaying, when every point goes through a copy in
// gWave one at a time. Both ways must leave every figure with the same bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "open_fixture.h"
#include "support/temp_dir.h"

namespace {

using opentest::OpenSession;

// Comparing bits instead of floats lets two NaN figures count as equal, which float comparison
// never does, and tells 0.0 from -0.0, which float comparison takes as the same. The empty case
// skips memcpy because data() of an empty vector may be null.
std::vector<std::uint32_t> bitsOf(const std::vector<float>& v) {
    std::vector<std::uint32_t> out(v.size());
    if (!v.empty()) std::memcpy(out.data(), v.data(), v.size() * sizeof(float));
    return out;
}

struct Mode {
    const char* name;
    std::function<void(OpenSession&)> setup;
};

// Every figure the pass leaves: the tables, the stored waveforms, gWave and
// the processor's last results.
struct Figures {
    std::vector<std::uint32_t> table, channels, matrix, wave, results;
};

// Each call builds its own folder and session, so nothing carries over from one pass to the next.
// Two calls with equal arguments but for oneAtATime start from identical waveforms and settings.
Figures run(const Mode& mode, std::int32_t points, std::int32_t samples, bool oneAtATime) {
    testsupport::TempDir dir;
    OpenSession s;
    modFileIO::FillExampleLog(s.pctx, s.wave, points, samples);
    s.data.File_FullPath(dir.file("T.lif.raw.bin"));
    s.data.File_Title_NoExt("T");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (std::int32_t i = 0; i < points; ++i) {
        auto w = s.arrays.gWaveMatrix.point(i);
        // The remainder keeps the index inside the waveform: with 300 samples, point 3 gets 1.83
        // added at sample 61, and point 40 wraps from 320 to sample 20.
        w[static_cast<size_t>((40 + 7 * i) % samples)] += static_cast<float>(i % 11) * 0.61f;
        // NaN first appears at point 2 (sample 6), so runs of 1 and 2 points hold none of the
        // values planted here. Point 3 gets +inf at sample 33 and point 10 gets -inf at sample
        // 110. Where two of these hit the same sample, the later line wins.
        if (i % 5 == 2) w[static_cast<size_t>((3 * i) % samples)] = nan;
        if (i % 7 == 3) w[static_cast<size_t>((11 * i) % samples)] = (i % 2) ? inf : -inf;
        if (i % 9 == 4) w[static_cast<size_t>(samples - 1)] = nan;  // a cleared end sample
    }
    // The setup needs the filled log, since the dravlin mode derives its blank from gREWave. It
    // runs before the spoiling, so nothing it changes can hide the spoiled figures.
    mode.setup(s);
    // Spoiled figures, so that a point the pass misses shows.
    for (std::int32_t i = 0; i < points; ++i) {
        // Starting at 1 leaves column 0 as the example log filled it.
        for (std::int32_t c = 1; c < s.arrays.gDataTable.itemCount(); ++c)
            s.arrays.gDataTable(c, i) = -999.0f;
        for (std::int32_t c = 0; c < 4; ++c) s.arrays.gChannelTable(c, i) = -1.0f;
    }
    if (oneAtATime) {
        s.settings.setChecked("AdvOptions", "chkReplay", true);
        s.settings.setText("AdvOptions", "txtDelayTime", "10");
    }
    modFileIO::Reprocess_AllWaves(s.pctx, s.svc);

    Figures f;
    f.table = bitsOf(s.arrays.gDataTable.values());
    f.channels = bitsOf(s.arrays.gChannelTable.values());
    f.matrix = bitsOf(s.arrays.gWaveMatrix.values());
    // gWave is compared too, so the side-by-side way must leave the same waveform in it as the
    // copies do.
    f.wave = bitsOf(s.arrays.gWave);
    f.results =
        bitsOf({s.wave.Wave_Signal(), s.wave.Wave_Color(), s.wave.Wave_ScatSum(), s.wave.Wave_FluorSum(),
                s.wave.Wave_WaveMax(), s.wave.Wave_FluorMax(), s.wave.ChanRatio(2),
                static_cast<float>(s.wave.Wave_ColorInvert()), static_cast<float>(s.wave.SumValley()),
                s.data.Signal_MaxValue(), s.data.Scatter_Max(), s.data.Fluor_Max()});
    return f;
}

TEST(ReprocessLockstep, SideBySideAndOneAtATimeGiveTheSameBits) {
    const Mode modes[] = {
        {"standard", [](OpenSession&) {}},
        {"dravlin",
         [](OpenSession& s) {
             s.modes.gProcessMode = core::kProcessDravlin;
             s.modes.gLogVersion = 215.0f;
             s.wave.NormalizeByScatter(true);
             s.wave.ScatterMin(true);
             // The blank is scaled in a copy, so gREWave keeps its full height for the pass.
             std::vector<float> blank = s.arrays.gREWave;
             for (float& v : blank) v *= 0.05f;
             s.wave.Process_Blank(blank);
         }},
        {"oxygen", [](OpenSession& s) { s.modes.gO2Mode = true; }},
        {"oxygen, baseline waveform",
         [](OpenSession& s) {
             s.modes.gO2Mode = true;
             s.modes.gBaselineOn = true;
             s.arrays.gBaselineWave.assign(300, 0.25f);
         }},
        {"valley window", [](OpenSession& s) { s.wave.SumValley(30); }},
        {"baseline correction, custom units and clipping",
         [](OpenSession& s) {
             s.settings.setChecked("AdvOptions", "chkBaselineCorrect", true);
             s.settings.setChecked("WaveMath", "chkCustomUnits", true);
             s.settings.setChecked("AdvOptions", "chkSignal_Clip", true);
             s.settings.setText("AdvOptions", "txtSignal_Clip_Value", "40000");
         }},
        {"baseline waveform",
         [](OpenSession& s) {
             s.modes.gBaselineOn = true;
             // 200 values against waveforms of 300 samples: the pass meets a baseline that ends
             // early. They run from 0 to 0.84 in steps of 0.07, so a baseline shifted by a sample
             // shows.
             s.arrays.gBaselineWave.assign(200, 0.0f);
             for (size_t i = 0; i < 200; ++i) s.arrays.gBaselineWave[i] = static_cast<float>(i % 13) * 0.07f;
         }},
    };
    for (const Mode& mode : modes)
        for (std::int32_t points : {1, 2, 3, 18, 70, 150}) {
            SCOPED_TRACE(std::string(mode.name) + ", " + std::to_string(points) + " points");
            const Figures together = run(mode, points, 300, false);
            const Figures alone = run(mode, points, 300, true);
            EXPECT_EQ(together.table, alone.table);
            EXPECT_EQ(together.channels, alone.channels);
            EXPECT_EQ(together.matrix, alone.matrix);
            EXPECT_EQ(together.wave, alone.wave);
            EXPECT_EQ(together.results, alone.results);
        }
}

}  // namespace
