// The control panel without its widgets: settings restored from the options file
// run their handlers, the read-outs, the depth source, the units, the scaling
// chains, the Info and GPS fields, the Browse lists and the hardware buttons.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/ini_file.h"
#include "core/options_file.h"
#include "core/regional.h"
#include "instruments/depth/cryn_depth.h"
#include "panel_rig.h"
#include "support/scoped_locale.h"
#include "support/temp_dir.h"

namespace {

using apptest::PanelRig;
using app::TabLogic;

TEST(PanelOptions, RestoredTicksRunHandlersAndVolatileFieldsStartEmpty) {
    core::cInifile ini;
    modIni::OptionsHooks hooks;
    modIni::FileDefaults defaults;
    {
        PanelRig a;
        a.set("chkManualScaleLog", "1", 0);
        a.set("chkConductivity", "1");
        a.settings.select("Tab", "optDepthUnits", 1);
        a.set("txtDepthMax", "35");
        a.set("txtGPS_UTC", "123456");
        a.set("txtRawDepth", "U2800", 0);
        a.set("txtInfo_SiteName", "North lot");
        a.set("lblInfo_VersionSt", "3.1");
        a.set("txtBrowse_Filter", "P1");
        a.set("txtCutOffTime", "31.5", 0);
        a.set("txtComm_GPS", "12");
        modIni::SaveOptions(ini, a.settings);
    }
    PanelRig b;
    b.state.gInGuiInit = true;
    modIni::LoadOptions(ini, b.settings, true, defaults, hooks);
    modIni::LoadOptions(ini, b.settings, false, defaults, hooks);

    EXPECT_TRUE(b.checked("chkManualScaleLog", 0));
    EXPECT_GE(b.host.count("redraw-skip"), 1);  // the fixed-axis handler ran
    EXPECT_EQ(b.host.count("cond on"), 1);
    EXPECT_TRUE(b.hub.modes.gMetric);  // the unit option's handler ran, quietly during set-up
    EXPECT_EQ(b.text("lblUnit", 5), "m");
    EXPECT_TRUE(b.prompter.messages().empty());
    EXPECT_EQ(b.text("txtDepthMax"), "35");
    for (const char* n : {"txtGPS_UTC", "txtInfo_SiteName", "lblInfo_VersionSt", "txtBrowse_Filter"})
        EXPECT_EQ(b.text(n), "") << n;
    EXPECT_EQ(b.text("txtRawDepth", 0), "");
    EXPECT_EQ(b.text("txtCutOffTime", 0), "0");
    EXPECT_EQ(b.text("txtComm_GPS"), "7");  // port read-outs are never saved
    // No callout scale in the file: "Auto - Full Waveform".
    EXPECT_TRUE(b.settings.selected("Tab", "optCalloutScale", 0));
}

TEST(PanelTimers, ReadoutsFollowTheDepthSourceAndLampsItsState) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    PanelRig r;
    auto& depth = r.hub.cDepth();
    depth.setFCE_Factor(100.0f);
    const std::pair<double, const char*> cases[] = {
        {1000.0, "1000.00"}, {12345.6, "12346"}, {999.5, "999.500"}, {-2.5, "-2.500"}, {9999.99, "9999.99"}};
    for (const auto& [value, shown] : cases) {
        depth.FCE_ReceivedNewDepth(0, value);
        r.tab.tmrUpdate_Timer();
        EXPECT_EQ(r.text("txtRawDepth", 1), shown) << value;
    }
    EXPECT_FALSE(r.tab.tmrUpdate.isActive());  // created disabled
    EXPECT_EQ(r.tab.tmrUpdate.interval(), 1000);
    EXPECT_EQ(r.tab.tmrDisplayTime.interval(), 30000);
    EXPECT_EQ(r.tab.tmrDepthCheck.interval(), 3000);

    // Emulation answering: depth lamp solid and yellow, aux lamp empty; nothing else answers.
    r.tab.optDepthType_Click(0);
    r.tab.tmrUpdate_Timer();
    EXPECT_TRUE(r.tab.lampSolid(1));
    EXPECT_EQ(r.tab.lampColour(1), TabLogic::kLampYellow);
    for (int lamp : {0, 2, 3, 4}) EXPECT_FALSE(r.tab.lampSolid(lamp)) << lamp;

