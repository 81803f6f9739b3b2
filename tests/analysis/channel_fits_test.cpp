// Channel decay fits: four pulses between known boundaries, fit starts, RE
// factors and normalisation, fit signal, and the fit-range model evaluation
// against evaluating the whole array.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include <QImage>

#include "analysis/channel_fits.h"
#include "core/regional.h"
#include "support/vector_registers.h"
#include "tests/analysis/decay_waves.h"

using namespace modFitting;
using decay_waves::Pulse;

namespace {

constexpr float kDt = 0.5e-9f;

WaveInfo fourChannelInfo(int32_t processMode = 0) {
    WaveInfo info;
    info.cutoffFrontIndex = 5;
    info.cutoffIndex = {50, 100, 150};
    info.waveDeltaX = kDt;
    info.processMode = processMode;
    return info;
}

const std::array<Pulse, 4> kPulses{{{10, 400, 2}, {55, 200, 6}, {105, 150, 10}, {155, 80, 15}}};

struct Fitted {
    FitCurves curves;
    ChannelFitResult r;
};

Fitted fitAll(ChannelFits& fits, const std::vector<float>& wave, const WaveInfo& info, bool scale = false,
              bool factors = false, bool setScale = false) {
    Fitted out;
    EXPECT_TRUE(fits.Fit_AllChannels(wave, out.curves, out.r, scale, factors, setScale, info));
    return out;
}

}  // namespace

TEST(ChannelFits, FourPulsesBetweenKnownBoundaries) {
    const auto wave = decay_waves::fourPulses(200, 0.5, kPulses);
    ChannelFits fits;
    const auto [curves, r] = fitAll(fits, wave, fourChannelInfo());

    // Each fit starts at the last sample before the pulse drops below 90 % of
    // its peak: per-sample decay exp(-0.5 / tau) gives 0, 1, 2 and 3 samples
    // after the peak, and the fitted amplitude is the pulse's value there.
    const int startAfterPeak[4] = {0, 1, 2, 3};
    for (size_t c = 0; c < 4; ++c) {
        const double a = kPulses[c].amplitude * std::exp(-startAfterPeak[c] * 0.5 / kPulses[c].tauNs);
        EXPECT_NEAR(r.A[c], a, 1e-3 * a) << "channel " << c;
        EXPECT_NEAR(r.Tau[c], kPulses[c].tauNs, 1e-3 * kPulses[c].tauNs) << "channel " << c;
        double area = 0;
        for (float v : curves.column(static_cast<int>(c))) area += v;
        EXPECT_NEAR(r.Area[c], area, 1e-4 * std::fabs(area)) << "channel " << c;
    }
    double sumA = 0, sumATau = 0;
    for (size_t c = 0; c < 4; ++c) {
        sumA += r.A[c];
        sumATau += double(r.A[c]) * r.Tau[c];
    }
    EXPECT_NEAR(r.TauAvg, sumATau / sumA, 1e-5 * r.TauAvg);

    // Curves: rows 0..2 x 199; column 4 the waveform, then zeros.
    ASSERT_EQ(curves.top(), 398);
    for (int i = 0; i <= 398; ++i) EXPECT_EQ(curves.at(i, 4), i < 200 ? wave[size_t(i)] : 0.0f) << i;
    // Channel 0: 0 before its start (5), the samples up to its fit start (10),
    // then the decay, continued to the end of the array.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(curves.at(i, 0), 0.0f);
    for (int i = 5; i < 10; ++i) EXPECT_EQ(curves.at(i, 0), wave[size_t(i)]);
    EXPECT_NEAR(curves.at(14, 0), 400 * std::exp(-4 * 0.5 / 2), 0.05);
    // Channel 3 fitted from sample 158 on, reaching past its end into the empty rows.
    EXPECT_NEAR(curves.at(158, 3), r.A[3], 1e-6);
    EXPECT_GT(curves.at(300, 3), 0.0f);
}

