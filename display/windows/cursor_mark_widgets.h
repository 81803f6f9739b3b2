#pragma once
// The cursor marks of one plot window as widgets over its plot picture(s):
// labels lblXY, one-pixel frames sqXY and lines lineXY, indices 0 to 3 (2 and 3
// on the second picture of the scatter and fluorescence window).
#include "display/cursor/cursor_marks.h"

#include <QFrame>
#include <QLabel>

#include <array>

namespace display {

class CursorMarkWidgets {
public:
    // pictures: the picture of marks 0 and 1, and of marks 2 and 3 (may be the same).
    CursorMarkWidgets(QWidget* first, QWidget* second);

    // Shows the marks as the model places them (twips on the picture).
    void apply(const CursorMarks& marks);
    QLabel* lblXY(int i) const { return labels_[static_cast<size_t>(i)]; }
    QFrame* sqXY(int i) const { return frames_[static_cast<size_t>(i)]; }
    QFrame* lineXY(int i) const { return lines_[static_cast<size_t>(i)]; }

private:
    std::array<QLabel*, 4> labels_{};
    std::array<QFrame*, 4> frames_{};
    std::array<QFrame*, 4> lines_{};
};

}  // namespace display
