#pragma once
// frmWave, the waveform window: the current waveform (or the HD bars, or a
// reflectance spectrum) with its value axis, the channel areas and shares,
// the signal, the colour swatch, the reference buttons, the acquisition
// counter shown while a reference is averaged, the pressure and flow read-outs
// with the PPDT start, the fit results and the callout keys. Where the
// window is too low for every row with the plot at its least height (a
// laptop's screen at 125 %), the rows scroll inside it.
#include "display/draw/plot_picture.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QScrollArea;

namespace core {
struct Modes;
}

namespace display {

class Callouts;
class DisplayHost;
class DrawLayer;
class WaveView;
struct PickState;
struct PlotScale;

// The plot picture: a drag source for the callouts and the callout keys.
class WavePlotPicture : public PlotPicture {
    Q_OBJECT
public:
    WavePlotPicture(Callouts& callouts, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    Callouts& callouts_;
};


class frmWave : public QWidget {
    Q_OBJECT
public:
    frmWave(WaveView& view, Callouts& callouts, PickState& pick, PlotScale& scale, DrawLayer& layer,
            const core::Modes& modes, DisplayHost& host, QWidget* parent = nullptr);

    // Shows the panel of the mode (standard, colour or HD) and draws the view's state.
    void render();
    // The reference procedures: the counter shows and runs while a reference is averaged.
    void startCounter();
    void stopCounter();
    // One tick of the counter: the scope's acquisition count.
    void tmrCounter_Timer();
    // The decay fit's results of the current waveform (written only by the fit): lifetimes, fitted
    // areas with their sum and the fit signal, and the colour of the fitted channel areas.
    // The option marker name ("shpFit", "shpCustom", "shpBC", "shpValley") filled (yellow for the fit,
    // black for the others) or left open.
    void setMarker(const std::string& name, bool solid);
    void showFitResults(const std::array<std::string, 5>& tau, const std::array<std::string, 6>& areas,
                        int32_t colour);
    QLineEdit* txtTau(int i) { return txtTau_[static_cast<size_t>(i)]; }
    QLineEdit* txtpVs_fit(int i) { return txtpVs_fit_[static_cast<size_t>(i)]; }

    // modGUI.ChannelLabels_Set's part: the four channel captions (ZANTO or Dravlin).
    void setChannelLabels(int mode);

    PlotPicture& picWav() { return *picWav_; }
    QTimer& tmrCounter() { return tmrCounter_; }
    QLineEdit* txtCounter() { return txtCounter_; }
    QLineEdit* txtpVs(int i) { return txtpVs_[static_cast<size_t>(i)]; }
    QLineEdit* txtInt(int i) { return txtInt_[static_cast<size_t>(i)]; }
    QLineEdit* txtPresDown() { return txtPresDown_; }
    QPushButton* cmdDtest() { return cmdDtest_; }

    // The window's face: the plot's value scale is drawn on it beside the plot.
    Canvas& canvas() { return sheet_->canvas(); }

    // Design width (pixels): the column of the main window the layout gives it.
    static constexpr int kWidth = 300;
    // The least height that shows every row with the plot at its least height; a lower window
    // scrolls its rows.
    int leastHeight() const;
    // The breadth of the window's scroll bar: what a window lower than leastHeight() needs beside
    // kWidth to show its rows without a horizontal scroll bar.
    int scrollBarWidth() const;
    // Called when leastHeight() changes (a frame shown or hidden).
    std::function<void()> onLeastHeightChanged;

protected:
    // A resize clears the pictures: the state is drawn again.
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* box(QWidget* parent, const char* name, int index, int x, int y, int w, int h, const char* text = "");
    QLabel* label(QWidget* parent, const QString& text, int x, int y, int w, int h);
    QPushButton* button(QWidget* parent, const char* name, int index, const QString& text, int x, int y, int w, int h);
    void drawPlot();
    void showTexts();
    void arrangeRows();
    // Sizes the sheet to the window, or to leastHeight() and kWidth where the window is smaller.
    void fitSheet(int least);

    // The plot, and under it the panel of the mode (standard, colour or HD) across the window: at
    // kPanelTop where the window is high enough for every row under it.
    static constexpr int kPlotTop = 24;
    static constexpr int kPlotGap = 5;  // between the plot and the panel
    // Between the plot and the panel: kPlotGap, and in colour mode the wavelength scale drawn
    // under the plot as well.
    int plotGap() const;
    static constexpr int kPlotMinHeight = 120;
    static constexpr int kPanelLeft = 6;
    static constexpr int kPanelTop = 248;
    static constexpr int kPanelWidth = 288;
    static constexpr int kSignalRowHeight = 28;
    static constexpr int kScaleLabelSize = 4;  // the plot's scales

    WaveView& view_;
    Callouts& callouts_;
    PickState& pick_;
    PlotScale& scale_;
    DrawLayer& layer_;
    const core::Modes& modes_;
    DisplayHost& host_;
    bool rendered_ = false;
    int wavelengthBand_ = 0;  // the wavelength scale's height under the colour plot (pixels)
    int least_ = 0;  // leastHeight() as last arranged

    // Every control lies on the sheet, in a frameless scroll area that fills the window.
    QScrollArea* scroll_ = nullptr;
    PlotPicture* sheet_ = nullptr;

    WavePlotPicture* picWav_ = nullptr;
    QLabel* lblMaxCounts_Raw_ = nullptr;
    QLabel* lblDataRate_ = nullptr;
    QFrame* picMath_ = nullptr;  // the option markers
    QLineEdit* txtCounter_ = nullptr;
    QLineEdit* txtRatio_ = nullptr;
    QLineEdit* txtTarget_ = nullptr;
    QTimer tmrCounter_;

    QGroupBox* fraLIF_ = nullptr;
    std::array<QLabel*, 4> lblChan_{};
    std::array<QLineEdit*, 9> txtpVs_{};
    QLabel* lblSignalCaption_ = nullptr;
    QLabel* lblSignal_ = nullptr;
    QLineEdit* txtColor_ = nullptr;
    QFrame* shpWaveColor_ = nullptr;
    QGroupBox* fraOptChan_ = nullptr;
    std::array<QRadioButton*, 4> optChan_{};
    std::array<QPushButton*, 4> cmdPlotREorBlank_{};

    QGroupBox* fraColor_ = nullptr;
    std::array<QPushButton*, 4> cmdPlotColorRef_{};
    std::array<QLineEdit*, 3> txtXYZ_{};
    std::array<QLineEdit*, 3> txtRGB_{};
    std::array<QLineEdit*, 4> txtMunsell_{};
    QFrame* shpWaveColor_Clr_ = nullptr;

    QGroupBox* fraHD_ = nullptr;
    std::array<QLineEdit*, 16> txtInt_{};
    QFrame* shpWaveColor_HD_ = nullptr;
    QWidget* picHD_ = nullptr;
    std::array<QFrame*, 4> shpSig_{};

    QGroupBox* fraPresFlow_ = nullptr;
    QLineEdit* txtPres_ = nullptr;
    QLineEdit* txtFlow_ = nullptr;
    QLineEdit* txtPresDown_ = nullptr;
    QPushButton* cmdDtest_ = nullptr;

    QGroupBox* fraFit_ = nullptr;
    std::array<QLineEdit*, 5> txtTau_{};
    std::array<QLineEdit*, 6> txtpVs_fit_{};
    QFrame* shpWaveColor_fit_ = nullptr;

    QPushButton* cmdAdvanced_ = nullptr;
    QPushButton* Command1_ = nullptr;
};

}  // namespace display
