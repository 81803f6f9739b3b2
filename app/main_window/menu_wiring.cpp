// The main window's menu bound to the program, and the command window's buttons by name.
#include "app/application.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QPushButton>

#include "acquisition/reference.h"
#include "app/field_checks/frm_o2.h"
#include "app/field_checks/frm_wtm.h"
#include "app/main_window/command_gate_filter.h"
#include "app/recording/hub_ui_qt.h"
#include "core/file_system.h"
#include "core/sync_worker.h"
#include "instruments/acton/cryn_acton.h"
#include "instruments/depth/cryn_depth.h"
#include "logfiles/extra_plot.h"

namespace app {

namespace {
// F3 on a window that names it on its Record and End: false when the window is not open, else the
// one of the two it shows enabled is pressed (neither: nothing) and the key is the window's.
template <typename Window>
bool pressRecordKey(const QPointer<Window>& window) {
    // The null test comes first because the QPointer clears itself when the window is deleted.
    // False lets the caller try the next window.
    if (window.isNull() || !window->isVisible()) return false;
    for (int i = 0; i < 2; ++i) {
        QPushButton* b = window->cmdRecordLog(i);
        // Visibility is asked relative to the window, so a button hidden by itself or by a panel
        // inside the window is passed over.
        if (b->isVisibleTo(window.data()) && b->isEnabled()) {
            b->click();
            // The click runs its handler at once and may enable the other button. Without this
            // break the second pass could press that one too, starting and ending a record with
            // one key.
            break;
        }
    }
    return true;
}
}  // namespace

// Fills a table of hooks, hands it to the menu logic, then builds the visible menu whose items
// trigger that logic. The hooks that capture this look members up when they run, not here, so a
// window or service made later is still found.
void Application::bindMenu() {
    MenuHooks h;
    h.buttonAvailable = [this](const std::string& b) { return commandButtonAvailable(b); };
    h.buttonEnabled = [this](const std::string& b) { return commandButtonEnabled(b); };
    h.clickButton = [this](const std::string& b) {
        // The click reports false just when the button does not exist, and then the log is loaded
        // directly with an empty path. A disabled button still reports true, so its disabled state
        // is not bypassed.
        if (!clickCommandButton(b) && b == "cmdLoadLog") loadLog("");
    };
    // The first open window takes the key: with both open, frmWTM_ answers true and frmO2_ is not
    // asked, even if no button could be pressed.
    h.fieldRecordKey = [this] { return pressRecordKey(frmWTM_) || pressRecordKey(frmO2_); };
    // The path is read when the item is chosen, and loadLog takes it by value, so it stays intact
    // while the load replaces the current log's data.
    h.reloadLog = [this] { loadLog(hub_->cData().File_FullPath()); };
    h.quit = [this] { window().close(); };
    h.outputLog = [this](int kind, bool bare) {
        // The functions in windows are optional. Calling an empty std::function throws, so each is
        // tested first and an unbound one makes the item do nothing.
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
        // A name without an action is ignored.
        if (QAction* a = window().action(name)) a->setText(QString::fromStdString(caption));
    };
    // The hooks are moved away here, so each one must be set above this line.
    menu_ = std::make_unique<MenuLogic>(prompter, desktop, openers, std::move(h), core::modTools::GetDataRoot(),
                                        core::modTools::ProgramFolder());
    window().buildMenu(mainMenuTree(), [this](const std::string& name) {
        // The order of the two tests matters: commandRefused tells the user why, so it must not be
        // called for an item that may run during a wait. Other items stop here while the gate
        // gives a reason. The gate is read at the time of the choice, so it can be bound after the
        // menu.
        if (!CommandGate::menuItemRuns(name) && commandRefused()) return;
        menu_->trigger(name);
    });

    // Items that open a window are enabled while it has an opener.
    auto enableOpeners = [this] {
        // A named std::function, since the lambda has to call itself for the submenus. It captures
        // itself by reference and so must not outlive this call.
        std::function<void(const std::vector<MenuItem>&)> walk = [&](const std::vector<MenuItem>& items) {
            for (const MenuItem& m : items) {
                if (!m.opens.empty())
                    if (QAction* a = window().action(m.name)) a->setEnabled(openers.has(m.opens));
                // Children are visited whether or not their parent opens a window.
                walk(m.children);
            }
        };
        walk(mainMenuTree());
    };
    enableOpeners();
    // The first pass covers openers bound before the menu; the listener covers later ones and
    // unbinding. It holds a copy of enableOpeners because the local one ends with this method. The
    // table keeps its listeners, so a second bindMenu would add another.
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

// Builds the gate from four questions that read the live state when asked, then installs its
// filter on the application object, where it sees the events of every widget. The gate is made
// first because the filter is given it.
void Application::bindCommandGate() {
    CommandGate::Waits waits;
    waits.saving = [this] {
        // Either sign of a save is enough. Without qtHubUi_ the recorder alone decides.
        return recorder_->savingLog() || (qtHubUi_ != nullptr && qtHubUi_->savingShown());
    };
    // The program and the hub each have a loading flag; either one counts.
    waits.loading = [this] { return gLoading || hub_->modes.gLoading; };
    waits.starting = [this] { return recorder_->starting(); };
    waits.diskWait = [] { return core::SyncWaitScope::current() != nullptr; };
    gate_ = std::make_unique<CommandGate>(std::move(waits));
    gateFilter_ = new CommandGateFilter(*gate_, window(), this);
    qApp->installEventFilter(gateFilter_);
}

// True means the caller must stop, and the user has already been told why. An empty reason means
// the command may run.
bool Application::commandRefused() {
    const std::string why = gate_->refusal();
    if (why.empty()) return false;
    gateFilter_->tell(why);
    return true;
}

bool Application::commandButtonAvailable(const std::string& name) const {
    QAbstractButton* b = findButton(frmCommand_, name);
    // Asked relative to the command window, so a button does not count as hidden merely because
    // that window is.
    return b != nullptr && b->isVisibleTo(frmCommand_) && b->isEnabled();
}

// Unlike commandButtonAvailable, this is also true for an enabled button that is hidden.
bool Application::commandButtonEnabled(const std::string& name) const {
    QAbstractButton* b = findButton(frmCommand_, name);
    return b != nullptr && b->isEnabled();
}

// The result says that the button exists, not that anything ran: Qt ignores click() on a disabled
// button.
bool Application::clickCommandButton(const std::string& name) {
    QAbstractButton* b = findButton(frmCommand_, name);
    if (b == nullptr) return false;
    b->click();
    return true;
}

}  // namespace app
