// Renders the checks run at the rig: the string-pot check after a capture on the
// board simulator, the pore-pressure test freshly opened and after 12 intervals
// (default scales and a 2-minute time scale), and the conductivity calibration complete.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <cstdio>

#include "acquisition/fch.h"
#include "app/field_checks/frm_eccal.h"
#include "app/field_checks/frm_pot.h"
#include "app/field_checks/frm_ppdt.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/regional.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/io/event_wait.h"
#include "logfiles/file_io.h"
#include "render_registry.h"
#include "sim/depth_board_sim.h"
#include "support/absent_port.h"

namespace {

bool save(QWidget& w, const QString& path) {
    w.show();
    QApplication::processEvents();
    const bool ok = w.grab().save(path, "PNG");
    if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return ok;
}

// The pot lowered by hand: a ramp with a little jitter and one spike of a worn track at 18 s.
int potCounts(int n) {
    const double t = n / 10.0;
    double v = 0.62 + 3.7 * t / 30.0 + 0.03 * std::sin(n * 1.7) + 0.02 * std::sin(n * 0.31);
    if (n >= 180 && n <= 182) v += 1.1;
    return static_cast<int>(std::lround(v / 5.0 * 4096));
}

}  // namespace

RYN_RENDER(rig_checks) {
    bool ok = true;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    fCH hub(settings, prompter);

    // String-pot check with a capture from the board simulator.
    {
        sim::BoardSim board;
        hub.setDeviceResolver([&](int n) { return n == 5 ? board.slaveName() : testsupport::absentPort(); });
        auto& depth = hub.cDepth();
        depth.setCommandPauseMs(1);
        depth.setInt_A0_Enable(true);
        depth.setInt_CalVal(10);
        depth.Init(1, 5, false);
        io::waitUntil([&] { return board.commands().contains("M"); }, 3000);
        QPointer<app::frmPot> pot;
        app::showStringPotCheck(pot, hub, prompter, RYN_PROGRAM_DATA_DIR, nullptr);
        auto feed = [&](int n) {
            char line[8];
            std::snprintf(line, sizeof line, "U2%03X", potCounts(n));
            board.sendLine(line);
            const float volts = potCounts(n) * 5.0f / 4096;
            return io::waitUntil([&] { return depth.RawDec() == volts; }, 3000);
        };
        ok = feed(0) && ok;
        // The samples are taken here, one per fed reading; the window's own clock stays out of it.
        pot->Timer1().setInterval(24 * 3600 * 1000);
        pot->cmdRecord()->click();
        for (int n = 0; n <= 300 && pot->Timer1().isActive(); ++n) {
            if (n > 0) ok = feed(n) && ok;
            pot->Timer1_Timer();
        }
        ok = save(*pot, folder + "/frmPot_capture.png") && ok;
        delete pot.data();
        hub.cDepth().Init_Emulate(false);
    }

    // Pore-pressure test after 12 intervals at one sample a second.
    {
        QTemporaryDir dir;
        core::cRYN_Data data;
        core::LogArrays arrays;
        core::Modes modes;
        core::cRYN_Waveform wave{modes, arrays, settings, prompter};
        modFileIO::ProcessorHooks hooks{wave};
        modFileIO::Context ctx{data, arrays, modes, settings, prompter, hooks};
        data.File_FullPath((dir.path() + "/MW-07.lif.raw.bin").toStdString());
        data.File_Title_NoExt("MW-07");
        QPointer<app::frmPPDT> ppdt;
        app::frmPPDT& w = app::ppdtWindow(ppdt, ctx, prompter, [] { return std::string("23.40"); }, nullptr);
        ok = save(w, folder + "/frmPPDT_fresh.png") && ok;
        ok = w.runPPDT(46.2f) && ok;
        for (int tick = 1; tick <= 12; ++tick) {
            for (int s = 0; s < 5; ++s) {
                const double t = (tick - 1) * 5 + s + 1;
                const float p = static_cast<float>(21.0 + 25.2 * std::exp(-t / 25.0));
                // The read-outs as the control panel writes them: in the operator's decimal sign.
                const auto shown = [](double v, const char* pattern) {
                    return core::regional::formatNumber(v, pattern);
                };
                w.presFlowReadouts(shown(0.0, "#0.0"), shown(2.14, "#0.00"), shown(p, "#0.00"), p);
            }
            w.tmrPPDT_Timer();
        }
        ok = save(w, folder + "/frmPPDT_12_ticks.png") && ok;
        w.txtScale(1)->setText("2");
        w.logic().txtScale_KeyDown(acq::kPpdtKeyEnter);
        ok = save(w, folder + "/frmPPDT_12_ticks_2min.png") && ok;
        w.cmdEnd()->click();
        delete ppdt.data();
    }

    // Conductivity calibration, complete.
    {
        QPointer<app::frmECcal> ec;
        app::frmECcal& w = app::showECTestBlock(ec, hub, desktop, nullptr);
        const float volts[4] = {0.0412f, 1.2345f, 2.8817f, 4.1023f};
        w.cmdRun()->click();
        for (int step = 0; step < 4; ++step) {
            hub.cDepth().EC_VtoMS(volts[step]);
            for (int s = 0; s < 20; ++s) w.tmrAvg_Timer();
            w.tmrRun_Timer();
            if (step == 1) ok = save(w, folder + "/frmECcal_position.png") && ok;
            if (step < 3) w.tmrPause_Timer();
        }
        ok = save(w, folder + "/frmECcal_complete.png") && ok;
        delete ec.data();
    }
    return ok;
}
