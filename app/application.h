#pragma once
// The program put together: the settings store, the device hub and the log
// files, the recorder, the display (cursor, callouts, plots) and the windows
// hosted in the main window, each lower layer's interface wired to the real
// implementation. main.cpp makes one and calls MyLoad; tests make one with a
// scripted prompter and a recording desktop.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "acquisition/record_files.h"
#include "analysis/channel_fits.h"
#include "analysis/decay_fit_service.h"
#include "app/app_state.h"
#include "app/start/command_line.h"
#include "app/main_window/command_gate.h"
#include "app/main_window/display_layout.h"
#include "app/main_window/frm_a.h"
#include "app/field_checks/frm_eccal.h"
#include "app/field_checks/frm_o2.h"
#include "app/field_checks/frm_wtm.h"
#include "app/main_window/frm_graphs.h"
#include "app/field_checks/frm_pot.h"
#include "app/field_checks/frm_ppdt.h"
#include "app/main_window/main_menu.h"
#include "app/main_window/openers.h"
#include "app/control_panel/panel_host.h"
#include "app/control_panel/tab_logic.h"
#include "core/ini_file.h"
#include "core/options_file.h"
#include "core/settings.h"
#include "display/callouts/callout_scheme_hooks.h"
#include "display/callouts/callouts.h"
#include "display/cursor/depth_cursor.h"
#include "display/cursor/display_host.h"
#include "display/cursor/log_plot_handlers.h"
#include "display/cursor/pick_state.h"
#include "display/cursor/wave_view.h"
#include "display/draw/draw_layer.h"
#include "display/plots/log_plot.h"
#include "display/plots/secondary_plots.h"
#include "logfiles/log_naming.h"
#include "logfiles/log_open.h"

class QAbstractButton;
class QWidget;

namespace analysis {
class ClassificationHost;
class frmButterfly;
}  // namespace analysis

namespace acq {
class ReferenceAcquisition;
class SpecSettings;
class ColorAdapter;
class TestAcquisition;
}  // namespace acq
namespace output {
class OutputDispatcher;
class QtPrinterHost;
class frmPrintPage;
namespace page {
struct LogPageExtras;
}
}  // namespace output

namespace display {
class frmCallout;
class frmFVD;
class frmWave;
class SecondaryPlotWindow;
}  // namespace display

namespace app {

class AdvOptionsLogic;
class BaselineLogic;
class WaveMathLogic;
class frmAdvOptions;
class frmWaveMath;
class CommandLogic;
class CommandGateFilter;
class DisplayStates;
class LiveReadouts;
class QtControlLookup;
struct DisplayStateInputs;
class frmA;
class frmCommand;
class frmECcal;
class frmGraphs;
class frmHD;
class frmPot;
class frmPPDT;
class frmTab;
class QtHubUi;
class frmExtraPlot;
class frmPlotChoice;
class CommandActions;
class DisplayStateHost;

// The neighbours' windows that the main window hosts once they exist (the command window and
// the display states above all): each hook does nothing until bound.
struct WindowHooks {
    // Read-outs of a stored step and of the cursor.
    std::function<void(float)> readoutDepth, readoutSignal, readoutRate, readoutCond, readoutBlows, readoutDataRate;
    // Display states.
    std::function<void()> displayRecordStart, displayRecordStop, displayAfterLoad;
    // The graph screen's surfaces while it is shown, and its caption.
    std::function<void(display::LogPlotSurfaces&)> graphSurfaces;
    std::function<void(const std::string&)> graphsCaption;
    std::function<bool()> graphsShown;
    std::function<void()> graphsShow, graphsMaximise;
    // The emulation window.
    std::function<void()> showEmulation;
    std::function<void(int)> emulateClick;
    std::function<void(const std::string&, const std::string&)> emulationLabels;
    std::function<void(const std::string&)> emulationCount;
    std::function<void(const std::function<void()>&)> pressEmulatePause;
    // Replay.
    std::function<void()> replayShow, replayEnd;
    // Command window units.
    std::function<void(const std::string&, const std::string&, const std::string&)> commandUnits;
    // The output dispatcher.
    std::function<void(int kind, bool bareMainPlot)> outputLog;
    std::function<void(int index)> outputCalloutJpg;
};

class Application : public QObject {
    Q_OBJECT
  public:
    Application(core::Prompter& prompter, core::Desktop& desktop, StartOptions options = {});
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // --- owned state ---
    core::Prompter& prompter;
    core::Desktop& desktop;
    StartOptions options;
    core::Settings settings;
    AppState state;
    bool gLoading = false;
    bool gAcquisitionMode = true;
    core::cInifile gOptionsIni;
    modIni::FileDefaults fileDefaults;
    WindowHooks windows;
    Openers openers;

