// The log files' hooks into the windows: the waveform window's RE and background
// buttons, the panel's cut-off times, the HD-board panels, the busy pointer and
// the baseline switch, the pressure and flow frames of the rate window, and the colour computation's
// tweak of a loaded colour log.
#include <QAbstractButton>

#include "acquisition/color_adapter.h"
#include "app/application.h"
#include "app/main_window/main_procedures.h"
#include "app/recording/baseline.h"
#include "display/plots/secondary_plot_window.h"
#include "display/plots/secondary_plots.h"
#include "display/windows/frm_wave.h"

namespace app {

class Application::FileHooksImpl : public acq::ColorFileHooks {
  public:
    FileHooksImpl(Application& app) : acq::ColorFileHooks(app.hub()), app_(app) {}
    void enablePlotREorBlank(int index, bool enabled) override {
        if (app_.frmWave_ == nullptr) return;
        if (auto* b =
                app_.frmWave_->findChild<QAbstractButton*>(QStringLiteral("cmdPlotREorBlank(%1)").arg(index)))
            b->setEnabled(enabled);
    }
    void showCutoffTimes(const std::array<std::string, 3>& texts) override {
        for (int i = 0; i < 3; ++i)
            app_.settings.setText("Tab", "txtCutOffTime", i, texts[static_cast<size_t>(i)]);
    }
    void hdBoardPanelsSet(bool hd) override {
        if (app_.frmCallout_ == nullptr) return;
        modGUI::HDBoard_Panels_Set(app_, hd);
    }
    void busy(bool on) override { app_.hubUi().busy(on); }
    void showPresFlowFrames(bool show, const std::string& totalFlowCaption) override {
        if (auto* rate = app_.secondary_[display::kRateWindow])
            rate->showPresFlowFrames(show, totalFlowCaption);
    }
    void baselineToggle(bool enable, bool on) override {
        if (app_.baseline_) app_.baseline_->Baseline_Toggle(enable, on);
    }

  private:
    Application& app_;
};

std::unique_ptr<acq::HubFileHooks> Application::makeFileHooks() {
    return std::make_unique<FileHooksImpl>(*this);
}

}  // namespace app
