/*
 * Builds the program's objects and ties them together. The constructor makes the hub, the file
 * services, the recorder, the drawing objects and the logic in an order that lets later ones hold
 * references to earlier ones, and then builds the windows and connects them. Calls that run
 * against that order, from lower parts up to windows, go through lambdas that look up their target
 * when called. The rest gathers the inputs of the display states, opens the graph screen on
 * demand, swaps the command window and passes cursor marks on to the plots.
 */
#include "app/application.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <optional>

#include "acquisition/color_adapter.h"
#include "acquisition/event_sync_worker.h"
#include "acquisition/reference.h"
#include "acquisition/spectrometer_settings.h"
#include "acquisition/test_acquire.h"
#include "app/control_panel/frm_hd.h"
#include "app/control_panel/frm_tab.h"
#include "app/main_window/command_logic.h"
#include "app/main_window/display_states.h"
#include "app/main_window/frm_a.h"
#include "app/main_window/frm_command.h"
#include "app/main_window/frm_graphs.h"
#include "app/main_window/live_readouts.h"
#include "app/options/frm_adv_options.h"
#include "app/options/frm_generic.h"
#include "app/options/frm_plot_choice.h"
#include "app/options/frm_wave_math.h"
#include "app/recording/baseline.h"
#include "core/file_system.h"
#include "core/log_record.h"
#include "core/waveform.h"
#include "display/plots/display_settings.h"
#include "display/plots/secondary_plot_window.h"
#include "display/windows/frm_callout.h"
#include "display/windows/frm_fvd.h"
#include "display/windows/frm_wave.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/hd/cls_hd.h"
#include "logfiles/file_io.h"
#include "logfiles/plot_scheme.h"
#include "output/dispatch/output_dispatcher.h"
#include "output/page/log_page.h"
#include "output/print/frm_print_page.h"
#include "output/print/printer_host.h"
#include "utilities/frm_ftp.h"

