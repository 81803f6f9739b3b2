#pragma once
// frmFVD, the main log window "Signal (%RE)": the form carrying the depth
// labels, its plot picture picPlot with the signal log, the cursor marks, and
// the handlers that pick, step, drag the cursor labels and open dropped logs.
#include "display/draw/plot_picture.h"
#include "display/plots/log_plot.h"
#include "display/windows/cursor_mark_widgets.h"

#include <QLabel>

#include <memory>

namespace core {
struct Modes;
}

namespace display {

class DepthCursor;
class DisplayHost;
class LogPlotHandlers;

// The plot picture of the log window: mouse, keys, label and file drops.
class FvdPlotPicture : public PlotPicture {
    Q_OBJECT
public:
    FvdPlotPicture(LogPlotHandlers& handlers, const core::Modes& modes, DisplayHost& host, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    LogPlotHandlers& handlers_;
    const core::Modes& modes_;
    DisplayHost& host_;
};

class frmFVD : public PlotPicture {
    Q_OBJECT
public:
    frmFVD(DepthCursor& cursor, LogPlotHandlers& handlers, const core::Modes& modes, DisplayHost& host,
           QWidget* parent = nullptr);

    PlotPicture& picPlot() { return *picPlot_; }
    PlotPane pane();
    QLabel& lblDepth() { return *lblDepth_; }
    CursorMarkWidgets& marks() { return *marks_; }
    // Shows the cursor's marks of this window.
    void showMarks();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startLabelDrag(int index);

    DepthCursor& cursor_;
    FvdPlotPicture* picPlot_ = nullptr;
    QLabel* lblDepth_ = nullptr;
    QLabel* imgBanner_ = nullptr;
    std::unique_ptr<CursorMarkWidgets> marks_;
};

}  // namespace display
