#include "analysis/fitting.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace modFitting {

namespace {

// An arithmetic fault inside a step: the step is abandoned where it stands.
struct FitFault {};

// Stores a double as single precision; a value beyond the single range (or not
// a number) is a fault.
float toSingle(double v) {
    const float f = static_cast<float>(v);
    if (!std::isfinite(f)) throw FitFault{};
    return f;
}

// One term of a chi-square sum accumulated in single precision. A sum that is
// not finite stays so (every term is at least 0 or not a number), so a sum
// built without checks fails its one check at the end exactly when a check of
// every term would have failed on the way.
inline float addSquare(float sum, double dy) { return static_cast<float>(sum + dy * dy); }

double checked(double v) {
    if (!std::isfinite(v)) throw FitFault{};
    return v;
}

double divide(double a, double b) {
    if (b == 0.0) throw FitFault{};
    return checked(a / b);
}

// |a| with the sign of b; b = 0 counts as positive.
double sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

double hypotenuse(double a, double b) { return checked(std::sqrt(a * a + b * b)); }

void svd(std::vector<double>& A, int m, int n, std::vector<double>& w, std::vector<double>& V) {
    const int rows = m + 1;
    const int cols = n + 1;
    auto a = [&](int i, int j) -> double& { return A[static_cast<size_t>(i * cols + j)]; };
    auto v = [&](int i, int j) -> double& { return V[static_cast<size_t>(i * cols + j)]; };
    w.assign(static_cast<size_t>(cols), 0.0);
    V.assign(static_cast<size_t>(cols * cols), 0.0);
    // Superdiagonal; the fitter's systems (2 x 2) need no allocation for it.
    std::array<double, 8> rv1Small{};
    std::vector<double> rv1Large;
    double* rv1 = rv1Small.data();
    if (cols > static_cast<int>(rv1Small.size())) {
        rv1Large.assign(static_cast<size_t>(cols), 0.0);
        rv1 = rv1Large.data();
    }

    double g = 0.0, scale = 0.0, anorm = 0.0;
    int l = 0;
    // Householder reduction to bidiagonal form.
    for (int i = 0; i < cols; ++i) {
        l = i + 1;
        rv1[i] = scale * g;
        g = 0.0;
        double s = 0.0;
        scale = 0.0;
        if (i < rows) {
            for (int k = i; k < rows; ++k) scale += std::fabs(a(k, i));
            if (scale != 0.0) {
                for (int k = i; k < rows; ++k) {
                    a(k, i) = divide(a(k, i), scale);
                    s += a(k, i) * a(k, i);
                }
                double f = a(i, i);
                g = -sign(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, i) = f - g;
                for (int j = l; j < cols; ++j) {
                    s = 0.0;
                    for (int k = i; k < rows; ++k) s += a(k, i) * a(k, j);
                    f = divide(s, h);
                    for (int k = i; k < rows; ++k) a(k, j) += f * a(k, i);
                }
                for (int k = i; k < rows; ++k) a(k, i) *= scale;
            }
        }
        w[i] = scale * g;
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        if (i < rows && i != cols - 1) {
            for (int k = l; k < cols; ++k) scale += std::fabs(a(i, k));
            if (scale != 0.0) {
                for (int k = l; k < cols; ++k) {
                    a(i, k) = divide(a(i, k), scale);
                    s += a(i, k) * a(i, k);
                }
                const double f = a(i, l);
                g = -sign(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, l) = f - g;
                for (int k = l; k < cols; ++k) rv1[k] = divide(a(i, k), h);
                for (int j = l; j < rows; ++j) {
                    s = 0.0;
                    for (int k = l; k < cols; ++k) s += a(j, k) * a(i, k);
                    for (int k = l; k < cols; ++k) a(j, k) += s * rv1[k];
                }
                for (int k = l; k < cols; ++k) a(i, k) *= scale;
            }
        }
        anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
    }
    checked(anorm);

    // Accumulation of the right-hand transformations.
    for (int i = cols - 1; i >= 0; --i) {
        if (i < cols - 1) {
            if (g != 0.0) {
                // Double division avoids a possible underflow.
                for (int j = l; j < cols; ++j) v(j, i) = divide(divide(a(i, j), a(i, l)), g);
                for (int j = l; j < cols; ++j) {
                    double s = 0.0;
                    for (int k = l; k < cols; ++k) s += a(i, k) * v(k, j);
                    for (int k = l; k < cols; ++k) v(k, j) += s * v(k, i);
                }
            }
            for (int j = l; j < cols; ++j) {
                v(i, j) = 0.0;
                v(j, i) = 0.0;
            }
        }
        v(i, i) = 1.0;
        g = rv1[i];
        l = i;
    }

    // Accumulation of the left-hand transformations.
    for (int i = std::min(rows, cols) - 1; i >= 0; --i) {
        l = i + 1;
        g = w[i];
        for (int j = l; j < cols; ++j) a(i, j) = 0.0;
        if (g != 0.0) {
            g = divide(1.0, g);
            for (int j = l; j < cols; ++j) {
                double s = 0.0;
                for (int k = l; k < rows; ++k) s += a(k, i) * a(k, j);
                const double f = divide(s, a(i, i)) * g;
                for (int k = i; k < rows; ++k) a(k, j) += f * a(k, i);
            }
            for (int j = i; j < rows; ++j) a(j, i) *= g;
        } else {
            for (int j = i; j < rows; ++j) a(j, i) = 0.0;
        }
        a(i, i) += 1.0;
    }

    // Diagonalisation of the bidiagonal form by implicit-shift QR sweeps.
    for (int k = cols - 1; k >= 0; --k) {
        for (int its = 1; its <= 30; ++its) {
            bool flag = true;
            int nm = 0;
            for (l = k; l >= 0; --l) {
                nm = l - 1;
                if (std::fabs(rv1[l]) + anorm == anorm) {  // rv1[0] is always 0
                    flag = false;
                    break;
                }
                if (std::fabs(w[nm]) + anorm == anorm) break;
            }
            if (flag) {
                // Cancellation of rv1[l] when w[nm] counts as zero.
                double c = 0.0;
                double s = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::fabs(f) + anorm == anorm) break;
                    g = w[i];
                    double h = hypotenuse(f, g);
                    w[i] = h;
                    h = divide(1.0, h);
                    c = g * h;
                    s = -f * h;
                    for (int j = 0; j < rows; ++j) {
                        const double y = a(j, nm);
                        const double z = a(j, i);
                        a(j, nm) = y * c + z * s;
                        a(j, i) = z * c - y * s;
                    }
                }
            }
            double z = w[k];
            if (l == k) {
                // Converged; the singular value is made non-negative.
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 0; j < cols; ++j) v(j, k) = -v(j, k);
                }
                break;
            }
            if (its == 30) throw FitFault{};
            // Shift from the bottom 2 x 2 minor.
            double x = w[l];
            nm = k - 1;
            double y = w[nm];
            g = rv1[nm];
            double h = rv1[k];
            double f = divide((y - z) * (y + z) + (g - h) * (g + h), 2.0 * h * y);
            g = hypotenuse(f, 1.0);
            f = divide((x - z) * (x + z) + h * (divide(y, f + sign(g, f)) - h), x);
            // Next QR transformation.
            double c = 1.0;
            double s = 1.0;
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = hypotenuse(f, h);
                rv1[j] = z;
                c = divide(f, z);
                s = divide(h, z);
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 0; jj < cols; ++jj) {
                    x = v(jj, j);
                    z = v(jj, i);
                    v(jj, j) = x * c + z * s;
                    v(jj, i) = z * c - x * s;
                }
                z = hypotenuse(f, h);
                w[j] = z;
                if (z != 0.0) {
                    z = divide(1.0, z);
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 0; jj < rows; ++jj) {
                    y = a(jj, j);
                    z = a(jj, i);
                    a(jj, j) = y * c + z * s;
                    a(jj, i) = z * c - y * s;
                }
            }
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
    for (double value : w) checked(value);
}

}  // namespace

