/*
 * Forwards the scheme reader's calls to the callouts, the cursor and the waveform view, adapting
 * only the arguments.
 */
#include "display/callouts/callout_scheme_hooks.h"

#include "display/callouts/callouts.h"
#include "display/cursor/depth_cursor.h"
#include "display/cursor/wave_view.h"

namespace display {

void CalloutSchemeHooks::Callouts_Clear(int mode) { callouts_.Callouts_Clear(mode); }

void CalloutSchemeHooks::Wave_PlotREorBlank(int index) { waveView_.Wave_PlotREorBlank(index); }

void CalloutSchemeHooks::Wave_PlotColorRef(int index) { waveView_.Wave_PlotColorRef(index); }

void CalloutSchemeHooks::Cursor_ShowIndex(std::int16_t first, std::int16_t last, int rangeFlag) {
    // A flag other than exactly 1 selects a single point, not a range.
    cursor_.showIndex(first, last, rangeFlag == 1);
}

void CalloutSchemeHooks::Cursor_GoToDepth(float top, float bottom, int rangeFlag) {
    int mode = rangeFlag;
    float offset = 0;
    cursor_.Cursor_GoToDepth(top, bottom, mode, false, false, offset, false);
}

void CalloutSchemeHooks::Callout_Capture(int slot, int mode) {
    // Callout_Capture takes its shift by reference and may zero it; with this local the change
    // ends here.
    int shift = mode;
    callouts_.Callout_Capture(slot, shift);
}

void CalloutSchemeHooks::Callout_SetCaption(int slot) { callouts_.Callout_SetCaption(slot); }

}  // namespace display
