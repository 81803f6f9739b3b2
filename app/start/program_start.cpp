/*
 * Brings the program up in a fixed order and then hands over to the main window. begin() does the
 * one-time preparation, fills plan_ from the loaded options and switches, and builds a
 * StartSequence that works through Host, the adapter to the hub's instruments and the windows'
 * controls. start() runs no stage itself: the splash's timer, or the caller when there is no
 * splash, supplies the ticks that advance the sequence. Its end, normal or by escape, comes back
 * through handOver(), which loads the main window.
 */
#include "app/start/program_start.h"

#include <QAbstractButton>
#include <QApplication>

#include "acquisition/comm_setup.h"
#include "acquisition/reference.h"
#include "app/start/address_check.h"
#include "app/application.h"
#include "app/control_panel/frm_comm.h"
#include "app/start/frm_splash.h"
#include "app/control_panel/frm_tab.h"
#include "app/control_panel/mod_gui.h"
#include "app/start/status_logic.h"
#include "app/control_panel/tab_logic.h"
#include "core/color_waveform.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/io/serial_port.h"
#include "instruments/scope/cryn_scope.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "logfiles/reference_files.h"

namespace app {

// The stages on the hub's instruments and the program's windows.
class ProgramStart::Host : public StartHost {
  public:
    explicit Host(ProgramStart& s) : s_(s), app_(s.app_) {}
    void status(const std::string& text) override {
        s_.statusTexts_.push_back(text);
        if (s_.splash_ != nullptr) s_.splash_->setStatus(text);
    }
    void scopeInit(std::string& resource) override { app_.hub().cScope().Init(resource); }
    bool scopeStatusOK() override { return app_.hub().cScope().StatusOK(); }
    std::string scopeAddress() override { return app_.hub().cScope().ScopeAddress(); }
    void scopeConnection(const std::string& text) override {
        app_.settings.setText("Tab", "txtComm_Scope", text);
    }
    // Success is read from the spectrometer's status after the attempt; stage 1 enables the colour
    // buttons on it.
    bool spectrometerInit() override {
        app_.hub().cOcean().Ocean_Init();
        return app_.hub().cOcean().StatusOK();
    }
    void colourReferences() override {
        // The index passed to the loader is not the position in this list: 4 is left out and the
        // mid reference is 5. Stage 1 loads these even when the spectrometer did not initialise.
        auto& a = app_.hub().arrays;
        const std::pair<std::int16_t, std::vector<float>*> refs[] = {{0, &a.gColorRefCal},
                                                                     {1, &a.gColorRefCalWhite},
                                                                     {2, &a.gColorRefBlack},
                                                                     {3, &a.gColorRefWhite},
                                                                     {5, &a.gColorRefMid}};
        for (auto [index, spectrum] : refs) modFileIO::LoadColorReference(app_.files(), index, *spectrum);
        // An empty mid spectrum after loading means there is nothing to tweak with, so the zero is
        // nudged instead.
        if (!a.gColorRefMid.empty())
            app_.hub().cColorWave().Process_Tweak(a.gColorRefMid);
        else
            app_.hub().cColorWave().Nudge_Zero();
    }
    bool hdInit() override { return app_.hub().cHD().Init(); }
    void waveDeltaXOne() override { app_.hub().cWave().Wave_DeltaX(1.0f); }
    void displayInit() override { app_.hub().cDisplay().Init(app_.hub().Comm(fCH::kCommDisplay).commPort()); }
    void gpsInit() override { app_.hub().cGPS().Init(app_.hub().Comm(fCH::kCommGps).commPort()); }
    std::string addresses() override { return GetIPAddresses(); }
    void enable(const std::string& window, const std::string& control) override {
        QWidget* host = window == "frmTab" ? static_cast<QWidget*>(&app_.tabWindow()) : &app_.commandWindow();
        const QString name = QString::fromStdString(control);
        for (QWidget* w : host->findChildren<QWidget*>()) {
            // An array of buttons is enabled whole when named without an index.
            const QString n = w->objectName();
            // "cmdAcquireWave(0)" matches that one name. "cmdAcquireColorRef" also matches
            // "cmdAcquireColorRef(1)", while the added "(" keeps out longer names that merely
            // begin the same.
            if (n == name || (!control.ends_with(")") && n.startsWith(name + "("))) w->setEnabled(true);
        }
    }

