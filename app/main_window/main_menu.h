#pragma once
// The main window's menu: the tree (names, captions, keys, the windows the items
// open) as data, and what each item does, on hooks that the application binds
// to the real windows and procedures. The window builds one QAction per item
// from the tree and calls trigger() with the item's name; tests call it too.

#include <functional>
#include <string>
#include <vector>

namespace core {
class Desktop;
class Prompter;
}  // namespace core

namespace app {

class Openers;

struct MenuItem {
    std::string name;     // control name; arrays as "mnuAcq_Color(2)"; "-" a separator
    std::string caption;  // "&" marks the access key
    std::string shortcut;  // "Ctrl+O", "F3", or ""
    std::string opens;     // the window shown through the opener table, or ""
    int argument = 0;      // the opener's argument (the file utilities' tab)
    std::vector<MenuItem> children;  // a submenu's items
};

// The menu bar from left to right.
const std::vector<MenuItem>& mainMenuTree();
// An item anywhere in the tree by name, or null.
const MenuItem* findMenuItem(const std::string& name);

// The install folder that the repair script expects the program in.
inline constexpr const char* kInstallFolder = "/opt/RYN";
inline constexpr const char* kRepairScript = "lib/RYN_LanRepair.sh";
inline constexpr const char* kRepairTitle = "RYN - Repair & Restart";

// The repair message for a program folder (lines ended by a carriage return).
std::string repairMessage(const std::string& programFolder);

// A typed wavelength: the number, or nullopt for empty or non-numeric text ("," is accepted as
// the decimal separator).
bool parseWavelength(const std::string& text, float& nm);

struct MenuHooks {
    // The command window's buttons by control name ("cmdRecordLog(0)"): visible and enabled, only
    // enabled, and the click.
    std::function<bool(const std::string&)> buttonAvailable;
    std::function<bool(const std::string&)> buttonEnabled;
    std::function<void(const std::string&)> clickButton;
    // F3 while a window that names the key on its own Record and End lies over the command window
    // (the wavelength series, the oxygen window): that window's Record or End, whichever it shows
    // enabled (none: nothing). False when no such window is open.
    std::function<bool()> fieldRecordKey;

    std::function<void()> reloadLog;  // the current log again through its loader
    std::function<void()> quit;       // closes the main window
    // The output dispatcher: kind (0 JPG, 1 print, 2 print and JPG, 8 PDF, 9 JPG and PDF) and the
    // bare-main-plot switch; and the callout images (0..4 one slot, 5 all).
    std::function<void(int kind, bool bareMainPlot)> outputLog;
    std::function<void(int index)> outputCalloutJpg;
    std::function<void()> saveWaveformText;
    std::function<void(int mode)> calloutsClear;
    std::function<void(int index)> recoverReferences;
    std::function<void()> extraPlotClearAll;

    // Depth pause: the depth source's mode and pause flags, the emulation window's and the
    // control panel's pause buttons.
    std::function<int()> depthMode;
    std::function<bool()> emulatePaused;
    std::function<bool()> depthPaused;
    std::function<void(int)> emulateClick;
    std::function<void(int)> depthPauseClick;

    // Graph screen.
    std::function<bool()> graphsShown;
    std::function<void()> graphsMaximise;  // maximised, focus back on the main window
    std::function<void()> graphsShow;
    std::function<void(bool)> displayRefresh;

    // Settings panel.
    std::function<int()> currentTab;
    std::function<void(int)> selectTab;
    std::function<int()> panelWidth;
    std::function<void(int)> panelToggle;

    // Monochromator and the automatic callouts of a wavelength series.
    std::function<bool()> actonReady;
    std::function<void(float)> actonGoto;
    std::function<void(float top, float bottom)> cursorGoToRange;
    std::function<void(int slot)> calloutCapture;
    std::function<void(int step)> calloutAutoScale;

    // Starts a program detached with an argument vector; false when it cannot start.
    std::function<bool(const std::string& program, const std::vector<std::string>& args)> startDetached;
    std::vector<std::string> commandLine;  // the program's own arguments

    // An item's caption changed (the graph screen item).
    std::function<void(const std::string& name, const std::string& caption)> setCaption;
};

class MenuLogic {
  public:
    MenuLogic(core::Prompter& prompter, core::Desktop& desktop, Openers& openers, MenuHooks hooks,
              std::string dataRoot, std::string programFolder);

    MenuHooks& hooks() { return hooks_; }
    // Runs the item's action; false when the name is no item.
    bool trigger(const std::string& name);
    // The item has what it needs to act (an opener where it opens a window).
    bool bound(const std::string& name) const;

    // Public handlers other windows call.
    void mnuAcq_Rec_Click();
    void mnuAcq_Pause_Click();
    void mnuWin_Graphs_Click();
    void mnuAcq_Color_Click(int index);
    void mnuWin_Tab_Click(int index);
    void mnuWin_NextTab_Click();
    void mnuWin_Toggle_Click();
    void mnuFile_Restart_Click();
    void mnuWTM_GoTo_Click();
    void mnuWTM_AutoCallout_Click(int index);

    static constexpr int kTabCount = 6;

  private:
    bool available(const std::string& button) const;
    void clickIfAvailable(const std::string& button);
    void output(int kind, bool bare);
    void openFolder(const std::string& folder);
    // Opens a PDF of the data root's help folder; says which file is missing, and where it was
    // looked for, or that no program opened it.
    void openHelpDocument(const std::string& name);

    core::Prompter& prompter_;
    core::Desktop& desktop_;
    Openers& openers_;
    MenuHooks hooks_;
    std::string dataRoot_;
    std::string programFolder_;
};

}  // namespace app