    // Conductivity read-out: between logs only.
    r.set("chkConductivity", "1");
    r.host.clear();
    r.tab.tmrUpdate_Timer();
    EXPECT_EQ(r.host.count("cond 0"), 1);
    r.hub.modes.gLoopRunning = true;
    r.host.clear();
    r.tab.tmrUpdate_Timer();
    EXPECT_EQ(r.host.count("cond 0"), 0);
}

TEST(DepthTab, SourcesGetTheirSettingsInTheirUnits) {
    PanelRig r;
    auto& depth = r.hub.cDepth();
    r.settings.select("Tab", "optDepthUnits", 1);  // metric
    r.set("txtCustomDepthFactor", "3280.84");
    r.set("txtConductivity_Offset", "12");
    r.settings.select("Tab", "optDepthType", 2);
    EXPECT_NEAR(depth.AD4_CountsPerFt(), 1000.0f, 1e-3);
    EXPECT_NEAR(depth.Cond_Offset(), 0.3048f, 1e-6);
    EXPECT_EQ(r.text("lblHardware", 4), "Aux - AD4");
    EXPECT_EQ(r.hub.arrays.gCounterList.size(), 10001u);
    EXPECT_FALSE(depth.StatusOK());  // no counter on the port: no message, the lamp stays empty
    EXPECT_FALSE(r.tab.depthTypeBusy());

    // A factor with trailing letters is rewritten as its number.
    r.set("txtCustomDepthFactor", "12abc");
    r.tab.DepthPanel_Refresh(false);
    EXPECT_EQ(r.text("txtCustomDepthFactor"), "12");
    EXPECT_TRUE(r.tab.tmrDepthCheck.isActive());  // a hardware source is checked again

    // Emulation zeroes the window, conductivity and blow offsets whatever the boxes hold.
    r.set("txtConetoWindow", "2.5");
    r.settings.select("Tab", "optDepthType", 0);
    EXPECT_EQ(depth.Offset_M(), 0.0f);
    EXPECT_EQ(depth.Offset_Ft(), 0.0f);
    EXPECT_EQ(depth.Cond_Offset(), 0.0f);
    EXPECT_EQ(depth.Blow_Offset(), 0.0f);
    EXPECT_EQ(r.text("lblHardware", 1), "Depth - Emulation");
    EXPECT_TRUE(depth.StatusOK());

    // PCU with no factor option ticked hands over 0.
    for (int i = 0; i < 3; ++i) r.set("optPCUfactor", "False", i);
    r.settings.select("Tab", "optDepthType", 3);
    EXPECT_EQ(depth.PCU_Factor(), 0.0f);
    EXPECT_EQ(r.text("lblHardware", 4), "Aux - PCU");
}

TEST(DepthTab, HiddenCanFrameAppliesEmulationAndNothingActsBeforeTheGuiIsReady) {
    PanelRig r;
    r.state.gGuiReady = false;
    r.settings.select("Tab", "optDepthType", 4);  // restored from the options file
    EXPECT_NE(r.text("lblHardware", 4), "Aux - CAN");
    r.state.gGuiReady = true;
    r.tab.DepthPanel_Refresh(false);
    EXPECT_TRUE(r.settings.selected("Tab", "optDepthType", 0));
    EXPECT_FALSE(r.settings.selected("Tab", "optDepthType", 4));
    EXPECT_EQ(r.hub.cDepth().DepthMode(), 0);
    EXPECT_FALSE(r.tab.tmrDepthCheck.isActive());

    r.tab.setFceFrameVisible(true);
    r.settings.select("Tab", "optDepthType", 4);
    EXPECT_EQ(r.text("lblHardware", 4), "Aux - CAN");
}

