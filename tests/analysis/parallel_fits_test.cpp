// The decay fits of a log's points run side by side on the worker pool. Each
// fit stands alone, so the results must be the bits a run in order gives,
// and the fitter must be left as that run leaves it.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/decay_fit_service.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "decay_waves.h"
#include "logfiles/example_log.h"
#include "logfiles/log_open.h"
#include "support/log_session.h"
#include "support/temp_dir.h"

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <std::size_t N>
bool sameBits(const std::array<float, N>& a, const std::array<float, N>& b) {
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// The same fits, one call after another: what the service gave before it
// could run them side by side.
class InOrder : public core::DecayFitService {
public:
    explicit InOrder(core::DecayFitService& inner) : inner_(inner) {}
    bool Fit_AllChannels(std::span<const float> wave, bool scaleValue, bool computeFactors, bool setScale,
                         core::DecayFitResult& out) override {
        return inner_.Fit_AllChannels(wave, scaleValue, computeFactors, setScale, out);
    }
    void normalisationOff() override { inner_.normalisationOff(); }
    void resetEvalCount() override { inner_.resetEvalCount(); }
    std::int32_t evalCount() const override { return inner_.evalCount(); }

private:
    core::DecayFitService& inner_;
};

struct Processor {
    core::Modes modes;
    core::LogArrays arrays;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    std::vector<float> re;
    Processor() {
        core::declareWaveformControls(settings);
        wave.Wave_DeltaX(0.5e-9f);
        std::array<float, 4> amplitudes{200, 120, 80, 40};
        std::int16_t c0 = 60, c1 = 120, c2 = 180;
        wave.Wave_Create(re, amplitudes, c0, c1, c2, 299, 10);
        wave.Process_Cutoffs(re, false);
    }
};

// Noisy four-pulse waveforms of 300 samples, each of its own lifetimes.
std::vector<float> noisyWaves(int count) {
    std::vector<float> all;
    for (int k = 0; k < count; ++k) {
        const std::array<decay_waves::Pulse, 4> pulses{{{62, 150.0 + k % 17, 2.0 + 0.05 * (k % 13)},
                                                        {122, 90.0, 4.0 + 0.1 * (k % 7)},
                                                        {182, 60.0 - k % 11, 8.0},
                                                        {242, 30.0, 15.0 + 0.3 * (k % 5)}}};
        const auto w = decay_waves::fourPulses(300, 0.5, pulses, 1.5, static_cast<std::uint32_t>(k + 1));
        all.insert(all.end(), w.begin(), w.end());
    }
    return all;
}

}  // namespace

TEST(ParallelFits, SideBySideGivesTheBitsOfFitsInOrder) {
    // Across the evaluation counter's limit too: it stops at 32767 however the
    // evaluations were shared out.
    for (std::int16_t startCount : {std::int16_t{0}, std::int16_t{32000}}) {
        for (bool scale : {false, true}) {
            Processor p;
            const int count = 150;
            const std::vector<float> waves = noisyWaves(count);

            modFitting::ChannelFits parallelFits, orderFits;
            analysis::ChannelDecayFitService parallel(parallelFits, p.wave, p.modes);
            analysis::ChannelDecayFitService inner(orderFits, p.wave, p.modes);
            InOrder order(inner);
            ASSERT_TRUE(parallel.fitsSideBySide());
            ASSERT_FALSE(order.fitsSideBySide());
            // The RE fixes the channel factors the normalised fits use.
            core::DecayFitResult reFit;
            ASSERT_TRUE(parallel.Fit_AllChannels(p.re, false, true, true, reFit));
            ASSERT_TRUE(order.Fit_AllChannels(p.re, false, true, true, reFit));
            parallelFits.fitter().state().gFitEvalCount = startCount;
            orderFits.fitter().state().gFitEvalCount = startCount;

            std::vector<core::DecayFitResult> a(count), b(count);
            std::vector<char> okA(count, 0), okB(count, 0);
            parallel.Fit_Waves(waves, 300, scale, a, okA);
            order.Fit_Waves(waves, 300, scale, b, okB);

            for (int i = 0; i < count; ++i) {
                const auto u = static_cast<std::size_t>(i);
                ASSERT_TRUE(okA[u] && okB[u]) << i;
                EXPECT_TRUE(sameBits(a[u].A, b[u].A)) << "point " << i;
                EXPECT_TRUE(sameBits(a[u].Tau, b[u].Tau)) << "point " << i;
                EXPECT_TRUE(sameBits(a[u].Area, b[u].Area)) << "point " << i;
                EXPECT_TRUE(sameBits(a[u].TauAvg, b[u].TauAvg)) << "point " << i;
            }
            // Left behind: the last waveform's curves, the normalisation and the count.
            EXPECT_EQ(parallel.evalCount(), order.evalCount());
            if (startCount > 0) {
                EXPECT_EQ(parallel.evalCount(), 32767);
            }
            EXPECT_EQ(parallelFits.gFitScaleOn, orderFits.gFitScaleOn);
            ASSERT_EQ(parallelFits.gFitCurves.top(), orderFits.gFitCurves.top());
            for (int c = 0; c < 5; ++c) {
                const auto x = parallelFits.gFitCurves.column(c);
                const auto y = orderFits.gFitCurves.column(c);
                EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size_bytes()), 0) << "curve " << c;
            }
        }
    }
}