bool Fit_SVD(std::vector<double>& A, int m, int n, std::vector<double>& w, std::vector<double>& V) {
    if (n < 0 || m < n || A.size() < static_cast<size_t>((m + 1) * (n + 1))) return false;
    try {
        svd(A, m, n, w, V);
        return true;
    } catch (const FitFault&) {
        return false;
    }
}

Fitter::Fitter() : gExpModel_(s_) {}

void Fitter::Fit_SetData(std::span<const float> data, int32_t first, int32_t last, float dtSeconds) {
    const size_t from =
        first >= 0 && static_cast<size_t>(first) < data.size() ? static_cast<size_t>(first) : data.size();
    s_.gFitData.assign(data.begin() + static_cast<std::ptrdiff_t>(from), data.end());
    s_.gFitData.resize(data.size(), 0.0f);
    s_.gFitFirst = 0;
    s_.gFitLast = last - first;
    s_.gFitDtNs = static_cast<float>(static_cast<double>(dtSeconds) * 1e9);
}

int32_t Fitter::chiSquareDivisor() const {
    const int32_t d = (s_.gFitLast - s_.gFitFirst) - s_.gFitFreeCount - 1;
    return d < 1 ? 1 : d;
}

bool Fitter::Fit_OutOfBounds() const {
    for (int j = 0; j < gFitParamCount; ++j) {
        const float p = s_.gFitParam[j];
        const bool inside = static_cast<float>(s_.gFitLower[j]) <= p && p <= static_cast<float>(s_.gFitUpper[j]);
        if (!inside) return true;
    }
    return false;
}

