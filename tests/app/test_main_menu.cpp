// The main menu's rules: the tree's keys, the button tests of the acquisition
// and output items, F3 at the press, the pause toggle, the tab items, the
// opener table, help and folders, the repair script and the wavelength box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/main_window/main_menu.h"
#include "app/main_window/openers.h"
#include "core/desktop.h"
#include "core/scripted_prompter.h"
#include "support/temp_dir.h"

namespace {

using app::MenuLogic;

// The hooks write what the menu does into calls as short texts and answer its questions from plain
// fields, so a test sets a field, presses an item and compares the list. They capture this, so a
// rig must stay where it was built.
struct MenuRig {
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Openers openers;
    // Read with operator[], so a button that a test has not named counts as not available.
    std::map<std::string, bool> visibleEnabled;  // button -> available
    // Kept apart from visibleEnabled because the menu asks two different questions: the output
    // items go by this map, the acquisition items by the other.
    std::map<std::string, bool> enabled;
    std::vector<std::string> calls;
    int tab = 4;
    int width = 3405;
    int depthMode = 0;
    // Answers for both the emulated and the measured depth, so that depthMode alone decides which
    // of the two pause hooks is called.
    bool paused = false;
    bool graphs = false;
    bool acton = true;
    bool startOk = true;
    testsupport::TempDir rootFolder;  // the data root: a folder of this test's own, not yet made
    // Initialised from rootFolder, so it has to stay declared below it.
    std::string root = rootFolder.file("root");
    std::unique_ptr<MenuLogic> menu;

