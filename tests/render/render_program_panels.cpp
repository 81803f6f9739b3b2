// Renders, through the program's own wiring, the waveform window's colour panel
// (a colour reference and a soil spectrum during a push, with X, Y, Z, RGB,
// Munsell and the swatch), its HD panel with counts per second, and the
// command window and waveform window after the control panel's hammer,
// conductivity and pressure-and-flow boxes were ticked; "HD Control" as the
// control panel's "HD" button shows it, after its buttons reached the board
// simulator and its replies came back; and an HD push against that simulator at
// 25 records a second: the read-outs moving and the Hardware tab's HD frame locked.
#include "render_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "acquisition/acquire.h"
#include "app/application.h"
#include "app/control_panel/frm_hd.h"
#include "app/control_panel/frm_tab.h"
#include "app/main_window/frm_command.h"
#include "app/recording/hub_ui_qt.h"
#include "app/start/command_line.h"
#include "core/color_waveform.h"
#include "core/desktop.h"
#include "core/scripted_prompter.h"
#include "core/waveform.h"
#include "display/plots/secondary_plot_window.h"
#include "display/windows/frm_wave.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/hd/cls_hd.h"
#include "sim/hd_sim.h"
#include "support/absent_port.h"

#include <QCheckBox>
#include <QPlainTextEdit>

namespace {

bool save(QWidget& w, const QString& path) {
    QApplication::processEvents();
    const bool ok = w.grab().save(path, "PNG");
    if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return ok;
}

// A smooth spectrum of 131 bands (350 nm on, 5 nm apart): a base level and a bump.
std::vector<float> spectrum(float base, float bump, float centreNm) {
    std::vector<float> s(131);
    for (size_t i = 0; i < s.size(); ++i) {
        const float nm = 350.0f + 5.0f * static_cast<float>(i);
        s[i] = base + bump * std::exp(-std::pow((nm - centreNm) / 120.0f, 2.0f));
    }
    return s;
}

struct Program {
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn;
    explicit Program(std::vector<std::string> args) : ryn(prompter, desktop, app::parseCommandLine(args)) {
        ryn.hub().setDeviceResolver([](int) { return testsupport::absentPort(); });
        ryn.applyStartSwitches();
        ryn.MyLoad("", false);
        QApplication::processEvents();
    }
};

}  // namespace

