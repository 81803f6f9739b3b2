// Renders the waveform window (standard, Dravlin RE, HD, a colour reference's
// raw count), the main log window with a range and its marks, the rate
// window's marks, the callout window with four callouts and a cleared slot,
// both plot tools and a 3.0 x 2.8 in callout panel of a generated log to PNG
// files.
#include "render_registry.h"

#include "core/desktop.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/callouts/callout_panel.h"
#include "display/callouts/callouts.h"
#include "display/cursor/depth_cursor.h"
#include "display/cursor/log_plot_handlers.h"
#include "display/cursor/wave_view.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "display/plots/colour_index.h"
#include "display/plots/display_settings.h"
#include "display/plots/log_plot.h"
#include "display/plots/secondary_plot_window.h"
#include "display/plots/secondary_plots.h"
#include "display/windows/frm_callout.h"
#include "display/windows/frm_fvd.h"
#include "display/windows/frm_plot_tools.h"
#include "display/windows/frm_wave.h"
#include "support/quiet_display_host.h"
#include "logfiles/example_log.h"
#include "logfiles/file_io.h"
#include "logfiles/plot_scheme.h"

#include <QApplication>

#include <cmath>

using namespace display;

namespace {

struct Session {
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    modFileIO::FileIOHooks fileHooks;
    modFileIO::Context ctx{data, arrays, modes, settings, prompter, fileHooks};
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    core::RecordingDesktop desktop;
    testsupport::QuietDisplayHost host;
    PickState pick;
    DrawLayer layer{&settings};
    LogPlotState state;
    WaveView view{arrays, modes, data, wave, settings, pick, state.gPlotScale, host};
    DepthCursor cursor{arrays, modes, data, wave, settings, pick, host, view, state.gPlotDepthRange};
    Callouts callouts{arrays, modes, data, wave, settings, desktop, pick, state.gPlotScale, host, cursor, view};
    LogPlotHandlers handlers{cursor, callouts, modes};

    Session() {
        core::declareWaveformControls(settings);
        modFileIO::declareFileIOControls(settings);
        modFileIO::declarePlotSchemeControls(settings);
        declareControlPanelControls(settings);
        declareLogPlotControls(settings);
        modFileIO::FillExampleLog(ctx, wave, 401, 400);  // 0 ... 20 ft
        arrays.gCalloutWaves.assign(400, 5);
        data.File_Title_NoExt("ZN_001");
        Color_SetupIndices(state.gPlotScale, wave);
        modFileIO::FillExampleLog(ctx, wave, 401, 400);  // again, coloured with the standard set-up
        arrays.gCalloutWaves.assign(400, 5);
    }
    int pointAt(float depth) const { return static_cast<int>(std::lround(depth / 0.05f)); }
};

bool save(QWidget& w, const QString& path) {
    w.show();
    QApplication::processEvents();
    return w.grab().save(path);
}

}  // namespace