    // The default is the install folder. A different folder makes the repair question carry an
    // extra note about the path.
    explicit MenuRig(std::string programFolder = app::kInstallFolder) {
        app::MenuHooks h;
        h.buttonAvailable = [this](const std::string& b) { return visibleEnabled[b]; };
        h.buttonEnabled = [this](const std::string& b) { return enabled[b]; };
        h.clickButton = [this](const std::string& b) {
            calls.push_back("click " + b);
            // A start returns at once: End becomes available while the log runs.
            if (b == "cmdRecordLog(0)") {
                visibleEnabled["cmdRecordLog(0)"] = false;
                visibleEnabled["cmdRecordLog(1)"] = true;
            }
        };
        h.outputLog = [this](int kind, bool bare) {
            calls.push_back("output " + std::to_string(kind) + (bare ? " bare" : ""));
        };
        h.outputCalloutJpg = [this](int i) { calls.push_back("callout jpg " + std::to_string(i)); };
        h.saveWaveformText = [this] { calls.push_back("wave text"); };
        h.calloutsClear = [this](int m) { calls.push_back("clear " + std::to_string(m)); };
        h.depthMode = [this] { return depthMode; };
        h.emulatePaused = [this] { return paused; };
        h.depthPaused = [this] { return paused; };
        h.emulateClick = [this](int i) { calls.push_back("emulate " + std::to_string(i)); };
        h.depthPauseClick = [this](int i) { calls.push_back("depth pause " + std::to_string(i)); };
        h.graphsShown = [this] { return graphs; };
        h.graphsMaximise = [this] { calls.push_back("graphs max"); };
        h.graphsShow = [this] { calls.push_back("graphs show"); };
        h.displayRefresh = [this](bool skip) { calls.push_back(skip ? "refresh skip" : "refresh"); };
        h.setCaption = [this](const std::string& n, const std::string& c) { calls.push_back(n + "=" + c); };
        h.currentTab = [this] { return tab; };
        // Stores the tab as well as noting it, so a following mnuWin_NextTab counts on from the
        // tab just chosen. panelToggle below only notes its mode, and width stays as the test set
        // it.
        h.selectTab = [this](int t) {
            tab = t;
            calls.push_back("tab " + std::to_string(t));
        };
        h.panelWidth = [this] { return width; };
        h.panelToggle = [this](int m) { calls.push_back("toggle " + std::to_string(m)); };
        h.actonReady = [this] { return acton; };
        // Tenths of a nanometre as a whole number keep one decimal in the text without float
        // formatting: 532.5 becomes "goto 5325".
        h.actonGoto = [this](float nm) { calls.push_back("goto " + std::to_string(static_cast<int>(nm * 10))); };
        h.cursorGoToRange = [this](float a, float b) {
            calls.push_back("range " + std::to_string(static_cast<int>(a)) + "-" + std::to_string(static_cast<int>(b)));
        };
        h.calloutCapture = [this](int k) { calls.push_back("capture " + std::to_string(k)); };
        h.calloutAutoScale = [this](int s) { calls.push_back("autoscale " + std::to_string(s)); };
        // Each argument gets its own brackets, so a file name with a space shows up as one
        // argument and not as two.
        h.startDetached = [this](const std::string& p, const std::vector<std::string>& a) {
            std::string c = "start " + p;
            for (const auto& x : a) c += " [" + x + "]";
            calls.push_back(c);
            return startOk;
        };
        h.commandLine = {"/F", "my log.lif.raw.bin"};
        h.quit = [this] { calls.push_back("quit"); };
        // Built last, once the hooks are filled in.
        menu = std::make_unique<MenuLogic>(prompter, desktop, openers, h, root, programFolder);
    }
    // Empties calls first, so a comparison sees the effect of the latest press alone. trigger has
    // to return true even for an item that then does nothing, such as one whose button is out of
    // reach; the empty list is what shows the inaction. A failed ASSERT here leaves this helper
    // only, and the calling test runs on.
    void press(const std::string& item) {
        calls.clear();
        ASSERT_TRUE(menu->trigger(item)) << item;
    }
};

using Calls = std::vector<std::string>;

TEST(MainMenu, TreeKeysAreUniqueAndWhereTheOperatorExpectsThem) {
    std::map<std::string, std::string> keys;
    // A named std::function, because the lambda has to call itself for the submenus; it captures
    // its own name by reference.
    std::function<void(const std::vector<app::MenuItem>&)> walk = [&](const auto& items) {
        for (const auto& m : items) {
            if (!m.shortcut.empty()) {
                // Checked before the assignment, which would overwrite the first item's name and
                // so hide the duplicate from the map comparison below.
                EXPECT_EQ(keys.count(m.shortcut), 0u) << m.shortcut;
                keys[m.shortcut] = m.name;
            }
            walk(m.children);
        }
    };
    walk(app::mainMenuTree());
    const std::map<std::string, std::string> expected{
        {"Ctrl+O", "mnuFileOpen"},    {"F5", "mnuFileReload"},         {"Ctrl+Q", "mnuFile_Exit"},
        {"F1", "mnuAcq_Re"},          {"F2", "mnuAcq_Blank"},          {"F6", "mnuAcq_Color(2)"},
        {"F7", "mnuAcq_Color(3)"},    {"F3", "mnuAcq_Rec"},            {"F4", "mnuAcq_Pause"},
        {"Ctrl+I", "mnuOut_Jpg"},     {"Ctrl+D", "mnuOut_pdf"},        {"Ctrl+P", "mnuOut_Print"},
        {"F8", "mnuOut_Jpg_PDF"},     {"F9", "mnuOut_Print_Jpg"},      {"Ctrl+M", "mnuUtil_PlotMax"},
        {"Ctrl+R", "mnuUtil_PlotRange"}, {"Ctrl+X", "mnuSub_ClearAll"}, {"Ctrl+A", "mnuUtil_Advanced"},
        {"Ctrl+G", "mnuWin_Graphs"},  {"F11", "mnuWin_NextTab"},       {"F12", "mnuWin_Toggle"}};
    // Whole maps are compared, so a shortcut added to the tree without an entry here fails as well
    // as one that is lost or moved.
    EXPECT_EQ(keys, expected);
    // An ASSERT, since front() and back() below need a tree that is not empty.
    ASSERT_EQ(app::mainMenuTree().size(), 9u);
    EXPECT_EQ(app::mainMenuTree().front().caption, "&File");
    EXPECT_EQ(app::mainMenuTree().back().caption, "WTM");
}

// The rig's click hook swaps the two buttons before it returns. A menu that looked at End after
// clicking Start would find it available and click it in the same press, giving two calls where
// one is expected.
TEST(MainMenu, F3StartsOrStopsByTheStateAtThePressNeverBoth) {
    MenuRig r;
    r.visibleEnabled["cmdRecordLog(0)"] = true;
    r.press("mnuAcq_Rec");
    EXPECT_EQ(r.calls, (Calls{"click cmdRecordLog(0)"}));  // the start returned at once; End is not pressed
    // Relies on the swap made by the first press: button 0 is now out of reach and button 1
    // available, so the same key ends the log.
    r.press("mnuAcq_Rec");
    EXPECT_EQ(r.calls, (Calls{"click cmdRecordLog(1)"}));
    // After the end (both buttons out of reach while the log is written): nothing.
    r.visibleEnabled.clear();
    r.press("mnuAcq_Rec");
    EXPECT_TRUE(r.calls.empty());
}

TEST(MainMenu, AcquisitionItemsActOnlyOnAvailableButtons) {
    MenuRig r;
    r.press("mnuAcq_Re");  // F1 while recording: the RE button is disabled
    r.press("mnuAcq_Blank");
    EXPECT_TRUE(r.calls.empty());
    r.visibleEnabled["cmdAcquireWave(0)"] = true;
    r.press("mnuAcq_Re");
    EXPECT_EQ(r.calls, (Calls{"click cmdAcquireWave(0)"}));

    // Colour references: only while button 0 is available; F6 runs button 3, F7 button 2.
    r.press("mnuAcq_Color(2)");
    EXPECT_TRUE(r.calls.empty());
    r.visibleEnabled["cmdAcquireColorRef(0)"] = true;
    const std::map<std::string, std::string> map{{"mnuAcq_Color(0)", "cmdAcquireColorRef(0)"},
                                                 {"mnuAcq_Color(1)", "cmdAcquireColorRef(1)"},
                                                 {"mnuAcq_Color(2)", "cmdAcquireColorRef(3)"},
                                                 {"mnuAcq_Color(3)", "cmdAcquireColorRef(2)"},
                                                 {"mnuAcq_Color(4)", "cmdAcquireColorRef(4)"}};
    // Availability was set for button 0 alone, yet the items for buttons 1 to 4 click too: button
    // 0 decides for the whole group, and a button's own state is not what counts.
    for (const auto& [item, button] : map) {
        r.press(item);
        EXPECT_EQ(r.calls, (Calls{"click " + button})) << item;
    }
}

TEST(MainMenu, OutputItemsFollowTheJpgButton) {
    MenuRig r;
    const std::vector<std::pair<std::string, std::string>> items{
        {"mnuOut_Jpg", "output 0"},       {"mnuOut_pdf", "output 8"},       {"mnuOut_Print", "output 1"},
        {"mnuOut_Jpg_PDF", "output 9"},   {"mnuOut_Print_Jpg", "output 2"}, {"mnuOut_BareJpg", "output 0 bare"}};
    for (const auto& [item, call] : items) {
        r.press(item);
        EXPECT_TRUE(r.calls.empty()) << item;
    }
    r.press("mnuOut_WaveTxt");  // works regardless
    EXPECT_EQ(r.calls, (Calls{"wave text"}));
    // This one button unlocks all six items, the PDF and printer outputs included, although they
    // stand for other kinds of output.
    r.enabled["cmdPrint(0)"] = true;
    for (const auto& [item, call] : items) {
        r.press(item);
        EXPECT_EQ(r.calls, (Calls{call})) << item;
    }
    r.press("mnuOut_Sub_jpg(3)");
    EXPECT_EQ(r.calls, (Calls{"callout jpg 3"}));
    // Index 5 stands for all callouts, whereas the item above passes its own number, 3, straight
    // through.
    r.press("mnuCalloutOutputAll");
    EXPECT_EQ(r.calls, (Calls{"callout jpg 5"}));
}

// The index runs opposite ways in the two modes: while paused, mode 0 calls emulate 0 but mode 1
// calls depth pause 1. Mode 2 has nothing to pause, and the press is ignored.
TEST(MainMenu, PauseFollowsTheDepthSource) {
    struct Case {
        int mode;
        bool paused;
        const char* call;
    };
    for (const Case& c : {Case{0, true, "emulate 0"}, Case{0, false, "emulate 1"}, Case{1, true, "depth pause 1"},
                          Case{1, false, "depth pause 0"}, Case{2, false, nullptr}}) {
        MenuRig r;
        r.depthMode = c.mode;
        r.paused = c.paused;
        r.press("mnuAcq_Pause");
        // A null call means an empty list; it must be tested first, as a std::string cannot be
        // built from a null pointer.
        EXPECT_EQ(r.calls, c.call ? Calls{c.call} : Calls{}) << c.mode << c.paused;
    }
}

// Items and tabs are numbered in opposite directions: item 0 selects tab 5 and item 5 selects tab
// 0. The order of calls differs as well: a tab item selects and then toggles the panel, while
// mnuWin_NextTab toggles first.
TEST(MainMenu, SettingsTabItems) {
    MenuRig r;
    r.press("mnuWin_Tab(0)");
    EXPECT_EQ(r.calls, (Calls{"tab 5", "toggle 0"}));
    r.press("mnuWin_Tab(5)");
    EXPECT_EQ(r.calls, (Calls{"tab 0", "toggle 0"}));
    r.press("mnuWin_NextTab");  // from Browse (0) to Hardware (5)
    EXPECT_EQ(r.calls, (Calls{"toggle 0", "tab 5"}));
    // The next tab is one number lower, wrapping from 0 to 5, so two presses from tab 0 end on tab
    // 4.
    r.press("mnuWin_NextTab");
    EXPECT_EQ(r.calls, (Calls{"toggle 0", "tab 4"}));
    // The limit is 600: that width and above give mode 1, 599 and below give mode 0.
    for (auto [width, mode] : {std::pair{600, 1}, std::pair{3405, 1}, std::pair{599, 0}, std::pair{390, 0}}) {
        r.width = width;
        r.press("mnuWin_Toggle");
        EXPECT_EQ(r.calls, (Calls{"toggle " + std::to_string(mode)})) << width;
    }
}

TEST(MainMenu, GraphScreenShowsThenMaximises) {
    MenuRig r;
    r.press("mnuWin_Graphs");
    EXPECT_EQ(r.calls, (Calls{"graphs show", "mnuWin_Graphs=Maximize &Graph Screen", "refresh"}));
    // The show hook leaves this flag alone, so the test sets it to stand for a screen that is now
    // open.
    r.graphs = true;
    r.press("mnuWin_Graphs");
    EXPECT_EQ(r.calls, (Calls{"graphs max"}));
}

TEST(MainMenu, OpenerTableEnablesItemsAndPassesTheTab) {
    MenuRig r;
    EXPECT_FALSE(r.menu->bound("mnuUtil_Summary"));
    EXPECT_TRUE(r.menu->bound("mnuAcq_Rec"));
    std::vector<std::string> changed;
    r.openers.onChange([&](const std::string& w) { changed.push_back(w); });
    r.press("mnuUtil_Summary");  // no opener: nothing happens
    std::vector<int> tabs;
    r.openers.bind("frmFileUtilities", [&](int tab) { tabs.push_back(tab); });
    EXPECT_TRUE(r.menu->bound("mnuUtil_Summary"));
    EXPECT_EQ(changed, (std::vector<std::string>{"frmFileUtilities"}));
    // The eight items share one opener and differ only in the tab number they pass, so their order
    // in this list has to match 0 to 7 below.
    for (const char* item : {"mnuUtil_InforEditor", "mnuUtil_Summary", "mnuUtil_Export", "mnuUtil_Footage",
                             "mnuUtil_Stitch", "mnuUtil_batchPlot", "mnuUtil_CalloutToText", "mnuUtil_GPS"})
        r.press(item);
    EXPECT_EQ(tabs, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Binding null takes the opener away again, and the item goes back to unbound.
    r.openers.bind("frmFileUtilities", nullptr);
    EXPECT_FALSE(r.menu->bound("mnuUtil_Summary"));
}

TEST(MainMenu, HelpDocumentsAndFolders) {
    MenuRig r;
    std::filesystem::remove_all(r.root);
    // A missing manual is named with the folder it was looked for in; nothing is opened.
    r.press("mnuHelp_Help");
    r.press("mnuHelp_LogRef");
    EXPECT_TRUE(r.desktop.opened.empty());
    EXPECT_EQ(
        r.prompter.messages(),
        (std::vector<std::string>{
            "The help file \"ZANTO Software Manual.pdf\" was not found.\r\nIt was looked for in the "
            "folder:\r\n" +
                r.root + "/help",
            "The help file \"LogRef - ZANTO.pdf\" was not found.\r\nIt was looked for in the folder:\r\n" +
                r.root + "/help"}));
    std::filesystem::create_directories(r.root + "/help");
    for (const char* name : {"ZANTO Software Manual.pdf", "LogRef - ZANTO.pdf"})
        std::ofstream(r.root + "/help/" + name) << "%PDF-1.4\n";
    r.press("mnuHelp_Help");
    r.press("mnuHelp_LogRef");
    EXPECT_EQ(r.desktop.opened, (std::vector<std::string>{r.root + "/help/ZANTO Software Manual.pdf",
                                                          r.root + "/help/LogRef - ZANTO.pdf"}));
    // No program for PDFs: said too.
    r.desktop.result = false;
    r.press("mnuHelp_Help");
    EXPECT_EQ(r.prompter.lastMessage(),
              "No program could open the help file:\r\n" + r.root + "/help/ZANTO Software Manual.pdf");
    r.desktop.result = true;
    std::filesystem::remove_all(r.root);
    // Drops the manual messages, so that the count below covers the next two presses only.
    r.prompter.clear();

    // A missing folder opens nothing; the logo note is shown first.
    r.press("mnuHelp_Logo");
    r.press("mnuHelp_ExampleData");
    EXPECT_TRUE(r.desktop.folders.empty());
    // One message for two presses: it is the logo note, so a missing example data folder is passed
    // over silently, unlike a missing manual.
    ASSERT_EQ(r.prompter.messages().size(), 1u);
    EXPECT_EQ(r.prompter.messages()[0],
              "Logo should have a 7x5 (WxH) ratio and must have the filename logo_zanto.bmp.");
    std::filesystem::create_directories(r.root + "/example data");
    r.press("mnuHelp_ExampleData");
    EXPECT_EQ(r.desktop.folders, (std::vector<std::string>{r.root + "/example data/"}));
    std::filesystem::remove_all(r.root);
}

TEST(MainMenu, RepairStartsTheScriptWithAnArgumentVector) {
    MenuRig r("/home/op/ryn/data");
    EXPECT_EQ(app::repairMessage(app::kInstallFolder),
              "RYN will attempt to repair the LAN connection to the Vantrel and restart.\r\rContinue?");
    // Letter case and a trailing slash do not make a folder count as a different one, so no path
    // note is added.
    EXPECT_EQ(app::repairMessage("/OPT/ryn/"), app::repairMessage(app::kInstallFolder));
    r.prompter.answerBool(false);
    r.press("mnuFile_Restart");
    EXPECT_TRUE(r.calls.empty());  // Cancel leaves everything

    r.prompter.answerBool(true);
    r.press("mnuFile_Restart");
    // The script is started before the program quits, and it receives the program's own command
    // line, so the log named there is handed on.
    EXPECT_EQ(r.calls, (Calls{"start /home/op/ryn/data/lib/RYN_LanRepair.sh [/F] [my log.lif.raw.bin]", "quit"}));
    // The last message is still the question itself, which shows that a successful start reports
    // nothing further.
    EXPECT_NE(r.prompter.messages().back().find("Note: RYN path is not '/opt/RYN'"), std::string::npos);

    // The script cannot start: the operator is told and the program stays open.
    r.startOk = false;
    r.prompter.answerBool(true);
    const size_t before = r.prompter.messages().size();
    r.press("mnuFile_Restart");
    // A single call, the attempted start: quit must not follow when it fails.
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].rfind("start ", 0), 0u);
    // Two more messages: the question and the failure report.
    ASSERT_EQ(r.prompter.messages().size(), before + 2);
    EXPECT_EQ(r.prompter.messages().back(), "The repair script could not be started:\r/home/op/ryn/data/lib/RYN_LanRepair.sh");
}