TEST(DepthTab, PauseHoldsTheDepthWhileTheBoxIsOpen) {
    PanelRig r;
    r.tab.cmdDepthPause_Click(0);
    // The scripted box answers at once: the depth is resumed afterwards.
    EXPECT_FALSE(r.hub.cDepth().DepthPause());
    ASSERT_EQ(r.prompter.records().size(), 1u);
    EXPECT_EQ(r.prompter.records()[0].title, TabLogic::kPauseTitle);
    EXPECT_EQ(r.prompter.records()[0].text.rfind("Depth is Paused. Click OK to Resume.\r\n\r\n", 0), 0u);
}

TEST(DepthUnits, SwitchConvertsTheProbeLengthsWithAPointInEveryLocale) {
    core::ScopedRegionalConvention comma(core::RegionalConvention::german());
    PanelRig r;
    r.settings.select("Tab", "optDepthUnits", 1);
    EXPECT_EQ(r.text("txtRodLength"), "1.22");
    EXPECT_EQ(r.text("txtConetoWindow"), "0.00");
    EXPECT_TRUE(r.hub.modes.gMetric);
    for (int i = 0; i <= 6; ++i) EXPECT_EQ(r.text("lblUnit", i), "m");
    EXPECT_EQ(r.host.count("units m cm/s hmr/cm"), 1);
    EXPECT_EQ(r.prompter.messages(), std::vector<std::string>{TabLogic::kUnitsChanged});
    r.settings.select("Tab", "optDepthUnits", 0);
    EXPECT_EQ(r.text("txtRodLength"), "4.00");
    EXPECT_FALSE(r.hub.modes.gMetric);

    // Record start: the panel's units, quietly, the boxes unchanged.
    r.set("optDepthUnits", "False", 0);
    r.set("optDepthUnits", "True", 1);
    r.prompter.clear();
    r.set("txtRodLength", "4.00");
    r.hub.modes.gMetric = false;
    int units = 3;
    bool quiet = false;
    r.tab.DepthUnits_Apply(units, quiet);
    EXPECT_EQ(units, 1);
    EXPECT_TRUE(quiet);
    EXPECT_TRUE(r.hub.modes.gMetric);
    EXPECT_EQ(r.text("txtRodLength"), "4.00");
    EXPECT_TRUE(r.prompter.messages().empty());
}

TEST(PanelWindow, ToggleCollapsesExpandsAndAlwaysRedraws) {
    PanelRig r;
    EXPECT_EQ(r.tab.currentTab(), 4);
    r.tab.imgLeftRight_Click(0);
    r.tab.TabPanel_Toggle(1);
    EXPECT_EQ(r.tab.width(), TabLogic::kWidthCollapsed);
    EXPECT_FALSE(r.tab.arrowVisible(0));
    EXPECT_TRUE(r.tab.arrowVisible(1));
    EXPECT_EQ(r.tab.tabForeColor(), TabLogic::kForeCollapsed);
    EXPECT_EQ(r.host.count("redraw"), 2);
    r.tab.TabPanel_Toggle(2);
    EXPECT_EQ(r.tab.width(), TabLogic::kWidthCollapsed);
    EXPECT_EQ(r.host.count("redraw"), 3);
    r.tab.SSTab1_DblClick();
    EXPECT_EQ(r.tab.width(), TabLogic::kWidthExpanded);
    EXPECT_EQ(r.tab.tabForeColor(), TabLogic::kForeExpanded);
    r.tab.SSTab1_DblClick();
    EXPECT_EQ(r.tab.width(), TabLogic::kWidthCollapsed);
}

