/*
 * Builds the main window's menu as a tree of items and turns an item's name into an action.
 * trigger() looks the name up in the tree; an item with an opens entry goes to the opener table,
 * and the others run through a chain of name comparisons that ends in a hook, either directly or
 * through a handler of MenuLogic. The name strings are the only link between tree and chain, so a
 * name changed in one must change in the other. The tree is constant once built; what the program
 * is doing at the moment is asked through the hooks at each press.
 */
#include "app/main_window/main_menu.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/main_window/openers.h"
#include "core/ascii_text.h"
#include "core/desktop.h"
#include "core/number_text.h"
#include "core/prompter.h"

namespace app {

namespace {

// The argument matters only together with opens, because trigger() passes it to the opener and
// nowhere else. Children start empty; menu() fills them in.
MenuItem item(std::string name, std::string caption, std::string key = {}, std::string opens = {}, int arg = 0) {
    return MenuItem{std::move(name), std::move(caption), std::move(key), std::move(opens), arg, {}};
}
// Separators share the name "-", so a name lookup cannot tell them apart, and trigger() refuses
// that name.
MenuItem separator() { return item("-", "-"); }
MenuItem menu(std::string name, std::string caption, std::vector<MenuItem> children) {
    MenuItem m = item(std::move(name), std::move(caption));
    m.children = std::move(children);
    return m;
}

// Builds the bar in display order, left to right. An item with a fourth string opens a window
// through the opener table; an item without one needs a branch in trigger(), or choosing it does
// nothing. In captions "&&" shows a literal ampersand, while a single "&" marks the access key.
std::vector<MenuItem> buildTree() {
    std::vector<MenuItem> bar;
    bar.push_back(menu("mnuFile", "&File",
                       {item("mnuFileOpen", "&Open Log", "Ctrl+O"), item("mnuFileReload", "Reload &Current", "F5"),
                        separator(), item("mnuFile_Restart", "&Repair Vantrel Communication"), separator(),
                        item("mnuFile_Exit", "&Quit", "Ctrl+Q")}));
    bar.push_back(menu("mnuAcq", "&Acquire",
                       {item("mnuAcq_Re", "&Reference Emitter", "F1"), item("mnuAcq_Blank", "&Background", "F2"),
                        item("mnuAcq_Color(0)", "Cal &Spectralon"), item("mnuAcq_Color(1)", "&Cal White"),
                        item("mnuAcq_Color(2)", "Field &White", "F6"), item("mnuAcq_Color(3)", "Field &Black", "F7"),
                        item("mnuAcq_Color(4)", "&One Spectrum"), separator(), item("mnuAcq_Rec", "&Log", "F3"),
                        item("mnuAcq_Pause", "&Pause/Rec Depth", "F4"), separator(),
                        item("mnuAcq_Recover(0)", "Recover R&E"), item("mnuAcq_Recover(1)", "Recover Back&ground"),
                        separator(), item("mnAcq_ECcal", "EC Test Block", {}, "frmECcal")}));
    // Filled before the Output menu because it goes in there as the Callouts submenu. The names
    // count from 0 and the captions from 1, so "Callout &1" is mnuOut_Sub_jpg(0), and the index in
    // the name is what reaches the output hook.
    std::vector<MenuItem> calloutOut{item("mnuOut_Sub_Alljpg", "&All"), separator()};
    for (int i = 0; i < 5; ++i)
        calloutOut.push_back(item("mnuOut_Sub_jpg(" + std::to_string(i) + ")", "Callout &" + std::to_string(i + 1)));
    bar.push_back(menu("mnuOutput", "&Output",
                       {item("mnuOut_Jpg", "&JPG", "Ctrl+I"), item("mnuOut_pdf", "&PDF", "Ctrl+D"),
                        item("mnuOut_Print", "&Print", "Ctrl+P"), item("mnuOut_Jpg_PDF", "&Dual JPG && PDF", "F8"),
                        item("mnuOut_Print_Jpg", "&Dual JPG && Print", "F9"),
                        item("mnuOut_BareJpg", "&Bare Main Plot JPG"), item("mnuOut_WaveTxt", "Save Waveform as Text"),
                        menu("mnuOut_Sub", "&Callouts", calloutOut)}));
    // A separate top-level menu whose output items have their own names but end in the same hook
    // as the Output menu's callout items; trigger() pairs them up.
    std::vector<MenuItem> callouts{item("mnuUtil_PlotMax", "Plot &Max", "Ctrl+M", "frmPlotter_PlotMax"),
                                   item("mnuUtil_PlotRange", "Plot &Range", "Ctrl+R", "frmPlotter_PlotRange"),
                                   separator(),
                                   item("mnuClearWaves", "Clear All &Waveforms"),
                                   item("mnuSub_ClearText", "Clear All &Text"),
                                   separator(),
                                   item("mnuSub_ClearAll", "&Clear All Waveforms && Text", "Ctrl+X"),
                                   separator(),
                                   item("mnuCalloutOutputAll", "Output All")};
    for (int i = 0; i < 5; ++i)
        callouts.push_back(item("mnuCalloutOutput(" + std::to_string(i) + ")", "Output " + std::to_string(i + 1)));
    bar.push_back(menu("mnuCallouts", "&Callouts", callouts));
    // Several utilities share this one window, and the number at the end of their items is the
    // argument that tells them apart, for instance 5 for the batch plot and 0 for the info editor.
    // The numbers do not follow the menu order, so moving an item must not renumber it.
    const char* fu = "frmFileUtilities";
    bar.push_back(menu(
        "mnuUtil", "&Utilities",
        {item("mnuUtil_batchPlot", "&Batch Create JPG/PDF", {}, fu, 5),
         item("mnuUtil_Butterfly", "B&utterfly Plot", {}, "frmButterfly"), separator(),
         item("mnuUtil_Footage", "Depth &Total", {}, fu, 3), item("mnuUtil_Summary", "&Summary", {}, fu, 1), separator(),
         item("mnuUtil_InforEditor", "&Info Editor", {}, fu, 0), item("mnuUtil_GPS", "&GPS Import", {}, fu, 7),
         item("mnuUtil_CalloutToText", "&Callout to txt", {}, fu, 6),
         item("mnuUtil_Export", "&Export Data to Text", {}, fu, 2),
         item("mnuUtil_FVDConvert", "F&VD Conversion", {}, "frmFVDConvert"), separator(),
         item("mnuUtil_Stitch", "&Depth Stitch", {}, fu, 4),
         item("mnuUtil_TempRecovery", "Temp File &Recovery", {}, "frmTempRecovery"),
         item("mnuUtil_Log", "&Log Stats", {}, "frmLogStats"), separator(),
         item("mnuUtil_NNLS", "&NNLS Analysis", {}, "frmLSF"), item("mnuUtil_3D", "&3D Slab Output", {}, "frm3Dslab"),
         item("mnuUtil_WaveSlab", "Full Waveform Output", {}, "frmWaveSlab"),
         menu("mnuUtil_Import", "E&xternal Data",
              {item("mnuUtil_Import_Select", "&Import External Data File", {}, "frmExtraPlot"),
               item("mnuUtil_Import_Clear", "&Clear External Data")}),
         item("mnuUtil_ColorConv", "C&olor Conversion", {}, "frmColorConv"),
         separator(), item("mnuUtil_FTP", "&FTP Setup && Upload", {}, "frmFTP"), separator(),
         item("mnuUtil_Advanced", "&Advanced Options", "Ctrl+A", "frmAdvOptions")}));
    // The tab items are numbered from the top of the menu, which is the reverse of the numbers
    // that selectTab takes; mnuWin_Tab_Click converts them.
    bar.push_back(menu("mnuWin", "&Window",
                       {item("mnuWin_Graphs", "Show &Graph Screen", "Ctrl+G"), separator(),
                        item("mnuWin_Tab(0)", "&Hardware Tab"), item("mnuWin_Tab(1)", "&Scaling Tab"),
                        item("mnuWin_Tab(2)", "&Depth Tab"), item("mnuWin_Tab(3)", "&Info Tab"),
                        item("mnuWin_Tab(4)", "G&PS Tab"), item("mnuWin_Tab(5)", "&Browse Tab"), separator(),
                        item("mnuWin_NextTab", "&Next Tab", "F11"), item("mnuWin_Toggle", "&Toggle Tab View", "F12")}));
    bar.push_back(menu("mnuTrouble", "&Trouble Shooting",
                       {item("mnuTrouble_StringPot", "&String Pot Test", {}, "frmPot"),
                        item("mnuHelp_Status", "&Hardware Status", {}, "frmStatus")}));
    bar.push_back(menu("mnuHelp", "&Help",
                       {item("mnuHelp_Help", "&Help (pdf)"), item("mnuHelp_LogRef", "Log &Reference (pdf)"),
                        item("mnuHelp_Shortcut", "Shortcut &Keys", {}, "frmShortcuts"),
                        item("mnuHelp_Logo", "&Logo Image Folder"), item("mnuHelp_ExampleData", "Example &Data Folder"),
                        separator(), item("mnuHelp_About", "&About", {}, "frmAbout")}));
    bar.push_back(menu("mnuWTM", "WTM",
                       {item("mnuWTM_GoTo", "Go to wavelength"), separator(),
                        item("mnuWTM_AutoCallout(0)", "Auto callout - 308"),
                        item("mnuWTM_AutoCallout(1)", "Auto callout - 532"), separator(),
                        item("mnuWTM_Connect", "Reconnect", {}, "WTM_Init")}));
    return bar;
}

// Searches depth first, testing an item before its children, and returns the first match, so a
// duplicate name further on would never be reached. The pointer refers into the vector passed in
// and is valid only as long as that is.
const MenuItem* findIn(const std::vector<MenuItem>& items, const std::string& name) {
    for (const MenuItem& m : items) {
        if (m.name == name) return &m;
        if (const MenuItem* c = findIn(m.children, name)) return c;
    }
    return nullptr;
}

// "name(3)" -> 3, else -1; base receives "name".
int arrayIndex(const std::string& name, std::string& base) {
    // For "mnuAcq_Color(2)" the bracket is at 12 and the length is 15, so base becomes the first
    // 12 characters and the index text is 15 - 12 - 2 = 1 character, "2". std::stoi throws on text
    // that is no number, which is why trigger() calls this only after the name was found in the
    // tree.
    const auto open = name.find('(');
    if (open == std::string::npos || name.back() != ')') {
        base = name;
        return -1;
    }
    base = name.substr(0, open);
    return std::stoi(name.substr(open + 1, name.size() - open - 2));
}

// Removes every trailing slash or backslash but keeps the last remaining character, so
// "/opt/RYN//" becomes "/opt/RYN" and the root "/" stays "/".
std::string withoutTrailingSlash(std::string s) {
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
}

}  // namespace

// Built on the first call and kept until the program ends, so pointers from findMenuItem() stay
// valid and can be held.
const std::vector<MenuItem>& mainMenuTree() {
    static const std::vector<MenuItem> tree = buildTree();
    return tree;
}

const MenuItem* findMenuItem(const std::string& name) { return findIn(mainMenuTree(), name); }

// The note about the path appears only if the folder differs from kInstallFolder after trailing
// slashes are dropped and ASCII case is ignored: "/OPT/ryn/" counts as equal.
std::string repairMessage(const std::string& programFolder) {
    std::string msg = "RYN will attempt to repair the LAN connection to the Vantrel and restart.\r";
    if (core::asciiLower(withoutTrailingSlash(programFolder)) != core::asciiLower(kInstallFolder))
        msg += std::string("Note: RYN path is not '") + kInstallFolder +
               "' so restart will not function properly.\r";
    msg += "\rContinue?";
    return msg;
}

// Turns every comma into a point before parsing, so "532,5" gives 532.5, and a comma meant to
// group thousands is read as a decimal sign too. On text that does not parse it returns false and
// leaves nm untouched.
bool parseWavelength(const std::string& text, float& nm) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    const auto v = core::parseSingle(t);
    if (!v) return false;
    nm = *v;
    return true;
}

