#pragma once
// frmWaveMath, "Advanced Waveform Control": the window of the waveform-processing
// options on WaveMathLogic (options/wave_math_logic), whose handlers run whenever a
// box or list changes in the store section "WaveMath". The baseline frame's
// buttons are BaselineLogic's. The close box hides the window.

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "app/options/wave_math_logic.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace display {
class StoreBinder;
}

namespace app {

class BaselineLogic;

class frmWaveMath : public QWidget {
    Q_OBJECT
  public:
    frmWaveMath(WaveMathLogic& logic, BaselineLogic& baseline, QWidget* owner = nullptr);
    ~frmWaveMath() override;

    QCheckBox* check(const std::string& name, int index = -1) const;
    QComboBox* list(const std::string& name) const;
    QPushButton* cmdBaseline(int index) const { return cmdBaseline_.at(static_cast<size_t>(index)); }
    QPushButton* cmdRefresh() const { return cmdRefresh_; }

  protected:
    // The close box hides the window; it stays loaded.
    void closeEvent(QCloseEvent* event) override;

  private:
    void syncAvailable();

    WaveMathLogic& logic_;
    BaselineLogic& baseline_;
    std::unique_ptr<display::StoreBinder> binder_;
    std::array<QPushButton*, 5> cmdBaseline_{};
    QPushButton* cmdRefresh_ = nullptr;
    int availableListener_ = 0;
};

}  // namespace app
