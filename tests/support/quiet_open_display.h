#pragma once
// The windows and the event loop as the loaders drive them, with nothing shown and no wait. The
// start of the tests' doubles (the program's own binding has no such defaults).
#include <cstdint>
#include <string>

#include "logfiles/log_open.h"

namespace testsupport {

struct QuietOpenDisplay : modFileIO::OpenDisplay {
    void wait(std::int32_t /*ms*/) override {}
    void readingOffThread(bool /*out*/) override {}
    void Log_PlotAll() override {}
    void Wave_Plot(bool /*flag*/) override {}
    void Readout_Depth(float /*depth*/) override {}
    void Readout_Signal(float /*signal*/) override {}
    void SecondaryPlots_Init() override {}
    void Display_AfterLoad() override {}
    void Wave_PlotREorBlank(int /*index*/) override {}
    void Callouts_Clear(int /*mode*/) override {}
    void Crosshair_HideAll() override {}
    void FileBrowser_ShowFile(const std::string& /*path*/) override {}
    void defaultPointer() override {}
    void busyPointer() override {}
    void progressShow() override {}
    void progressInfo(const std::string& /*caption*/) override {}
    void progressText(const std::string& /*caption*/) override {}
    void progressHide() override {}
    void replayShow() override {}
    void Replay_End() override {}
    void setInitDir(const std::string& /*folder*/) override {}
    void convertFvd(const std::string& /*path*/) override {}
    void LoadPlotFile_LIF(bool& /*planFlag*/) override {}
    void LoadPlotFile_Color(bool& /*planFlag*/) override {}
    void ExtraPlot_Reset() override {}
};

}  // namespace testsupport
