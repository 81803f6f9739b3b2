// The processing and advanced options of the application: their logic runs on
// the settings store from the start (so the options file and the command line
// reach the handlers before any window is shown); the windows are made when the
// menu or the waveform window first asks for them, owned by the main window.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "acquisition/reference.h"
#include "app/application.h"
#include "app/recording/baseline.h"
#include "app/options/frm_adv_options.h"
#include "app/main_window/frm_command.h"
#include "app/options/frm_wave_math.h"
#include "app/control_panel/panels_bind.h"
#include "app/platform/qt_prompter.h"
#include "core/waveform.h"
#include "display/cursor/display_host.h"
#include "display/plots/colour_index.h"
#include "display/windows/frm_wave.h"
#include "output/page/log_page.h"

namespace app {

namespace {

void showOwned(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace

frmWaveMath* Application::waveMathWindow() const { return frmWaveMath_; }
frmAdvOptions* Application::advOptionsWindow() const { return frmAdvOptions_; }

void Application::bindOptionWindows() {
    WaveMathHooks h;
    h.scopeAverages = [this](std::int32_t v) { recorder_->gScopeAverages = v; };
    h.waveYScale = [this](std::int32_t v) { references_->gWaveYScale = v; };
    h.reVScale = [this](std::int32_t v) { recorder_->gREVScale = v; };
    h.scopeUnlock = [this](bool on) { recorder_->gScopeUnlock = on; };
    h.fitNoDisplay = [this](bool on) {
        pick_.gFitNoDisplay = on;
        pageExtras_->gFitNoDisplay = on;
    };
    // The waveform window's markers, where it has them: filled while their option is on.
    h.marker = [this](const std::string& name, bool solid) {
        if (frmWave_ != nullptr) frmWave_->setMarker(name, solid);
    };
    h.fitFrame = [this](bool on) {
        if (frmWave_ == nullptr) return;
        if (auto* f = frmWave_->findChild<QWidget*>(QStringLiteral("fraFit"))) f->setVisible(on && !hub_->modes.gHDMode);
    };
    // The classification chart, through its opener (0 shows it, 1 with its admin frames, 2 hides it).
    h.classificationVisible = [this] { return displayHost().classificationVisible(); };
    h.showClassification = [this](bool withFrames) { openers.open("frmClassification", withFrames ? 1 : 0); };
    h.hideClassification = [this] { openers.open("frmClassification", 2); };
    h.colorOldSchool = [this] { display::Color_OldSchoolChoice(plotState_.gPlotScale, hub_->cWave(), prompter); };
    h.colorSetupIndices = [this] { display::Color_SetupIndices(plotState_.gPlotScale, hub_->cWave()); };
    waveMath_ = std::make_unique<WaveMathLogic>(settings, hub_->modes, hub_->cWave(), std::move(h));

    BaselineLogic::Hooks b;
    b.plotBaseline = [this] { view_->Wave_PlotREorBlank(2); };
    b.reload = [this] {
        if (menu_ != nullptr)
            menu_->trigger("mnuFileReload");
        else
            loadLog(hub_->cData().File_FullPath());
    };
    b.beep = [] { QApplication::beep(); };
    if (dynamic_cast<QtPrompter*>(&prompter) != nullptr) {
        b.askBatch = [this](const std::string& text) {
            const auto answer = QMessageBox::question(
                frmWaveMath_ != nullptr ? static_cast<QWidget*>(frmWaveMath_) : frmA_.data(), boxTitle(""),
                boxText(text), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
            if (answer == QMessageBox::Yes) return BaselineLogic::BatchAnswer::Yes;
            if (answer == QMessageBox::No) return BaselineLogic::BatchAnswer::No;
            return BaselineLogic::BatchAnswer::Cancel;
        };
    }
    baseline_ = std::make_unique<BaselineLogic>(*files_, *waveMath_, std::move(b));

    advOptions_ = std::make_unique<AdvOptionsLogic>(settings, prompter);
    // The replay window (the main window's tool window) is unloaded once the loader's call has
    // returned: a button of the window may be on the stack.
    advOptions_->unloadReplay = [this] { unloadReplayWindow(*this); };
    advOptions_->showGeneric = [this] { openers.open("frmGeneric"); };
    windows.replayEnd = [this] { advOptions_->Replay_End(); };

    openers.bind("frmWaveMath", [this](int) {
        if (frmWaveMath_.isNull()) frmWaveMath_ = new frmWaveMath(*waveMath_, *baseline_, frmA_);
        showOwned(frmWaveMath_);
    });
    openers.bind("frmAdvOptions", [this](int) {
        if (frmAdvOptions_.isNull()) {
            frmAdvOptions_ = new frmAdvOptions(*advOptions_, frmA_);
            if (hub_->modes.gColorMode) frmAdvOptions_->showLifFrames(false);
        }
        showOwned(frmAdvOptions_);
    });
}

}  // namespace app
