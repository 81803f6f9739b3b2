// Decay fits of a whole log: 10,001 waveforms of 500 samples (0.5 ns), four
// channel pulses each with varying amplitudes, lifetimes and noise, fitted as
// the reprocessing of an opened log does (the RE once, then every point), with
// the program's application object made and a page drawn before, as in the
// program.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "analysis/channel_fits.h"
#include "bench/bench_support.h"
#include "core/vector_state.h"
#include "tests/analysis/decay_waves.h"

#ifdef RYN_HAVE_CMINPACK
#include <cminpack.h>
#endif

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

#ifdef RYN_HAVE_CMINPACK
// One channel stretch as the channel fits hand it to the fitter: the samples
// from the fit start to the end of the array, the fit range 0..last and the
// sample interval.
struct Stretch {
    std::vector<float> tail;
    std::int32_t last = 0;
    float dtNs = 0.0f;
};

// The channel stretches of the first `waves` waveforms of the log, channel by
// channel on what the channels before left, as Fit_AllChannels makes them.
std::vector<Stretch> channelStretches(int waves) {
    const auto& log = logWaves();
    std::mt19937 rng(7);
    const auto re = makeWave(rng, 1.0, 99);
    modFitting::ChannelFits fits;
    modFitting::ChannelFitResult result;
    fits.Fit_AllChannels(re, fits.gFitCurves, result, false, true, true, kInfo);
    fits.Fit_AllChannels(log[0], fits.gFitCurves, result, true, false, true, kInfo);
    const std::int32_t n = 2 * (kSamples - 1);
    std::vector<Stretch> out;
    std::vector<float> residual, fit(static_cast<size_t>(n) + 1);
    for (int w = 0; w < waves; ++w) {
        residual.assign(static_cast<size_t>(n) + 1, 0.0f);
        std::copy(log[static_cast<size_t>(w)].begin(), log[static_cast<size_t>(w)].end(), residual.begin());
        for (int c = 0; c < 4; ++c) {
            fits.Fit_Channel(c, residual, fit, kInfo);
            const modFitting::FitState& st = fits.fitter().state();
            Stretch s;
            s.tail.assign(st.gFitData.begin(), st.gFitData.end());
            s.last = st.gFitLast;
            s.dtNs = st.gFitDtNs;
            out.push_back(std::move(s));
            modFitting::ArraySubtract(residual, fit);
        }
    }
    return out;
}

// MINPACK's lmder on one stretch: the same model A1 exp(-t / Tau1) with its
// derivatives, the same start values (A1 the first sample, Tau1 5 ns) and the
// fitter's own stopping rule: the run ends when a step lowered the reduced
// chi-square (the divisor of the fitter) by 0.1 or less, or after 51 steps.
// The rule is applied where lmder asks for the Jacobian of an accepted step,
// before it is computed. lmder's own tests are switched off (tolerances 0).
struct LmderFit {
    const double* y = nullptr;
    int m = 0;
    double dt = 0.0;
    double divisor = 1.0;
    double lastChi2 = -1.0;
    int steps = 0;
    // exp(-t_i / tau) of the last tau the residuals were computed at.
    std::vector<double> e;
    double eTau = std::nan("");

    void exponentials(double tau) {
        if (tau == eTau) return;
        for (int i = 0; i < m; ++i) e[static_cast<size_t>(i)] = std::exp(-(i * dt) / tau);
        eTau = tau;
    }

    static int fcn(void* p, int m, int, const double* x, double* fvec, double* fjac, int ldfjac, int iflag) {
        auto& f = *static_cast<LmderFit*>(p);
        if (iflag == 1) {
            f.exponentials(x[1]);
            for (int i = 0; i < m; ++i) fvec[i] = x[0] * f.e[static_cast<size_t>(i)] - f.y[i];
            return 0;
        }
        if (iflag == 2) {
            double sum = 0.0;
            for (int i = 0; i < m; ++i) sum += fvec[i] * fvec[i];
            const double chi2 = sum / f.divisor;
            if (f.lastChi2 >= 0.0 && !(f.lastChi2 - chi2 > 0.1)) return -1;
            if (++f.steps > 51) return -1;
            f.lastChi2 = chi2;
            f.exponentials(x[1]);
            const double tau2 = x[1] * x[1];
            for (int i = 0; i < m; ++i) {
                const double ei = f.e[static_cast<size_t>(i)];
                fjac[i] = ei;
                fjac[ldfjac + i] = x[0] * (i * f.dt) / tau2 * ei;
            }
        }
        return 0;
    }
};

struct LmderWork {
    std::vector<double> y, fvec, fjac, qtf, wa1, wa2, wa3, wa4, curve;
    std::array<double, 2> diag{};
    std::array<int, 2> ipvt{};
    LmderFit fit;
};