namespace app {

// Lets events run for about ms milliseconds without blocking the event loop.
void Application::runEventsFor(int ms) {
    // Without a waiting time, the pending events are handled once and the call returns.
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // A nested event loop: handlers for clicks, timers and paints can run before this returns, so
    // a caller must not assume that state it read earlier still holds.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QAbstractButton* Application::findButton(QWidget* window, const std::string& name) {
    if (window == nullptr) return nullptr;
    // The search covers nested children too, and gives null when no button has that object name.
    return window->findChild<QAbstractButton*>(QString::fromStdString(name));
}

// Every make step hands dereferenced pointers of earlier members to the new object, so moving a
// block up can dereference a pointer that is still null.
Application::Application(core::Prompter& prompter_, core::Desktop& desktop_, StartOptions options_)
    : prompter(prompter_), desktop(desktop_), options(std::move(options_)) {
    hub_ = std::make_unique<fCH>(settings, prompter);
    // A reference into the hub, not a copy: the modes are set from the start options here, before
    // the objects that are handed hub_->modes are built.
    core::Modes& m = hub_->modes;
    m.gColorMode = options.colorMode();
    m.gHDMode = options.has("/H");
    hub_->gHDSerial = m.gHDMode;
    // Colour mode has precedence: /O2 has no effect when both are asked for.
    m.gO2Mode = options.has("/O2") && !m.gColorMode;
    gAcquisitionMode = !options.fileMode();

    // The controls are declared before the objects below are made, which are handed the same
    // settings. Code further on asks for them by window and control name, as with "Tab" and
    // "chkBlowCounts".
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

    // The hooks come first because the file context is constructed from a reference to them.
    fileHooks_ = makeFileHooks();
    files_ = std::make_unique<modFileIO::Context>(hub_->cData(), hub_->arrays, hub_->modes, settings, prompter,
                                                  *fileHooks_);
    openDisplay_ = makeOpenDisplay();
    openServices_ = std::make_unique<modFileIO::OpenServices>(hub_->cWave(), *openDisplay_);
    fitService_ = std::make_unique<analysis::ChannelDecayFitService>(fits_, hub_->cWave(), hub_->modes);
    // A plain pointer: fitService_ keeps ownership and has to live as long as the open services
    // use it. The colour adapter and the open services handed to recordFiles_ below are lent in
    // the same way.
    openServices_->fits = fitService_.get();

    namingFolders_ = std::make_unique<modFileIO::NamingFolders>(
        modFileIO::NamingFolders{openServices_->gInitDir, openServices_->gBrowseFolder, gOptionsIni});
    namingHooks_ = makeNamingHooks();
    // The lambda captures only this and reaches the naming objects through the members at the time
    // of the call, so it uses the same naming state as the keeper set below.
    recordFiles_ = std::make_unique<acq::StreamRecordFiles>(*files_, hub_->cWave(), [this](modFileIO::ChosenLog& c) {
        return modFileIO::SaveRawLog_Dialog(*files_, naming_, *namingFolders_, *namingHooks_, c);
    });
    recordFiles_->setKeeper([this](const modFileIO::ChosenLog& c) {
        modFileIO::RecordLogName(*files_, naming_, *namingFolders_, *namingHooks_, c);
    });
    recordFiles_->setOpenServices(openServices_.get());
    hubUi_ = makeHubUi();
    recorder_ = std::make_unique<acq::Recorder>(*hub_, *files_, settings, prompter, *hubUi_, *recordFiles_);
    // One adapter serves both the recorder and the opening of logs.
    colorDevices_ = std::make_unique<acq::ColorAdapter>(*hub_);
    recorder_->setColorDevices(colorDevices_.get());
    openServices_->color = colorDevices_.get();  // colour logs are opened with the spectrometer's processor

    // The display host is made ahead of the drawing objects that refer to it. The view, the cursor
    // and the callouts also share pick_ and plotState_, so a change made through one of them is
    // seen by the others.
    displayHost_ = makeDisplayHost();
    layer_ = std::make_unique<display::DrawLayer>(&settings);
    view_ = std::make_unique<display::WaveView>(hub_->arrays, hub_->modes, hub_->cData(), hub_->cWave(), settings,
                                                pick_, plotState_.gPlotScale, *displayHost_);
    // The cursor needs the view, the callouts need both, and the handlers need cursor and
    // callouts; that fixes the order of these four.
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
    schemeHooks_ = makeSchemeHooks();

    panelHost_ = makePanelHost();
    tab_ = std::make_unique<TabLogic>(settings, *hub_, prompter, desktop, *panelHost_, state);

    // What the hub asks of the windows above it.
    hub_->services.RequestStop = [this] { recorder_->RequestStop(); };
    // menu_ is looked up only when the hub asks for the pause, so this can be set before the menu
    // is bound.
    hub_->services.pauseMenu = [this] { menu_->mnuAcq_Pause_Click(); };
    hub_->services.fceFrameVisible = [this] { return tab_->fceFrameVisible(); };

    // Reference and test acquisition both work through the recorder and therefore follow it.
    references_ = std::make_unique<acq::ReferenceAcquisition>(*hub_, *recorder_, *files_, settings, prompter, *hubUi_);
    specSettings_ = std::make_unique<acq::SpecSettings>(*hub_, *files_, settings, prompter, *hubUi_);
    testAcquisition_ = std::make_unique<acq::TestAcquisition>(*hub_, *recorder_, prompter, *hubUi_);
    // The actions must exist before the logic, which is constructed on a reference to them.
    commandActions_ = makeCommandActions();
    commandLogic_ = std::make_unique<CommandLogic>(*commandActions_, settings, prompter, state, hub_->modes);

    pageExtras_ = std::make_unique<output::page::LogPageExtras>();
    pageExtras_->programFolder = core::modTools::ProgramFolder() + "/data";
    pageExtras_->dataRoot = core::modTools::GetDataRoot();
    pageExtras_->fitAllChannels = [this](std::span<const float> wave, std::array<float, 4>& tau,
                                         display::FitCurves& curves) {
        return displayHost_->Fit_AllChannels(wave, tau, curves);
    };
    output::declareOutputControls(settings);

    // The windows are built before bindNeighbours, which dereferences the command window and
    // registers the others by name.
    bindOptionWindows();
    buildWindows();
    bindCommandGate();
    bindMenu();
    bindNeighbours();
    bindEmulationWindows();
    // The command window's hammer and conductivity read-outs and the pressure-and-flow frames as
    // the panel's boxes stand; every change of a box moves them after.
    panelHost_->hammerReadout(settings.checked("Tab", "chkBlowCounts"));
    panelHost_->conductivityReadoutEnabled(settings.checked("Tab", "chkConductivity"));
    panelHost_->presFlowFrames(hub_->modes.gPresFlowOn);
}

// Members are destroyed only after this body has run, so the logic is still alive while the
// windows are deleted. Deleting a null pointer does nothing, which covers a graph screen that was
// never shown. Deleting the main window takes its Qt children along.
Application::~Application() {
    // The windows go first: they refer to the logic below.
    delete graphs_.data();
    delete frmPot_.data();
    delete frmA_.data();
}

// These three are valid only once the constructor has made the members behind them.
display::DisplayHost& Application::displayHost() { return *displayHost_; }
PanelHost& Application::panelHost() { return *panelHost_; }
acq::HubUi& Application::hubUi() { return *hubUi_; }

// Makes the main window first, because the other windows are created inside its client area or
// with it as their parent, and are then handed to hostChild. Each window is given the logic object
// it works on, so the constructor has to have made those already.
void Application::buildWindows() {
    frmA_ = new frmA;
    frmA& a = *frmA_;
    frmTab_ = new frmTab(*tab_, a.client());
    a.hostChild(frmTab_);
    // The HD board's window is loaded hidden with the hub and stays for the run: owned by the main
    // window, shown modeless in front of it, hidden again by its close box. It shows the board's
    // command-port replies from the start.
    frmHD_ = new frmHD(*hub_, prompter, &a);
    // A log's records keep the layout its stream began with: no change of it while a log is started,
    // recorded or written.
    frmHD_->logic().setRecordingCheck([this] { return recorder_->busy() || hub_->modes.gAcquiring; });
    // The HD window's logic and the hub's HD object each hold their own copy of this test, so a
    // change to the rule belongs in both.
    hub_->cHD().setRecordingCheck([this] { return recorder_->busy() || hub_->modes.gAcquiring; });
    // Showing a window that is already visible does not bring it forward, hence the raise and the
    // activation.
    tab_->windows.showHdControl = [this] {
        frmHD_->show();
        frmHD_->raise();
        frmHD_->activateWindow();
    };

    command_ = new frmCommand(*commandLogic_, a.client());
    // The same window under two members: command_ keeps the concrete type that the live read-outs
    // need, while frmCommand_ is the general widget that setCommandWindow can replace.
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
    // The order matters: the position in this list is also the plot index passed to the window and
    // the offset from kMarkRate in the cursor's marks. Index 2, for example, is frmFluor with
    // marks[kMarkRate + 2]. bindNeighbours repeats the list and must keep the same order.
    static const char* const names[5] = {"frmRate", "frmScatter", "frmFluor", "frmScatter_Fluor", "frmCond"};
    for (int i = 0; i < 5; ++i) {
        auto* w = new display::SecondaryPlotWindow(i, *secondaryPlots_, settings, a.client());
        w->setObjectName(names[i]);
        // The window is given the address of the cursor's own marks, so that array must stay in
        // place as long as the window lives.
        w->setCursorMarks(&cursor_->marks[static_cast<size_t>(display::kMarkRate + i)]);
        secondary_[static_cast<size_t>(i)] = w;
        a.hostChild(w);
    }
    cursor_->onMarksChanged = [this] { showMarks(); };

    // A resize during loading or closing is ignored, since the windows are not all there to be
    // laid out then.
    a.hooks.onResize = [this] {
        if (!gLoading && !closing_) Display_Refresh(false);
    };
    // A frame shown or hidden in the waveform window can make it need its scroll bar, or no longer:
    // the column is laid out again for it, once the window has settled.
    frmWave_->onLeastHeightChanged = [this] {
        // Compares what is needed with what stands: the first value says the window is too low for
        // its contents, the second that the column already has more than its plain width. Only
        // when they differ, and no layout is waiting, is there something to do.
        const bool wants = frmWave_->height() < frmWave_->leastHeight();
        const bool wide = layout_.waveWidth > display::frmWave::kWidth * kTwipsPerPixel;
        if (wants == wide || relayoutQueued_) return;
        relayoutQueued_ = true;
        // Runs on the next pass of the event loop, so several frame changes in a row lead to a
        // single layout. With the main window as context, the timer's call is dropped if that
        // window is deleted first.
        QTimer::singleShot(0, frmA_.data(), [this] {
            relayoutQueued_ = false;
            if (!gLoading && !closing_) Display_Refresh(false);
        });
    };
    a.hooks.onQueryUnload = [this] { return queryUnload(); };
    bindWindowOpeners();
    // Placed before anything makes its window (a start-up message box has it as owner): the window
    // is then made to be placed by its frame, and the desktop keeps its title bar on the screen. Made
    // first and placed after, it would be placed by its client area, the title bar above the screen.
    placeMainWindow();
}

// Relies on the windows from buildWindows. It also makes controls_ and readouts_, which showGraphs
// uses, so the graph screen cannot be opened before this has run.
void Application::bindNeighbours() {
    // Live read-outs into the command window, the graph screen and the waveform window.
    readouts_ = std::make_unique<LiveReadouts>(*command_, state);
    // The waveform window is set once here; the graph screen is set and cleared by showGraphs, as
    // it comes and goes.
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
    // These two are registered without a window, under their settings names only.
    controls_->addWindow("frmWaveMath", nullptr, "WaveMath");
    controls_->addWindow("frmAdvOptions", nullptr, "AdvOptions");
    addControlPanelAliases(*controls_);
    stateHost_ = makeStateHost();
    states_ = std::make_unique<DisplayStates>(*controls_, *stateHost_, prompter);
    // The inputs are gathered anew at each call, so the states work on the values of that moment
    // and not on those at start-up.
    windows.displayRecordStart = [this] { states_->Display_RecordStart(stateInputs()); };
    windows.displayRecordStop = [this] { states_->Display_RecordStop(stateInputs()); };
    windows.displayAfterLoad = [this] { states_->Display_AfterLoad(stateInputs()); };

    // The graph screen.
    windows.graphsShown = [this] { return graphs_ != nullptr && state.gGraphsShown; };
    windows.graphsShow = [this] { showGraphs(); };
    // The main window is activated again afterwards, so that the maximised graph screen does not
    // keep the keyboard focus.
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
    // The context is filled in completely before it is moved into the dispatcher below; a field
    // set on ctx after that move would not reach it.
    output::OutputContext ctx(hub_->cData(), hub_->arrays, hub_->modes, settings, prompter, *layer_, plotState_,
                              *pageExtras_);
    ctx.wave = &hub_->cWave();
    ctx.printer = printer_.get();
    // The preview window has the main window as its parent, which deletes it; the printer host
    // stays owned by printer_.
    ctx.preview = new output::frmPrintPage(&window());
    ctx.desktop = &desktop;
    ctx.browseFolder = &openServices_->gBrowseFolder;
    // Only direct children of the main window are searched. If the window is not found, no
    // uploader is set here.
    if (auto* ftp = frmA_->findChild<utilities::frmFTP*>(QStringLiteral("frmFTP"), Qt::FindDirectChildrenOnly))
        ctx.uploader = &ftp->session();
    ctx.programDataFolder = core::modTools::ProgramFolder() + "/data";
    ctx.logPlotAll = [this] { Log_PlotAll(); };
    ctx.calloutFrameCaption = [this](int slot) { return frmCallout_->fraCallout(slot)->title().toStdString(); };
    ctx.savePlotScheme = [this](bool& quiet) { modFileIO::SavePlotScheme(*files_, quiet); };
    ctx.loadRawLog = [this](const std::string& path) {
        // The loader takes these by reference, so it gets local variables, and the path it may
        // change is a copy of the caller's. A cancelled load counts as false, just like one that
        // failed.
        std::string p = path, exportPath;
        bool quiet = true, plan = false;
        return modFileIO::LoadRawLog(*files_, *openServices_, p, quiet, exportPath, plan) == modFileIO::kLoadDone;
    };
    // A page the operator keeps goes on disk on the recording's sync worker, the windows drawn meanwhile.
    ctx.syncWorker = &recorder_->syncWorker();
    ctx.syncWait = acq::EventSyncWorker::waitKeepingWindows;
    dispatcher_ = std::make_unique<output::OutputDispatcher>(std::move(ctx));
    windows.outputLog = [this](int kind, bool bare) { dispatcher_->Output_Log(kind, false, bare); };
    windows.outputCalloutJpg = [this](int index) { dispatcher_->Output_CalloutJPG(index); };
}

// Collects a snapshot by value from the modes, the current log, the recorder and the windows, so
// that DisplayStates needs no access to them.
DisplayStateInputs Application::stateInputs() const {
    DisplayStateInputs in;
    const core::Modes& m = hub_->modes;
    const core::cRYN_Data& d = hub_->cData();
    in.colorMode = m.gColorMode;
    in.presFlowOn = m.gPresFlowOn;
    // Both are needed: the window must exist and the flag must say that it is loaded.
    in.graphsShown = graphs_ != nullptr && state.gGraphsShown;
    in.hdMode = m.gHDMode;
    in.continuousLog = recorder_->gContinuousLog;
    in.loadedFromBrowse = state.gLoadedFromBrowse;
    in.plotChoiceVisible = !plotChoice_.isNull() && plotChoice_->isVisible();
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

// Builds the graph screen the first time and again after it has been closed; otherwise it only
// refreshes the title and shows the existing window.
void Application::showGraphs() {
    if (graphs_ == nullptr) {
        graphs_ = new frmGraphs(hub_->modes, state);
        // Registered at creation, since bindNeighbours runs when this window does not exist yet.
        controls_->addWindow("frmGraphs", graphs_);
        // Qt deletes the window when it is closed, which is why users of graphs_ test it for null
        // first.
        graphs_->setAttribute(Qt::WA_DeleteOnClose);
        graphs_->graphsMenuAction = [this] { menu_->mnuWin_Graphs_Click(); };
        graphs_->redraw = [this] {
            Log_PlotAll();
            Wave_Plot(false);
        };
        // Puts the menu item back to its "show" wording and takes the window away from the
        // read-outs, which would otherwise go on writing to a deleted window.
        graphs_->unloaded = [this] {
            if (QAction* a = window().action("mnuWin_Graphs")) a->setText(QStringLiteral("Show &Graph Screen"));
            readouts_->setGraphs(nullptr);
        };
        readouts_->setGraphs(graphs_);
    }
    graphs_->setWindowTitle(window().windowTitle());
    graphs_->show();
}

// Puts another widget in the command window's place. The member is changed before the refresh, so
// that the layout works with the new widget.
void Application::setCommandWindow(QWidget* w) {
    if (w == nullptr) return;
    QWidget* old = frmCommand_;
    frmCommand_ = w;
    w->setObjectName("frmCommand");
    window().hostChild(w);
    // Passing the present window again must not delete it, hence the comparison. deleteLater
    // leaves the deletion to the event loop, so a handler of the old window that is still running
    // can finish.
    if (old != nullptr && old != w) old->deleteLater();
    Display_Refresh(false);
}

// Called whenever the cursor reports changed marks. The null tests let it run while some of the
// windows do not exist.
void Application::showMarks() {
    if (frmFVD_ != nullptr) frmFVD_->showMarks();
    for (int i = 0; i < 5; ++i) {
        auto* w = secondary_[static_cast<size_t>(i)];
        // Uses the same offset from kMarkRate as buildWindows, so each plot gets its own marks.
        if (w != nullptr) w->showMarks(cursor_->marks[static_cast<size_t>(display::kMarkRate + i)]);
    }
}

}  // namespace app
