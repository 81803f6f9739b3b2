// Levenberg-Marquardt decay fitter: step and stop rules, bounds, chi-square
// divisor, decomposition, and fits checked against independent references.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <interpolation.h>
#include <limits>
#include <vector>

#include "tests/analysis/decay_waves.h"
#include "analysis/fitting.h"

using namespace modFitting;

namespace {

constexpr float kDt = 0.5e-9f;  // s

// Loads data (fit range 0..last) and runs one fit from the given start values.
void runFit(Fitter& f, const std::vector<float>& data, int last, float a1, float tau1, int retry = 1) {
    FitState& s = f.state();
    s.gFitArrayTop = static_cast<int32_t>(data.size()) - 1;
    f.Fit_SetData(data, 0, last, kDt);
    s.gFitA1 = a1;
    s.gFitTau1 = tau1;
    s.gFitRetry = retry;
    f.Fit_Run();
}

// Samples equal to the fitter's own model values of A and tau (chi-square 0).
std::vector<float> modelSamples(int samples, float a1, float tau1) {
    Fitter g;
    g.state().gFitDtNs = 0.5f;
    g.state().gFitModel.assign(static_cast<size_t>(samples), 0.0f);
    g.model().evaluate(0, samples - 1, a1, tau1);
    return g.state().gFitModel;
}

// Sum of squared residuals of A exp(-i dt / tau) over 0..last.
double sse(const std::vector<float>& data, int last, double a1, double tau1) {
    double sum = 0;
    for (int i = 0; i <= last; ++i) {
        const double r = data[static_cast<size_t>(i)] - a1 * std::exp(-i * 0.5 / tau1);
        sum += r * r;
    }
    return sum;
}

}  // namespace

TEST(DecayFitter, ParameterTableAndBounds) {
    Fitter f;
    const FitState& s = f.state();
    EXPECT_EQ(s.gFitParamName[kA1], "A1");
    EXPECT_EQ(s.gFitParamName[kTau1], "Tau1");

    struct Case {
        const char* what;
        std::array<float, 4> p;
        bool out;
    };
    const float below = std::nextafter(0.001f, 0.0f);
    const Case cases[] = {
        {"all on their lower bounds", {-1.0f, 0.0f, 0.001f, 0.001f}, false},
        {"all on their upper bounds", {1.0f, 500.0f, 50000.0f, 500.0f}, false},
        {"A1 just below 0.001", {0, 0, below, 5}, true},
        {"Tau1 just below 0.001", {0, 0, 10, below}, true},
        {"A1 above 50000", {0, 0, std::nextafter(50000.0f, 1e9f), 5}, true},
        {"Tau1 above 500", {0, 0, 10, std::nextafter(500.0f, 1e9f)}, true},
        {"Shift beyond 1", {1.0001f, 0, 10, 5}, true},
        {"Sctr negative", {0, -1e-6f, 10, 5}, true},
        {"A1 not a number", {0, 0, std::numeric_limits<float>::quiet_NaN(), 5}, true},
    };
    for (const Case& c : cases) {
        f.state().gFitParam = c.p;
        EXPECT_EQ(f.Fit_OutOfBounds(), c.out) << c.what;
    }
}

TEST(DecayFitter, ChiSquareDivisorIsAtLeastOne) {
    // points - free parameters - 2, where a range too short for it divides by 1
    // (a negative divisor would reward trials that move away from the data).
    Fitter f;
    f.state().gFitFreeCount = 2;
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {10, 6}};
    for (auto [points, divisor] : cases) {
        f.state().gFitFirst = 0;
        f.state().gFitLast = points - 1;
        EXPECT_EQ(f.chiSquareDivisor(), divisor) << points << " points";
    }
}

TEST(DecayFitter, ShortRangesNeverWalkAwayFromTheData) {
    const auto data = decay_waves::decay(40, 300, 6, 0.5, 0, 4.0, 7);
    for (int last : {1, 2, 3}) {
        for (auto [a0, t0] : {std::pair{250.0f, 5.0f}, {320.0f, 9.0f}, {50.0f, 2.0f}}) {
            Fitter f;
            runFit(f, data, last, a0, t0);
            EXPECT_LE(sse(data, last, f.state().gFitA1, f.state().gFitTau1), sse(data, last, a0, t0) * (1 + 1e-6))
                << "range 0.." << last << " from " << a0 << ", " << t0;
        }
    }
}

