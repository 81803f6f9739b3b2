#pragma once
// What the control panel drives outside itself: the central redraw, the units and
// read-outs of the command and graph windows, the pressure and flow boxes and
// frames, the callout scale, the butterfly window, the loaders and the acquisition
// commands of its buttons. The main window binds the real windows; tests record
// the calls. Every member is abstract: the program's binding cannot leave one out.

#include <string>

namespace app {

class PanelHost {
  public:
    virtual ~PanelHost() = default;

    // modGUI.Display_Refresh: lays out the windows beside the panel and redraws.
    virtual void displayRefresh(bool skipCallouts) = 0;
    // frmButterfly.ButterflyReload when the butterfly window is visible.
    virtual void butterflyReload() = 0;
    // modGUI.Callout_AutoScale with the rounding step in mV.
    virtual void calloutAutoScale(int step) = 0;

    // Command window unit labels (depth, rate, hammer) and the graph screen's units.
    virtual void commandUnits(const std::string& depth, const std::string& rate,
                              const std::string& hammer) = 0;
    virtual void graphsSetUnits() = 0;
    // Hammer read-out: shown and enabled, or disabled (the frame stays).
    virtual void hammerReadout(bool enabled) = 0;
    // Conductivity read-out of the command window enabled or disabled.
    virtual void conductivityReadoutEnabled(bool enabled) = 0;
    // modGUI.Readout_Cond.
    virtual void readoutCond(float conductivity) = 0;

    // The waveform window's flow and pressure boxes; the dissipation-test window copies them
    // and adds pressDown to its average when it is visible.
    virtual void presFlowReadouts(const std::string& flow, const std::string& pres,
                                  const std::string& presDown, float presDownValue) = 0;
    // Pressure and flow frames of the waveform and rate windows.
    virtual void presFlowFrames(bool visible) = 0;

    // Flags of the recording routines.
    virtual void setContinuousLog(bool on) = 0;
    virtual void setGpsLog(bool on) = 0;
    virtual void clearKeepLastTitle() = 0;
    // The RE vertical scale in mV (gREVScale of the recording routines).
    virtual int reVScale() const = 0;
    // The spectrometer answers (status lamp of the acquisition device).
    virtual bool spectrometerStatusOK() const = 0;
    // The spectrometer opened was unplugged and has not been found again (the lamp turns red).
    virtual bool spectrometerLost() const = 0;

    // Loaders and the remembered data folder.
    virtual void loadRawLog(const std::string& path) = 0;
    virtual void loadRawLogColor(const std::string& path) = 0;
    virtual void setInitDir(const std::string& folder) = 0;
    // The Browse tab's folder, which the file dialogs share.
    virtual void setBrowseFolder(const std::string& folder) = 0;

    // Acquisition commands of the panel's buttons.
    virtual void acquireTestWave() = 0;
    virtual void acquireTestWaveHD() = 0;
    virtual void saveWaveformText() = 0;
    virtual void acquireColorRef() = 0;
    virtual void specSettingsAuto() = 0;
    virtual void specSettingsRefresh(int integrationTime) = 0;
    virtual void emulateButtonToggle(int index) = 0;
};

}  // namespace app