// The prompter, desktop and openers are held by reference and must outlive this object. The hooks
// are moved in and can still be set afterwards through hooks().
MenuLogic::MenuLogic(core::Prompter& prompter, core::Desktop& desktop, Openers& openers, MenuHooks hooks,
                     std::string dataRoot, std::string programFolder)
    : prompter_(prompter),
      desktop_(desktop),
      openers_(openers),
      hooks_(std::move(hooks)),
      dataRoot_(std::move(dataRoot)),
      programFolder_(std::move(programFolder)) {}

// Without a buttonAvailable hook every button counts as unavailable, so the items that depend on
// this test do nothing.
bool MenuLogic::available(const std::string& button) const {
    return hooks_.buttonAvailable && hooks_.buttonAvailable(button);
}

void MenuLogic::clickIfAvailable(const std::string& button) {
    if (available(button) && hooks_.clickButton) hooks_.clickButton(button);
}

// Whatever the kind, JPG and PDF included, the print button cmdPrint(0) decides whether output may
// run. The test asks only for enabled, not for visible as available() does, so a hidden but
// enabled button still allows it.
void MenuLogic::output(int kind, bool bare) {
    if (!hooks_.buttonEnabled || !hooks_.buttonEnabled("cmdPrint(0)")) return;
    if (hooks_.outputLog) hooks_.outputLog(kind, bare);
}

