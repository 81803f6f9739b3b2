// What the control panel drives outside itself (PanelHost), bound to the program.
#include "app/application.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>

#include "acquisition/spectrometer_settings.h"
#include "acquisition/test_acquire.h"
#include "analysis/frm_butterfly.h"
#include "core/options_file.h"
#include "core/regional.h"
#include "app/main_window/frm_command.h"
#include "display/plots/secondary_plot_window.h"
#include "display/windows/frm_wave.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "utilities/frm_ftp.h"

namespace app {

namespace {

// A read-out of the command window switched on (enabled, on the tool-tip colour) or off (disabled,
// on grey).
void readoutOn(QLineEdit* box, bool on) {
    // A null box is accepted, so callers can pass on whatever the command window returns without
    // testing it first.
    if (box == nullptr) return;
    box->setEnabled(on);
    QPalette p = box->palette();
    // The on colour is read from the application palette at each call, so a changed palette shows
    // the next time the read-out is switched. Only the Base role is replaced; the box keeps its
    // other colours.
    p.setColor(QPalette::Base, on ? QApplication::palette().color(QPalette::ToolTipBase) : QColor(0xE0, 0xE0, 0xE0));
    box->setPalette(p);
}

}  // namespace

// Carries the panel's requests to the rest of the program. Windows may not exist yet when a
// request arrives, so the calls that reach one test its pointer or hook first and do nothing when
// it is unset. It holds a reference to the Application and no state of its own.
class Application::PanelHostImpl : public PanelHost {
  public:
    explicit PanelHostImpl(Application& app) : app_(app) {}
    void displayRefresh(bool skip) override { app_.Display_Refresh(skip); }
    void calloutAutoScale(int step) override { app_.callouts().Callout_AutoScale(static_cast<float>(step)); }
    void commandUnits(const std::string& depth, const std::string& rate, const std::string& hammer) override {
        // An unbound hook drops the units instead of throwing, since calling an empty
        // std::function raises std::bad_function_call.
        if (app_.windows.commandUnits) app_.windows.commandUnits(depth, rate, hammer);
    }
    void readoutCond(float conductivity) override {
        if (app_.windows.readoutCond) app_.windows.readoutCond(conductivity);
    }
    void presFlowReadouts(const std::string& flow, const std::string& pres, const std::string& presDown,
                          float presDownValue) override {
        // The waveform window's boxes (its "Run PPDT" takes the start pressure from the down pressure).
        if (app_.frmWave_ != nullptr) {
            // The table holds pointers to the caller's strings, not copies. They stay valid
            // because the table is used up before this call returns.
            const std::pair<const char*, const std::string*> boxes[3] = {
                {"txtFlow", &flow}, {"txtPres", &pres}, {"txtPresDown", &presDown}};
            // Each box is looked up by object name on every call, and one that is not found is
            // skipped while the others are still filled. Renaming a box in the window would
            // therefore stop its read-out without any error.
            for (const auto& [name, text] : boxes)
                if (auto* box = app_.frmWave_->findChild<QLineEdit*>(QString::fromLatin1(name)))
                    box->setText(QString::fromStdString(*text));
        }
        // The PPDT window gets the down pressure both as text and as a number, so it need not
        // parse text formatted for the user's locale.
        if (app_.frmPPDT_ != nullptr) app_.frmPPDT_->presFlowReadouts(flow, pres, presDown, presDownValue);
    }
    // "Enable Hammer Rate": ticked shows the hammer frame and switches its read-out on; unticked
    // switches the read-out off, the frame staying.
    void hammerReadout(bool enabled) override {
        if (app_.command_ == nullptr) return;
        // Only the ticked case touches the frame. Hiding it when unticked would also hide the
        // greyed box.
        if (enabled)
            if (QWidget* frame = app_.command_->control(QStringLiteral("fraHammer"))) frame->setVisible(true);
        readoutOn(app_.command_->txtHammer(), enabled);
    }
    void conductivityReadoutEnabled(bool enabled) override {
        if (app_.command_ != nullptr) readoutOn(app_.command_->txtCond(), enabled);
    }
    // The pressure-and-flow frames of the waveform and rate windows follow the module's box.
    void presFlowFrames(bool visible) override {
        if (app_.frmWave_ != nullptr)
            if (QWidget* frame = app_.frmWave_->findChild<QWidget*>(QStringLiteral("fraPresFlow")))
                frame->setVisible(visible);
        // The secondary windows sit in slots indexed by kind, and an empty rate slot is passed
        // over.
        if (auto* rate = app_.secondary_[display::kRateWindow]) rate->showPresFlowFrames(visible);
    }
    void setContinuousLog(bool on) override { app_.recorder().gContinuousLog = on; }
    void setGpsLog(bool on) override { app_.recorder().gGPSLog = on; }
    void clearKeepLastTitle() override { app_.naming().gKeepLastTitle = false; }
    int reVScale() const override { return app_.recorder_->gREVScale; }
    bool spectrometerStatusOK() const override {
        // This and spectrometerLost() both need StatusOK() and differ only in the disconnected
        // flag, so they are not both true for the same device state. When StatusOK() is false both
        // return false, which keeps a device that is not up apart from one that was unplugged.
        return app_.hub_->cOcean().StatusOK() && !app_.hub_->cOcean().disconnected();
    }
    bool spectrometerLost() const override {
        return app_.hub_->cOcean().StatusOK() && app_.hub_->cOcean().disconnected();
    }
    void loadRawLog(const std::string& path) override { app_.loadLog(path); }
    void loadRawLogColor(const std::string& path) override { app_.loadLog(path); }
    void setInitDir(const std::string& folder) override {
        // The folder goes to two places: the running program's open services, and the options
        // through modIni. Setting only one would let the two disagree.
        app_.openServices().gInitDir = folder;
        modIni::SetInitDir(app_.gOptionsIni, folder);
    }
    void setBrowseFolder(const std::string& folder) override { app_.openServices().gBrowseFolder = folder; }
    void saveWaveformText() override {
        modFileIO::SaveWaveformText(app_.files(), app_.openServices(), core::localNow());
    }
    void acquireTestWave() override { app_.testAcquisition_->AcquireTestWave(); }
    void acquireTestWaveHD() override { app_.testAcquisition_->AcquireTestWaveHD(); }
    void acquireColorRef() override { app_.specSettings_->AcquireColorReference(4); }
    void specSettingsAuto() override { app_.specSettings_->SpecSettings_AutoIntegration(); }
    void specSettingsRefresh(int integrationTime) override {
        // The panel passes an int but the settings take 16 bits, so the value has to lie within
        // -32768 to 32767 to arrive unchanged.
        app_.specSettings_->SpecSettings_Refresh(static_cast<std::int16_t>(integrationTime));
    }
    void graphsSetUnits() override {
        if (app_.graphs_ != nullptr) app_.graphs_->SetUnits();
    }
    // The butterfly window, once made: the scaling tab's refresh and fixed-axis boxes reload it.
    void butterflyReload() override {
        // The outer pointer is dereferenced without a test and must be set; the inner one may be
        // null until the window is made. A hidden window is not reloaded by this call.
        if (!app_.butterfly_->isNull() && (*app_.butterfly_)->isVisible()) (*app_.butterfly_)->ButterflyReload();
    }
    void emulateButtonToggle(int index) override {
        // A bound hook takes the click whole, and the early return keeps the depth device from
        // getting a second command. Without a hook the device is driven directly: index 0 plays,
        // any other index pauses.
        if (app_.windows.emulateClick) {
            app_.windows.emulateClick(index);
            return;
        }
        if (index == 0)
            app_.hub().cDepth().Emulate_Play();
        else
            app_.hub().cDepth().Emulate_Pause();
    }

  private:
    // A reference, so the Application must outlive the host made from it.
    Application& app_;
};

std::unique_ptr<PanelHost> Application::makePanelHost() { return std::make_unique<PanelHostImpl>(*this); }

}  // namespace app
