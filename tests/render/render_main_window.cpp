// Renders the main window at 1024 x 715 pixels: with the example log opened
// through the loader, with the settings panel collapsed, and in the middle of
// a push recorded against the oscilloscope simulator on 127.0.0.1.
#include "render_registry.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "app/application.h"
#include "app/frm_a.h"
#include "app/tab_logic.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/scope/cryn_scope.h"
#include "instruments/scope/scope_clock.h"
#include "sim/scope_sim.h"

namespace {

const std::string kExampleLog = std::string(RYN_PROGRAM_DATA_DIR) + "/example data/Example_001.lif.raw.bin";

bool grab(app::Application& ryn, const QString& path) {
    QApplication::processEvents();
    const bool ok = ryn.window().grab().save(path, "PNG");
    if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return ok;
}

class NoPauseClock final : public instruments::ScopeClock {
  public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void pause(int) override { QCoreApplication::processEvents(); }
};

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
        ok = grab(ryn, folder + "/main_example_log.png") && ok;
        for (const auto& m : prompter.messages()) std::fprintf(stderr, "main window: %s\n", m.c_str());
        // The settings panel collapsed (F12): the secondary window takes the right edge.
        ryn.menu().trigger("mnuWin_Toggle");
        ok = grab(ryn, folder + "/main_panel_collapsed.png") && ok;
    }
    {
        // Mid-push: 60 emulated steps stored against the oscilloscope simulator.
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({}));
        ryn.applyStartSwitches();
        ryn.MyLoad("", false);
        sim::ScopeSim sim;
        sim.curve = sim::ScopeSim::syntheticPulseTrain();
        NoPauseClock clock;
        fCH& hub = ryn.hub();
        hub.cScope().setClock(&clock);
        std::string resource = sim.resource();
        hub.cScope().Init(resource);
        hub.cDepth().Init_Emulate(false);
        const std::string log = (root.path() + "/PUSH.lif.raw.bin").toStdString();
        prompter.answerText(log);  // the raw-log dialog
        acq::Recorder& rec = ryn.recorder();
        rec.gFirstPushDone = true;
        rec.gREFresh = true;
        prompter.setDefaultBool(true);
        hub.cDepth().Emulate_Play();
        if (rec.RecordLog_Start()) {
            for (int i = 0; i < 20000 && hub.arrays.gDataIndex < 60; ++i) QCoreApplication::processEvents();
            ok = grab(ryn, folder + "/main_mid_push.png") && ok;
            rec.RequestStop();
            rec.waitForEnd();
        } else {
            std::fprintf(stderr, "mid-push: the log did not start: %s\n", prompter.lastMessage().c_str());
            ok = false;
        }
    }
    return ok;
}