namespace {

struct LogSession : testsupport::LogSession<> {
    modFitting::ChannelFits fits;
    analysis::ChannelDecayFitService service{fits, wave, modes};
    InOrder inOrder{service};

    LogSession(const std::string& path, bool sideBySide, bool baseline) {
        settings.setChecked("AdvOptions", "chkBaselineCorrect", baseline);
        // 600 points: blocks of points and a short last one.
        modFileIO::FillExampleLog(ctx, wave, 600, 300);
        // Each stored waveform a little different, so no two fits are alike.
        for (std::int32_t p = 0; p < arrays.gWaveMatrix.pointCount(); ++p)
            for (std::int32_t s = 0; s < arrays.gWaveMatrix.itemCount(); ++s)
                arrays.gWaveMatrix(s, p) += static_cast<float>(((p * 31 + s * 17) % 23) - 11) * 0.125f;
        data.File_FullPath(path);
        modes.gLifetimeOn = true;
        svc.fits = sideBySide ? static_cast<core::DecayFitService*>(&service) : &inOrder;
    }
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(ParallelFits, ReprocessingWithFitsGivesTheSameLogAsFitsInOrder) {
    testsupport::TempDir dir;
    for (bool baseline : {false, true}) {
        LogSession order(dir.file("Order_001.lif.raw.bin"), false, baseline);
        LogSession parallel(dir.file("Side_001.lif.raw.bin"), true, baseline);
        order.service.resetEvalCount();
        parallel.service.resetEvalCount();
        modFileIO::Reprocess_AllWaves(order.ctx, order.svc);
        modFileIO::Reprocess_AllWaves(parallel.ctx, parallel.svc);

        const auto same = [](const core::PointTable<float>& x, const core::PointTable<float>& y) {
            return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
        };
        EXPECT_TRUE(same(order.arrays.gDataTable, parallel.arrays.gDataTable)) << "baseline " << baseline;
        EXPECT_TRUE(same(order.arrays.gChannelTable, parallel.arrays.gChannelTable));
        EXPECT_TRUE(same(order.arrays.gWaveMatrix, parallel.arrays.gWaveMatrix));
        EXPECT_EQ(order.arrays.gWave, parallel.arrays.gWave);
        EXPECT_EQ(order.service.evalCount(), parallel.service.evalCount());
        EXPECT_EQ(order.data.Signal_MaxValue(), parallel.data.Signal_MaxValue());
        const std::string tauOrder = slurp(dir.file("Order_001.lif.tau.txt"));
        EXPECT_GT(tauOrder.size(), 600u * 20u);
        EXPECT_EQ(tauOrder, slurp(dir.file("Side_001.lif.tau.txt")));
    }
}

// Fitting off: the reprocessing fits nothing, not even the RE, and leaves the
// normalisation switch off, as the RE's fit did, for the fits that keep it (a
// callout's, the waveform window's), whatever an earlier pass left.
TEST(ParallelFits, ReprocessingWithFittingOffFitsNothingAndLeavesLaterFitsUnnormalised) {
    testsupport::TempDir dir;
    LogSession s(dir.file("Off_001.lif.raw.bin"), true, false);
    s.settings.setChecked("WaveMath", "chkREnorm", true);
    modFileIO::Reprocess_AllWaves(s.ctx, s.svc);
    ASSERT_EQ(s.fits.gFitScaleOn, 1);
    const std::vector<float> fitted = s.arrays.gDataTable.values();

    s.modes.gLifetimeOn = false;
    s.service.resetEvalCount();
    modFileIO::Reprocess_AllWaves(s.ctx, s.svc);
    EXPECT_EQ(s.service.evalCount(), 0);
    EXPECT_EQ(s.fits.gFitScaleOn, 0);
    EXPECT_NE(s.arrays.gDataTable.values(), fitted);

    // The table is the one a session without any fit service gives.
    LogSession plain(dir.file("Plain_001.lif.raw.bin"), true, false);
    plain.modes.gLifetimeOn = false;
    plain.svc.fits = nullptr;
    modFileIO::Reprocess_AllWaves(plain.ctx, plain.svc);
    EXPECT_EQ(s.arrays.gDataTable.values(), plain.arrays.gDataTable.values());
    EXPECT_EQ(s.arrays.gChannelTable.values(), plain.arrays.gChannelTable.values());
}
