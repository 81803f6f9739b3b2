#pragma once
// What the control panel (frmTab) does, without its widgets. Its controls live
// in the settings store (section "Tab"); a change of a check box or option
// button in the store, from a click, the options file or any other code, runs
// that control's click handler through the store listener, as a click does.
// Handlers that redraw ask for it; the redraws of one action (a click and the
// handlers it chains) are made once when the action ends.
//
// The state that is not a setting (panel width, arrows, lamps, locked fields,
// the Browse lists and preview, the timers) is kept here; the window redraws
// it whenever `changed` is called.

#include <QImage>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/control_panel/browse_looker.h"
#include "app/control_panel/folder_listing.h"
#include "app/control_panel/panel_host.h"

namespace core {
class Desktop;
class Prompter;
class Settings;
class cRYN_Data;
}  // namespace core

class fCH;

namespace app {

class TabLogic {
  public:
    // Geometry and colours of the panel.
    static constexpr int kWidthExpanded = 3405;
    static constexpr int kWidthCollapsed = 390;
    static constexpr int kForeExpanded = 0x4E2C2D;   // GDI BGR
    static constexpr int kForeCollapsed = 0xC9A7A9;  // GDI BGR
    static constexpr int kLampGreen = 0x80FF80;
    static constexpr int kLampYellow = 0x80FFFF;
    static constexpr int kLampRed = 0x8080FF;
    static constexpr int kLocked = 0xE0E0E0;
    static constexpr int kEditable = 0xF8F8F8;
    static constexpr int kKeyEnter = 13;
    static constexpr const char* kUnitsChanged =
        "Depth units changed, ensure rod length and window offset are set properly";
    static constexpr const char* kEcDefaultQuestion =
        "This will reset EC constants to default values. You may wish to note the current settings. Proceed?";
    static constexpr const char* kContinuousMessage =
        "In Continuous depth mode, data is taken throughout the push regardless of depth. This will not work "
        "properly with cycling rods.";
    static constexpr const char* kPauseTitle = "Depth Paused";
    static constexpr const char* kPauseMessage =
        "Depth is Paused. Click OK to Resume.\r\n\r\nWhen resumed, depth will increment from the new position. "
        "You may move push mechanism as needed to new location. Rod changes during pause are not recommended. "
        "Pause cannot be used reliably during the first rod.";

    TabLogic(core::Settings& settings, fCH& hub, core::Prompter& prompter, core::Desktop& desktop,
             PanelHost& host, AppState& state);
    ~TabLogic();
    TabLogic(const TabLogic&) = delete;
    TabLogic& operator=(const TabLogic&) = delete;

    core::Settings& settings() { return settings_; }
    fCH& hub() { return hub_; }
    AppState& state() { return state_; }
    PanelHost& host() { return host_; }

    // The windows of the panel and what it opens; every one is bound by the program.
    struct WindowHooks {
        // Called after every change of the state kept here (the window redraws it).
        std::function<void()> changed;
        // The Comm Setup and HD Control windows.
        std::function<void()> showCommSetup, showHdControl;
        // The Browse folder box after a load: the caret goes to the end of its text.
        std::function<void()> browseFileShown;
    };
    WindowHooks windows;

    // --- window ---
    void Form_Load();
    int width() const { return width_; }
    bool arrowVisible(int index) const { return arrows_[index == 0 ? 0 : 1]; }
    int tabForeColor() const { return tabFore_; }
    int currentTab() const { return currentTab_; }
    void setCurrentTab(int tab);
    void imgLeftRight_Click(int index);
    void SSTab1_DblClick();
    // Start-up switches: the CAN-encoder sub-frame ("/E").
    bool fceFrameVisible() const { return fceVisible_; }
    void setFceFrameVisible(bool visible);

    // Panel and units procedures.
    void TabPanel_Toggle(int mode);
    void DepthUnits_Apply(int& units, bool& quiet);

    // --- timers (created disabled) ---
    QTimer tmrUpdate, tmrDisplayTime, tmrDepthCheck;
    void tmrUpdate_Timer();
    void tmrDisplayTime_Timer();
    void tmrDepthCheck_Timer();
    bool lampSolid(int index) const { return lampSolid_.at(static_cast<size_t>(index)); }
    int lampColour(int index) const { return lampColour_.at(static_cast<size_t>(index)); }
    // GPS fix lamps shpFix(0..4): -1 empty, else the fill colour.
    int fixLamp(int index) const { return fixLamp_.at(static_cast<size_t>(index)); }

    // --- Depth tab ---
    void optDepthType_Click(int index);
    bool depthTypeBusy() const { return depthTypeBusy_; }
    void DepthPanel_Refresh(bool fromCheck);
    void DepthStatus_Check();
    void cmdDepth_Refresh_Click() { DepthPanel_Refresh(false); }
    void cmdDepthPause_Click(int index);
    void cmdZeroAD4_Click();
    void chkBlowCounts_Click();
    void txtRodLength_LostFocus();
    void txtConetoWindow_LostFocus();
    void cmdEmulate_Click(int index);