RYN_RENDER(waveform) {
    auto file = [&](const char* name) { return folder + "/" + name; };
    bool ok = true;

    // The waveform window: the point in the fluorescent layer.
    {
        Session s;
        frmWave wave(s.view, s.callouts, s.pick, s.state.gPlotScale, s.layer, s.modes, s.host);
        s.cursor.showIndex(s.pointAt(8.5f), s.pointAt(8.5f), false);
        ok = save(wave, file("wave_standard.png")) && ok;

        // Lifetime fitting switched on with the point in view: the decay-fit frame shows and the
        // plot above it is drawn again for its lower height.
        s.modes.gLifetimeOn = true;
        if (auto* fit = wave.findChild<QWidget*>(QStringLiteral("fraFit"))) fit->setVisible(true);
        ok = save(wave, file("wave_fit_frame.png")) && ok;
        s.modes.gLifetimeOn = false;
        if (auto* fit = wave.findChild<QWidget*>(QStringLiteral("fraFit"))) fit->setVisible(false);

        // A Dravlin log's RE, with its F/S ratio and the target line.
        s.modes.gProcessMode = core::kProcessDravlin;
        s.data.mode("Dravlin");
        s.wave.Process_RE(s.arrays.gREWave, true, false);
        wave.setChannelLabels(1);
        s.view.Wave_PlotREorBlank(0);
        ok = save(wave, file("wave_dravlin_re.png")) && ok;

        // HD board: four integrator values as bars.
        s.modes.gProcessMode = core::kProcessStandard;
        s.modes.gHDMode = true;
        wave.setChannelLabels(0);
        s.settings.select("Tab", "optWaveformScale", 3);
        s.settings.setText("Tab", "txtCalloutMax", "40");
        s.arrays.gChannelRow = {36.5f, 12.25f, 27.0f, 0.2f};
        s.arrays.gDataRow = {8.5f, 42.3f, static_cast<float>(0x3080C0), 0.8f};
        s.view.Wave_Plot(false);
        ok = save(wave, file("wave_hd.png")) && ok;

        // Colour mode after a colour reference: the spectrometer's largest raw count over the plot.
        s.modes.gHDMode = false;
        s.modes.gColorMode = true;
        s.view.Wave_Plot(false);
        s.view.state.lblMaxCounts_Raw = "Max Raw Counts: 41235";
        wave.render();
        ok = save(wave, file("wave_colour_max_counts.png")) && ok;
    }

    // The main log window with an averaged range, and the rate window's marks.
    {
        Session s;
        frmFVD fvd(s.cursor, s.handlers, s.modes, s.host);
        fvd.resize(560, 900);
        fvd.show();
        QApplication::processEvents();
        s.modes.gCondOn = false;
        SecondaryPlots plots(s.modes);
        SecondaryPlotWindow rate(kRateWindow, plots, s.settings);
        rate.resize(300, 900);
        rate.show();
        QApplication::processEvents();
        LogPlotSurfaces sf;
        sf.main = fvd.pane();
        sf.rate = rate.pane();
        sf.depthUnitCaption = "Ft";
        LogPlotter plotter(s.layer, s.settings, s.state);
        if (!plotter.Log_PlotAll(s.arrays, s.modes, s.data, sf)) return false;
        fvd.lblDepth().setText(QStringLiteral("Depth (Ft)"));
        s.cursor.marks[kMarkRate].plotHeight = rate.picPlot().height() * kTwipsPerPixel;
        s.cursor.marks[kMarkRate].lineLength = rate.picPlot().width() * kTwipsPerPixel;
        const double h = s.cursor.marks[kMarkFVD].plotHeight;
        auto y = [&](float depth) { return static_cast<float>(s.cursor.yOfDepth(depth, h)); };
        s.handlers.MouseDown(0, y(7.5f));
        s.handlers.MouseUp(kShiftState, y(9.5f));
        fvd.showMarks();
        rate.showMarks(s.cursor.marks[kMarkRate]);
        ok = save(fvd, file("fvd_range.png")) && ok;
        ok = save(rate, file("rate_marks.png")) && ok;
    }

    // The callout window: a point, a range, the RE, a Ctrl maximum and a cleared slot.
    {
        Session s;
        frmCallout callout(s.callouts, s.arrays, s.modes, s.settings, s.pick, s.state.gPlotScale, s.layer, s.host);
        callout.resize(180, 680);
        callout.show();
        QApplication::processEvents();
        int shift = 0;
        s.cursor.showIndex(s.pointAt(8.5f), s.pointAt(8.5f), false);
        s.callouts.Callout_Capture(0, shift);
        s.settings.setText("Callout", "txtWave", 0, "Peak of the upper layer");
        s.cursor.showIndex(s.pointAt(14.0f), s.pointAt(16.0f), true);
        s.callouts.Callout_Capture(1, shift);
        s.settings.setText("Callout", "txtWave", 1, "Lower layer, averaged");
        s.view.Wave_PlotREorBlank(0);
        s.callouts.Callout_Capture(2, shift);
        s.cursor.showIndex(s.pointAt(2.0f), s.pointAt(2.0f), false);
        s.callouts.Callout_Capture(4, shift);
        s.callouts.Callout_ClearOne(0, 4);
        s.cursor.showIndex(s.pointAt(4.0f), s.pointAt(12.0f), true);
        shift = kCtrlState;
        s.callouts.Callout_Capture(3, shift);
        s.settings.setCheckState("Callout", "chkTxt", 1, 3);
        s.settings.setText("Callout", "txtNote", 3, "Strongest point\nbetween 4 and 12 ft");
        callout.syncTexts();
        ok = save(callout, file("callouts.png")) && ok;

        // The callout panel of the range slot, as the callout image is drawn.
        Canvas page(SurfaceKind::PagePicture, 10, 10);
        page.resizeTwips(3.0 * 2500, 2.8 * 2500);
        page.setUserScale(3.0, 2.8);
        s.layer.SetTargetAndClear(page);
        CalloutPanelData d;
        d.top = s.data.Callout_Range(1, 0);
        d.bottom = s.data.Callout_Range(1, 1);
        d.caption = s.settings.text("Callout", "txtWave", 1);
        d.signal = s.wave.Callout_Signal(1);
        d.stdDev = s.wave.Callout_StdDev(1);
        d.colour = s.wave.Callout_Color(1);
        d.colourFluor = s.wave.Callout_ColorFluor(1);
        d.fileTitle = s.data.File_Title_NoExt();
        d.wave = s.arrays.gCalloutWaves.point(1);
        d.boundaries = s.callouts.boundaries();
        DrawCalloutPanel(s.layer, s.state.gPlotScale, 1, 2.8f, 3.0f, d);
        s.layer.gOriginX = s.layer.gOriginY = 0;
        ok = page.image().save(file("callout_panel.png")) && ok;

        // The two tools.
        frmPlotter_PlotMax plotMax(s.callouts, s.cursor, s.host);
        plotMax.setAttribute(Qt::WA_DeleteOnClose, false);
        plotMax.chkRange()->setChecked(true);
        plotMax.txtRange(0)->setText(QStringLiteral("4"));
        plotMax.txtRange(1)->setText(QStringLiteral("12"));
        ok = save(plotMax, file("plot_max.png")) && ok;
        frmPlotter_PlotRange plotRange(s.callouts, s.cursor, s.host);
        plotRange.setAttribute(Qt::WA_DeleteOnClose, false);
        plotRange.txtPlotRange(0)->setText(QStringLiteral("14.5"));
        ok = save(plotRange, file("plot_range.png")) && ok;
    }
    return ok;
}
