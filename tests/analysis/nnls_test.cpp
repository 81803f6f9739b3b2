// Basis-waveform fit: synthetic mixtures against an independent exhaustive
// subset search, the drop order of the active set, shares and options, the
// baseline, the checks before a run, failed fits, the tables of a whole log
// against the numerical library's least-squares routine, and the basis, set
// and result files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include <interpolation.h>

#include "analysis/nnls/basis_solver.h"
#include "analysis/nnls/nnls.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "logfiles/example_log.h"
#include "support/log_session.h"
#include "support/temp_dir.h"

using nnls::Wave;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Smooth, clearly different shapes: a pulse at `centre` with width `width`
// and a decaying tail.
Wave pulse(double centre, double width, double tail) {
    Wave w{};
    for (int i = 0; i < nnls::kBasisSamples; ++i) {
        const double x = (i - centre) / width;
        w[static_cast<std::size_t>(i)] = 100.0 * std::exp(-0.5 * x * x) + (i > centre ? 20.0 * std::exp(-(i - centre) / tail) : 0.0);
    }
    return w;
}

// Shapes that share no sample: the fit of each slot is independent of the others.
Wave block(int from, int to, double height) {
    Wave w{};
    for (int i = from; i < to; ++i) w[static_cast<std::size_t>(i)] = height * (1.0 + 0.01 * (i - from));
    return w;
}

std::array<Wave, 4> overlapping() { return {pulse(60, 8, 10), pulse(90, 15, 30), pulse(130, 25, 60), pulse(200, 40, 90)}; }
std::array<Wave, 4> disjoint() { return {block(10, 90, 50), block(100, 180, 40), block(190, 270, 30), block(280, 360, 20)}; }

Wave mix(const std::array<Wave, 4>& b, const std::array<double, 4>& w) {
    Wave y{};
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t i = 0; i < y.size(); ++i) y[i] += w[k] * b[k][i];
    return y;
}