    // --- Scaling tab ---
    void chkManualScaleLog_Click(int index);
    // Key-down in a box that applies on Enter.
    void txtDepthMin_KeyDown(int keyCode) { depthWindowKey(keyCode); }
    void txtDepthMax_KeyDown(int keyCode) { depthWindowKey(keyCode); }
    void txtSignalMin_KeyDown(int keyCode) { signalKey(keyCode); }
    void txtSignalMax_KeyDown(int keyCode) { signalKey(keyCode); }
    void txtCalloutMin_KeyDown(int keyCode) { calloutKey(keyCode); }
    void txtCalloutMax_KeyDown(int keyCode) { calloutKey(keyCode); }
    void optCalloutScale_Click(int index);
    void optWaveformScale_Click(int index);
    void cmdCallout_AutoFix_Click(int index);
    void cmdRefresh_Click();
    void chkColor_PlotReflect_Click();

    // --- Info and GPS tabs ---
    void optGPStoInfo_Click(int index);
    void chk_GPS_AutoElevation_Click();
    void cmdTransferGPS_Click();
    void cmdGPS_Clip_Click();
    void chkGPS_Filename_Click();
    void chkGPS_Log_Click();
    void cmdTransferInfo_Click();
    bool fieldLocked(const std::string& name) const;
    void InfoPanel_Show();
    void GPS_ShowStatus();
    // The receiver's fix into the Info tab's position fields ("No Fix" without one).
    void GPS_TransferToHeader();
    // The position a log's header got at its start, the same way: the receiver's port may be closed
    // for the push by then, and the fields show what the log holds.
    void GPS_TransferToHeader(const core::cRYN_Data& header);

    // --- Browse tab ---
    // The Browse tab looks at its folders and files on threads of its own (BrowseLooker,
    // FolderListing): the window thread never waits on their disks. An answer for a selection the
    // operator has since left is dropped; a look out for lookLimitMs is told as not answering
    // (browseNotice), and a folder or preview that answers later is still shown; an opening told
    // as not answering is given up.
    static constexpr int kLookLimitMs = 5000;
    void setLookLimit(int ms);
    static constexpr const char* kReading = "Reading...";
    // "The folder <folder> is not answering."
    static std::string notAnsweringText(const std::string& folder);
    // What the tab says of its folder and preview: kReading while the preview is read, the text of
    // a folder that does not answer, else nothing.
    std::string browseNotice() const;
    // Whether a look at a folder or file of the tab is out (its answer not in yet).
    bool browseLooking() const;
    // Looks of the tab answered so far (those dropped too) and out now (those dropped too, until
    // their disks answer).
    int browseLooksAnswered() const { return looker_.answered(); }
    std::size_t browseLooksOut() const { return looker_.out(); }
    // Mounted volumes (root paths) for the drive list: the system's mount table at first, then the
    // volumes that answered (read once, off the window thread).
    const std::vector<std::string>& drives() const { return drives_; }
    bool drivesRead() const { return drivesRead_; }
    void drvList_Change(const std::string& drive);
    // The parent folder of the folder shown (by its name: no disk is asked).
    void dir1Up();
    void Dir1_Change();
    // Subfolders of the current folder (full paths, in list order) and the highlighted one. The
    // folder is listed when it is set and when its entries change, not at each call.
    const std::vector<std::string>& subfolders();
    // How many times the current folder has been listed.
    int folderListings() const { return listing_.listings(); }
    // The Browse lists show the folder as last listed (its listing runs on a thread of its own).
    bool browseSettled() const { return listing_.settled(); }
    int dir1ListIndex() const { return dir1ListIndex_; }
    void setDir1ListIndex(int index);
    void Dir1_KeyDown(int keyCode);
    int folderSearchPos() const { return folderSearchPos_; }
    void cmdBrowseNext_Click();
    // The file list (names) and its selection.
    const std::vector<std::string>& files() const { return files_; }
    int fileIndex() const { return fileIndex_; }
    void FilList_Click(int index);
    void FilList_DblClick();
    void FilList_KeyDown(int keyCode);
    void picBrowse_DblClick() { FilList_DblClick(); }
    const QImage& preview() const { return preview_; }
    void txtBrowse_File_KeyUp(int keyCode);
    void cmdOpenExplorer_Click();
    void txtBrowse_Filter_DblClick();
    void FileList_Refresh() { Dir1_Change(); }
    void FileBrowser_SetFolder(const std::string& folder);
    void FileBrowser_ShowFile(const std::string& path);