RYN_RENDER(program_panels) {
    QTemporaryDir root;
    const QByteArray previous = qgetenv("RYN_DATA_ROOT");
    qputenv("RYN_DATA_ROOT", root.path().toLocal8Bit());
    bool ok = true;
    {
        // Colour mode: the references as the spectrometer took them, "Cal White" pressed.
        Program p({"/F", "/C"});
        p.ryn.hub().cColorWave().Init(std::string(RYN_PROGRAM_DATA_DIR) + "/lib");
        auto& a = p.ryn.hub().arrays;
        a.gColorRefCal = spectrum(48000.0f, 4000.0f, 600.0f);
        a.gColorRefCalWhite = spectrum(42000.0f, 3000.0f, 600.0f);
        a.gColorRefBlack = spectrum(1500.0f, 200.0f, 600.0f);
        a.gColorRefWhite = spectrum(40000.0f, 2500.0f, 620.0f);
        display::frmWave& wave = p.ryn.waveWindow();
        for (QPushButton* b : wave.findChildren<QPushButton*>(QStringLiteral("cmdPlotColorRef")))
            if (b->property("index").toInt() == 1) b->click();
        ok = save(wave, folder + "/colour_reference_cal_white.png") && ok;

        // A reddish soil while the push runs: drawn on its own maximum.
        a.gWave = spectrum(9000.0f, 14000.0f, 700.0f);
        display::DisplayHost::ColourResult r;
        p.ryn.displayHost().colourProcess(a.gWave, r);
        a.gDataRow[2] = static_cast<float>(r.rgb);
        for (size_t i = 0; i < 3; ++i) a.gChannelRow[i] = r.xyz[i];
        p.ryn.hub().modes.gLoopRunning = true;
        p.ryn.Wave_Plot(false);
        p.ryn.hub().modes.gLoopRunning = false;
        ok = save(wave, folder + "/colour_push_soil.png") && ok;
    }
    {
        // HD mode: integration time 250 ms, four channel integrals.
        Program p({"/F", "/H"});
        std::int16_t ms = 250;
        p.ryn.hub().cHD().Set_IntTime(ms);
        p.ryn.settings.select("Tab", "optWaveformScale", 3);
        p.ryn.settings.setText("Tab", "txtCalloutMax", "40");
        p.ryn.hub().arrays.gChannelRow = {36.5f, 12.25f, 27.0f, 0.2f};
        p.ryn.hub().arrays.gDataRow = {8.5f, 42.3f, static_cast<float>(0x3080C0), 0.8f};
        p.ryn.Wave_Plot(false);
        ok = save(p.ryn.waveWindow(), folder + "/hd_counts_per_second.png") && ok;
    }
    {
        // "HD Control" from the Hardware tab's "HD" button, the board on its simulator: ICF set,
        // "Analog 3" taken out of the data stream, the high voltage on.
        Program p({"/H"});
        sim::HdSim board;
        instruments::declareHdControls(p.ryn.settings);
        p.ryn.settings.setText(instruments::kHdSettingsSection, "HDHost", "127.0.0.1");
        const char* names[] = {"HDPortData", "HDPortDisplay", "HDPortGPS", "HDPortCommand"};
        for (int i = 0; i < 4; ++i)
            p.ryn.settings.setText(instruments::kHdSettingsSection, names[i], std::to_string(board.port(i)));
        p.ryn.hub().cHD().Init();
        if (auto* b = qobject_cast<QAbstractButton*>(p.ryn.tabWindow().control("cmdCommHD"))) b->click();
        app::frmHD& hd = p.ryn.hdWindow();
        auto replied = [&](const char* text) {
            for (int i = 0; i < 200000 && !hd.txtRet()->toPlainText().contains(QLatin1String(text)); ++i)
                QApplication::processEvents();
        };
        replied("CV4 1");  // the start's defaults answered
        hd.txtRet()->clear();
        hd.cmdICF_Set()->click();
        hd.chkDS(10)->click();
        hd.cmdDS_Set()->click();
        hd.cmdHVtoggle()->click();
        replied("CV4 153");
        ok = save(hd, folder + "/hd_control_from_panel.png") && ok;
    }
    {
        // An HD push against the board simulator at 25 records a second, 2 s in: the read-outs
        // following it, and the Hardware tab with its HD frame ("Acquire One Waveform") locked.
        Program p({"/H"});
        sim::HdSim board;
        board.streamIntervalMs = 40;
        board.recordValues = [](int n) {
            sim::HdSim::Record r;
            r.time = n * 40;
            for (std::size_t k = 0; k < 4; ++k) r.integrator[k] = static_cast<std::int32_t>((k + 2) * (3000 + 40 * n));
            r.analog = {static_cast<std::int16_t>(1000 + n), 0, 1000, 0};
            return r;
        };
        instruments::declareHdControls(p.ryn.settings);
        p.ryn.settings.setText(instruments::kHdSettingsSection, "HDHost", "127.0.0.1");
        const char* names[] = {"HDPortData", "HDPortDisplay", "HDPortGPS", "HDPortCommand"};
        for (int i = 0; i < 4; ++i)
            p.ryn.settings.setText(instruments::kHdSettingsSection, names[i], std::to_string(board.port(i)));
        QTemporaryDir pushes;
        if (p.ryn.hub().cHD().Init()) {
            p.ryn.hub().cWave().HD(true);
            p.ryn.hub().cDepth().Init_Emulate(false);
            p.ryn.hub().cDepth().Emulate_Play();
            p.ryn.recorder().gFirstPushDone = true;
            p.ryn.recorder().gREFresh = true;
            p.ryn.qtHubUi().enableTestButtons(true);
            p.prompter.setDefaultBool(true);
            p.prompter.answerText(pushes.path().toStdString() + "/HD-LIVE.lif.raw.bin");
            if (auto* tabs = p.ryn.window().findChild<QTabWidget*>("SSTab1")) tabs->setCurrentIndex(5);
            if (p.ryn.recorder().RecordLog_Start()) {
                QElapsedTimer t;
                t.start();
                // Shown once the push holds some points (and so has redrawn its read-outs).
                while (p.ryn.hub().arrays.gDataIndex < 40 && t.elapsed() < 60000)
                    QApplication::processEvents(QEventLoop::AllEvents, 20);
                ok = save(*p.ryn.commandForm(), folder + "/hd_push_command_readouts.png") && ok;
                ok = save(p.ryn.window(), folder + "/hd_push_main_hardware_tab.png") && ok;
                p.ryn.recorder().RequestStop();
                while (p.ryn.recorder().busy() && t.elapsed() < 60000)
                    QApplication::processEvents(QEventLoop::AllEvents, 20);
            } else {
                ok = false;
            }
        } else {
            ok = false;
        }
    }
    {
        // The control panel's boxes: hammer on, conductivity off, then both on; the pressure and
        // flow module on.
        Program p({"/F"});
        app::frmCommand& command = *p.ryn.commandForm();
        auto click = [&](const char* name) {
            if (auto* b = qobject_cast<QAbstractButton*>(p.ryn.tabWindow().control(name))) b->click();
            QApplication::processEvents();
        };
        ok = save(command, folder + "/command_readouts_off.png") && ok;
        click("chkBlowCounts");
        ok = save(command, folder + "/command_hammer_on.png") && ok;
        click("chkConductivity");
        ok = save(command, folder + "/command_hammer_and_cond_on.png") && ok;
        click("chkPellarin");
        ok = save(p.ryn.waveWindow(), folder + "/wave_presflow_on.png") && ok;
        ok = save(p.ryn.secondaryWindow(0), folder + "/rate_presflow_on.png") && ok;
    }
    if (previous.isNull())
        qunsetenv("RYN_DATA_ROOT");
    else
        qputenv("RYN_DATA_ROOT", previous);
    return ok;
}
