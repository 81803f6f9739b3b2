#pragma once
// The procedures the display states call, doing nothing. The start of the tests' doubles (the
// program's own binding has no such defaults).
#include "app/main_window/display_states.h"

namespace testsupport {

struct QuietStateHost : app::DisplayStateHost {
    void crosshairHideAll() override {}
    void calloutsClear(int /*mode*/) override {}
    void emulateLoadAndPlace() override {}
    void dvColorScaleOff() override {}
    void dvColorScale() override {}
    void depthPauseOff() override {}
    void infoPanelShow() override {}
    void captionSet() override {}
    void wavePlot(bool /*hideFit*/) override {}
    void channelLabelsSet(int /*mode*/) override {}
    void fileListRefresh() override {}
    void focusFileList() override {}
    void graphsSetUnits() override {}
    void displayRefresh(bool /*skipCallouts*/) override {}
};

}  // namespace testsupport
