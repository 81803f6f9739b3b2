#pragma once
// The two tools that fill a callout slot from typed depths: Plot Max (the
// strongest signal of the log or of a depth range) and Plot Range (one depth,
// or the mean of a depth range).
#include <string>

namespace display {

class Callouts;
class DepthCursor;
class DisplayHost;

struct PlotMaxInput {
    int slot = 0;
    bool chkRange = false;
    std::string min = "0", max = "0";  // txtRange(0), txtRange(1)
};

struct PlotRangeInput {
    int slot = 0;
    std::string min, max;  // txtPlotRange(0), txtPlotRange(1)
};

// "Plot" of Plot Max. Returns true when a slot was captured. No log table: nothing; no point
// with a positive signal in the range: a beep, the slot unchanged.
bool PlotMax(Callouts& callouts, DepthCursor& cursor, DisplayHost& host, const PlotMaxInput& in);
// "Plot" of Plot Range. Returns true when a slot was captured; a "Depth Min" of 0 (or no number)
// does nothing, and a depth search that picks nothing beeps and keeps the slot.
bool PlotRange(Callouts& callouts, DepthCursor& cursor, DisplayHost& host, const PlotRangeInput& in);

}  // namespace display
