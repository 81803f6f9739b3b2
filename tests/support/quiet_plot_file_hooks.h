#pragma once
// The display as plot-scheme, extra-plot and pressure-and-flow loading drive it, with nothing
// shown: no plot history, the external-data window cancelled. The start of the tests' doubles
// (the program's own binding has no such defaults).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "logfiles/plot_scheme.h"

namespace testsupport {

struct QuietPlotFileHooks : modFileIO::PlotFileHooks {
    void Callouts_Clear(int /*mode*/) override {}
    void Wave_PlotREorBlank(int /*index*/) override {}
    void Wave_PlotColorRef(int /*index*/) override {}
    void Cursor_ShowIndex(std::int16_t /*first*/, std::int16_t /*last*/, int /*rangeFlag*/) override {}
    void Cursor_GoToDepth(float /*top*/, float /*bottom*/, int /*rangeFlag*/) override {}
    void Callout_Capture(int /*slot*/, int /*mode*/) override {}
    void Callout_SetCaption(int /*slot*/) override {}
    void showPlotChoice(const std::vector<std::string>& /*entries*/, int /*selected*/) override {}
    void beep() override {}
    std::string openDialogFolder() override { return {}; }
    std::optional<ExtraPlotChoice> askExtraPlot(const std::string& /*file*/, int /*fields*/, int /*headers*/) override {
        return std::nullopt;
    }
    void closeExtraPlotWindow() override {}
    void wait(int /*ms*/) override {}
};

}  // namespace testsupport