// A page drawn by Qt's raster engine can leave the upper vector register
// halves in use, which slows the fit's arithmetic many times; a fit clears them
// before it starts, whatever drew before it on the thread.
TEST(ChannelFits, AFitAfterDrawingRunsWithCleanVectorRegisters) {
    if (!testsupport::upperInUseKnown()) GTEST_SKIP() << "the processor does not report the register state";
    const auto wave = decay_waves::fourPulses(200, 0.5, kPulses);
    ChannelFits fits;
    QImage page(64, 64, QImage::Format_RGB32);
    page.fill(Qt::white);
    testsupport::dirtyUpperHalves();  // as the fill leaves them on processors where it does
    ASSERT_TRUE(testsupport::upperInUse());
    fitAll(fits, wave, fourChannelInfo());
    EXPECT_FALSE(testsupport::upperInUse());
}

TEST(ChannelFits, DravlinMeanLifetimeLeavesOutChannelZero) {
    const auto wave = decay_waves::fourPulses(200, 0.5, kPulses);
    ChannelFits fits;
    const auto [curves, r] = fitAll(fits, wave, fourChannelInfo(1));
    double sumA = 0, sumATau = 0;
    for (size_t c = 1; c < 4; ++c) {
        sumA += r.A[c];
        sumATau += double(r.A[c]) * r.Tau[c];
    }
    EXPECT_NEAR(r.TauAvg, sumATau / sumA, 1e-5 * r.TauAvg);
}

TEST(ChannelFits, ReFactorsScaleTheReToNominalProportions) {
    const auto re = decay_waves::fourPulses(200, 0.5, kPulses);
    for (int32_t mode : {0, 1}) {
        ChannelFits fits;
        const auto [reCurves, reFit] = fitAll(fits, re, fourChannelInfo(mode), false, true, true);
        EXPECT_EQ(fits.gFitScaleOn, 0);
        const auto& nominal = mode == 1 ? kNominalDravlin : kNominalStandard;
        const size_t first = mode == 1 ? 1 : 0;
        double total = 0;
        for (size_t c = first; c < 4; ++c) total += double(reFit.Area[c]) * fits.gFitFactor[c];
        for (size_t c = first; c < 4; ++c)
            EXPECT_NEAR(reFit.Area[c] * fits.gFitFactor[c] / total, nominal[c], 1e-5) << "mode " << mode << " ch " << c;
        if (mode == 1) {
            EXPECT_EQ(fits.gFitFactor[0], 1.0f);
        }
    }
}

TEST(ChannelFits, NormalisationScalesTheCurvesAndWhatIsSubtracted) {
    const auto wave = decay_waves::fourPulses(200, 0.5, kPulses, 1.0, 11);
    ChannelFits fits;
    fits.gFitFactor = {2.0f, 0.5f, 1.5f, 3.0f};
    const auto plain = fitAll(fits, wave, fourChannelInfo(), false, false, true);
    EXPECT_EQ(fits.gFitScaleOn, 0);
    const auto scaled = fitAll(fits, wave, fourChannelInfo(), true, false, true);
    EXPECT_EQ(fits.gFitScaleOn, 1);
    // Channel 0 sees the same samples either way: its curve is the plain one times 2.
    for (int i = 0; i <= plain.curves.top(); ++i)
        ASSERT_EQ(scaled.curves.at(i, 0), static_cast<float>(plain.curves.at(i, 0) * 2.0)) << i;
    EXPECT_NEAR(scaled.r.Area[0], 2.0 * plain.r.Area[0], 1e-4 * plain.r.Area[0]);
    EXPECT_EQ(scaled.r.A[0], plain.r.A[0]);
    // The doubled curve was subtracted, so channel 1 fits different samples.
    EXPECT_NE(scaled.r.A[1], plain.r.A[1]);
    // Without setScale the switch keeps its value.
    fitAll(fits, wave, fourChannelInfo(), false, false, false);
    EXPECT_EQ(fits.gFitScaleOn, 1);
}

