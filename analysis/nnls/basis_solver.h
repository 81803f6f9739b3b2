#pragma once
// The least-squares fits of the basis-waveform analysis: a waveform (rows
// 0..kFitRows-1) as a mixture of a subset of the prepared basis waveforms.
// Every subset of the loaded slots is factored once per run (a thin QR of its
// columns), so a fit of a point is one pass over the waveform for |y|^2 and
// its projections on the orthonormal columns of the loaded slots, a
// triangular solve per subset tried (a subset's projections follow from those
// of the whole set by a small product), and the residual of the fit that is
// kept from |y|^2 less the squares of its projections (with a pass over the
// rows only where the two nearly cancel). A subset whose columns are (nearly)
// dependent, and a waveform the fast solve cannot take (values not finite), go
// to the general least-squares routine of the numerical library, which also
// settles every such case as before.

#include <array>
#include <cstdint>

#include "analysis/nnls/nnls.h"

namespace nnls {

class BasisSolver {
  public:
    BasisSolver(const std::array<Wave, kSlots>& basis, const std::array<bool, kSlots>& active);

    // The fit of one point: unweighted fits by the active slots, each time
    // leaving out the slot with the most negative coefficient, until none is
    // negative (a fit of one slot clips its coefficient at 0 instead). The
    // slots left out are listed in `dropped` only when recordDrops is set.
    PointFit fit(const Wave& y, bool recordDrops = true) const;

    // The same fit by the general path: each least-squares fit through
    // solve(), which also takes dependent columns and values the quick path
    // cannot. Where fit() takes the quick path, its results are these to the
    // last bit.
    PointFit fitInTurn(const Wave& y, bool recordDrops = true) const;

    // Columns of rows 0..kFitRows-1, each starting on a cache line (the row
    // after them is 0).
    using Columns = std::array<std::array<double, kBasisSamples>, kSlots>;

  private:
    // The small part of a subset's factors (the orthonormal columns are in
    // q_): what every fit of a point reads, kept together.
    struct Factor {
        bool fast = false;  // factored and well conditioned
        std::int32_t m = 0;
        std::array<std::int32_t, kSlots> cols{};
        std::array<std::array<double, kSlots>, kSlots> r{};    // upper triangle
        // A subset of a well-conditioned whole set: its columns in terms of
        // the whole set's, inAll[j][a] = q_j . q_a of the whole set.
        bool fromAll = false;
        std::array<std::array<double, kSlots>, kSlots> inAll{};
    };
    // The projections of the waveform being fitted on the whole set's columns,
    // once they are known.
    struct Projections {
        bool known = false;
        std::int32_t m = 0;
        std::array<double, kSlots> z{};
        double yy = 0.0;  // y . y
    };
    // What a fast fit leaves for its error: y . y and the sum of squares of the
    // waveform's projections on the fit's orthonormal columns.
    struct Explained {
        double yy = 0.0;
        double zz = 0.0;
    };

    // The quick path of fit() for a whole set of A slots: the fits in turn
    // with every subset's projections from the whole set's, no fit looking at
    // its own or computing its error until it is the one kept.
    template <std::int32_t A>
    PointFit fitFromWhole(const Wave& y, bool recordDrops) const;
    // One least-squares fit by the slots of `mask`: completion code (1 when
    // solved), coefficients by slot (0 outside the mask) and RMS error, or -1
    // for an error still to be had from `explained` (or residualRms). The fit
    // of the whole set records its projections in `all`; a subset's fit takes
    // its own from them.
    std::int32_t solve(unsigned mask, const Wave& y, Projections& all, std::array<double, kSlots>& c,
                       double& rms, Explained& explained) const;
    double residualRms(unsigned mask, const Wave& y, const std::array<double, kSlots>& c) const;
    std::int32_t solveByLibrary(unsigned mask, const Wave& y, std::array<double, kSlots>& c,
                                double& rms) const;

    std::array<Wave, kSlots> basis_;
    unsigned active_ = 0;
    // fit() takes the quick path: the whole set and every subset of it are
    // well conditioned, and each subset's projections follow from the whole
    // set's.
    bool allAtOnce_ = false;
    std::array<Factor, 1u << kSlots> factors_{};
    alignas(64) std::array<Columns, 1u << kSlots> q_{};  // each subset's orthonormal columns
};

}  // namespace nnls
