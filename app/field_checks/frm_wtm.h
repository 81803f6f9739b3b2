#pragma once
// frmWTM, "WTM - Acton": the wavelength-series window over the command window:
// Start, End and Step of the series, the monochromator's port and a manual
// Go To, Record/End, the reference and background acquisitions, Open and the
// page output. WtmWindow is what the window does, headless, on the settings
// store (section "WTM" for its boxes, "Tab" for the log plot's depth axis);
// frmWTM binds its widgets to it.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/series_ui.h"

class QLabel;
class QLineEdit;
class QPushButton;
class cRYN_Acton;
namespace core {
class Settings;
}

namespace display {
class StoreBinder;
}

namespace app {

class WtmWindow : public acq::RecordButtons {
  public:
    struct Services {
        std::function<void()> recordStart;                      // modAcquire.RecordLogWTM_Start
        std::function<void()> requestStop;                      // modAcquire.RequestStop
        std::function<void(int index)> acquireReference;        // modAcquire.AcquireReference (0 RE, 1 background)
        std::function<void()> clearLoadedFromBrowse;            // gLoadedFromBrowse = false
        // modFileIO.LoadRawLog with the open dialog; true when a log is in memory afterwards.
        std::function<bool()> loadLog;
        // First and last depth of the log in memory (the loaded series).
        std::function<bool(float& first, float& last)> logDepthRange;
        std::function<void(int kind, bool generic)> outputLog;  // modGUI.Output_Log
        std::function<void(bool shown)> wtmMenu;                // frmA.mnuWTM visible and enabled
        std::function<void(bool on)> busy;                      // hourglass pointer
    };
    WtmWindow(cRYN_Acton& acton, core::Settings& settings, Services services);

    // The Go To box's value: a number held to 250..1200 nm, 250 for anything else.
    static float goToValue(const std::string& text);

    bool recordEnabled = false, recordVisible = true, endVisible = false;
    bool indicatorFilled = false;  // the move to 600 nm made by WTM_Init succeeded
    bool generic = false;
    std::function<void()> changed;

    void Form_Load();
    void WTM_Init();
    // Every key release in the Go To box; Enter (13) moves the monochromator.
    void txtWTM_GoTo_KeyUp(int keyCode);
    void cmdAcquireWave_Click(int index);
    void cmdLoadLog_Click();
    void cmdPrint_MouseDown(int index, int button, int shift);
    void cmdPrint_Click(int index);
    void cmdRecordLog_Click(int index);

    void setRecordEnabled(bool enabled) override;
    void showRecording(bool recording) override;

  private:
    void notify() {
        if (changed) changed();
    }
    cRYN_Acton& acton_;
    core::Settings& settings_;
    Services s_;
};

class frmWTM : public QWidget {
    Q_OBJECT
  public:
    frmWTM(cRYN_Acton& acton, core::Settings& settings, WtmWindow::Services services, QWidget* parent = nullptr);
    ~frmWTM() override;
    WtmWindow& logic() { return logic_; }
    QPushButton* cmdRecordLog(int index) { return cmdRecordLog_[index]; }
    QLineEdit* txtWTM_GoTo() { return goTo_; }
    // Lays the window over the command window, as the oxygen window does.
    void place(const QRect& commandWindow, int lifFrameTop);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void sync();
    WtmWindow logic_;
    std::unique_ptr<display::StoreBinder> binder_;
    QPushButton* cmdRecordLog_[2] = {};
    QPushButton* cmdPrint_[2] = {};
    QLineEdit* goTo_ = nullptr;
    QLabel* indicator_ = nullptr;
};

// Shows the wavelength-series window, made (and so WTM_Init run) on first use and kept in holder.
frmWTM& openWtmWindow(QPointer<frmWTM>& holder, cRYN_Acton& acton, core::Settings& settings,
                      WtmWindow::Services services, QWidget* parent);

}  // namespace app
