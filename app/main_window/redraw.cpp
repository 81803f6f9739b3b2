// The one redraw entry and what it lays out and draws: the main window's children
// in their places, the waveform, the depth logs and the secondary plots; the loader
// of the mode and the caption.
#include "app/application.h"

#include <QPointer>
#include <cmath>

#include "analysis/frm_butterfly.h"
#include "app/control_panel/frm_tab.h"
#include "app/main_window/display_layout.h"
#include "app/main_window/main_procedures.h"
#include "core/log_record.h"
#include "display/plots/secondary_plot_window.h"
#include "display/windows/frm_callout.h"
#include "display/windows/frm_fvd.h"
#include "display/windows/frm_wave.h"

namespace app {

namespace {

// Rounds to the nearest pixel; the cast to double keeps the fraction that an integer division
// would drop.
int px(int twips) { return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel)); }

void place(QWidget* w, const TwipRect& r) {
    if (w == nullptr) return;
    // A width or height that comes to 0 or less is raised to 1 pixel, so the rectangle is never
    // empty.
    w->setGeometry(px(r.left), px(r.top), std::max(1, px(r.width)), std::max(1, px(r.height)));
}

}  // namespace

// The model decides which secondary plots show: each window takes its visible flag from the model
// entry of the same index, then rereads its other state. Windows not made yet are skipped.
void Application::syncSecondaryWindows() {
    for (int i = 0; i < 5; ++i) {
        auto* w = secondary_[static_cast<size_t>(i)];
        if (w == nullptr) continue;
        w->setVisible(secondaryPlots_->windows[static_cast<size_t>(i)].visible);
        w->syncFromModel();
    }
}


void Application::applyLayout(const DisplayLayout& l) {
    place(frmTab_, l.tab);
    place(frmCommand_, l.command);
    place(frmWave_, l.wave);
    place(frmCallout_, l.callout);
    place(frmFVD_, l.fvd);
    for (auto* w : secondary_) place(w, l.secondary);
    // The oxygen window stays over the command window's lower half.
    if (frmO2_ && frmO2_->isVisible()) {
        // Read after the command window has been moved above, so the oxygen window follows its new
        // place.
        const auto [rect, top] = commandWindowPlace(frmCommand_);
        frmO2_->place(rect, top);
        frmO2_->raise();
    }
}

// Settles the depth limits first, then places the windows, then draws, so that the plots are drawn
// at their new sizes. It stops before drawing when there is no main window or the layout cannot be
// made.
void Application::Display_Refresh(bool skipCallouts) {
    // A fixed elevation window becomes a depth window.
    if (settings.checked("Tab", "chkManualScaleLog", 2)) {
        const core::cRYN_Data& d = hub_->cData();
        // The altitude is taken in the log's own unit, metres or feet.
        const float e = d.Metric() ? d.Altitude_M() : d.Altitude_Ft();
        const auto t =
            elevationDepthWindow(e, settings.text("Tab", "txtElevScale", 0), settings.text("Tab", "txtElevScale", 1));
        if (t) {
            settings.setText("Tab", "txtDepthMin", t->depthMin);
            settings.setText("Tab", "txtDepthMax", t->depthMax);
        } else {
            // The depth limits keep their former values and the redraw goes on with them.
            prompter.info(kElevationOrderMessage, "", core::MessageIcon::None);
        }
    }
    // The children used below are not tested for null, so they must exist once the main window
    // does.
    if (frmA_ == nullptr) return;
    LayoutInput in;
    in.scaleWidth = window().scaleWidth();
    in.scaleHeight = window().scaleHeight();
    in.minimized = window().isMinimized();
    // The layout works in twips, so sizes that widgets give in pixels are converted here; the
    // window's scale sizes and the tab's width go in as they come.
    in.tabLeft = frmTab_->x() * kTwipsPerPixel;
    in.tabWidth = tab_->width();
    in.commandHeight = frmCommand_->height() * kTwipsPerPixel;
    in.waveLeastHeight = frmWave_->leastHeight() * kTwipsPerPixel;
    in.scrollBarWidth = frmWave_->scrollBarWidth() * kTwipsPerPixel;
    const DisplayLayout l = layoutDisplay(in);
    // Leaving before layout_ is replaced keeps the last good layout, and nothing is moved or
    // drawn.
    if (!l.laidOut) return;
    layout_ = l;
    applyLayout(l);
    // The wavelength-series window stays over the command window wherever the layout put it.
    if (frmWTM_ != nullptr && frmWTM_->isVisible()) showWtmWindow();
    if (QPointer<analysis::frmButterfly>& b = *butterfly_; !b.isNull() && b->isVisible()) b->ButterflyArrange();
    for (auto* w : secondary_) w->placeArrow();
    syncSecondaryWindows();
    frmCallout_->Layout_CalloutWindow();

    Wave_Plot(false);
    Log_PlotAll();
    if (!skipCallouts)
        for (int k = 0; k < 5; ++k) callouts_->Callout_PlotWave(k);
    cursor_->Crosshair_HideAll();
}

