// The analysis exports on large inputs: the full-waveform CSV of a 10,001 x 400
// log, the basis-waveform fit with four slots on the same log (alone, against
// a compiled Lawson-Hanson, vectorised and scalar, and against scipy), and a
// 3-D export of 100 borings of 5,000 rows each (streamed through its temporary file).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/nnls/basis_solver.h"
#include "analysis/nnls/nnls.h"
#include "analysis/slab3d/slab3d.h"
#include "analysis/wave_slab.h"
#include "bench/bench_support.h"
#include "bench/open_session.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "logfiles/example_log.h"
#include "logfiles/log_open.h"

namespace {

constexpr int kPoints = 10001;
constexpr int kSamples = 400;

double shape(int i, double centre, double width, double tail) {
    const double x = (i - centre) / width;
    return 100.0 * std::exp(-0.5 * x * x) + (i > centre ? 25.0 * std::exp(-(i - centre) / tail) : 0.0);
}

struct BigLog {
    core::cRYN_Data data;
    core::LogArrays arrays;
    nnls::BasisSlots basis;
    explicit BigLog(const std::filesystem::path& folder) {
        data.File_FullPath((folder / "BIG.lif.raw.bin").string());
        data.DataPoints(kPoints - 1);
        data.WavePoints(kSamples - 1);
        data.Wave_DeltaX(0.4e-9f);
        arrays.gDataTable.assign(4, kPoints, 0.0f);
        arrays.gWaveMatrix.assign(kSamples, kPoints, 0.0f);
        arrays.gREWave.assign(kSamples, 0.0f);
        arrays.gBlankWave.assign(kSamples, 0.0f);
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < kSamples; ++i) basis.BasisWave[k][i] = shape(i, 50 + 25 * k, 5 + 4 * k, 10 + 20 * k);
            basis.BasisPath[k] = "/basis/" + std::to_string(k) + ".lif.wav.txt";
            basis.name[k] = "b" + std::to_string(k);
        }
        for (int p = 0; p < kPoints; ++p) {
            arrays.gDataTable(0, p) = 0.02f * static_cast<float>(p);
            arrays.gDataTable(1, p) = 5.0f + static_cast<float>(p % 97);
            for (int i = 0; i < kSamples; ++i) {
                double v = 0.3 * std::sin(0.37 * i + p);
                for (int k = 0; k < 4; ++k) v += (0.1 + 0.2 * ((p + 13 * k) % 7)) * basis.BasisWave[k][i];
                arrays.gWaveMatrix(i, p) = static_cast<float>(v);
            }
        }
        for (int i = 0; i < kSamples; ++i) arrays.gREWave[i] = static_cast<float>(shape(i, 40, 4, 8));
    }
};

BigLog& bigLog() {
    static BigLog log(benchsupport::dataRoot("nnls"));
    return log;
}