void Fitter::evaluateModel() {
    if (fullModel_) {
        int32_t n = s_.gFitArrayTop;
        gExpModel_.Funct(n);
    } else {
        gExpModel_.FunctRange(s_.gFitFirst, s_.gFitLast);
    }
    modelKnown_ = true;
    modelA1_ = s_.gFitParam[kA1];
    modelTau1_ = s_.gFitParam[kTau1];
}

float Fitter::Fit_ChiSquare() {
    evaluateModel();
    float sum = 0.0f;
    for (int32_t i = s_.gFitFirst; i <= s_.gFitLast; ++i) {
        const auto u = static_cast<size_t>(i);
        const float r = static_cast<float>(static_cast<double>(s_.gFitData[u]) - s_.gFitModel[u]);
        s_.gFitResidual[u] = r;
        sum = static_cast<float>(static_cast<double>(sum) + static_cast<double>(r) * r);
    }
    return static_cast<float>(static_cast<double>(sum) / chiSquareDivisor());
}

float Fitter::currentSum() const {
    float sum = 0.0f;
    for (int32_t i = s_.gFitFirst; i <= s_.gFitLast; ++i) {
        const auto u = static_cast<size_t>(i);
        sum = addSquare(sum, static_cast<double>(s_.gFitData[u]) - s_.gFitModel[u]);
    }
    return sum;
}

size_t Fitter::jacobianSize() const {
    const int32_t rows = std::max<int32_t>(0, s_.gFitLast - s_.gFitFirst + 1);
    return static_cast<size_t>(rows) * static_cast<size_t>(s_.gFitFreeCount);
}

void Fitter::Fit_Jacobian(std::vector<double>& J) {
    J.assign(jacobianSize(), 0.0);  // zeros where a fault leaves derivatives out
    try {
        jacobian(J);
    } catch (const FitFault&) {
    }
}

void Fitter::evaluateBase() {
    // An accepted step evaluated the model at the parameters it moved to; the
    // same evaluation again would write the same values.
    if (inRun_ && stepModelHeld_) {
        gExpModel_.countUnchanged();
        stepModelHeld_ = false;
        return;
    }
    stepModelHeld_ = false;
    evaluateModel();
}