// A missing folder is passed over silently. The error code overload keeps a failing file system
// query from throwing; it then counts as no folder.
void MenuLogic::openFolder(const std::string& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) desktop_.openFolder(folder);
}

void MenuLogic::openHelpDocument(const std::string& name) {
    const std::string folder = dataRoot_ + "/help";
    const std::string path = folder + "/" + name;
    std::error_code ec;
    // Checked before the desktop is asked, so that a missing file and a file no program can open
    // give different messages.
    if (!std::filesystem::is_regular_file(path, ec)) {
        prompter_.info(
            "The help file \"" + name + "\" was not found.\r\nIt was looked for in the folder:\r\n" + folder,
            {}, core::MessageIcon::Exclamation);
        return;
    }
    if (!desktop_.openDocument(path))
        prompter_.info("No program could open the help file:\r\n" + path, {}, core::MessageIcon::Exclamation);
}

// For an item that opens a window this asks the opener table. For other items it only confirms
// that the name is in the tree and does not look at the hooks.
bool MenuLogic::bound(const std::string& name) const {
    const MenuItem* m = findMenuItem(name);
    if (m == nullptr) return false;
    if (!m->opens.empty()) return openers_.has(m->opens);
    return true;
}

// The result says whether the name was a usable item, not whether anything happened: true also
// comes back when a button was unavailable or a hook was unset.
bool MenuLogic::trigger(const std::string& name) {
    const MenuItem* m = findMenuItem(name);
    if (m == nullptr || m->name == "-") return false;
    // Decided before the name chain, so an item with an opens entry never reaches the comparisons
    // below, and a branch added there for it would not run.
    if (!m->opens.empty()) {
        openers_.open(m->opens, m->argument);
        return true;
    }
    std::string base;
    const int index = arrayIndex(name, base);
    // Calling an empty std::function throws, so an unset hook is skipped here and its item does
    // nothing.
    auto call = [](const auto& f, auto... args) {
        if (f) f(args...);
    };
    if (base == "mnuFileOpen") {
        // The command window's open button, without a button test.
        call(hooks_.clickButton, std::string("cmdLoadLog"));
    } else if (base == "mnuFileReload") {
        call(hooks_.reloadLog);
    } else if (base == "mnuFile_Restart") {
        mnuFile_Restart_Click();
    } else if (base == "mnuFile_Exit") {
        call(hooks_.quit);
    } else if (base == "mnuAcq_Re") {
        clickIfAvailable("cmdAcquireWave(0)");
    } else if (base == "mnuAcq_Blank") {
        clickIfAvailable("cmdAcquireWave(1)");
    } else if (base == "mnuAcq_Color") {
        mnuAcq_Color_Click(index);
    } else if (base == "mnuAcq_Rec") {
        mnuAcq_Rec_Click();
    } else if (base == "mnuAcq_Pause") {
        mnuAcq_Pause_Click();
    } else if (base == "mnuAcq_Recover") {
        call(hooks_.recoverReferences, index);
    } else if (base == "mnuOut_Jpg") {
        output(0, false);
    } else if (base == "mnuOut_pdf") {
        output(8, false);
    } else if (base == "mnuOut_Print") {
        output(1, false);
    } else if (base == "mnuOut_Jpg_PDF") {
        output(9, false);
    } else if (base == "mnuOut_Print_Jpg") {
        output(2, false);
    } else if (base == "mnuOut_BareJpg") {
        output(0, true);
    } else if (base == "mnuOut_WaveTxt") {
        call(hooks_.saveWaveformText);
    } else if (base == "mnuOut_Sub_Alljpg" || base == "mnuCalloutOutputAll") {
        // The all items of both menus meet here; 5 is one past the last slot, 4, and stands for
        // all slots.
        call(hooks_.outputCalloutJpg, 5);
    } else if (base == "mnuOut_Sub_jpg" || base == "mnuCalloutOutput") {
        call(hooks_.outputCalloutJpg, index);
    } else if (base == "mnuClearWaves") {
        // The three clear items share one hook and differ only in the mode, 0, 1 or 2.
        call(hooks_.calloutsClear, 0);
    } else if (base == "mnuSub_ClearText") {
        call(hooks_.calloutsClear, 1);
    } else if (base == "mnuSub_ClearAll") {
        call(hooks_.calloutsClear, 2);
    } else if (base == "mnuUtil_Import_Clear") {
        call(hooks_.extraPlotClearAll);
    } else if (base == "mnuWin_Graphs") {
        mnuWin_Graphs_Click();
    } else if (base == "mnuWin_Tab") {
        mnuWin_Tab_Click(index);
    } else if (base == "mnuWin_NextTab") {
        mnuWin_NextTab_Click();
    } else if (base == "mnuWin_Toggle") {
        mnuWin_Toggle_Click();
    } else if (base == "mnuHelp_Help") {
        openHelpDocument("ZANTO Software Manual.pdf");
    } else if (base == "mnuHelp_LogRef") {
        openHelpDocument("LogRef - ZANTO.pdf");
    } else if (base == "mnuHelp_Logo") {
        prompter_.info("Logo should have a 7x5 (WxH) ratio and must have the filename logo_zanto.bmp.", {},
                       core::MessageIcon::None);
        openFolder(dataRoot_ + "/images/");
    } else if (base == "mnuHelp_ExampleData") {
        openFolder(dataRoot_ + "/example data/");
    } else if (base == "mnuWTM_GoTo") {
        mnuWTM_GoTo_Click();
    } else if (base == "mnuWTM_AutoCallout") {
        mnuWTM_AutoCallout_Click(index);
    }
    // Menus themselves (mnuFile, ...) do nothing.
    return true;
}

