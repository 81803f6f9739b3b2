// Renders the main window in the start modes that change its panels (oxygen
// "/O2", monochromator "/M", the settings panel collapsed), the example log
// with a pick (marks on the main log and the rate window, the total flow),
// the graph screen at a large size, and the option and tool windows at their
// opening size.
#include "render_logs.h"
#include "render_registry.h"

#include <QApplication>
#include <QSize>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include "app/app_rig.h"
#include "app/dravlin_log.h"
#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "app/main_window/frm_graphs.h"
#include "app/control_panel/frm_tab.h"
#include "core/desktop.h"
#include "core/scripted_prompter.h"
#include "display/cursor/depth_cursor.h"
#include "display/plots/secondary_plot_window.h"

namespace {

using apptest::kExampleLog;
using render::grab;

QWidget* topLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}

}  // namespace

RYN_RENDER(screens) {
    QTemporaryDir root;
    qputenv("RYN_DATA_ROOT", root.path().toLocal8Bit());
    bool ok = true;
    {
        // Oxygen mode: the oxygen window over the command window's lower half.
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({"/F", "/O2"}));
        ryn.applyStartSwitches();
        ryn.MyLoad("", false);
        ok = grab(ryn.window(), folder + "/main_o2.png") && ok;
    }
    {
        // The monochromator frame at the panel's foot, with the Scaling tab shown.
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({"/F", "/M", kExampleLog}));
        ryn.applyStartSwitches();
        ryn.MyLoad(kExampleLog, false);
        if (auto* tabs = qobject_cast<QTabWidget*>(ryn.tabWindow().control("SSTab1"))) tabs->setCurrentIndex(4);
        ok = grab(ryn.window(), folder + "/main_monochromator.png") && ok;
        ryn.menu().trigger("mnuWin_Toggle");
        ok = grab(ryn.window(), folder + "/main_monochromator_collapsed.png") && ok;
    }
    {
        // A pick on the example log: marks and labels on the main log and the rate window, with the
        // pressure and flow frames shown (total flow at the rate plot's foot).
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({"/F", kExampleLog}));
        ryn.applyStartSwitches();
        ryn.MyLoad(kExampleLog, false);
        ryn.secondaryWindow(display::kRateWindow).showPresFlowFrames(true, "1.250 L");
        ryn.cursor().showIndex(100, 100, false);
        ok = grab(ryn.window(), folder + "/main_pick_point.png") && ok;
        ryn.cursor().showIndex(80, 120, true);
        ok = grab(ryn.window(), folder + "/main_pick_range.png") && ok;

        // The graph screen, shown and then at a maximised size.
        ryn.menu().trigger("mnuWin_Graphs");
        if (QWidget* graphs = topLevel("frmGraphs")) {
            graphs->resize(1024, 715);
            ok = grab(*graphs, folder + "/graphs_1024x715.png") && ok;
            graphs->resize(1600, 1000);
            ok = grab(*graphs, folder + "/graphs_large.png") && ok;
        } else {
            std::fprintf(stderr, "the graph screen did not open\n");
            ok = false;
        }

        // The value scales' numbers on a narrow graph screen.
        if (QWidget* graphs = topLevel("frmGraphs")) {
            graphs->resize(700, 560);
            ok = grab(*graphs, folder + "/graphs_700x560.png") && ok;
        }

        // The option and tool windows at the size they open with.
        for (const char* name : {"frmWaveMath", "frmAdvOptions", "frm3Dslab", "frmClassification"}) {
            ryn.openers.open(name);
            if (QWidget* w = topLevel(name))
                ok = grab(*w, folder + "/" + QString::fromLatin1(name) + ".png") && ok;
            else
                std::fprintf(stderr, "%s did not open\n", name);
        }
    }
    {
        // Started in Dravlin mode: the Scaling tab offers "Auto - Ignore 1st Channel", ticked.
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({"/F"}));
        ryn.applyStartSwitches();
        ryn.MyLoad("", true);
        if (auto* tabs = qobject_cast<QTabWidget*>(ryn.tabWindow().control("SSTab1"))) tabs->setCurrentIndex(4);
        ok = grab(ryn.tabWindow(), folder + "/scaling_dravlin.png") && ok;
    }
    {
        // A Dravlin log: "Sctr & Fluor" beside the main log and narrower, and the graph screen with
        // the scatter and fluorescence panels at its opening size and narrow.
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({"/F", kExampleLog}));
        ryn.applyStartSwitches();
        ryn.MyLoad(kExampleLog, false);
        apptest::makeDravlin(ryn);
        ok = grab(ryn.window(), folder + "/main_sctr_fluor.png") && ok;
        ryn.menu().trigger("mnuWin_Toggle");  // the panel collapsed: the secondary window shows
        ok = grab(ryn.window(), folder + "/main_sctr_fluor_collapsed.png") && ok;
        auto& sf = ryn.secondaryWindow(display::kScatterFluorWindow);
        for (int width : {150, 110}) {
            sf.resize(width, sf.height());
            ryn.Log_PlotAll();
            ok = grab(sf, folder + QString("/sctr_fluor_%1.png").arg(width)) && ok;
        }
        ryn.menu().trigger("mnuWin_Graphs");
        if (QWidget* graphs = topLevel("frmGraphs")) {
            for (QSize size : {QSize(1024, 715), QSize(700, 560)}) {
                graphs->resize(size);
                ok = grab(*graphs, folder + QString("/graphs_dravlin_%1x%2.png").arg(size.width()).arg(size.height())) && ok;
            }
        }
    }
    return ok;
}