void BM_WaveSlabCsv(benchmark::State& state) {
    BigLog& log = bigLog();
    const std::string target = (std::filesystem::path(log.data.File_FullPath()).parent_path() / "BIG.lif.wvs.csv").string();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = waveslab::WaveSlabText(log.data, log.arrays, 1.5f);
        std::string error;
        if (!modFileIO::WriteTextFile(target, text, error)) state.SkipWithError(error.c_str());
        bytes = text.size();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WaveSlabCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NNLSFourSlots(benchmark::State& state) {
    BigLog& log = bigLog();
    core::ScriptedPrompter prompter;
    nnls::Options options;
    options.baseline = true;
    for (auto _ : state) {
        nnls::NNLSResults results;
        if (nnls::RunNNLS(log.data, log.arrays, log.basis, options, results, prompter) != nnls::RunResult::Done)
            state.SkipWithError("run failed");
    }
    state.counters["points"] = kPoints;
}
BENCHMARK(BM_NNLSFourSlots)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

// The same fits against scipy.optimize.nnls on the same prepared basis and
// waveforms (baseline taken off), in interleaved pairs: our run (CPU of every
// thread), then scipy's fits of every point (CPU of its fits alone).
void BM_NNLSAgainstScipy(benchmark::State& state) {
    BigLog& log = bigLog();
    nnls::Options options;
    options.baseline = true;
    const nnls::Wave base = nnls::CalcBaseline(log.data, log.arrays);
    const std::string problem =
        (std::filesystem::path(log.data.File_FullPath()).parent_path() / "nnls-problem.bin").string();
    {
        std::ofstream out(problem, std::ios::binary);
        const std::int32_t head[3] = {kPoints, nnls::kFitRows, nnls::kSlots};
        out.write(reinterpret_cast<const char*>(head), sizeof head);
        for (int k = 0; k < nnls::kSlots; ++k)
            for (int i = 0; i < nnls::kFitRows; ++i) {
                const double v = log.basis.BasisWave[k][i] - base[i];
                out.write(reinterpret_cast<const char*>(&v), sizeof v);
            }
        for (int p = 0; p < kPoints; ++p)
            for (int i = 0; i < nnls::kFitRows; ++i) {
                const double v = static_cast<double>(log.arrays.gWaveMatrix(i, p)) - base[i];
                out.write(reinterpret_cast<const char*>(&v), sizeof v);
            }
    }
    core::ScriptedPrompter prompter;
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        nnls::NNLSResults results;
        const double cpu = benchsupport::processCpuSeconds();
        const auto wall = std::chrono::steady_clock::now();
        if (nnls::RunNNLS(log.data, log.arrays, log.basis, options, results, prompter) != nnls::RunResult::Done)
            state.SkipWithError("run failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
        ours.push_back(benchsupport::processCpuSeconds() - cpu);
        const auto peer = benchsupport::runPythonPeer("nnls_scipy.py", "'" + problem + "'");
        if (!peer) {
            state.SkipWithError("python3 with scipy is not installed (scripts/install-deps --bench)");
            break;
        }
        theirs.push_back(peer->first);
    }
    state.counters["ryn_cpu_ms"] = 1e3 * benchsupport::median(ours);
    state.counters["scipy_cpu_ms"] = 1e3 * benchsupport::median(theirs);
    state.counters["scipy/ryn_cpu"] = benchsupport::median(theirs) / benchsupport::median(ours);
}
BENCHMARK(BM_NNLSAgainstScipy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// Lawson and Hanson's NNLS (Solving Least Squares Problems, 1974, ch. 23) in
// the form that works on the products of the basis: the Gram matrix A'A of the
// basis set is formed once, each waveform b costs one pass for A'b and b'b, and
// the active set moves on the small matrices alone (each subproblem by a
// Cholesky factor of its Gram block). The RMS error comes from the same
// products: |b - Ax|^2 = b'b - 2 x'A'b + x'A'A x.
class LawsonHanson {
  public:
    LawsonHanson(const std::array<nnls::Wave, nnls::kSlots>& basis,
                 const std::array<bool, nnls::kSlots>& active) {
        for (int k = 0; k < nnls::kSlots; ++k)
            if (active[static_cast<size_t>(k)])
                cols_[static_cast<size_t>(n_++)] = &basis[static_cast<size_t>(k)];
        for (int j = 0; j < n_; ++j)
            for (int k = 0; k <= j; ++k) {
                double s = 0.0;
                for (int i = 0; i < nnls::kFitRows; ++i)
                    s += (*cols_[static_cast<size_t>(j)])[static_cast<size_t>(i)] *
                         (*cols_[static_cast<size_t>(k)])[static_cast<size_t>(i)];
                g_[j][k] = g_[k][j] = s;
            }
        for (int j = 0; j < n_; ++j) scale_ = std::max(scale_, std::sqrt(g_[j][j]));
    }

    struct Result {
        std::array<double, nnls::kSlots> x{};  // by position among the active slots
        double rms = 0.0;
    };

    Result solve(const nnls::Wave& b) const {
        double d[nnls::kSlots] = {}, bb = 0.0;
        for (int i = 0; i < nnls::kFitRows; ++i) {
            const double v = b[static_cast<size_t>(i)];
            bb += v * v;
            for (int j = 0; j < n_; ++j) d[j] += (*cols_[static_cast<size_t>(j)])[static_cast<size_t>(i)] * v;
        }
        const double tol = 1e-12 * scale_ * std::sqrt(bb);
        double x[nnls::kSlots] = {}, z[nnls::kSlots] = {}, w[nnls::kSlots] = {};
        bool inP[nnls::kSlots] = {}, barred[nnls::kSlots] = {};
        for (int outer = 0; outer < 3 * nnls::kSlots; ++outer) {
            for (int j = 0; j < n_; ++j) {
                w[j] = d[j];
                for (int k = 0; k < n_; ++k) w[j] -= g_[j][k] * x[k];
            }
            int t = -1;
            for (int j = 0; j < n_; ++j)
                if (!inP[j] && !barred[j] && w[j] > tol && (t < 0 || w[j] > w[t])) t = j;
            if (t < 0) break;
            inP[t] = true;
            bool solved = true;
            for (;;) {
                if (!solveP(inP, d, z)) {
                    solved = false;
                    break;
                }
                int q = -1;
                double alpha = 1.0;
                for (int j = 0; j < n_; ++j)
                    if (inP[j] && z[j] <= 0.0) {
                        const double a = x[j] / (x[j] - z[j]);
                        if (q < 0 || a < alpha) alpha = a, q = j;
                    }
                if (q < 0) break;
                for (int j = 0; j < n_; ++j) {
                    x[j] += alpha * (z[j] - x[j]);
                    if (inP[j] && (j == q || x[j] <= 0.0)) inP[j] = false, x[j] = 0.0;
                }
            }
            if (!solved) {
                // A column dependent on the set cannot enter it: x stays as it was.
                inP[t] = false;
                barred[t] = true;
                x[t] = 0.0;
                continue;
            }
            for (int j = 0; j < n_; ++j) x[j] = inP[j] ? z[j] : 0.0;
        }
        Result r;
        double xd = 0.0, xgx = 0.0;
        for (int j = 0; j < n_; ++j) {
            r.x[static_cast<size_t>(j)] = x[j];
            xd += x[j] * d[j];
            for (int k = 0; k < n_; ++k) xgx += x[j] * g_[j][k] * x[k];
        }
        r.rms = std::sqrt(std::max(bb - 2.0 * xd + xgx, 0.0) / nnls::kFitRows);
        return r;
    }

  private:
    // z_P from G_PP z_P = d_P (Cholesky), z 0 outside P; false when G_PP is
    // not positive definite to working precision.
    bool solveP(const bool* inP, const double* d, double* z) const {
        int idx[nnls::kSlots], m = 0;
        for (int j = 0; j < n_; ++j) {
            z[j] = 0.0;
            if (inP[j]) idx[m++] = j;
        }
        double l[nnls::kSlots][nnls::kSlots] = {}, y[nnls::kSlots] = {};
        for (int a = 0; a < m; ++a) {
            for (int c = 0; c <= a; ++c) {
                double s = g_[idx[a]][idx[c]];
                for (int k = 0; k < c; ++k) s -= l[a][k] * l[c][k];
                if (a == c) {
                    if (!(s > 1e-14 * g_[idx[a]][idx[a]])) return false;
                    l[a][a] = std::sqrt(s);
                } else {
                    l[a][c] = s / l[c][c];
                }
            }
        }
        for (int a = 0; a < m; ++a) {
            double s = d[idx[a]];
            for (int k = 0; k < a; ++k) s -= l[a][k] * y[k];
            y[a] = s / l[a][a];
        }
        for (int a = m - 1; a >= 0; --a) {
            double s = y[a];
            for (int k = a + 1; k < m; ++k) s -= l[k][a] * z[idx[k]];
            z[idx[a]] = s / l[a][a];
        }
        return true;
    }

    int n_ = 0;
    std::array<const nnls::Wave*, nnls::kSlots> cols_{};
    double g_[nnls::kSlots][nnls::kSlots] = {};
    double scale_ = 0.0;
};

// The same Lawson-Hanson compiled as the solver is: the pass over a waveform
// for A'b and b'b takes two rows at a time in vector registers (running sums
// in the order the solver's own pass keeps them), and the Cholesky factor of
// the Gram block of every subset of the basis set is made once per set, so a
// waveform costs that one pass and the active-set moves on the small
// matrices. The RMS error comes from the products, as above.
class VectorLawsonHanson {
  public:
    VectorLawsonHanson(const std::array<nnls::Wave, nnls::kSlots>& basis,
                       const std::array<bool, nnls::kSlots>& active) {
        for (int k = 0; k < nnls::kSlots; ++k)
            if (active[static_cast<size_t>(k)]) {
                for (int i = 0; i < nnls::kFitRows; ++i)
                    cols_[n_][i] = basis[static_cast<size_t>(k)][static_cast<size_t>(i)];
                ++n_;
            }
        for (int j = 0; j < n_; ++j)
            for (int k = 0; k <= j; ++k) {
                double s = 0.0;
                for (int i = 0; i < nnls::kFitRows; ++i) s += cols_[j][i] * cols_[k][i];
                g_[j][k] = g_[k][j] = s;
            }
        for (int j = 0; j < n_; ++j) scale_ = std::max(scale_, std::sqrt(g_[j][j]));
        for (unsigned mask = 1; mask < (1u << n_); ++mask) factor(mask);
    }

    using Result = LawsonHanson::Result;

    Result solve(const nnls::Wave& b) const {
        double d[nnls::kSlots] = {}, bb = 0.0;
        switch (n_) {
            case 1: bb = products<1>(b.data(), d); break;
            case 2: bb = products<2>(b.data(), d); break;
            case 3: bb = products<3>(b.data(), d); break;
            default: bb = products<4>(b.data(), d); break;
        }
        const double tol = 1e-12 * scale_ * std::sqrt(bb);
        double x[nnls::kSlots] = {}, z[nnls::kSlots] = {}, w[nnls::kSlots] = {};
        unsigned inP = 0, barred = 0;
        for (int outer = 0; outer < 3 * nnls::kSlots; ++outer) {
            for (int j = 0; j < n_; ++j) {
                w[j] = d[j];
                for (int k = 0; k < n_; ++k) w[j] -= g_[j][k] * x[k];
            }
            int t = -1;
            for (int j = 0; j < n_; ++j)
                if (((inP | barred) >> j & 1u) == 0 && w[j] > tol && (t < 0 || w[j] > w[t])) t = j;
            if (t < 0) break;
            inP |= 1u << t;
            bool solved = true;
            for (;;) {
                if (!solveP(inP, d, z)) {
                    solved = false;
                    break;
                }
                int q = -1;
                double alpha = 1.0;
                for (int j = 0; j < n_; ++j)
                    if ((inP >> j & 1u) != 0 && z[j] <= 0.0) {
                        const double a = x[j] / (x[j] - z[j]);
                        if (q < 0 || a < alpha) alpha = a, q = j;
                    }
                if (q < 0) break;
                for (int j = 0; j < n_; ++j) {
                    x[j] += alpha * (z[j] - x[j]);
                    if ((inP >> j & 1u) != 0 && (j == q || x[j] <= 0.0)) inP &= ~(1u << j), x[j] = 0.0;
                }
            }
            if (!solved) {
                inP &= ~(1u << t);
                barred |= 1u << t;
                x[t] = 0.0;
                continue;
            }
            for (int j = 0; j < n_; ++j) x[j] = (inP >> j & 1u) != 0 ? z[j] : 0.0;
        }
        Result r;
        double xd = 0.0, xgx = 0.0;
        for (int j = 0; j < n_; ++j) {
            r.x[static_cast<size_t>(j)] = x[j];
            xd += x[j] * d[j];
            for (int k = 0; k < n_; ++k) xgx += x[j] * g_[j][k] * x[k];
        }
        r.rms = std::sqrt(std::max(bb - 2.0 * xd + xgx, 0.0) / nnls::kFitRows);
        return r;
    }

  private:
    using Pair = double __attribute__((vector_size(16)));
    static Pair load(const double* p) {
        Pair v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // d[j] = a_j . b for the N columns and b . b, one pass over b.
    template <int N>
    double products(const double* b, double* d) const {
        Pair lo[N], hi[N], blo{0.0, 0.0}, bhi{0.0, 0.0};
        for (int j = 0; j < N; ++j) lo[j] = hi[j] = Pair{0.0, 0.0};
        int i = 0;
        for (; i + 4 <= nnls::kFitRows; i += 4) {
            const Pair b01 = load(b + i), b23 = load(b + i + 2);
            blo += b01 * b01;
            bhi += b23 * b23;
            for (int j = 0; j < N; ++j) {
                lo[j] += load(&cols_[j][i]) * b01;
                hi[j] += load(&cols_[j][i + 2]) * b23;
            }
        }
        for (; i < nnls::kFitRows; ++i) {
            blo[0] += b[i] * b[i];
            for (int j = 0; j < N; ++j) lo[j][0] += cols_[j][i] * b[i];
        }
        for (int j = 0; j < N; ++j) d[j] = (lo[j][0] + lo[j][1]) + (hi[j][0] + hi[j][1]);
        return (blo[0] + blo[1]) + (bhi[0] + bhi[1]);
    }

    // The Cholesky factor of the Gram block of the columns in mask.
    void factor(unsigned mask) {
        Chol& c = chol_[mask];
        for (int j = 0; j < n_; ++j)
            if ((mask >> j & 1u) != 0) c.idx[c.m++] = j;
        for (int a = 0; a < c.m; ++a)
            for (int b = 0; b <= a; ++b) {
                double s = g_[c.idx[a]][c.idx[b]];
                for (int k = 0; k < b; ++k) s -= c.l[a][k] * c.l[b][k];
                if (a == b) {
                    if (!(s > 1e-14 * g_[c.idx[a]][c.idx[a]])) return;
                    c.l[a][a] = std::sqrt(s);
                } else {
                    c.l[a][b] = s / c.l[b][b];
                }
            }
        c.ok = true;
    }

    // z_P from G_PP z_P = d_P, z 0 outside P; false when G_PP is not positive
    // definite to working precision.
    bool solveP(unsigned inP, const double* d, double* z) const {
        for (int j = 0; j < n_; ++j) z[j] = 0.0;
        const Chol& c = chol_[inP];
        if (!c.ok) return false;
        double y[nnls::kSlots] = {};
        for (int a = 0; a < c.m; ++a) {
            double s = d[c.idx[a]];
            for (int k = 0; k < a; ++k) s -= c.l[a][k] * y[k];
            y[a] = s / c.l[a][a];
        }
        for (int a = c.m - 1; a >= 0; --a) {
            double s = y[a];
            for (int k = a + 1; k < c.m; ++k) s -= c.l[k][a] * z[c.idx[k]];
            z[c.idx[a]] = s / c.l[a][a];
        }
        return true;
    }

    struct Chol {
        bool ok = false;
        int m = 0;
        int idx[nnls::kSlots] = {};
        double l[nnls::kSlots][nnls::kSlots] = {};
    };
    int n_ = 0;
    alignas(16) double cols_[nnls::kSlots][nnls::kBasisSamples] = {};
    double g_[nnls::kSlots][nnls::kSlots] = {};
    double scale_ = 0.0;
    std::array<Chol, 1u << nnls::kSlots> chol_{};
};

// The problems of one basis-waveform run, prepared as the run prepares them:
// the basis and every waveform less the baseline, as doubles.
struct NNLSProblems {
    std::array<nnls::Wave, nnls::kSlots> basis{};
    std::array<bool, nnls::kSlots> active{};
    std::vector<nnls::Wave> waves;
};

NNLSProblems prepare(const core::cRYN_Data& data, const core::LogArrays& arrays,
                     const nnls::BasisSlots& set) {
    NNLSProblems pr;
    const nnls::Wave base = nnls::CalcBaseline(data, arrays);
    for (int k = 0; k < nnls::kSlots; ++k) {
        const auto u = static_cast<size_t>(k);
        pr.active[u] = set.loaded(k);
        for (size_t i = 0; i < nnls::kBasisSamples; ++i) pr.basis[u][i] = set.BasisWave[u][i] - base[i];
    }
    const std::int32_t points = data.DataPoints() + 1;
    pr.waves.resize(static_cast<size_t>(points));
    for (std::int32_t p = 0; p < points; ++p) {
        const auto wave = arrays.gWaveMatrix.point(p);
        for (size_t i = 0; i < nnls::kBasisSamples; ++i)
            pr.waves[static_cast<size_t>(p)][i] = static_cast<double>(wave[i]) - base[i];
    }
    return pr;
}

// The example log (10,001 points of 400 samples, as acquisition makes them)
// with four basis shapes taken from its own points, so that slots are dropped.
struct ExampleLog {
    OpenSession s;
    nnls::BasisSlots basis;
    ExampleLog() {
        benchsupport::dataRoot("nnls-example");
        modFileIO::FillExampleLog(s.ctx, s.wave, kPoints, kSamples);
        const std::array<std::int32_t, 4> from{80, 3000, 6000, 9500};
        for (std::size_t k = 0; k < 4; ++k) {
            const auto wave = s.arrays.gWaveMatrix.point(from[k]);
            for (std::size_t i = 0; i < nnls::kBasisSamples; ++i) basis.BasisWave[k][i] = wave[i];
            basis.BasisPath[k] = "/basis/" + std::to_string(k) + ".lif.wav.txt";
            basis.name[k] = "b" + std::to_string(k);
        }
    }
};

const NNLSProblems& problems(int set) {
    static const NNLSProblems synthetic = [] {
        BigLog& log = bigLog();
        return prepare(log.data, log.arrays, log.basis);
    }();
    static const NNLSProblems example = [] {
        ExampleLog log;
        return prepare(log.s.data, log.s.arrays, log.basis);
    }();
    return set == 0 ? synthetic : example;
}

// With RYN_NNLS_DUMP naming a folder, the benchmark writes there, for each
// log, its prepared problems ("nnls-problems-<arg>.bin": points, rows, slots,
// the active flags, the basis and every waveform as doubles) and our fit of
// every point with the dropped slots recorded ("nnls-fits-<arg>.bin": the bit
// patterns of the coefficients and the RMS error, the completion code, the
// fits made and the slots dropped), so that two builds' fits can be compared
// byte for byte.
void dumpFits(const std::string& folder, int set, const NNLSProblems& pr, const nnls::BasisSolver& solver) {
    const auto name = [&](const char* what) {
        return (std::filesystem::path(folder) / ("nnls-" + std::string(what) + "-" + std::to_string(set) + ".bin"))
            .string();
    };
    std::ofstream problems(name("problems"), std::ios::binary);
    const auto put = [](std::ofstream& out, const auto& v) { out.write(reinterpret_cast<const char*>(&v), sizeof v); };
    put(problems, static_cast<std::int32_t>(pr.waves.size()));
    put(problems, static_cast<std::int32_t>(nnls::kBasisSamples));
    put(problems, static_cast<std::int32_t>(nnls::kSlots));
    for (const bool a : pr.active) put(problems, static_cast<std::int32_t>(a));
    for (const nnls::Wave& w : pr.basis) put(problems, w);
    for (const nnls::Wave& w : pr.waves) put(problems, w);
    std::ofstream fits(name("fits"), std::ios::binary);
    for (const nnls::Wave& y : pr.waves) {
        const nnls::PointFit f = solver.fit(y, true);
        put(fits, f.C);
        put(fits, f.rms);
        put(fits, f.info);
        put(fits, f.fits);
        std::array<std::int32_t, nnls::kSlots> dropped;
        dropped.fill(-1);
        std::copy(f.dropped.begin(), f.dropped.end(), dropped.begin());
        put(fits, dropped);
    }
    if (set == 0) {
        // The result file of a whole run on the synthetic log, as the window writes it.
        BigLog& log = bigLog();
        core::ScriptedPrompter prompter;
        nnls::NNLSResults results;
        if (nnls::RunNNLS(log.data, log.arrays, log.basis, nnls::Options{}, results, prompter) ==
            nnls::RunResult::Done) {
            std::error_code ec;
            std::filesystem::copy_file(nnls::ResultPath(log.data.File_FullPath()),
                                       std::filesystem::path(folder) / "nnls-result-0.txt",
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
    }
}

// The medians of each side's CPU times and our ratios to both peers.
void reportAgainstLawsonHanson(benchmark::State& state, const std::vector<double>& ourCpu,
                               const std::vector<double>& peerCpu, const std::vector<double>& scalarCpu) {
    using benchsupport::median;
    state.counters["ryn_cpu_ms"] = 1e3 * median(ourCpu);
    state.counters["lh_cpu_ms"] = 1e3 * median(peerCpu);
    state.counters["ryn/lh_cpu"] = median(ourCpu) / median(peerCpu);
    state.counters["lh_scalar_cpu_ms"] = 1e3 * median(scalarCpu);
    state.counters["ryn/lh_scalar_cpu"] = median(ourCpu) / median(scalarCpu);
}

// Our solver against Lawson-Hanson on the same prepared problems (every point
// of a log with four slots, baseline taken off), in interleaved rounds on this
// thread; CPU time of each side's fits alone. The headline peer is the
// vectorised Lawson-Hanson (`ryn/lh_cpu`); the scalar one stays beside it
// (`ryn/lh_scalar_cpu`). All take the products of the basis once per run.
// Arg 0: the synthetic mixtures above; 1: the example log with basis shapes
// from its points. Counters: the medians, their ratios, the least-squares fits
// our rule made, how many points' coefficients differ from Lawson-Hanson's
// (beyond 1e-9 of the largest) with the largest such difference (relative),
// the largest difference of the RMS errors (relative) where both keep every
// slot (the same fit: it tells that both sides did the whole work), and the
// points our rule gives no share at all (a single slot left and clipped at 0;
// their RMS error is that of the fit before the clip).
void BM_NNLSAgainstLawsonHanson(benchmark::State& state) {
    const NNLSProblems& pr = problems(static_cast<int>(state.range(0)));
    const nnls::BasisSolver ours(pr.basis, pr.active);
    const VectorLawsonHanson peer(pr.basis, pr.active);
    const LawsonHanson scalar(pr.basis, pr.active);
    double fits = 0.0, differ = 0.0, largest = 0.0, rmsApart = 0.0, noShare = 0.0;
    for (const nnls::Wave& y : pr.waves) {
        const nnls::PointFit a = ours.fit(y, false);
        const LawsonHanson::Result b = peer.solve(y);
        const LawsonHanson::Result c = scalar.solve(y);
        fits += a.fits;
        double scale = 0.0, d = 0.0, dc = 0.0;
        for (size_t k = 0; k < nnls::kSlots; ++k) scale = std::max(scale, std::fabs(b.x[k]));
        for (size_t k = 0; k < nnls::kSlots; ++k) {
            d = std::max(d, std::fabs(a.C[k] - b.x[k]) / std::max(scale, 1e-300));
            dc = std::max(dc, std::fabs(c.x[k] - b.x[k]) / std::max(scale, 1e-300));
        }
        if (dc > 1e-9) state.SkipWithError("the two Lawson-Hanson peers disagree");
        if (d > 1e-9) differ += 1.0, largest = std::max(largest, d);
        bool every = b.rms > 0.0;
        for (int k = 0; k < nnls::kSlots; ++k) every = every && (!pr.active[static_cast<size_t>(k)] || a.C[static_cast<size_t>(k)] > 0.0);
        if (every) rmsApart = std::max(rmsApart, std::fabs(a.rms - b.rms) / b.rms);
        if (a.C == std::array<double, nnls::kSlots>{}) noShare += 1.0;
    }
    if (const char* dump = std::getenv("RYN_NNLS_DUMP"); dump != nullptr && *dump != '\0')
        dumpFits(dump, static_cast<int>(state.range(0)), pr, ours);
    std::vector<double> ourCpu, peerCpu, scalarCpu;
    for (auto _ : state) {
        const auto wall = std::chrono::steady_clock::now();
        double c0 = benchsupport::threadCpuSeconds();
        for (const nnls::Wave& y : pr.waves) benchmark::DoNotOptimize(ours.fit(y, false));
        ourCpu.push_back(benchsupport::threadCpuSeconds() - c0);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
        c0 = benchsupport::threadCpuSeconds();
        for (const nnls::Wave& y : pr.waves) benchmark::DoNotOptimize(peer.solve(y));
        peerCpu.push_back(benchsupport::threadCpuSeconds() - c0);
        c0 = benchsupport::threadCpuSeconds();
        for (const nnls::Wave& y : pr.waves) benchmark::DoNotOptimize(scalar.solve(y));
        scalarCpu.push_back(benchsupport::threadCpuSeconds() - c0);
    }
    reportAgainstLawsonHanson(state, ourCpu, peerCpu, scalarCpu);
    state.counters["points"] = static_cast<double>(pr.waves.size());
    state.counters["fits"] = fits;
    state.counters["points_differ"] = differ;
    state.counters["largest_difference"] = largest;
    state.counters["rms_apart"] = rmsApart;
    state.counters["points_no_share"] = noShare;
}
BENCHMARK(BM_NNLSAgainstLawsonHanson)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->UseManualTime();

// The same fits with each waveform in the cache, as a run has it (a run makes
// every point's waveform in one buffer that stays in the first-level cache):
// the points are taken in blocks of 128 (400 KiB), each block read once from
// memory before the three sides fit it in turn (the first side rotating from
// block to block and round to round), and each side's CPU time summed over the
// blocks. Above, the 10,001 prepared waveforms (32 MB) come from main memory
// for every side in every round, and the ratio is as much that of the stream
// from memory as that of the fits.
void BM_NNLSAgainstLawsonHansonCached(benchmark::State& state) {
    const NNLSProblems& pr = problems(static_cast<int>(state.range(0)));
    const nnls::BasisSolver ours(pr.basis, pr.active);
    const VectorLawsonHanson peer(pr.basis, pr.active);
    const LawsonHanson scalar(pr.basis, pr.active);
    constexpr std::size_t kBlock = 128;
    std::vector<double> ourCpu, peerCpu, scalarCpu;
    std::size_t round = 0;
    for (auto _ : state) {
        const auto wall = std::chrono::steady_clock::now();
        std::array<double, 3> cpu{};
        for (std::size_t first = 0, block = 0; first < pr.waves.size(); first += kBlock, ++block) {
            const std::size_t last = std::min(first + kBlock, pr.waves.size());
            double touch = 0.0;
            for (std::size_t p = first; p < last; ++p)
                for (const double v : pr.waves[p]) touch += v;
            benchmark::DoNotOptimize(touch);
            for (std::size_t turn = 0; turn < 3; ++turn) {
                const std::size_t side = (round + block + turn) % 3;
                const double c0 = benchsupport::threadCpuSeconds();
                for (std::size_t p = first; p < last; ++p) {
                    if (side == 0)
                        benchmark::DoNotOptimize(ours.fit(pr.waves[p], false));
                    else if (side == 1)
                        benchmark::DoNotOptimize(peer.solve(pr.waves[p]));
                    else
                        benchmark::DoNotOptimize(scalar.solve(pr.waves[p]));
                }
                cpu[side] += benchsupport::threadCpuSeconds() - c0;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
        ourCpu.push_back(cpu[0]);
        peerCpu.push_back(cpu[1]);
        scalarCpu.push_back(cpu[2]);
        ++round;
    }
    reportAgainstLawsonHanson(state, ourCpu, peerCpu, scalarCpu);
}
BENCHMARK(BM_NNLSAgainstLawsonHansonCached)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->UseManualTime();

void BM_Slab3DHundredBorings(benchmark::State& state) {
    const auto folder = benchsupport::dataRoot("slab3d");
    slab3d::BoringSet set;
    set.gSlabFiles.push_back((folder / "logs").string());
    std::filesystem::create_directories(folder / "logs");
    for (int b = 0; b < 100; ++b) {
        const std::string name = "B" + std::to_string(b) + ".lif.dat.txt";
        std::ofstream out(folder / "logs" / name, std::ios::binary);
        for (int r = 0; r < 5000; ++r) out << 0.01 * r << "\t" << (r * 7 + b) % 300 * 0.5 << "\r\n";
        set.add(name, "B" + std::to_string(b), 1000.0 + b * 3.5, 2000.0 - b, 10.0, 0.0);
    }
    slab3d::SlabOptions o;
    o.filenamePrompt = false;
    o.outputPath = (folder / "out").string();
    core::ScriptedPrompter prompter;
    std::int32_t rows = 0;
    for (auto _ : state) {
        const auto r = slab3d::ExportSlabCSV(set, o, "bench", o.outputPath, false, 10, 1, false, false, 0, prompter,
                                             core::DateTime{2026, 1, 1, 0, 0, 0});
        if (!r.written) state.SkipWithError("not written");
        rows = r.rows;
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Slab3DHundredBorings)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