TEST(DecayFitter, StopRules) {
    const auto exact = modelSamples(120, 100.0f, 5.0f);
    struct Case {
        const char* what;
        std::vector<float> data;
        float a0, tau0;
        int passes, failures;
    };
    const Case cases[] = {
        // Chi-square 0 at the start: the zero trial is accepted, nothing improves.
        {"perfect start", exact, exact[0], 5.0f, 1, 0},
        // The first step improves by less than 0.1.
        {"start close to the optimum", exact, 100.02f, 5.0f, 1, 0},
        // Data twice the amplitude bound: every step creeps closer to the bound
        // and still improves chi-square by far more than 0.1.
        {"amplitude held by its bound", decay_waves::decay(120, 200000, 5, 0.5), 40000.0f, 5.0f, 51, 0},
        // No trial ever passes the bounds test: the loop keeps comparing with the
        // trial chi-square that was there before.
        {"start outside the bounds", decay_waves::decay(120, 100000, 5, 0.5), 60000.0f, 5.0f, 51, 0},
        // A weak signal: chi-square is below 0.1 from the start.
        {"weak signal", decay_waves::decay(120, 3, 4, 0.5), 2.0f, 5.0f, 1, 0},
        // Squares beyond single precision: every step fails and counts as a pass.
        {"overflowing data", std::vector<float>(60, 1e30f), 100.0f, 5.0f, 51, 51},
    };
    for (const Case& c : cases) {
        Fitter f;
        runFit(f, c.data, 59, c.a0, c.tau0);
        EXPECT_EQ(f.lastRunPasses(), c.passes) << c.what;
        EXPECT_EQ(f.lastRunFailures(), c.failures) << c.what;
        EXPECT_EQ(f.state().gFitLambda, 0.0) << c.what;
    }
}

TEST(DecayFitter, PerfectStartStaysPutAndCountsEvaluations) {
    const auto exact = modelSamples(120, 100.0f, 5.0f);
    Fitter f;
    f.state().gFitEvalCount = 0;
    runFit(f, exact, 59, 100.0f, 5.0f);
    // Chi-square 0 and a zero trial that is accepted: the Jacobian costs three
    // evaluations, the trial one, the final pass three.
    EXPECT_EQ(f.lastRunPasses(), 1);
    EXPECT_EQ(f.state().gFitEvalCount, 7);
    EXPECT_EQ(f.state().gFitChi2, 0.0f);
    EXPECT_NEAR(f.state().gFitA1, 100.0f, 1e-4f);
    EXPECT_NEAR(f.state().gFitTau1, 5.0f, 1e-5f);

    f.state().gFitEvalCount = 32760;
    runFit(f, exact, 59, 80.0f, 5.0f);
    EXPECT_EQ(f.state().gFitEvalCount, 32767);
}

TEST(DecayFitter, WithoutRetryARejectedStepEndsTheRun) {
    // An amplitude far below the data with the first step proposing a trial
    // beyond the upper bound: without retry the step is rejected once and the
    // run ends, keeping the start values (less the rounding of undoing the
    // step in single precision).
    const auto data = decay_waves::decay(120, 49000, 5, 0.5);
    Fitter f;
    runFit(f, data, 59, 1.0f, 5.0f, 0);
    EXPECT_EQ(f.lastRunPasses(), 1);
    EXPECT_NEAR(f.state().gFitA1, 1.0f, 0.01f);
    EXPECT_NEAR(f.state().gFitTau1, 5.0f, 0.01f);
}

TEST(DecayFitter, ModelCoversTheWholeArrayAfterTheRun) {
    const auto data = decay_waves::decay(200, 800, 12, 0.5, 0, 2.0, 3);
    for (bool full : {false, true}) {
        Fitter f;
        f.setFullModelEvaluation(full);
        runFit(f, data, 19, data[0], 5.0f);
        const FitState& s = f.state();
        ASSERT_EQ(s.gFitModel.size(), 200u);
        for (int i = 0; i < 200; ++i) {
            const double expected = s.gFitA1 * std::exp(-i * 0.5 / s.gFitTau1);
            ASSERT_NEAR(s.gFitModel[static_cast<size_t>(i)], expected, 1e-4 * expected + 1e-30) << i;
        }
        EXPECT_GT(s.gFitModel[199], 0.0f);
    }
}

