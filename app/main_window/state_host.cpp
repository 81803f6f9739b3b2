// The procedures the display states' rows call (DisplayStateHost), bound to the program.
#include "app/application.h"

#include "app/control_panel/frm_tab.h"
#include "app/control_panel/panels_bind.h"
#include "app/main_window/display_states.h"
#include "app/main_window/frm_command.h"
#include "app/main_window/main_procedures.h"
#include "app/recording/frm_emulate.h"
#include "instruments/depth/cryn_depth.h"

namespace app {

// Passes each call of the display states on to the program's own objects, so the states need to
// know just the interface. As a nested class it can reach private members of Application. It holds
// a plain reference, so it must not outlive the program object, and it looks members up at each
// call.
class Application::StateHostImpl : public DisplayStateHost {
  public:
    explicit StateHostImpl(Application& app) : app_(app) {}
    void crosshairHideAll() override { app_.cursor().Crosshair_HideAll(); }
    void calloutsClear(int mode) override { app_.callouts().Callouts_Clear(mode); }
    void dvColorScaleOff() override { app_.hub().arrays.gDVColorScaleOn = false; }
    void dvColorScale() override { modFileIO::DV_ColorScale(app_.files()); }
    void depthPauseOff() override { app_.hub().cDepth().setDepthPause(false); }
    void infoPanelShow() override { app_.tab().InfoPanel_Show(); }
    // The empty extra leaves its part out of the caption.
    void captionSet() override { app_.Caption_Set(""); }
    void wavePlot(bool hideFit) override { app_.Wave_Plot(hideFit); }
    void channelLabelsSet(int mode) override { modGUI::ChannelLabels_Set(app_, mode); }
    void fileListRefresh() override { app_.tab().FileList_Refresh(); }
    void focusFileList() override {
        // The list is looked up by name and may not be found; the focus then stays where it is.
        if (QWidget* w = app_.tabWindow().control("FilList")) w->setFocus();
    }
    void graphsSetUnits() override {
        // Without a graph screen there are no units to set.
        if (app_.graphs_ != nullptr) app_.graphs_->SetUnits();
    }
    void displayRefresh(bool skipCallouts) override { app_.Display_Refresh(skipCallouts); }
    // Loaded hidden over the command window's JPG button, which a running log disables.
    void emulateLoadAndPlace() override {
        // Both the emulation window and the command window must exist, since one is placed by the
        // other; otherwise nothing happens.
        if (frmEmulate* w = emulationWindow(app_); w != nullptr && app_.command_ != nullptr)
            w->loadAndPlace(*app_.command_);
    }

  private:
    Application& app_;
};

// The caller owns the host and sees it through the interface alone.
std::unique_ptr<DisplayStateHost> Application::makeStateHost() { return std::make_unique<StateHostImpl>(*this); }

}  // namespace app
