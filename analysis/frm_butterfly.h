#pragma once
// frmButterfly ("Butterfly Plot"): two logs side by side on one depth scale,
// log A ("Left File") mirrored left to right so that its curve grows to the
// left from the middle, log B ("Right File") drawn as usual. Each side is
// loaded as the program's current log; the log plot pipeline then draws the
// chosen column into a picture of the plot box's size (DrawButterflySide),
// and the frame around it carries the axis labels. The window hides when the
// user closes it; its paths and choice live as long as the program.

#include <QImage>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace core {
class cRYN_Data;
class Settings;
struct LogArrays;
struct Modes;
}  // namespace core
namespace display {
struct LogPlotState;
}

namespace analysis {

// One side as drawn: the plot box's picture and the ranges its labels show.
struct ButterflyPicture {
    QImage picture;
    float depthTop = 0, depthBottom = 0;
    float valueMin = 0, valueMax = 0;
    bool colorMode = false;  // no value axis
};

// The plot pipeline's pass over the current log into a picture of the given
// size (pixels), on a copy of the plot state so the main windows keep theirs.
// choice: 0 signal, 1 fluorescence, 2 scatter (the last two in Dravlin
// processing only; standard processing always draws the signal).
ButterflyPicture DrawButterflySide(core::Settings& settings, const core::LogArrays& log, const core::Modes& modes,
                                   const core::cRYN_Data& record, const display::LogPlotState& state, int choice,
                                   int widthPx, int heightPx);

// The loaded log as a side takes it.
struct ButterflyLog {
    std::string title;     // File_Title_NoExt
    std::string path;      // File_FullPath
    float altitudeM = 0;   // GPS elevation
    float altitudeFt = 0;
    bool metric = false;   // gMetric
};

struct ButterflyServices {
    // Loads a raw log as the current log (not quiet; empty path: the loader's
    // dialog asks). False when nothing was loaded (cancelled or failed).
    std::function<bool(const std::string& path)> load;
    std::function<ButterflyLog()> current;
    // Draws the current log for a side (DrawButterflySide on the program's log).
    std::function<ButterflyPicture(int choice, int widthPx, int heightPx)> draw;
    std::function<void()> beep;
    // Output_ButterflyJPG with A and B.
    std::function<void(const std::string& a, const std::string& b)> outputJpg;
    std::function<void()> displayRefresh;
    // The control panel's "Scaling" tab, expanded.
    std::function<void()> showScalingTab;
    // Where ButterflyArrange puts the window (screen coordinates).
    std::function<QRect()> arrangeRect;
    bool dravlin = false;  // the plot choice is offered
};

// The window's layout in twips for an inner size W x H.
struct ButterflyLayout {
    std::array<QRect, 2> frame;  // picFrame, in the window
    std::array<QRect, 2> plot;   // picPlot, in its frame
};
ButterflyLayout ButterflyLayoutFor(int widthTwips, int heightTwips);

class frmButterfly : public QWidget {
    Q_OBJECT
public:
    // Design places of the setup column and the first frame (twips).
    static constexpr int kSetupLeft = 120;
    static constexpr int kSetupWidth = 2400;
    static constexpr int kFrameTop = 120;

    frmButterfly(core::Settings& settings, ButterflyServices services, QWidget* parent = nullptr);
    ~frmButterfly() override;

    void ButterflyShow();
    void ButterflyArrange();
    void ButterflyReload();
    // Loads and draws one side; path empty: the loader asks.
    void ButterflyLoad(int side, const std::string& path);
    void ButterflyDrawSide(int side);
    void DrawFrame(int side);

    void cmdGetFile_Click(int side) { ButterflyLoad(side, std::string()); }
    void optPlot_Click(int index);
    void cmdPrint_Click();
    void cmdElev_Click(int index);

    // State for tests and the picture program.
    const std::string& SidePath(int side) const { return sidePath_.at(static_cast<std::size_t>(side)); }
    bool SideLoading() const { return sideLoading_; }
    int PlotChoice() const { return plotChoice_; }
    QString txtFile(int side) const;
    QString txtElev(int index) const;
    QLineEdit* txtOffset() const { return txtOffset_; }
    const QImage& picPlot(int side) const { return plotImage_.at(static_cast<std::size_t>(side)); }
    // The frame as shown: labels and plot box.
    QImage renderFrame(int side);
    const ButterflyLayout& layout() const { return layout_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class FrameView;
    void build();
    void applyLayout();
    // The plot box over the frame's labels: the side's picture and its border.
    void paintFrame(QPainter& p, int side);

    core::Settings& settings_;
    ButterflyServices services_;
    display::DrawLayer layer_;
    std::array<std::string, 2> sidePath_;
    bool sideLoading_ = false;
    int plotChoice_ = 0;
    ButterflyLayout layout_;
    std::array<QImage, 2> plotImage_;
    std::array<ButterflyPicture, 2> drawn_;  // ranges of each side
    std::array<std::unique_ptr<display::Canvas>, 2> frameCanvas_;

    std::array<QLineEdit*, 2> txtFile_{};
    std::array<QLineEdit*, 3> txtElev_{};
    QLineEdit* txtOffset_ = nullptr;
    QGroupBox* fraSetup_ = nullptr;
    QGroupBox* fraPlotChoice_ = nullptr;
    std::array<QWidget*, 2> picFrame_{};
};

}  // namespace analysis
