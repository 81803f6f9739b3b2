#include "app/application.h"
#include "instruments/o2/cryn_o2.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <optional>

#include "acquisition/color_adapter.h"
#include "acquisition/emulate_logic.h"
#include "acquisition/reference.h"
#include "acquisition/test_acquire.h"
#include "acquisition/replay_logic.h"
#include "acquisition/spectrometer_settings.h"
#include "analysis/frm_butterfly.h"
#include "analysis/frm_classification.h"
#include "app/main_window/command_logic.h"
#include "app/main_window/display_states.h"
#include "app/recording/baseline.h"
#include "app/options/frm_adv_options.h"
#include "app/recording/frm_replay.h"
#include "app/options/frm_wave_math.h"
#include "app/main_window/frm_a.h"
#include "app/options/frm_color_conv.h"
#include "app/main_window/frm_command.h"
#include "app/field_checks/frm_eccal.h"
#include "app/recording/frm_emulate.h"
#include "app/main_window/frm_graphs.h"
#include "app/field_checks/frm_pot.h"
#include "app/field_checks/frm_ppdt.h"
#include "app/control_panel/frm_tab.h"
#include "app/main_window/live_readouts.h"
#include "app/start/gui_init.h"
#include "app/options/frm_extra_plot.h"
#include "app/options/frm_plot_choice.h"
#include "app/options/frm_progress.h"
#include "app/control_panel/panels_bind.h"
#include "app/options/frm_about.h"
#include "app/options/frm_generic.h"
#include "app/options/frm_shortcuts.h"
#include "app/start/frm_status.h"
#include "core/pinger.h"
#include "app/recording/hub_ui_qt.h"
#include "app/control_panel/mod_gui.h"
#include "app/control_panel/tab_controls.h"
#include "core/file_system.h"
#include "core/options_file.h"
#include "core/log_record.h"
#include "core/regional.h"
#include "core/waveform.h"
#include "display/plots/colour_index.h"
#include "display/plots/display_settings.h"
#include "display/plots/secondary_plot_window.h"
#include "display/windows/bring_to_front.h"
#include "display/windows/frm_callout.h"
#include "display/windows/frm_fvd.h"
#include "display/windows/frm_plot_tools.h"
#include "display/windows/frm_wave.h"
#include "instruments/acton/cryn_acton.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/scope/cryn_scope.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "logfiles/file_io.h"
#include "logfiles/extra_plot.h"
#include "logfiles/plot_scheme.h"
#include "output/dispatch/output_dispatcher.h"
#include "utilities/current_log.h"
#include "utilities/frm_file_utilities.h"
#include "utilities/frm_ftp.h"
#include "utilities/frm_log_stats.h"
#include "utilities/frm_temp_recovery.h"
#include "output/page/log_page.h"
#include "output/print/frm_print_page.h"
#include "output/print/printer_host.h"
#include "utilities/fvdconvert/frm_fvd_convert.h"
#include "utilities/fvdconvert/fvd_convert.h"