// --- an independent non-negative least squares over rows 0..398: every subset
// of the slots solved by its normal equations, the best feasible one kept ---
bool solve(std::vector<std::vector<double>> a, std::vector<double> b, std::vector<double>& x) {
    const std::size_t n = b.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t piv = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
        if (std::fabs(a[piv][c]) < 1e-12) return false;
        std::swap(a[c], a[piv]);
        std::swap(b[c], b[piv]);
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    x.resize(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = b[i] / a[i][i];
    return true;
}

std::array<double, 4> exhaustiveNNLS(const std::array<Wave, 4>& basis, const std::array<bool, 4>& active, const Wave& y) {
    std::array<double, 4> best{};
    double bestResidual = 0.0;
    for (int i = 0; i < nnls::kFitRows; ++i) bestResidual += y[static_cast<std::size_t>(i)] * y[static_cast<std::size_t>(i)];
    for (int mask = 1; mask < 16; ++mask) {
        std::vector<std::size_t> cols;
        for (std::size_t k = 0; k < 4; ++k)
            if ((mask >> k & 1) != 0) {
                if (!active[k]) goto next;
                cols.push_back(k);
            }
        {
            const std::size_t m = cols.size();
            std::vector<std::vector<double>> a(m, std::vector<double>(m, 0.0));
            std::vector<double> b(m, 0.0), x;
            for (std::size_t r = 0; r < m; ++r) {
                for (std::size_t c = 0; c < m; ++c)
                    for (int i = 0; i < nnls::kFitRows; ++i) a[r][c] += basis[cols[r]][static_cast<std::size_t>(i)] * basis[cols[c]][static_cast<std::size_t>(i)];
                for (int i = 0; i < nnls::kFitRows; ++i) b[r] += basis[cols[r]][static_cast<std::size_t>(i)] * y[static_cast<std::size_t>(i)];
            }
            if (!solve(a, b, x)) continue;
            bool feasible = true;
            for (double v : x) feasible = feasible && v >= 0.0;
            if (!feasible) continue;
            double residual = 0.0;
            for (int i = 0; i < nnls::kFitRows; ++i) {
                double f = y[static_cast<std::size_t>(i)];
                for (std::size_t c = 0; c < m; ++c) f -= x[c] * basis[cols[c]][static_cast<std::size_t>(i)];
                residual += f * f;
            }
            if (residual < bestResidual) {
                bestResidual = residual;
                best.fill(0.0);
                for (std::size_t c = 0; c < m; ++c) best[cols[c]] = x[c];
            }
        }
    next:;
    }
    return best;
}

// --- the fit of a point by the numerical library's general least-squares
// routine (ALGLIB lsfitlinear), fit by fit, with the same rule: drop the most
// negative slot until none is negative, a single slot clipped at 0 ---
nnls::PointFit libraryFitPoint(const std::array<Wave, 4>& basis, std::array<bool, 4> in, const Wave& y) {
    nnls::PointFit fit;
    alglib::real_1d_array ya;
    ya.setcontent(nnls::kFitRows, y.data());
    for (;;) {
        std::vector<std::size_t> cols;
        for (std::size_t k = 0; k < 4; ++k)
            if (in[k]) cols.push_back(k);
        if (cols.empty()) {
            fit.info = -1;
            return fit;
        }
        const auto m = static_cast<alglib::ae_int_t>(cols.size());
        alglib::real_2d_array f;
        f.setlength(nnls::kFitRows, m);
        for (int i = 0; i < nnls::kFitRows; ++i)
            for (alglib::ae_int_t j = 0; j < m; ++j) f(i, j) = basis[cols[static_cast<std::size_t>(j)]][static_cast<std::size_t>(i)];
        alglib::ae_int_t info = 0;
        alglib::real_1d_array c;
        alglib::lsfitreport rep;
        try {
            alglib::lsfitlinear(ya, f, nnls::kFitRows, m, info, c, rep);
        } catch (const alglib::ap_error&) {
            info = -1;
        }
        ++fit.fits;
        fit.info = static_cast<std::int32_t>(info);
        fit.C.fill(0.0);
        if (info != 1) return fit;
        for (alglib::ae_int_t j = 0; j < m; ++j) fit.C[cols[static_cast<std::size_t>(j)]] = c[j];
        fit.rms = rep.rmserror;
        if (m == 1) {
            for (auto& v : fit.C) v = std::max(v, 0.0);
            return fit;
        }
        std::int32_t drop = -1;
        for (std::int32_t k = 0; k < 4; ++k) {
            const double v = fit.C[static_cast<std::size_t>(k)];
            if (v < 0.0 && (drop < 0 || v < fit.C[static_cast<std::size_t>(drop)])) drop = k;
        }
        if (drop < 0) return fit;
        in[static_cast<std::size_t>(drop)] = false;
        fit.dropped.push_back(drop);
    }
}

// A log in memory: `points` points of 400 samples.
struct Log {
    testsupport::TempDir dir;
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::ScriptedPrompter prompter;
    nnls::BasisSlots slots;
    nnls::NNLSResults results;
    nnls::Options options;

    explicit Log(std::int32_t points, std::int32_t samples = 400) {
        data.DataPoints(points - 1);
        data.WavePoints(samples - 1);
        data.mode("Standard");
        data.File_FullPath(dir.file("T1.lif.raw.bin"));
        arrays.gDataTable.assign(4, points, 0.0f);
        arrays.gWaveMatrix.assign(samples, points, 0.0f);
        for (std::int32_t p = 0; p < points; ++p) {
            arrays.gDataTable(0, p) = 12.5f + 0.1f * static_cast<float>(p);
            arrays.gDataTable(1, p) = 40.0f;
            arrays.gDataTable(2, p) = 255.0f;
        }
        options.baseline = false;
    }
    void setWave(std::int32_t p, const Wave& w) {
        for (std::size_t i = 0; i < w.size(); ++i) arrays.gWaveMatrix(static_cast<std::int32_t>(i), p) = static_cast<float>(w[i]);
    }
    void setSlots(const std::array<Wave, 4>& b, std::array<bool, 4> on) {
        for (std::size_t k = 0; k < 4; ++k) {
            slots.BasisWave[k] = b[k];
            slots.BasisPath[k] = on[k] ? "/basis/" + nnls::SlotLetter(static_cast<int>(k)) + ".lif.wav.txt" : "";
            slots.name[k] = on[k] ? "b" + nnls::SlotLetter(static_cast<int>(k)) : "";
        }
    }
    nnls::RunResult run() { return nnls::RunNNLS(data, arrays, slots, options, results, prompter); }
    float share(std::int32_t k, std::int32_t p) const { return results.ResultTable(3 + k, p); }
};

void writeBasisFile(const std::string& path, int lines, double scale = 1.0, bool secondField = true) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < lines; ++i) {
        out << (i * 0.4);
        if (secondField || i != 200) out << "\t" << (scale * (i % 17) + 0.25) << "\tx";
        out << "\r\n";
    }
}

}  // namespace

TEST(NNLSFit, SyntheticMixturesRecoverTheirWeightsAndSharesAddUpToTheSignal) {
    const auto b = overlapping();
    const std::array<std::array<double, 4>, 3> weights{{{1.0, 2.0, 0.5, 0.25}, {0.1, 0.0, 3.0, 1.0}, {4.0, 4.0, 4.0, 4.0}}};
    Log log(3);
    log.setSlots(b, {true, true, true, true});
    for (std::int32_t p = 0; p < 3; ++p) log.setWave(p, mix(b, weights[static_cast<std::size_t>(p)]));
    ASSERT_EQ(log.run(), nnls::RunResult::Done);
    EXPECT_EQ(log.results.BasisCount, 4);
    for (std::int32_t p = 0; p < 3; ++p) {
        const auto& w = weights[static_cast<std::size_t>(p)];
        const double total = w[0] + w[1] + w[2] + w[3];
        float sum = 0.0f;
        for (std::int32_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(log.share(k, p), w[static_cast<std::size_t>(k)] / total * 40.0, 2e-3) << p << " " << k;
            sum += log.share(k, p);
        }
        EXPECT_NEAR(sum, 40.0f, 1e-3);
        EXPECT_LT(log.results.ResultTable(7, p), 1e-3);
        EXPECT_EQ(log.results.gNNLSTable(0, p), log.results.ResultTable(0, p));
        EXPECT_EQ(log.results.gNNLSTable(1, p), log.results.ResultTable(7, p));
    }
}

