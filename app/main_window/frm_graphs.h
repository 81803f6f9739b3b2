#pragma once
// frmGraphs, "RYN Graphs": the large second display of the live log. Big
// read-outs of depth, signal, rate, hammer blows and conductivity in a column on
// the left with the waveform below them, and the signal log with up to four
// further depth logs side by side; an end-of-log summary over the read-outs
// after a load or a recording. While it exists the application state says the
// graph screen is shown, and the logs, the waveform and the read-outs are drawn
// into it as well. The panel arithmetic is graphLayout(), a plain function.

#include <QWidget>
#include <array>
#include <functional>

#include "display/plots/waveform_plot.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;

namespace core {
struct Modes;
}
namespace display {
class DrawLayer;
class PlotPicture;
struct LogPlotSurfaces;
class SecondaryPlots;
struct PlotScale;
struct WaveViewState;
}  // namespace display

namespace app {

struct AppState;

// The panels' places in twips for one inner size of the window. Panel 0 is the signal log,
// 1 scatter, 2 fluorescence, 3 rate, 4 conductivity.
struct GraphLayout {
    static constexpr int kLeft0 = 4500;  // picPlot(0).Left
    static constexpr int kTop0 = 420;    // picPlot(0).Top
    static constexpr int kGap = 75;
    struct Panel {
        bool visible = false;
        int left = 0, width = 0, height = 0;
        int scaleTop = 0;  // picScaleH(i).Top
    };
    std::array<Panel, 5> panels{};
    int unitWidth = 0;
    int scaleVHeight = 0;
};
// scatterFluor, rate, cond: the ticks of chkPlot(0), (1), (2).
GraphLayout graphLayout(int scaleWidth, int scaleHeight, bool scatterFluor, bool rate, bool cond, int processMode,
                        bool condOn);

class frmGraphs : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kCaption = "RYN Graphs";

    // The window's load (Form_Load): sets state.gGraphsShown; closing or destroying it clears it.
    frmGraphs(const core::Modes& modes, AppState& state, QWidget* parent = nullptr);
    ~frmGraphs() override;

    // Ctrl+G in the window: the main menu's graph-screen action.
    std::function<void()> graphsMenuAction;
    // After the unload: the menu item gets back its caption "Show &Graph Screen".
    std::function<void()> unloaded;
    // Draws the logs and the waveform into the window again (after a resize).
    std::function<void()> redraw;

    QWidget* control(const QString& name) const;
    QLineEdit* txtCurrDepth() const { return txtCurrDepth_; }
    QLineEdit* txtSignal() const { return txtSignal_; }
    QLineEdit* txtRate() const { return txtRate_; }
    QLineEdit* txtHammer() const { return txtHammer_; }
    QLineEdit* txtCond() const { return txtCond_; }
    QCheckBox* chkPlot(int i) const { return chkPlot_.at(static_cast<size_t>(i)); }
    display::PlotPicture& picPlot(int i) { return *picPlot_.at(static_cast<size_t>(i)); }
    display::PlotPicture& picWav() { return *picWav_; }

    // The window's load again after a close: shown state, read-outs back to "0.00", panels and units.
    void Form_Load();
    // frmGraphs.Form_Resize: lays out the panels for the window's size and switches.
    void Form_Resize();
    void ShowPanel(int i, bool show);
    void PlacePanel(int i, int left, int width, int height);
    // frmGraphs.SetUnits: ft/in or m/cm by the units flag.
    void SetUnits();

    // The secondary plots' chooser: while this window is loaded its flag is set and a refill of
    // the lists lays this window out again (graphsResize).
    void setSecondaryPlots(display::SecondaryPlots* plots);

    // The logs' drawing surfaces of this window, for Log_PlotAll.
    void addSurfaces(display::LogPlotSurfaces& surfaces);
    // The waveform window's plot drawn again into this window's waveform picture.
    void mirrorWave(display::DrawLayer& layer, const display::WaveViewState& state, const display::PlotScale& scale,
                    const display::ChannelBoundaries& boundaries);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QLineEdit* bigBox(QWidget* parent, const QString& name, int left, int top, int width, int height, double points);
    QLabel* text(QWidget* parent, const QString& caption, int left, int top, int width, int height,
                 const QString& name = {});
    void unload();
    // The "Plot on/off" frame and the waveform under the read-outs: at their design places where
    // the window is high enough, else the frame closer under the read-outs and the waveform lower.
    void PlaceWave();
    // The height of the window's controls that is in view.
    int shownHeight() const;

    const core::Modes& modes_;
    AppState& state_;
    bool unloaded_ = false;
    bool redrawQueued_ = false;
    QLineEdit* txtCurrDepth_ = nullptr;
    QLineEdit* txtSignal_ = nullptr;
    QLineEdit* txtRate_ = nullptr;
    QLineEdit* txtHammer_ = nullptr;
    QLineEdit* txtCond_ = nullptr;
    std::array<QCheckBox*, 3> chkPlot_{};
    std::array<display::PlotPicture*, 5> picPlot_{};
    std::array<display::PlotPicture*, 5> picScaleH_{};
    std::array<QFrame*, 5> Line1_{};
    std::array<QLabel*, 5> imgBanner_{};
    display::PlotPicture* picScaleV_ = nullptr;
    display::PlotPicture* picWav_ = nullptr;
    display::PlotPicture* picScaleWav_ = nullptr;
    display::PlotPicture* picHD_ = nullptr;
    QWidget* fraEnd_ = nullptr;
    QWidget* content_ = nullptr;  // the window's controls, in a scroll area that fills it
    QWidget* frame1_ = nullptr;
    display::SecondaryPlots* secondary_ = nullptr;
};

}  // namespace app