// Fits one stretch; returns the lifetime and, with `curve`, leaves the model
// over the whole array (as the channel fits need it, and as our fitter leaves
// it) in w.curve.
double lmderFit(const Stretch& s, LmderWork& w, bool curve = true) {
    const int m = s.last + 1;
    w.y.assign(s.tail.begin(), s.tail.begin() + m);
    for (auto* v : {&w.fvec, &w.wa4, &w.fit.e}) v->resize(static_cast<size_t>(m));
    w.fjac.resize(static_cast<size_t>(2 * m));
    for (auto* v : {&w.qtf, &w.wa1, &w.wa2, &w.wa3}) v->resize(2);
    w.fit.y = w.y.data();
    w.fit.m = m;
    w.fit.dt = s.dtNs;
    w.fit.divisor = std::max(1, m - 4);
    w.fit.lastChi2 = -1.0;
    w.fit.steps = 0;
    w.fit.eTau = std::nan("");
    double x[2] = {s.tail.empty() ? 0.0 : s.tail[0], 5.0};
    int nfev = 0, njev = 0;
    lmder(&LmderFit::fcn, &w.fit, m, 2, x, w.fvec.data(), w.fjac.data(), m, 0.0, 0.0, 0.0, 1000,
          w.diag.data(), 1, 100.0, 0, &nfev, &njev, w.ipvt.data(), w.qtf.data(), w.wa1.data(), w.wa2.data(),
          w.wa3.data(), w.wa4.data());
    if (!curve) return x[1];
    // The model over the whole array, by the ratio of samples four apart (four
    // independent products).
    w.curve.resize(s.tail.size() + 3);
    const double q = std::exp(-static_cast<double>(s.dtNs) / x[1]);
    const double q4 = (q * q) * (q * q);
    double v[4] = {x[0], x[0] * q, x[0] * q * q, x[0] * q * q * q};
    for (size_t i = 0; i < s.tail.size(); i += 4)
        for (size_t j = 0; j < 4; ++j) {
            w.curve[i + j] = v[j];
            v[j] *= q4;
        }
    return x[1];
}

// Our fitter on one stretch, as Fit_Channel drives it.
float ourFit(modFitting::Fitter& fitter, const Stretch& s) {
    modFitting::FitState& st = fitter.state();
    st.gFitArrayTop = 2 * (kSamples - 1);
    st.gFitRetry = 1;
    fitter.Fit_SetData(s.tail, 0, s.last, s.dtNs * 1e-9f);
    st.gFitDtNs = s.dtNs;
    st.gFitTau1 = 5.0f;
    st.gFitA1 = s.tail.empty() ? 0.0f : s.tail[0];
    fitter.Fit_Run();
    return st.gFitTau1;
}

// The decay fits of the channel stretches of 1,000 waveforms by our fitter and
// by lmder, in interleaved rounds on this thread (CPU time of each side's fits
// alone), after one round each to warm up. Counters: the medians and their
// ratio, lmder's time without the model curve as well, the mean steps of a
// fit on each side, and how far the lifetimes lie apart.
void BM_FitAgainstLmder(benchmark::State& state) {
    benchsupport::programApp();
    const std::vector<Stretch> stretches = channelStretches(kPeerWaves);
    modFitting::Fitter fitter;
    LmderWork work;
    std::vector<float> ourTau(stretches.size());
    std::vector<double> peerTau(stretches.size());
    double ourSteps = 0.0, peerSteps = 0.0;
    core::clearUpperVectorState();
    for (size_t i = 0; i < stretches.size(); ++i) {
        ourTau[i] = ourFit(fitter, stretches[i]);
        ourSteps += fitter.lastRunPasses();
        peerTau[i] = lmderFit(stretches[i], work);
        peerSteps += work.fit.steps;
    }
    std::vector<double> ours, theirs, theirsNoCurve;
    for (auto _ : state) {
        const auto wall = std::chrono::steady_clock::now();
        double c0 = benchsupport::threadCpuSeconds();
        for (const Stretch& s : stretches) benchmark::DoNotOptimize(ourFit(fitter, s));
        ours.push_back(benchsupport::threadCpuSeconds() - c0);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
        c0 = benchsupport::threadCpuSeconds();
        for (const Stretch& s : stretches) benchmark::DoNotOptimize(lmderFit(s, work));
        theirs.push_back(benchsupport::threadCpuSeconds() - c0);
        c0 = benchsupport::threadCpuSeconds();
        for (const Stretch& s : stretches) benchmark::DoNotOptimize(lmderFit(s, work, false));
        theirsNoCurve.push_back(benchsupport::threadCpuSeconds() - c0);
    }
    state.counters["ryn_cpu_ms"] = 1e3 * benchsupport::median(ours);
    state.counters["lmder_cpu_ms"] = 1e3 * benchsupport::median(theirs);
    state.counters["ryn/lmder_cpu"] = benchsupport::median(ours) / benchsupport::median(theirs);
    state.counters["lmder_no_curve_cpu_ms"] = 1e3 * benchsupport::median(theirsNoCurve);
    state.counters["ryn/lmder_no_curve_cpu"] =
        benchsupport::median(ours) / benchsupport::median(theirsNoCurve);
    const auto fits = static_cast<double>(stretches.size());
    state.counters["ryn_steps/fit"] = ourSteps / fits;
    state.counters["lmder_steps/fit"] = peerSteps / fits;
    // How far the lifetimes lie apart (relative to lmder's).
    std::vector<double> apart;
    int within1 = 0;
    for (size_t i = 0; i < stretches.size(); ++i) {
        const double d = std::fabs(ourTau[i] - peerTau[i]) / std::max(std::fabs(peerTau[i]), 1e-9);
        apart.push_back(d);
        within1 += d <= 0.01 ? 1 : 0;
    }
    state.counters["fits"] = fits;
    state.counters["tau_apart_median"] = benchsupport::median(apart);
    state.counters["tau_within_1%"] = within1 / fits;
}
#endif

}  // namespace

#ifdef RYN_HAVE_CMINPACK
BENCHMARK(BM_FitAgainstLmder)->Unit(benchmark::kMillisecond)->Iterations(21)->UseManualTime();
#endif
BENCHMARK(BM_FitAgainstScipy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_FitLog)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FitLogWholeArrayModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