  private:
    ProgramStart& s_;
    Application& app_;
};

ProgramStart::ProgramStart(Application& app, core::Pinger& pinger, frmSplash* splash)
    : app_(app), pinger_(pinger), splash_(splash) {
    host_ = std::make_unique<Host>(*this);
}

// Defined here because the header only forward-declares Host, CommSetup and frmComm, and
// unique_ptr needs the complete types to delete them. Members go in reverse order, so the sequence
// ends before the host it refers to, and the window before its CommSetup.
ProgramStart::~ProgramStart() = default;

void ProgramStart::begin() {
    if (sequence_ != nullptr) return;
    const StartOptions& o = app_.options;
    core::Modes& m = app_.hub().modes;
    const core::ProgramVersion& v = app_.references().programVersion;
    // Version 4.1.2 becomes 412; the numbers stay distinct while minor and revision are below 10.
    m.gLogVersion = static_cast<float>(v.major * 100 + v.minor * 10 + v.revision);
    if (splash_ != nullptr) {
        splash_->setVersion(v.major, v.minor, v.revision);
        splash_->setStatus("");
    }

    // Besides the notice, this creates the options folder and points gOptionsIni at the options
    // file.
    showFirstStartNotice(app_.gOptionsIni, app_.prompter);

    // Comm Setup is loaded hidden before the first options pass, so that a row the file does not
    // hold keeps the hub's own line settings.
    commSetup_ = std::make_unique<acquisition::CommSetup>(app_.hub(), app_.settings, app_.prompter);
    commSetup_->setShowPorts([this](const std::array<int, 4>& ports) { app_.tab().showPorts(ports); });
    commSetup_->Load();
    // Owned by the main window, so it stays in front of it (the start ends before the main window).
    commWindow_ = std::make_unique<frmComm>(*commSetup_, app_.settings, &app_.window());
    // The callback reaches the window through this object, so it may be called only while
    // ProgramStart lives.
    app_.tab().windows.showCommSetup = [this] { commWindow_->showWindow(); };

    // The instruments' addresses are read with the first pass, before any of them is reached.
    declareStatusControls(app_.settings);
    app_.loadOptionsFirstPass();
    if (!m.gHDMode) {
        bool cancel = false;
        modGUI::CommPorts_Apply(app_.tab(), app_.prompter, cancel);
    }
    // The order matters: applyStartSwitches() shows or hides the mode frame by "/T", and
    // applySwitches() may then hide it again for "/W" or oxygen mode.
    app_.applyStartSwitches();
    applySwitches();

    // The stages.
    plan_.acquisition = app_.gAcquisitionMode;
    plan_.colour = m.gColorMode;
    plan_.hd = m.gHDMode;
    // The scope is the instrument when neither HD nor colour mode is chosen.
    plan_.scope = !m.gHDMode && !m.gColorMode;
    plan_.scopeDirect =
        app_.settings.text(instruments::kScopeSettingsSection, instruments::kScopeResourceName);
    if (plan_.scopeDirect.empty()) plan_.scopeDirect = instruments::kScopeDefaultResource;
    // With "/G", "TCPIP::host::INSTR" becomes "TCPIP::host::gpib0,2::INSTR"; a resource without
    // that ending is used unchanged. The host to ping comes from the direct form.
    plan_.scopeResource = o.has("/G") ? scopeGatewayResource(plan_.scopeDirect) : plan_.scopeDirect;
    plan_.scopeHost = resourceHost(plan_.scopeDirect);
    plan_.hdHost = app_.settings.text(instruments::kHdSettingsSection, "HDHost");
    plan_.pcAddress = app_.settings.text("Network", kPcAddressName);
    // The sequence takes its own copy of the plan, so plan_ must be complete here; later changes
    // would not reach it.
    sequence_ = std::make_unique<StartSequence>(*host_, pinger_, app_.prompter, plan_,
                                                [this](bool escaped) { handOver(escaped); });
    if (splash_ != nullptr) {
        splash_->setStatus("Loading software...");
        splash_->show();
        splash_->raise();
        // Paints at once, without waiting for the event loop.
        splash_->repaint();
    }
    sequence_->start();
    // Runs after start(), since ticks before it are ignored.
    if (splash_ != nullptr) splash_->run(*sequence_);
}

void ProgramStart::applySwitches() {
    const StartOptions& o = app_.options;
    core::Modes& m = app_.hub().modes;
    core::Settings& s = app_.settings;
    frmTab& tab = app_.tabWindow();
    // With "/T" the mode is left alone here; MyLoad selects entry 1 at the hand-over.
    if (!o.has("/T")) s.select("Tab", "optMode", 0);
    if (o.has("/U")) s.select("Tab", "optMode", 0);
    if (splash_ != nullptr) {
        splash_->setColourPicture(m.gColorMode);
        splash_->showFceCredit(o.has("/E"));
    }
    if (o.has("/W") && !m.gColorMode) {
        m.gFixedCutoffs = true;
        m.gRERules = true;
        s.select("Tab", "optMode", 0);
        // Hiding the frame does more than tidy the panel: GUI_Init selects mode 0 again after the
        // second options pass when it finds the frame hidden.
        tab.showFrame("fraMode", false);
    }
    if (m.gO2Mode) tab.showFrame("fraMode", false);
    // A viewer run ends here; the switches below concern acquisition.
    if (!app_.gAcquisitionMode) return;

    if (o.has("/L")) app_.recorder().gScopeUnlock = true;
    // The value switches choose list entries of the waveform-processing options; ticking the box
    // makes the choice apply: the options' handlers pass it on to the recorder and the references.
    if (o.has("/RE")) {
        s.setCheckState("WaveMath", "chkReRules", 1);
        m.gRERules = true;
        // Entry 0 is a valid choice, so a negative index stands for none. An index of 2 stores "2"
        // and then ticks the box, in that order because the tick applies the entry. This one also
        // needs "/RE"; the average and Y scale below do not.
        if (o.reyIndex >= 0) {
            s.setText("WaveMath", "cboREy", std::to_string(o.reyIndex));
            s.setCheckState("WaveMath", "chkREy", 1);
        }
    }
    if (o.averageIndex >= 0) {
        s.setText("WaveMath", "cboAverage", std::to_string(o.averageIndex));
        s.setCheckState("WaveMath", "chkAverage", 1);
    }
    if (o.yScaleIndex >= 0) {
        s.setText("WaveMath", "cboYScale", std::to_string(o.yScaleIndex));
        s.setCheckState("WaveMath", "chkYScale", 1);
    }
}

// Called once, as the sequence marks itself handed over before calling. An escape drops the log
// named on the command line and the late switches, but keeps "/T".
void ProgramStart::handOver(bool escaped) {
    // Stopped first, because GUI_Init processes events while MyLoad is still at work.
    if (splash_ != nullptr) splash_->stop();
    const bool dravlin = app_.options.has("/T");
    app_.MyLoad(escaped ? std::string() : app_.options.logPath, dravlin);
    if (splash_ != nullptr) splash_->SplashUnload(&app_.window());
    // Comes after MyLoad, whose second options pass could otherwise replace the box that "/PF"
    // ticks.
    if (!escaped) app_.applySwitchesAfterHandOver();
}

}  // namespace app
