#pragma once
// The recording's view of the windows: the command window's buttons, the
// redraws after a stored step, the display states, the emulation window and
// the zero-depth question, bound to the application's windows and hooks.

#include <QDialog>
#include <functional>

#include "acquisition/hub_ui.h"

class QLabel;
class QPushButton;

namespace app {

class Application;

// The zero-depth question "Depth Zero": GO zeroes the depth and lets the log start, Cancel
// abandons the start. Modeless; answers once.
class ZeroDepthQuestion : public QDialog {
    Q_OBJECT
  public:
    ZeroDepthQuestion(bool showPresFlow, std::function<void(acq::ZeroAnswer)> answer, QWidget* owner);
    void cmdYes_Click() { finish(acq::ZeroAnswer::Yes); }
    void cmdCancel_Click() { finish(acq::ZeroAnswer::Cancel); }
    bool open() const { return !answered_; }
    QPushButton* cmdYes() const { return cmdYes_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

  private:
    void finish(acq::ZeroAnswer a);
    std::function<void(acq::ZeroAnswer)> answer_;
    QPushButton* cmdYes_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QLabel* lblPresFlow_ = nullptr;
    bool answered_ = false;
};

class QtHubUi : public acq::HubUi {
  public:
    explicit QtHubUi(Application& app) : app_(app) {}

    void setRecordEnabled(bool enabled) override;
    void displayRecordStart() override;
    void displayRecordStop() override;
    void secondaryPlotsInit() override;
    void showInfoTab() override;
    void busy(bool on) override;
    void depthUnitsApply() override;
    void beep() override;
    void askZeroDepth(bool showPresFlow, std::function<void(acq::ZeroAnswer)> answer) override;
    void closeZeroDepth() override;
    void showEmulation() override;
    void emulationLabels(const std::string& fixed, const std::string& count) override;
    void emulationCount(const std::string& count) override;
    void pressEmulatePause(const std::function<void()>& toggle) override;
    void gpsTransferToHeader() override;
    void gpsShowStatus() override;
    void readoutDataRate(float rate) override;
    void updateStepDisplays(float depth, float signal, float rate, bool condOn, float conductivity,
                            float blows) override;
    void displayRefresh() override;
    void enablePlotREorBlank(int index, bool enabled) override;
    void enableRecord() override;
    void channelLabelsSet(std::int32_t processMode) override;
    void acquisitionCounter(bool on) override;
    void setAcquireWaveEnabled(int index, bool enabled) override;
    bool acquireWaveEnabled(int index) const override;
    void wavePlot(bool flag) override;
    void readoutSignal(float signal) override;
    void wavePlotColorRef(std::int16_t index) override;

    // The question now shown, or null.
    ZeroDepthQuestion* zeroDepth() const { return question_; }
    bool zeroDepthOpen() const { return question_ != nullptr && question_->open(); }

  private:
    void setButtonEnabled(const std::string& name, bool enabled);
    Application& app_;
    ZeroDepthQuestion* question_ = nullptr;
};

}  // namespace app
