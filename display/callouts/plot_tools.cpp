/*
 * Turns typed depths into a cursor pick and then captures that pick into a callout slot. The
 * cursor has to move before the capture, and a search that finds nothing beeps and returns ahead
 * of both.
 */
#include "display/callouts/plot_tools.h"

#include "core/number_text.h"
#include "display/callouts/callouts.h"
#include "display/cursor/depth_cursor.h"

namespace display {

bool PlotMax(Callouts& callouts, DepthCursor& cursor, DisplayHost& host, const PlotMaxInput& in) {
    if (!cursor.hasTable()) return false;
    float top = -999.0f, bottom = 999999.0f;
    if (in.chkRange) {
        top = core::modTools::TextBoxToSingle(in.min);
        bottom = core::modTools::TextBoxToSingle(in.max);
    }
    const int32_t row = strongestPoint(cursor.table(), cursor.lastPoint(), top, bottom);
    if (row < 0) {
        host.beep();
        return false;
    }
    cursor.showIndex(row, row, false);
    int shift = 0;
    callouts.Callout_Capture(in.slot, shift);
    host.focusLogPlot();
    return true;
}

bool PlotRange(Callouts& callouts, DepthCursor& cursor, DisplayHost& host, const PlotRangeInput& in) {
    const float dMin = core::modTools::TextBoxToSingle(in.min);
    float dMax = core::modTools::TextBoxToSingle(in.max);
    if (dMax == 0) dMax = dMin;
    if (dMin == 0) return false;
    // Both ends are searched 0.001 shallower, so a point stored at the typed depth itself is
    // picked: 12.5 searches from 12.499. With equal ends the cursor shows one point, although mode
    // 1 asks for a mean.
    float top = dMin - 0.001f, bottom = dMax - 0.001f, offset = 0;
    int mode = 1;
    if (!cursor.Cursor_GoToDepth(top, bottom, mode, false, false, offset, false)) {
        host.beep();
        return false;
    }
    int shift = 0;
    callouts.Callout_Capture(in.slot, shift);
    host.focusLogPlot();
    return true;
}

}  // namespace display
