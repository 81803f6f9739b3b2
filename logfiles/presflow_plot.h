#pragma once
// Pressure and flow of a log whose raw file says it carries them but holds no
// such table: read from the side file "<log>.PresFlow.txt" through the
// extra-plot loader, copied into gPresFlowTable, total flow shown.

#include <string>

#include "logfiles/file_io.h"
#include "logfiles/plot_scheme.h"

namespace modFileIO {

// "<raw log path less the mode's raw extension>.PresFlow.txt" ("" without a raw log path).
std::string PresFlowSidePath(const Context& ctx);

// Depth offset of the pressure and flow table: 0.708 ft (0.708 / 3.28084 m).
inline constexpr float kPresFlowOffsetFt = 0.708f;
inline constexpr float kPresFlowOffsetM = 0.2157984f;

// Imports the side file when the record says PresFlow, the file exists and
// gPresFlowTable has no storage. True when the table was filled. A load that
// fails stops the import: the table stays without storage, no total is shown,
// the temporary plots are discarded.
bool PresFlow_ImportSideFile(Context& ctx, PlotFileHooks& hooks);

}  // namespace modFileIO