namespace app {

namespace {

// Lets events run for about ms milliseconds without blocking the event loop.
void runEventsFor(int ms) {
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QAbstractButton* findButton(QWidget* window, const std::string& name) {
    if (window == nullptr) return nullptr;
    return window->findChild<QAbstractButton*>(QString::fromStdString(name));
}

int px(int twips) { return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel)); }

// The fitter's curves (a column per channel and one for the fitted waveform) as the display's rows.
display::FitCurves displayCurves(const modFitting::FitCurves& fitted) {
    display::FitCurves out;
    if (fitted.empty()) return out;
    out.rows.reserve(5);
    for (int c = 0; c < 5; ++c) {
        const std::span<const float> column = fitted.column(c);
        out.rows.emplace_back(column.begin(), column.end());
    }
    return out;
}

void place(QWidget* w, const TwipRect& r) {
    if (w == nullptr) return;
    w->setGeometry(px(r.left), px(r.top), std::max(1, px(r.width)), std::max(1, px(r.height)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Interfaces of the lower layers, bound to the application.

class Application::FileHooksImpl : public acq::HubFileHooks {
  public:
    FileHooksImpl(Application& app) : acq::HubFileHooks(app.hub()), app_(app) {}
    void enablePlotREorBlank(int index, bool enabled) override {
        if (app_.frmWave_ == nullptr) return;
        if (auto* b = app_.frmWave_->findChild<QAbstractButton*>(QStringLiteral("cmdPlotREorBlank(%1)").arg(index)))
            b->setEnabled(enabled);
    }
    void showCutoffTimes(const std::array<std::string, 3>& texts) override {
        for (int i = 0; i < 3; ++i) app_.settings.setText("Tab", "txtCutOffTime", i, texts[static_cast<size_t>(i)]);
    }
    void hdBoardPanelsSet(bool hd) override {
        if (app_.frmCallout_ == nullptr) return;
        modGUI::HDBoard_Panels_Set(app_, hd);
    }
    void busy(bool on) override { app_.hubUi().busy(on); }
    void baselineToggle(bool enable, bool on) override {
        if (app_.baseline_) app_.baseline_->Baseline_Toggle(enable, on);
    }

  private:
    Application& app_;
};

class Application::SchemeHooksImpl : public display::CalloutSchemeHooks {
  public:
    SchemeHooksImpl(Application& app)
        : display::CalloutSchemeHooks(app.callouts(), app.cursor(), app.waveView()), app_(app) {}
    void beep() override { QApplication::beep(); }
    std::string openDialogFolder() override {
        auto& svc = app_.openServices();
        if (svc.gInitFile.empty()) svc.gInitFile = svc.gInitDir;
        return svc.gInitFile;
    }
    void wait(int ms) override {
        const NestedWait nested(app_);
        runEventsFor(ms);
    }
    // The external-data window the import waits on; it closes once the fields are read.
    std::optional<ExtraPlotChoice> askExtraPlot(const std::string& file, int fields, int headers) override {
        if (extraPlot.isNull()) return std::nullopt;
        const NestedWait nested(app_);
        auto choice = extraPlot->wait(file, fields, headers);
        closeExtraPlotWindow();
        return choice;
    }
    void closeExtraPlotWindow() override {
        if (extraPlot.isNull()) return;
        extraPlot->hide();
        extraPlot->deleteLater();
        extraPlot = nullptr;
    }
    QPointer<frmExtraPlot> extraPlot;

    // The plot history after a load: the newest scheme selected; OK applies the chosen one.
    void showPlotChoice(const std::vector<std::string>& entries, int selected) override {
        if (!plotChoice.isNull()) plotChoice->deleteLater();
        auto* w = new frmPlotChoice(
            [this](int n) {
                std::int32_t scheme = n;
                if (app_.hub().modes.gColorMode)
                    modFileIO::LoadPlotScheme_Color(app_.files(), *this, scheme);
                else
                    modFileIO::LoadPlotScheme(app_.files(), *this, scheme);
            },
            [this] {
                if (!app_.state.gLoadedFromBrowse) return;
                if (QWidget* list = app_.tabWindow().control("FilList")) list->setFocus();
                app_.state.gLoadedFromBrowse = false;
            },
            &app_.window());
        w->fill(entries, selected);
        plotChoice = w;
        w->show();
        w->raise();
    }
    bool plotChoiceVisible() const { return !plotChoice.isNull() && plotChoice->isVisible(); }
    QPointer<frmPlotChoice> plotChoice;

  private:
    Application& app_;
};

class Application::OpenDisplayImpl : public modFileIO::OpenDisplay {
  public:
    explicit OpenDisplayImpl(Application& app) : app_(app) {}
    void wait(std::int32_t ms) override {
        const NestedWait nested(app_);
        runEventsFor(ms);
    }
    void Log_PlotAll() override { app_.Log_PlotAll(); }
    void Wave_Plot(bool flag) override { app_.Wave_Plot(flag); }
    void Readout_Depth(float depth) override {
        if (app_.windows.readoutDepth) app_.windows.readoutDepth(depth);
    }
    void Readout_Signal(float signal) override {
        if (app_.windows.readoutSignal) app_.windows.readoutSignal(signal);
    }
    void SecondaryPlots_Init() override {
        app_.secondaryPlots().SecondaryPlots_Init();
        app_.syncSecondaryWindows();
    }
    void Display_AfterLoad() override {
        // The read-outs show the log's last point, as they do when its recording or replay ends.
        const auto& table = app_.hub().arrays.gDataTable;
        if (table.pointCount() > 0 && table.itemCount() >= 2) {
            const std::int32_t last = table.pointCount() - 1;
            Readout_Depth(table(0, last));
            Readout_Signal(table(1, last));
        }
        if (app_.windows.displayAfterLoad) {
            app_.windows.displayAfterLoad();
            return;
        }
        // Until the display states are there: the caption, the chooser lists and one redraw.
        std::string none;
        modGUI::Caption_Set(app_, none);
        SecondaryPlots_Init();
        app_.Display_Refresh(false);
    }
    void Wave_PlotREorBlank(int index) override { app_.waveView().Wave_PlotREorBlank(index); }
    void Callouts_Clear(int mode) override { app_.callouts().Callouts_Clear(mode); }
    void Crosshair_HideAll() override { app_.cursor().Crosshair_HideAll(); }
    void FileBrowser_ShowFile(const std::string& path) override { app_.tab().FileBrowser_ShowFile(path); }
    void defaultPointer() override { app_.hubUi().busy(false); }
    void busyPointer() override { app_.hubUi().busy(true); }
    // The progress window, owned by the main window, made on first use.
    void progressShow() override { progress().progressShow(); }
    void progressInfo(const std::string& caption) override { progress().progressInfo(caption); }
    void progressText(const std::string& caption) override { progress().progressText(caption); }
    void progressHide() override {
        if (progress_ != nullptr) progress_->progressHide();
    }
    void replayShow() override {
        if (app_.windows.replayShow) app_.windows.replayShow();
    }
    void Replay_End() override {
        if (app_.windows.replayEnd) app_.windows.replayEnd();
    }
    void setInitDir(const std::string& folder) override {
        app_.openServices().gInitDir = folder;
        modIni::SetInitDir(app_.gOptionsIni, folder);
    }
    void LoadPlotFile_LIF(bool& planFlag) override {
        modFileIO::LoadPlotFile_LIF(app_.files(), *app_.schemeHooks_, planFlag);
    }
    void LoadPlotFile_Color(bool& planFlag) override {
        modFileIO::LoadPlotFile_Color(app_.files(), *app_.schemeHooks_, planFlag);
    }
    void ExtraPlot_Reset() override { modFileIO::ExtraPlot_Reset(app_.files()); }
    // A first-generation ".fvd" log: read into the current log, nothing written.
    void convertFvd(const std::string& path) override {
        utilities::fvdconvert::FvdConvert convert(app_.files(), app_.openServices(), *app_.schemeHooks_);
        convert.Convert(1, path, true);
    }

  private:
    frmProgress& progress() {
        if (progress_ == nullptr) progress_ = new frmProgress(&app_.window());
        return *progress_;
    }
    Application& app_;
    QPointer<frmProgress> progress_;
};

class Application::NamingHooksImpl : public modFileIO::NamingHooks {
  public:
    explicit NamingHooksImpl(Application& app) : app_(app) {}
    void Caption_Set() override {
        std::string none;
        modGUI::Caption_Set(app_, none);
    }

  private:
    Application& app_;
};

class Application::DisplayHostImpl : public display::DisplayHost {
  public:
    explicit DisplayHostImpl(Application& app) : app_(app) {}
    void Display_Refresh(bool skipCallouts) override { app_.Display_Refresh(skipCallouts); }
    void beep() override { QApplication::beep(); }
    // The count the oscilloscope reports while a reference is averaged.
    int32_t scopeAcquisitionCount() override { return app_.hub().cScope().Tek_NumAcq_Get(); }
    // The current waveform's decay fit: its curves for the waveform window's overlay, its figures
    // into the fit fields, then the window drawn again.
    void Fit_ProcessWave() override {
        fCH& hub = app_.hub();
        const analysis::ProcessWaveOutcome r =
            analysis::Fit_ProcessWave(app_.fits_, hub.cWave(), hub.modes, hub.arrays.gWave);
        if (r.ok) {
            app_.pick_.gFitCurves = displayCurves(app_.fits_.gFitCurves);
            if (app_.frmWave_ != nullptr) app_.frmWave_->showFitResults(r.texts.txtTau, r.texts.txtpVs_fit, r.color);
        }
        app_.Wave_Plot(false);
    }
    // A callout slot's fit: the normalisation switch is left as the last reprocessing set it.
    bool Fit_AllChannels(std::span<const float> wave, std::array<float, 4>& tau, display::FitCurves& curves) override {
        fCH& hub = app_.hub();
        modFitting::ChannelFitResult r;
        if (!app_.fits_.Fit_AllChannels(wave, app_.fits_.gFitCurves, r, false, false, false,
                                        analysis::waveInfoOf(hub.cWave(), hub.modes.gProcessMode)))
            return false;
        tau = r.Tau;
        curves = displayCurves(app_.fits_.gFitCurves);
        return true;
    }
    void showWaveMath() override { app_.openers.open("frmWaveMath"); }
    void openLog(const std::string& path, bool /*color*/) override { app_.loadLog(path); }
    void showPlotMax() override { app_.openers.open("frmPlotter_PlotMax"); }
    void showPlotRange() override { app_.openers.open("frmPlotter_PlotRange"); }
    void startPPDT(float pressure) override { app_.startPPDT(pressure); }
    void focusLogPlot() override {
        if (app_.frmFVD_ != nullptr) app_.frmFVD_->picPlot().setFocus();
    }
    bool classificationVisible() override { return classification && classification->visible(); }
    void TargetBox(int32_t index) override {
        if (classification) classification->TargetBox(index);
    }
    // The classification chart, made on first use.
    std::shared_ptr<analysis::ClassificationHost> classification;

  private:
    Application& app_;
};

class Application::PanelHostImpl : public PanelHost {
  public:
    explicit PanelHostImpl(Application& app) : app_(app) {}
    void displayRefresh(bool skip) override { app_.Display_Refresh(skip); }
    void calloutAutoScale(int step) override { app_.callouts().Callout_AutoScale(static_cast<float>(step)); }
    void commandUnits(const std::string& depth, const std::string& rate, const std::string& hammer) override {
        if (app_.windows.commandUnits) app_.windows.commandUnits(depth, rate, hammer);
    }
    void readoutCond(float conductivity) override {
        if (app_.windows.readoutCond) app_.windows.readoutCond(conductivity);
    }
    void presFlowReadouts(const std::string& flow, const std::string& pres, const std::string& presDown,
                          float presDownValue) override {
        // The waveform window's boxes (its "Run PPDT" takes the start pressure from the down pressure).
        if (app_.frmWave_ != nullptr) {
            const std::pair<const char*, const std::string*> boxes[3] = {
                {"txtFlow", &flow}, {"txtPres", &pres}, {"txtPresDown", &presDown}};
            for (const auto& [name, text] : boxes)
                if (auto* box = app_.frmWave_->findChild<QLineEdit*>(QString::fromLatin1(name)))
                    box->setText(QString::fromStdString(*text));
        }
        if (app_.frmPPDT_ != nullptr) app_.frmPPDT_->presFlowReadouts(flow, pres, presDown, presDownValue);
    }
    void setContinuousLog(bool on) override { app_.recorder().gContinuousLog = on; }
    void setGpsLog(bool on) override { app_.recorder().gGPSLog = on; }
    void clearKeepLastTitle() override { app_.naming().gKeepLastTitle = false; }
    int reVScale() const override { return app_.recorder_->gREVScale; }
    bool spectrometerStatusOK() const override { return app_.hub_->cOcean().StatusOK(); }
    void loadRawLog(const std::string& path) override { app_.loadLog(path); }
    void loadRawLogColor(const std::string& path) override { app_.loadLog(path); }
    void setInitDir(const std::string& folder) override {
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
        app_.specSettings_->SpecSettings_Refresh(static_cast<std::int16_t>(integrationTime));
    }
    void graphsSetUnits() override {
        if (app_.graphs_ != nullptr) app_.graphs_->SetUnits();
    }
    // The butterfly window, once made (the scaling tab's refresh and fixed-axis boxes reload it).
    void butterflyReload() override {
        if (!butterfly->isNull() && (*butterfly)->isVisible()) (*butterfly)->ButterflyReload();
    }
    std::shared_ptr<QPointer<analysis::frmButterfly>> butterfly = std::make_shared<QPointer<analysis::frmButterfly>>();
    void emulateButtonToggle(int index) override {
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
    Application& app_;
};

class Application::CommandActionsImpl : public CommandActions {
  public:
    explicit CommandActionsImpl(Application& app) : app_(app) {}
    void acquireReference(int index) override { app_.references().AcquireReference(index); }
    void recordStart() override { app_.recorder().RecordLog_Start(); }
    void recordEnd() override { app_.recorder().RequestStop(); }
    void openLog(bool /*colour*/) override { app_.loadLog(""); }
    void acquireColorReference(int index) override {
        app_.specSettings_->AcquireColorReference(static_cast<std::int16_t>(index));
    }
    void output(int kind, bool shift, bool ctrl) override { app_.outputs().outputButton(kind, shift, ctrl); }
    void setUpAcquire(bool on) override { app_.hub().cDepth().setUpAcquire(on); }

  private:
    Application& app_;
};

class Application::StateHostImpl : public DisplayStateHost {
  public:
    explicit StateHostImpl(Application& app) : app_(app) {}
    void crosshairHideAll() override { app_.cursor().Crosshair_HideAll(); }
    void calloutsClear(int mode) override { app_.callouts().Callouts_Clear(mode); }
    void dvColorScaleOff() override { app_.hub().arrays.gDVColorScaleOn = false; }
    void dvColorScale() override { modFileIO::DV_ColorScale(app_.files()); }
    void depthPauseOff() override { app_.hub().cDepth().setDepthPause(false); }
    void infoPanelShow() override { app_.tab().InfoPanel_Show(); }
    void captionSet() override { app_.Caption_Set(""); }
    void wavePlot(bool hideFit) override { app_.Wave_Plot(hideFit); }
    void channelLabelsSet(int mode) override { modGUI::ChannelLabels_Set(app_, mode); }
    void fileListRefresh() override { app_.tab().FileList_Refresh(); }
    void focusFileList() override {
        if (QWidget* w = app_.tabWindow().control("FilList")) w->setFocus();
    }
    void graphsSetUnits() override {
        if (app_.graphs_ != nullptr) app_.graphs_->SetUnits();
    }
    void displayRefresh(bool skipCallouts) override { app_.Display_Refresh(skipCallouts); }
    // Loaded hidden over the command window's JPG button, which a running log disables.
    void emulateLoadAndPlace() override {
        if (frmEmulate* w = emulationWindow(app_); w != nullptr && app_.command_ != nullptr)
            w->loadAndPlace(*app_.command_);
    }

  private:
    Application& app_;
};

// ---------------------------------------------------------------------------

namespace {
class OptionsHooksImpl : public modIni::OptionsHooks {
  public:
    explicit OptionsHooksImpl(TabLogic& tab) : tab_(tab) {}
    void FileBrowser_SetFolder(const std::string& folder) override { tab_.FileBrowser_SetFolder(folder); }

  private:
    TabLogic& tab_;
};
}  // namespace

Application::Application(core::Prompter& prompter_, core::Desktop& desktop_, StartOptions options_)
    : prompter(prompter_), desktop(desktop_), options(std::move(options_)) {
    hub_ = std::make_unique<fCH>(settings, prompter);
    core::Modes& m = hub_->modes;
    m.gColorMode = options.colorMode();
    m.gHDMode = options.has("/H");
    hub_->gHDSerial = m.gHDMode;
    m.gO2Mode = options.has("/O2") && !m.gColorMode;
    gAcquisitionMode = !options.fileMode();

    core::declareWaveformControls(settings);
    core::declareLogRecordControls(settings);
    modFileIO::declareFileIOControls(settings);
    modFileIO::declareOpenLogControls(settings);
    modFileIO::declarePlotSchemeControls(settings);
    modFileIO::declareNamingControls(settings);
    display::declareControlPanelControls(settings);
    display::declareLogPlotControls(settings);
    acq::declareRecordControls(settings);
    declareGenericControls(settings);

    fileHooks_ = std::make_unique<FileHooksImpl>(*this);
    files_ = std::make_unique<modFileIO::Context>(hub_->cData(), hub_->arrays, hub_->modes, settings, prompter,
                                                  *fileHooks_);
    openDisplay_ = std::make_unique<OpenDisplayImpl>(*this);
    openServices_ = std::make_unique<modFileIO::OpenServices>(hub_->cWave(), *openDisplay_);
    fitService_ = std::make_unique<analysis::ChannelDecayFitService>(fits_, hub_->cWave(), hub_->modes);
    openServices_->fits = fitService_.get();

    namingFolders_ = std::make_unique<modFileIO::NamingFolders>(
        modFileIO::NamingFolders{openServices_->gInitDir, openServices_->gBrowseFolder, gOptionsIni});
    namingHooks_ = std::make_unique<NamingHooksImpl>(*this);
    recordFiles_ = std::make_unique<acq::StreamRecordFiles>(*files_, hub_->cWave(), [this] {
        return modFileIO::SaveRawLog_Dialog(*files_, naming_, *namingFolders_, *namingHooks_);
    });
    recordFiles_->setOpenServices(openServices_.get());
    hubUi_ = std::make_unique<QtHubUi>(*this);
    recorder_ = std::make_unique<acq::Recorder>(*hub_, *files_, settings, prompter, *hubUi_, *recordFiles_);
    colorDevices_ = std::make_unique<acq::ColorAdapter>(*hub_);
    recorder_->setColorDevices(colorDevices_.get());

    displayHost_ = std::make_unique<DisplayHostImpl>(*this);
    layer_ = std::make_unique<display::DrawLayer>(&settings);
    view_ = std::make_unique<display::WaveView>(hub_->arrays, hub_->modes, hub_->cData(), hub_->cWave(), settings,
                                                pick_, plotState_.gPlotScale, *displayHost_);
    cursor_ = std::make_unique<display::DepthCursor>(hub_->arrays, hub_->modes, hub_->cData(), hub_->cWave(),
                                                     settings, pick_, *displayHost_, *view_,
                                                     plotState_.gPlotDepthRange);
    callouts_ = std::make_unique<display::Callouts>(hub_->arrays, hub_->modes, hub_->cData(), hub_->cWave(),
                                                    settings, desktop, pick_, plotState_.gPlotScale, *displayHost_,
                                                    *cursor_, *view_);
    handlers_ = std::make_unique<display::LogPlotHandlers>(*cursor_, *callouts_, hub_->modes);
    secondaryPlots_ = std::make_unique<display::SecondaryPlots>(hub_->modes);
    secondaryPlots_->displayRefresh = [this](bool skip) { Display_Refresh(skip); };
    plotter_ = std::make_unique<display::LogPlotter>(*layer_, settings, plotState_);
    schemeHooks_ = std::make_unique<SchemeHooksImpl>(*this);

    panelHost_ = std::make_unique<PanelHostImpl>(*this);
    tab_ = std::make_unique<TabLogic>(settings, *hub_, prompter, desktop, *panelHost_, state);

    // What the hub asks of the windows above it.
    hub_->services.RequestStop = [this] { recorder_->RequestStop(); };
    hub_->services.zeroDepthQuestionOpen = [this] { return hubUi_->zeroDepthOpen(); };
    hub_->services.zeroDepthYes = [this] {
        if (hubUi_->zeroDepthOpen()) hubUi_->zeroDepth()->cmdYes_Click();
    };
    hub_->services.pauseMenu = [this] { menu_->mnuAcq_Pause_Click(); };
    hub_->services.fceFrameVisible = [this] { return tab_->fceFrameVisible(); };

    references_ = std::make_unique<acq::ReferenceAcquisition>(*hub_, *recorder_, *files_, settings, prompter, *hubUi_);
    specSettings_ = std::make_unique<acq::SpecSettings>(*hub_, *files_, settings, prompter, *hubUi_);
    testAcquisition_ = std::make_unique<acq::TestAcquisition>(*hub_, *recorder_, prompter, *hubUi_);
    commandActions_ = std::make_unique<CommandActionsImpl>(*this);
    commandLogic_ = std::make_unique<CommandLogic>(*commandActions_, settings, prompter, state, hub_->modes);

    pageExtras_ = std::make_unique<output::page::LogPageExtras>();
    pageExtras_->programFolder = core::modTools::ProgramFolder() + "/data";
    pageExtras_->dataRoot = core::modTools::GetDataRoot();
    pageExtras_->fitAllChannels = [this](std::span<const float> wave, std::array<float, 4>& tau,
                                         display::FitCurves& curves) {
        return displayHost_->Fit_AllChannels(wave, tau, curves);
    };
    output::declareOutputControls(settings);

    bindOptionWindows();
    buildWindows();
    bindMenu();
    bindNeighbours();
    bindEmulationAndReplay(*this);
    // The display states start and stop the emulation window's buttons by name.
    controls_->addWindow("frmEmulate", emulationWindow(*this));
}

Application::~Application() {
    // The windows go first: they refer to the logic below.
    delete graphs_.data();
    delete frmPot_.data();
    delete frmA_.data();
}

display::DisplayHost& Application::displayHost() { return *displayHost_; }
PanelHost& Application::panelHost() { return *panelHost_; }
acq::HubUi& Application::hubUi() { return *hubUi_; }

void Application::buildWindows() {
    frmA_ = new frmA;
    frmA& a = *frmA_;
    frmTab_ = new frmTab(*tab_, a.client());
    a.hostChild(frmTab_);

    command_ = new frmCommand(*commandLogic_, a.client());
    frmCommand_ = command_;
    a.hostChild(command_);

    frmWave_ = new display::frmWave(*view_, *callouts_, pick_, plotState_.gPlotScale, *layer_, hub_->modes,
                                    *displayHost_, a.client());
    frmWave_->setObjectName("frmWave");
    a.hostChild(frmWave_);
    frmCallout_ = new display::frmCallout(*callouts_, hub_->arrays, hub_->modes, settings, pick_,
                                          plotState_.gPlotScale, *layer_, *displayHost_, a.client());
    frmCallout_->setObjectName("frmCallout");
    a.hostChild(frmCallout_);
    frmFVD_ = new display::frmFVD(*cursor_, *handlers_, hub_->modes, *displayHost_, a.client());
    frmFVD_->setObjectName("frmFVD");
    a.hostChild(frmFVD_);
    static const char* const names[5] = {"frmRate", "frmScatter", "frmFluor", "frmScatter_Fluor", "frmCond"};
    for (int i = 0; i < 5; ++i) {
        auto* w = new display::SecondaryPlotWindow(i, *secondaryPlots_, settings, a.client());
        w->setObjectName(names[i]);
        w->setCursorMarks(&cursor_->marks[static_cast<size_t>(display::kMarkRate + i)]);
        secondary_[static_cast<size_t>(i)] = w;
        a.hostChild(w);
    }
    cursor_->onMarksChanged = [this] { showMarks(); };

    a.onResize = [this] {
        if (!gLoading && !closing_) Display_Refresh(false);
    };
    a.onQueryUnload = [this] { return queryUnload(); };

    // The checks run at the rig.
    openers.bind("frmPot", [this](int) {
        showStringPotCheck(frmPot_, *hub_, prompter, core::modTools::ProgramFolder() + "/data", frmA_);
    });
    openers.bind("frmECcal", [this](int) { showECTestBlock(frmECcal_, *hub_, desktop, frmA_); });
    // The oxygen window and the wavelength-series window; the WTM menu's Reconnect runs WTM_Init.
    openers.bind("frmO2", [this](int) { showO2Window(); });
    openers.bind("frmWTM", [this](int) { showWtmWindow(); });
    openers.bind("WTM_Init", [this](int) {
        if (frmWTM_) {
            frmWTM_->logic().WTM_Init();
        } else {
            showWtmWindow();
        }
    });

    // The colour calculator of colour mode: its own tables, nothing of the log; a new one at each
    // opening shows the colour of X, Y, Z = 8, 7, 5 again.
    openers.bind("frmColorConv", [this, w = std::make_shared<QPointer<frmColorConv>>()](int) {
        if (w->isNull()) {
            *w = new frmColorConv(prompter, core::modTools::ProgramFolder() + "/data/lib", frmA_);
            (*w)->setWindowFlags(Qt::Tool);
            (*w)->setAttribute(Qt::WA_DeleteOnClose);
        }
        (*w)->show();
        (*w)->raise();
        (*w)->activateWindow();
    });

    // The external-data import: "Load Data" runs the interactive import, which waits on the window.
    openers.bind("frmExtraPlot", [this](int) {
        auto& hooks = *schemeHooks_;
        if (!hooks.extraPlot.isNull()) {
            hooks.extraPlot->raise();
            hooks.extraPlot->activateWindow();
            return;
        }
        auto* w = new frmExtraPlot(hub_->modes.gColorMode, [this](const std::string& text) { prompter.info(text); },
                                   frmA_);
        w->loadData = [this] {
            std::string file, cols, title;
            bool hvc = false;
            if (modFileIO::ExtraPlot_Load(*files_, *schemeHooks_, file, cols, title, hvc)) Display_Refresh(false);
            schemeHooks_->closeExtraPlotWindow();
        };
        hooks.extraPlot = w;
        w->show();
    });

    // The Help menu's hardware status, About box and shortcut list; the generic log information
    // (opened by the advanced options' "Edit Generic Info"; its close box hides it).
    openers.bind("frmStatus", [this, w = std::make_shared<QPointer<frmStatus>>(),
                               pinger = std::make_shared<core::SystemPinger>()](int) {
        showStatusWindow(*w, *hub_, settings, *tab_, *pinger, frmA_);
    });
    openers.bind("frmAbout", [this, w = std::make_shared<QPointer<frmAbout>>()](int) {
        if (!*w) *w = new frmAbout(SysInfoLauncher(prompter), frmA_);
        (*w)->show();
        (*w)->raise();
    });
    openers.bind("frmShortcuts", [this, w = std::make_shared<QPointer<frmShortcuts>>()](int) {
        if (!*w) *w = new frmShortcuts(hub_->modes.gColorMode, frmA_);
        (*w)->show();
        (*w)->raise();
    });
    openers.bind("frmGeneric", [this, w = std::make_shared<QPointer<frmGeneric>>()](int) {
        if (!*w) *w = new frmGeneric(settings, frmA_);
        (*w)->show();
        (*w)->raise();
        (*w)->activateWindow();
    });

    // The plot tools of the callout window and the menu.
    openers.bind("frmPlotter_PlotMax", [this](int) {
        auto* w = new display::frmPlotter_PlotMax(*callouts_, *cursor_, *displayHost_, frmA_);
        w->show();
    });
    openers.bind("frmPlotter_PlotRange", [this](int) {
        auto* w = new display::frmPlotter_PlotRange(*callouts_, *cursor_, *displayHost_, frmA_);
        w->show();
    });
    // The analysis windows of the Utilities menu.
    bindAnalysisWindows();
    // The file utilities (the argument is the tab) and the temp-file recovery.
    openers.bind("frmFileUtilities",
                 [this, log = std::make_shared<utilities::CurrentLog>(*files_, *openServices_)](int tab) {
                     utilities::FileUtilitiesServices s;
                     s.prompter = &prompter;
                     s.desktop = &desktop;
                     s.log = log.get();
                     s.beep = [] { QApplication::beep(); };
                     s.optionsPath = modIni::OptionsPath();
                     s.metric = hub_->modes.gMetric;
                     s.outputs = dispatcher_.get();
                     // Batch pages: chart pages while fits and classification are on and the chart shows.
                     s.classificationEnabled = [this] {
                         const auto& chart = displayHost_->classification;
                         return settings.checked("WaveMath", "chkLifetime") && settings.checked("WaveMath", "chkClass") &&
                                chart && chart->visible();
                     };
                     s.classificationPrint = [this](int index, const std::string& path) {
                         const auto& chart = displayHost_->classification;
                         if (!chart || chart->existing() == nullptr) return false;
                         const std::string written = chart->existing()->cmdPrint_Click(index);
                         if (written.empty()) return false;
                         if (index != 9 || written == path) return true;
                         std::error_code ec;
                         std::filesystem::rename(written, path, ec);
                         return !ec;
                     };
                     utilities::frmFileUtilities* w = utilities::openFileUtilities(tab, s, frmA_);
                     // The log tools (tabs 0 to 6) work on fluorescence logs only.
                     if (w != nullptr && w->SSTab1 != nullptr)
                         for (int i = 0; i <= 6 && i < w->SSTab1->count(); ++i)
                             w->SSTab1->setTabEnabled(i, !hub_->modes.gColorMode);
                 });
    // The classification chart: 0 shows it, 1 shows it with its admin frames, 2 hides it. The
    // reprocessing classifies through it; "frmClassification_Print" writes its JPG (index 0 or 9).
    {
        analysis::ClassChartServices cs;
        cs.prompter = &prompter;
        cs.depthOf = [this](std::int32_t i) -> std::optional<float> {
            const auto& table = hub_->arrays.gDataTable;
            if (i < 0 || i >= table.pointCount() || table.itemCount() < 1) return std::nullopt;
            return table(0, i);
        };
        cs.showIndex = [this](std::int32_t i) { cursor_->showIndex(i, i, false); };
        cs.reload = [this] {
            files_->gBaselineAutoLoad = true;
            if (menu_) menu_->trigger("mnuFileReload");
        };
        cs.logPath = [this] { return hub_->cData().File_FullPath(); };
        cs.blankPicture = core::modTools::ProgramFolder() + "/data/lib/Classify blank.bmp";
        auto chart = std::make_shared<analysis::ClassificationHost>(settings, std::move(cs), frmA_);
        openServices_->classifier = chart.get();
        displayHost_->classification = chart;
        openers.bind("frmClassification", [chart](int how) { chart->open(how); });
        openers.bind("frmClassification_Print", [chart](int index) {
            if (chart->visible()) chart->existing()->cmdPrint_Click(index);
        });
    }
    // The butterfly plot: made on first use, shown by the Utilities menu; it hides when closed.
    openers.bind("frmButterfly", [this, holder = panelHost_->butterfly](int) {
        if (holder->isNull()) {
            analysis::ButterflyServices bs;
            bs.load = [this](const std::string& path) { return loadLog(path) == modFileIO::kLoadDone; };
            bs.current = [this] {
                const core::cRYN_Data& d = hub_->cData();
                return analysis::ButterflyLog{d.File_Title_NoExt(), d.File_FullPath(), d.Altitude_M(), d.Altitude_Ft(),
                                              hub_->modes.gMetric};
            };
            bs.draw = [this](int choice, int w, int h) {
                return analysis::DrawButterflySide(settings, hub_->arrays, hub_->modes, hub_->cData(), plotState_,
                                                   choice, w, h);
            };
            bs.beep = [] { QApplication::beep(); };
            bs.outputJpg = [this](const std::string& a, const std::string& b) {
                if (!dispatcher_) return;
                dispatcher_->gButterflyFiles = {a, b};
                dispatcher_->gButterflySel = {true, false};
                dispatcher_->gButterflyNames.assign(2, std::string());
                dispatcher_->Output_ButterflyJPG();
            };
            bs.displayRefresh = [this] { Display_Refresh(false); };
            bs.showScalingTab = [this] {
                if (auto* tabs = frmTab_->SSTab1(); tabs != nullptr && tabs->count() > 4) tabs->setCurrentIndex(4);
                tab_->TabPanel_Toggle(0);
            };
            // Top 0, from the command window's left edge to the right of the main window's inner area.
            bs.arrangeRect = [this] {
                QWidget* client = frmA_->client();
                const int left = frmCommand_ != nullptr ? frmCommand_->x() : 0;
                return QRect(client->mapToGlobal(QPoint(left, 0)), QSize(client->width() - left, client->height()));
            };
            // The channel choice is for Dravlin instruments: shown only when started with "/T".
            bs.dravlin = options.has("/T");
            *holder = new analysis::frmButterfly(settings, std::move(bs), frmA_);
        }
        if (!(*holder)->isVisible())
            (*holder)->ButterflyShow();
        else
            display::bringToFront(*holder);
    });
    // The conversion of first-generation logs; each page image through the page output (JPG).
    openers.bind("frmFVDConvert", [this](int) {
        utilities::fvdconvert::FvdConvertServices fs;
        fs.ctx = files_.get();
        fs.svc = openServices_.get();
        fs.hooks = schemeHooks_.get();
        fs.writeJpg = [this](const std::string& path) {
            if (!dispatcher_) return false;
            std::string name = path;
            bool defaultPrinter = false, quietScheme = true, noPreview = true, bare = false, inverse = false,
                 generic = false;
            dispatcher_->Output_Log(0, name, defaultPrinter, quietScheme, noPreview, bare, inverse, generic);
            std::error_code ec;
            return std::filesystem::exists(path, ec);
        };
        fs.busy = [this](bool on) { hubUi_->busy(on); };
        utilities::fvdconvert::openFvdConvert(fs, frmA_);
    });
    openers.bind("frmTempRecovery", [this](int) {
        utilities::openTempRecovery({&prompter, files_.get(), openServices_.get(), {}}, frmA_);
    });
    openers.bind("frmLogStats", [this](int) { utilities::openLogStats(prompter, frmA_); });
    // The transfer window is made hidden at start (the outputs upload through it) and only
    // hidden when closed; it writes the command window's transfer status.
    QPointer<utilities::frmFTP> ftp = utilities::makeFtpWindow(settings, prompter, frmA_);
    ftp->commandStatus = [this](const QString& caption, bool shown) { command_->setFtpStatus(caption, shown); };
    command_->setFtpStatus(QStringLiteral("FTP."), false);
    openers.bind("frmFTP", [ftp](int) {
        if (ftp.isNull()) return;
        ftp->show();
        ftp->raise();
        ftp->activateWindow();
    });
}

void Application::startPPDT(float startPressure) {
    frmPPDT& w = ppdtWindow(
        frmPPDT_, *files_, prompter,
        [this] {
            auto& d = hub_->cDepth();
            return core::regional::formatNumber(hub_->modes.gMetric ? d.Depth_Current_M() : d.Depth_Current_Ft(),
                                                "#0.00");
        },
        frmA_);
    w.setRunPpdtEnabled([this](bool on) {
        if (frmWave_ != nullptr) frmWave_->cmdDtest()->setEnabled(on);
    });
    w.runPPDT(startPressure);
}

void Application::bindNeighbours() {
    // Live read-outs into the command window, the graph screen and the waveform window.
    readouts_ = std::make_unique<LiveReadouts>(*command_, state);
    readouts_->setWave(frmWave_);
    windows.readoutDepth = [this](float v) { readouts_->Readout_Depth(v); };
    windows.readoutSignal = [this](float v) { readouts_->Readout_Signal(v); };
    windows.readoutRate = [this](float v) { readouts_->Readout_Rate(v); };
    windows.readoutCond = [this](float v) { readouts_->Readout_Cond(v); };
    windows.readoutBlows = [this](float v) { readouts_->Readout_Hammer(v); };
    windows.readoutDataRate = [this](float v) { readouts_->Readout_DataRate(v); };
    windows.commandUnits = [this](const std::string& d, const std::string& r, const std::string& h) {
        command_->setUnits(QString::fromStdString(d), QString::fromStdString(r), QString::fromStdString(h));
    };

    // The display states, on the controls of the windows by name.
    controls_ = std::make_unique<QtControlLookup>(&settings);
    controls_->addWindow("frmA", frmA_);
    controls_->addWindow("frmTab", frmTab_, "Tab");
    controls_->addWindow("frmCommand", command_);
    controls_->addWindow("frmWave", frmWave_);
    controls_->addWindow("frmCallout", frmCallout_);
    controls_->addWindow("frmFVD", frmFVD_);
    static const char* const secondaryNames[5] = {"frmRate", "frmScatter", "frmFluor", "frmScatter_Fluor",
                                                  "frmCond"};
    for (int i = 0; i < 5; ++i) controls_->addWindow(secondaryNames[i], secondary_[static_cast<size_t>(i)]);
    controls_->addWindow("frmWaveMath", nullptr, "WaveMath");
    controls_->addWindow("frmAdvOptions", nullptr, "AdvOptions");
    addControlPanelAliases(*controls_);
    stateHost_ = std::make_unique<StateHostImpl>(*this);
    states_ = std::make_unique<DisplayStates>(*controls_, *stateHost_, prompter);
    windows.displayRecordStart = [this] { states_->Display_RecordStart(stateInputs()); };
    windows.displayRecordStop = [this] { states_->Display_RecordStop(stateInputs()); };
    windows.displayAfterLoad = [this] { states_->Display_AfterLoad(stateInputs()); };

    // The graph screen.
    windows.graphsShown = [this] { return graphs_ != nullptr && state.gGraphsShown; };
    windows.graphsShow = [this] { showGraphs(); };
    windows.graphsMaximise = [this] {
        if (graphs_ == nullptr) return;
        graphs_->showMaximized();
        window().activateWindow();
    };
    windows.graphSurfaces = [this](display::LogPlotSurfaces& sf) {
        if (graphs_ != nullptr) graphs_->addSurfaces(sf);
    };
    windows.graphsCaption = [this](const std::string& caption) {
        if (graphs_ != nullptr) graphs_->setWindowTitle(QString::fromStdString(caption));
    };

    // The output dispatcher behind the menu's and the command window's output items.
    printer_ = std::make_unique<output::QtPrinterHost>(&window());
    output::OutputContext ctx(hub_->cData(), hub_->arrays, hub_->modes, settings, prompter, *layer_, plotState_,
                              *pageExtras_);
    ctx.wave = &hub_->cWave();
    ctx.printer = printer_.get();
    ctx.preview = new output::frmPrintPage(&window());
    ctx.desktop = &desktop;
    ctx.browseFolder = &openServices_->gBrowseFolder;
    if (auto* ftp = frmA_->findChild<utilities::frmFTP*>(QStringLiteral("frmFTP"), Qt::FindDirectChildrenOnly))
        ctx.uploader = &ftp->session();
    ctx.programDataFolder = core::modTools::ProgramFolder() + "/data";
    ctx.logPlotAll = [this] { Log_PlotAll(); };
    ctx.calloutFrameCaption = [this](int slot) { return frmCallout_->fraCallout(slot)->title().toStdString(); };
    ctx.savePlotScheme = [this](bool& quiet) { modFileIO::SavePlotScheme(*files_, quiet); };
    ctx.loadRawLog = [this](const std::string& path) {
        std::string p = path, exportPath;
        bool quiet = true, plan = false;
        return modFileIO::LoadRawLog(*files_, *openServices_, p, quiet, exportPath, plan) == modFileIO::kLoadDone;
    };
    dispatcher_ = std::make_unique<output::OutputDispatcher>(std::move(ctx));
    windows.outputLog = [this](int kind, bool bare) { dispatcher_->Output_Log(kind, false, bare); };
    windows.outputCalloutJpg = [this](int index) { dispatcher_->Output_CalloutJPG(index); };
}

DisplayStateInputs Application::stateInputs() const {
    DisplayStateInputs in;
    const core::Modes& m = hub_->modes;
    const core::cRYN_Data& d = hub_->cData();
    in.colorMode = m.gColorMode;
    in.presFlowOn = m.gPresFlowOn;
    in.graphsShown = graphs_ != nullptr && state.gGraphsShown;
    in.hdMode = m.gHDMode;
    in.continuousLog = recorder_->gContinuousLog;
    in.loadedFromBrowse = state.gLoadedFromBrowse;
    in.plotChoiceVisible = schemeHooks_ != nullptr && schemeHooks_->plotChoiceVisible();
    in.metric = m.gMetric;
    in.depthMode = hub_->cDepth().DepthMode();
    in.logMode = d.mode();
    in.timeStart = d.Time_Start();
    in.depthMaxFt = d.Depth_Max_Ft();
    in.signalMaxValue = d.Signal_MaxValue();
    in.signalMaxDepthFt = d.Signal_MaxDepth_Ft();
    in.sessionFootage = recorder_->gSessionFootage;
    in.fileTitleNoExt = d.File_Title_NoExt();
    return in;
}

void Application::showGraphs() {
    if (graphs_ == nullptr) {
        graphs_ = new frmGraphs(hub_->modes, state);
        controls_->addWindow("frmGraphs", graphs_);
        graphs_->setAttribute(Qt::WA_DeleteOnClose);
        graphs_->graphsMenuAction = [this] { menu_->mnuWin_Graphs_Click(); };
        graphs_->redraw = [this] {
            Log_PlotAll();
            Wave_Plot(false);
        };
        graphs_->unloaded = [this] {
            if (QAction* a = window().action("mnuWin_Graphs")) a->setText(QStringLiteral("Show &Graph Screen"));
            readouts_->setGraphs(nullptr);
        };
        readouts_->setGraphs(graphs_);
    }
    graphs_->setWindowTitle(window().windowTitle());
    graphs_->show();
}

void Application::setCommandWindow(QWidget* w) {
    if (w == nullptr) return;
    QWidget* old = frmCommand_;
    frmCommand_ = w;
    w->setObjectName("frmCommand");
    window().hostChild(w);
    if (old != nullptr && old != w) old->deleteLater();
    Display_Refresh(false);
}

void Application::showMarks() {
    if (frmFVD_ != nullptr) frmFVD_->showMarks();
    for (int i = 0; i < 5; ++i) {
        auto* w = secondary_[static_cast<size_t>(i)];
        if (w != nullptr) w->showMarks(cursor_->marks[static_cast<size_t>(display::kMarkRate + i)]);
    }
}

void Application::bindMenu() {
    MenuHooks h;
    h.buttonAvailable = [this](const std::string& b) { return commandButtonAvailable(b); };
    h.buttonEnabled = [this](const std::string& b) { return commandButtonEnabled(b); };
    h.clickButton = [this](const std::string& b) {
        if (!clickCommandButton(b) && b == "cmdLoadLog") loadLog("");
    };
    h.reloadLog = [this] { loadLog(hub_->cData().File_FullPath()); };
    h.quit = [this] { window().close(); };
    h.outputLog = [this](int kind, bool bare) {
        if (windows.outputLog) windows.outputLog(kind, bare);
    };
    h.outputCalloutJpg = [this](int index) {
        if (windows.outputCalloutJpg) windows.outputCalloutJpg(index);
    };
    h.saveWaveformText = [this] { panelHost_->saveWaveformText(); };
    // The RE or background read back from where the last acquisition kept it.
    h.recoverReferences = [this](int index) { references_->RecoverReferences(index); };
    h.calloutsClear = [this](int mode) { callouts_->Callouts_Clear(mode); };
    h.extraPlotClearAll = [this] { modFileIO::ExtraPlot_ClearAll(*files_, false); };
    h.depthMode = [this] { return static_cast<int>(hub_->cDepth().DepthMode()); };
    h.emulatePaused = [this] { return hub_->cDepth().EmulatePause(); };
    h.depthPaused = [this] { return hub_->cDepth().DepthPause(); };
    h.emulateClick = [this](int index) { panelHost_->emulateButtonToggle(index); };
    h.depthPauseClick = [this](int index) { tab_->cmdDepthPause_Click(index); };
    h.graphsShown = [this] { return windows.graphsShown ? windows.graphsShown() : false; };
    h.graphsMaximise = [this] {
        if (windows.graphsMaximise) windows.graphsMaximise();
    };
    h.graphsShow = [this] {
        if (windows.graphsShow) windows.graphsShow();
    };
    h.displayRefresh = [this](bool skip) { Display_Refresh(skip); };
    h.currentTab = [this] { return tab_->currentTab(); };
    h.selectTab = [this](int t) { tab_->setCurrentTab(t); };
    h.panelWidth = [this] { return tab_->width(); };
    h.panelToggle = [this](int mode) { tab_->TabPanel_Toggle(mode); };
    h.actonReady = [this] { return hub_->cActon().StatusOK(); };
    h.actonGoto = [this](float nm) {
        int16_t result = 0;
        hub_->cActon().Acton_Goto(nm, result);
    };
    h.cursorGoToRange = [this](float top, float bottom) {
        int average = 1;
        float offset = 0;
        cursor_->Cursor_GoToDepth(top, bottom, average, false, false, offset, false);
    };
    h.calloutCapture = [this](int slot) {
        int shift = 0;
        callouts_->Callout_Capture(slot, shift);
    };
    h.calloutAutoScale = [this](int step) { callouts_->Callout_AutoScale(static_cast<float>(step)); };
    h.startDetached = [](const std::string& program, const std::vector<std::string>& args) {
        QStringList list;
        for (const auto& a : args) list << QString::fromStdString(a);
        return QProcess::startDetached(QString::fromStdString(program), list);
    };
    h.commandLine = options.arguments;
    h.setCaption = [this](const std::string& name, const std::string& caption) {
        if (QAction* a = window().action(name)) a->setText(QString::fromStdString(caption));
    };
    menu_ = std::make_unique<MenuLogic>(prompter, desktop, openers, std::move(h), core::modTools::GetDataRoot(),
                                        core::modTools::ProgramFolder());
    window().buildMenu(mainMenuTree(), [this](const std::string& name) { menu_->trigger(name); });

    // Items that open a window are enabled while it has an opener.
    auto enableOpeners = [this] {
        std::function<void(const std::vector<MenuItem>&)> walk = [&](const std::vector<MenuItem>& items) {
            for (const MenuItem& m : items) {
                if (!m.opens.empty())
                    if (QAction* a = window().action(m.name)) a->setEnabled(openers.has(m.opens));
                walk(m.children);
            }
        };
        walk(mainMenuTree());
    };
    enableOpeners();
    openers.onChange([enableOpeners](const std::string&) { enableOpeners(); });

    // Hidden at design: the trouble-shooting menu (shown in acquisition mode), the colour
    // calculator (shown in colour mode) and WTM.
    if (QMenu* m = window().menu("mnuTrouble")) m->menuAction()->setVisible(false);
    if (QAction* a = window().action("mnuUtil_ColorConv")) a->setVisible(false);
    if (QMenu* m = window().menu("mnuWTM")) {
        m->menuAction()->setVisible(false);
        m->menuAction()->setEnabled(false);
    }
}

bool Application::commandButtonAvailable(const std::string& name) const {
    QAbstractButton* b = findButton(frmCommand_, name);
    return b != nullptr && b->isVisibleTo(frmCommand_) && b->isEnabled();
}

bool Application::commandButtonEnabled(const std::string& name) const {
    QAbstractButton* b = findButton(frmCommand_, name);
    return b != nullptr && b->isEnabled();
}

bool Application::clickCommandButton(const std::string& name) {
    QAbstractButton* b = findButton(frmCommand_, name);
    if (b == nullptr) return false;
    b->click();
    return true;
}

// ---------------------------------------------------------------------------

void Application::syncSecondaryWindows() {
    for (int i = 0; i < 5; ++i) {
        auto* w = secondary_[static_cast<size_t>(i)];
        if (w == nullptr) continue;
        w->setVisible(secondaryPlots_->windows[static_cast<size_t>(i)].visible);
        w->syncFromModel();
    }
}

namespace {
std::pair<QRect, int> commandWindowPlace(QWidget* command);
}  // namespace

void Application::applyLayout(const DisplayLayout& l) {
    place(frmTab_, l.tab);
    place(frmCommand_, l.command);
    place(frmWave_, l.wave);
    place(frmCallout_, l.callout);
    place(frmFVD_, l.fvd);
    for (auto* w : secondary_) place(w, l.secondary);
    // The oxygen window stays over the command window's lower half.
    if (frmO2_ && frmO2_->isVisible()) {
        const auto [rect, top] = commandWindowPlace(frmCommand_);
        frmO2_->place(rect, top);
        frmO2_->raise();
    }
}

void Application::Display_Refresh(bool skipCallouts) {
    // A fixed elevation window becomes a depth window.
    if (settings.checked("Tab", "chkManualScaleLog", 2)) {
        const core::cRYN_Data& d = hub_->cData();
        const float e = d.Metric() ? d.Altitude_M() : d.Altitude_Ft();
        const auto t =
            elevationDepthWindow(e, settings.text("Tab", "txtElevScale", 0), settings.text("Tab", "txtElevScale", 1));
        if (t) {
            settings.setText("Tab", "txtDepthMin", t->depthMin);
            settings.setText("Tab", "txtDepthMax", t->depthMax);
        } else {
            prompter.info(kElevationOrderMessage, "", core::MessageIcon::None);
        }
    }
    if (frmA_ == nullptr) return;
    LayoutInput in;
    in.scaleWidth = window().scaleWidth();
    in.scaleHeight = window().scaleHeight();
    in.minimized = window().isMinimized();
    in.tabLeft = frmTab_->x() * kTwipsPerPixel;
    in.tabWidth = tab_->width();
    in.commandHeight = frmCommand_->height() * kTwipsPerPixel;
    const DisplayLayout l = layoutDisplay(in);
    if (!l.laidOut) return;
    layout_ = l;
    applyLayout(l);
    // The wavelength-series window stays over the command window wherever the layout put it.
    if (frmWTM_ != nullptr && frmWTM_->isVisible()) showWtmWindow();
    if (QPointer<analysis::frmButterfly>& b = *panelHost_->butterfly; !b.isNull() && b->isVisible()) b->ButterflyArrange();
    for (auto* w : secondary_) w->placeArrow();
    syncSecondaryWindows();
    frmCallout_->Layout_CalloutWindow();

    Wave_Plot(false);
    Log_PlotAll();
    if (!skipCallouts)
        for (int k = 0; k < 5; ++k) callouts_->Callout_PlotWave(k);
    cursor_->Crosshair_HideAll();
}

void Application::Wave_Plot(bool hideFit) {
    view_->Wave_Plot(hideFit);
    if (graphs_ != nullptr && state.gGraphsShown)
        graphs_->mirrorWave(*layer_, view_->state, plotState_.gPlotScale, view_->boundaries());
}

void Application::Log_PlotAll() {
    if (frmFVD_ == nullptr) return;
    display::LogPlotSurfaces sf;
    sf.rate = secondary_[display::kRateWindow]->pane();
    sf.scatter = secondary_[display::kScatterWindow]->pane();
    sf.fluor = secondary_[display::kFluorWindow]->pane();
    sf.cond = secondary_[display::kCondWindow]->pane();
    display::SecondaryPlotWindow& sfw = *secondary_[display::kScatterFluorWindow];
    const display::PlotPane s0 = sfw.pane(0), s1 = sfw.pane(1);
    sf.scatterFluorScatter = s0.picture;
    sf.scatterFluorFluor = s1.picture;
    sf.scatterFluorForm = s0.form;
    sf.scatterFluorTop = s0.top;
    sf.scatterFluorScatterLeft = s0.left;
    sf.scatterFluorFluorLeft = s1.left;
    sf.main = frmFVD_->pane();
    sf.depthUnitCaption = hub_->modes.gMetric ? "M" : "Ft";
    sf.rateChoiceForced = [this] { secondary_[display::kRateWindow]->syncFromModel(); };
    if (state.gGraphsShown && windows.graphSurfaces) {
        sf.graphsShown = true;
        windows.graphSurfaces(sf);
    }
    if (!plotter_->Log_PlotAll(hub_->arrays, hub_->modes, hub_->cData(), sf)) return;
    frmFVD_->lblDepth().setText(QStringLiteral("Depth (%1)").arg(QString::fromStdString(sf.depthUnitCaption)));
    frmFVD_->update();
    for (auto* w : secondary_)
        if (w->isVisible()) w->update();
}

void Application::UpdateStepDisplays(float depth, float signal, float rate, bool condOn, float conductivity,
                                     float blows) {
    if (windows.readoutDepth) windows.readoutDepth(depth);
    if (windows.readoutSignal) windows.readoutSignal(signal);
    if (windows.readoutRate) windows.readoutRate(rate);
    if (condOn && windows.readoutCond) windows.readoutCond(conductivity);
    if (windows.readoutBlows) windows.readoutBlows(blows);
    Wave_Plot(false);
    Log_PlotAll();
}

int Application::loadLog(std::string path) {
    bool quiet = false, plan = false;
    std::string exportPath;
    if (hub_->modes.gColorMode)
        return modFileIO::LoadRawLog_Color(*files_, *openServices_, path, quiet, exportPath, plan);
    return modFileIO::LoadRawLog(*files_, *openServices_, path, quiet, exportPath, plan);
}

void Application::Caption_Set(const std::string& extra) {
    std::string e = extra;
    modGUI::Caption_Set(*this, e);
}

void Application::loadOptionsFirstPass() {
    OptionsHooksImpl hooks(*tab_);
    modIni::LoadOptions(gOptionsIni, settings, true, fileDefaults, hooks);
}

void Application::applyStartSwitches() {
    frmTab_->showFrame("fraConductivity", true);
    frmTab_->showFrame("fraMode", options.has("/T"));
    tab_->setFceFrameVisible(options.has("/E"));
    frmTab_->showFrame("fraDepth_FCE", options.has("/E"));
    frmTab_->showFrame("fraActon", options.has("/M"));
    settings.setText("Tab", "txtComm_Scope", options.has("/G") ? "GPIB" : "LAN");
    if (hub_->modes.gO2Mode) showOxygenReadout();
    if (QMenu* m = window().menu("mnuTrouble")) m->menuAction()->setVisible(gAcquisitionMode);
}

void Application::showOxygenReadout() {
    // The oxygen read-out takes the signal's place; the mode label reads "O2"; no colour panel.
    auto child = [](QWidget* w, const char* name) { return w ? w->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr; };
    QWidget* signal = child(frmCommand_, "fraSignal");
    QWidget* oxygen = child(frmCommand_, "fraO2");
    if (signal != nullptr && oxygen != nullptr) {
        oxygen->move(signal->pos());
        signal->hide();
        oxygen->show();
        oxygen->raise();
    }
    for (int i = 0; i < 3; ++i)
        if (QWidget* l = child(frmCommand_, ("lblMode(" + std::to_string(i) + ")").c_str())) l->setVisible(i == 2);
    if (QWidget* c = child(frmWave_, "fraColor")) c->hide();
}

void Application::applySwitchesAfterHandOver() {
    if (options.has("/PF")) settings.setCheckState("Tab", "chkPellarin", 1);
}

// ---------------------------------------------------------------------------

void Application::MyLoad(const std::string& logPath, bool dravlinMode) {
    gLoading = true;
    if (window().windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        window().setWindowState(Qt::WindowNoState);
    window().resize(1024, 715);
    gLoading = false;
    GUI_Init(dravlinMode);
    if (dravlinMode) settings.select("Tab", "optMode", 1);
    if (!logPath.empty()) loadLog(logPath);
    // Oxygen mode: the sensor's reply line opens and the oxygen window stands over the command window.
    if (hub_->modes.gO2Mode) {
        if (!hub_->cO2().O2_Init()) prompter.info("The oxygen sensor cannot be read: " + hub_->cO2().lastError() + ".");
        openers.open("frmO2");
    }
    // "/W" runs the wavelength series: its window stands over the command window and shows the
    // WTM menu. A viewer run touches no monochromator.
    if (gAcquisitionMode && options.has("/W") && !hub_->modes.gColorMode && !hub_->modes.gO2Mode)
        openers.open("frmWTM");
    // Translucent fills need no graphics library start here: QPainter has them.
    window().raise();
    window().activateWindow();
    if (gAcquisitionMode) {
        tab_->tmrUpdate.start(1000);
        tab_->tmrDisplayTime.start(30000);
        tab_->tmrDepthCheck.setSingleShot(true);
        tab_->tmrDepthCheck.start(3000);
    }
}

void Application::GUI_Init(bool dravlinMode) {
    SetupSteps s(nullptr, [] { QCoreApplication::processEvents(); });
    core::Modes& m = hub_->modes;
    instruments::cRYN_Scope& scope = hub_->cScope();
    state.gInGuiInit = true;
    s.run([&] { Caption_Set(""); });
    s.yield();
    s.front();
    s.run([&] { tab_->TabPanel_Toggle(0); });
    s.front();
    s.yield();
    s.run([&] { Display_Refresh(false); });
    s.front();
    s.yield();
    s.run([&] {
        window().show();
        for (QWidget* w : {static_cast<QWidget*>(frmTab_), frmCommand_.data(), static_cast<QWidget*>(frmWave_),
                           static_cast<QWidget*>(frmCallout_), static_cast<QWidget*>(frmFVD_)})
            if (w != nullptr) w->show();
    });
    s.front();
    s.yield();
    s.run([&] {
        OptionsHooksImpl hooks(*tab_);
        modIni::LoadOptions(gOptionsIni, settings, false, fileDefaults, hooks);
        naming_.gLastTitle = fileDefaults.gLastTitle;
        openServices_->gInitDir = fileDefaults.gInitDir;
        openServices_->gInitFile = fileDefaults.gInitFile;
        // What a killed save of the last run left in the data folder.
        if (!openServices_->gInitDir.empty()) modFileIO::RemoveSaveLeftovers(openServices_->gInitDir);
    });
    s.run([&] {
        QWidget* mode = frmTab_->control("fraMode");
        if (mode == nullptr || mode->isHidden()) settings.select("Tab", "optMode", 0);
        if (dravlinMode) settings.select("Tab", "optMode", 1);
    });
    s.run([&] {
        int mode = 0;
        if (settings.selected("Tab", "optMode", 0))
            mode = 0;
        else if (settings.selected("Tab", "optMode", 1))
            mode = 1;
        modGUI::ChannelLabels_Set(*this, mode);
    });
    s.run([&] {
        QWidget* cond = frmTab_->control("fraConductivity");
        if (cond == nullptr || cond->isHidden()) settings.setCheckState("Tab", "chkConductivity", 0);
    });
    s.yield();
    state.gGuiReady = true;
    s.run([&] { tab_->DepthPanel_Refresh(false); });
    s.front();
    s.yield();
    s.run([&] {
        int32_t choice = 0;
        secondaryPlots_->SecondaryPlot_Select(choice);
        syncSecondaryWindows();
    });
    s.front();
    s.yield();
    s.run([&] {
        secondaryPlots_->SecondaryPlots_Init();
        syncSecondaryWindows();
    });
    s.front();
    s.yield();
    s.run([&] {
        QAbstractButton* rec = findButton(frmCommand_, "cmdRecordLog(0)");
        QAbstractButton* end = findButton(frmCommand_, "cmdRecordLog(1)");
        if (rec == nullptr || end == nullptr) return;
        end->setGeometry(rec->geometry());
        rec->setVisible(true);
        end->setVisible(false);
    });
    s.yield();
    if (!m.gO2Mode) {
        s.run([&] {
            bool osc = !m.gColorMode;
            modGUI::InstrumentPanels_Set(*this, osc);
        });
        s.run([&] {
            bool hd = m.gHDMode;
            modGUI::HDBoard_Panels_Set(*this, hd);
        });
    }
    s.run([&] {
        std::string unit;
        if (m.gColorMode) {
            unit = hub_->cOcean().name();
            if (hub_->cOcean().StatusOK() && hub_->cOcean().simulated()) unit += " (simulated)";
            if (hub_->cOcean().StatusOK()) tab_->cmdSpecSettings_Refresh_Click();
        } else if (m.gO2Mode) {
            unit = "O2-Brevo";
        } else {
            unit = scope.ScopeName();
        }
        settings.setText("Tab", "txtInfo_RYNUnit", unit);
    });
    s.yield();
    s.run([&] { display::Color_SetupIndices(plotState_.gPlotScale, hub_->cWave()); });
    s.run([&] {
        if (!scope.StatusOK()) return;
        if (auto delay = setupDelay(settings.text("Tab", "txtCutOffTime", 3))) scope.Tek_DelayTime(*delay, false);
    });
    s.run([&] { callouts_->Callouts_Clear(1); });
    s.yield();
    s.run([&] {
        if (scope.StatusOK()) {
            tab_->setCurrentTab(5);
            scope.Tek_MessageClear();
            const auto v = setupReScale(settings.checked("WaveMath", "chkREy"), settings.selected("Tab", "optMode", 0),
                                        settings.selected("Tab", "optMode", 1), recorder_->gREVScale);
            if (v) scope.Tek_VertScale("CH2", *v);
        } else {
            tab_->setCurrentTab(hub_->cOcean().StatusOK() ? 5 : 4);
        }
    });
    s.run([&] {
        frmTab_->showFrame("fraElevScale", true);
        frmTab_->showFrame("fraPresFlow", true);
        // The option markers of the waveform window, filled as the options stand; colour mode has none.
        if (frmWave_ != nullptr) {
            for (const char* marker : {"shpFit", "shpCustom", "shpBC", "shpValley"})
                frmWave_->setMarker(marker, waveMath_->markerSolid(marker));
            if (QWidget* markers = frmWave_->findChild<QWidget*>(QStringLiteral("picMath")))
                markers->setVisible(!hub_->modes.gColorMode);
        }
        for (const char* item : {"mnuUtil_NNLS", "mnuUtil_3D", "mnuUtil_WaveSlab"})
            if (QAction* a = window().action(item)) a->setVisible(true);
    });
    state.gInGuiInit = false;
}

// ---------------------------------------------------------------------------

bool Application::queryUnload() {
    if (closing_) return true;
    // A log being opened or replayed, or a reference being taken, has the log's tables on its
    // stack: it is told to finish, and the window closes once it has returned.
    if (nestedWaits_ > 0 || references_->running()) {
        closeWhenReturned();
        return false;
    }
    if (recorder_->busy()) {
        if (closeWhenEnded_) return false;
        if (!prompter.yesNo(kCloseWhileRecording, "", core::MessageIcon::Question)) return false;
        recorder_->RequestStop();
        if (recorder_->busy()) {
            // The log ends on the event loop: the window closes once it has been saved.
            closeWhenEnded_ = true;
            connect(recorder_.get(), &acq::Recorder::logEnded, this, &Application::closeAfterLogEnded,
                    Qt::SingleShotConnection);
            return false;
        }
    }
    closing_ = true;
    tab_->tmrUpdate.stop();
    tab_->tmrDisplayTime.stop();
    tab_->tmrDepthCheck.stop();
    modIni::SaveOptions(gOptionsIni, settings);
    modGUI::Forms_UnloadAll(*this);
    emit closed();
    return true;
}

void Application::closeWhenReturned() {
    // A replay processes its remaining points without showing them and is not run again; a
    // question the opening waits on is answered Cancel.
    settings.setChecked("AdvOptions", "chkReplay_Loop", false);
    settings.setChecked("AdvOptions", "chkReplay_Cancel", true);
    settings.setChecked("AdvOptions", "chkReplay_Pause", false);
    if (schemeHooks_ != nullptr && !schemeHooks_->extraPlot.isNull()) schemeHooks_->extraPlot->close();
    if (closeRetry_) return;
    closeRetry_ = true;
    QTimer::singleShot(kCloseRetryMs, this, [this] {
        closeRetry_ = false;
        if (frmA_ != nullptr) frmA_->close();
    });
}

void Application::closeAfterLogEnded() {
    closeWhenEnded_ = false;
    QTimer::singleShot(0, frmA_.data(), [this] {
        if (frmA_ != nullptr) frmA_->close();
    });
}

}  // namespace app

namespace app {

namespace {
// The command window's geometry in its parent and the top of its LIF frame inside it.
std::pair<QRect, int> commandWindowPlace(QWidget* command) {
    if (command == nullptr) return {QRect(0, 0, 200, 400), 0};
    const QWidget* lif = command->findChild<QWidget*>(QStringLiteral("fraLIF"));
    return {command->geometry(), lif != nullptr ? lif->geometry().top() : 0};
}
}  // namespace

void Application::showO2Window() {
    const bool made = frmO2_.isNull();
    O2Window::Services s;
    s.recordStart = [this] { recorder_->RecordLogO2_Start(); };
    s.requestStop = [this] { recorder_->RequestStop(); };
    s.clearLoadedFromBrowse = [this] { state.gLoadedFromBrowse = false; };
    s.loadLog = [this] {
        loadLog("");
        if (frmO2_) frmO2_->logic().setLogInMemory(hub_->arrays.gDataTable.pointCount() > 0);
    };
    s.outputLog = [this](int kind, bool generic) { dispatcher_->Output_Log(kind, generic); };
    s.commandO2 = [this](const std::string& text) {
        if (auto* box = frmCommand_ ? frmCommand_->findChild<QLineEdit*>(QStringLiteral("txtO2")) : nullptr)
            box->setText(QString::fromStdString(text));
    };
    s.wtmMenuOff = [this] {
        if (QMenu* m = window().menu("mnuWTM")) {
            m->setEnabled(false);
            m->menuAction()->setEnabled(false);
            m->menuAction()->setVisible(false);
        }
    };
    QWidget* parent = frmCommand_ ? frmCommand_->parentWidget() : nullptr;
    frmO2& w = openO2Window(frmO2_, std::move(s), parent);
    if (made) {
        recorder_->setOxygenButtons(&w.logic());
        connect(&w, &QObject::destroyed, this, [this] {
            if (recorder_) recorder_->setOxygenButtons(nullptr);
        });
    }
    const auto [rect, top] = commandWindowPlace(frmCommand_);
    w.place(rect, top);
    w.logic().setLogInMemory(hub_->arrays.gDataTable.pointCount() > 0);
}

void Application::showWtmWindow() {
    if (frmWTM_.isNull()) {
        WtmWindow::Services s;
        s.recordStart = [this] { recorder_->RecordLogWTM_Start(); };
        s.requestStop = [this] { recorder_->RequestStop(); };
        s.acquireReference = [this](int index) { references().AcquireReference(index); };
        s.clearLoadedFromBrowse = [this] { state.gLoadedFromBrowse = false; };
        s.loadLog = [this] {
            loadLog("");
            return hub_->arrays.gDataTable.pointCount() > 0;
        };
        s.logDepthRange = [this](float& first, float& last) {
            const auto& t = hub_->arrays.gDataTable;
            if (t.pointCount() <= 0 || t.itemCount() <= 0) return false;
            first = t(0, 0);
            last = t(0, t.pointCount() - 1);
            return true;
        };
        s.outputLog = [this](int kind, bool generic) { dispatcher_->Output_Log(kind, generic); };
        s.wtmMenu = [this](bool shown) {
            if (QMenu* m = window().menu("mnuWTM")) {
                m->setEnabled(shown);
                m->menuAction()->setEnabled(shown);
                m->menuAction()->setVisible(shown);
            }
        };
        QWidget* parent = frmCommand_ ? frmCommand_->parentWidget() : nullptr;
        frmWTM& w = openWtmWindow(frmWTM_, hub_->cActon(), settings, std::move(s), parent);
        recorder_->setWtmButtons(&w.logic());
        connect(&w, &QObject::destroyed, this, [this] {
            if (recorder_) recorder_->setWtmButtons(nullptr);
        });
    } else {
        frmWTM_->show();
        frmWTM_->raise();
    }
    const auto [rect, top] = commandWindowPlace(frmCommand_);
    frmWTM_->place(rect, top);
}

}  // namespace app