    // --- Hardware tab ---
    void chkConductivity_Click();
    void cmdECApply_Click();
    void cmdECDefault_Click();
    void chkContinuous_Click();
    void chkPellarin_Click();
    void lblPFmax_DblClick();
    void cmdScope_ScaleBlank_Click();
    void cmdScope_ScaleRE_Click();
    void cmdScope_TrigView_Click();
    void cmdWave_Acq_Click() { host_.acquireTestWave(); }
    void cmdHD_Acq1_Click() { host_.acquireTestWaveHD(); }
    void cmdWave_Save_Click() { host_.saveWaveformText(); }
    void cmdAcquireColorRef_Click() { host_.acquireColorRef(); }
    void cmdSpecSettings_Auto_Click() { host_.specSettingsAuto(); }
    void cmdSpecSettings_Refresh_Click();
    void cmdCommSetup_Click();
    void cmdCommHD_Click();
    void cmdDisplayInit_Click();
    void cmdDisplayContrast_Click();
    // Port numbers of the four serial rows into the Hardware read-outs.
    void showPorts(const std::array<int, 4>& ports);

  private:
    // Groups the handlers of one action so that its redraws are made once.
    class Action {
      public:
        explicit Action(TabLogic& t) : t_(t) { ++t_.actionDepth_; }
        ~Action();
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;

      private:
        TabLogic& t_;
    };
    friend class Action;

    // A position for the Info tab's fields (fix false: "No Fix").
    struct Position {
        bool fix = false;
        std::string latitude, longitude;
        float latitudeDec = 0, longitudeDec = 0, altitudeM = 0, altitudeFt = 0;
    };
    void showPosition(const Position& p);

    void onStoreChange(const std::string& section, const std::string& name, int index, const std::string& value);
    void redraw(bool skipCallouts);
    void reloadButterfly();
    void flush();
    void notifyChanged();

    std::string text(const char* name, int index = -1) const;
    void setText(const char* name, const std::string& value, int index = -1);
    bool checked(const char* name, int index = -1) const;
    void setChecked(const char* name, bool on, int index = -1);
    bool selected(const char* name, int index) const;
    void select(const char* name, int index);
    float number(const char* name, int index = -1) const;

    void depthWindowKey(int keyCode);
    void signalKey(int keyCode);
    void calloutKey(int keyCode);
    void applyDepthSource(int index);
    void setLocked(const std::string& name, bool locked);
    std::string browseFolder() const;
    QString browsePattern() const;
    // Lists the Browse folder, and watches it from then on.
    void showBrowseFolder();
    // The lists after the folder's entries changed: selections kept by name, the preview read again.
    void browseFolderChanged();
    // The preview of the file selected, read off the window thread; keepShown: the picture shown
    // stays until the new one is in (the same log's page read again).
    void readPreview(bool keepShown);
    // What the tab looks at, each kind with its own look out: a later look of a kind drops the
    // earlier one's answer.
    enum LookKind { kFolderLook, kPreviewLook, kOpenLook, kLookKinds };
    void startLook(LookKind kind, const std::string& folder, BrowseLooker::Work work,
                   std::function<void(const BrowseLooker::Answer&)> done);
    void lookAnswered(LookKind kind, const std::function<void(const BrowseLooker::Answer&)>& done,
                      const BrowseLooker::Answer& a);
    void lookNotAnswering(LookKind kind);

    core::Settings& settings_;
    fCH& hub_;
    core::Prompter& prompter_;
    core::Desktop& desktop_;
    PanelHost& host_;
    AppState& state_;
    int listener_ = 0;

    int width_ = kWidthExpanded;
    std::array<bool, 2> arrows_{true, false};
    int tabFore_ = kForeExpanded;
    int currentTab_ = 4;
    bool fceVisible_ = false;

    std::array<bool, 5> lampSolid_{};
    std::array<int, 5> lampColour_{kLampGreen, kLampGreen, kLampGreen, kLampGreen, kLampGreen};
    std::array<int, 5> fixLamp_{-1, -1, -1, -1, -1};
    int depthCheckAttempts_ = 0;
    bool depthTypeBusy_ = false;

    std::array<std::string, 2> scaleCPS_, scaleReflect_;
    std::map<std::string, bool> locked_;

    int dir1ListIndex_ = -1;
    int folderSearchPos_ = 1;
    FolderListing listing_;
    std::vector<std::string> subfolders_;
    std::vector<std::string> files_;
    int fileIndex_ = -1;
    QImage preview_;
    BrowseLooker looker_;
    int lookLimitMs_ = kLookLimitMs;
    struct Look {
        int id = 0;          // the look out (0: none)
        std::string folder;  // the folder it looks at
        std::unique_ptr<QTimer> wait;
        bool quiet = false;  // out for the look limit
    };
    std::array<Look, kLookKinds> looks_;
    std::vector<std::string> drives_;
    bool drivesRead_ = false;

    int actionDepth_ = 0;
    bool redrawPending_ = false, redrawFull_ = false, reloadPending_ = false;
};

}  // namespace app

namespace modGUI {

// The fix-quality circles None, GPS, DGPS, 2D and 3D that are filled for a quality and a satellite
// count: the circle of the quality (none for a quality outside 0..4), and with a fix the 3D circle
// for more than 3 satellites or the 2D circle for 1 to 3.
std::array<bool, 5> GPS_FixCircles(int quality, int satellites);

}  // namespace modGUI
