#pragma once
// Extra plots: columns of outside data read from delimited text files of
// values by depth, aligned to the log's first depth and resampled to its
// points, drawn beside the log. Up to ten slots; a plot the user loads is
// linked in the plot-scheme file (section "ExtraPlots") and loaded again
// whenever the log is opened. A Munsell load reads hue, value and chroma as
// three plots.
//
// A new link is numbered above the highest link number already in the file,
// so no existing link is overwritten.

#include <cstdint>
#include <string>
#include <vector>

#include "core/point_table.h"
#include "logfiles/file_io.h"
#include "logfiles/plot_scheme.h"

namespace modFileIO {

// The links of the open log: element 0 of each list is empty, entries 1..count follow.
struct ExtraPlotLinks {
    std::int16_t count = 0;
    std::vector<std::string> files{""}, cols{""}, titles{""}, hvcs{""};
};

// The hue value of a Munsell hue text ("7.5YR" gives 52.5). A family that is
// none of the ten counts with offset 0.
float MunsellHue(const std::string& hue);

// Reads a text file into table(column, row): column 0 the depths, 1 the
// values, 2 the second values or the Munsell values, 3 the Munsell chromas.
// With an empty file (interactive) the open dialog and the external-data
// window ask for the file and settings and fill file, cols, title and hvc.
// 1 on success, 2 on failure.
int ExtraPlot_ParseText(Context& ctx, PlotFileHooks& hooks, core::PointTable<float>& table, std::string& file,
                        std::string& cols, std::string& title, bool& hvc);

// Loads one plot (three for hvc) into the next slots. With an empty file the
// user chooses and the plot is linked; with a given file nothing is asked and
// nothing is linked. False (after a beep) when nothing was loaded.
bool ExtraPlot_Load(Context& ctx, PlotFileHooks& hooks, std::string& file, std::string& cols,
                    std::string& title, bool& hvc);

// Writes the four link keys of number n (creating the plot-scheme file with a
// quiet scheme first when it does not exist). False when no log names the file,
// or, after a message saying why, when the file did not take them.
bool ExtraPlot_Save(Context& ctx, std::int16_t n, const std::string& file, const std::string& cols,
                    const std::string& title, bool hvc);
// The number for a new link: above the highest in the file, and at least the slot count.
std::int16_t ExtraPlot_NextLinkNumber(Context& ctx);

ExtraPlotLinks ExtraPlot_Enumerate(Context& ctx);

// Removes every link of the open log after confirmation (unless quiet) and empties the slots.
void ExtraPlot_ClearAll(Context& ctx, bool quiet);
// Empties the slots (the depth offsets keep their values).
void ExtraPlot_Reset(Context& ctx);

}  // namespace modFileIO