// The RMS error of a fit that reproduces its waveform is that of the residual
// itself (rounding, far below 1e-10 of the waveform), not the rounding left when
// the squares of the projections are taken from the waveform's; a looser fit
// has the error of the library's routine.
TEST(NNLSFit, RmsErrorOfExactAndLooseFits) {
    const auto b = overlapping();
    const Wave y = mix(b, {1.0, 2.0, 0.5, 0.25});
    double yy = 0.0;
    for (int i = 0; i < nnls::kFitRows; ++i) yy += y[static_cast<std::size_t>(i)] * y[static_cast<std::size_t>(i)];
    const double scale = std::sqrt(yy / nnls::kFitRows);
    for (const auto& on : {std::array<bool, 4>{true, true, true, true}, std::array<bool, 4>{true, true, true, false}}) {
        const Wave w = on[3] ? y : mix(b, {1.0, 2.0, 0.5, 0.0});
        const auto fit = nnls::FitPoint(b, on, w);
        ASSERT_EQ(fit.info, 1);
        EXPECT_LT(fit.rms, 1e-10 * scale) << on[3];
    }
    Wave loose = y;
    for (std::size_t i = 0; i < loose.size(); ++i) loose[i] += 0.02 * scale * std::sin(0.9 * static_cast<double>(i));
    const auto fit = nnls::FitPoint(b, {true, true, true, true}, loose);
    const auto ref = libraryFitPoint(b, {true, true, true, true}, loose);
    EXPECT_NEAR(fit.rms, ref.rms, 1e-9 * ref.rms);
}

TEST(NNLSFit, AgreesWithAnExhaustiveSubsetSearch) {
    std::mt19937 rng(27);
    std::uniform_real_distribution<double> weight(-1.0, 2.0), noise(-0.5, 0.5);
    // Separable shapes: dropping the most negative slot is exact NNLS for any weights.
    for (int trial = 0; trial < 40; ++trial) {
        const auto b = disjoint();
        std::array<double, 4> w{weight(rng), weight(rng), weight(rng), weight(rng)};
        std::array<bool, 4> on{true, trial % 3 != 1, true, trial % 4 != 2};
        Wave y = mix(b, w);
        for (auto& v : y) v += noise(rng);
        const auto fit = nnls::FitPoint(b, on, y);
        const auto ref = exhaustiveNNLS(b, on, y);
        ASSERT_EQ(fit.info, 1);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(fit.C[k], ref[k], 1e-6) << trial << " " << k;
    }
    // Overlapping shapes: non-negative mixtures, some with a slot absent, with noise.
    for (int trial = 0; trial < 40; ++trial) {
        const auto b = overlapping();
        std::array<double, 4> w{std::fabs(weight(rng)), std::fabs(weight(rng)), std::fabs(weight(rng)), std::fabs(weight(rng))};
        w[static_cast<std::size_t>(trial % 4)] = 0.0;
        Wave y = mix(b, w);
        for (auto& v : y) v += 0.05 * noise(rng);
        const auto fit = nnls::FitPoint(b, {true, true, true, true}, y);
        const auto ref = exhaustiveNNLS(b, {true, true, true, true}, y);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(fit.C[k], ref[k], 1e-6) << trial << " " << k;
    }
}

