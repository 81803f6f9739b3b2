#pragma once
// What the control panel drives outside itself: the central redraw, the units and
// read-outs of the command and graph windows, the pressure and flow boxes and
// frames, the callout scale, the butterfly window, the loaders and the acquisition
// commands of its buttons. The main window binds the real windows; tests record
// the calls. Every default does nothing.

#include <string>

namespace app {

class PanelHost {
  public:
    virtual ~PanelHost() = default;

    // modGUI.Display_Refresh: lays out the windows beside the panel and redraws.
    virtual void displayRefresh(bool /*skipCallouts*/) {}
    // frmButterfly.ButterflyReload when the butterfly window is visible.
    virtual void butterflyReload() {}
    // modGUI.Callout_AutoScale with the rounding step in mV.
    virtual void calloutAutoScale(int /*step*/) {}

    // Command window unit labels (depth, rate, hammer) and the graph screen's units.
    virtual void commandUnits(const std::string& /*depth*/, const std::string& /*rate*/,
                              const std::string& /*hammer*/) {}
    virtual void graphsSetUnits() {}
    // Hammer read-out: shown and enabled, or disabled (the frame stays).
    virtual void hammerReadout(bool /*enabled*/) {}
    // Conductivity read-out of the command window enabled or disabled.
    virtual void conductivityReadoutEnabled(bool /*enabled*/) {}
    // modGUI.Readout_Cond.
    virtual void readoutCond(float /*conductivity*/) {}

    // The waveform window's flow and pressure boxes; the dissipation-test window copies them
    // and adds pressDown to its average when it is visible.
    virtual void presFlowReadouts(const std::string& /*flow*/, const std::string& /*pres*/,
                                  const std::string& /*presDown*/, float /*presDownValue*/) {}
    // Pressure and flow frames of the waveform and rate windows.
    virtual void presFlowFrames(bool /*visible*/) {}

    // Flags of the recording routines.
    virtual void setContinuousLog(bool /*on*/) {}
    virtual void setGpsLog(bool /*on*/) {}
    virtual void clearKeepLastTitle() {}
    // The RE vertical scale in mV (gREVScale of the recording routines).
    virtual int reVScale() const { return 50; }
    // The spectrometer answers (status lamp of the acquisition device).
    virtual bool spectrometerStatusOK() const { return false; }
    // The spectrometer opened was unplugged and has not been found again (the lamp turns red).
    virtual bool spectrometerLost() const { return false; }

    // Loaders and the remembered data folder.
    virtual void loadRawLog(const std::string& /*path*/) {}
    virtual void loadRawLogColor(const std::string& /*path*/) {}
    virtual void setInitDir(const std::string& /*folder*/) {}
    // The Browse tab's folder, which the file dialogs share.
    virtual void setBrowseFolder(const std::string& /*folder*/) {}

    // Acquisition commands of the panel's buttons.
    virtual void acquireTestWave() {}
    virtual void acquireTestWaveHD() {}
    virtual void saveWaveformText() {}
    virtual void acquireColorRef() {}
    virtual void specSettingsAuto() {}
    virtual void specSettingsRefresh(int /*integrationTime*/) {}
    virtual void emulateButtonToggle(int /*index*/) {}
};

}  // namespace app