void MenuLogic::mnuAcq_Rec_Click() {
    // The series and oxygen windows name F3 on their Record and End: while one is open, they are
    // the key's, so F3 never starts an ordinary log under it.
    if (hooks_.fieldRecordKey && hooks_.fieldRecordKey()) return;
    // The recorder's start returns at once, so the state at the press decides: a start when
    // Record is available, else a stop when End is, never both.
    if (available("cmdRecordLog(0)")) {
        hooks_.clickButton("cmdRecordLog(0)");
    } else if (available("cmdRecordLog(1)")) {
        hooks_.clickButton("cmdRecordLog(1)");
    }
}

// The two pause buttons take opposite numbers: when paused, the emulation gets 0 and the depth
// source 1; when running, they get 1 and 0. A missing pause flag counts as running. Without a
// depthMode hook the mode is -1, and as with any mode other than 0 or 1, nothing is clicked.
void MenuLogic::mnuAcq_Pause_Click() {
    const int mode = hooks_.depthMode ? hooks_.depthMode() : -1;
    if (mode == 0) {
        const bool paused = hooks_.emulatePaused && hooks_.emulatePaused();
        if (hooks_.emulateClick) hooks_.emulateClick(paused ? 0 : 1);
    } else if (mode == 1) {
        const bool paused = hooks_.depthPaused && hooks_.depthPaused();
        if (hooks_.depthPauseClick) hooks_.depthPauseClick(paused ? 1 : 0);
    }
}

