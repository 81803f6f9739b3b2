/*
 * Turns a fit's result table into the inputs of a plot page. The slots loaded now are gathered in
 * slot order; plot number j then stands for the j-th loaded slot, while shares, colours, names and
 * callouts are still looked up by the slot's own number k. The caller gets the same list back to
 * match plots with slots.
 */
#include "analysis/nnls/nnls_page.h"

#include <algorithm>

#include "core/log_arrays.h"

namespace nnls {

std::vector<std::int32_t> PreparePage(const NNLSResults& results, const BasisSlots& slots,
                                      const std::array<std::int32_t, 6>& colours, core::LogArrays& arrays,
                                      float valueMin, float valueMax) {
    std::vector<std::int32_t> loaded;
    if (!results.hasResults() || results.ResultTable.itemCount() < 8) return loaded;
    for (std::int32_t k = 0; k < kSlots; ++k)
        if (slots.loaded(k)) loaded.push_back(k);
    const std::int32_t points = results.ResultTable.pointCount();
    const auto n = static_cast<std::int32_t>(loaded.size());
    // Column 0 is depth, followed by a share and colour pair per loaded slot. With A and C loaded
    // there are 5 columns, and C (j = 1, k = 2) takes its share from result column 5 into column
    // 3, its colour into column 4.
    arrays.gExtraPlotData.assign(2 * n + 1, points, 0.0f);
    for (std::int32_t p = 0; p < points; ++p) arrays.gExtraPlotData(0, p) = results.ResultTable(0, p);
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t k = loaded[static_cast<std::size_t>(j)];
        for (std::int32_t p = 0; p < points; ++p) {
            arrays.gExtraPlotData(2 * j + 1, p) = results.ResultTable(3 + k, p);
            arrays.gExtraPlotData(2 * j + 2, p) = static_cast<float>(colours[static_cast<std::size_t>(k)]);
        }
        const auto e = static_cast<std::size_t>(j);
        arrays.gExtraPlotTitle[e] = slots.name[static_cast<std::size_t>(k)];
        arrays.gExtraPlotMin[e] = valueMin;
        arrays.gExtraPlotMax[e] = valueMax;
        arrays.gExtraPlotColumn[e] = 2 * j + 1;
        arrays.gExtraPlotMultiCol[e] = true;
        arrays.gExtraPlotMunsell[e] = false;
        arrays.gExtraPlotFactor[e] = 1.0f;
        arrays.gExtraPlotDepthOffset[e] = 0.0f;
        // The basis waveform into callout slot k + 1.
        auto& cw = arrays.gCalloutWaves;
        // A callout table too short for this slot is left alone, and a narrower one gets the
        // leading samples.
        if (cw.pointCount() > k + 1) {
            const std::int32_t samples = std::min(cw.itemCount(), kBasisSamples);
            for (std::int32_t i = 0; i < samples; ++i)
                cw(i, k + 1) = static_cast<float>(slots.BasisWave[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)]);
        }
    }
    arrays.gExtraPlotCount = static_cast<std::int16_t>(n);
    return loaded;
}

}  // namespace nnls
