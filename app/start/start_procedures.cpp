// The start's procedures on the program: the options passes, the switches, MyLoad and
// GUI_Init (sizes, sets up and shows the main window and opens the named log), and the
// close (QueryUnload, the close while a log runs or a procedure waits).
#include "app/application.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>

#include "acquisition/reference.h"
#include "app/control_panel/frm_tab.h"
#include "app/main_window/main_procedures.h"
#include "app/options/frm_extra_plot.h"
#include "app/options/frm_wave_math.h"
#include "app/start/gui_init.h"
#include "core/options_file.h"
#include "core/sync_worker.h"
#include "display/plots/colour_index.h"
#include "display/windows/frm_callout.h"
#include "display/windows/frm_fvd.h"
#include "display/windows/frm_wave.h"
#include "display/windows/window_fit.h"
#include "instruments/o2/cryn_o2.h"
#include "instruments/scope/cryn_scope.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "logfiles/file_io.h"

namespace app {

namespace {
class OptionsHooksImpl : public modIni::OptionsHooks {
  public:
    explicit OptionsHooksImpl(TabLogic& tab) : tab_(tab) {}
    void FileBrowser_SetFolder(const std::string& folder) override { tab_.FileBrowser_SetFolder(folder); }

  private:
    TabLogic& tab_;
};
}  // namespace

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

void Application::placeMainWindow() {
    window().resize(QSize(1024, 715).boundedTo(display::screenFreeRoom(&window())));
    display::centreOnScreen(&window());
}

void Application::MyLoad(const std::string& logPath, bool dravlinMode) {
    gLoading = true;
    if (window().windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        window().setWindowState(Qt::WindowNoState);
    placeMainWindow();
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
        // What a killed save of the last run left in the data folder. That folder may be on a disk
        // that no longer answers (a stick pulled since): it is looked at on a thread of its own, which
        // nobody waits for. A leftover goes only while its log is whole beside it, whenever that is.
        if (!openServices_->gInitDir.empty())
            core::LeaveToThread(
                [folder = openServices_->gInitDir] { modFileIO::RemoveSaveLeftovers(folder); });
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
    // So has a wait on a disk (an output, a recovery); each ends within the disk's limit.
    if (nestedWaits_ > 0 || references_->running() || hub_->modes.gLoading ||
        (core::SyncWaitScope::current() != nullptr && !recorder_->busy())) {
        closeWhenReturned();
        return false;
    }
    if (recorder_->busy()) {
        if (closeWhenEnded_) return false;
        // A log already being saved is not asked about: the window closes once it is saved (or
        // its recovery file kept).
        if (recorder_->savingLog()) {
            closeWhenEnded_ = true;
            connect(recorder_.get(), &acq::Recorder::logEnded, this, &Application::closeAfterLogEnded,
                    Qt::SingleShotConnection);
            return false;
        }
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
    // A dissipation test still running ends as its End Test ends it: its file is closed, and a file
    // the disk did not take whole is told, before the windows go.
    if (frmPPDT_ != nullptr && frmPPDT_->logic().running()) frmPPDT_->cmdEnd()->click();
    // A save the disk did not take is told before the windows go.
    if (const std::string notSaved = modIni::SaveOptions(gOptionsIni, settings); !notSaved.empty())
        prompter.info(notSaved, "", core::MessageIcon::Exclamation);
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
    if (schemeHooks_ != nullptr && !extraPlot_.isNull()) extraPlot_->close();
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
