// Renders the main window at 1024 x 715 pixels: with the example log opened
// through the loader, with a depth range picked, with the settings panel collapsed, in the middle of a
// push recorded against the oscilloscope simulator on 127.0.0.1 (and just
// after it), and the graph screen of that push; the example log with decay
// fitting on, and the colour and HD-board panels.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/control_panel/tab_logic.h"
#include "app/main_push_rig.h"
#include "app/main_window/frm_a.h"
#include "app/main_window/frm_graphs.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "display/cursor/depth_cursor.h"
#include "render_logs.h"
#include "render_registry.h"
#include "support/absent_port.h"

namespace {

using apptest::kExampleLog;
using render::grab;

}  // namespace

RYN_RENDER(main_window) {
    QTemporaryDir root;
    qputenv("RYN_DATA_ROOT", root.path().toLocal8Bit());
    bool ok = true;
    {
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({"/F", kExampleLog}));
        ryn.applyStartSwitches();
        ryn.loadOptionsFirstPass();
        ryn.MyLoad(kExampleLog, false);
        ok = grab(ryn.window(), folder + "/main_example_log.png") && ok;
        for (const auto& m : prompter.messages()) std::fprintf(stderr, "example log: %s\n", m.c_str());
        // A range picked on the main plot: its label (depth, average, deviation) at the plot's right edge.
        {
            int average = 1;
            float offset = 0, top = 8.7f, bottom = 12.2f;
            ryn.cursor().Cursor_GoToDepth(top, bottom, average, false, false, offset, false);
            ok = grab(ryn.window(), folder + "/main_range_pick.png") && ok;
        }
        // The settings panel collapsed (F12): the secondary window takes the right edge.
        ryn.menu().trigger("mnuWin_Toggle");
        ok = grab(ryn.window(), folder + "/main_panel_collapsed.png") && ok;
    }
    {
        // The example log with decay fitting on: the fit overlay and the fit results.
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({"/F", kExampleLog}));
        ryn.applyStartSwitches();
        ryn.settings.setCheckState("WaveMath", "chkLifetime", 1);
        ryn.MyLoad(kExampleLog, false);
        int average = 1;
        float offset = 0, top = 8.0f, bottom = 8.0f;
        ryn.cursor().Cursor_GoToDepth(top, bottom, average, false, false, offset, false);
        ok = grab(ryn.window(), folder + "/main_example_fit.png") && ok;
    }
    // The colour and HD-board panels of the waveform window, nothing loaded.
    for (const char* mode : {"/C", "/H"}) {
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({"/F", mode}));
        ryn.applyStartSwitches();
        ryn.MyLoad("", false);
        ok = grab(ryn.window(), folder + (mode[1] == 'C' ? "/main_colour_mode.png" : "/main_hd_mode.png")) && ok;
        if (mode[1] != 'C') continue;
        // The colour calculator from the Utilities menu.
        ryn.menu().trigger("mnuUtil_ColorConv");
        QWidget* calc = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmColorConv" && w->isVisible()) calc = w;
        if (calc != nullptr) {
            ok = grab(*calc, folder + "/color_conv_from_menu.png") && ok;
            calc->close();
        } else {
            std::fprintf(stderr, "the colour calculator did not open\n");
            ok = false;
        }
    }
    {
        // "/W": the wavelength-series window over the command window, the monochromator silent.
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({"/W"}));
        ryn.hub().setDeviceResolver([](int) { return testsupport::absentPort(); });
        ryn.applyStartSwitches();
        ryn.MyLoad("", false);
        ok = grab(ryn.window(), folder + "/main_wavelength_series.png") && ok;
        ryn.tab().tmrUpdate.stop();
        ryn.tab().tmrDisplayTime.stop();
        ryn.tab().tmrDepthCheck.stop();
    }
    {
        // A push: the references from the simulator, then emulated steps stored.
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({}));
        ryn.applyStartSwitches();
        ryn.MyLoad("", false);
        apptest::PushSim push;
        push.connect(ryn);
        prompter.setDefaultBool(true);
        push.emitter();
        ryn.references().AcquireReference(0);
        push.dark();
        ryn.references().AcquireReference(1);
        push.push(ryn);
        ryn.menu().trigger("mnuWin_Graphs");
        if (ryn.graphs() != nullptr) ryn.graphs()->resize(1024, 715);
        fCH& hub = ryn.hub();
        acq::Recorder& rec = ryn.recorder();
        prompter.answerText((root.path() + "/PUSH-07.lif.raw.bin").toStdString());  // the raw-log dialog
        hub.cDepth().Emulate_Play();
        if (rec.RecordLog_Start()) {
            for (int i = 0; i < 100000 && hub.arrays.gDataIndex < 120; ++i) QCoreApplication::processEvents();
            ok = grab(ryn.window(), folder + "/main_mid_push.png") && ok;
            if (ryn.graphs() != nullptr) ok = grab(*ryn.graphs(), folder + "/graphs_mid_push.png") && ok;
            rec.RequestStop();
            rec.waitForEnd();
            ok = grab(ryn.window(), folder + "/main_after_push.png") && ok;
        } else {
            ok = false;
        }
        for (const auto& m : prompter.messages()) std::fprintf(stderr, "push: %s\n", m.c_str());
    }
    return ok;
}
