#pragma once
// The recording's view of the windows: the command window's buttons, the
// redraws after a stored step, the display states, the emulation window and
// the zero-depth question, bound to the application's windows and hooks.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "acquisition/hub_ui.h"
#include "app/control_panel/frm_zero_depth.h"

namespace app {

class Application;

class QtHubUi : public acq::HubUi {
  public:
    explicit QtHubUi(Application& app);

    void setRecordEnabled(bool enabled) override;
    void setContinuousCounter(bool visible) override;
    void displayRecordStart() override;
    void displayRecordStop() override;
    void secondaryPlotsInit() override;
    void showInfoTab() override;
    void setAcquireDateTime(const std::string& date, const std::string& time) override;
    void clearPosition() override;
    void setPhosphEnabled(bool enabled) override;
    void busy(bool on) override;
    void depthUnitsApply() override;
    void beep() override;
    // A notice that is not modal ("msgRecordingNotice"): the passes go on while it is shown. It never
    // takes the keyboard from the push and stands clear of the Emulate window and of Record and End:
    // a box beside the main window, or natively on Wayland a panel inside it.
    void recordingNotice(const std::string& text) override;
    void closeRecordingNotice() override;
    // "Saving the log..." over the main window ("dlgSavingLog"), modal to the program, while the
    // end of a push saves the log. When it goes, the keys go back to the main window, to no button
    // of it: a key the operator meant for the box presses nothing.
    void savingLog(bool on) override;
    // "Saving the log..." is shown (the end of a push, or Temp File Recovery, saves a log).
    bool savingShown() const { return saving_ != nullptr; }
    void askZeroDepth(bool showPresFlow, std::function<void(acq::ZeroAnswer)> answer) override;
    void closeZeroDepth() override;
    void showEmulation() override;
    void emulationLabels(const std::string& fixed, const std::string& count) override;
    void emulationCount(const std::string& count) override;
    void pressEmulatePause(const std::function<void()>& toggle) override;
    void gpsTransferToHeader() override;
    void gpsShowStatus() override;
    void totalFlowCaption(const std::string& caption) override;
    void readoutDataRate(float rate) override;
    void updateStepDisplays(float depth, float signal, float rate, bool condOn, float conductivity,
                            float blows) override;
    void displayRefresh() override;
    void enablePlotREorBlank(int index, bool enabled) override;
    void enableRecord() override;
    void channelLabelsSet(std::int32_t processMode) override;
    void showRatioFields(bool visible) override;
    void setRatioText(const std::string& text) override;
    void acquisitionCounter(bool on) override;
    void setAcquireWaveEnabled(int index, bool enabled) override;
    bool acquireWaveEnabled(int index) const override;
    void resetContinuousCounter() override;
    void enableTestButtons(bool hdAcquire) override;
    void wavePlot(bool flag) override;
    void readoutSignal(float signal) override;
    void wavePlotColorRef(std::int16_t index) override;
    void maxCountsRaw(const std::string& caption) override;

    // The question now shown, or null.
    frmZeroDepth* zeroDepth() const { return question_; }
    bool zeroDepthOpen() const { return question_ != nullptr && question_->asking(); }
    // The notice now shown (a box or a panel), or null.
    QWidget* recordingNoticeShown() const { return notice_; }

    // Natively on Wayland the desktop places the windows and gives the keyboard to a window shown,
    // and Qt animates the busy pointer itself: the notice lies inside the main window and the busy
    // pointer is a still picture. Chosen from the platform the program runs on.
    void setNativeWayland(bool on) { nativeWayland_ = on; }

  private:
    void setButtonEnabled(const std::string& name, bool enabled);
    void setTabControlEnabled(const char* name, bool enabled);
    // The waveform window draws its view's state again.
    void waveStateShown();
    Application& app_;
    frmZeroDepth* question_ = nullptr;
    QPointer<QWidget> notice_;
    QPointer<QWidget> saving_;
    bool nativeWayland_ = false;
};

}  // namespace app
