#pragma once
// A secondary plot window (frmRate, frmScatter, frmFluor, frmScatter_Fluor,
// frmCond): the form, on which the axis labels are drawn, with its plot
// picture(s) and the drop-down chooser at its right edge. The rate window also
// has the choice between the rate and the pressure and flow curves.
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "display/draw/plot_picture.h"
#include "display/plots/log_plot.h"
#include "display/plots/secondary_plots.h"
#include "display/windows/cursor_mark_widgets.h"

namespace core {
class Settings;
}

namespace display {

class SecondaryPlotWindow : public PlotPicture {
    Q_OBJECT
  public:
    // own: the window's number (SecondaryWindow). The rate window binds its options to the
    // settings section "Rate".
    SecondaryPlotWindow(int own, SecondaryPlots& plots, core::Settings& settings, QWidget* parent = nullptr);

    int own() const { return own_; }
    // picPlot (picPlot(0) and picPlot(1) for the scatter and fluorescence window).
    PlotPicture& picPlot(int index = 0) { return *pictures_.at(static_cast<size_t>(index)); }
    PlotPane pane(int index = 0);
    // Shows the chooser state of the model (after any change of it).
    void syncFromModel();
    // Places the arrows and the list at the right edge, list closed.
    void placeArrow();
    // The depth cursor's marks over the plot picture(s).
    CursorMarkWidgets& marks() { return *marks_; }
    void showMarks(const CursorMarks& marks) { marks_->apply(marks); }
    // The cursor's marks of this window: each resize writes the plot height and line length
    // into them, so a pick places the marks here as on the main log.
    void setCursorMarks(CursorMarks* marks);
    // The rate window's pressure and flow frames (the options and the total flow), shown or
    // hidden together, with the total-flow text ("0.000 L" at load). Other windows: nothing.
    void showPresFlowFrames(bool show, const std::string& totalFlowCaption);
    // The same, the total-flow text kept.
    void showPresFlowFrames(bool show);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void updateMarkGeometry();
    // The rate window's options, heading and total flow, sized from their fonts.
    void placeRateControls();
    // An open chooser closes when the operator clicks anywhere else or moves the focus away.
    void watchOpenList();
    void closeList();
    // A press on the open list or on an arrow (receiver: the widget or top-level window it is delivered to).
    bool pressOnChooser(QObject* receiver, const QPointF& globalPos) const;
    // The list's size in pixels for its entries in the list's font: every text whole, no scroll bars.
    QSize listSize() const;

    int own_;
    CursorMarks* cursorMarks_ = nullptr;
    bool watching_ = false;
    SecondaryPlots& plots_;
    core::Settings& settings_;
    std::vector<PlotPicture*> pictures_;
    std::array<QToolButton*, 2> imgArrow_{};
    QListWidget* lstSecondaryPlot_ = nullptr;
    std::array<QRadioButton*, 4> optSecondaryPlot_{};
    QLabel* lblBanner_ = nullptr;
    QFrame* fraPresFlow_ = nullptr;   // the rate window's options
    QFrame* fraTotalFlow_ = nullptr;  // "Total Flow" and lblTotalFlow
    QLabel* lblTotalFlow_ = nullptr;
    QLabel* lblTotalFlowCaption_ = nullptr;
    QFrame* Line1_ = nullptr;  // the edge line
    std::unique_ptr<CursorMarkWidgets> marks_;
};

}  // namespace display
