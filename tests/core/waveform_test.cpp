/*
 * Checks the waveform processor on inputs whose results can be worked out by hand: synthetic
 * pulses of known area, constant or rising samples, and step edges at known places. Most tests
 * first find the channel boundaries, on a reference or with fixed values, then analyse a waveform
 * and read the figures back from the processor. The fixture's modes, arrays and settings are
 * shared with that processor, so a change to them takes effect at the next call. Analyses write
 * into the vector they are given, which is why samples are copied or made afresh. The last group
 * covers the boundary search alone.
 */
#include "core/waveform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/wave_color.h"

namespace {

using core::cRYN_Waveform;

class WaveformTest : public ::testing::Test {
  protected:
    WaveformTest() : wave(modes, arrays, settings, prompter) {
        core::declareWaveformControls(settings);
        // At 1 ns per sample the factor Wave_DeltaX x 1e9 is 1, so a channel's area in pVs and the
        // plain sum of its samples have the same number.
        wave.Wave_DeltaX(1e-9f);
    }

    // The synthetic RE: scatter pulse at sample 10, fluorescence pulses after
    // samples 60, 120 and 180; amplitudes are the channel areas in pVs.
    std::vector<float> makeWave(std::array<float, 4> amplitudes) {
        std::vector<float> w;
        std::int16_t c0 = 60, c1 = 120, c2 = 180;
        wave.Wave_Create(w, amplitudes, c0, c1, c2, 499, 10);
        return w;
    }
    // RE acquired: boundaries found on it, then processed as a fresh RE.
    void acquireRE(std::array<float, 4> amplitudes) {
        arrays.gREWave = makeWave(amplitudes);
        // Must come before Process_RE, which sums the channels between the boundaries found here.
        // The false keeps the back-off that moves each boundary a few samples ahead of its edge.
        wave.Process_Cutoffs(arrays.gREWave, false);
        wave.Process_RE(arrays.gREWave, true, false);
    }
    // Call this before acquireRE, so that the reference is processed under the same rules as the
    // samples. The log version is left alone; tests of the background correction set it
    // themselves.
    void useDravlin() {
        modes.gProcessMode = core::kProcessDravlin;
        wave.NormalizeByScatter(true);
        wave.ScatterMin(true);
    }
    // Covers a choice of the figures, enough to show a NaN or infinity that has spread from the
    // sums into the signal or the areas.
    bool allResultsFinite() const {
        for (float v : {wave.Wave_ScatSum(), wave.Wave_FluorSum(), wave.Wave_WaveSum(), wave.Wave_Area(),
                        wave.Wave_Signal(), wave.Wave_Area_Ch1(), wave.Wave_Area_Ch4()})
            if (!std::isfinite(v)) return false;
        return true;
    }