TEST(ScalingTab, ChainsEndInOneRedrawPerAction) {
    PanelRig r;
    // Enter in "Depth Max" with "Fix Elev" ticked: the depth axis is fixed, elevation unticked.
    r.set("chkManualScaleLog", "1", 2);
    r.host.clear();
    r.tab.txtDepthMax_KeyDown(57);  // the 9 key only types a 9
    EXPECT_FALSE(r.checked("chkManualScaleLog", 0));
    EXPECT_TRUE(r.host.calls.empty());
    r.tab.txtDepthMax_KeyDown(TabLogic::kKeyEnter);
    EXPECT_TRUE(r.checked("chkManualScaleLog", 0));
    EXPECT_FALSE(r.checked("chkManualScaleLog", 2));
    EXPECT_EQ(r.host.calls, (std::vector<std::string>{"redraw-skip", "butterfly"}));

    // Ticking "Fix Elev" while the depth axis is fixed unticks it again at once.
    r.set("chkManualScaleLog", "1", 2);
    EXPECT_FALSE(r.checked("chkManualScaleLog", 2));
    EXPECT_TRUE(r.checked("chkManualScaleLog", 0));

    // Enter in "Max" of the callout scale: both scales to "Custom (mV)", one full redraw.
    r.settings.select("Tab", "optCalloutScale", 0);
    r.host.clear();
    r.tab.txtCalloutMax_KeyDown(TabLogic::kKeyEnter);
    EXPECT_TRUE(r.settings.selected("Tab", "optCalloutScale", 3));
    EXPECT_TRUE(r.settings.selected("Tab", "optWaveformScale", 3));
    EXPECT_FALSE(r.settings.selected("Tab", "optWaveformScale", 0));
    EXPECT_EQ(r.host.calls, std::vector<std::string>{"redraw"});

    // Colour scale units: defaults of the other unit at the first switch, then back as it was.
    r.set("txtWaveScale_Clr", "10", 0);
    r.set("txtWaveScale_Clr", "9000", 1);
    r.set("chkColor_PlotReflect", "1");
    EXPECT_EQ(r.text("lblColor_PlotYlabel"), "%");
    EXPECT_EQ(r.text("txtWaveScale_Clr", 0) + "-" + r.text("txtWaveScale_Clr", 1), "0-50");
    r.set("txtWaveScale_Clr", "40", 1);
    r.set("chkColor_PlotReflect", "0");
    EXPECT_EQ(r.text("lblColor_PlotYlabel"), "CPS");
    EXPECT_EQ(r.text("txtWaveScale_Clr", 0) + "-" + r.text("txtWaveScale_Clr", 1), "10-9000");
    r.set("chkColor_PlotReflect", "1");
    EXPECT_EQ(r.text("txtWaveScale_Clr", 0) + "-" + r.text("txtWaveScale_Clr", 1), "0-40");

    r.host.clear();
    r.tab.cmdCallout_AutoFix_Click(0);
    EXPECT_EQ(r.host.calls, std::vector<std::string>{"autoscale 50"});
}