TEST(ChannelFits, ReFactorsNeverInfiniteOrNaN) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::array<float, 4> area;
        int32_t mode;
        std::array<float, 4> expected;  // NaN: any finite value
    };
    const float any = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"nominal proportions", {24, 38, 26, 12}, 0, {1, 1, 1, 1}},
        {"nothing fitted", {0, 0, 0, 0}, 0, {1, 1, 1, 1}},
        {"areas cancelling to a zero total", {5, -5, 0, 0}, 0, {1, 1, 1, 1}},
        {"one empty channel", {10, 20, 0, 5}, 0, {any, any, 1, any}},
        {"Dravlin without scatter", {0, 40, 45, 15}, 1, {1, 1, 1, 1}},
        {"Dravlin with an empty channel", {7, 0, 45, 15}, 1, {1, 1, any, any}},
        {"Dravlin, all zero", {0, 0, 0, 0}, 1, {1, 1, 1, 1}},
        {"an infinite area", {inf, 1, 1, 1}, 0, {any, any, any, any}},
        {"a tiny channel", {1e30f, 1e-30f, 1, 1}, 0, {any, any, any, any}},
    };
    for (const Case& c : cases) {
        const auto f = ChannelFits::reFactors(c.area, c.mode);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_TRUE(std::isfinite(f[k])) << c.what << " ch " << k;
            if (!std::isnan(c.expected[k])) {
                EXPECT_FLOAT_EQ(f[k], c.expected[k]) << c.what << " ch " << k;
            }
        }
    }
}

TEST(ChannelFits, EmptyReGivesFiniteFactors) {
    // An RE without signal: the channel areas come out as rounding residue
    // (or 0); whatever they are, no factor is infinite or NaN.
    for (float level : {0.0f, -2.0f}) {
        ChannelFits fits;
        const std::vector<float> flat(200, level);
        const auto fitted = fitAll(fits, flat, fourChannelInfo(), false, true, true);
        for (size_t c = 0; c < 4; ++c) {
            EXPECT_TRUE(std::isfinite(fitted.r.Area[c])) << level;
            EXPECT_TRUE(std::isfinite(fits.gFitFactor[c])) << level;
        }
        EXPECT_TRUE(std::isfinite(fitted.r.TauAvg));
    }
}

TEST(ChannelFits, FitStartRules) {
    // (data, channel, bounds) -> where the fit starts and ends.
    struct Case {
        const char* what;
        std::vector<float> data;
        WaveInfo info;
        int s, end;
    };
    auto info = [](int32_t front, int32_t b0) {
        WaveInfo w;
        w.cutoffFrontIndex = front;
        w.cutoffIndex = {b0, b0 + 1, b0 + 2};
        w.waveDeltaX = kDt;
        return w;
    };
    std::vector<float> peakAtZero(40, 1.0f);
    peakAtZero[0] = 100;
    peakAtZero[1] = 10;
    std::vector<float> plateau(40, 0.0f);
    for (int i = 8; i <= 20; ++i) plateau[size_t(i)] = 50;
    std::vector<float> twoPeaks(40, 0.0f);
    twoPeaks[10] = 80, twoPeaks[11] = 100, twoPeaks[12] = 60, twoPeaks[13] = 100, twoPeaks[14] = 50;
    std::vector<float> negative(40, -3.0f);
    negative[1] = 2, negative[2] = 1, negative[3] = 0.5f;  // ahead of the channel, not below 0
    const Case cases[] = {
        {"peak at sample 0, drop at sample 1: start + 5", peakAtZero, info(0, 20), 5, 20},
        {"never below 90 % of the peak: from the (last) peak", plateau, info(5, 20), 20, 20},
        {"two equal largest samples: the later one", twoPeaks, info(5, 30), 13, 30},
        {"all below 0: search from sample 1, before the channel", negative, info(10, 30), 3, 30},
    };
    for (const Case& c : cases) {
        ChannelFits fits;
        std::vector<float> data(c.data.size() * 2 - 1, 0.0f);
        std::copy(c.data.begin(), c.data.end(), data.begin());
        std::vector<float> curve(data.size(), 0.0f);
        fits.Fit_Channel(0, data, curve, c.info);
        const FitState& st = fits.fitter().state();
        EXPECT_EQ(st.gFitLast, c.end - c.s) << c.what;
        EXPECT_EQ(st.gFitData[0], data[size_t(c.s)]) << c.what;
        // The curve is 0 before the channel start and the data up to the fit start.
        for (int i = 0; i < int(curve.size()); ++i) {
            if (i < c.info.cutoffFrontIndex) {
                EXPECT_EQ(curve[size_t(i)], 0.0f) << c.what << " " << i;
            } else if (i < c.s) {
                EXPECT_EQ(curve[size_t(i)], data[size_t(i)]) << c.what << " " << i;
            }
        }
    }
}

