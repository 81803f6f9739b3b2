// The procedures of the shared GUI module that act on the main window and its children.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include "app/application.h"
#include "app/frm_a.h"
#include "app/frm_tab.h"
#include "app/mod_gui.h"
#include "display/windows/frm_callout.h"
#include "display/windows/frm_wave.h"

namespace modGUI {

namespace {
// Does nothing when the window has no action of that name, so a caller may pass a name that the
// menu lacks.
void setItemVisible(app::Application& app, const std::string& name, bool visible) {
    if (QAction* a = app.window().action(name)) a->setVisible(visible);
}
}  // namespace

// Joins the parts with " | " and leaves out an empty part together with its separator: extra "A"
// and title "B" give kCaption followed by " | A | B", while two empty strings give kCaption alone.
std::string Caption_Text(const std::string& extra, const std::string& fileTitleNoExt) {
    std::string caption = app::frmA::kCaption;
    if (!extra.empty()) caption += " | " + extra;
    if (!fileTitleNoExt.empty()) caption += " | " + fileTitleNoExt;
    return caption;
}

// The graphs window receives the same text, but only while it is shown and its graphsCaption
// callback is set.
void Caption_Set(app::Application& app, std::string& extra) {
    const std::string caption = Caption_Text(extra, app.hub().cData().File_Title_NoExt());
    app.window().setWindowTitle(QString::fromStdString(caption));
    if (app.state.gGraphsShown && app.windows.graphsCaption) app.windows.graphsCaption(caption);
}

// Mode 1 picks the second set and every other value the first. The arrays are static, so the
// returned pointer stays valid, and it has exactly four entries.
const char* const* ChannelLabels(int mode) {
    static const char* const zanto[4] = {"350nm", "400nm", "450nm", "500nm"};
    static const char* const dravlin[4] = {"530nm", "570nm", "620nm", "670nm"};
    return mode == 1 ? dravlin : zanto;
}

// The mode is passed by reference, so a value above 1, say 2, becomes 0 for the caller as well.
void ChannelLabels_Set(app::Application& app, int& mode) {
    if (mode > 1) mode = 0;
    app.waveWindow().setChannelLabels(mode);
    if (auto* l = app.commandWindow().findChild<QLabel*>(QStringLiteral("lblMode(0)")))
        l->setText(mode == 1 ? QStringLiteral("Dravlin") : QStringLiteral("ZANTO"));
    app::frmTab& tab = app.tabWindow();
    if (auto* b = qobject_cast<QAbstractButton*>(tab.control("cmdScope_ScaleRE")))
        b->setText(QStringLiteral("RE VScale (%1mV)").arg(app.recorder().gREVScale));
    QWidget* option2 = tab.control("optCalloutScale(2)");
    if (mode == 1) {
        tab.showFrame("fra2ndPlotScale_Dravlin", true);
        if (option2 != nullptr) {
            option2->setEnabled(true);
            option2->setVisible(true);
        }
        app.settings.select("Tab", "optCalloutScale", 2);
    } else {
        tab.showFrame("fra2ndPlotScale_Dravlin", false);
        // Option 2 is about to be hidden, so a stored choice of 2 falls back to 0. A choice of
        // another option is kept.
        if (app.settings.selected("Tab", "optCalloutScale", 2)) app.settings.select("Tab", "optCalloutScale", 0);
        if (option2 != nullptr) {
            option2->setEnabled(false);
            option2->setVisible(false);
        }
    }
}

void InstrumentPanels_Set(app::Application& app, bool& oscilloscope) {
    for (const char* item : {"mnuAcq_Re", "mnuAcq_Blank", "mnuAcq_Recover(0)", "mnuAcq_Recover(1)", "mnuUtil_PlotMax",
                             "mnuUtil_PlotRange", "mnuUtil_batchPlot", "mnuUtil_Footage", "mnuUtil_Summary",
                             "mnuUtil_InforEditor", "mnuUtil_CalloutToText", "mnuUtil_Export", "mnuUtil_FVDConvert",
                             "mnuUtil_Stitch", "mnuUtil_TempRecovery"})
        setItemVisible(app, item, oscilloscope);
    // The five colour items are shown exactly when the items above are hidden.
    for (int i = 0; i < 5; ++i) setItemVisible(app, "mnuAcq_Color(" + std::to_string(i) + ")", !oscilloscope);
    // The waveform window shows the frame of the mode it is drawn in.
    app.waveWindow().render();
}

void HDBoard_Panels_Set(app::Application& app, bool& hdMode) {
    app.calloutWindow().HDBoard_Panels_Set(hdMode);
    app.waveWindow().render();
}

// The arrays are emptied before any window closes, so a close handler that reads them finds them
// already reset.
void Forms_UnloadAll(app::Application& app) {
    app.hub().arrays = core::LogArrays{};
    // topLevelWidgets returns a list by value, so closing windows does not disturb the loop.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &app.window() || !w->isVisible()) continue;
        w->close();
    }
}

}  // namespace modGUI
