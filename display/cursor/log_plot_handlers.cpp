/*
 * Turns mouse and key events on the main log plot into depth cursor picks. A drag runs from
 * RangeStartY to CursorY; Shift with the movement keys builds a range from KeyRangeStartY and
 * finishes it through MouseUp when Shift is released. The mode that a finished pick ends with is
 * kept, and dropping a label picks again with it.
 */
#include "display/cursor/log_plot_handlers.h"

#include "core/ascii_text.h"
#include "core/modes.h"
#include "display/callouts/callouts.h"
#include "display/cursor/depth_cursor.h"

#include <algorithm>
#include <cctype>

namespace display {

namespace {

// Clears a busy flag when the handler ends.
struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
};

}  // namespace

bool acceptsLogDrop(const std::vector<std::string>& files) {
    return !files.empty() &&
           (core::asciiEndsWithNoCase(files[0], "lif.raw.bin") || core::asciiEndsWithNoCase(files[0], "fvd"));
}

std::string droppedLogFile(const std::vector<std::string>& files) {
    for (const std::string& f : files)
        if (core::asciiEndsWithNoCase(f, "lif.raw.bin") || core::asciiEndsWithNoCase(f, "fvd") ||
            core::asciiEndsWithNoCase(f, "clr.raw.bin"))
            return f;
    return {};
}

void LogPlotHandlers::MouseDown(int /*shift*/, float y) { RangeStartY = y; }

void LogPlotHandlers::MouseMove(int /*shift*/, float y) {
    CursorY = y;
    int mode = 0;
    cursor_.PlotMouse_Pick(CursorY, CursorY, mode, true, true);
}

void LogPlotHandlers::MouseUp(int shift, float y) {
    if (shift == kCtrlState) {
        cursor_.Crosshair_HideAll();
        return;
    }
    // kKeepCursorY means the keyboard has already placed CursorY.
    if (y != kKeepCursorY) CursorY = y;
    float start = KeyRangeHeld ? KeyRangeStartY : RangeStartY;
    // Dragging up from 900 to 400 without a modifier picks at 400 alone. With Shift the ends are
    // swapped, so the range runs downwards from 400 to 900.
    if (shift == 0 && CursorY < start)
        start = CursorY;
    else if (CursorY < start)
        std::swap(start, CursorY);
    RangeStartY = start;
    int mode = shift;
    cursor_.PlotMouse_Pick(RangeStartY, CursorY, mode, false, false);
    // The cursor sets the mode to 0 when the range was too narrow to average, so this can differ
    // from shift.
    LastPickMode = mode;
}

float LogPlotHandlers::stepY(int keyCode) const {
    float y = CursorY;
    switch (keyCode) {
        case kKeyUp: y -= 50; break;
        case kKeyDown: y += 50; break;
        case kKeyPageUp: y -= 1000; break;
        default: y += 1000; break;
    }
    const float height = static_cast<float>(cursor_.marks[kMarkFVD].plotHeight);
    // Steps stop at the plot's edges: 30 less 50 gives 0. The inner max keeps the upper bound from
    // falling below the lower one, which clamp requires.
    return std::clamp(y, 0.0f, std::max(0.0f, height));
}

void LogPlotHandlers::KeyDown(int keyCode, int /*shift*/) {
    // A key event that arrives while another is being handled is dropped. KeyUp has its own flag,
    // so the two don't block each other.
    if (PickBusy[0]) return;
    Busy busy(PickBusy[0]);
    if (keyCode == kKeyAlt) {
        AltStep = true;
    } else if (keyCode == kKeyShift) {
        // Key repeat sends Shift again while it is held; the range start must stay where the first
        // press put it.
        if (!KeyRangeHeld) {
            KeyRangeHeld = true;
            KeyRangeStartY = CursorY;
        }
    } else if (keyCode == kKeyUp || keyCode == kKeyDown || keyCode == kKeyPageUp || keyCode == kKeyPageDown) {
        KeyMoved = true;
        if ((keyCode == kKeyUp || keyCode == kKeyDown) && AltStep) {
            // Alt steps by stored points, not by plot distance. CursorY then follows the new
            // point, so later moves start from there.
            int32_t first = keyCode == kKeyUp ? -1 : 1, last = 0;
            int mode = 0;
            cursor_.Cursor_ShowIndex(first, last, mode, false, false, false, true);
            if (cursor_.hasTable())
                CursorY = static_cast<float>(cursor_.yOfDepth(cursor_.depth(last), cursor_.marks[kMarkFVD].plotHeight));
        } else {
            CursorY = stepY(keyCode);
            RangeStartY = KeyRangeStartY;
            if (!modes_.gContinuousDepth) MouseMove(0, CursorY);
        }
    }
}

void LogPlotHandlers::KeyUp(int keyCode, int shift) {
    if (PickBusy[1]) return;
    Busy busy(PickBusy[1]);
    if (keyCode == kKeyShift) {
        // Must come before KeyRangeHeld is cleared, because MouseUp takes the range start from
        // KeyRangeStartY just while that flag is set.
        if (KeyMoved) MouseUp(kShiftState, CursorY);
        KeyRangeHeld = false;
        KeyMoved = false;
    } else if (keyCode == kKeyAlt) {
        AltStep = false;
    } else if (callouts_.captureKey(keyCode, shift, true)) {
    } else if (keyCode == kKeyUp || keyCode == kKeyDown || keyCode == kKeyPageUp || keyCode == kKeyPageDown) {
        // The range is picked once, when Shift is released.
        if (KeyRangeHeld) {
            KeyMoved = true;
            return;
        }
        if ((keyCode == kKeyUp || keyCode == kKeyDown) && AltStep) return;
        CursorY = stepY(keyCode);
        RangeStartY = KeyRangeStartY;
        if (modes_.gContinuousDepth) {
            if (keyCode == kKeyUp || keyCode == kKeyDown) {
                int32_t first = keyCode == kKeyUp ? -1 : 1, last = 0;
                int mode = 0;
                cursor_.Cursor_ShowIndex(first, last, mode, false, false, false, true);
            }
        } else {
            MouseUp(0, kKeepCursorY);
        }
        KeyMoved = false;
    }
}

void LogPlotHandlers::labelDropped(int index, float y) {
    if (index == 0)
        RangeStartY = y;
    else
        CursorY = y;
    // An averaged range has to run downwards, so a label dropped past the other one swaps the
    // ends.
    if (LastPickMode == 1 && RangeStartY > CursorY) std::swap(RangeStartY, CursorY);
    int mode = LastPickMode;
    cursor_.PlotMouse_Pick(RangeStartY, CursorY, mode, false, false);
}

}  // namespace display