TEST(DecayFitter, StepWithoutFreeParameters) {
    // Only chi-square is computed; the arrays, set up by hand shorter than the
    // range, grow to it.
    Fitter f;
    FitState& s = f.state();
    s.gFitData = {10, 8, 6, 4, 2, 1};
    s.gFitArrayTop = 3;
    s.gFitFirst = 0;
    s.gFitLast = 5;
    s.gFitDtNs = 0.5f;
    s.gFitParam = {0, 0, 10, 2};
    s.gFitFree = {0, 0, 0, 0};
    s.gFitLambda = -1;
    ASSERT_TRUE(f.Fit_Iterate());
    EXPECT_EQ(s.gFitFreeCount, 0);
    EXPECT_EQ(s.gFitLambda, 0.001);
    double sum = 0;
    for (int i = 0; i <= 5; ++i) {
        const double r = s.gFitData[size_t(i)] - 10 * std::exp(-i * 0.25);
        sum += r * r;
    }
    EXPECT_NEAR(s.gFitChi2, sum / 4, 1e-4);  // 6 points - 0 - 2
    EXPECT_EQ(s.gFitChi2Trial, s.gFitChi2);
    EXPECT_EQ(s.gFitParam[kA1], 10.0f);
    EXPECT_GE(s.gFitModel.size(), 6u);
}

TEST(DecayFitter, SingularValueDecomposition) {
    struct Case {
        const char* what;
        int m, n;
        std::vector<double> a;
    };
    const Case cases[] = {
        {"2 x 2 symmetric", 1, 1, {4, 1, 1, 3}},
        {"2 x 2 with a negative singular value", 1, 1, {-2, 0, 0, 5}},
        {"2 x 2 nearly singular", 1, 1, {1, 1, 1, 1 + 1e-12}},
        {"2 x 2 zeros", 1, 1, {0, 0, 0, 0}},
        {"3 x 3", 2, 2, {2, -1, 0, -1, 2, -1, 0, -1, 2}},
        {"4 x 3", 3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 10, -1, 0, 2}},
        {"4 x 4 large spread", 3, 3, {1e6, 2, 0, 1, 3, 1e-3, 4, 0, 0, 5, 7, 2, 1, 0, 2, 9}},
    };
    for (const Case& c : cases) {
        const int rows = c.m + 1;
        const int cols = c.n + 1;
        std::vector<double> u = c.a;
        std::vector<double> w;
        std::vector<double> v;
        ASSERT_TRUE(Fit_SVD(u, c.m, c.n, w, v)) << c.what;
        double scale = 0;
        for (double x : c.a) scale = std::max(scale, std::fabs(x));
        const double tol = 1e-10 * std::max(scale, 1.0);
        for (int j = 0; j < cols; ++j) EXPECT_GE(w[static_cast<size_t>(j)], 0.0) << c.what;
        // A = U diag(w) V^T
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                double sum = 0;
                for (int k = 0; k < cols; ++k)
                    sum += u[static_cast<size_t>(i * cols + k)] * w[static_cast<size_t>(k)] *
                           v[static_cast<size_t>(j * cols + k)];
                EXPECT_NEAR(sum, c.a[static_cast<size_t>(i * cols + j)], tol) << c.what << " at " << i << "," << j;
            }
        // V orthogonal
        for (int i = 0; i < cols; ++i)
            for (int j = 0; j < cols; ++j) {
                double dot = 0;
                for (int k = 0; k < cols; ++k)
                    dot += v[static_cast<size_t>(k * cols + i)] * v[static_cast<size_t>(k * cols + j)];
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12) << c.what;
            }
    }
}

// Noise-free decays: the least-squares optimum is the generating A and tau.
TEST(DecayFitter, RecoversNoiseFreeDecays) {
    struct Case {
        double a, tau;
        int last;
    };
    const Case cases[] = {{500, 8, 59}, {2000, 2, 29}, {50, 25, 149}, {10000, 12, 199}, {40, 4, 40}};
    for (const Case& c : cases) {
        const auto data = decay_waves::decay(2 * (c.last + 1), c.a, c.tau, 0.5);
        Fitter f;
        runFit(f, data, c.last, data[0], 5.0f);
        EXPECT_NEAR(f.state().gFitA1, c.a, 1e-4 * c.a) << c.a << ", " << c.tau;
        EXPECT_NEAR(f.state().gFitTau1, c.tau, 1e-4 * c.tau) << c.a << ", " << c.tau;
    }
}