TEST(MainMenu, GoToWavelengthSendsOnlyANumber) {
    MenuRig r;
    r.prompter.answerText(std::nullopt);  // Cancel
    r.press("mnuWTM_GoTo");
    r.prompter.answerText("");
    r.press("mnuWTM_GoTo");
    r.prompter.answerText("abc");
    r.press("mnuWTM_GoTo");
    EXPECT_TRUE(r.calls.empty());
    // A decimal comma is accepted: "532,5" is sent as 532.5.
    r.prompter.answerText("532,5");
    r.press("mnuWTM_GoTo");
    EXPECT_EQ(r.calls, (Calls{"goto 5325"}));
    r.acton = false;  // no monochromator: no box
    const size_t asked = r.prompter.messages().size();
    r.press("mnuWTM_GoTo");
    // The message count stays the same as well, because the readiness test comes before the
    // question.
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(r.prompter.messages().size(), asked);
}

// The windows are centred on 350, 400, 450 and 500. Item 0 takes 15 to either side (335-365) and
// item 1 takes 5 (345-355). Old callouts are cleared first, each range is set before the capture
// of the same number, and the scaling comes once at the end.
TEST(MainMenu, AutomaticCalloutsOfAWavelengthSeries) {
    MenuRig r;
    r.press("mnuWTM_AutoCallout(0)");
    EXPECT_EQ(r.calls, (Calls{"clear 0", "range 335-365", "capture 0", "range 385-415", "capture 1", "range 435-465",
                              "capture 2", "range 485-515", "capture 3", "autoscale 50"}));
    r.press("mnuWTM_AutoCallout(1)");
    EXPECT_EQ(r.calls[1], "range 345-355");
    // Ranges sit at the odd places 1, 3, 5 and 7, after the clear and between the captures, so 7
    // is the fourth window: 500 less and plus 5.
    EXPECT_EQ(r.calls[7], "range 495-505");
}

}  // namespace
