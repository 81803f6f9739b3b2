/*
 * Forwards the free modGUI procedures to the TabLogic passed in and keeps no state of its own, so
 * their effects and any order of calls are those of the panel's logic.
 */
#include "app/control_panel/mod_gui.h"

#include "acquisition/comm_setup.h"
#include "app/control_panel/tab_logic.h"

namespace modGUI {

void TabPanel_Toggle(app::TabLogic& tab, int mode) {
    tab.TabPanel_Toggle(mode);
}
// Both units and quiet are passed on by reference and may be changed, so a caller has to supply
// variables and not literals.
void DepthUnits_Apply(app::TabLogic& tab, int& units, bool& quiet) {
    tab.DepthUnits_Apply(units, quiet);
}
void DepthPanel_Refresh(app::TabLogic& tab, bool fromCheck) {
    tab.DepthPanel_Refresh(fromCheck);
}
void DepthStatus_Check(app::TabLogic& tab) {
    tab.DepthStatus_Check();
}
void InfoPanel_Show(app::TabLogic& tab) {
    tab.InfoPanel_Show();
}
void GPS_ShowStatus(app::TabLogic& tab) {
    tab.GPS_ShowStatus();
}
void GPS_TransferToHeader(app::TabLogic& tab) {
    tab.GPS_TransferToHeader();
}
void FileList_Refresh(app::TabLogic& tab) {
    tab.FileList_Refresh();
}
void FileBrowser_SetFolder(app::TabLogic& tab, const std::string& folder) {
    tab.FileBrowser_SetFolder(folder);
}
void FileBrowser_ShowFile(app::TabLogic& tab, const std::string& path) {
    tab.FileBrowser_ShowFile(path);
}

void CommPorts_Apply(app::TabLogic& tab, core::Prompter& prompter, bool& cancel) {
    // The hub and settings come from the same panel that shows the port numbers. The callback
    // refers to tab, which must outlive it.
    acquisition::CommPorts_Apply(tab.hub(), tab.settings(), prompter, cancel,
                                 [&tab](const std::array<int, 4>& ports) { tab.showPorts(ports); });
}

}  // namespace modGUI