void Fitter::jacobianEffects() {
    evaluateBase();
    for (int k = 0; k < s_.gFitFreeCount; ++k) {
        const int p = s_.gFitFreeIndex[k];
        double h = 0.01 * std::fabs(static_cast<double>(s_.gFitParam[p]));
        if (h == 0.0) h = 0.001;
        s_.gFitParam[p] = toSingle(s_.gFitParam[p] + h);
        gExpModel_.countUnchanged();
        s_.gFitParam[p] = toSingle(s_.gFitParam[p] - h);
    }
}

void Fitter::jacobian(std::vector<double>& J) {
    const int nf = s_.gFitFreeCount;
    const int32_t first = s_.gFitFirst;
    const int32_t last = s_.gFitLast;
    J.resize(jacobianSize());  // every value is written below

    evaluateBase();
    const float baseA1 = modelA1_;
    const float baseTau1 = modelTau1_;
    // Copy of the model at the current parameters (the fit range suffices
    // unless every evaluation covers the whole array).
    const auto top = static_cast<int32_t>(s_.gFitModel.size()) - 1;
    const int32_t copyFirst = std::clamp<int32_t>(fullModel_ ? 0 : first, 0, top + 1);
    const int32_t copyLast = std::min<int32_t>(fullModel_ ? top : last, top);
    B_.clear();
    if (copyLast >= copyFirst)
        B_.assign(s_.gFitModel.begin() + copyFirst, s_.gFitModel.begin() + copyLast + 1);

    for (int k = 0; k < nf; ++k) {
        const int p = s_.gFitFreeIndex[k];
        double h = 0.01 * std::fabs(static_cast<double>(s_.gFitParam[p]));
        if (h == 0.0) h = 0.001;
        s_.gFitParam[p] = toSingle(s_.gFitParam[p] + h);
        evaluateModel();
        for (int32_t i = first; i <= last; ++i) {
            const auto u = static_cast<size_t>(i);
            J[static_cast<size_t>(i - first) * nf + k] =
                (static_cast<double>(s_.gFitModel[u]) - B_[static_cast<size_t>(i - copyFirst)]) / h;
        }
        s_.gFitParam[p] = toSingle(s_.gFitParam[p] - h);
    }
    std::copy(B_.begin(), B_.end(), s_.gFitModel.begin() + copyFirst);
    modelA1_ = baseA1;
    modelTau1_ = baseTau1;
}

bool Fitter::Fit_Iterate() {
    try {
        iterate();
        return true;
    } catch (const FitFault&) {
        return false;
    }
}

