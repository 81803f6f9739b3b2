#pragma once
// A picture box on screen: a widget that shows its canvas. Drawing goes into the
// canvas (which keeps the picture, as an auto-redrawn picture box does) and the
// widget repaints from it; resizing the widget resizes the canvas. The canvas
// holds the picture at the screen's resolution (its device pixel ratio), so a
// plot is as sharp as the text beside it on a screen at 125 %, 150 % or 200 %.
#include "display/draw/canvas.h"

#include <QWidget>

namespace display {

class PlotPicture : public QWidget {
    Q_OBJECT
public:
    explicit PlotPicture(QWidget* parent = nullptr, SurfaceKind kind = SurfaceKind::Picture);

    Canvas& canvas() { return canvas_; }

signals:
    // The canvas was resized with the widget (its picture is then blank).
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    Canvas canvas_;
};

}  // namespace display