TEST(InfoGpsTabs, LocksTransfersAndClipboard) {
    PanelRig r;
    r.settings.select("Tab", "optGPStoInfo", 2);
    for (const char* n : {"txtInfo_Latitude", "txtInfo_Longitude", "txtInfo_Elevation", "txtInfo_CoordSystem"})
        EXPECT_FALSE(r.tab.fieldLocked(n)) << n;
    r.set("txtInfo_CoordSystem", "NAD83");
    r.set("txtInfo_Latitude", "35.1");
    r.settings.select("Tab", "optGPStoInfo", 0);
    EXPECT_EQ(r.text("txtInfo_CoordSystem"), "");
    EXPECT_TRUE(r.tab.fieldLocked("txtInfo_Latitude"));
    EXPECT_TRUE(r.tab.fieldLocked("txtInfo_Elevation"));
    r.set("chk_GPS_AutoElevation", "0");
    EXPECT_FALSE(r.tab.fieldLocked("txtInfo_Elevation"));
    EXPECT_TRUE(r.tab.fieldLocked("txtInfo_Longitude"));
    r.settings.select("Tab", "optGPStoInfo", 2);
    EXPECT_EQ(r.text("txtInfo_Latitude"), "35.1");

    // No receiver: "No Fix"; an unticked elevation box keeps the typed elevation.
    r.set("txtInfo_Elevation", "812");
    r.tab.GPS_TransferToHeader();
    EXPECT_EQ(r.text("txtInfo_Latitude"), "No Fix");
    EXPECT_EQ(r.text("txtInfo_Longitude"), "No Fix");
    EXPECT_EQ(r.text("txtInfo_CoordSystem"), "");
    EXPECT_EQ(r.text("txtInfo_Elevation"), "812");
    r.set("chk_GPS_AutoElevation", "1");
    r.tab.GPS_TransferToHeader();
    EXPECT_EQ(r.text("txtInfo_Elevation"), "");

    r.set("txtGPS_LongitudeDec", "-120.50000");
    r.set("txtGPS_LatitudeDec", "35.25000");
    r.set("txtGPS_Longitude", "120 30.00 W");
    r.set("txtGPS_Latitude", "35 15.00 N");
    r.tab.cmdGPS_Clip_Click();
    EXPECT_EQ(r.desktop.clipboard, "120 30.00 W\t35 15.00 N");
    r.settings.select("Tab", "optGPS_Clip", 1);
    r.tab.cmdGPS_Clip_Click();
    EXPECT_EQ(r.desktop.clipboard, "-120.50000\t35.25000");

    // "^ Transfer ^": the displayed log's texts, with its coordinate system under manual entry.
    r.set("txtInfo_SiteNameSt", "Depot 4");
    r.set("txtInfo_LogNotesSt", "refusal at 31 ft");
    r.set("txtInfo_CoordSystemSt", "UTM 11N");
    r.set("txtInfo_Operator", "typed");
    r.tab.cmdTransferInfo_Click();
    EXPECT_EQ(r.text("txtInfo_SiteName"), "Depot 4");
    EXPECT_EQ(r.text("txtInfo_LogNotes"), "refusal at 31 ft");
    EXPECT_EQ(r.text("txtInfo_Operator"), "");
    EXPECT_EQ(r.text("txtInfo_CoordSystem"), "UTM 11N");
}

// A folder of logs and pictures for the Browse tab.
struct BrowseFolder {
    testsupport::TempDir dir;
    BrowseFolder() {
        for (const char* f : {"P12.lif.raw.bin", "P13.clr.raw.bin", "notes.txt"}) touch(f);
        for (const char* d : {"Other", "Site A", "Site B"}) std::filesystem::create_directory(dir.path() / d);
    }
    void touch(const std::string& name) const { std::ofstream(dir.file(name)) << "x"; }
    void picture(const std::string& name, int w, int h) const {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        ASSERT_TRUE(img.save(QString::fromStdString(dir.file(name)), "JPG"));
    }
    std::string path() const { return dir.path().string(); }
};

