#pragma once
// The mouse, key and drop handlers of the main log plot (frmFVD.picPlot):
// tracking picks while the button is held, a point or a Shift-averaged range
// on release, arrow and page keys that move the cursor, Alt steps of one data
// point, the callout keys, label drops and dropped log files.
#include <string>
#include <vector>

namespace core {
struct Modes;
}

namespace display {

class Callouts;
class DepthCursor;

// Key codes and shift states as the handlers receive them.
enum PlotKey : int {
    kKeyEnter = 13,
    kKeyShift = 16,
    kKeyAlt = 18,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyUp = 38,
    kKeyDown = 40,
};
inline constexpr int kShiftState = 1, kCtrlState = 2, kAltState = 4;
// MouseUp's y when the keyboard keeps the cursor where it is.
inline constexpr float kKeepCursorY = -666.0f;

// Whether a file may be dropped (the first name must end in "lif.raw.bin" or "fvd"), and which
// file of a drop is opened ("" for none).
bool acceptsLogDrop(const std::vector<std::string>& files);
std::string droppedLogFile(const std::vector<std::string>& files);

class LogPlotHandlers {
public:
    LogPlotHandlers(DepthCursor& cursor, Callouts& callouts, const core::Modes& modes)
        : cursor_(cursor), callouts_(callouts), modes_(modes) {}

    float RangeStartY = 0;
    float CursorY = 0;
    int LastPickMode = 0;
    bool KeyRangeHeld = false;
    float KeyRangeStartY = 0;
    bool AltStep = false;
    bool KeyMoved = false;
    bool PickBusy[2] = {false, false};

    // Left button only (the window passes nothing else). shift: 1 Shift, 2 Ctrl, 4 Alt.
    void MouseDown(int shift, float y);
    void MouseMove(int shift, float y);
    void MouseUp(int shift, float y);
    void KeyDown(int keyCode, int shift);
    void KeyUp(int keyCode, int shift);
    // A cursor label dropped on the plot (index 0 the range top, 1 the point).
    void labelDropped(int index, float y);

private:
    float stepY(int keyCode) const;

    DepthCursor& cursor_;
    Callouts& callouts_;
    const core::Modes& modes_;
};

}  // namespace display
