#pragma once
// The procedures of the main window's GUI module (modGUI) that act on the main
// window and its children: the caption, the channel labels, the instrument and
// HD-board panels and the closing of every window.

#include <string>

namespace app {
class Application;
}  // namespace app

namespace modGUI {

// The main window's caption: "Rynprobe | Morvek Technologies", then " | " and extra when it is not
// empty, then " | " and the log's file title when one is set.
std::string Caption_Text(const std::string& extra, const std::string& fileTitleNoExt);
// Sets the caption and copies it to the graph screen when that is shown.
void Caption_Set(app::Application& app, std::string& extra);
// Channel labels and the mode-dependent controls: 0 ZANTO, 1 Dravlin (above 1 counts as 0).
void ChannelLabels_Set(app::Application& app, int& mode);
// Fluorescence (oscilloscope) or colour (spectrometer) menus and panels.
void InstrumentPanels_Set(app::Application& app, bool& oscilloscope);
// HD-board panels of the callout and waveform windows.
void HDBoard_Panels_Set(app::Application& app, bool& hdMode);
// Erases the log table and closes every window of the program but the main window.
void Forms_UnloadAll(app::Application& app);

// The channel captions of a mode (0 ZANTO, 1 Dravlin).
const char* const* ChannelLabels(int mode);

}  // namespace modGUI