TEST(ChannelFits, AllBoundariesAtZero) {
    const auto wave = decay_waves::fourPulses(120, 0.5, {{{4, 300, 4}, {40, 0, 1}, {50, 0, 1}, {60, 200, 6}}});
    WaveInfo info;
    info.waveDeltaX = kDt;
    ChannelFits fits;
    const auto [curves, r] = fitAll(fits, wave, info);
    // Channels 0-2 have an empty range starting at sample 5 and return their
    // start values (less the rounding of the derivative steps); after channel 0
    // the residual at sample 5 is (nearly) 0.
    EXPECT_NEAR(r.A[0], wave[5], 1e-4 * wave[5]);
    EXPECT_NEAR(r.A[1], 0.0f, 1e-3f);
    EXPECT_NEAR(r.A[2], 0.0f, 1e-3f);
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(r.Tau[c], 5.0f, 1e-5f) << c;
    // Channel 3 spans 0..116 and finds the later pulse left in the residual.
    EXPECT_NEAR(r.A[3], 200 * std::exp(-0.5 / 6), 2.0);
    EXPECT_NEAR(r.Tau[3], 6.0f, 0.2f);
}

TEST(ChannelFits, DegenerateWaveforms) {
    ChannelFits fits;
    FitCurves curves;
    ChannelFitResult r;
    EXPECT_FALSE(fits.Fit_AllChannels({}, curves, r, false, false, false, fourChannelInfo()));
    WaveInfo wild = fourChannelInfo();
    wild.cutoffFrontIndex = -40;
    wild.cutoffIndex = {5000, -7, 90000};
    for (const std::vector<float>& w : {std::vector<float>{1.0f}, std::vector<float>{5, 4, 3},
                                        decay_waves::fourPulses(200, 0.5, kPulses)}) {
        for (const WaveInfo& info : {fourChannelInfo(), wild}) {
            ASSERT_TRUE(fits.Fit_AllChannels(w, curves, r, false, true, true, info));
            EXPECT_EQ(curves.top(), 2 * (int(w.size()) - 1));
            for (size_t c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(fits.gFitFactor[c]));
        }
    }
}

