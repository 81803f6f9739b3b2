// The analysis as the reprocessing of a log reaches it: fits through the
// waveform processor's boundaries and the chart's classification.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "analysis/decay_fit_service.h"
#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/regional.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"

namespace {

// Stands in for the chart and records the calls made on it, so the tests can check what the
// classifier asks for without a display.
class Chart : public analysis::ClassChart {
public:
    void PlotClassPoint(float, float, int32_t index, int32_t, bool) override { plotted.push_back(index); }
    void optMode_Click(int) override {}
    bool isShown() const override { return shown; }
    void MyClear() override {
        // The points go but the count stays, so a test can tell a real clear from a list that was
        // empty all along.
        plotted.clear();
        ++clears;
    }
    void showLogTitle(const std::string& t) override { title = t; }
    std::vector<int32_t> plotted;
    bool shown = false;
    int clears = 0;
    std::string title;
};

class DecayFitServiceTest : public ::testing::Test {
protected:
    // The body loads one four-pulse waveform into re and works out its cutoffs, so every test
    // starts from the same processed waveform.
    DecayFitServiceTest() : processor(modes, arrays, settings, prompter) {
        core::declareWaveformControls(settings);
        // Seconds per sample, so 0.5 ns; the first test expects this same value back in
        // waveDeltaX.
        processor.Wave_DeltaX(0.5e-9f);
        std::array<float, 4> amplitudes{200, 120, 80, 40};
        std::int16_t c0 = 60, c1 = 120, c2 = 180;
        processor.Wave_Create(re, amplitudes, c0, c1, c2, 499, 10);
        processor.Process_Cutoffs(re, false);
    }

    core::Modes modes;
    core::LogArrays arrays;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    // Members are constructed in declaration order, so this one has to stay below the four that
    // its constructor takes.
    core::cRYN_Waveform processor;
    std::vector<float> re;
};

}  // namespace

TEST_F(DecayFitServiceTest, FitsWithTheProcessorsBoundaries) {
    for (int32_t mode : {core::kProcessStandard, core::kProcessDravlin}) {
        // The service is handed modes and no mode number, so the mode is set here before the fit.
        // The direct fit below gets the same mode through info.
        modes.gProcessMode = mode;
        const auto info = analysis::waveInfoOf(processor, mode);
        EXPECT_EQ(info.cutoffFrontIndex, processor.Cutoff_FrontIndex());
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(info.cutoffIndex[size_t(i)], processor.Cutoff_lIndex(i));
        EXPECT_EQ(info.waveDeltaX, 0.5e-9f);

        modFitting::ChannelFits fits;
        analysis::ChannelDecayFitService service(fits, processor, modes);
        service.resetEvalCount();
        core::DecayFitResult out;
        ASSERT_TRUE(service.Fit_AllChannels(re, false, true, true, out));
        EXPECT_GT(service.evalCount(), 0);
        EXPECT_EQ(fits.gFitCurves.top(), 2 * 499);

        // A separate object, because a fit that sets the factors leaves them in gFitFactor;
        // sharing one would make the comparison of factors below meaningless.
        modFitting::ChannelFits direct;
        modFitting::FitCurves curves;
        modFitting::ChannelFitResult r;
        ASSERT_TRUE(direct.Fit_AllChannels(re, curves, r, false, true, true, info));
        // Exact equality is intended: both routes run the same fit on the same input, so even a
        // last-digit difference means the service passed something else on.
        EXPECT_EQ(out.A, r.A);
        EXPECT_EQ(out.Tau, r.Tau);
        EXPECT_EQ(out.Area, r.Area);
        EXPECT_EQ(out.TauAvg, r.TauAvg);
        EXPECT_EQ(fits.gFitFactor, direct.gFitFactor);
        for (size_t c = 0; c < 4; ++c) {
            EXPECT_GT(out.A[c], 0.0f) << c;
            EXPECT_TRUE(std::isfinite(fits.gFitFactor[c])) << c;
        }
    }
    core::DecayFitResult untouched;
    modFitting::ChannelFits fits;
    analysis::ChannelDecayFitService service(fits, processor, modes);
    // An empty waveform is answered with false.
    EXPECT_FALSE(service.Fit_AllChannels({}, false, false, false, untouched));
}

TEST_F(DecayFitServiceTest, ClassifierFollowsTheChart) {
    analysis::declareClassificationControls(settings);
    Chart chart;
    analysis::Classification classification(settings, &chart);
    analysis::ChartPointClassifier classifier(classification, chart);
    EXPECT_FALSE(classifier.visible());
    chart.shown = true;
    EXPECT_TRUE(classifier.visible());
    // A point is planted so that the clear has something to remove.
    chart.plotted = {9};
    classifier.MyClear("ZN_001");
    EXPECT_EQ(chart.clears, 1);
    EXPECT_TRUE(chart.plotted.empty());
    EXPECT_EQ(chart.title, "ZN_001");
    std::vector<bool> cut(4, false);
    classifier.MyMode(core::kProcessDravlin);
    EXPECT_EQ(classification.LogMode, 1);
    classifier.MyClassify({1, 1, 1, 1}, {2, 2, 2, 2}, 2, -1, 2, 0, cut);  // signal below the RE cutoff 0
    // Every entry started as false, so the flag for point 2 was set by the call above.
    EXPECT_TRUE(cut[2]);
    EXPECT_TRUE(chart.plotted.empty());  // default action: no plot, no fill
}

TEST_F(DecayFitServiceTest, WaveformWindowFit) {
    processor.Process_RE(re, true, false);
    modFitting::ChannelFits fits;
    fits.gFitScaleOn = 1;
    // Factors of 1 leave a scaled amplitude as it is, so the areas below can be compared without
    // undoing a scale.
    fits.gFitFactor = {1, 1, 1, 1};
    const auto out = analysis::Fit_ProcessWave(fits, processor, modes, re);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(fits.gFitScaleOn, 1);  // the window's fit leaves the switch alone
    EXPECT_EQ(fits.gFitCurves.top(), 2 * 499);
    // The RE against itself: the fit signal is the fitted area over the RE's
    // area, in % and over 91.7 %.
    const double fitted = (out.figures.areaPVs[0] + out.figures.areaPVs[1] + out.figures.areaPVs[2] +
                           out.figures.areaPVs[3]);
    EXPECT_NEAR(out.figures.fluorArea, fitted, 1e-3 * fitted);
    // For example, a fitted area equal to the RE's area gives 100 / 91.7 * 100, about 109.05. The
    // tolerance is 0.1 % of the result.
    EXPECT_NEAR(out.figures.fitSignal, fitted / processor.RE_Area() * 100 / 91.7 * 100, 1e-3 * out.figures.fitSignal);
    // The first four texts belong to the channels; index 4 holds the average.
    EXPECT_EQ(out.texts.txtTau[4], core::regional::formatNumber(out.fit.TauAvg, "#0.0"));
    float largest = 0;
    for (float a : out.figures.normalisedArea) largest = std::max(largest, a);
    // The areas are relative to the largest channel, which therefore comes out as exactly 1.
    EXPECT_EQ(largest, 1.0f);
    EXPECT_FALSE(analysis::Fit_ProcessWave(fits, processor, modes, {}).ok);
}
