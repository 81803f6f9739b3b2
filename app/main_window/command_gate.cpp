#include "app/main_window/command_gate.h"

#include <string_view>

namespace app {

std::string CommandGate::refusal() const {
    if (holds(waits_.saving)) return kSaving;
    if (holds(waits_.loading)) return kLoading;
    if (holds(waits_.diskWait)) return holds(waits_.starting) ? kStarting : kDisk;
    return {};
}

bool CommandGate::menuItemRuns(const std::string& name) {
    const std::string_view base = std::string_view(name).substr(0, name.find('('));
    // Quit; the tabs, the panel and the graph screen; the help files and folders, which the desktop
    // opens. The pause of the depth changes nothing of a log.
    for (const std::string_view runs :
         {"mnuFile_Exit", "mnuAcq_Pause", "mnuWin_Graphs", "mnuWin_Tab", "mnuWin_NextTab", "mnuWin_Toggle",
          "mnuHelp_Help", "mnuHelp_LogRef", "mnuHelp_Logo", "mnuHelp_ExampleData"})
        if (base == runs) return true;
    return false;
}

}  // namespace app