    fCH& hub() { return *hub_; }
    acq::Recorder& recorder() { return *recorder_; }
    modFileIO::Context& files() { return *files_; }
    modFileIO::OpenServices& openServices() { return *openServices_; }
    acq::StreamRecordFiles& recordFiles() { return *recordFiles_; }
    modFileIO::NamingState& naming() { return naming_; }
    TabLogic& tab() { return *tab_; }
    MenuLogic& menu() { return *menu_; }
    display::DepthCursor& cursor() { return *cursor_; }
    display::PickState& pick() { return pick_; }
    display::Callouts& callouts() { return *callouts_; }
    display::WaveView& waveView() { return *view_; }
    display::SecondaryPlots& secondaryPlots() { return *secondaryPlots_; }
    display::LogPlotState& plotState() { return plotState_; }
    display::DisplayHost& displayHost();
    PanelHost& panelHost();
    acq::HubUi& hubUi();
    QtHubUi& qtHubUi() { return *qtHubUi_; }
    // The option windows' logic (the windows are made when first shown).
    WaveMathLogic& waveMath() { return *waveMath_; }
    BaselineLogic& baseline() { return *baseline_; }
    AdvOptionsLogic& advOptions() { return *advOptions_; }
    frmWaveMath* waveMathWindow() const;
    frmAdvOptions* advOptionsWindow() const;

    // --- windows ---
    frmA& window() { return *frmA_; }
    frmTab& tabWindow() { return *frmTab_; }
    // "HD Control": loaded hidden at the start, shown from the control panel's "HD" button.
    frmHD& hdWindow() { return *frmHD_; }
    QWidget& commandWindow() { return *frmCommand_; }
    // The command window of the program (null while a stand-in is shown).
    frmCommand* commandForm() const { return command_; }
    CommandLogic& commandLogic() { return *commandLogic_; }
    LiveReadouts& readouts() { return *readouts_; }
    frmGraphs* graphs() const { return graphs_; }
    output::OutputDispatcher& outputs() { return *dispatcher_; }
    acq::ReferenceAcquisition& references() { return *references_; }
    display::frmWave& waveWindow() { return *frmWave_; }
    display::frmCallout& calloutWindow() { return *frmCallout_; }
    display::frmFVD& fvdWindow() { return *frmFVD_; }
    display::SecondaryPlotWindow& secondaryWindow(int own) { return *secondary_.at(static_cast<size_t>(own)); }
    // Replaces the command window stand-in (the command window of its own part, when it is there).
    void setCommandWindow(QWidget* window);

    // --- procedures ---
    // Start-up continuation: sizes, sets up and shows the main window, opens the named log.
    void MyLoad(const std::string& logPath, bool dravlinMode);
    void GUI_Init(bool dravlinMode);
    // The one redraw entry: lays out every window, then redraws.
    void Display_Refresh(bool skipCallouts);
    // The last layout applied (for tests and the picture program).
    const DisplayLayout& lastLayout() const { return layout_; }
    void Log_PlotAll();
    void Wave_Plot(bool hideFit);
    // The redraw after one stored step: read-outs, the waveform and the depth logs.
    void UpdateStepDisplays(float depth, float signal, float rate, bool condOn, float conductivity, float blows);
    // Opens a log through the loader of the mode (path empty: the loader's dialog).
    int loadLog(std::string path);
    // The main window's caption (extra text, then the log's title).
    void Caption_Set(const std::string& extra);
    // The first options pass (before the windows), as the start sequence runs it.
    void loadOptionsFirstPass();
    // What the start sequence sets from the switches before the hand-over: the panel frames, the
    // oscilloscope's connection text, the trouble-shooting menu in acquisition mode.
    void applyStartSwitches();
    // After the hand-over: "/PF" ticks the pressure-and-flow module.
    void applySwitchesAfterHandOver();
    // Whether the close may go ahead now; a running log is asked about first.
    bool queryUnload();
    // Clicks a command-window button by control name; false when there is no such button.
    bool clickCommandButton(const std::string& name);
    bool commandButtonAvailable(const std::string& name) const;
    bool commandButtonEnabled(const std::string& name) const;
    // While a wait on a disk or on a log being opened is out, the commands it would run into are
    // refused: the operator is told why, and true comes back.
    bool commandRefused();
    const CommandGate& commandGate() const { return *gate_; }
    CommandGateFilter& commandGateFilter() { return *gateFilter_; }

