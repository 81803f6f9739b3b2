#pragma once
// frmPot, "String Pot Check": instructions, the live pot voltage, a 30-second
// capture of it drawn in red over the example recording in black. The window
// binds its widgets to acq::PotCheck; Timer1 samples every 100 ms.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "acquisition/pot_check.h"
#include "display/draw/draw_layer.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class fCH;
namespace core {
class Prompter;
}
namespace display {
class PlotPicture;
}

namespace app {

class frmPot : public QWidget {
    Q_OBJECT
  public:
    // programFolder holds lib/pot.csv. The window loads (reads the example, draws frame and
    // example) when it is made.
    frmPot(cRYN_Depth& depth, core::Prompter& prompter, const std::string& programFolder,
           QWidget* parent = nullptr);
    ~frmPot() override;

    acq::PotCheck& logic() { return logic_; }
    QTimer& Timer1() { return Timer1_; }
    QPushButton* cmdRecord() { return cmdRecord_; }
    QLineEdit* txtRawDepth() { return txtRawDepth_; }
    display::PlotPicture* picFrame() { return picFrame_; }
    display::PlotPicture* picPlot() { return picPlot_; }

    // Timer1's tick (public so that tests and the render program can drive it).
    void Timer1_Timer();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void drawFrame();
    // Frame, example and the capture so far (a picture that was resized starts blank).
    void redrawAll();
    void drawSegment(acq::PotPoint a, acq::PotPoint b, std::int32_t colour);
    void sync();

    acq::PotCheck logic_;
    display::DrawLayer layer_;
    QTimer Timer1_;
    QPlainTextEdit* txtHelp_ = nullptr;
    QLineEdit* txtRawDepth_ = nullptr;
    QPushButton* cmdRecord_ = nullptr;
    std::array<QLineEdit*, 2> Text1_{};
    display::PlotPicture* picFrame_ = nullptr;
    display::PlotPicture* picPlot_ = nullptr;
};

// frmA.mnuTrouble_StringPot_Click: shows the check, made on first use (owned by owner) and kept in holder.
frmPot& showStringPotCheck(QPointer<frmPot>& holder, fCH& hub, core::Prompter& prompter,
                           const std::string& programFolder, QWidget* owner);

}  // namespace app
