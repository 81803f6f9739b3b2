// The procedures of the shared GUI module that act on the main window and its children.
#include "app/main_window/main_procedures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include "acquisition/acquire.h"
#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "app/options/frm_adv_options.h"
#include "app/control_panel/frm_tab.h"
#include "app/control_panel/mod_gui.h"
#include "core/modes.h"
#include "core/settings.h"
#include "display/windows/frm_callout.h"
#include "display/windows/frm_wave.h"

namespace modGUI {

namespace {
void setItemVisible(app::Application& app, const std::string& name, bool visible) {
    if (QAction* a = app.window().action(name)) a->setVisible(visible);
    if (QMenu* m = app.window().menu(name)) m->menuAction()->setVisible(visible);
}
QWidget* child(QWidget* window, const char* name) {
    return window == nullptr ? nullptr : window->findChild<QWidget*>(QString::fromLatin1(name));
}
void show(QWidget* w, bool visible) {
    if (w != nullptr) w->setVisible(visible);
}
// Puts a frame on another's place (the one that is shown covers the other).
void moveOnto(QWidget* w, QWidget* place) {
    if (w != nullptr && place != nullptr) w->move(place->pos());
}
// The mode name's light text colour, on the panel's dark blue so that it reads on the grey window.
void setTextColour(QWidget* w, int r, int g, int b) {
    if (w != nullptr)
        w->setStyleSheet(
            QStringLiteral("color: rgb(%1, %2, %3); background: rgb(45, 44, 78);").arg(r).arg(g).arg(b));
}
// Option 2 of a scale group of the control panel: the Dravlin choice. A hidden group (the waveform
// window's copy of the callout scale) follows the choice but stays hidden.
void scaleOption2(app::Application& app, const char* group, bool dravlin, bool shown) {
    QWidget* option = app.tabWindow().control(std::string(group) + "(2)");
    if (dravlin) {
        if (option != nullptr) {
            option->setEnabled(true);
            option->setVisible(shown);
        }
        app.settings.select("Tab", group, 2);
        return;
    }
    if (app.settings.selected("Tab", group, 2)) app.settings.select("Tab", group, 0);
    if (option != nullptr) {
        option->setEnabled(false);
        option->setVisible(false);
    }
}
}  // namespace

std::string Caption_Text(const std::string& extra, const std::string& fileTitleNoExt) {
    std::string caption = app::frmA::kCaption;
    if (!extra.empty()) caption += " | " + extra;
    if (!fileTitleNoExt.empty()) caption += " | " + fileTitleNoExt;
    return caption;
}

void Caption_Set(app::Application& app, std::string& extra) {
    const std::string caption = Caption_Text(extra, app.hub().cData().File_Title_NoExt());
    app.window().setWindowTitle(QString::fromStdString(caption));
    if (app.state.gGraphsShown && app.windows.graphsCaption) app.windows.graphsCaption(caption);
}

const char* const* ChannelLabels(int mode) {
    static const char* const zanto[4] = {"350nm", "400nm", "450nm", "500nm"};
    static const char* const dravlin[4] = {"530nm", "570nm", "620nm", "670nm"};
    return mode == 1 ? dravlin : zanto;
}

void ChannelLabels_Set(app::Application& app, int& mode) {
    if (mode > 1) mode = 0;
    const bool dravlin = mode == 1;
    app.waveWindow().setChannelLabels(mode);
    if (QWidget* l = child(&app.commandWindow(), "lblMode(0)")) {
        if (auto* label = qobject_cast<QLabel*>(l))
            label->setText(dravlin ? QStringLiteral("Dravlin") : QStringLiteral("ZANTO"));
        if (dravlin)
            setTextColour(l, 189, 202, 185);
        else
            setTextColour(l, 205, 208, 222);
    }
    scaleOption2(app, "optCalloutScale", dravlin, true);
    scaleOption2(app, "optWaveformScale", dravlin, false);
    app.tabWindow().showFrame("fra2ndPlotScale_Dravlin", dravlin);
    if (auto* b = qobject_cast<QAbstractButton*>(app.tabWindow().control("cmdScope_ScaleRE")))
        b->setText(QStringLiteral("RE VScale (%1mV)").arg(app.recorder().gREVScale));
}

void InstrumentPanels_Set(app::Application& app, bool& oscilloscope) {
    const bool L = oscilloscope;
    core::Settings& s = app.settings;
    app::frmTab& tab = app.tabWindow();
    QWidget* command = &app.commandWindow();
    QWidget* wave = &app.waveWindow();
    if (L) {
        if (s.selected("Tab", "optMode", 2)) s.select("Tab", "optMode", 0);
        for (int i = 0; i <= 1; ++i) {
            if (!s.selected("Tab", "optMode", i)) continue;
            int m = i;
            ChannelLabels_Set(app, m);
        }
        s.setText("Tab", "lblHardware", 0, "Oscilloscope");
    } else {
        int zanto = 0;
        ChannelLabels_Set(app, zanto);
        app.hub().modes.gProcessMode = core::kProcessStandard;
        s.setText("Tab", "lblHardware", 0, "Spectrometer");
        s.setText("Tab", "txtComm_Scope", "USB");
        tab.showFrame("fraMode", false);
        s.select("Tab", "optMode", 2);
        // A spectrum has no signal in %RE and no processing-option markers.
        for (const char* name : {"lblSignal", "lblSignalCaption", "picMath"}) show(child(wave, name), false);
    }

    // The waveform window draws the panel of its mode; the frames are then set as the layout asks.
    app.waveWindow().render();
    QWidget* cmdLIF = child(command, "fraLIF");
    QWidget* cmdColour = child(command, "fraColor");
    moveOnto(cmdColour, cmdLIF);
    show(cmdColour, !L);
    show(cmdLIF, L);
    show(child(command, "lblMode(0)"), L);
    show(child(command, "lblMode(1)"), !L);
    show(child(command, "fraSignal"), L);

    QWidget* waveLIF = child(wave, "fraLIF");
    QWidget* waveColour = child(wave, "fraColor");
    moveOnto(waveColour, waveLIF);
    show(waveColour, !L);
    show(waveLIF, L);
    show(child(wave, "lblMaxCounts_Raw"), !L);

    for (const char* item :
         {"mnuUtil_PlotMax", "mnuUtil_PlotRange", "mnuUtil_FVDConvert", "mnuUtil_InforEditor",
          "mnuUtil_Summary", "mnuUtil_Export", "mnuUtil_Footage", "mnuUtil_Stitch", "mnuUtil_batchPlot",
          "mnuUtil_CalloutToText", "mnuAcq_Re", "mnuAcq_Blank", "mnuAcq_Recover(0)", "mnuAcq_Recover(1)",
          "mnuAcq_Space1", "mnuCallout_Space1", "mnuUtil_Space1"})
        setItemVisible(app, item, L);
    for (int i = 0; i < 5; ++i) setItemVisible(app, "mnuAcq_Color(" + std::to_string(i) + ")", !L);
    setItemVisible(app, "mnuAcq_Color", !L);
    setItemVisible(app, "mnuUtil_ColorConv", !L);
    // A colour push keeps a recovery stream too, and the operator is told to recover it from here.
    setItemVisible(app, "mnuUtil_TempRecovery", true);

    for (const char* frame :
         {"fraScope", "fraCutoffs", "fraScale_Callout", "fraREscale", "chkManualScaleLog(1)"})
        tab.showFrame(frame, L);
    for (const char* frame : {"fraScale_Wave_Clr", "fraColor", "fraSpecSettings"}) tab.showFrame(frame, !L);
    if (app::frmAdvOptions* adv = app.advOptionsWindow()) adv->showLifFrames(L);
}

void HDBoard_Panels_Set(app::Application& app, bool& hdMode) {
    const bool H = hdMode;
    const core::Modes& m = app.hub().modes;
    core::Settings& s = app.settings;
    app::frmTab& tab = app.tabWindow();
    app.waveWindow().render();
    QWidget* wave = &app.waveWindow();
    QWidget* lif = child(wave, "fraLIF");
    QWidget* hdFrame = child(wave, "fraHD");
    QWidget* picWav = child(wave, "picWav");
    QWidget* picHD = child(wave, "picHD");
    moveOnto(hdFrame, lif);
    moveOnto(picHD, picWav);
    show(lif, !(H || m.gColorMode));
    show(picWav, !H);
    show(picHD, H);
    show(hdFrame, H);
    if (H) {
        s.setText("Tab", "lblHardware", 0, "HD Board");
        // The board's TCP ports: commands, data stream, display, GPS.
        s.setText("Tab", "txtComm_Scope", "5002");
        s.setText("Tab", "txtComm_Depth", "4000");
        s.setText("Tab", "txtComm_Display", "5000");
        s.setText("Tab", "txtComm_GPS", "5001");
        s.setText("Tab", "txtComm_Aux1", "-");
        tab.showFrame("cmdCommHD", true);
        tab.showFrame("fraHD", true);
    }
    tab.showFrame("fraScope", !(H || m.gColorMode));
    tab.showFrame("fraCutoffs", !(H || m.gColorMode));
    // The callout slots follow the program's mode, not the argument.
    app.calloutWindow().HDBoard_Panels_Set(m.gHDMode);
}

void Forms_UnloadAll(app::Application& app) {
    app.hub().arrays = core::LogArrays{};
    // Every other window goes, hidden ones (option windows, Comm Setup) included; Comm Setup is
    // only hidden, so that nothing is applied to the ports on the way out.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &app.window() || w->objectName() == QLatin1String("frmA")) continue;
        if (w->objectName() == QLatin1String("frmComm")) {
            w->hide();
            continue;
        }
        // A window that closes only through its own button (the plot history's OK) still goes.
        if (!w->close()) w->hide();
    }
}

}  // namespace modGUI
