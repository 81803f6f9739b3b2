#pragma once
// The frame around the plot of the string-pot check and of the pore-pressure
// test: a picture holding the plot picture, cleared in the window's button
// colour and labelled with the value axis at the left and the time axis below.

#include <cstdint>

#include "display/draw/draw_layer.h"

namespace display {
class PlotPicture;
}

namespace app {

// One axis of the frame: its value range and the number of labelled divisions.
struct FrameAxis {
    float min = 0;
    float max = 0;
    int intervals = 4;
};

// Clears `frame` in `back` (a GDI colour) and draws both axes' tick labels around `plot`, a child
// of `frame`, then shows the frame. The layer's target is the frame afterwards.
void DrawPlotFrame(display::DrawLayer& layer, display::PlotPicture& frame, const display::PlotPicture& plot,
                   std::int32_t back, FrameAxis vertical, FrameAxis horizontal);

}  // namespace app
