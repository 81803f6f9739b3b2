// Renders the command window (viewing and recording), the graph screen with
// the example log, the emulation and replay windows, and the rate window with
// its pressure and flow frames, the box of a push saving its log, the notice of a full disk inside
// the main window and the still busy pointer.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "acquisition/acquire.h"
#include "acquisition/emulate_logic.h"
#include "acquisition/fch.h"
#include "acquisition/replay_logic.h"
#include "app/app_rig.h"
#include "app/app_state.h"
#include "app/application.h"
#include "app/main_window/command_gate_filter.h"
#include "app/main_window/command_logic.h"
#include "app/main_window/display_states.h"
#include "app/main_window/frm_a.h"
#include "app/main_window/frm_command.h"
#include "app/main_window/live_readouts.h"
#include "app/recording/frm_emulate.h"
#include "app/recording/frm_replay.h"
#include "app/recording/hub_ui_qt.h"
#include "app/recording/saving_log_box.h"
#include "core/desktop.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "display/plots/secondary_plot_window.h"
#include "display/windows/busy_pointer.h"
#include "instruments/depth/cryn_depth.h"
#include "render_registry.h"
#include "support/quiet_state_host.h"
#include "support/quiet_command_actions.h"

namespace {

using apptest::kExampleLog;

bool save(QWidget& w, const QString& path) {
    QApplication::processEvents();
    const bool ok = w.grab().save(path, "PNG");
    if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return ok;
}

}  // namespace

