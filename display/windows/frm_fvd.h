#pragma once
// frmFVD, the main log window "Signal (%RE)": the form carrying the depth
// labels, its plot picture picPlot with the signal log, the cursor marks, and
// the handlers that pick, step, drag the cursor labels and open dropped logs.
#include "display/draw/plot_picture.h"
#include "display/plots/log_plot.h"
#include "display/windows/cursor_mark_widgets.h"

#include <QDrag>
#include <QLabel>

#include <functional>
#include <memory>
#include <set>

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
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    LogPlotHandlers& handlers_;
    const core::Modes& modes_;
    DisplayHost& host_;
    // Keys pressed on the plot and not yet let go: a release whose press went elsewhere (the Enter
    // that closed a message box) is not the operator's key on the plot.
    std::set<int> pressed_;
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
    // Runs the drag of the point label once it leaves the window (by default QDrag::exec): the label
    // travels on as the waves icon and can be dropped on a callout.
    std::function<void(QDrag&)> runDrag;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startLabelDrag(int index);
    // A label is dragged inside the window by the mouse alone: released over the plot it moves that
    // end of the pick. Leaving the window ends the range-top label's drag at once; the point label
    // goes on as a drag between windows.
    void labelMouse(int index, QEvent* event);

    DepthCursor& cursor_;
    LogPlotHandlers& handlers_;
    int labelDrag_ = -1;
    FvdPlotPicture* picPlot_ = nullptr;
    QLabel* lblDepth_ = nullptr;
    QLabel* imgBanner_ = nullptr;
    std::unique_ptr<CursorMarkWidgets> marks_;
};

}  // namespace display
