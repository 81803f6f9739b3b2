#pragma once
// A display host that does nothing and answers "none" everywhere: the start of
// the tests' doubles (the program's own binding has no such defaults).
#include "display/cursor/display_host.h"

namespace testsupport {

struct QuietDisplayHost : display::DisplayHost {
    void Display_Refresh(bool) override {}
    void beep() override {}
    void Fit_ProcessWave() override {}
    bool Fit_AllChannels(std::span<const float>, std::array<float, 4>&, display::FitCurves&) override { return false; }
    bool colourProcess(std::span<float>, ColourResult& out) override {
        out = {};
        return false;
    }
    bool colourFigures(ColourResult&) override { return false; }
    int32_t colourRecordLength() override { return 0; }
    void allocateColourLog(int32_t) override {}
    int32_t scopeAcquisitionCount() override { return 0; }
    int32_t hdIntegrationMs() override { return 0; }
    std::vector<float> hdIntegratorRecord() override { return {}; }
    void startPPDT(float) override {}
    void showWaveMath() override {}
    void openLog(const std::string&, bool) override {}
    void showPlotMax() override {}
    void showPlotRange() override {}
    void focusLogPlot() override {}
    bool classificationVisible() override { return false; }
    void TargetBox(int32_t) override {}
};

}  // namespace testsupport
