#pragma once
// frmECcal, "EC Value Average": the conductivity calibration sequence (four
// standards, 10 s of averaging each with a 7-s pause between), its status and
// results, and Copy to Clipboard for the maker. The window binds its widgets
// and three timers to acq::EcCal.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "acquisition/ec_cal.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class fCH;

namespace app {

class frmECcal : public QWidget {
    Q_OBJECT
  public:
    frmECcal(acq::EcCal::Services services, core::Desktop& desktop, QWidget* parent = nullptr);
    ~frmECcal() override;

    acq::EcCal& logic() { return logic_; }
    QTimer& tmrAvg() { return tmrAvg_; }
    QTimer& tmrRun() { return tmrRun_; }
    QTimer& tmrPause() { return tmrPause_; }
    QPushButton* cmdRun() { return cmdRun_; }
    QPushButton* cmdCopy() { return cmdCopy_; }
    QLabel* lblStatus() { return lblStatus_; }
    QPlainTextEdit* txtResults() { return txtResults_; }

    // The timers' handlers (public so that tests and the render program can drive them).
    void tmrAvg_Timer();
    void tmrRun_Timer();
    void tmrPause_Timer();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void sync();

    acq::EcCal logic_;
    QTimer tmrAvg_, tmrRun_, tmrPause_;
    QPlainTextEdit* txtInfo_ = nullptr;
    QPlainTextEdit* Text1_ = nullptr;
    QPlainTextEdit* txtResults_ = nullptr;
    QPushButton* cmdRun_ = nullptr;
    QPushButton* cmdCopy_ = nullptr;
    QLabel* lblStatus_ = nullptr;
};

// The Acquire menu's "EC Test Block": shows the window modeless, made on first use (owned by owner)
// and kept in holder. It reads the depth source's raw conductivity and the oscilloscope's identity.
frmECcal& showECTestBlock(QPointer<frmECcal>& holder, fCH& hub, core::Desktop& desktop, QWidget* owner);

}  // namespace app