// Evaluating the model over the fit range during the iterations and over the
// whole array once at the end gives bit-identical results to evaluating
// everywhere at every step.
TEST(ChannelFits, FitRangeEvaluationMatchesWholeArrayEvaluation) {
    std::vector<std::pair<std::vector<float>, WaveInfo>> table;
    table.emplace_back(decay_waves::fourPulses(200, 0.5, kPulses), fourChannelInfo());
    for (unsigned seed = 1; seed <= 6; ++seed)
        table.emplace_back(decay_waves::fourPulses(500, 0.5,
                                                   {{{12, 300.0 + 40 * seed, 2.5}, {63, 120, 5.0 + seed},
                                                     {113, 90, 9}, {164, 40, 14.0 + seed}}},
                                                   2.0 * seed, seed),
                           WaveInfo{8, {60, 110, 161}, kDt, int32_t(seed % 2)});
    table.emplace_back(std::vector<float>(100, 0.0f), fourChannelInfo());
    table.emplace_back(std::vector<float>(100, -2.0f), fourChannelInfo());
    table.emplace_back(std::vector<float>{3, 2, 1}, fourChannelInfo());
    table.emplace_back(decay_waves::fourPulses(120, 0.5, kPulses), WaveInfo{0, {0, 0, 0}, kDt, 0});

    for (size_t t = 0; t < table.size(); ++t) {
        const auto& [wave, info] = table[t];
        ChannelFits fast;
        ChannelFits reference;
        reference.fitter().setFullModelEvaluation(true);
        fast.fitter().state().gFitEvalCount = 0;
        reference.fitter().state().gFitEvalCount = 0;
        for (bool computeFactors : {true, false}) {
            const auto a = fitAll(fast, wave, info, !computeFactors, computeFactors, true);
            const auto b = fitAll(reference, wave, info, !computeFactors, computeFactors, true);
            EXPECT_EQ(std::memcmp(&a.r, &b.r, sizeof a.r), 0) << "waveform " << t;
            ASSERT_EQ(a.curves.top(), b.curves.top());
            for (int c = 0; c < 5; ++c) {
                const auto x = a.curves.column(c);
                const auto y = b.curves.column(c);
                EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size_bytes()), 0) << "waveform " << t << " column " << c;
            }
            const auto& sa = fast.fitter().state();
            const auto& sb = reference.fitter().state();
            EXPECT_EQ(std::memcmp(sa.gFitModel.data(), sb.gFitModel.data(), sa.gFitModel.size() * sizeof(float)), 0);
            EXPECT_EQ(sa.gFitEvalCount, sb.gFitEvalCount);
            EXPECT_EQ(fast.gFitFactor, reference.gFitFactor);
        }
    }
}

// Channel fits of noisy waveforms with blocked exponentials end bit for bit
// where fits with std::exp everywhere end: results, curves, the fitter's
// model, residuals, chi-square and evaluation count.
TEST(ChannelFits, BlockedExponentialsFitAsStdExp) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const double level = 0.05 + 0.25 * seed;
        const auto wave = decay_waves::fourPulses(500, 0.5,
                                                  {{{12, 320 * level, 2.0 + 0.1 * seed}, {64, 150 * level, 6.0},
                                                    {114, 110 * level, 9.0 + 0.2 * seed}, {165, 50 * level, 16.0}}},
                                                  1.5, seed);
        const WaveInfo info{8, {60, 110, 161}, kDt, int32_t(seed % 2)};
        ChannelFits blocked, exact;
        exact.fitter().model().setExactExponentials(true);
        for (bool computeFactors : {true, false}) {
            const auto a = fitAll(blocked, wave, info, !computeFactors, computeFactors, true);
            const auto b = fitAll(exact, wave, info, !computeFactors, computeFactors, true);
            EXPECT_EQ(std::memcmp(&a.r, &b.r, sizeof a.r), 0) << "seed " << seed;
            for (int c = 0; c < 5; ++c) {
                const auto x = a.curves.column(c);
                const auto y = b.curves.column(c);
                ASSERT_EQ(x.size(), y.size());
                EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size_bytes()), 0) << "seed " << seed << " column " << c;
            }
            const auto& sa = blocked.fitter().state();
            const auto& sb = exact.fitter().state();
            EXPECT_EQ(std::memcmp(sa.gFitModel.data(), sb.gFitModel.data(), sa.gFitModel.size() * sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(sa.gFitResidual.data(), sb.gFitResidual.data(), sa.gFitResidual.size() * sizeof(float)),
                      0);
            EXPECT_EQ(std::memcmp(&sa.gFitChi2, &sb.gFitChi2, sizeof sa.gFitChi2), 0);
            EXPECT_EQ(sa.gFitEvalCount, sb.gFitEvalCount);
            EXPECT_EQ(blocked.gFitFactor, exact.gFitFactor);
        }
    }
}

