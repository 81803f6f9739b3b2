#pragma once
// The GUI flags of the program run, owned by the application object and handed
// to the windows that test them.

namespace app {

struct AppState {
    bool gGuiReady = false;          // set once the options are restored during the GUI set-up
    bool gInGuiInit = false;         // the GUI set-up is running
    bool gLoadedFromBrowse = false;  // the log on screen was opened from the Browse tab
    bool gGraphsShown = false;       // the graph screen is loaded
};

}  // namespace app
