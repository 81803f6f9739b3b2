/*
 * Opens the basis fit, waveform export and 3-D export windows and saves the fit's result page as a
 * JPG. Each opener reuses the window in its QPointer or builds a new one. The windows delete
 * themselves on close, which empties the pointer for the next opening. bindAnalysisWindows
 * registers the openers by name and keeps their pointers alive. The fit window reaches SaveNNLSJpg
 * through its savePage callback, and the page is built from the program's shared settings, log
 * data and callouts.
 */
#include "app/main_window/analysis_openers.h"

#include <QApplication>
#include <QTabWidget>
#include <algorithm>
#include <memory>

#include "analysis/nnls/nnls_page.h"
#include "app/application.h"
#include "app/control_panel/frm_tab.h"
#include "core/log_record.h"
#include "core/settings.h"
#include "display/callouts/callouts.h"
#include "display/windows/tool_window.h"
#include "logfiles/file_io.h"
#include "output/dispatch/output_dispatcher.h"
#include "output/page/log_page.h"

namespace app {

// Turns the shared callouts into the result page, then saves it. The secondary-plot boxes and page
// flags are put back, but the callout texts, ranges and notes written here stay.
void SaveNNLSJpg(Application& app, const analysis::frmLSF& w) {
    if (!w.results.hasResults()) return;  // no result table, no page
    auto& settings = app.settings;
    // The secondary-plot boxes come back whatever happens below.
    struct Restore {
        core::Settings& s;
        std::array<bool, 4> was{};
        const std::array<const char*, 4> kBoxes{"chk2nd_Plot_Cond", "chk2nd_Plot_Rate", "chk2nd_Plot_Scat",
                                                "chk2nd_Plot_Fluor"};
        explicit Restore(core::Settings& settings) : s(settings) {
            for (std::size_t i = 0; i < 4; ++i) {
                was[i] = s.checked("AdvOptions", kBoxes[i]);
                s.setChecked("AdvOptions", kBoxes[i], false);
            }
        }
        // Runs on the early return for an empty path too, which a restore at the end of the
        // function would miss.
        ~Restore() {
            for (std::size_t i = 0; i < 4; ++i) s.setChecked("AdvOptions", kBoxes[i], was[i]);
        }
    } restore(settings);
    auto& arrays = app.files().arrays;
    auto& data = app.files().data;
    auto& scale = app.plotState().gPlotScale;
    const auto loaded = nnls::PreparePage(w.results, w.basis, analysis::kBasisColours, arrays, scale.gValueMin, scale.gValueMax);
    auto& callouts = app.callouts();
    for (int k = 0; k < 4; ++k) {
        // loaded holds basis indexes from 0 while the basis callouts count from 1, since callout 0
        // carries the page note: basis 2 goes to callout 3. A basis that was not loaded has its
        // callout cleared.
        const bool on = std::find(loaded.begin(), loaded.end(), k) != loaded.end();
        if (!on) {
            callouts.Callout_ClearOne(2, k + 1);
            continue;
        }
        data.Callout_Range(k + 1, 0, -444.0f);
        data.Callout_Range(k + 1, 1, -444.0f);
        settings.setText("Callout", "txtWave", k + 1, w.basis.name[static_cast<std::size_t>(k)]);
        callouts.Callout_PlotWave(k + 1);
        callouts.slotViews[static_cast<std::size_t>(k + 1)].caption = "Basis " + nnls::SlotLetter(k);
        settings.setChecked("Callout", "chkTxt", false, k + 1);
        if (callouts.onSlotChanged) callouts.onSlotChanged(k + 1);
    }
    callouts.Callout_ClearOne(2, 0);
    settings.setText("Callout", "txtNote", 0, nnls::kPageNote);
    data.Callout_Note(0, nnls::kPageNote);
    settings.setChecked("Callout", "chkTxt", true, 0);
    std::string name = nnls::PagePath(data.File_FullPath());
    if (name.empty()) return;
    auto& out = app.outputs();
    auto& extras = out.context().extras;
    // Marks the output as a result page just while it is prepared and saved. The table pointer is
    // borrowed from the window's results, so it must be cleared before they can go away.
    struct PageFlag {
        output::page::LogPageExtras& e;
        explicit PageFlag(output::page::LogPageExtras& x, const core::PointTable<float>* table) : e(x) {
            e.gNNLSPage = true;
            e.gNNLSTable = table;
        }
        ~PageFlag() {
            e.gNNLSPage = false;
            e.gNNLSTable = nullptr;
        }
    } flag(extras, &w.results.gNNLSTable);
    out.Output_PreparePage();
    out.JPG_Save(name, false, 0, 0, false, false);
}

analysis::frmLSF& openLSF(Application& app, QPointer<analysis::frmLSF>& holder) {
    if (holder.isNull()) {
        analysis::LSFHost host;
        host.load = [&app](const std::string& path) { return app.loadLog(path); };
        host.browseFolder = [&app] { return app.openServices().gBrowseFolder; };
        // Captures the holder by reference, so the holder must outlive the window; the check
        // covers a window already gone.
        host.savePage = [&app, &holder] {
            if (!holder.isNull()) SaveNNLSJpg(app, *holder);
        };
        host.prepareShow = [&app, &holder] {
            // Index 4 exists only with at least five tabs.
            if (auto* tabs = app.tabWindow().SSTab1(); tabs != nullptr && tabs->count() > 4) tabs->setCurrentIndex(4);
            app.tab().TabPanel_Toggle(0);
            if (holder.isNull()) return;
            // Without a central widget the whole main window serves as the area. Both positions
            // below are in screen coordinates.
            QWidget* inner = app.window().centralWidget();
            if (inner == nullptr) inner = &app.window();
            const QRect area(inner->mapToGlobal(QPoint(0, 0)), inner->size());
            holder->setGeometry(analysis::LSFArrange(area, app.commandWindow().mapToGlobal(QPoint(0, 0)).x()));
        };
        holder = new analysis::frmLSF(app.prompter, app.settings, app.files().data, app.files().arrays, app.hub().modes,
                            app.plotState().gPlotScale, std::move(host), &app.window());
        holder->setAttribute(Qt::WA_DeleteOnClose);
    }
    // A window already visible is just brought to the front, so frmLSFShow does not run on it
    // again.
    if (!holder->isVisible())
        holder->frmLSFShow();
    else
        display::bringToFront(holder);
    return *holder;
}

analysis::frmWaveSlab& openWaveSlab(Application& app, QPointer<analysis::frmWaveSlab>& holder) {
    if (holder.isNull()) {
        waveslab::RunHost host;
        host.load = [&app](const std::string& path) {
            std::string p = path, exportPath;
            bool quiet = false, plan = true;
            return modFileIO::LoadRawLog(app.files(), app.openServices(), p, quiet, exportPath, plan);
        };
        host.blankSignal = [&app] { return app.hub().cWave().Blank_Signal(); };
        host.beep = [] { QApplication::beep(); };
        holder = new analysis::frmWaveSlab(app.prompter, app.files().data, app.files().arrays, std::move(host), &app.window());
        holder->setAttribute(Qt::WA_DeleteOnClose);
    }
    display::bringToFront(holder);
    return *holder;
}

// The set is passed by reference and belongs to the caller, so it must outlive the window.
analysis::frm3Dslab& open3Dslab(Application& app, QPointer<analysis::frm3Dslab>& holder, slab3d::BoringSet& set) {
    if (holder.isNull()) {
        holder = new analysis::frm3Dslab(app.prompter, app.settings, app.gOptionsIni, set, &app.window());
        holder->setAttribute(Qt::WA_DeleteOnClose);
    }
    display::bringToFront(holder);
    return *holder;
}

void Application::bindAnalysisWindows() {
    // The shared pointer gives the holder a fixed address for as long as the opener exists, even
    // if the opener is copied; the callbacks made in openLSF keep a reference to it.
    openers.bind("frmLSF", [this, w = std::make_shared<QPointer<analysis::frmLSF>>()](int) { openLSF(*this, *w); });
    openers.bind("frmWaveSlab",
                 [this, w = std::make_shared<QPointer<analysis::frmWaveSlab>>()](int) { openWaveSlab(*this, *w); });
    // The 3-D export's boring set lives for the program's run, beyond its window.
    openers.bind("frm3Dslab", [this, w = std::make_shared<QPointer<analysis::frm3Dslab>>(),
                               set = std::make_shared<slab3d::BoringSet>()](int) { open3Dslab(*this, *w, *set); });
}

}  // namespace app