TEST(ChannelFits, FitSignalAndReadouts) {
    struct Case {
        const char* what;
        std::array<float, 4> area;
        int32_t mode;
        ReFigures re;
        double F, G;
    };
    const double std200 = 50.0 / 25 * 100 / 91.7 * 100;
    const Case cases[] = {
        {"standard", {10, 20, 30, 40}, 0, {0, 0, 25}, 50, std200},
        {"standard, RE area 0 read as 1", {10, 20, 30, 40}, 0, {0, 0, 0}, 50, 50.0 * 100 / 91.7 * 100},
        {"Dravlin", {10, 20, 30, 40}, 1, {90, 20, 0}, 45, (45.0 / 90) / (5.0 / 20) * 100},
        {"Dravlin, RE fluorescence 0", {10, 20, 30, 40}, 1, {0, 20, 1}, 0, 0},
        {"Dravlin, RE scatter 0", {10, 20, 30, 40}, 1, {90, 0, 1}, 0, 0},
        {"Dravlin, scatter area 0", {0, 20, 30, 40}, 1, {90, 20, 1}, 0, 0},
    };
    for (const Case& c : cases) {
        ChannelFitResult r;
        r.Area = c.area;
        r.Tau = {1, 2, 3, 4};
        r.TauAvg = 2.5f;
        const auto out = Fit_ProcessWaveFigures(r, kDt, c.mode, c.re);
        EXPECT_NEAR(out.fluorArea, c.F, 1e-4 * std::max(1.0, c.F)) << c.what;
        EXPECT_NEAR(out.fitSignal, c.G, 1e-4 * std::max(1.0, c.G)) << c.what;
        EXPECT_NEAR(out.areaPVs[3], 20.0, 1e-4) << c.what;
        EXPECT_EQ(out.tau[4], 2.5f);
    }
    ChannelFitResult r;
    r.Area = {10, 20, 30, 40};
    EXPECT_EQ(Fit_ProcessWaveFigures(r, kDt, 0, {}).normalisedArea, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    r.Area = {-1, -2, 0, 0};  // largest of 0 and the areas is 0: divided by 1
    EXPECT_EQ(Fit_ProcessWaveFigures(r, kDt, 0, {}).normalisedArea, (std::array<float, 4>{-1, -2, 0, 0}));
}

TEST(ChannelFits, FitReadoutTexts) {
    ProcessWaveFigures f;
    f.areaPVs = {12.5f, 0.4f, 1234.49f, -2.5f};
    f.tau = {2.25f, 10.0f, 0.04f, 99.95f, 6.05f};
    f.fluorArea = 1249.5f;
    f.fitSignal = 81.25f;
    {
        core::ScopedRegionalConvention us(core::RegionalConvention::us());
        const auto t = Fit_ProcessWaveTexts(f);
        // Halves round away from zero.
        EXPECT_EQ(t.txtpVs_fit, (std::array<std::string, 6>{"13", "0", "1234", "-3", "1250", "81.3"}));
        EXPECT_EQ(t.txtTau, (std::array<std::string, 5>{"2.3", "10.0", "0.0", "100.0", "6.1"}));
    }
    // Screen texts: the operator's decimal sign.
    core::ScopedRegionalConvention german(core::RegionalConvention::german());
    const auto t = Fit_ProcessWaveTexts(f);
    EXPECT_EQ(t.txtpVs_fit[5], "81,3");
    EXPECT_EQ(t.txtTau, (std::array<std::string, 5>{"2,3", "10,0", "0,0", "100,0", "6,1"}));
}