void Fitter::iterate() {
    constexpr int kMax = gFitParamCount;
    if (s_.gFitLambda < 0.0) {
        s_.gFitFreeCount = 0;
        for (int j = 0; j < gFitParamCount; ++j)
            if (s_.gFitFree[j] != 0) s_.gFitFreeIndex[s_.gFitFreeCount++] = static_cast<int16_t>(j);
        s_.gFitLambda = 0.001;
    }
    // A range or array top set by hand beyond the arrays grows them (zeros).
    s_.gFitFirst = std::max<int32_t>(s_.gFitFirst, 0);
    const auto need = static_cast<size_t>(std::max<int32_t>({s_.gFitArrayTop, s_.gFitLast, 0})) + 1;
    for (auto* v : {&s_.gFitData, &s_.gFitModel, &s_.gFitResidual})
        if (v->size() < need) v->resize(need, 0.0f);

    const int nf = s_.gFitFreeCount;
    if (nf == 0) {
        const float chi2 = Fit_ChiSquare();
        s_.gFitChi2Trial = chi2;
        s_.gFitChi2 = chi2;
        return;
    }

    if (inRun_ && s_.gFitLambda == 0.0) {
        // The final pass of a run keeps chi-square alone of what follows. The
        // Jacobian's values would only enter sums whose checks cannot fail
        // where chi-square's do not: every moved model value is a finite
        // single, every step at least 1e-47, so each derivative stays below
        // 1e86 and its products far from the double range.
        const bool sumHeld = stepModelHeld_;
        jacobianEffects();
        const float sum = sumHeld ? heldSum_ : currentSum();
        s_.gFitChi2 = toSingle(static_cast<double>(toSingle(sum)) / chiSquareDivisor());
        return;
    }

    // The sum of squares of the current parameters is held when an accepted
    // step left their model in place: its trial summed it beside its own.
    const bool sumHeld = inRun_ && stepModelHeld_;
    jacobian(J_);

    double alpha[kMax][kMax] = {};
    double beta[kMax] = {};
    float sum = sumHeld ? heldSum_ : 0.0f;
    const int32_t first = s_.gFitFirst;
    for (int32_t i = first; i <= s_.gFitLast; ++i) {
        const auto u = static_cast<size_t>(i);
        const double dy = static_cast<double>(s_.gFitData[u]) - s_.gFitModel[u];
        const double* Ji = &J_[static_cast<size_t>(i - first) * nf];
        for (int k = 0; k < nf; ++k) {
            beta[k] += dy * Ji[k];
            for (int l = 0; l <= k; ++l) alpha[k][l] += Ji[k] * Ji[l];
        }
        if (!sumHeld) sum = addSquare(sum, dy);
    }
    toSingle(sum);
    for (int k = 0; k < nf; ++k) {
        checked(beta[k]);
        for (int l = 0; l <= k; ++l) checked(alpha[k][l]);
    }
    s_.gFitChi2 = toSingle(static_cast<double>(sum) / chiSquareDivisor());
    for (int k = 1; k < nf; ++k)
        for (int l = 0; l < k; ++l) alpha[l][k] = alpha[k][l];

    std::vector<double>& A = A_;
    std::vector<double>& w = w_;
    std::vector<double>& V = V_;
    A.assign(static_cast<size_t>(nf * nf), 0.0);
    for (;;) {
        // Damped system.
        if (s_.gFitLambda > 1e100) {
            s_.gFitLambda *= 0.1;  // give up this step
            return;
        }
        for (int k = 0; k < nf; ++k) {
            for (int l = 0; l < nf; ++l) A[static_cast<size_t>(k * nf + l)] = alpha[k][l];
            A[static_cast<size_t>(k * nf + k)] = checked((1.0 + s_.gFitLambda) * alpha[k][k]);
        }
        // The final pass only recomputes chi-square and the model: it needs
        // nothing of the decomposition.
        if (s_.gFitLambda == 0.0) return;
        if (!Fit_SVD(A, nf - 1, nf - 1, w, V)) throw FitFault{};

        double wmax = 0.0;
        for (int j = 0; j < nf; ++j) wmax = std::max(wmax, w[static_cast<size_t>(j)]);
        const double cutoff = wmax / 1e12;
        double x[kMax] = {};
        for (int j = 0; j < nf; ++j) {
            const double wj = w[static_cast<size_t>(j)];
            if (wj > cutoff) {
                double s = 0.0;
                for (int i = 0; i < nf; ++i) s += A[static_cast<size_t>(i * nf + j)] * beta[i];
                x[j] = divide(s, wj);
            }
        }
        double da[kMax] = {};
        for (int k = 0; k < nf; ++k) {
            double s = 0.0;
            for (int j = 0; j < nf; ++j) s += V[static_cast<size_t>(k * nf + j)] * x[j];
            da[k] = checked(s);
        }
        for (int k = 0; k < nf; ++k) {
            const int p = s_.gFitFreeIndex[k];
            s_.gFitParam[p] = toSingle(s_.gFitParam[p] + da[k]);
        }

        if (!Fit_OutOfBounds()) {
            evaluateModel();
            // Beside the trial's chi-square (of residuals in single
            // precision), the sum the next step starts from (of differences
            // in double precision), should the trial be accepted: two
            // independent chains of additions take the time of one.
            float trial = 0.0f;
            float next = 0.0f;
            for (int32_t i = s_.gFitFirst; i <= s_.gFitLast; ++i) {
                const auto u = static_cast<size_t>(i);
                const double dy = static_cast<double>(s_.gFitData[u]) - s_.gFitModel[u];
                const float r = toSingle(dy);
                s_.gFitResidual[u] = r;
                trial = toSingle(trial + static_cast<double>(r) * r);
                next = addSquare(next, dy);
            }
            s_.gFitChi2Trial = toSingle(static_cast<double>(trial) / chiSquareDivisor());
            if (s_.gFitChi2Trial < s_.gFitChi2 || s_.gFitChi2Trial == 0.0f) {
                s_.gFitLambda *= 0.1;  // accepted
                stepModelHeld_ = true;
                heldSum_ = next;
                return;
            }
        }
        // Rejected: back to the parameters before the step, more damping.
        for (int k = 0; k < nf; ++k) {
            const int p = s_.gFitFreeIndex[k];
            s_.gFitParam[p] = toSingle(s_.gFitParam[p] - da[k]);
        }
        s_.gFitLambda *= 10.0;
        if (s_.gFitRetry == 0) {
            s_.gFitLambda *= 0.1;
            return;
        }
    }
}

