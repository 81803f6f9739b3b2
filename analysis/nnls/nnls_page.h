#pragma once
// The inputs of the NNLS result page: one extra plot per loaded basis slot
// (its share against depth, in the slot's key colour) and the basis waveforms
// in the callout slots 1..4 of the log.

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/nnls/nnls.h"

namespace core {
struct LogArrays;
}

namespace nnls {

// Fills the extra plots of arrays from results (rows sized by the slots that
// are loaded now, never beyond the result table) and copies the waveform of
// every loaded slot into callout slot k + 1 (as far as the callout table
// reaches). Returns the loaded slots in order; nothing is changed, and the
// list is empty, when there is no result table.
std::vector<std::int32_t> PreparePage(const NNLSResults& results, const BasisSlots& slots,
                                      const std::array<std::int32_t, 6>& colours, core::LogArrays& arrays,
                                      float valueMin, float valueMax);

// The note of callout 0 on the page.
inline constexpr const char* kPageNote =
    "LIF Advanced Analysis by\r\nNon-Negative Least Squares\r\n\r\nError(RMS) shown as grey line";

}  // namespace nnls
