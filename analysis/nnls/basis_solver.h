#pragma once
// The least-squares fits of the basis-waveform analysis: a waveform (rows
// 0..kFitRows-1) as a mixture of a subset of the prepared basis waveforms.
// Every subset of the loaded slots is factored once per run (a thin QR of its
// columns), so a fit of a point is a few dot products and a triangular solve.
// A subset whose columns are (nearly) dependent, and a waveform the fast solve
// cannot take (values not finite), go to the general least-squares routine of
// the numerical library, which also settles every such case as before.

#include <array>
#include <cstdint>

#include "analysis/nnls/nnls.h"

namespace nnls {

class BasisSolver {
  public:
    BasisSolver(const std::array<Wave, kSlots>& basis, const std::array<bool, kSlots>& active);

    // The fit of one point: unweighted fits by the active slots, each time
    // leaving out the slot with the most negative coefficient, until none is
    // negative (a fit of one slot clips its coefficient at 0 instead).
    PointFit fit(const Wave& y) const;

  private:
    // One least-squares fit by the slots of `mask`: completion code (1 when
    // solved), coefficients by slot (0 outside the mask) and RMS error, or -1
    // for an error left to residualRms.
    std::int32_t solve(unsigned mask, const Wave& y, std::array<double, kSlots>& c, double& rms) const;
    double residualRms(unsigned mask, const Wave& y, const std::array<double, kSlots>& c) const;
    std::int32_t solveByLibrary(unsigned mask, const Wave& y, std::array<double, kSlots>& c, double& rms) const;

    struct Factor {
        bool fast = false;  // factored and well conditioned
        std::int32_t m = 0;
        std::array<std::int32_t, kSlots> cols{};
        std::array<std::array<double, kFitRows>, kSlots> q{};  // orthonormal columns
        std::array<std::array<double, kSlots>, kSlots> r{};    // upper triangle
    };
    std::array<Wave, kSlots> basis_;
    unsigned active_ = 0;
    std::array<Factor, 1u << kSlots> factors_{};
};

}  // namespace nnls
