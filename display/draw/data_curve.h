#pragma once
// The depth-log column plotter: one value column of a log table against its
// depth column, filled from the left edge to the curve, drawn segment by
// segment in device pixels.
#include "display/draw/plot_scale.h"
#include "display/draw/table_view.h"

#include <cstdint>
#include <span>

namespace display {

class DrawLayer;

struct CurveArgs {
    int depthColumn = 0;
    int valueColumn = 1;
    int colourColumn = 2;
    bool perPointColours = false;
    float top = 0, left = 0, height = 0, width = 0;
    int32_t lineColour = 0;  // written: white on an inverse page
    float depthOffset = 0;
    bool points = false;
    int32_t markWidth = 0;  // with points: the dot's diameter in device pixels; 0 = twice the curve width
    bool noLine = false;
    bool dotted = false;
    bool colourBand = false;
    bool logarithmic = false;
    bool mirrored = false;
    int32_t lineWidth = 0;  // written: raised to 2 when smaller
    bool noFill = false;
    int32_t fillColour = -1;  // -1: white
    // Find the first and last rows by a linear search even where the depths are monotone.
    bool linearRowSearch = false;
};

// What the plotter needs of the log besides the table.
struct CurveLog {
    int32_t dataPoints = 0;              // index of the last stored point
    std::span<const uint8_t> pointCut;   // cut points of the signal column (may be empty)
};

struct RowRange {
    int first = 1;
    int last = 0;
};

// The rows the walk visits: the first row at or below the top (row 1 when it is row 0 or when no
// row qualifies) and the last row not below the bottom that holds a point (depth not 0), limited to
// the log's last point. Monotone depths are searched by bisection with the same result.
RowRange curveRows(const TableView& table, int depthColumn, float top, float bottom, int32_t dataPoints,
                   bool linear = false);

void DrawDataCurve(DrawLayer& layer, const TableView& table, const CurveLog& log, PlotScale& scale, CurveArgs& args);

}  // namespace display
