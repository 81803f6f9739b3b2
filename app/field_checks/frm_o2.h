#pragma once
// frmO2, "O2": the oxygen-mode counterpart of the command window's lower half,
// with the oxygen read-outs and the buttons to record an oxygen log, open a log
// and output the log page. It lies over the command window from the top of its
// LIF frame down. O2Window is what the window does, headless; frmO2 binds its
// widgets to it.

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <string>

#include "acquisition/series_ui.h"

class QLabel;
class QLineEdit;
class QPushButton;
class cRYN_O2;

namespace app {

// Where the window stands, in the coordinates of the command window's parent: the command window's
// left and width, from the top of its LIF frame (measured inside the command window) down.
QRect o2WindowPlacement(const QRect& commandWindow, int lifFrameTop);

class O2Window : public acq::RecordButtons {
  public:
    // What the window reaches outside itself; unset members do nothing.
    struct Services {
        std::function<void()> recordStart;               // modAcquire.RecordLogO2_Start
        std::function<void()> requestStop;               // modAcquire.RequestStop
        std::function<void()> clearLoadedFromBrowse;     // gLoadedFromBrowse = false
        std::function<void()> loadLog;                   // the loader of the mode, the open dialog
        std::function<void(int kind, bool generic)> outputLog;  // modGUI.Output_Log
        std::function<void(const std::string&)> commandO2;      // frmCommand.txtO2
        std::function<void()> wtmMenuOff;                // frmA.mnuWTM disabled and hidden
    };
    explicit O2Window(Services services) : s_(std::move(services)) {}

    // Controls' state.
    bool recordEnabled = false, recordVisible = true, endVisible = false;
    bool printEnabled = false;
    bool generic = false;  // the generic-information flag of the next output
    std::string txtAmplitude = "0", txtPhase = "0", txtTemperature = "0", txtO2 = "0.00";
    // Called after every change of the state above.
    std::function<void()> changed;

    void Form_Load();
    void cmdRecordLog_Click(int index);
    void cmdLoadLog_Click();
    // Shift as the mouse event gives it: 1 Shift, 2 Ctrl, 4 Alt, summed.
    void cmdPrint_MouseDown(int index, int button, int shift);
    void cmdPrint_Click(int index);
    // Any change of txtO2, by the operator or by code.
    void setTxtO2(const std::string& text);
    // The captured reading into the read-outs: amplitude whole, the others "#0.00".
    void showReading(const cRYN_O2& o2);
    // The output buttons are available once a log is in memory.
    void setLogInMemory(bool inMemory);

    // acq::RecordButtons: the oxygen recording switches the buttons.
    void setRecordEnabled(bool enabled) override;
    void showRecording(bool recording) override;
    void readingCaptured(const cRYN_O2& o2) override { showReading(o2); }

  private:
    void notify() {
        if (changed) changed();
    }
    Services s_;
};

class frmO2 : public QWidget {
    Q_OBJECT
  public:
    frmO2(O2Window::Services services, QWidget* parent = nullptr);
    ~frmO2() override;
    O2Window& logic() { return logic_; }

    QPushButton* cmdRecordLog(int index) { return cmdRecordLog_[index]; }
    QPushButton* cmdLoadLog() { return cmdLoadLog_; }
    QPushButton* cmdPrint(int index) { return cmdPrint_[index]; }
    QLineEdit* txtO2() { return txtO2_; }
    // Lays the window over the command window (geometry in the parent's coordinates).
    void place(const QRect& commandWindow, int lifFrameTop);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void sync();
    O2Window logic_;
    QPushButton* cmdRecordLog_[2] = {};
    QPushButton* cmdLoadLog_ = nullptr;
    QPushButton* cmdPrint_[2] = {};
    QLineEdit* txtAmplitude_ = nullptr;
    QLineEdit* txtPhase_ = nullptr;
    QLineEdit* txtTemperature_ = nullptr;
    QLineEdit* txtO2_ = nullptr;
    bool syncing_ = false;
};

// Shows the oxygen window, made on first use (owned by parent) and kept in holder: the start-up of
// oxygen mode calls it; Record is enabled (nothing else would enable it).
frmO2& openO2Window(QPointer<frmO2>& holder, O2Window::Services services, QWidget* parent);

}  // namespace app
