#pragma once
// The loaded log turned into a Dravlin log in memory: scatter, fluorescence and its
// colours beside the signal (columns 4 to 6), with their maxima in the log record,
// the secondary plots offered again for that mode and "Sctr & Fluor" chosen.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/application.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/point_table.h"
#include "display/plots/secondary_plots.h"

namespace apptest {

inline void makeDravlin(app::Application& ryn) {
    auto& table = ryn.hub().arrays.gDataTable;
    core::PointTable<float> wider(std::max<std::int32_t>(7, table.itemCount()), table.pointCount());
    float scatterMax = 0, fluorMax = 0;
    for (std::int32_t p = 0; p < table.pointCount(); ++p) {
        for (std::int32_t i = 0; i < table.itemCount(); ++i) wider(i, p) = table(i, p);
        const float scatter = 95.0f + 10.0f * std::sin(static_cast<float>(p) * 0.02f);
        const float fluor = 3.0f + 40.0f * std::exp(-std::pow((static_cast<float>(p) - 60.0f) / 15.0f, 2.0f));
        wider(4, p) = scatter;
        wider(5, p) = fluor;
        wider(6, p) = static_cast<float>(0x80C0E0);
        scatterMax = std::max(scatterMax, scatter);
        fluorMax = std::max(fluorMax, fluor);
    }
    table = std::move(wider);
    auto& data = ryn.hub().cData();
    data.Scatter_Max(scatterMax);
    data.Fluor_Max(fluorMax);
    ryn.hub().modes.gProcessMode = core::kProcessDravlin;
    ryn.secondaryPlots().SecondaryPlots_Init();
    std::int32_t choice = display::kScatterFluorWindow;
    ryn.secondaryPlots().SecondaryPlot_Select(choice);
}

}  // namespace apptest
