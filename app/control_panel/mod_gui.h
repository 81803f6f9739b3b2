#pragma once
// modGUI: the shared procedures of the main window's GUI module that the control
// panel calls and that other windows call on the panel. They act on the panel's
// logic (TabLogic), which the program creates once.

#include <array>
#include <string>

namespace acquisition {
class CommSetup;
}
namespace core {
class Prompter;
class Settings;
}  // namespace core
class fCH;

namespace app {
class Application;
class TabLogic;
}  // namespace app

namespace modGUI {

// 1 collapses the panel, 0 expands it, any other value only redraws.
void TabPanel_Toggle(app::TabLogic& tab, int mode);
// units 0 feet, 1 metres, 3 the panel's choice (then quiet is set); quiet: no message, no conversion.
void DepthUnits_Apply(app::TabLogic& tab, int& units, bool& quiet);

// Re-applies the selected depth source (the CAN source counts as emulation while its frame is
// hidden); unless fromCheck, a hardware source is checked again 3 seconds later.
void DepthPanel_Refresh(app::TabLogic& tab, bool fromCheck);
// A hardware depth source that does not answer is applied again, up to three times.
void DepthStatus_Check(app::TabLogic& tab);

// The locked Info fields from the log record.
void InfoPanel_Show(app::TabLogic& tab);
// The fix-quality circles None, GPS, DGPS, 2D and 3D that are filled for a quality and a satellite
// count: the circle of the quality (none for a quality outside 0..4), and with a fix the 3D circle
// for more than 3 satellites or the 2D circle for 1 to 3.
std::array<bool, 5> GPS_FixCircles(int quality, int satellites);
// The GPS tab's read-outs from the receiver.
void GPS_ShowStatus(app::TabLogic& tab);
// The receiver's fix into the Info tab's location fields.
void GPS_TransferToHeader(app::TabLogic& tab);

// The Browse tab's file list follows its folder.
void FileList_Refresh(app::TabLogic& tab);
// The Browse lists move to a folder (one trailing separator dropped).
void FileBrowser_SetFolder(app::TabLogic& tab, const std::string& folder);
// The folder of a log path into the path box and the lists.
void FileBrowser_ShowFile(app::TabLogic& tab, const std::string& path);

// The Comm Setup rows onto the hub's first four serial ports; the port numbers go to the
// Hardware tab. cancel is set only when the operator answers Retry.
void CommPorts_Apply(app::TabLogic& tab, core::Prompter& prompter, bool& cancel);

// --- Main window procedures (on the application and its windows) ---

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