void Application::Wave_Plot(bool hideFit) {
    view_->Wave_Plot(hideFit);
    // The graph screen copies the state and boundaries the view holds after its own plot, so the
    // view must draw first.
    if (graphs_ != nullptr && state.gGraphsShown)
        graphs_->mirrorWave(*layer_, view_->state, plotState_.gPlotScale, view_->boundaries());
}

// Collects the surfaces of the windows into one structure, lets the plotter draw on them, then
// asks the windows to repaint. The secondary windows are used without a null test, so they must
// have been made by the time frmFVD_ exists.
void Application::Log_PlotAll() {
    if (frmFVD_ == nullptr) return;
    display::LogPlotSurfaces sf;
    sf.rate = secondary_[display::kRateWindow]->pane();
    sf.scatter = secondary_[display::kScatterWindow]->pane();
    sf.fluor = secondary_[display::kFluorWindow]->pane();
    sf.cond = secondary_[display::kCondWindow]->pane();
    display::SecondaryPlotWindow& sfw = *secondary_[display::kScatterFluorWindow];
    // Both panes lie in one window, so form and top are taken from the first, while each keeps its
    // own picture and left edge.
    const display::PlotPane s0 = sfw.pane(0), s1 = sfw.pane(1);
    sf.scatterFluorScatter = s0.picture;
    sf.scatterFluorFluor = s1.picture;
    sf.scatterFluorForm = s0.form;
    sf.scatterFluorTop = s0.top;
    sf.scatterFluorScatterLeft = s0.left;
    sf.scatterFluorFluorLeft = s1.left;
    sf.main = frmFVD_->pane();
    sf.depthUnitCaption = hub_->modes.gMetric ? "M" : "Ft";
    sf.rateChoiceForced = [this] { secondary_[display::kRateWindow]->syncFromModel(); };
    if (state.gGraphsShown && windows.graphSurfaces) {
        sf.graphsShown = true;
        windows.graphSurfaces(sf);
    }
    // On false the depth label and the windows stay as they are.
    if (!plotter_->Log_PlotAll(hub_->arrays, hub_->modes, hub_->cData(), sf)) return;
    frmFVD_->lblDepth().setText(QStringLiteral("Depth (%1)").arg(QString::fromStdString(sf.depthUnitCaption)));
    frmFVD_->update();
    for (auto* w : secondary_)
        if (w->isVisible()) w->update();
}

// Each read-out is updated if it is bound, conductivity just when condOn is set as well. The
// waveform and the logs are then redrawn whole at every call.
void Application::UpdateStepDisplays(float depth, float signal, float rate, bool condOn, float conductivity,
                                     float blows) {
    if (windows.readoutDepth) windows.readoutDepth(depth);
    if (windows.readoutSignal) windows.readoutSignal(signal);
    if (windows.readoutRate) windows.readoutRate(rate);
    if (condOn && windows.readoutCond) windows.readoutCond(conductivity);
    if (windows.readoutBlows) windows.readoutBlows(blows);
    Wave_Plot(false);
    Log_PlotAll();
}

// The colour mode picks the loader. A refused load returns kLoadCancelled, so a caller that
// compares with kLoadDone sees it as not loaded.
int Application::loadLog(std::string path) {
    // Browse's open answers later, perhaps while a wait is out; a log opened then would replace the
    // one being saved or opened.
    if (commandRefused()) return modFileIO::kLoadCancelled;
    bool quiet = false, plan = false;
    std::string exportPath;
    if (hub_->modes.gColorMode)
        return modFileIO::LoadRawLog_Color(*files_, *openServices_, path, quiet, exportPath, plan);
    return modFileIO::LoadRawLog(*files_, *openServices_, path, quiet, exportPath, plan);
}

void Application::Caption_Set(const std::string& extra) {
    // modGUI::Caption_Set takes a non-const reference, so it gets a copy and the caller's text
    // cannot change.
    std::string e = extra;
    modGUI::Caption_Set(*this, e);
}

}  // namespace app
