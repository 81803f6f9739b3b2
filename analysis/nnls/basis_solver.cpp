#include "analysis/nnls/basis_solver.h"

#include <interpolation.h>
#include <linalg.h>

#include <cmath>
#include <cstring>

namespace nnls {

namespace {

// Columns whose condition number exceeds this are left to the library's
// routine, which treats near-dependent columns by a truncated decomposition.
constexpr double kMaxCondition = 1e6;

// Coefficients this close (relative) are taken as equal when the most negative
// one is chosen.
constexpr double kTie = 1e-12;

// The residual of a fit by orthonormal columns is |y|^2 - |z|^2 (z the
// projections), taken so while it is at least this part of |y|^2: the
// rounding of the two sums (a few units in the last place of |y|^2) then
// moves the error by about a tenth of a float's last place at most. Closer
// fits (a waveform its fit nearly reproduces) have the residual summed over
// the rows instead.
constexpr double kCancellation = 1.0 / (1 << 20);

double dot(const double* a, const double* b) {
    // Four running sums: the compiler may then keep them in vector registers.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    std::int32_t i = 0;
    for (; i + 4 <= kFitRows; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < kFitRows; ++i) s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

using Columns = BasisSolver::Columns;
using Square = std::array<std::array<double, kSlots>, kSlots>;

// Two doubles side by side: the running sums (s0, s1) and (s2, s3) of dot()
// for rows i, i + 1 and i + 2, i + 3, one vector operation each.
using Pair = double __attribute__((vector_size(16)));

Pair loadPair(const double* p) {
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// z[j] = q[j] . y for the first M columns in one pass over y, each sum taken
// in the order dot() takes it (the same values to the last bit), and y . y in
// the same pass.
template <std::int32_t M>
double project(const Columns& q, const double* y, double* z) {
    Pair lo[M], hi[M];
    for (std::int32_t j = 0; j < M; ++j) lo[j] = hi[j] = Pair{0.0, 0.0};
    Pair ylo{0.0, 0.0}, yhi{0.0, 0.0};
    std::int32_t i = 0;
    for (; i + 4 <= kFitRows; i += 4) {
        const Pair y01 = loadPair(y + i), y23 = loadPair(y + i + 2);
        ylo += y01 * y01;
        yhi += y23 * y23;
        for (std::int32_t j = 0; j < M; ++j) {
            const double* a = q[static_cast<std::size_t>(j)].data() + i;
            lo[j] += loadPair(a) * y01;
            hi[j] += loadPair(a + 2) * y23;
        }
    }
    for (; i < kFitRows; ++i) {
        ylo[0] += y[i] * y[i];
        for (std::int32_t j = 0; j < M; ++j)
            lo[j][0] += q[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] * y[i];
    }
    for (std::int32_t j = 0; j < M; ++j) z[j] = (lo[j][0] + lo[j][1]) + (hi[j][0] + hi[j][1]);
    return (ylo[0] + ylo[1]) + (yhi[0] + yhi[1]);
}

double projectAll(std::int32_t m, const Columns& q, const double* y,
                  double* z) {
    switch (m) {
        case 1:
            return project<1>(q, y, z);
        case 2:
            return project<2>(q, y, z);
        case 3:
            return project<3>(q, y, z);
        default:
            return project<4>(q, y, z);
    }
}


// z[j] = sum over a of inAll[j][a] zAll[a], for the M columns of a subset and
// the A of the whole set (the sizes fixed, so the loops unroll).
template <std::int32_t M, std::int32_t A>
void fromWholeSet(const Square& inAll, const std::array<double, kSlots>& zAll, std::array<double, kSlots>& z) {
    for (std::size_t j = 0; j < M; ++j) {
        double v = 0.0;
        for (std::size_t a = 0; a < A; ++a) v += inAll[j][a] * zAll[a];
        z[j] = v;
    }
}

template <std::int32_t M>
void fromWholeSet(std::int32_t a, const Square& inAll, const std::array<double, kSlots>& zAll,
                  std::array<double, kSlots>& z) {
    switch (a) {
        case 1: return fromWholeSet<M, 1>(inAll, zAll, z);
        case 2: return fromWholeSet<M, 2>(inAll, zAll, z);
        case 3: return fromWholeSet<M, 3>(inAll, zAll, z);
        default: return fromWholeSet<M, 4>(inAll, zAll, z);
    }
}

void fromWholeSet(std::int32_t m, std::int32_t a, const Square& inAll, const std::array<double, kSlots>& zAll,
                  std::array<double, kSlots>& z) {
    switch (m) {
        case 1: return fromWholeSet<1>(a, inAll, zAll, z);
        case 2: return fromWholeSet<2>(a, inAll, zAll, z);
        case 3: return fromWholeSet<3>(a, inAll, zAll, z);
        default: return fromWholeSet<4>(a, inAll, zAll, z);
    }
}

// R x = z for the upper triangle of the first M rows and columns of r.
template <std::int32_t M>
void backSubstitute(const Square& r, const std::array<double, kSlots>& z, std::array<double, kSlots>& x) {
    for (std::size_t j = M; j-- > 0;) {
        double s = z[j];
        for (std::size_t k = j + 1; k < M; ++k) s -= r[j][k] * x[k];
        x[j] = s / r[j][j];
    }
}

void backSubstitute(std::int32_t m, const Square& r, const std::array<double, kSlots>& z,
                    std::array<double, kSlots>& x) {
    switch (m) {
        case 1: return backSubstitute<1>(r, z, x);
        case 2: return backSubstitute<2>(r, z, x);
        case 3: return backSubstitute<3>(r, z, x);
        default: return backSubstitute<4>(r, z, x);
    }
}

// The sum of squares of y - sum_j c[j] a[j] over the rows, for M columns.
template <std::int32_t M>
double residualSquares(const std::array<const double*, kSlots>& a, const std::array<double, kSlots>& c,
                       const double* y) {
    // Four running sums, as in dot().
    double s[4] = {};
    std::int32_t i = 0;
    auto e = [&](std::int32_t r) {
        double v = 0.0;
        for (std::int32_t j = 0; j < M; ++j)
            v += a[static_cast<std::size_t>(j)][r] * c[static_cast<std::size_t>(j)];
        return v - y[r];
    };
    for (; i + 4 <= kFitRows; i += 4)
        for (std::int32_t u = 0; u < 4; ++u) {
            const double d = e(i + u);
            s[u] += d * d;
        }
    for (; i < kFitRows; ++i) {
        const double d = e(i);
        s[0] += d * d;
    }
    return (s[0] + s[1]) + (s[2] + s[3]);
}

}  // namespace

BasisSolver::BasisSolver(const std::array<Wave, kSlots>& basis, const std::array<bool, kSlots>& active)
    : basis_(basis) {
    for (std::int32_t k = 0; k < kSlots; ++k)
        if (active[static_cast<std::size_t>(k)]) active_ |= 1u << k;
    for (unsigned mask = 1; mask < factors_.size(); ++mask) {
        if ((mask & ~active_) != 0) continue;
        Factor& f = factors_[mask];
        for (std::int32_t k = 0; k < kSlots; ++k)
            if ((mask >> k & 1u) != 0) f.cols[static_cast<std::size_t>(f.m++)] = k;
        // Gram-Schmidt with every column orthogonalised twice, which keeps Q
        // orthonormal to working precision.
        bool finite = true;
        for (std::int32_t j = 0; j < f.m; ++j) {
            auto& v = q_[mask][static_cast<std::size_t>(j)];
            const Wave& a = basis_[static_cast<std::size_t>(f.cols[static_cast<std::size_t>(j)])];
            for (std::int32_t i = 0; i < kFitRows; ++i) {
                v[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)];
                finite = finite && std::isfinite(a[static_cast<std::size_t>(i)]);
            }
            for (int pass = 0; pass < 2; ++pass)
                for (std::int32_t p = 0; p < j; ++p) {
                    const auto& u = q_[mask][static_cast<std::size_t>(p)];
                    const double d = dot(u.data(), v.data());
                    f.r[static_cast<std::size_t>(p)][static_cast<std::size_t>(j)] += d;
                    for (std::int32_t i = 0; i < kFitRows; ++i) v[static_cast<std::size_t>(i)] -= d * u[static_cast<std::size_t>(i)];
                }
            const double norm = std::sqrt(dot(v.data(), v.data()));
            f.r[static_cast<std::size_t>(j)][static_cast<std::size_t>(j)] = norm;
            if (norm > 0.0)
                for (auto& x : v) x /= norm;
        }
        if (!finite) continue;
        // The condition of the columns is that of R.
        alglib::real_2d_array r;
        r.setlength(f.m, f.m);
        for (std::int32_t i = 0; i < f.m; ++i)
            for (std::int32_t j = 0; j < f.m; ++j)
                r(i, j) = f.r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        alglib::real_1d_array w;
        alglib::real_2d_array u, vt;
        try {
            if (!alglib::rmatrixsvd(r, f.m, f.m, 0, 0, 2, w, u, vt)) continue;
        } catch (const alglib::ap_error&) {
            continue;
        }
        const double largest = w[0], smallest = w[f.m - 1];
        f.fast = std::isfinite(largest) && smallest > 0.0 && largest <= kMaxCondition * smallest;
    }
    // A subset's orthonormal columns in those of the whole set: its
    // projections of a waveform then follow from the whole set's.
    const Factor& all = factors_[active_];
    if (active_ == 0 || !all.fast) return;
    for (unsigned mask = 1; mask < factors_.size(); ++mask) {
        Factor& f = factors_[mask];
        if (!f.fast || (mask & ~active_) != 0 || mask == active_) continue;
        for (std::int32_t j = 0; j < f.m; ++j)
            for (std::int32_t a = 0; a < all.m; ++a)
                f.inAll[static_cast<std::size_t>(j)][static_cast<std::size_t>(a)] =
                    dot(q_[mask][static_cast<std::size_t>(j)].data(), q_[active_][static_cast<std::size_t>(a)].data());
        f.fromAll = true;
    }
    allAtOnce_ = true;
    for (unsigned mask = 1; mask < factors_.size(); ++mask)
        if ((mask & ~active_) == 0 && mask != active_) {
            const Factor& f = factors_[mask];
            allAtOnce_ = allAtOnce_ && f.fromAll;
            for (const auto& row : f.inAll)
                for (const double v : row) allAtOnce_ = allAtOnce_ && std::fabs(v) <= 2.0;
        }
}

std::int32_t BasisSolver::solveByLibrary(unsigned mask, const Wave& y, std::array<double, kSlots>& c,
                                         double& rms) const {
    const Factor& f = factors_[mask];
    alglib::real_1d_array ya;
    ya.setcontent(kFitRows, y.data());
    alglib::real_2d_array fm;
    fm.setlength(kFitRows, f.m);
    for (std::int32_t i = 0; i < kFitRows; ++i)
        for (std::int32_t j = 0; j < f.m; ++j)
            fm(i, j) = basis_[static_cast<std::size_t>(f.cols[static_cast<std::size_t>(j)])][static_cast<std::size_t>(i)];
    alglib::ae_int_t info = 0;
    alglib::real_1d_array ca;
    alglib::lsfitreport rep;
    try {
        alglib::lsfitlinear(ya, fm, kFitRows, f.m, info, ca, rep);
    } catch (const alglib::ap_error&) {
        info = -1;
    }
    c.fill(0.0);
    if (info != 1) return static_cast<std::int32_t>(info);
    for (std::int32_t j = 0; j < f.m; ++j) c[static_cast<std::size_t>(f.cols[static_cast<std::size_t>(j)])] = ca[j];
    rms = rep.rmserror;
    return 1;
}

std::int32_t BasisSolver::solve(unsigned mask, const Wave& y, Projections& all, std::array<double, kSlots>& c,
                                double& rms, Explained& explained) const {
    const Factor& f = factors_[mask];
    if (!f.fast) return solveByLibrary(mask, y, c, rms);
    std::array<double, kSlots> z{};
    if (f.fromAll && all.known) {
        fromWholeSet(f.m, all.m, f.inAll, all.z, z);
        explained.yy = all.yy;
    } else {
        explained.yy = projectAll(f.m, q_[mask], y.data(), z.data());
        if (mask == active_) {
            all.known = true;
            all.m = f.m;
            all.z = z;
            all.yy = explained.yy;
        }
    }
    for (std::int32_t j = 0; j < f.m; ++j)
        if (!std::isfinite(z[static_cast<std::size_t>(j)])) return solveByLibrary(mask, y, c, rms);
    explained.zz = 0.0;
    for (std::int32_t j = 0; j < f.m; ++j) explained.zz += z[static_cast<std::size_t>(j)] * z[static_cast<std::size_t>(j)];
    std::array<double, kSlots> x{};
    backSubstitute(f.m, f.r, z, x);
    c.fill(0.0);
    for (std::int32_t j = 0; j < f.m; ++j) c[static_cast<std::size_t>(f.cols[static_cast<std::size_t>(j)])] = x[static_cast<std::size_t>(j)];
    rms = -1.0;  // not yet: only the fit that is kept needs it, from `explained`
    return 1;
}

double BasisSolver::residualRms(unsigned mask, const Wave& y, const std::array<double, kSlots>& c) const {
    // From the columns themselves, as the library's report has it.
    const Factor& f = factors_[mask];
    std::array<const double*, kSlots> a{};
    std::array<double, kSlots> cm{};
    for (std::int32_t j = 0; j < f.m; ++j) {
        const auto k = static_cast<std::size_t>(f.cols[static_cast<std::size_t>(j)]);
        a[static_cast<std::size_t>(j)] = basis_[k].data();
        cm[static_cast<std::size_t>(j)] = c[k];
    }
    double sum = 0.0;
    switch (f.m) {
        case 1:
            sum = residualSquares<1>(a, cm, y.data());
            break;
        case 2:
            sum = residualSquares<2>(a, cm, y.data());
            break;
        case 3:
            sum = residualSquares<3>(a, cm, y.data());
            break;
        default:
            sum = residualSquares<4>(a, cm, y.data());
            break;
    }
    return std::sqrt(sum / kFitRows);
}

namespace {

// The most negative of x[0..M-1], or -1 when none is below 0. Of values
// equally negative, the first: equal means equal to rounding, as two shares
// that are the same in exact arithmetic come out a few units of the last place
// apart. Taken over a subset's coefficients in the order of its columns, which
// are its slots in ascending order, it chooses the slot it chooses over all
// four (a slot outside the subset has 0, never a candidate).
template <std::int32_t M>
std::int32_t mostNegativeOf(const std::array<double, kSlots>& x) {
    std::int32_t drop = -1;
    double below = 0.0;  // what a later value must be under to take the place
    for (std::int32_t k = 0; k < M; ++k) {
        const double v = x[static_cast<std::size_t>(k)];
        if (!(v >= 0.0) && (drop < 0 || v < below)) {
            drop = k;
            below = v - kTie * std::fabs(v);
        }
    }
    return drop;
}

bool manySlots(unsigned mask) { return (mask & (mask - 1)) != 0; }

// A fit by a subset of M of the whole set's A slots: its projections z from
// the whole set's, as solve() takes them, and its coefficients x (both by the
// subset's columns; the entries past M are left as they are).
template <std::int32_t M, std::int32_t A, typename F>
void quickFit(const F& f, const std::array<double, kSlots>& zAll, std::array<double, kSlots>& z,
              std::array<double, kSlots>& x) {
    // Of the subsets, only the whole set has all A slots.
    if constexpr (M == A)
        z = zAll;
    else
        fromWholeSet<M, A>(f.inAll, zAll, z);
    backSubstitute<M>(f.r, z, x);
}

// Projections of the whole set at most this large (and each entry of a
// subset's inAll at most 2 in size: they are products of unit vectors) give
// every subset finite projections, so that no fit needs to look at its own.
constexpr double kSafeProjection = 1e300;

}  // namespace

PointFit BasisSolver::fit(const Wave& y, bool recordDrops) const {
    if (!allAtOnce_) return fitInTurn(y, recordDrops);
    switch (factors_[active_].m) {
        case 1: return fitFromWhole<1>(y, recordDrops);
        case 2: return fitFromWhole<2>(y, recordDrops);
        case 3: return fitFromWhole<3>(y, recordDrops);
        default: return fitFromWhole<4>(y, recordDrops);
    }
}

template <std::int32_t A>
PointFit BasisSolver::fitFromWhole(const Wave& y, bool recordDrops) const {
    std::array<double, kSlots> zAll{};
    const double yy = project<A>(q_[active_], y.data(), zAll.data());
    bool safe = true;
    for (std::size_t a = 0; a < A; ++a) safe = safe && std::fabs(zAll[a]) <= kSafeProjection;
    if (!safe) return fitInTurn(y, recordDrops);
    PointFit fit;
    fit.info = 1;
    unsigned in = active_;
    for (;;) {
        ++fit.fits;
        const Factor& f = factors_[in];
        // The subset's projections (taken from the whole set's as solve()
        // takes them) and its coefficients, by the subset's columns.
        std::array<double, kSlots> z, x;
        std::int32_t drop = -1;
        switch (f.m) {
            case 1:
                quickFit<1, A>(f, zAll, z, x);
                break;
            case 2:
                quickFit<2, A>(f, zAll, z, x);
                drop = mostNegativeOf<2>(x);
                break;
            case 3:
                quickFit<3, A>(f, zAll, z, x);
                drop = mostNegativeOf<3>(x);
                break;
            default:
                quickFit<4, A>(f, zAll, z, x);
                drop = mostNegativeOf<4>(x);
                break;
        }
        if (drop < 0) {
            // The fit kept: its error from |y|^2 less the squares of its
            // projections (only this fit needs them).
            double zz = 0.0;
            for (std::int32_t j = 0; j < f.m; ++j) zz += z[static_cast<std::size_t>(j)] * z[static_cast<std::size_t>(j)];
            for (std::int32_t j = 0; j < f.m; ++j)
                fit.C[static_cast<std::size_t>(f.cols[static_cast<std::size_t>(j)])] = x[static_cast<std::size_t>(j)];
            const double squares = yy - zz;
            fit.rms = std::isfinite(yy) && squares >= kCancellation * yy ? std::sqrt(squares / kFitRows)
                                                                       : residualRms(in, y, fit.C);
            for (auto& v : fit.C) v = v < 0.0 ? 0.0 : v;
            return fit;
        }
        const std::int32_t slot = f.cols[static_cast<std::size_t>(drop)];
        in &= ~(1u << slot);
        if (recordDrops) fit.dropped.push_back(slot);
    }
}

PointFit BasisSolver::fitInTurn(const Wave& y, bool recordDrops) const {
    PointFit fit;
    unsigned in = active_;
    Projections all;
    for (;;) {
        if (in == 0) {
            fit.info = -1;
            return fit;
        }
        ++fit.fits;
        double rms = 0.0;
        Explained explained;
        fit.info = solve(in, y, all, fit.C, rms, explained);
        if (fit.info != 1) {
            fit.C.fill(0.0);
            return fit;
        }
        const std::int32_t drop = manySlots(in) ? mostNegativeOf<kSlots>(fit.C) : -1;
        if (drop < 0) {
            // The fit kept: its error (that of the fit itself, before a single slot's
            // coefficient is clipped at 0).
            if (rms < 0.0) {
                const double squares = explained.yy - explained.zz;
                rms = std::isfinite(explained.yy) && squares >= kCancellation * explained.yy
                          ? std::sqrt(squares / kFitRows)
                          : residualRms(in, y, fit.C);
            }
            fit.rms = rms;
            for (auto& v : fit.C)
                if (v < 0.0) v = 0.0;
            return fit;
        }
        in &= ~(1u << drop);
        if (recordDrops) fit.dropped.push_back(drop);
    }
}

}  // namespace nnls
