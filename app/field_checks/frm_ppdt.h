#pragma once
// frmPPDT, "Pore Pressure Dissipation Test": the scales, the live pressure and
// flow read-outs, the last 5-second average and the pressure-against-time
// curve of the test. The window binds its widgets to acq::PpdtTest; tmrPPDT
// ticks every 5 s while a test runs, and the close is refused meanwhile.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "acquisition/ppdt_test.h"
#include "display/draw/draw_layer.h"

class QLabel;
class QLineEdit;
class QPushButton;
namespace core {
class Prompter;
}
namespace modFileIO {
struct Context;
}
namespace display {
class PlotPicture;
}

namespace app {

class frmPPDT : public QWidget {
    Q_OBJECT
  public:
    // currentDepthText: the command window's current-depth read-out (part of the test file's name).
    frmPPDT(modFileIO::Context& files, core::Prompter& prompter, std::function<std::string()> currentDepthText,
            QWidget* parent = nullptr);
    ~frmPPDT() override;

    // The waveform window's "Run PPDT" button (frmWave.cmdDtest) enabled or disabled.
    void setRunPpdtEnabled(std::function<void(bool)> enable) { logic_.runPpdtEnabled = std::move(enable); }

    // "Run PPDT": shows the window if hidden and starts a test with the start pressure (the
    // waveform window's down pressure). False, after a message, when the test file cannot be made.
    bool runPPDT(float startPressure);
    // The control panel's 1-s update: while the window is visible, copies the live texts and adds
    // the down pressure (PSI) to the interval's average, with or without a test.
    void presFlowReadouts(const std::string& flow, const std::string& pres, const std::string& presDown,
                          float presDownValue);

    acq::PpdtTest& logic() { return logic_; }
    QTimer& tmrPPDT() { return tmrPPDT_; }
    QPushButton* cmdEnd() { return cmdEnd_; }
    QLineEdit* txtScale(int k) { return txtScale_.at(static_cast<size_t>(k)); }
    QLineEdit* txtPresAvg() { return txtPresAvg_; }
    QLabel* lblPresCount() { return lblPresCount_; }
    display::PlotPicture* picPlot() { return picPlot_; }

    // tmrPPDT's tick (public so that tests and the render program can drive it).
    void tmrPPDT_Timer();
    void PPDT_PlotClear();
    void PPDT_Plot();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The window's load: default scales, sum and count cleared, axes drawn, plot and read-outs cleared.
    void Form_Load();
    void DrawAxes(const acq::PpdtScales& scales);
    void showTexts();
    void sync();

    acq::PpdtTest logic_;
    display::DrawLayer layer_;
    QTimer tmrPPDT_;
    std::array<QLineEdit*, 4> txtScale_{};
    QLineEdit* txtPresAvg_ = nullptr;
    QLabel* lblPresCount_ = nullptr;
    QLineEdit* txtPresDown_ = nullptr;
    QLineEdit* txtPres_ = nullptr;
    QLineEdit* txtFlow_ = nullptr;
    QPushButton* cmdEnd_ = nullptr;
    display::PlotPicture* picFrame_ = nullptr;
    display::PlotPicture* picPlot_ = nullptr;
};

// The window, made on first use (owned by owner) and kept in holder; not shown.
frmPPDT& ppdtWindow(QPointer<frmPPDT>& holder, modFileIO::Context& files, core::Prompter& prompter,
                    std::function<std::string()> currentDepthText, QWidget* owner);

}  // namespace app
