#pragma once
// The three display states of the program, as one table: recording starts
// (Display_RecordStart), recording stops (Display_RecordStop) and a log has been
// loaded (Display_AfterLoad). Each row names a control by its window's and its
// own object name and what it becomes, under a condition on the program's mode;
// the rows that are procedures of other parts of the program (hide the cursor,
// redraw, ...) go to DisplayStateHost. ControlLookup applies a row to whatever
// implements the windows: QtControlLookup finds real widgets and menu items by
// their object names, tests record the rows.

#include <QPointer>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "core/regional.h"

class QWidget;

namespace core {
class Prompter;
class Settings;
}  // namespace core

namespace app {

enum class DisplayState { RecordStart, RecordStop, AfterLoad };

enum class StateProp {
    Enabled,  // "1" or "0"
    Visible,  // "1" or "0"
    Checked,  // "1" or "0"
    Text,     // a text, or "$name" of a value worked out from the inputs
    Tab,      // the index of the tab to select
    Call,     // a procedure of DisplayStateHost named by the value
};

// When a row applies.
enum class StateWhen {
    Always,
    Color,               // colour mode
    NotColor,
    PresFlow,            // the pressure and flow module is in use
    NotPresFlow,
    Graphs,              // the graph screen is loaded
    EmulatedDepth,       // the depth source is the emulation (DepthMode 0)
    NoColorNoContinuous, // neither colour mode nor continuous logging
    NotHD,
    GraphsNotHD,         // the graph screen is loaded, outside HD mode
    GraphsHD,            // the graph screen is loaded, in HD mode
    ZantoLog,            // the log's mode text is exactly "ZANTO" or "KILD 2"
    DravlinLog,          // the log's mode text is exactly "Dravlin"
    BrowseFocus,         // opened from the Browse tab while the plot-choice window is not visible
};

// index: -1 a control that is no array; kEveryIndex every element of the array.
inline constexpr int kEveryIndex = -2;

struct StateRow {
    DisplayState state;
    int step;
    const char* window;   // "" for a procedure
    const char* control;  // "" for the window itself
    int index;
    StateProp prop;
    const char* value;
    StateWhen when;
};

// Every row of the three states, each state's rows in the order they run.
const std::vector<StateRow>& displayStateTable();

// What the tables read.
struct DisplayStateInputs {
    bool colorMode = false;
    bool presFlowOn = false;
    bool graphsShown = false;
    bool hdMode = false;
    bool continuousLog = false;
    bool loadedFromBrowse = false;
    bool plotChoiceVisible = false;
    bool metric = false;
    int depthMode = 0;      // 0 the emulated depth
    std::string logMode;    // the header's mode text
    core::DateTime timeStart;
    float depthMaxFt = 0, signalMaxValue = 0, signalMaxDepthFt = 0, sessionFootage = 0;
    std::string fileTitleNoExt;
};

bool rowApplies(StateWhen when, const DisplayStateInputs& in);
// The text of a "$name" value ("$acquireDate" "YYYY-MM-DD", "$acquireTime" "HH:MM", "$graphDepth",
// "$logName", "$signalMax", "$signalDepth", "$depthTotal"); any other value as it stands.
std::string stateValue(const std::string& value, const DisplayStateInputs& in);

struct ControlRef {
    std::string window;
    std::string control;
    int index = -1;
};

class ControlLookup {
  public:
    virtual ~ControlLookup() = default;
    // Applies one change; false when the control does not exist (the change is skipped).
    virtual bool set(const ControlRef& ref, StateProp prop, const std::string& value) = 0;
};

// The procedures the states call; the program binds every one.
class DisplayStateHost {
  public:
    virtual ~DisplayStateHost() = default;
    virtual void crosshairHideAll() = 0;  // modGUI.Crosshair_HideAll
    virtual void calloutsClear(int /*mode*/) = 0;  // modGUI.Callouts_Clear
    virtual void emulateLoadAndPlace() = 0;  // frmEmulate loaded, hidden, over the JPG button
    virtual void dvColorScaleOff() = 0;  // gDVColorScaleOn := False
    virtual void dvColorScale() = 0;  // modFileIO.DV_ColorScale
    virtual void depthPauseOff() = 0;  // cRYN_Depth.DepthPause := False
    virtual void infoPanelShow() = 0;  // modGUI.InfoPanel_Show
    virtual void captionSet() = 0;  // modGUI.Caption_Set with ""
    virtual void wavePlot(bool /*hideFit*/) = 0;  // modGUI.Wave_Plot
    virtual void channelLabelsSet(int /*mode*/) = 0;  // modGUI.ChannelLabels_Set
    virtual void fileListRefresh() = 0;  // modGUI.FileList_Refresh
    virtual void focusFileList() = 0;  // focus to frmTab.FilList
    virtual void graphsSetUnits() = 0;  // frmGraphs.SetUnits
    virtual void displayRefresh(bool /*skipCallouts*/) = 0;  // modGUI.Display_Refresh
};

class DisplayStates {
  public:
    static constexpr const char* kSwitchToWater = "Switch to Water";

    DisplayStates(ControlLookup& lookup, DisplayStateHost& host, core::Prompter& prompter)
        : lookup_(lookup), host_(host), prompter_(prompter) {}

    void Display_RecordStart(const DisplayStateInputs& in) { run(DisplayState::RecordStart, in); }
    void Display_RecordStop(const DisplayStateInputs& in) { run(DisplayState::RecordStop, in); }
    void Display_AfterLoad(const DisplayStateInputs& in) { run(DisplayState::AfterLoad, in); }
    void run(DisplayState state, const DisplayStateInputs& in);

    // Rows whose control was not found in the last run (window.control(index)).
    const std::vector<std::string>& missing() const { return missing_; }

  private:
    void call(const std::string& name, const DisplayStateInputs& in);

    ControlLookup& lookup_;
    DisplayStateHost& host_;
    core::Prompter& prompter_;
    std::vector<std::string> missing_;
    int depth_ = 0;
};

// Finds controls in real windows: each window registered by its name; a control by its object
// name ("cmdPrint(8)"); a menu item of the main window by its QAction's or QMenu's object name;
// every element of an array ("cmdAcquireColorRef(0)", "(1)", ...); the window itself for an empty
// control. A window given a settings section writes the texts and ticks of its stored controls
// through the store, so the store and the control agree.
class QtControlLookup : public ControlLookup {
  public:
    explicit QtControlLookup(core::Settings* settings = nullptr) : settings_(settings) {}
    // window may be null for a window whose controls all live in the store (an option window
    // that is never shown).
    void addWindow(const std::string& name, QWidget* window, const std::string& storeSection = {});
    // Another object name for a control of a window (the name the window was built with).
    void addAlias(const std::string& window, const std::string& control, const std::string& objectName);
    bool set(const ControlRef& ref, StateProp prop, const std::string& value) override;

  private:
    struct Window {
        QPointer<QWidget> widget;
        std::string section;
    };
    core::Settings* settings_;
    std::map<std::string, Window> windows_;
    std::map<std::string, std::string> aliases_;
};

// The names the control panel's frames were built with, for the names the states use.
void addControlPanelAliases(QtControlLookup& lookup);

}  // namespace app