RYN_RENDER(command) {
    QTemporaryDir root;
    qputenv("RYN_DATA_ROOT", root.path().toLocal8Bit());
    bool ok = true;
    {
        // The command window on its own, 300 pixels wide as the main window shows it.
        core::Settings settings;
        core::ScriptedPrompter prompter;
        app::AppState state;
        core::Modes modes;
        testsupport::QuietCommandActions actions;
        app::CommandLogic logic(actions, settings, prompter, state, modes);
        app::frmCommand command(logic);
        command.resize(app::frmCommand::kShownWidth, app::frmCommand::kDesignHeight);
        command.show();
        // As made: the instrument buttons wait for the start to find their instruments.
        ok = save(command, folder + "/command_as_made.png") && ok;
        app::LiveReadouts readouts(command, state);
        readouts.Readout_Depth(12.34f);
        readouts.Readout_Signal(9999.96f);
        readouts.Readout_Rate(0.85f);
        readouts.Readout_Cond(23.4f);
        readouts.Readout_Hammer(4.0f);
        app::QtControlLookup lookup(&settings);
        lookup.addWindow("frmCommand", &command);
        testsupport::QuietStateHost host;
        app::DisplayStates states(lookup, host, prompter);
        app::DisplayStateInputs in;
        in.depthMode = 2;
        states.Display_AfterLoad(in);
        ok = save(command, folder + "/command_viewing.png") && ok;
        states.Display_RecordStart(in);
        ok = save(command, folder + "/command_recording.png") && ok;
        // Continuous-log mode: the count of the logs recorded beside the reference buttons.
        command.lblContinuous()->setText(QStringLiteral("12"));
        command.lblContinuous()->show();
        ok = save(command, folder + "/command_continuous_count.png") && ok;
        command.lblContinuous()->hide();
        command.resize(app::frmCommand::kDesignWidth, app::frmCommand::kDesignHeight);
        ok = save(command, folder + "/command_design_area.png") && ok;
    }
    {
        // The example log with the graph screen, the emulation and replay windows and the rate
        // window with its pressure and flow frames.
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({"/F", kExampleLog}));
        ryn.applyStartSwitches();
        ryn.loadOptionsFirstPass();
        ryn.MyLoad(kExampleLog, false);
        if (ryn.windows.graphsShow) ryn.windows.graphsShow();
        QWidget* graphs = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmGraphs") graphs = w;
        if (graphs != nullptr) {
            graphs->resize(1024, 715);
            QApplication::processEvents();
            ryn.Log_PlotAll();
            ryn.Wave_Plot(false);
            ok = save(*graphs, folder + "/graph_screen_example_log.png") && ok;
        } else {
            std::fprintf(stderr, "the graph screen did not open\n");
            ok = false;
        }
        for (const auto& m : prompter.messages()) std::fprintf(stderr, "graph screen: %s\n", m.c_str());

        acq::EmulateLogic emulateLogic(ryn.hub().cDepth());
        app::frmEmulate emulate(emulateLogic, ryn.hub().cDepth(), nullptr);
        emulate.emulationLabels("10 per", "007");
        emulate.show();
        ok = save(emulate, folder + "/emulate_paused.png") && ok;
        emulate.cmdEmulate_Click(0);
        ok = save(emulate, folder + "/emulate_running.png") && ok;

        acq::ReplayLogic replayLogic(
            ryn.settings, [] { return false; }, [] {});
        QPointer<app::frmReplay> replay;
        app::replayShow(replay, replayLogic, nullptr, nullptr);
        ok = save(*replay, folder + "/replay.png") && ok;
        app::Replay_End(ryn.settings, replay);

        if (auto* rate = ryn.window().findChild<display::SecondaryPlotWindow*>("frmRate")) {
            rate->showPresFlowFrames(true, "12.345 L");
            ryn.Log_PlotAll();
            ok = save(*rate, folder + "/rate_presflow.png") && ok;
            // A pressure choice's heading, and the chooser open with every plot of a Dravlin log.
            ryn.secondaryPlots().lblBanner = "Pres Dwn";
            ryn.secondaryPlots().lblBannerVisible = true;
            rate->syncFromModel();
            ok = save(*rate, folder + "/rate_presflow_heading.png") && ok;
            ryn.hub().modes.gProcessMode = core::kProcessDravlin;
            ryn.hub().modes.gCondOn = true;
            ryn.secondaryPlots().SecondaryPlots_Init();
            ryn.secondaryPlots().imgArrow_Click(display::kRateWindow, 0);
            rate->syncFromModel();
            ok = save(*rate, folder + "/rate_chooser_open.png") && ok;
        } else {
            std::fprintf(stderr, "no rate window\n");
            ok = false;
        }

        // The end of a push saving its log: the box over the main window, which is still drawn.
        ryn.window().resize(1024, 715);
        ryn.window().show();
        app::SavingLogBox box(&ryn.window());
        box.showOver(ryn.window());
        ok = save(box, folder + "/saving_log.png") && ok;
        QPixmap whole = ryn.window().grab();
        {
            QPainter painter(&whole);
            painter.drawPixmap(box.pos() - ryn.window().pos(), box.grab());
        }
        if (!whole.save(folder + "/saving_log_over_main.png", "PNG")) ok = false;
        // A click on Open meanwhile: refused, and the note of why by the button.
        if (QWidget* open = ryn.commandWindow().findChild<QWidget*>("cmdLoadLog")) {
            ryn.commandGateFilter().tell(app::CommandGate::kSaving, open);
            if (QLabel* note = ryn.commandGateFilter().note()) {
                QPainter painter(&whole);
                painter.drawPixmap(note->pos() - ryn.window().pos(), note->grab());
                if (!whole.save(folder + "/saving_log_open_refused.png", "PNG")) ok = false;
                note->hide();
            } else {
                std::fprintf(stderr, "no note of the refused command\n");
                ok = false;
            }
        }
        box.hide();

        // Natively on Wayland: the notice of a full disk during a push lies inside the main window,
        // clear of Record and End and the live read-outs.
        ryn.qtHubUi().setNativeWayland(true);
        ryn.qtHubUi().recordingNotice(std::string(acq::kRecoveryWriteMessage) + "No space left on device" +
                                      acq::kStreamWriteGoesOn);
        ok = save(ryn.window(), folder + "/recording_notice_inside_main.png") && ok;
        ryn.qtHubUi().closeRecordingNotice();

        // The busy pointer there: a still hourglass, drawn four times its size on white.
        const QPixmap pointer = display::stillHourglass().pixmap();
        QPixmap large(pointer.deviceIndependentSize().toSize() * 4);
        large.fill(Qt::white);
        {
            QPainter painter(&large);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(large.rect(), pointer);
        }
        if (!large.save(folder + "/busy_pointer_still.png", "PNG")) ok = false;
    }
    return ok;
}