// Waits for the lists to follow the folder (the system tells of the change through the event loop).
// The bound (two minutes of wall time, not a count of rounds) only ends a test that is broken.
template <typename F>
bool listsShow(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// The folder is listed on a thread of its own: waits for its listing to come back.
bool browseListed(PanelRig& r) {
    return listsShow([&] { return r.tab.browseSettled(); });
}

TEST(BrowseTab, ListsCountsAndFolderSearch) {
    BrowseFolder f;
    PanelRig r;
    r.tab.FileBrowser_SetFolder(f.path() + "/");
    ASSERT_TRUE(r.looked());
    EXPECT_EQ(r.text("Dir1"), f.path());
    EXPECT_EQ(r.host.browseFolder, f.path()) << "the file dialogs share the Browse tab's folder";
    r.tab.FileBrowser_SetFolder(f.path() + "/gone");
    ASSERT_TRUE(r.looked());
    EXPECT_EQ(r.host.browseFolder, f.path()) << "a folder that does not exist leaves it";
    (void)r.tab.subfolders();
    ASSERT_TRUE(browseListed(r));
    EXPECT_EQ(r.tab.files(), (std::vector<std::string>{"P12.lif.raw.bin", "P13.clr.raw.bin"}));
    EXPECT_EQ(r.text("lblBrowse_Count"), "2");
    r.set("txtBrowse_Filter", "p12");
    ASSERT_TRUE(browseListed(r));
    EXPECT_EQ(r.text("lblBrowse_Count"), "1");
    r.tab.txtBrowse_Filter_DblClick();
    ASSERT_TRUE(browseListed(r));
    EXPECT_EQ(r.text("lblBrowse_Count"), "2");

    r.set("txtBrowse_FilterFolder", "site");
    std::vector<std::string> highlighted;
    for (int i = 0; i < 3; ++i) {
        r.tab.cmdBrowseNext_Click();
        const auto folders = r.tab.subfolders();
        highlighted.push_back(
            std::filesystem::path(folders[static_cast<size_t>(r.tab.dir1ListIndex())]).filename().string());
    }
    EXPECT_EQ(highlighted, (std::vector<std::string>{"Site A", "Site B", "Site A"}));
    EXPECT_EQ(r.text("Dir1"), f.path());  // highlighting does not open
    r.set("txtBrowse_FilterFolder", "x");
    EXPECT_EQ(r.tab.folderSearchPos(), 1);
    r.tab.setDir1ListIndex(-1);
    r.tab.cmdBrowseNext_Click();
    EXPECT_EQ(r.tab.dir1ListIndex(), -1);

    r.tab.setDir1ListIndex(1);
    r.tab.Dir1_KeyDown(TabLogic::kKeyEnter);
    EXPECT_EQ(r.text("Dir1"), f.path() + "/Site A");
    ASSERT_TRUE(browseListed(r));
    EXPECT_EQ(r.text("lblBrowse_Count"), "0");
}

TEST(BrowseTab, PreviewTakesThePageImageFirstThenAVariant) {
    BrowseFolder f;
    PanelRig r;
    r.tab.FileBrowser_SetFolder(f.path());
    ASSERT_TRUE(r.looked());
    (void)r.tab.subfolders();
    ASSERT_TRUE(browseListed(r));
    f.picture("P12.lif.jpg", 40, 30);
    f.picture("P12.lif_Bare.lif.jpg", 30, 40);
    r.tab.FilList_Click(0);
    ASSERT_TRUE(r.looked());
    EXPECT_EQ(r.tab.preview().width(), 40);
    std::filesystem::remove(f.dir.file("P12.lif.jpg"));
    r.tab.FilList_Click(0);
    ASSERT_TRUE(r.looked());
    EXPECT_EQ(r.tab.preview().width(), 30);
    std::filesystem::remove(f.dir.file("P12.lif_Bare.lif.jpg"));
    r.tab.FilList_Click(0);
    ASSERT_TRUE(r.looked());
    EXPECT_TRUE(r.tab.preview().isNull());
    f.touch("P12.lif.jpg");  // not a picture: the box is cleared
    r.tab.FilList_Click(0);
    ASSERT_TRUE(r.looked());
    EXPECT_TRUE(r.tab.preview().isNull());
}

// The lists follow the folder: a log added or removed, a subfolder made, a page of the selected log
// kept (written whole under another name and renamed, as the program keeps pages), the selections
// kept by name. The folder is listed when it is set and after a change, never by the panel's redraws:
// ten one-second updates, each redrawing the panel with both lists, list nothing.
TEST(BrowseTab, ListsFollowTheFolderWhichIsListedOnlyWhenItChanges) {
    BrowseFolder f;
    PanelRig r;
    int redraws = 0;
    r.tab.windows.changed = [&] {  // what the window reads at each redraw
        ++redraws;
        (void)r.tab.subfolders();
        (void)r.tab.files();
    };
    const auto quiet = [&]() -> ::testing::AssertionResult {
        // The changes told so far listed first (at most one listing a second).
        if (!browseListed(r)) return ::testing::AssertionFailure() << "the listing did not come back";
        const int listed = r.tab.folderListings(), before = redraws;
        for (int i = 0; i < 10; ++i) {
            r.tab.tmrUpdate_Timer();
            QCoreApplication::processEvents();
        }
        if (redraws < before + 10) return ::testing::AssertionFailure() << "the panel was not redrawn";
        if (r.tab.folderListings() != listed)
            return ::testing::AssertionFailure() << "listed " << r.tab.folderListings() - listed << " times";
        return ::testing::AssertionSuccess();
    };
    r.tab.FileBrowser_SetFolder(f.path());
    ASSERT_TRUE(r.looked());
    (void)r.tab.subfolders();
    ASSERT_TRUE(browseListed(r));
    r.tab.FilList_Click(0);
    ASSERT_TRUE(r.looked());
    r.tab.setDir1ListIndex(2);  // "Site B"
    ASSERT_EQ(r.tab.files(), (std::vector<std::string>{"P12.lif.raw.bin", "P13.clr.raw.bin"}));
    EXPECT_TRUE(quiet());

    f.touch("P11.lif.raw.bin");
    ASSERT_TRUE(listsShow([&] { return r.tab.files().size() == 3; }));
    EXPECT_EQ(r.tab.files(),
              (std::vector<std::string>{"P11.lif.raw.bin", "P12.lif.raw.bin", "P13.clr.raw.bin"}));
    EXPECT_EQ(r.tab.fileIndex(), 1);
    EXPECT_EQ(r.text("lblBrowse_Count"), "3");
    EXPECT_TRUE(quiet());

    EXPECT_TRUE(r.tab.preview().isNull());
    f.picture(".P12.lif.jpg.tmp", 40, 30);
    std::filesystem::rename(f.dir.file(".P12.lif.jpg.tmp"), f.dir.file("P12.lif.jpg"));
    ASSERT_TRUE(listsShow([&] { return r.tab.preview().width() == 40; }));
    EXPECT_EQ(r.tab.fileIndex(), 1);

    std::filesystem::create_directory(f.dir.path() / "Site 0");
    ASSERT_TRUE(listsShow([&] { return r.tab.subfolders().size() == 4; }));
    EXPECT_EQ(std::filesystem::path(r.tab.subfolders()[1]).filename(), "Site 0");
    EXPECT_EQ(r.tab.dir1ListIndex(), 3);  // "Site B" still

    std::filesystem::remove(f.dir.file("P12.lif.raw.bin"));
    ASSERT_TRUE(listsShow([&] { return r.tab.files().size() == 2; }));
    EXPECT_EQ(r.tab.files(), (std::vector<std::string>{"P11.lif.raw.bin", "P13.clr.raw.bin"}));
    EXPECT_EQ(r.tab.fileIndex(), -1);
    EXPECT_TRUE(r.tab.preview().isNull());
    EXPECT_EQ(r.text("lblBrowse_Count"), "2");
    EXPECT_TRUE(quiet());

    // Another folder: listed once when set, and followed from then on.
    const int listed = r.tab.folderListings();
    r.tab.FileBrowser_SetFolder(f.path() + "/Site A");
    ASSERT_TRUE(r.looked());
    EXPECT_EQ(r.tab.folderListings(), listed + 1);
    EXPECT_TRUE(r.tab.files().empty());
    f.touch("Site A/A1.lif.raw.bin");
    ASSERT_TRUE(listsShow([&] { return r.tab.files().size() == 1; }));
    EXPECT_EQ(r.tab.files(), std::vector<std::string>{"A1.lif.raw.bin"});
    EXPECT_TRUE(quiet());
}

// Endings compare in any letter case, also under a Turkish locale (where "i" is not "I").
TEST(BrowseTab, OpeningLogsByListAndPath) {
    for (const char* locale : {"C", testsupport::kTurkish}) {
        SCOPED_TRACE(locale);
        testsupport::ScopedCaseLocale ctype(locale);
        ASSERT_TRUE(ctype.active()) << locale;
        BrowseFolder f;
        PanelRig r;
        r.tab.FileBrowser_SetFolder(f.path());
        ASSERT_TRUE(r.looked());
    (void)r.tab.subfolders();
    ASSERT_TRUE(browseListed(r));
        r.tab.FilList_Click(1);  // the colour log while colour mode is off
        ASSERT_TRUE(r.looked());
        r.tab.FilList_DblClick();
        ASSERT_TRUE(r.looked());
        EXPECT_EQ(r.host.calls, std::vector<std::string>{"init dir " + f.path()});
        EXPECT_TRUE(r.state.gLoadedFromBrowse);
        r.host.clear();
        r.tab.FilList_Click(0);
        ASSERT_TRUE(r.looked());
        r.tab.FilList_KeyDown(TabLogic::kKeyEnter);
        ASSERT_TRUE(r.looked());
        EXPECT_EQ(r.host.calls, (std::vector<std::string>{"load " + f.path() + "/P12.lif.raw.bin",
                                                          "init dir " + f.path()}));

        // The path box: only Enter acts; a ".bin" path opens even in colour mode, a folder moves the lists.
        r.host.clear();
        r.hub.modes.gColorMode = true;
        r.set("txtBrowse_File", "/logs/P9.lif.raw.bin");
        r.tab.txtBrowse_File_KeyUp(57);
        EXPECT_TRUE(r.host.calls.empty());
        r.tab.txtBrowse_File_KeyUp(TabLogic::kKeyEnter);
        ASSERT_TRUE(r.looked());
        EXPECT_EQ(r.host.calls, std::vector<std::string>{"load /logs/P9.lif.raw.bin"});
        r.set("txtBrowse_File", f.path() + "/Site B");
        r.tab.txtBrowse_File_KeyUp(TabLogic::kKeyEnter);
        ASSERT_TRUE(r.looked());
        EXPECT_EQ(r.text("Dir1"), f.path() + "/Site B");

        r.tab.FileBrowser_ShowFile(f.path() + "/P12.lif.raw.bin");
        ASSERT_TRUE(r.looked());
        EXPECT_EQ(r.text("txtBrowse_File"), f.path());
        EXPECT_EQ(r.text("Dir1"), f.path());
        r.tab.cmdOpenExplorer_Click();
        ASSERT_TRUE(r.looked());
        EXPECT_EQ(r.desktop.folders, std::vector<std::string>{f.path()});
        r.set("txtBrowse_File", f.path() + "/gone");
        r.tab.cmdOpenExplorer_Click();
        ASSERT_TRUE(r.looked());
        EXPECT_EQ(r.desktop.folders.size(), 1u);
    }
}

TEST(HardwareTab, EcDefaultContinuousAndPressureFlow) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    PanelRig r;
    r.set("txtConductivity_Constant", "1", 0);
    r.set("txtConductivity_Offset", "6");
    r.prompter.answerBool(false);
    r.tab.cmdECDefault_Click();
    EXPECT_EQ(r.text("txtConductivity_Constant", 0), "1");
    r.tab.cmdECDefault_Click();  // OK
    EXPECT_EQ(r.prompter.messages().back(), TabLogic::kEcDefaultQuestion);
    EXPECT_EQ(r.text("txtConductivity_Constant", 0), "305");
    EXPECT_EQ(r.text("txtConductivity_Constant", 2), "-30");
    EXPECT_EQ(r.text("txtConductivity_Offset"), "6");
    EXPECT_EQ(r.hub.cDepth().Cond_Constant(1), 685.0f);
    EXPECT_EQ(r.hub.cDepth().Cond_Offset(), 0.5f);

    r.set("chkContinuous", "1");
    EXPECT_EQ(r.prompter.lastMessage(), TabLogic::kContinuousMessage);
    EXPECT_TRUE(r.hub.modes.gContinuousDepth);
    EXPECT_EQ(r.host.count("continuous on"), 1);
    r.set("chkContinuous", "0");
    EXPECT_FALSE(r.hub.modes.gContinuousDepth);

    r.set("chkPellarin", "1");
    EXPECT_TRUE(r.hub.modes.gPresFlowOn);
    EXPECT_EQ(r.host.count("pf frames on"), 1);
    r.host.clear();
    r.tab.tmrUpdate_Timer();
    EXPECT_EQ(r.host.count("presflow 0.0 0.00 0.00"), 1);
    r.set("txtPFscale", "90", 1);
    r.tab.lblPFmax_DblClick();
    EXPECT_EQ(r.text("txtPFscale", 1), "75");

    r.set("txtColor_IntTime", "130.5", 0);
    r.tab.cmdSpecSettings_Refresh_Click();
    EXPECT_EQ(r.host.count("spectrometer 130"), 1);  // halves to the even number
}

}  // namespace