// Menu items 2 and 3 are crossed with the buttons: Field White, item 2, clicks button 3, and Field
// Black, item 3, clicks button 2; the others keep their number. Availability is tested on button 0
// for the whole group.
void MenuLogic::mnuAcq_Color_Click(int index) {
    int button = index;
    if (index == 2) button = 3;
    else if (index == 3) button = 2;
    if (available("cmdAcquireColorRef(0)") && hooks_.clickButton)
        hooks_.clickButton("cmdAcquireColorRef(" + std::to_string(button) + ")");
}

// The first press shows the graph screen, renames the item and asks for a display refresh. While
// the screen is shown, a press only maximises it and returns, without another refresh.
void MenuLogic::mnuWin_Graphs_Click() {
    if (hooks_.graphsShown && hooks_.graphsShown()) {
        if (hooks_.graphsMaximise) hooks_.graphsMaximise();
        return;
    }
    if (hooks_.graphsShow) hooks_.graphsShow();
    if (hooks_.setCaption) hooks_.setCaption("mnuWin_Graphs", "Maximize &Graph Screen");
    if (hooks_.displayRefresh) hooks_.displayRefresh(false);
}

// Mirrors the menu index into the tab number: with six tabs, Hardware (0) selects tab 5 and Browse
// (5) selects tab 0.
void MenuLogic::mnuWin_Tab_Click(int index) {
    if (hooks_.selectTab) hooks_.selectTab((kTabCount - 1) - index);
    if (hooks_.panelToggle) hooks_.panelToggle(0);
}

