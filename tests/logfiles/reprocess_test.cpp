/*
 * Runs the reprocessing pass over small example logs and checks the figures it writes back. Most
 * tests fill a session through prepare, which plants wrong values, set modes and controls, run the
 * pass, and then read the tables, maxima and recorded display calls. The standard test takes its
 * expected figures from a second waveform processor that shares no state with the session.
 * Settings must be in place before the pass starts, since it runs to its end within the one call.
 * The last tests cover the progress pattern, the colour scale and the separate pass for colour
 * logs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "core/regional.h"
#include "open_fixture.h"
#include "support/temp_dir.h"

namespace {

using opentest::OpenSession;

// A loaded-looking log: the example log's waveforms and RE, with the stored
// signal and colour columns spoiled so that the pass must rewrite them.
void prepare(OpenSession& s, std::int32_t points, const std::string& path) {
    modFileIO::FillExampleLog(s.pctx, s.wave, points, 300);
    s.data.File_FullPath(path);
    s.data.File_Title_NoExt("T");
    for (std::int32_t i = 0; i < points; ++i) {
        s.arrays.gDataTable(1, i) = -999.0f;
        s.arrays.gDataTable(2, i) = -1.0f;
    }
    // Stale maxima: a pass that does not reset them leaves 77 and 66 behind.
    s.data.Scatter_Max(77.0f);
    s.data.Fluor_Max(66.0f);
}

// What the processor gives for stored waveform i, from a processor of its own.
struct Reference {
    core::Modes modes;
    core::LogArrays arrays;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    // Members are built in the order they are declared, so the processor must stay below the four
    // objects it is given.
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    // Modes are copied as they stand now, so a later change in the session does not reach this
    // processor. The RE is a copy as well, which keeps gREWave out of reach of the two calls that
    // work on it.
    explicit Reference(OpenSession& s) {
        core::declareWaveformControls(settings);
        modes = s.modes;
        wave.Wave_DeltaX(s.wave.Wave_DeltaX());
        std::vector<float> re = s.arrays.gREWave;
        wave.Process_Cutoffs(re, false);
        wave.Process_RE(re, true, false);
    }
    // Analyses a copy, so the stored waveform is left alone. The processor keeps the results of
    // the waveform it saw last, so colour and area must be read before the next call.
    float signal(const OpenSession& s, std::int32_t i) {
        auto p = s.arrays.gWaveMatrix.point(i);
        std::vector<float> w(p.begin(), p.end());
        wave.Process_Wave(w);
        return wave.Wave_Signal();
    }
};

TEST(Reprocess, StandardModeRewritesSignalsAreasAndMaxima) {
    testsupport::TempDir dir;
    OpenSession s;
    prepare(s, 40, dir.file("T.lif.raw.bin"));
    modFileIO::Reprocess_AllWaves(s.pctx, s.svc);
    Reference ref(s);
    float largest = 0.0f;
    for (std::int32_t i = 0; i < 40; ++i) {
        // This line must come first in the loop: its call to signal analyses waveform i, and the
        // two lines below read the colour and area of that same analysis.
        EXPECT_FLOAT_EQ(s.arrays.gDataTable(1, i), ref.signal(s, i)) << i;
        EXPECT_FLOAT_EQ(s.arrays.gDataTable(2, i), ref.wave.Wave_Color());
        EXPECT_FLOAT_EQ(s.arrays.gChannelTable(1, i), ref.wave.Wave_Area_Ch2());
        largest = std::max(largest, s.arrays.gDataTable(1, i));
    }
    // Without this, a pass that wrote zeros throughout could still agree on the maximum.
    EXPECT_GT(largest, 0.0f);
    EXPECT_FLOAT_EQ(s.data.Signal_MaxValue(), largest);
    EXPECT_EQ(s.data.Scatter_Max(), 0.0f);
    EXPECT_EQ(s.data.Fluor_Max(), 0.0f);
    // DataPoints holds the index of the last point, so 40 points give 39.
    EXPECT_EQ(s.data.DataPoints(), 39);
    EXPECT_GE(s.arrays.gIntervalAvg.pointCount(), 2);
    EXPECT_TRUE(s.display.waits.empty());
    EXPECT_EQ(s.fits.calls, 0);  // fitting is off: not even the RE is fitted
}

// Both sessions hold the same waveforms, so the plain one supplies the unconverted signals. The
// limit is in converted units; a pass that clipped first would compare it with raw signals and
// leave converted values above it.
TEST(Reprocess, CustomUnitsBeforeClipping) {
    testsupport::TempDir dir;
    OpenSession plain, converted;
    prepare(plain, 30, dir.file("A.lif.raw.bin"));
    prepare(converted, 30, dir.file("B.lif.raw.bin"));
    modFileIO::Reprocess_AllWaves(plain.pctx, plain.svc);
    // Boxes 0 to 3 hold the coefficients of x squared, x, the constant and x cubed. The test sets
    // boxes 0 and 3 and relies on 1000 and -600 being in the other two already.
    auto units = [&](std::int32_t i) {
        const double x = plain.arrays.gDataTable(1, i);
        return static_cast<float>(0.01 * x * x * x + 0.5 * x * x + 1000.0 * x - 600.0);
    };
    std::vector<float> all;
    for (std::int32_t i = 0; i < 30; ++i) all.push_back(units(i));
    std::sort(all.begin(), all.end());
    // Element 15 of 30 sorted values, cut to a whole number, puts the limit near the middle, so
    // some points are clipped and others are not.
    const std::string clipText = std::to_string(static_cast<int>(all[15]));
    const float clip = core::modTools::TextBoxToSingle(clipText);

    converted.settings.setChecked("WaveMath", "chkCustomUnits", true);
    converted.settings.setText("WaveMath", "txtCustomUnit", 0, "0.5");
    converted.settings.setText("WaveMath", "txtCustomUnit", 3, "0.01");
    converted.settings.setChecked("AdvOptions", "chkSignal_Clip", true);
    converted.settings.setText("AdvOptions", "txtSignal_Clip_Value", clipText);
    modFileIO::Reprocess_AllWaves(converted.pctx, converted.svc);
    for (std::int32_t i = 0; i < 30; ++i)
        EXPECT_FLOAT_EQ(converted.arrays.gDataTable(1, i), std::min(units(i), clip)) << i;
    EXPECT_FLOAT_EQ(converted.data.Signal_MaxValue(), clip);
}

TEST(Reprocess, OxygenKeepsLoadedValuesDravlinFillsItsColumns) {
    testsupport::TempDir dir;
    OpenSession o2;
    prepare(o2, 10, dir.file("O.o2.raw.bin"));
    o2.modes.gO2Mode = true;
    // Values 20 to 29 stand for loaded oxygen figures. Point 3 must still read 23 and the maximum
    // must be 29, taken from the table rather than from the waveforms.
    for (std::int32_t i = 0; i < 10; ++i) o2.arrays.gDataTable(1, i) = 20.0f + static_cast<float>(i);
    modFileIO::Reprocess_AllWaves(o2.pctx, o2.svc);
    EXPECT_EQ(o2.arrays.gDataTable(1, 3), 23.0f);
    EXPECT_EQ(o2.arrays.gDataTable(2, 3), -1.0f);
    EXPECT_EQ(o2.data.Signal_MaxValue(), 29.0f);

    OpenSession dv;
    prepare(dv, 10, dir.file("D.lif.raw.bin"));
    dv.modes.gProcessMode = core::kProcessDravlin;
    // Dravlin needs more columns than the example log's table is relied on to have; scatter is
    // read from column 4 below.
    dv.arrays.gDataTable.assign(7, 10);
    modFileIO::Reprocess_AllWaves(dv.pctx, dv.svc);
    float scatMax = 0.0f;
    for (std::int32_t i = 0; i < 10; ++i) {
        const float scat = dv.arrays.gDataTable(4, i);
        scatMax = std::max(scatMax, scat);
    }
    EXPECT_GT(scatMax, 0.0f);
    EXPECT_FLOAT_EQ(dv.data.Scatter_Max(), scatMax);
    EXPECT_GT(dv.data.Fluor_Max(), 0.0f);
}

TEST(Reprocess, NegativeSignalsGiveZeroMaximum) {
    testsupport::TempDir dir;
    OpenSession s;
    prepare(s, 5, dir.file("N.lif.raw.bin"));
    s.settings.setChecked("WaveMath", "chkCustomUnits", true);
    // With the other coefficients at 0 and the constant at -5, each signal becomes -5 whatever the
    // waveform. The maximum must then be 0, not -5.
    for (int k = 0; k < 4; ++k) s.settings.setText("WaveMath", "txtCustomUnit", k, k == 2 ? "-5" : "0");
    modFileIO::Reprocess_AllWaves(s.pctx, s.svc);
    EXPECT_EQ(s.arrays.gDataTable(1, 0), -5.0f);
    EXPECT_EQ(s.data.Signal_MaxValue(), 0.0f);
}

TEST(Reprocess, ReplayWaitsInTheEventLoopPausesAndCancels) {
    testsupport::TempDir dir;
    struct Case {
        const char* delay;
        bool cancel;
        int pauseWaits;
        std::vector<int> expected;
    };
    // A delay of 5 is raised to 10 and one of 20000 is cut to 10000, once for each of three
    // points. Cancelling leaves no wait at all. The paused case waits 50 at the first point, then
    // twice 20 while paused, then 50 for each of the other two.
    const std::vector<Case> cases = {
        {"5", false, 0, {10, 10, 10}},
        {"20000", false, 0, {10000, 10000, 10000}},
        {"50", true, 0, {}},
        {"50", false, 2, {50, 20, 20, 50, 50}},  // paused at the first point for two waits
    };
    for (const Case& c : cases) {
        OpenSession s;
        prepare(s, 3, dir.file("R.lif.raw.bin"));
        s.settings.setChecked("AdvOptions", "chkReplay", true);
        s.settings.setText("AdvOptions", "txtDelayTime", c.delay);
        s.settings.setChecked("AdvOptions", "chkReplay_Cancel", c.cancel);
        s.settings.setChecked("AdvOptions", "chkReplay_Pause", c.pauseWaits > 0);
        s.display.pauseWaits = c.pauseWaits + 1;
        modFileIO::Reprocess_AllWaves(s.pctx, s.svc);
        EXPECT_EQ(s.display.waits, c.expected) << c.delay;
        // Even a cancelled replay leaves the last index of the three points.
        EXPECT_EQ(s.data.DataPoints(), 2);
    }
}

TEST(Reprocess, DecayFitsWriteTheTableAndColourFromFittedSums) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    testsupport::TempDir dir;
    OpenSession s;
    prepare(s, 4, dir.file("ZN_001.lif.raw.bin"));
    s.modes.gLifetimeOn = true;
    modFileIO::Reprocess_AllWaves(s.pctx, s.svc);
    EXPECT_EQ(s.fits.reCalls, 1);
    // One fit for the RE and one for each of the four points.
    EXPECT_EQ(s.fits.calls, 5);
    // S = (200 + 100 + 50 + 25) x dt x 1e9 / RE area x 100 / 91.7 x 100
    const double dt = s.wave.Wave_DeltaX();
    // The inner cast rounds to single precision before the division by 91.7, and the result is
    // rounded again; dropping a cast could change the last digits.
    const auto S = static_cast<float>(static_cast<float>(375.0 * dt * 1e9 / s.wave.RE_Area(true) * 100.0) / 91.7 * 100.0);
    EXPECT_FLOAT_EQ(s.arrays.gDataTable(1, 2), S);
    // The fitted sums 200, 100, 50 and 25 divided by the largest.
    std::array<float, 4> normalised{1.0f, 0.5f, 0.25f, 0.125f};
    std::int32_t inv = 0;
    EXPECT_EQ(s.arrays.gDataTable(2, 2), static_cast<float>(s.wave.Wave_CalcColor(normalised, inv, true, true)));
    const std::string tau = rawlogtest::slurp(dir.file("ZN_001.lif.tau.txt"));
    EXPECT_EQ(tau.rfind("Depth\tRE_Norm\tRE_Fit\tCH1-A\tCH1-Tau\tCH2-A\tCH2-Tau\tCH3-A\tCH3-Tau\tCH4-A\tCH4-Tau\t<Tau Avg>\r\n", 0),
              0u);
    EXPECT_EQ(std::count(tau.begin(), tau.end(), '\n'), 5);
    // The match starts at the tab before CH1-A, which leaves depth and the RE columns out.
    // Amplitudes 1 to 4 alternate with lifetimes 0.5, 5, 12 and 30, and the average 9.5 ends the
    // row.
    EXPECT_NE(tau.find("\t1\t0.5\t2\t5\t3\t12\t4\t30\t9.5\r\n"), std::string::npos);
    EXPECT_EQ(s.display.progress.back(), "03 / 03");
    EXPECT_EQ(s.display.progressShown, 1);
    EXPECT_EQ(s.display.progressHidden, 1);
}

TEST(Reprocess, BaselineCorrectionChangesTheStoredWaveforms) {
    testsupport::TempDir dir;
    OpenSession s;
    prepare(s, 3, dir.file("B.lif.raw.bin"));
    // Lifts one waveform so that its baseline is clearly off zero; the ASSERT below confirms it,
    // as a mean near 0 would make the correction invisible.
    for (float& x : s.arrays.gWaveMatrix.point(1)) x += 2.5f;
    auto before = s.arrays.gWaveMatrix.point(1);
    // A real copy is needed: the pass changes the stored samples that the point view refers to.
    std::vector<float> old(before.begin(), before.end());
    s.settings.setChecked("AdvOptions", "chkBaselineCorrect", true);
    modFileIO::Reprocess_AllWaves(s.pctx, s.svc);
    double mean = 0.0;
    // Samples 2 to 25 inclusive are 24 values, hence the divisor.
    for (int k = 2; k <= 25; ++k) mean += old[static_cast<size_t>(k)];
    mean /= 24.0;
    ASSERT_GT(std::abs(mean), 1.0);
    EXPECT_FLOAT_EQ(s.arrays.gWaveMatrix(100, 1), static_cast<float>(old[100] - mean));
}

TEST(Reprocess, ProgressPatternsAndDravlinColourScale) {
    // The argument is a last index, so the width follows n + 1 with at least two digits: 98 means
    // 99 points and two digits, 99 means 100 points and three.
    for (auto [n, pattern] : std::vector<std::pair<int, const char*>>{
             {0, "00"}, {98, "00"}, {99, "000"}, {250, "000"}, {999, "0000"}, {10000, "00000"}})
        EXPECT_EQ(modFileIO::ProgressPattern(n), pattern) << n;

    rawlogtest::Session s;
    s.modes.gProcessMode = core::kProcessDravlin;
    s.arrays.gDataTable.assign(7, 3);
    s.data.DataPoints(2);
    s.arrays.gDataTable(4, 0) = 50.0f;
    s.arrays.gDataTable(4, 1) = -10.0f;
    s.arrays.gDataTable(4, 2) = 150.0f;
    modFileIO::DV_ColorScale(s.ctx);
    ASSERT_TRUE(s.arrays.gDVColorScaleOn);
    // Colours are packed as red + green x 256 + blue x 65536. Scatter 50 gives a pale green, -10
    // gives white and 150 full green. Values up to 0xFFFFFF fit a float exactly, so EXPECT_EQ is
    // sound.
    EXPECT_EQ(s.arrays.gDVColorScale(2, 0), static_cast<float>(223 + 255 * 256 + 223 * 65536));
    EXPECT_EQ(s.arrays.gDVColorScale(2, 1), static_cast<float>(0xFFFFFF));
    EXPECT_EQ(s.arrays.gDVColorScale(2, 2), static_cast<float>(255 * 256));
}

TEST(Reprocess, ColourLogsTakeTheSpectrometerValues) {
    OpenSession s;
    s.arrays.gWaveMatrix.assign(4, 3);
    s.arrays.gDataTable.assign(4, 3);
    s.arrays.gChannelTable.assign(4, 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        // In a colour log sample 0 of a point goes to table column 2 and sample 1 to channel
        // column 1, while the signal 42 is replaced by 1. Depth and channel column 3 must come
        // through unchanged.
        s.arrays.gWaveMatrix(0, i) = static_cast<float>(100 + i);
        s.arrays.gWaveMatrix(1, i) = 0.5f * static_cast<float>(i);
        s.arrays.gDataTable(0, i) = 1.5f * static_cast<float>(i);
        s.arrays.gDataTable(1, i) = 42.0f;
        s.arrays.gChannelTable(3, i) = 9.0f;
    }
    s.settings.setChecked("AdvOptions", "chkReplay", true);
    s.settings.setChecked("AdvOptions", "chkReplay_Cancel", true);
    modFileIO::Reprocess_AllWaves_Color(s.pctx, s.svc);
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.arrays.gDataTable(1, i), 1.0f);
        EXPECT_EQ(s.arrays.gDataTable(2, i), static_cast<float>(100 + i));
        EXPECT_EQ(s.arrays.gChannelTable(1, i), 0.5f * static_cast<float>(i));
        EXPECT_EQ(s.arrays.gChannelTable(3, i), 9.0f);
        EXPECT_EQ(s.arrays.gDataTable(0, i), 1.5f * static_cast<float>(i));
    }
    EXPECT_TRUE(s.display.waits.empty());
    EXPECT_EQ(s.data.DataPoints(), 2);

    // The white reference takes the place of a waveform here: its first value, 7, lands in
    // gDataRow[2] and its second, 8, in gChannelRow[1], with the signal again 1.
    s.arrays.gColorRefCalWhite = {7.0f, 8.0f, 9.0f, 10.0f};
    modFileIO::Process_REWave_Color(s.pctx, s.svc);
    EXPECT_EQ(s.arrays.gDataRow[1], 1.0f);
    EXPECT_EQ(s.arrays.gDataRow[2], 7.0f);
    EXPECT_EQ(s.arrays.gChannelRow[1], 8.0f);
}

}  // namespace