    // Message of the close while a log runs.
    static constexpr const char* kCloseWhileRecording =
        "A log is being recorded. End the log, save it and quit RYN?";

  signals:
    void closed();

  private:
    // The lower layers' interfaces bound to the program: each implementation sits in its own file
    // beside what it serves, and its factory with it.
    class DisplayHostImpl;     // main_window/display_host.cpp
    class PanelHostImpl;       // control_panel/panel_host_impl.cpp
    class OpenDisplayImpl;     // main_window/open_display.cpp
    class FileHooksImpl;       // recording/file_hooks.cpp
    class NamingHooksImpl;     // recording/naming_hooks.cpp
    class SchemeHooksImpl;     // main_window/scheme_hooks.cpp
    class CommandActionsImpl;  // main_window/command_actions.cpp
    class StateHostImpl;       // main_window/state_host.cpp
    std::unique_ptr<display::DisplayHost> makeDisplayHost();
    std::unique_ptr<PanelHost> makePanelHost();
    std::unique_ptr<modFileIO::OpenDisplay> makeOpenDisplay();
    std::unique_ptr<acq::HubFileHooks> makeFileHooks();
    std::unique_ptr<modFileIO::NamingHooks> makeNamingHooks();
    std::unique_ptr<display::CalloutSchemeHooks> makeSchemeHooks();
    std::unique_ptr<CommandActions> makeCommandActions();
    std::unique_ptr<DisplayStateHost> makeStateHost();
    // The recording's view of the windows (recording/hub_ui_qt.cpp); binds the hub's zero-depth
    // question to it.
    std::unique_ptr<acq::HubUi> makeHubUi();
    // The emulation and replay windows on the window hooks, and the emulation window among the
    // display states' windows (control_panel/panels_bind.cpp).
    void bindEmulationWindows();
    friend class QtHubUi;

    // Lets events run for about ms milliseconds without blocking the event loop.
    static void runEventsFor(int ms);
    // A window's button by control name, or null.
    static QAbstractButton* findButton(QWidget* window, const std::string& name);
    // The command window's geometry in its parent and the top of its LIF frame inside it.
    static std::pair<QRect, int> commandWindowPlace(QWidget* command);

    // What the display states read of the program now.
    DisplayStateInputs stateInputs() const;

    // The neighbours' windows and procedures bound to the hooks above.
    void bindNeighbours();
    void showGraphs();

    void buildWindows();
    // The main window at 1024 x 715, as far as the screen's free area leaves room for it (a laptop's
    // screen at 125 % or 150 %), in the middle of the screen.
    void placeMainWindow();
    // The windows the menus open, bound by name (main_window/window_openers.cpp).
    void bindWindowOpeners();
    // The processing and advanced options: their logic on the store, hooks and openers.
    void bindOptionWindows();
    // The Utilities menu's analysis windows (main_window/analysis_openers.cpp).
    void bindAnalysisWindows();
    void bindMenu();
    void applyLayout(const DisplayLayout& l);
    void syncSecondaryWindows();
    void showOxygenReadout();
    void showMarks();
    void closeAfterLogEnded();
    // The close asked for while a procedure waits in the event loop: tried again shortly.
    void closeWhenReturned();
    static constexpr int kCloseRetryMs = 50;

    // Counts the procedures that wait in the event loop with the log's tables on their stack.
    struct NestedWait {
        explicit NestedWait(Application& a) : app(a) { ++app.nestedWaits_; }
        ~NestedWait() { --app.nestedWaits_; }
        NestedWait(const NestedWait&) = delete;
        NestedWait& operator=(const NestedWait&) = delete;
        Application& app;
    };
    int nestedWaits_ = 0;
    bool closeRetry_ = false;