// Counts down because tab numbers run against the menu order: from tab 5, Hardware, it goes to 4,
// Scaling, and from 0 it wraps to 5. With no currentTab hook it starts from 0 and so also lands on
// 5.
void MenuLogic::mnuWin_NextTab_Click() {
    int t = (hooks_.currentTab ? hooks_.currentTab() : 0) - 1;
    if (t < 0) t = kTabCount - 1;
    if (hooks_.panelToggle) hooks_.panelToggle(0);
    if (hooks_.selectTab) hooks_.selectTab(t);
}

// The panel's present width picks the request: 600 or more sends 1 and anything narrower sends 0,
// the value the tab handlers send as well.
void MenuLogic::mnuWin_Toggle_Click() {
    const int width = hooks_.panelWidth ? hooks_.panelWidth() : 0;
    if (hooks_.panelToggle) hooks_.panelToggle(width >= 600 ? 1 : 0);
}

// Quits only after the script has started, and passes it the program's own arguments. The script
// runs detached because it has to outlive this program. A missing startDetached hook is treated
// like a failed start, so the user gets the message and the program stays open.
void MenuLogic::mnuFile_Restart_Click() {
    if (!prompter_.okCancel(repairMessage(programFolder_), kRepairTitle, core::MessageIcon::None)) return;
    const std::string script = withoutTrailingSlash(programFolder_) + "/" + kRepairScript;
    const bool started = hooks_.startDetached && hooks_.startDetached(script, hooks_.commandLine);
    if (!started) {
        // The program stays open: without the script nothing would start it again.
        prompter_.info("The repair script could not be started:\r" + script, kRepairTitle,
                       core::MessageIcon::Exclamation);
        return;
    }
    if (hooks_.quit) hooks_.quit();
}

// Readiness is asked first, so nobody is prompted for a wavelength that could not be sent.
void MenuLogic::mnuWTM_GoTo_Click() {
    if (!hooks_.actonReady || !hooks_.actonReady()) return;
    const auto text = prompter_.input("Enter wavelength");
    float nm = 0;
    // Cancel, an empty box or a text that is no number sends nothing.
    if (!text || !parseWavelength(*text, nm)) return;
    if (hooks_.actonGoto) hooks_.actonGoto(nm);
}

// Clears with mode 0, then fills callout slots 0 to 3 from four bands around fixed centres. Item 0
// uses a half width of 15, so the first band is 335 to 365; the other item uses 5, giving 345 to
// 355. The cursor range is set before each capture, since it is what separates one slot from the
// next, and the scaling runs once after all four.
void MenuLogic::mnuWTM_AutoCallout_Click(int index) {
    if (hooks_.calloutsClear) hooks_.calloutsClear(0);
    const float w = index == 0 ? 15.0f : 5.0f;
    const float centres[4] = {350, 400, 450, 500};
    for (int k = 0; k < 4; ++k) {
        if (hooks_.cursorGoToRange) hooks_.cursorGoToRange(centres[k] - w, centres[k] + w);
        if (hooks_.calloutCapture) hooks_.calloutCapture(k);
    }
    if (hooks_.calloutAutoScale) hooks_.calloutAutoScale(50);
}

}  // namespace app
