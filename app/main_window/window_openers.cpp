// The windows the menus open, bound by name in the openers table: the checks at the
// rig, the colour calculator, the external-data import, the Help menu's windows, the
// plot tools, the file utilities, the classification chart, the butterfly plot, the
// old-format conversion, the log statistics, the recovery and the FTP window.
#include <QApplication>
#include <QPointer>
#include <filesystem>
#include <optional>

#include "analysis/frm_butterfly.h"
#include "analysis/frm_classification.h"
#include "app/application.h"
#include "app/control_panel/frm_tab.h"
#include "app/field_checks/frm_eccal.h"
#include "app/field_checks/frm_pot.h"
#include "app/main_window/frm_command.h"
#include "app/options/frm_about.h"
#include "app/options/frm_color_conv.h"
#include "app/options/frm_extra_plot.h"
#include "app/options/frm_generic.h"
#include "app/options/frm_shortcuts.h"
#include "app/recording/hub_ui_qt.h"
#include "app/start/frm_status.h"
#include "core/file_system.h"
#include "core/log_record.h"
#include "core/options_file.h"
#include "core/pinger.h"
#include "core/regional.h"
#include "display/windows/frm_plot_tools.h"
#include "display/windows/frm_wave.h"
#include "display/windows/tool_window.h"
#include "logfiles/extra_plot.h"
#include "utilities/current_log.h"
#include "utilities/frm_file_utilities.h"
#include "utilities/frm_ftp.h"
#include "utilities/frm_log_stats.h"
#include "utilities/frm_temp_recovery.h"
#include "utilities/fvdconvert/frm_fvd_convert.h"

namespace app {

void Application::bindWindowOpeners() {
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
        if (!extraPlot_.isNull()) {
            extraPlot_->raise();
            extraPlot_->activateWindow();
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
        extraPlot_ = w;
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
                     // The log shown, its header edited in place: opened again as F5 does.
                     s.logRewritten = [this](const std::string& path) {
                         const std::string shown = hub_->cData().File_FullPath();
                         std::error_code ec;
                         if (shown.empty() || hub_->modes.gAcquiring || !std::filesystem::equivalent(shown, path, ec))
                             return;
                         loadLog(shown);
                     };
                     s.optionsPath = modIni::OptionsPath();
                     s.metric = hub_->modes.gMetric;
                     s.outputs = dispatcher_.get();
                     // Batch pages: chart pages while fits and classification are on and the chart shows.
                     s.classificationEnabled = [this] {
                         const auto& chart = classification_;
                         return settings.checked("WaveMath", "chkLifetime") && settings.checked("WaveMath", "chkClass") &&
                                chart && chart->visible();
                     };
                     s.classificationPrint = [this](int index, const std::string& path) {
                         const auto& chart = classification_;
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
        classification_ = chart;
        openers.bind("frmClassification", [chart](int how) { chart->open(how); });
        openers.bind("frmClassification_Print", [chart](int index) {
            if (chart->visible()) chart->existing()->cmdPrint_Click(index);
        });
    }
    // The butterfly plot: made on first use, shown by the Utilities menu; it hides when closed.
    openers.bind("frmButterfly", [this, holder = butterfly_](int) {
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
        utilities::TempRecoveryServices rs{&prompter, files_.get(), openServices_.get()};
        rs.savingLog = [this](bool on) { hubUi_->savingLog(on); };
        rs.colour = &hub_->cColorWave();
        utilities::openTempRecovery(rs, frmA_);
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

}  // namespace app
