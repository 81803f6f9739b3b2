#pragma once
// modGUI: the shared procedures of the main window's GUI module that the control
// panel calls and that other windows call on the panel. They act on the panel's
// logic (TabLogic), which the program creates once. The procedures of the same
// module that act on the main window are main_window/main_procedures.h;
// GPS_FixCircles is the panel's own (tab_logic.h).

#include <string>

#include "app/control_panel/tab_logic.h"

namespace acquisition {
class CommSetup;
}
namespace core {
class Prompter;
class Settings;
}  // namespace core
class fCH;

namespace app {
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

}  // namespace modGUI
