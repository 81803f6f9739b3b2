#pragma once
// The colour-filled log column: the signal against depth as thin horizontal
// bands from the base edge to the value, each in the colour interpolated
// between the two points around its depth, then the outline of the curve, the
// dashed reference-value line, the reference-depth marker and the trims of the
// column's surroundings in the paper colour.
#include "display/draw/plot_scale.h"
#include "display/draw/table_view.h"

#include <cstdint>
#include <vector>

namespace display {
class DrawLayer;
}

namespace output::page {

struct ColourColumnData {
    display::TableView table;                // column 0 depth, 1 signal, 2 GDI colour
    int32_t lastPoint = -1;                  // index of the last point
    const std::vector<bool>* pointCut = nullptr;  // may be null
    bool logarithmic = false;                // the value axis is logarithmic
};

struct ColourColumnOptions {
    // Depth of the paper-coloured trims above and below the column and width left of it.
    // The page's main column uses the full 3 and 6 units; the small callout strips a thin trim
    // so that nothing drawn before them around the strip is lost.
    float trimAbove = 3;
    float trimLeft = 6;
    float trimBelow = 3;
    // Search every step's point from the first point, even where depths are monotone.
    bool literalSearch = false;
};

// The colour f of the way from c0 to c1: red, green and blue each rounded half to even.
int32_t mixColour(int32_t c0, int32_t c1, double f);

// lineWidth -666 is replaced by -1 on a printer and 1 elsewhere, in the caller's variable.
// An empty depth or value window, or a column without height or width, draws nothing.
void DrawColorFilledCurve(display::DrawLayer& layer, const ColourColumnData& data, float top, float left,
                          float height, float width, display::PlotScale& scale, float referenceValue,
                          int32_t& lineWidth, bool keepAbove, bool rightToLeft, float referenceDepth,
                          float depthLineEnd, const ColourColumnOptions& options = {});

}  // namespace output::page