namespace {

// Reference least-squares fit of A exp(-t / tau) by ALGLIB (double precision).
void refModel(const alglib::real_1d_array& c, const alglib::real_1d_array& x, double& f, void*) {
    f = c[0] * std::exp(-x[0] / c[1]);
}
void refGrad(const alglib::real_1d_array& c, const alglib::real_1d_array& x, double& f, alglib::real_1d_array& g,
             void*) {
    const double e = std::exp(-x[0] / c[1]);
    f = c[0] * e;
    g[0] = e;
    g[1] = c[0] * e * x[0] / (c[1] * c[1]);
}

std::pair<double, double> referenceFit(const std::vector<float>& data, int last, double a0, double tau0) {
    alglib::real_2d_array x;
    alglib::real_1d_array y;
    alglib::real_1d_array c;
    x.setlength(last + 1, 1);
    y.setlength(last + 1);
    for (int i = 0; i <= last; ++i) {
        x[i][0] = i * 0.5;
        y[i] = data[static_cast<size_t>(i)];
    }
    c.setlength(2);
    c[0] = a0;
    c[1] = tau0;
    alglib::lsfitstate state;
    alglib::lsfitreport rep;
    alglib::ae_int_t info = 0;
    alglib::lsfitcreatefg(x, y, c, true, state);
    alglib::lsfitsetcond(state, 1e-12, 0);
    alglib::lsfitfit(state, refModel, refGrad);
    alglib::lsfitresults(state, info, c, rep);
    EXPECT_GT(info, 0);
    return {c[0], c[1]};
}

}  // namespace

// Noisy decays, some on a constant offset the model does not have: the fit
// matches an independent least-squares result of the same model within 0.5 %.
TEST(DecayFitter, MatchesReferenceLeastSquaresOnNoisyDecays) {
    struct Case {
        double a, tau, offset, noise;
        int last;
        unsigned seed;
    };
    const Case cases[] = {
        {500, 8, 0, 5, 59, 1},   {500, 8, 0, 5, 59, 2},     {2000, 3, 10, 20, 39, 3},
        {120, 15, -2, 2, 99, 4}, {8000, 20, 40, 60, 149, 5}, {60, 5, 0.5, 1.5, 49, 6},
    };
    for (const Case& c : cases) {
        const auto data = decay_waves::decay(2 * (c.last + 1), c.a, c.tau, 0.5, c.offset, c.noise, c.seed);
        Fitter f;
        runFit(f, data, c.last, data[0], 5.0f);
        const auto [refA, refTau] = referenceFit(data, c.last, c.a, c.tau);
        EXPECT_NEAR(f.state().gFitA1, refA, 5e-3 * refA) << "seed " << c.seed;
        EXPECT_NEAR(f.state().gFitTau1, refTau, 5e-3 * refTau) << "seed " << c.seed;
    }
}

// The model from blocked exponentials holds the bits of float(A1 exp(-i k))
// with std::exp, as the reference mode gives them: rates from 0 to a decay that
// is gone after a sample, lifetimes at their bounds, amplitudes of both signs,
// zero and not finite, ranges starting and ending inside a block, a decay
// that grows beyond single precision, and amplitude-only re-evaluations
// (cached exponentials). One fitter runs through the whole table, so that
// what it keeps between evaluations is exercised too.
TEST(DecayFitter, BlockedExponentialsGiveTheValuesOfStdExp) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float a1, tau1;
        int first, last;
    };
    constexpr int B = ExpDec1::kBlock;
    const Case cases[] = {
        {100, 5, 0, 998},         {100, 5, 0, 118},        {3.7f, 500, 0, 998},     {49999, 0.001f, 0, 998},
        {1e-3f, 0.2f, 0, 998},    {FLT_MAX, 0.02f, 0, 998}, {2e-38f, 30, 0, 998},   {100, 0, 0, 200},
        {100, inf, 0, 200},       {100, nan, 0, 200},      {100, -5, 0, 998},       {-250, 7, 5, 700},
        {0, 5, 0, 100},           {-0.0f, 5, 0, 100},      {nan, 5, 0, 100},        {inf, 5, 0, 100},
        {123.456f, 3.3f, 37, 38}, {123.456f, 3.3f, B, B},  {123.456f, 3.3f, B - 1, B + 1}, {77, 12, 250, 998},
        {123.456f, 3.3f, B + 1, 998}, {123.456f, 3.3f, 2 * B - 1, 3 * B},
        {77, 12, 0, 998},         {77, 12, 300, 420},      {1e30f, 1e-4f, 0, 998},  {5, 1e-30f, 0, 50},
    };
    Fitter blocked, exact;
    exact.model().setExactExponentials(true);
    for (Fitter* f : {&blocked, &exact}) f->state().gFitDtNs = 0.5f;
    for (const Case& c : cases) {
        for (float scale : {1.0f, 1.01f, -0.5f}) {
            const float a1 = c.a1 * scale;
            // Slots a value cannot be computed for keep what they held.
            for (Fitter* f : {&blocked, &exact}) {
                f->state().gFitModel.assign(999, -7.0f);
                f->model().evaluate(c.first, c.last, a1, c.tau1);
            }
            const auto& got = blocked.state().gFitModel;
            const auto& want = exact.state().gFitModel;
            ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0)
                << "A1 " << a1 << " Tau1 " << c.tau1 << " range " << c.first << ".." << c.last;
        }
    }

    // An amplitude that puts a sample of the second block of a 5 ns decay
    // within 2^-42 of a single-precision rounding boundary: that value comes
    // from std::exp.
    const int i = B + 5;
    const float k = static_cast<float>(0.5 / 5.0);
    const double e = std::exp(-static_cast<double>(i) * k);
    float a1 = 1.0f;
    for (;; a1 = std::nextafter(a1, 2.0f)) {
        const double p = a1 * e;
        if (static_cast<float>(p * (1 - 0x1p-42)) != static_cast<float>(p * (1 + 0x1p-42))) break;
    }
    ASSERT_LT(a1, 2.0f);
    for (Fitter* f : {&blocked, &exact}) {
        f->state().gFitModel.assign(64, 0.0f);
        f->model().evaluate(0, 63, a1, 5.0f);
    }
    const float want = static_cast<float>(a1 * e);
    EXPECT_EQ(std::memcmp(&blocked.state().gFitModel[static_cast<size_t>(i)], &want, sizeof want), 0);
    EXPECT_EQ(std::memcmp(blocked.state().gFitModel.data(), exact.state().gFitModel.data(), 64 * sizeof(float)), 0);
}

