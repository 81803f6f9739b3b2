/*
 * Frames a plot picture with tick labels for a value axis and a time axis, both described by one
 * axis specification that is changed between the two draws.
 */
#include "app/field_checks/plot_frame.h"

#include "display/draw/axis.h"
#include "display/draw/canvas.h"
#include "display/draw/plot_picture.h"

namespace app {

void DrawPlotFrame(display::DrawLayer& layer, display::PlotPicture& frame, const display::PlotPicture& plot,
                   std::int32_t back, FrameAxis vertical, FrameAxis horizontal) {
    display::Canvas& canvas = frame.canvas();
    canvas.setBackColor(back);
    layer.SetTargetAndClear(canvas);
    display::AxisSpec a;
    a.minorTicks = false;
    a.labelSize = 8;
    // The plot is a child of the frame, so its position is already in the frame's own coordinates;
    // only pixels need turning into twips.
    a.top = static_cast<float>(plot.y() * display::kTwipsPerPixel);
    a.left = static_cast<float>(plot.x() * display::kTwipsPerPixel);
    a.height = static_cast<float>(plot.height() * display::kTwipsPerPixel);
    a.width = static_cast<float>(plot.width() * display::kTwipsPerPixel);
    a.orientation = display::AxisOrientation::VerticalUp;
    a.intervals = vertical.intervals;
    display::DrawAxisLabels(layer, a, vertical.min, vertical.max);
    // The rectangle stays as set for the vertical axis.
    a.orientation = display::AxisOrientation::Horizontal;
    a.intervals = horizontal.intervals;
    display::DrawAxisLabels(layer, a, horizontal.min, horizontal.max);
    canvas.refresh();
}

}  // namespace app