// The quick path of a point's fit (every subset solved from the whole set's
// projections) against the general one (each fit through its own solve): the
// same coefficients, RMS error, fits and dropped slots to the last bit, on a
// log whose basis shapes overlap strongly enough that points drop up to three
// slots, for sets of four, three (not adjacent) and two slots.
TEST(NNLSFit, QuickPathGivesTheGeneralPathsBits) {
    testsupport::LogSession<> s;
    constexpr std::int32_t kPoints = 1500;
    modFileIO::FillExampleLog(s.ctx, s.wave, kPoints, 400);
    const Wave base = nnls::CalcBaseline(s.data, s.arrays);
    std::array<Wave, 4> basis{};
    const std::array<std::int32_t, 4> from{80, 500, 900, 1400};
    for (std::size_t k = 0; k < 4; ++k) {
        const auto wave = s.arrays.gWaveMatrix.point(from[k]);
        for (std::size_t i = 0; i < nnls::kBasisSamples; ++i) basis[k][i] = static_cast<double>(wave[i]) - base[i];
    }
    const std::array<std::array<bool, 4>, 3> sets{{{true, true, true, true}, {true, false, true, true}, {false, true, false, true}}};
    const auto bits = [](double v) {
        std::uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (const auto& on : sets) {
        const nnls::BasisSolver solver(basis, on);
        std::array<int, 5> byFits{};
        for (std::int32_t p = 0; p < kPoints; ++p) {
            Wave y{};
            const auto wave = s.arrays.gWaveMatrix.point(p);
            for (std::size_t i = 0; i < y.size(); ++i) y[i] = static_cast<double>(wave[i]) - base[i];
            const nnls::PointFit quick = solver.fit(y), general = solver.fitInTurn(y);
            ASSERT_EQ(quick.info, 1);
            ASSERT_EQ(quick.fits, general.fits) << "point " << p;
            ASSERT_EQ(quick.dropped, general.dropped) << "point " << p;
            for (std::size_t k = 0; k < 4; ++k) ASSERT_EQ(bits(quick.C[k]), bits(general.C[k])) << "point " << p << " slot " << k;
            ASSERT_EQ(bits(quick.rms), bits(general.rms)) << "point " << p;
            ++byFits[static_cast<std::size_t>(quick.fits)];
        }
        const int most = static_cast<int>(std::count(on.begin(), on.end(), true));
        for (int fits = 1; fits <= most; ++fits)
            EXPECT_GT(byFits[static_cast<std::size_t>(fits)], 0) << most << " slots: no point took " << fits << " fits";
    }
}

// A log made as acquisition makes one, with basis waveforms taken from its own
// points (shapes that overlap strongly, so that slots are dropped): the result
// tables are those of the library's routine to the float's precision and the
// result file is the same text, with or without the baseline, and where
// columns are dependent (a slot loaded twice) or empty.
TEST(NNLSRun, ARealLogGivesTheLibraryRoutinesTables) {
    testsupport::TempDir dir;
    testsupport::LogSession<> s;
    constexpr std::int32_t kPoints = 1200;
    modFileIO::FillExampleLog(s.ctx, s.wave, kPoints, 400);
    s.data.File_FullPath(dir.file("Real_001.lif.raw.bin"));
    struct Case {
        const char* what;
        std::array<std::int32_t, 4> from;  // the point each slot's shape is taken from; -1: zeros
        std::array<bool, 4> on;
        bool baseline;
    };
    const std::vector<Case> cases{
        {"four slots", {80, 400, 700, 1100}, {true, true, true, true}, false},
        {"three slots less the baseline", {150, 0, 600, 1000}, {true, false, true, true}, true},
        {"a slot loaded twice", {300, 300, 800, 1150}, {true, true, true, true}, true},
        {"a slot of zeros", {-1, 500, 900, 200}, {true, true, true, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nnls::BasisSlots slots;
        for (std::size_t k = 0; k < 4; ++k) {
            if (!c.on[k]) continue;
            slots.BasisPath[k] = "/basis/" + nnls::SlotLetter(static_cast<int>(k)) + ".lif.wav.txt";
            slots.name[k] = "b" + nnls::SlotLetter(static_cast<int>(k));
            if (c.from[k] < 0) continue;
            const auto wave = s.arrays.gWaveMatrix.point(c.from[k]);
            for (std::size_t i = 0; i < nnls::kBasisSamples; ++i) slots.BasisWave[k][i] = wave[i];
        }
        nnls::Options options;
        options.baseline = c.baseline;
        nnls::NNLSResults results;
        ASSERT_EQ(nnls::RunNNLS(s.data, s.arrays, slots, options, results, s.prompter), nnls::RunResult::Done);

        // The reference, prepared as a run prepares its fits.
        const Wave base = c.baseline ? nnls::CalcBaseline(s.data, s.arrays) : Wave{};
        std::array<Wave, 4> basis = slots.BasisWave;
        for (auto& w : basis)
            for (std::size_t i = 0; i < w.size(); ++i) w[i] -= base[i];
        nnls::NNLSResults expected;
        expected.ResultTable.assign(8, kPoints, 0.0f);
        int dropping = 0;
        for (std::int32_t p = 0; p < kPoints; ++p) {
            Wave y{};
            const auto wave = s.arrays.gWaveMatrix.point(p);
            for (std::size_t i = 0; i < y.size(); ++i) y[i] = static_cast<double>(wave[i]) - base[i];
            const nnls::PointFit ref = libraryFitPoint(basis, c.on, y);
            ASSERT_EQ(ref.info, 1) << p;
            dropping += ref.dropped.empty() ? 0 : 1;
            double t = ((ref.C[0] + ref.C[1]) + ref.C[2]) + ref.C[3];
            if (t == 0.0) t = 0.0001;
            const float signal = s.arrays.gDataTable(core::kColSignal, p);
            for (std::int32_t r : {0, 1, 2}) expected.ResultTable(r, p) = results.ResultTable(r, p);
            for (std::int32_t k = 0; k < 4; ++k)
                expected.ResultTable(3 + k, p) = static_cast<float>(ref.C[static_cast<std::size_t>(k)] / t * static_cast<double>(signal));
            expected.ResultTable(7, p) = static_cast<float>(ref.rms);
            // Equal to the float's precision: where the waveform is one of the basis
            // shapes, a share that is 0 in exact arithmetic may come out 0 in one
            // and 1e-14 in the other.
            for (std::int32_t r = 3; r < 8; ++r)
                ASSERT_NEAR(results.ResultTable(r, p), expected.ResultTable(r, p),
                            1e-6f * std::max(1.0f, std::fabs(expected.ResultTable(r, p))))
                    << "point " << p << " row " << r;
        }
        EXPECT_GT(dropping, 0) << "no point had a slot dropped: the case tests less than it says";
        EXPECT_EQ(readAll(nnls::ResultPath(s.data.File_FullPath())), nnls::ResultText(expected, slots, kPoints - 1));
    }
}

TEST(NNLSFit, DropOrderOfTheActiveSet) {
    const auto b = disjoint();
    struct Case {
        const char* what;
        std::array<double, 4> w;
        std::array<bool, 4> on;
        std::vector<std::int32_t> dropped;
        std::int32_t fits;
        std::array<double, 4> c;
    };
    const std::vector<Case> cases{
        {"all non-negative: one fit", {1, 2, 3, 4}, {true, true, true, true}, {}, 1, {1, 2, 3, 4}},
        {"(+2,-1,-1,+1): B first on a tie, then C", {2, -1, -1, 1}, {true, true, true, true}, {1, 2}, 3, {2, 0, 0, 1}},
        {"A and C, A negative: C alone", {-1, 0, 0.5, 0}, {true, false, true, false}, {0}, 2, {0, 0, 0.5, 0}},
        {"A and C both negative: C alone, set to 0", {-1, 0, -1, 0}, {true, false, true, false}, {0}, 2, {0, 0, 0, 0}},
        {"one slot, negative: 0", {0, -2, 0, 0}, {false, true, false, false}, {}, 1, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto fit = nnls::FitPoint(b, c.on, mix(b, c.w));
        EXPECT_EQ(fit.info, 1) << c.what;
        EXPECT_EQ(fit.dropped, c.dropped) << c.what;
        EXPECT_EQ(fit.fits, c.fits) << c.what;
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(fit.C[k], c.c[k], 1e-9) << c.what << " slot " << k;
    }
}

TEST(NNLSFit, SharesUnderTheOptionsAndTheModeText) {
    const auto b = disjoint();
    {   // A single slot fitted negative: share 0 (T = 0.0001), written "0.000".
        Log log(1);
        log.setSlots(b, {true, false, false, false});
        log.setWave(0, mix(b, {-1, 0, 0, 0}));
        ASSERT_EQ(log.run(), nnls::RunResult::Done);
        EXPECT_EQ(log.share(0, 0), 0.0f);
        const std::string text = readAll(nnls::ResultPath(log.data.File_FullPath()));
        EXPECT_NE(text.find("\r\n12.500\t40.000\t0.000\t0.000\t0.000\t0.000\t"), std::string::npos) << text;
    }
    {   // Add-up with (1, 1, 1, 1) and signal 40: A 10, B 30, C 0, D 0.
        Log log(1);
        log.options.addUp = true;
        log.setSlots(b, {true, true, true, true});
        log.setWave(0, mix(b, {1, 1, 1, 1}));
        ASSERT_EQ(log.run(), nnls::RunResult::Done);
        EXPECT_NEAR(log.share(0, 0), 10.0f, 1e-4);
        EXPECT_NEAR(log.share(1, 0), 30.0f, 1e-4);
        EXPECT_EQ(log.share(2, 0), 0.0f);
        EXPECT_EQ(log.share(3, 0), 0.0f);
    }
    // The scatter channel (samples 0..Cutoff_Index(0)) is left out only for the
    // mode text "Dravlin" exactly.
    for (const char* mode : {"Dravlin", "DRAVLIN"}) {
        Log log(1);
        log.data.mode(mode);
        log.data.Cutoff_Index(0, 30);
        log.setSlots(b, {true, true, false, false});
        Wave y = mix(b, {1, 3, 0, 0});
        for (std::size_t i = 0; i <= 30; ++i) y[i] += 500.0;  // scatter not in any basis
        log.setWave(0, y);
        ASSERT_EQ(log.run(), nnls::RunResult::Done) << mode;
        if (std::string(mode) == "Dravlin") {
            EXPECT_NEAR(log.share(0, 0), 10.0f, 1e-3);
            EXPECT_NEAR(log.share(1, 0), 30.0f, 1e-3);
        } else {
            EXPECT_GT(std::fabs(log.share(0, 0) - 10.0f), 1.0f);
        }
    }
}

TEST(NNLSFit, SampleFourHundredNeverEntersTheFit) {
    const auto b = overlapping();
    Log a(2), c(2);
    for (Log* log : {&a, &c}) {
        log->setSlots(b, {true, true, false, true});
        log->setWave(0, mix(b, {1, 2, 0, 1}));
        log->setWave(1, mix(b, {0.5, 0.1, 0, 2}));
    }
    c.arrays.gWaveMatrix(399, 0) = 1e6f;
    c.arrays.gWaveMatrix(399, 1) = -1e6f;
    c.slots.BasisWave[1][399] = 1e5;
    ASSERT_EQ(a.run(), nnls::RunResult::Done);
    ASSERT_EQ(c.run(), nnls::RunResult::Done);
    for (std::int32_t r = 0; r < 8; ++r)
        for (std::int32_t p = 0; p < 2; ++p) EXPECT_EQ(a.results.ResultTable(r, p), c.results.ResultTable(r, p));
}

TEST(NNLSBaseline, MeanOfTheTenLowestPoints) {
    // A falling signal: the ten lowest are the last ten points, not point 0 nine times.
    Log log(14);
    for (std::int32_t p = 0; p < 14; ++p) {
        log.arrays.gDataTable(1, p) = 100.0f - static_cast<float>(p);
        for (std::int32_t i = 0; i < 400; ++i) log.arrays.gWaveMatrix(i, p) = static_cast<float>(p);
    }
    Wave base = nnls::CalcBaseline(log.data, log.arrays);
    EXPECT_DOUBLE_EQ(base[0], (4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13) / 10.0);
    EXPECT_DOUBLE_EQ(base[399], base[0]);

    // Values at or above 9999 and ties: ties go to the earlier point.
    for (std::int32_t p = 0; p < 14; ++p) log.arrays.gDataTable(1, p) = p < 12 ? 20000.0f : 5.0f;
    base = nnls::CalcBaseline(log.data, log.arrays);
    EXPECT_DOUBLE_EQ(base[0], (12 + 13 + 0 + 1 + 2 + 3 + 4 + 5 + 6 + 7) / 10.0);

    // Fewer than ten points: all of them.
    Log small(3);
    for (std::int32_t p = 0; p < 3; ++p)
        for (std::int32_t i = 0; i < 400; ++i) small.arrays.gWaveMatrix(i, p) = static_cast<float>(3 * p);
    EXPECT_DOUBLE_EQ(nnls::CalcBaseline(small.data, small.arrays)[7], 3.0);

    // Dravlin ranks by the fluorescence sum (column 5).
    Log dv(12);
    dv.data.mode("Dravlin");
    dv.arrays.gDataTable.assign(7, 12, 0.0f);
    for (std::int32_t p = 0; p < 12; ++p) {
        dv.arrays.gDataTable(1, p) = static_cast<float>(p);
        dv.arrays.gDataTable(5, p) = static_cast<float>(100 - p);
        for (std::int32_t i = 0; i < 400; ++i) dv.arrays.gWaveMatrix(i, p) = static_cast<float>(p);
    }
    EXPECT_DOUBLE_EQ(nnls::CalcBaseline(dv.data, dv.arrays)[0], (2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11) / 10.0);
}

TEST(NNLSRun, LogsTheFitCannotTakeAreRefusedBeforeAnyFile) {
    struct Case {
        const char* what;
        std::int32_t samples;
        const char* mode;
        std::int32_t cutoff;
        std::int32_t dataPoints;  // upper index; -1: as built
        const char* message;
    };
    const std::vector<Case> cases{
        {"399 samples", 399, "Standard", 0, -1, "samples; the basis-waveform fit needs 400"},
        {"Dravlin boundary 400", 400, "Dravlin", 400, -1, "sample 400) lies outside 0 to 399"},
        {"Dravlin boundary -1", 400, "Dravlin", -1, -1, "sample -1) lies outside 0 to 399"},
        {"32,768 points", 400, "Standard", 0, 32767, "points; the basis-waveform fit takes 1 to 32,767"},
        {"header beyond the tables", 400, "Standard", 0, 5, "tables of this log are incomplete"},
    };
    for (const auto& c : cases) {
        Log log(3, c.samples);
        log.data.mode(c.mode);
        log.data.Cutoff_Index(0, c.cutoff);
        if (c.dataPoints >= 0) log.data.DataPoints(c.dataPoints);
        log.setSlots(disjoint(), {true, false, false, false});
        log.results.BasisCount = 3;
        EXPECT_EQ(log.run(), nnls::RunResult::Refused) << c.what;
        EXPECT_NE(log.prompter.lastMessage().find(c.message), std::string::npos) << c.what << ": " << log.prompter.lastMessage();
        EXPECT_FALSE(std::filesystem::exists(nnls::ResultPath(log.data.File_FullPath()))) << c.what;
        EXPECT_EQ(log.results.BasisCount, 3) << c.what;
        EXPECT_FALSE(log.results.hasResults()) << c.what;
    }
    // Without a loaded slot or a log path nothing happens at all.
    Log none(2);
    EXPECT_EQ(none.run(), nnls::RunResult::NotRun);
    EXPECT_TRUE(none.prompter.records().empty());
    EXPECT_FALSE(std::filesystem::exists(nnls::ResultPath(none.data.File_FullPath())));
}

TEST(NNLSRun, AFailedFitStopsTheRunKeepingTheRowsBefore) {
    const auto b = disjoint();
    Log log(4);
    log.setSlots(b, {true, true, false, false});
    for (std::int32_t p = 0; p < 4; ++p) log.setWave(p, mix(b, {1, 3, 0, 0}));
    log.arrays.gWaveMatrix(5, 2) = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(log.run(), nnls::RunResult::FitFailed);
    EXPECT_NE(log.prompter.lastMessage().find("failed at point 2 (depth 12.700"), std::string::npos)
        << log.prompter.lastMessage();
    const std::string text = readAll(nnls::ResultPath(log.data.File_FullPath()));
    int lines = 0;
    for (char ch : text) lines += ch == '\n';
    EXPECT_EQ(lines, 3) << text;  // header, points 0 and 1
    EXPECT_NEAR(log.share(1, 1), 30.0f, 1e-3);
    EXPECT_EQ(log.share(1, 2), 0.0f);

    // A failure at the first point leaves the file empty.
    Log first(2);
    first.setSlots(b, {true, false, false, false});
    first.arrays.gWaveMatrix(0, 0) = std::numeric_limits<float>::infinity();
    EXPECT_EQ(first.run(), nnls::RunResult::FitFailed);
    EXPECT_EQ(readAll(nnls::ResultPath(first.data.File_FullPath())), "");
}

TEST(NNLSFiles, BasisWaveformFiles) {
    testsupport::TempDir dir;
    nnls::BasisSlots slots;
    std::string error;
    writeBasisFile(dir.file("oil_a.lif.wav.txt"), 450, 2.0);
    ASSERT_TRUE(nnls::LoadBasisWave(slots, 0, dir.file("oil_a.lif.wav.txt"), error)) << error;
    EXPECT_EQ(slots.name[0], "oil_a");
    EXPECT_EQ(slots.BasisPath[0], dir.file("oil_a.lif.wav.txt"));
    EXPECT_DOUBLE_EQ(slots.BasisWave[0][18], 2.0 * 1 + 0.25);
    EXPECT_DOUBLE_EQ(slots.BasisWave[0][399], 2.0 * (399 % 17) + 0.25);  // lines 401..450 ignored

    EXPECT_EQ(nnls::SlotName("/d/product_b.wav.data"), "produc");
    EXPECT_EQ(nnls::SlotName("/d/short.txt"), "short.txt");          // the cut would empty it
    EXPECT_EQ(nnls::SlotName("C:\\w\\x.lif.wav.txt"), "x");

    // Refused files leave the slot as it was.
    writeBasisFile(dir.file("short.lif.wav.txt"), 399);
    writeBasisFile(dir.file("nofield.lif.wav.txt"), 400, 1.0, false);
    for (const std::string& bad : std::vector<std::string>{dir.file("missing.lif.wav.txt"), dir.file("short.lif.wav.txt"), dir.file("nofield.lif.wav.txt")}) {
        nnls::BasisSlots before = slots;
        EXPECT_FALSE(nnls::LoadBasisWave(slots, 0, bad, error)) << bad;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(slots.name[0], before.name[0]);
        EXPECT_EQ(slots.BasisPath[0], before.BasisPath[0]);
        EXPECT_EQ(slots.BasisWave[0], before.BasisWave[0]);
    }
    for (const std::string& bad : std::vector<std::string>{dir.file("short.lif.wav.txt"), dir.file("nofield.lif.wav.txt")}) {
        nnls::BasisSlots empty;
        EXPECT_FALSE(nnls::LoadBasisWave(empty, 2, bad, error));
        EXPECT_FALSE(empty.loaded(2));
    }
}

TEST(NNLSFiles, GoldenSetAndResultFilesWithSlotsAAndD) {
    testsupport::TempDir dir;
    const auto b = disjoint();
    // Basis files holding the shapes of A and D exactly.
    for (auto [name, k] : {std::pair{"oil_a", 0}, std::pair{"fuel_d", 3}}) {
        std::ofstream out(dir.file(std::string(name) + ".lif.wav.txt"), std::ios::binary);
        for (std::size_t i = 0; i < 400; ++i) out << i << "\t" << b[static_cast<std::size_t>(k)][i] << "\r\n";
    }
    Log log(2);
    log.data.File_FullPath(dir.file("site 7.lif.raw.bin"));
    std::string error;
    ASSERT_TRUE(nnls::LoadBasisWave(log.slots, 0, dir.file("oil_a.lif.wav.txt"), error)) << error;
    ASSERT_TRUE(nnls::LoadBasisWave(log.slots, 3, dir.file("fuel_d.lif.wav.txt"), error)) << error;
    log.setWave(0, mix(b, {3, 0, 0, 1}));
    log.setWave(1, mix(b, {0, 0, 0, 2}));
    log.arrays.gDataTable(1, 1) = 7.5f;
    ASSERT_EQ(log.run(), nnls::RunResult::Done);
    ASSERT_TRUE(nnls::WriteBasisSet(nnls::SetSavePath(log.data.File_FullPath()), log.slots, error));

    EXPECT_EQ(readAll(dir.file("site 7.lif.nnls.txt")),
              "Depth\tRaw\tBasis A: oil_a\tBasis B: \tBasis C: \tBasis D: fuel_d\tRMS Error\r\n"
              "12.500\t40.000\t30.000\t0.000\t0.000\t10.000\t0.000\r\n"
              "12.600\t7.500\t0.000\t0.000\t0.000\t7.500\t0.000\r\n");
    EXPECT_EQ(readAll(dir.file("site 7.lif.nnls.set")),
              dir.file("oil_a.lif.wav.txt") + "\r\n\r\n\r\n" + dir.file("fuel_d.lif.wav.txt") + "\r\n");

    // The set read back into other slots: A and D loaded, B and C keep what they held.
    nnls::BasisSlots other;
    ASSERT_TRUE(nnls::LoadBasisWave(other, 1, dir.file("oil_a.lif.wav.txt"), error));
    std::vector<std::string> lines;
    ASSERT_TRUE(nnls::ReadBasisSet(dir.file("site 7.lif.nnls.set"), lines, error));
    ASSERT_TRUE(nnls::ApplyBasisSet(other, lines, error)) << error;
    EXPECT_EQ(other.name[0], "oil_a");
    EXPECT_EQ(other.name[1], "oil_a");
    EXPECT_FALSE(other.loaded(2));
    EXPECT_EQ(other.name[3], "fuel_d");
}

TEST(NNLSFiles, NamesBesideTheLog) {
    EXPECT_EQ(nnls::ResultPath("/d/a.lif.raw.bin"), "/d/a.lif.nnls.txt");
    EXPECT_EQ(nnls::SetSavePath("/d/a.clr.raw.bin"), "/d/a.lif.nnls.set");
    EXPECT_EQ(nnls::SetLookPath("/d/a.clr.raw.bin"), "/d/a.clr.nnls.set");
    EXPECT_EQ(nnls::PagePath("/d/a.lif.raw.bin"), "/d/a.lif.nnls.jpg");
    EXPECT_EQ(nnls::ResultPath("raw.bin"), "");
}

// The result files of a real log as this solver writes them today, byte for
// byte: a faster way to the same fits must leave every share and error as it
// was to the last written digit. Each case is pinned by the 64-bit FNV-1a hash
// of its whole file and a few of its rows in full (the rows say where a change
// lies; the hash that nothing else moved).
TEST(NNLSRun, ResultFilesOfARealLogStayAsWritten) {
    testsupport::TempDir dir;
    testsupport::LogSession<> s;
    constexpr std::int32_t kPoints = 3000;
    modFileIO::FillExampleLog(s.ctx, s.wave, kPoints, 400);
    s.data.File_FullPath(dir.file("Pinned_001.lif.raw.bin"));
    struct Case {
        const char* what;
        std::array<std::int32_t, 4> from;  // the point each slot's shape is taken from; -1: slot empty
        bool baseline;
        bool addUp;
        std::int32_t cutoff;  // the log as Dravlin with this first channel boundary; -1: as it is
        std::uint64_t hash;
        std::array<const char*, 3> rows;  // rows of points 0, 1499 and 2999
    };
    const std::vector<Case> cases{
        {"four slots less the baseline",
         {80, 900, 1700, 2600},
         true,
         false,
         -1,
         0xb464b4504896a3ccull,
         {"0.000\t27.367\t0.000\t0.000\t25.515\t1.852\t0.027",
          "74.950\t24.554\t0.000\t0.000\t0.000\t24.554\t0.178",
          "149.950\t27.597\t6.452\t0.425\t20.632\t0.088\t0.035"}},
        {"three slots added up",
         {-1, 450, 1200, 2950},
         false,
         true,
         -1,
         0x57ad5eeda9028cfdull,
         {"0.000\t27.367\t0.000\t27.367\t0.000\t0.000\t0.064",
          "74.950\t24.554\t0.000\t24.554\t0.000\t0.000\t0.264",
          "149.950\t27.597\t0.000\t27.597\t0.000\t0.000\t0.040"}},
        {"a slot loaded twice",
         {300, 300, 1500, 2200},
         true,
         false,
         -1,
         0xf3ac211c436ddc70ull,
         {"0.000\t27.367\t0.000\t0.000\t0.000\t27.367\t0.324",
          "74.950\t24.554\t0.000\t0.000\t15.026\t9.528\t0.059",
          "149.950\t27.597\t0.000\t0.000\t0.000\t27.597\t0.388"}},
        {"Dravlin, scatter channel left out",
         {120, 1000, 2000, 2800},
         false,
         false,
         40,
         0x22a72156aa7fb2f7ull,
         {"0.000\t27.367\t5.078\t2.289\t0.000\t20.000\t0.025",
          "74.950\t24.554\t6.619\t0.000\t17.936\t0.000\t0.029",
          "149.950\t27.597\t12.132\t0.000\t0.000\t15.465\t0.033"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.data.mode(c.cutoff >= 0 ? "Dravlin" : "Standard");
        if (c.cutoff >= 0) s.data.Cutoff_Index(0, c.cutoff);
        nnls::BasisSlots slots;
        for (std::size_t k = 0; k < 4; ++k) {
            if (c.from[k] < 0) continue;
            slots.BasisPath[k] = "/basis/" + nnls::SlotLetter(static_cast<int>(k)) + ".lif.wav.txt";
            slots.name[k] = "b" + nnls::SlotLetter(static_cast<int>(k));
            const auto wave = s.arrays.gWaveMatrix.point(c.from[k]);
            for (std::size_t i = 0; i < nnls::kBasisSamples; ++i) slots.BasisWave[k][i] = wave[i];
        }
        nnls::Options options;
        options.baseline = c.baseline;
        options.addUp = c.addUp;
        nnls::NNLSResults results;
        ASSERT_EQ(nnls::RunNNLS(s.data, s.arrays, slots, options, results, s.prompter),
                  nnls::RunResult::Done);
        const std::string text = readAll(nnls::ResultPath(s.data.File_FullPath()));
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            const auto end = text.find("\r\n", at);
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kPoints + 1));
        EXPECT_EQ(lines[1], c.rows[0]);
        EXPECT_EQ(lines[1500], c.rows[1]);
        EXPECT_EQ(lines[3000], c.rows[2]);
        std::uint64_t hash = 14695981039346656037ull;
        for (const unsigned char ch : text) hash = (hash ^ ch) * 1099511628211ull;
        EXPECT_EQ(hash, c.hash) << "0x" << std::hex << hash;
    }
}
