#pragma once
// The cursor marks of one plot window: value labels (lblXY), the frames around
// them (sqXY) and the horizontal lines (lineXY), index 0 the range top and 1
// the point (2 and 3 the second trace of the scatter and fluorescence window).
// Positions are twips on the window's plot picture; the window shows them.
#include <array>
#include <string>

namespace display {

// The windows that carry the marks.
enum MarkWindow : int {
    kMarkFVD = 0,
    kMarkRate = 1,
    kMarkScatter = 2,
    kMarkFluor = 3,
    kMarkScatterFluor = 4,
    kMarkCond = 5,
};
inline constexpr int kMarkWindows = 6;

struct CursorMark {
    bool labelVisible = false;
    bool frameVisible = false;
    bool lineVisible = false;
    std::string text;
    double labelLeft = 0, labelTop = 0, labelWidth = 1000, labelHeight = 210;
    double frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;
    double lineX1 = 0, lineX2 = 0, lineY = 0;
};

struct CursorMarks {
    std::array<CursorMark, 4> mark{};
    // The plot picture's scale height (twips) and the length of the lines (the main window's
    // width); a window whose height is 0 is not shown and gets no marks.
    double plotHeight = 0;
    double lineLength = 0;
    double twipsPerPixel = 15;
    // Bumped at every change, so a window redraws only what changed.
    unsigned revision = 0;
};

}  // namespace display