void Fitter::Fit_Run() {
    const int32_t n = std::max<int32_t>(s_.gFitArrayTop, 0);
    const auto size = static_cast<size_t>(n) + 1;
    s_.gFitModel.assign(size, 0.0f);
    s_.gFitResidual.assign(size, 0.0f);
    if (s_.gFitData.size() < size) s_.gFitData.resize(size, 0.0f);
    // A range reaching outside the arrays is cut to them.
    s_.gFitFirst = std::max<int32_t>(s_.gFitFirst, 0);
    s_.gFitLast = std::min<int32_t>(s_.gFitLast, n);
    s_.gFitParam = {0.0f, 0.0f, s_.gFitA1, s_.gFitTau1};
    s_.gFitFree = {0, 0, 1, 1};
    s_.gFitLambda = -1.0;
    modelKnown_ = false;
    stepModelHeld_ = false;
    inRun_ = true;
    struct LeaveRun {
        bool& flag;
        ~LeaveRun() { flag = false; }
    } leaveRun{inRun_};

    constexpr float kMinDecrease = 0.1f;
    passes_ = 0;
    failures_ = 0;
    for (int pass = 1;; ++pass) {
        const bool ok = Fit_Iterate();
        passes_ = pass;
        if (!ok) ++failures_;
        if (pass > 50) break;
        if (!ok) continue;  // a failed step counts as a pass
        const auto decrease = static_cast<float>(static_cast<double>(s_.gFitChi2) - s_.gFitChi2Trial);
        if (!(decrease > kMinDecrease && s_.gFitRetry == 1)) break;
    }
    // Final pass: chi-square and model at the fitted parameters; a failure is ignored.
    s_.gFitLambda = 0.0;
    Fit_Iterate();
    inRun_ = false;
    stepModelHeld_ = false;

    // Evaluations inside the run covered the fit range only; fill the rest of
    // the array once with the model it would hold had each covered everything.
    // The range holds that model already (the last evaluation there was of
    // these parameters, and an evaluation repeated writes the same values).
    if (!fullModel_ && modelKnown_) {
        gExpModel_.evaluate(0, s_.gFitFirst - 1, modelA1_, modelTau1_);
        gExpModel_.evaluate(s_.gFitLast + 1, n, modelA1_, modelTau1_);
    }

    s_.gFitA1 = s_.gFitParam[kA1];
    s_.gFitTau1 = s_.gFitParam[kTau1];
}

}  // namespace modFitting