// A run ends bit for bit where the same steps driven one by one through
// Fit_Iterate end (each step evaluating everything afresh): parameters,
// chi-square, residuals and the evaluation count, on noisy decays and on data
// the fitter cannot follow.
TEST(DecayFitter, RunMatchesItsStepsDrivenOneByOne) {
    std::vector<std::vector<float>> table;
    for (unsigned seed = 1; seed <= 8; ++seed)
        table.push_back(decay_waves::fourPulses(300, 0.5, {{{0, 80.0 * seed, 1.5 + seed}, {}, {}, {}}},
                                                1.0 * seed, seed));
    table.push_back(std::vector<float>(120, 3.0f));
    table.push_back(std::vector<float>{5, -4, 3, -2, 1, 0, 7});
    for (size_t t = 0; t < table.size(); ++t) {
        const auto& data = table[t];
        const int last = std::min<int>(60, static_cast<int>(data.size()) - 1);
        Fitter run, steps;
        run.state().gFitEvalCount = 0;
        runFit(run, data, last, data[0], 5.0f);

        FitState& s = steps.state();
        s.gFitEvalCount = 0;
        s.gFitArrayTop = static_cast<int32_t>(data.size()) - 1;
        steps.Fit_SetData(data, 0, last, kDt);
        s.gFitRetry = 1;
        s.gFitModel.assign(data.size(), 0.0f);
        s.gFitResidual.assign(data.size(), 0.0f);
        s.gFitParam = {0.0f, 0.0f, data[0], 5.0f};
        s.gFitFree = {0, 0, 1, 1};
        s.gFitLambda = -1.0;
        for (int pass = 1;; ++pass) {
            const bool ok = steps.Fit_Iterate();
            if (pass > 50) break;
            if (!ok) continue;
            if (!(static_cast<float>(static_cast<double>(s.gFitChi2) - s.gFitChi2Trial) > 0.1f)) break;
        }
        s.gFitLambda = 0.0;
        steps.Fit_Iterate();

        const FitState& r = run.state();
        SCOPED_TRACE(t);
        EXPECT_EQ(std::memcmp(r.gFitParam.data(), s.gFitParam.data(), sizeof(float) * r.gFitParam.size()), 0);
        EXPECT_EQ(std::memcmp(&r.gFitChi2, &s.gFitChi2, sizeof r.gFitChi2), 0);
        EXPECT_EQ(
            std::memcmp(r.gFitResidual.data(), s.gFitResidual.data(), sizeof(float) * r.gFitResidual.size()),
            0);
        EXPECT_EQ(r.gFitEvalCount, s.gFitEvalCount);
    }
}
