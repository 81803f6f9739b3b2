// Pressure and flow plots from the side file.
#include "logfiles/presflow_plot.h"

#include <filesystem>

#include "core/number_text.h"
#include "logfiles/extra_plot.h"
#include "logfiles/log_naming.h"

namespace modFileIO {

namespace {

// Empties the data and the count together, so the loads below leave no extra plots behind, whether
// the import fails or succeeds.
void discardTemporaryPlots(Context& ctx) {
    ctx.arrays.gExtraPlotData.clear();
    ctx.arrays.gExtraPlotCount = 0;
}

}  // namespace

std::string PresFlowSidePath(const Context& ctx) {
    const std::string& raw = ctx.data.File_FullPath();
    const std::string ext = RawLogExtension(ctx.modes);
    // The length test comes first because the subtraction would wrap for a path shorter than the
    // extension.
    if (raw.size() < ext.size() || raw.compare(raw.size() - ext.size(), ext.size(), ext) != 0) return {};
    return raw.substr(0, raw.size() - ext.size()) + ".PresFlow.txt";
}

bool PresFlow_ImportSideFile(Context& ctx, PlotFileHooks& hooks) {
    auto& a = ctx.arrays;
    const std::string side = PresFlowSidePath(ctx);
    std::error_code ec;
    if (!ctx.data.PresFlow() || side.empty() || !std::filesystem::exists(side, ec) ||
        !a.gPresFlowTable.empty())
        return false;

    // The layout from the first line. A file that cannot be read is refused,
    // with its message, by the first plot load below.
    std::string first, why;
    if (ReadRegularFile(side, kMaxPlotTextBytes, first, why)) first = first.substr(0, first.find('\n'));
    if (!first.empty() && first.back() == '\r') first.pop_back();
    // Fields are tabs plus one: three tabs make 4, the older layout with one pressure; any other
    // count, even 1 from an empty line, takes the newer one.
    int fields = 1;
    for (char c : first) fields += c == '\t' ? 1 : 0;
    const bool older = fields == 4;

    struct Load {
        const char* cols;
        const char* title;
    };
    // The order matters: the copy below reads the loads back by row, so flow, loaded last, is row
    // 2 (older) or 3.
    const std::vector<Load> loads =
        older ? std::vector<Load>{{"1,2", "Pres (PSI)"}, {"1,3", "Flow (mL/m)"}}
              : std::vector<Load>{{"1,3", "PresU(PSIr)"}, {"1,4", "PresD(PSIa)"}, {"1,5", "Flow (mL/m)"}};
    bool firstLoad = true;
    for (const Load& l : loads) {
        hooks.wait(firstLoad ? 100 : 200);
        firstLoad = false;
        std::string file = side, cols = l.cols, title = l.title;
        bool hvc = false;
        if (!ExtraPlot_Load(ctx, hooks, file, cols, title, hvc)) {
            discardTemporaryPlots(ctx);
            return false;
        }
    }
    const std::int16_t flowColumn = older ? 2 : 3;
    // Taken while the temporary plots still exist; they are discarded at the end.
    const float total = TotalFlow_FromExtraPlot(ctx, flowColumn);

    const std::int32_t points = ctx.data.DataPoints() + 1;
    const float offset = ctx.data.Metric() ? kPresFlowOffsetM : kPresFlowOffsetFt;
    const auto& x = a.gExtraPlotData;
    // Given storage only after every load succeeded, since a non-empty table makes a later call
    // return early.
    a.gPresFlowTable.assign(5, points);
    // Stops at the shortest of the three: 100 log points and 80 side-file points fill k = 0 to 79.
    for (std::int32_t k = 0; k < points && k < x.pointCount() && k < a.gDataTable.pointCount(); ++k) {
        // Depth comes from the log's own table, matched by index: 10 ft becomes 10.708.
        a.gPresFlowTable(0, k) = a.gDataTable(core::kColDepth, k) + offset;
        a.gPresFlowTable(2, k) = x(1, k);
        a.gPresFlowTable(3, k) = older ? 0.0f : x(2, k);
        a.gPresFlowTable(4, k) = x(flowColumn, k);
    }
    // Scaled by 1000 for litres: 2500 shows as "2.500 L".
    ctx.hooks.showPresFlowFrames(true,
                                 core::formatNumber(static_cast<double>(total) / 1000.0, "#0.000") + " L");
    discardTemporaryPlots(ctx);
    return true;
}

}  // namespace modFileIO
