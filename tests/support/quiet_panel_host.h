/*
 * Gives panel code a host to call whose actions have empty bodies and whose queries return
 * constants. It holds no state, so nothing passed to a setter can be read back, and a test derives
 * from it to override just the calls it watches.
 */
#pragma once
// A control-panel host that does nothing: the start of the tests' doubles (the
// program's own binding has no such defaults).
#include "app/control_panel/panel_host.h"

namespace testsupport {

struct QuietPanelHost : app::PanelHost {
    void displayRefresh(bool) override {}
    void butterflyReload() override {}
    void calloutAutoScale(int) override {}
    void commandUnits(const std::string&, const std::string&, const std::string&) override {}
    void graphsSetUnits() override {}
    void hammerReadout(bool) override {}
    void conductivityReadoutEnabled(bool) override {}
    void readoutCond(float) override {}
    void presFlowReadouts(const std::string&, const std::string&, const std::string&, float) override {}
    void presFlowFrames(bool) override {}
    void setContinuousLog(bool) override {}
    void setGpsLog(bool) override {}
    void clearKeepLastTitle() override {}
    // Non-zero, unlike the other two answers here, and unaffected by any earlier call.
    int reVScale() const override { return 50; }
    // With spectrometerLost() also false, the device reads as neither OK nor lost; a test needing
    // either state overrides that query.
    bool spectrometerStatusOK() const override { return false; }
    bool spectrometerLost() const override { return false; }
    // Returns with no log read and no sign of it to the caller.
    void loadRawLog(const std::string&) override {}
    void loadRawLogColor(const std::string&) override {}
    void setInitDir(const std::string&) override {}
    void setBrowseFolder(const std::string&) override {}
    void acquireTestWave() override {}
    void acquireTestWaveHD() override {}
    void saveWaveformText() override {}
    void acquireColorRef() override {}
    void specSettingsAuto() override {}
    void specSettingsRefresh(int) override {}
    void emulateButtonToggle(int) override {}
};

}  // namespace testsupport