    std::unique_ptr<fCH> hub_;
    std::unique_ptr<acq::HubFileHooks> fileHooks_;
    std::unique_ptr<modFileIO::Context> files_;
    std::unique_ptr<modFileIO::OpenDisplay> openDisplay_;
    std::unique_ptr<modFileIO::OpenServices> openServices_;
    modFitting::ChannelFits fits_;
    std::unique_ptr<analysis::ChannelDecayFitService> fitService_;
    modFileIO::NamingState naming_;
    std::unique_ptr<modFileIO::NamingFolders> namingFolders_;
    std::unique_ptr<modFileIO::NamingHooks> namingHooks_;
    std::unique_ptr<acq::StreamRecordFiles> recordFiles_;
    std::unique_ptr<acq::HubUi> hubUi_;
    QtHubUi* qtHubUi_ = nullptr;  // the same object as hubUi_
    std::unique_ptr<acq::ColorAdapter> colorDevices_;  // the spectrometer and colour computation of colour logs
    std::unique_ptr<acq::Recorder> recorder_;

    std::unique_ptr<display::DisplayHost> displayHost_;
    // The classification chart, made on first use.
    std::shared_ptr<analysis::ClassificationHost> classification_;
    display::PickState pick_;
    std::unique_ptr<display::DrawLayer> layer_;
    display::LogPlotState plotState_;
    std::unique_ptr<display::WaveView> view_;
    std::unique_ptr<display::DepthCursor> cursor_;
    std::unique_ptr<display::Callouts> callouts_;
    std::unique_ptr<display::LogPlotHandlers> handlers_;
    std::unique_ptr<display::SecondaryPlots> secondaryPlots_;
    std::unique_ptr<display::LogPlotter> plotter_;
    std::unique_ptr<display::CalloutSchemeHooks> schemeHooks_;
    // The external-data window the import waits on, and the plot history after a load.
    QPointer<frmExtraPlot> extraPlot_;
    QPointer<frmPlotChoice> plotChoice_;

    std::unique_ptr<PanelHost> panelHost_;
    // The butterfly window, once made (the scaling tab's refresh and fixed-axis boxes reload it).
    std::shared_ptr<QPointer<analysis::frmButterfly>> butterfly_ = std::make_shared<QPointer<analysis::frmButterfly>>();
    std::unique_ptr<TabLogic> tab_;
    std::unique_ptr<MenuLogic> menu_;

    QPointer<frmA> frmA_;
    frmTab* frmTab_ = nullptr;
    frmHD* frmHD_ = nullptr;  // owned by the main window
    QPointer<QWidget> frmCommand_;
    display::frmWave* frmWave_ = nullptr;
    display::frmCallout* frmCallout_ = nullptr;
    display::frmFVD* frmFVD_ = nullptr;
    std::array<display::SecondaryPlotWindow*, 5> secondary_{};
    // The checks run at the rig, made on first use.
    QPointer<frmPot> frmPot_;
    QPointer<frmPPDT> frmPPDT_;
    QPointer<frmECcal> frmECcal_;
    QPointer<frmO2> frmO2_;
    QPointer<frmWTM> frmWTM_;
    // The oxygen and wavelength-series windows, made on first use over the command window.
    void showO2Window();
    void showWtmWindow();
    void startPPDT(float startPressure);

    std::unique_ptr<acq::ReferenceAcquisition> references_;
    std::unique_ptr<acq::SpecSettings> specSettings_;
    std::unique_ptr<acq::TestAcquisition> testAcquisition_;
    std::unique_ptr<CommandActions> commandActions_;
    std::unique_ptr<CommandLogic> commandLogic_;
    frmCommand* command_ = nullptr;
    std::unique_ptr<LiveReadouts> readouts_;
    std::unique_ptr<QtControlLookup> controls_;
    std::unique_ptr<DisplayStateHost> stateHost_;
    std::unique_ptr<DisplayStates> states_;
    QPointer<frmGraphs> graphs_;
    std::unique_ptr<output::page::LogPageExtras> pageExtras_;
    std::unique_ptr<output::QtPrinterHost> printer_;
    std::unique_ptr<output::OutputDispatcher> dispatcher_;

    std::unique_ptr<WaveMathLogic> waveMath_;
    std::unique_ptr<BaselineLogic> baseline_;
    std::unique_ptr<AdvOptionsLogic> advOptions_;
    QPointer<frmWaveMath> frmWaveMath_;
    QPointer<frmAdvOptions> frmAdvOptions_;

    DisplayLayout layout_;
    // The gate of the commands while a wait is out, and its filter of the operator's input.
    void bindCommandGate();
    std::unique_ptr<CommandGate> gate_;
    CommandGateFilter* gateFilter_ = nullptr;
    bool closeWhenEnded_ = false;
    bool closing_ = false;
    bool relayoutQueued_ = false;  // the main window's layout again, after a waveform frame's change
};

}  // namespace app