    core::Modes modes;
    core::LogArrays arrays;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    cRYN_Waveform wave;
};

TEST_F(WaveformTest, WaveCreateBuildsUnitAreaPulsesBehindNoise) {
    // Half a nanosecond per sample doubles the amplitudes: 100 / 0.5 = 200, and 50 / 0.5 = 100 for
    // the second pulse.
    wave.Wave_DeltaX(0.5e-9f);
    std::array<float, 4> amps{100, 50, 20, 10};
    std::vector<float> w;
    std::int16_t c0 = 60, c1 = 120, c2 = 180;
    wave.Wave_Create(w, amps, c0, c1, c2, 299, 10);
    ASSERT_EQ(w.size(), 300u);
    EXPECT_FLOAT_EQ(amps[0], 200.0f);  // divided in place by Wave_DeltaX x 1e9
    EXPECT_FLOAT_EQ(w[8], -0.111f);
    EXPECT_FLOAT_EQ(w[9], 0.111f);
    EXPECT_FLOAT_EQ(w[10], 0.02f * 200.0f);
    EXPECT_FLOAT_EQ(w[12], 0.105f * 200.0f);
    EXPECT_FLOAT_EQ(w[61], 0.02f * 100.0f);  // the shape restarts after each boundary
    // Six samples into the pulse the shape is on its falling slope: 0.1 - 0.03 = 0.07, times 200
    // gives 14.
    EXPECT_FLOAT_EQ(w[16], static_cast<float>((0.1 - 0.005 * 6) * 200.0));
    EXPECT_EQ(w[30], 0.0f);
    double area = 0;
    // Samples 121 to 180 hold the third pulse whole. Its amplitude is 20 / 0.5 = 40, so the
    // samples sum to 40 and the area is 40 x 0.5 = 20.
    for (int i = 121; i <= 180; ++i) area += w[static_cast<std::size_t>(i)];
    EXPECT_NEAR(area * 0.5, 20.0, 1e-4);  // each pulse's shape sums to 1

    // The amplitudes are divided by the sample interval, so an interval of 0 is refused.
    wave.Wave_DeltaX(0.0f);
    EXPECT_THROW(wave.Wave_Create(w, amps, c0, c1, c2, 299, 10), std::domain_error);
}

TEST_F(WaveformTest, ReferenceAgainstItselfIsOneHundredPercent) {
    // The standard pass has to come first, because useDravlin is not undone. The second pass
    // acquires the reference again and so replaces the first one.
    for (bool dravlin : {false, true}) {
        SCOPED_TRACE(dravlin ? "Dravlin" : "standard");
        if (dravlin) useDravlin();
        acquireRE({400, 300, 200, 100});
        // Edges after samples 9, 60, 120, 180; back-off 4 for n = 499.
        EXPECT_EQ(wave.Cutoff_FrontIndex(), 9);
        EXPECT_EQ(wave.Cutoff_lIndex(0), 56);
        EXPECT_EQ(wave.Cutoff_lIndex(1), 116);
        EXPECT_EQ(wave.Cutoff_lIndex(2), 176);
        EXPECT_FLOAT_EQ(wave.Cutoff_Value(2), 176.0f);
        EXPECT_TRUE(prompter.records().empty());

        EXPECT_EQ(wave.RE_Signal(), 100.0f);
        EXPECT_EQ(wave.Wave_Signal(), 100.0f);
        EXPECT_NEAR(wave.RE_ScatSum(), 400.0, 1e-3);
        EXPECT_NEAR(wave.RE_FluorSum(), 600.0, 1e-3);
        EXPECT_NEAR(wave.RE_Area_Ch3(), 200.0, 1e-3);
        // Fluorescence over scatter: 600 / 400.
        EXPECT_NEAR(wave.RE_Ratio(), 1.5, 1e-5);
        EXPECT_NEAR(wave.ScatCorrect(), 0.1875, 1e-6);

        // A copy, because the analysis writes into the vector and the stored reference must stay
        // as acquired.
        std::vector<float> sample = arrays.gREWave;
        wave.Process_Wave(sample);
        EXPECT_EQ(wave.Wave_Signal(), 100.0f);
        EXPECT_NEAR(wave.Wave_Area(), 1000.0, 1e-2);
        EXPECT_FLOAT_EQ(wave.Wave_WaveMax(), 0.105f * 400.0f);
        EXPECT_FLOAT_EQ(wave.Wave_FluorMax(), 0.105f * 300.0f);
    }
}

TEST_F(WaveformTest, StandardSignalIsTotalSumRatio) {
    acquireRE({400, 300, 200, 100});
    auto sample = makeWave({100, 50, 30, 20});
    wave.Process_Wave(sample);
    EXPECT_NEAR(wave.Wave_WaveSum(), 200.0, 1e-3);
    EXPECT_NEAR(wave.Wave_Signal(), 20.0, 1e-4);  // 200 / 1000 x 100
    EXPECT_NEAR(wave.Wave_Area_Ch2(), 50.0, 1e-3);
    // Colour inputs: the sums scaled by the largest (channel 1).
    EXPECT_NEAR(wave.ChanRatio(0), 1.0, 1e-6);
    // Channel 4 over channel 1: 20 / 100.
    EXPECT_NEAR(wave.ChanRatio(3), 0.2, 1e-5);
    EXPECT_EQ(wave.ChanRatio(9), wave.ChanRatio(0));  // outside 0..3 reads element 0
}

TEST_F(WaveformTest, HandCountedChannelsAndClearedEndSamples) {
    modes.gFixedCutoffs = true;  // boundaries 30, 60, 90
    std::vector<float> w(200);
    wave.Process_Cutoffs(w);
    // Filled after the boundaries are set, which fixed boundaries allow because they do not depend
    // on the samples. A boundary belongs to the channel it ends, hence the <= at 30, 60 and 90.
    for (int i = 0; i < 200; ++i)
        w[static_cast<std::size_t>(i)] = i <= 30 ? 1.0f : i <= 60 ? 2.0f : i <= 90 ? 3.0f : 4.0f;
    wave.Process_Wave(w);
    EXPECT_EQ(w[198], 0.0f);
    EXPECT_EQ(w[199], 0.0f);
    // Samples 0 to 30 are 31 ones. Channels 2 and 3 have 30 samples each, giving 60 and 90;
    // channel 4 runs from 91 to 197, as 198 and 199 are cleared, so 107 x 4 = 428.
    EXPECT_EQ(wave.Wave_ScatSum(), 31.0f);
    EXPECT_EQ(wave.Wave_FluorSum(), 60.0f + 90.0f + 4.0f * 107);
    EXPECT_EQ(wave.Wave_Area_Ch4(), static_cast<float>(428.0 * static_cast<double>(1e-9f) * 1e9));
    EXPECT_EQ(wave.Wave_Signal(), 0.0f);  // no RE yet: no signal, not a division by 0
    // With no valley width set, the analysis leaves the index of the last sample here.
    EXPECT_EQ(wave.SumValley(), 199);
    // Unmapped colour: every part from channel 1 -> white; inverted from channels 2..4.
    EXPECT_EQ(wave.Wave_Color(), 16777215.0f);
    // Channels 2 to 4 hold 60, 90 and 428. Scaled so that the largest becomes 255 they are 35.7,
    // 53.6 and 255, which round to these parts.
    EXPECT_EQ(wave.Wave_ColorInvert(), core::modColor::RGB(36, 54, 255));
}

TEST_F(WaveformTest, ValleyWidthSumsTheLastSamplesOfEachChannel) {
    modes.gFixedCutoffs = true;
    std::vector<float> w(200);
    wave.Process_Cutoffs(w);
    // Each sample equals its own index, so a sum tells exactly which samples were counted.
    for (int i = 0; i < 200; ++i) w[static_cast<std::size_t>(i)] = static_cast<float>(i);
    wave.SumValley(5);
    wave.Process_Wave(w);
    // A width of 5 counts six samples, because both 30 - 5 and 30 belong to it.
    EXPECT_EQ(wave.Wave_ScatSum(), 25.0f + 26 + 27 + 28 + 29 + 30);
    // Channels 2 and 3 end at 60 and 90, channel 4 at 2 x 90 - 60 = 120.
    EXPECT_EQ(wave.Wave_FluorSum(), 345.0f + 525.0f + 705.0f);
    EXPECT_EQ(wave.SumValley(), 5);
}

TEST_F(WaveformTest, ShortWaveformGivesTheSameResultWhenAnalysedAgain) {
    // n = 99 is stored as the valley setting after the first analysis; it must
    // not turn into a valley width (which would move channel 4's end past n).
    modes.gFixedCutoffs = true;
    std::vector<float> w(100, 1.0f);
    wave.Process_Cutoffs(w);
    // Taken before the first analysis clears the end of w, so both runs get the same input.
    std::vector<float> again = w;
    wave.Process_Wave(w);
    const float first = wave.Wave_FluorSum();
    EXPECT_EQ(wave.SumValley(), 99);
    // Read as a valley width, 99 would put the end of channel 4 at 2 x 90 - 60 = 120, past the
    // last sample 99, and the analysis would throw.
    ASSERT_NO_THROW(wave.Process_Wave(again));
    EXPECT_EQ(wave.Wave_FluorSum(), first);
}

TEST_F(WaveformTest, IgnoredChannelsAndAllZeroWaveform) {
    acquireRE({400, 300, 200, 100});
    auto sample = makeWave({100, 50, 30, 20});
    wave.Ignore1st(true);
    // The index counts from 0, so 3 drops channel 4. What remains of the fluorescence is 50 + 30 =
    // 80.
    wave.ChannelIgnore(3, true);
    wave.Process_Wave(sample);
    EXPECT_EQ(wave.Wave_Area_Ch1(), 0.0f);
    EXPECT_EQ(wave.Wave_Area_Ch4(), 0.0f);
    // A sum of 0 is replaced by 0.01, so later divisions have something to divide by. The area
    // above stays a true 0.
    EXPECT_EQ(wave.Wave_ScatSum(), 0.01f);
    EXPECT_NEAR(wave.Wave_FluorSum(), 80.0, 1e-3);
    EXPECT_THROW(wave.ChannelIgnore(4, true), std::out_of_range);

    wave.Ignore1st(false);
    wave.ChannelIgnore(3, false);
    std::vector<float> zeros(500, 0.0f);
    wave.Process_Wave(zeros);
    EXPECT_EQ(wave.Wave_ScatSum(), 0.01f);
    EXPECT_EQ(wave.Wave_FluorSum(), 0.01f);
    // The total adds the two replaced sums, 0.01 + 0.01, while the area below still reads 0.
    EXPECT_EQ(wave.Wave_WaveSum(), 0.02f);
    EXPECT_EQ(wave.Wave_Area(), 0.0f);
    EXPECT_EQ(wave.Wave_Color(), 0.0f);
    EXPECT_EQ(wave.Wave_ColorInvert(), 0);
    EXPECT_EQ(wave.Wave_ScatSum(true), 0.01f);
}

TEST_F(WaveformTest, DravlinScatterFloorAndNormalisedSignal) {
    useDravlin();
    acquireRE({400, 300, 200, 100});
    auto sample = makeWave({200, 60, 40, 20});
    wave.Process_Wave(sample);
    // (120 / 600) / (200 / 400) x 100
    EXPECT_NEAR(wave.Wave_Signal(), 40.0, 1e-3);

    auto faint = makeWave({5, 60, 40, 20});
    wave.Process_Wave(faint);
    EXPECT_EQ(wave.Wave_ScatSum(), 10.0f);  // raised to the floor
    settings.setChecked("WaveMath", "chkDVnomin", true);
    // Made again for each step, because the analysis has already written into the previous vector.
    // Here 0.5 lies below the lowered floor of 1 and is raised to it; with the floor switched off
    // it stays 0.5.
    faint = makeWave({0.5f, 60, 40, 20});
    wave.Process_Wave(faint);
    EXPECT_EQ(wave.Wave_ScatSum(), 1.0f);
    wave.ScatterMin(false);
    faint = makeWave({0.5f, 60, 40, 20});
    wave.Process_Wave(faint);
    EXPECT_NEAR(wave.Wave_ScatSum(), 0.5, 1e-4);
}

// The background correction of the Dravlin scatter sum: with a background of
// scatter 50 and an RE fluorescence of 600 the correction is 50 x 2000 / 600 - 14.
struct CorrectionCase {
    const char* name;
    // 215 is corrected and 214 is not, unless the correction is forced.
    float version;
    bool force;
    // Switches the correction off even where the version alone would apply it.
    bool noCorrect;
    bool background;  // false: only the fresh RE, Blank_ScatSum stays 0
    bool corrected;
};

// Joins the shared fixture with the parameter, so each case starts with a fresh processor and no
// reference or background from the case before.
class DravlinCorrection : public WaveformTest, public ::testing::WithParamInterface<CorrectionCase> {};

TEST_P(DravlinCorrection, AppliesOnlyWhereItShould) {
    const CorrectionCase& c = GetParam();
    useDravlin();
    modes.gLogVersion = c.version;
    settings.setChecked("WaveMath", "chkForceBackground", c.force);
    settings.setChecked("WaveMath", "chkDVnoCorrect", c.noCorrect);
    acquireRE({400, 300, 200, 100});
    // The background follows the reference because Process_Blank analyses that reference again,
    // this time with the correction. This lowers its scatter sum from 400 to about 247.3.
    if (c.background) {
        auto blank = makeWave({50, 0, 0, 0});
        wave.Process_Blank(blank);
    }
    EXPECT_NEAR(wave.Blank_ScatSum(), c.background ? 50.0 : 0.0, 1e-3);
    EXPECT_NEAR(wave.RE_Ratio(), 1.5, 1e-5);  // kept through the RE's re-analysis

    auto sample = makeWave({300, 60, 40, 20});
    wave.Process_Wave(sample);
    // 166.67 - 14 is about 152.67. The sample's scatter of 300 drops to 147.33, and the signal
    // becomes 0.2 / (147.33 / 247.33) x 100, about 33.6; without the correction it is 0.2 / 0.75 x
    // 100, about 26.7.
    const double correction = 50.0 * 2000.0 / 600.0 - 14.0;
    if (c.corrected) {
        EXPECT_NEAR(wave.RE_ScatSum(), 400.0 - correction, 1e-2);
        EXPECT_NEAR(wave.Wave_ScatSum(), 300.0 - correction, 1e-2);
        EXPECT_NEAR(wave.Wave_Signal(),
                    (120.0 / 600.0) / ((300.0 - correction) / (400.0 - correction)) * 100.0, 1e-3);
    } else {
        EXPECT_NEAR(wave.Wave_ScatSum(), 300.0, 1e-3);
        EXPECT_NEAR(wave.Wave_Signal(), (120.0 / 600.0) / (300.0 / 400.0) * 100.0, 1e-3);
    }
    // The areas are taken before the correction.
    EXPECT_NEAR(wave.Wave_Area_Ch1(), 300.0, 1e-3);
}

// The first case is the plain corrected one, and the others are read against it. The names become
// part of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, DravlinCorrection,
    ::testing::Values(CorrectionCase{"Version215", 215.0f, false, false, true, true},
                      CorrectionCase{"Version214", 214.0f, false, false, true, false},
                      CorrectionCase{"Version214Forced", 214.0f, true, false, true, true},
                      CorrectionCase{"CorrectionSwitchedOff", 215.0f, false, true, true, false},
                      CorrectionCase{"NoBackgroundScatter", 215.0f, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaveformTest, NoReferenceYetGivesDefinedFiniteResults) {
    useDravlin();
    modes.gLogVersion = 215.0f;
    modes.gFixedCutoffs = true;
    std::vector<float> blank(500, 0.0f);
    // Sample 5 lies in channel 1, which ends at 30, so the background's scatter sum is exactly
    // this one value.
    blank[5] = 30.0f;
    wave.Process_Cutoffs(blank);
    // A background before any RE: nothing to re-analyse, no error.
    ASSERT_NO_THROW(wave.Process_Blank(blank));
    EXPECT_EQ(wave.Blank_ScatSum(), 30.0f);
    EXPECT_EQ(wave.RE_FluorSum(), 0.0f);
    // With true the getter gives 1 in place of a sum of 0, which makes it usable as a divisor.
    EXPECT_EQ(wave.RE_FluorSum(true), 1.0f);

    std::vector<float> sample(500, 1.0f);
    wave.Process_Wave(sample);  // correction skipped without an RE fluorescence sum
    // Samples 0 to 30 at 1.0 each, with nothing taken off. The correction divides by the
    // reference's fluorescence sum, which is still 0 here.
    EXPECT_EQ(wave.Wave_ScatSum(), 31.0f);
    EXPECT_EQ(wave.Wave_Signal(), 0.0f);
    EXPECT_TRUE(allResultsFinite());
}

TEST_F(WaveformTest, DamagedSamplesCountAsNothing) {
    acquireRE({400, 300, 200, 100});
    auto clean = makeWave({100, 50, 30, 20});
    auto damaged = clean;
    // The clean copy gets zeros at the very places where the other holds a NaN and an infinity, so
    // equal signals mean that a damaged sample adds nothing and leaves its neighbours counted.
    clean[70] = 0.0f;
    damaged[70] = std::nanf("");
    damaged[150] = INFINITY;
    clean[150] = 0.0f;
    wave.Process_Wave(clean);
    const float signal = wave.Wave_Signal();
    wave.Process_Wave(damaged);
    EXPECT_EQ(wave.Wave_Signal(), signal);
    EXPECT_TRUE(allResultsFinite());
}

TEST_F(WaveformTest, OxygenModeSignalIsTheFirstSample) {
    acquireRE({400, 300, 200, 100});
    modes.gO2Mode = true;
    auto sample = makeWave({100, 50, 30, 20});
    // The reading comes back as it stands, neither summed nor scaled by the reference acquired
    // above.
    sample[0] = 20.9f;
    wave.Process_Wave(sample);
    EXPECT_EQ(wave.Wave_Signal(), 20.9f);
}

TEST_F(WaveformTest, HDIntegratorValues) {
    wave.HD(true);
    wave.Wave_DeltaX(2e-9f);
    // One value per channel instead of a sampled curve, so the boundaries are simply the indices
    // 0, 1 and 2.
    std::vector<float> re{8, 3, 2, 1};
    wave.Process_Cutoffs(re);
    EXPECT_EQ(wave.Cutoff_lIndex(1), 1);
    EXPECT_EQ(wave.Cutoff_Value(2), 2.0f);
    EXPECT_EQ(wave.Cutoff_FrontIndex(), 0);
    wave.Process_RE(re, true, false);
    // The last sample is channel 4 itself here; clearing the end as for sampled waveforms would
    // wipe out channels 3 and 4.
    EXPECT_EQ(re[3], 1.0f);               // no sample clearing
    // With the interval of 2 ns applied this would be 16.
    EXPECT_EQ(wave.RE_Area_Ch1(), 8.0f);  // areas unscaled
    EXPECT_EQ(wave.RE_FluorSum(), 6.0f);

    useDravlin();
    // Scatter of 0.00005 lies under the floor of 0.0001 used for integrator values, which is far
    // below the 10 used for sampled waveforms.
    std::vector<float> step{0.00005f, 3, 2, 1};
    wave.Process_Wave(step);
    EXPECT_EQ(wave.Wave_ScatSum(), 0.0001f);  // HD floor
    std::vector<float> again{0.00005f, 3, 2, 1};
    wave.Process_Wave(again);
    EXPECT_EQ(wave.Wave_ScatSum(), 0.0001f);
}

TEST_F(WaveformTest, BaselineSubtractedOverTheShorterLength) {
    modes.gFixedCutoffs = true;
    std::vector<float> w(200, 2.0f);
    wave.Process_Cutoffs(w);
    // Switched on after the boundaries are set. The subtraction is done in the caller's vector, so
    // it can be read from w directly: 2.0 - 0.5 over the first 100 samples, and no change from
    // sample 100 on.
    modes.gBaselineOn = true;
    arrays.gBaselineWave.assign(100, 0.5f);
    wave.Process_Wave(w);
    EXPECT_EQ(w[0], 1.5f);
    EXPECT_EQ(w[99], 1.5f);
    EXPECT_EQ(w[100], 2.0f);
}

TEST_F(WaveformTest, BoundaryBeyondTheWaveformIsRefusedWithoutChanges) {
    acquireRE({400, 300, 200, 100});
    auto sample = makeWave({100, 50, 30, 20});
    wave.Process_Wave(sample);
    const float signal = wave.Wave_Signal();

    std::vector<float> shortWave(150, 1.0f);  // boundary 176 lies beyond sample 149
    EXPECT_THROW(wave.Process_Wave(shortWave), std::out_of_range);
    // Sample 149 is among the last two, which an analysis clears, so its old value shows that the
    // boundary check came before any write.
    EXPECT_EQ(shortWave[149], 1.0f);
    EXPECT_EQ(wave.Wave_Signal(), signal);

    std::vector<float> empty;
    EXPECT_THROW(wave.Process_Wave(empty), std::out_of_range);
    EXPECT_THROW(wave.Process_RE(empty, true, false), std::out_of_range);
    // The refused reference has not replaced the one acquired at the start.
    EXPECT_EQ(wave.RE_Signal(), 100.0f);

    // A valley end 2 x 176 - 116 = 236 beyond n = 199.
    std::vector<float> mid(200, 1.0f);
    wave.SumValley(10);
    EXPECT_THROW(wave.Process_Wave(mid), std::out_of_range);
}

TEST_F(WaveformTest, CalloutSlots) {
    acquireRE({400, 300, 200, 100});
    auto sample = makeWave({100, 50, 30, 20});
    wave.Process_Wave(sample);
    wave.Wave_StdDev(1.25f);
    // Copies the figures as they are now, so the analysis and the standard deviation must be in
    // place first. Slots run from 0 to 4.
    wave.CalloutTransfer(4);
    EXPECT_EQ(wave.Callout_Signal(4), wave.Wave_Signal());
    EXPECT_EQ(static_cast<float>(wave.Callout_Color(4)), wave.Wave_Color());
    EXPECT_EQ(wave.Callout_ColorFluor(4), wave.Wave_ColorInvert());
    EXPECT_EQ(wave.Callout_StdDev(4), 1.25f);
    EXPECT_THROW(wave.CalloutTransfer(5), std::out_of_range);
    EXPECT_THROW(wave.Callout_Area(-1), std::out_of_range);

    // While lifetime fitting is on the slot takes the last fit colour.
    modes.gLifetimeOn = true;
    std::array<float, 4> fitted{0, 0, 0, 1};
    std::int32_t inv = 0;
    // The fit colour is worked out before the next analysis, which therefore must not replace it
    // while lifetime fitting is on.
    const std::int32_t fitColor = wave.Wave_CalcColor(fitted, inv, true, true);
    wave.Process_Wave(sample);
    wave.CalloutTransfer(0);
    EXPECT_EQ(wave.Callout_Color(0), fitColor);
}

TEST_F(WaveformTest, PhosphorescenceModeMovesBoundariesToTheEnd) {
    acquireRE({400, 300, 200, 100});
    wave.PhosphMode(true);
    // 499 is the last sample of the 500-sample reference. Switching the mode off brings back the
    // boundaries found before, without a new search.
    EXPECT_EQ(wave.Cutoff_lIndex(0), 499);
    EXPECT_EQ(wave.Cutoff_lIndex(2), 499);
    wave.PhosphMode(false);
    EXPECT_EQ(wave.Cutoff_lIndex(0), 56);
    EXPECT_EQ(wave.Cutoff_lIndex(2), 176);
}

// --- channel boundary search ---------------------------------------------------

// A front pulse of 100 at samples 50..59 and small rises of 1.2 (relative slope
// 0.012) at samples 100, 200 and 300: the later edges are found only when the
// half threshold falls below 0.012, on the fifth attempt (0.020 / 2).
std::vector<float> faintEdges() {
    std::vector<float> w(500, 0.0f);
    // The front is the largest step and sets the scale for the relative slopes: 1.2 / 100 = 0.012.
    for (int i = 50; i < 60; ++i) w[static_cast<std::size_t>(i)] = 100.0f;
    for (int start : {100, 200, 300})
        for (int i = start; i < start + 5; ++i) w[static_cast<std::size_t>(i)] = 1.2f;
    return w;
}

TEST_F(WaveformTest, ThresholdStepsDownUntilTheLaterEdgesAppear) {
    wave.Process_Cutoffs(faintEdges());
    EXPECT_EQ(wave.Cutoff_FrontIndex(), 49);
    // The rise at sample 100 gives an edge after 99, and the back-off of 4 for n = 499 makes it
    // 95; the other two follow in the same way.
    EXPECT_EQ(wave.Cutoff_lIndex(0), 95);
    EXPECT_EQ(wave.Cutoff_lIndex(1), 195);
    EXPECT_EQ(wave.Cutoff_lIndex(2), 295);
    EXPECT_FLOAT_EQ(wave.Cutoff_Value(0), 95.0f);
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(WaveformTest, OperatorThresholdGivesExactlyOneAttempt) {
    modes.gRERules = true;
    struct Case {
        const char* text;
        // An edge that is not found counts as 0, and the back-off still applies, hence -4. The
        // value 45 is the front edge at 49 less 4.
        std::array<std::int32_t, 3> expected;
    };
    // 0.02 (0.01 for the half-threshold retries) finds the faint edges; 0, 1 and a
    // text without a number fall back to 0.040, where the only edge is the front's
    // (found again by the second search, which starts at 0 + 20).
    for (const Case& c : {Case{"0.02", {95, 195, 295}}, Case{"0", {-4, 45, -4}}, Case{"1", {-4, 45, -4}},
                          Case{"abc", {-4, 45, -4}}}) {
        SCOPED_TRACE(c.text);
        settings.setText("WaveMath", "txtREThreshold", c.text);
        wave.Process_Cutoffs(faintEdges());
        EXPECT_EQ(wave.Cutoff_lIndex(0), c.expected[0]);
        EXPECT_EQ(wave.Cutoff_lIndex(1), c.expected[1]);
        EXPECT_EQ(wave.Cutoff_lIndex(2), c.expected[2]);
    }
    // Boundaries left below 0 still analyse without leaving the waveform.
    auto sample = faintEdges();
    // Negative boundaries are a possible outcome of the search above, so the analysis has to cope
    // with them as indices.
    ASSERT_NO_THROW(wave.Process_Wave(sample));
    EXPECT_TRUE(allResultsFinite());
}

TEST_F(WaveformTest, BackOffRoundsHalvesToEven) {
    // Front edge after sample 9, later edges after 39, 69 and 89.
    struct Case {
        std::int32_t n;
        bool noBackOff;
        std::int32_t backOff;
    };
    // The values follow n / 100 - 1, rounded: 350 gives 2.5 and goes to 2, 450 gives 3.5 and goes
    // to 4. Rounding halves up would give 3 for the first, cutting them off 3 for the second. The
    // last case repeats 499 with the back-off switched off.
    for (const Case& c : {Case{499, false, 4}, Case{350, false, 2}, Case{450, false, 4}, Case{99, false, 0},
                          Case{499, true, 0}}) {
        SCOPED_TRACE(c.n);
        std::vector<float> w(static_cast<std::size_t>(c.n) + 1, 0.0f);
        // The pulses lie within the first 100 samples, so the same edges also fit the shortest
        // case, n = 99.
        for (int start : {10, 40, 70, 90})
            for (int i = start; i < start + 5; ++i)
                w[static_cast<std::size_t>(i)] = start == 10 ? 100.0f : 50.0f;
        wave.Process_Cutoffs(w, c.noBackOff);
        EXPECT_EQ(wave.Cutoff_FrontIndex(), 9);
        EXPECT_EQ(wave.Cutoff_lIndex(0), 39 - c.backOff);
        EXPECT_EQ(wave.Cutoff_lIndex(1), 69 - c.backOff);
        EXPECT_EQ(wave.Cutoff_lIndex(2), 89 - c.backOff);
    }
}

TEST_F(WaveformTest, MissingFrontEdgeGivesGenericBoundariesAndOneMessage) {
    std::vector<float> flat(500, 0.0f);
    wave.Process_Cutoffs(flat);
    // The generic values are used as they are, with no back-off taken from them.
    EXPECT_EQ(wave.Cutoff_lIndex(0), 100);
    EXPECT_EQ(wave.Cutoff_lIndex(1), 160);
    EXPECT_EQ(wave.Cutoff_lIndex(2), 220);
    EXPECT_EQ(wave.Cutoff_FrontIndex(), 0);
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.lastMessage(), "RE cutoff process failed. Generic cutoff values used.");

    // Without a sample interval the boundary times stay 0 and every attempt (8) repeats it.
    prompter.clear();
    wave.Wave_DeltaX(0.0f);
    wave.Process_Cutoffs(flat);
    EXPECT_EQ(prompter.records().size(), 8u);
}

TEST_F(WaveformTest, FixedBoundariesAreSilent) {
    modes.gFixedCutoffs = true;
    // The flat waveform would otherwise bring up the message, and the other has a front edge at
    // 49. Neither has any effect, so fixed boundaries skip the search.
    for (const std::vector<float>& w : {std::vector<float>(500, 0.0f), faintEdges()}) {
        wave.Process_Cutoffs(w);
        EXPECT_EQ(wave.Cutoff_lIndex(0), 30);
        EXPECT_EQ(wave.Cutoff_lIndex(1), 60);
        EXPECT_EQ(wave.Cutoff_lIndex(2), 90);
        EXPECT_EQ(wave.Cutoff_FrontIndex(), 0);
        EXPECT_EQ(wave.Cutoff_lIndex(3), 30);  // outside 0..2 reads boundary 0
    }
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(WaveformTest, FrontWithoutLaterEdgesEndsAtTheLowestThreshold) {
    std::vector<float> w(500, 0.0f);
    // The single pulse lies close to the end, which leaves no later rise to find however far the
    // threshold drops.
    for (int i = 480; i < 490; ++i) w[static_cast<std::size_t>(i)] = 100.0f;
    wave.Process_Cutoffs(w);
    EXPECT_EQ(wave.Cutoff_FrontIndex(), 479);
    // The first later search finds nothing; the second, starting at 0 + 20, finds
    // the front edge again; the third nothing: each less the back-off of 4.
    EXPECT_EQ(wave.Cutoff_lIndex(0), -4);
    EXPECT_EQ(wave.Cutoff_lIndex(1), 475);
    EXPECT_EQ(wave.Cutoff_lIndex(2), -4);
    // A front edge was found, so the generic boundaries and their message do not come into play,
    // even though later edges are missing.
    EXPECT_TRUE(prompter.records().empty());
}

}  // namespace
