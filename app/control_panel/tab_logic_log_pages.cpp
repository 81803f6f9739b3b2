// What the control panel's Info, GPS and Browse tabs do, and the GPS fix circles.
#include "app/control_panel/tab_logic.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "acquisition/fch.h"
#include "core/ascii_text.h"
#include "core/desktop.h"
#include "core/log_model_services.h"
#include "core/log_record.h"
#include "core/number_text.h"
#include "core/options_file.h"
#include "core/regional.h"
#include "core/version_stamp.h"
#include "instruments/gps/cryn_gps.h"

namespace app {

namespace {

// The four location fields of the Info tab.
constexpr const char* kLatitude = "txtInfo_Latitude";
// These strings serve both as setting names for setText and as keys of locked_, so one spelling
// must serve the text of a field and its lock.
constexpr const char* kLongitude = "txtInfo_Longitude";
constexpr const char* kElevation = "txtInfo_Elevation";
constexpr const char* kCoordSystem = "txtInfo_CoordSystem";

}  // namespace

// ---------------------------------------------------------------- Info and GPS tabs

bool TabLogic::fieldLocked(const std::string& name) const {
    // Looked up with find so that asking never adds an entry; a field that was never locked reads
    // as editable.
    auto it = locked_.find(name);
    return it != locked_.end() && it->second;
}

// Changes the map only. Callers set all the locks they need and then call notifyChanged once, so
// that the window redraws a finished state.
void TabLogic::setLocked(const std::string& name, bool locked) { locked_[name] = locked; }

// Options 0 and 1 lock the position fields and empty the coordinate system, which showPosition
// fills again once there is a fix. The elevation stays editable unless its own check box is on.
// Option 2 unlocks all four fields, whatever that check box says. The texts of latitude, longitude
// and elevation are left as they are in both cases.
void TabLogic::optGPStoInfo_Click(int index) {
    if (index == 0 || index == 1) {
        setLocked(kLatitude, true);
        setLocked(kLongitude, true);
        setLocked(kCoordSystem, true);
        setText(kCoordSystem, "");
        setLocked(kElevation, checked("chk_GPS_AutoElevation"));
    } else if (index == 2) {
        for (const char* n : {kLatitude, kLongitude, kElevation, kCoordSystem}) setLocked(n, false);
    }
    notifyChanged();
}

void TabLogic::chk_GPS_AutoElevation_Click() {
    setLocked(kElevation, checked("chk_GPS_AutoElevation"));
    notifyChanged();
}

void TabLogic::cmdTransferGPS_Click() {
    core::SystemLogClock clock;
    // Fills the log data from the receiver's read-out. The call after it reads the receiver again
    // for the Info fields; it does not read back what was stored here.
    hub_.cData().GPS_Fill(hub_.gpsReadout(), clock);
    GPS_TransferToHeader();
}

void TabLogic::cmdGPS_Clip_Click() {
    const bool dm = selected("optGPS_Clip", 0);
    // Longitude comes first, then a tab, then latitude. The texts are those of the read-outs, so
    // the clipboard gets the position as GPS_ShowStatus last wrote it, not a fresh reading.
    const std::string clip = dm ? text("txtGPS_Longitude") + "\t" + text("txtGPS_Latitude")
                                : text("txtGPS_LongitudeDec") + "\t" + text("txtGPS_LatitudeDec");
    desktop_.setClipboardText(clip);
}

void TabLogic::chkGPS_Filename_Click() {
    // Only switching the box off acts here; switching it on leaves the host untouched.
    if (!checked("chkGPS_Filename")) host_.clearKeepLastTitle();
}

void TabLogic::chkGPS_Log_Click() { host_.setGpsLog(checked("chkGPS_Log")); }

// Copies from the "St" fields that InfoPanel_Show fills, so it offers the log shown there.
// Latitude, longitude and elevation are not copied.
void TabLogic::cmdTransferInfo_Click() {
    setText("txtInfo_SiteName", text("txtInfo_SiteNameSt"));
    setText("txtInfo_ClientName", text("txtInfo_ClientNameSt"));
    setText("txtInfo_JobNumber", text("txtInfo_JobNumberSt"));
    setText("txtInfo_Operator", text("txtInfo_OperatorSt"));
    setText("txtInfo_LogNotes", text("txtInfo_LogNotesSt"));
    // Typed by hand: the stored log's coordinate system goes with its position.
    if (selected("optGPStoInfo", 2)) setText(kCoordSystem, text("txtInfo_CoordSystemSt"));
}

void TabLogic::InfoPanel_Show() {
    auto& d = hub_.cData();
    const core::DateTime& t = d.Time_Start();
    // Sixteen characters hold either text with its terminator: a date such as 2000-03-07 takes ten
    // and a time such as 09:05:03 takes eight.
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    setText("txtInfo_SiteNameSt", d.Site());
    setText("txtInfo_AcquireDateSt", date);
    setText("txtInfo_AcquireTimeSt", time);
    setText("txtInfo_ClientNameSt", d.Client());
    setText("txtInfo_JobNumberSt", d.JobNumber());
    setText("txtInfo_RYNUnitSt", d.RYN_Unit());
    setText("txtInfo_OperatorSt", d.Operator());
    setText("txtInfo_LatitudeSt", d.Latitude());
    setText("txtInfo_LongitudeSt", d.Longitude());
    setText("txtInfo_CoordSystemSt", d.CoordSystem());
    // The log gives its altitude in both units; gMetric picks metres or feet at the moment of the
    // call, so a later change of units shows only after another call.
    setText("txtInfo_ElevationSt", core::regional::formatGeneral(hub_.modes.gMetric ? d.Altitude_M() : d.Altitude_Ft()));
    setText("txtInfo_LogNotesSt", d.Note());
    // A version that cannot be decoded leaves the bare "v".
    setText("lblInfo_VersionSt", "v" + core::MyVersion_Decode(d.Version()).value_or(""));
}

void TabLogic::GPS_ShowStatus() {
    auto& g = hub_.cGPS();
    const bool metric = hub_.modes.gMetric;
    fixLamp_ = {-1, -1, -1, -1, -1};
    // Written whether or not the receiver's port is open: without one the panel shows the zero
    // position and the None circle, which is what the receiver reports before its first fix.
    setText("txtGPS_UTC", g.UTC());
    // Until a first valid date the elapsed field keeps the text it had. A date later than the
    // computer's clock counts as age zero, so no negative time appears.
    if (g.DateOfLast().isValid()) {
        const qint64 age = std::max<qint64>(0, g.DateOfLast().secsTo(QDateTime::currentDateTime()));
        char buf[32];
        // Hours are not wrapped at a day: 3725 seconds give 01:02:05 and 90000 seconds give
        // 25:00:00.
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(age / 3600),
                      static_cast<long long>(age / 60 % 60), static_cast<long long>(age % 60));
        setText("txtGPS_TimeElapsed", buf);
    }
    setText("txtGPS_NumSats", std::to_string(g.Satellites()));
    setText("txtGPS_HDOP", core::regional::formatGeneral(g.HDOP()));
    setText("txtGPS_DGPSAge", core::regional::formatGeneral(g.DGPS_Age()));
    setText("txtGPS_BaseStationID", g.BaseStationID());
    setText("txtGPS_Alt", core::regional::formatGeneral(metric ? g.Altitude_M() : g.Altitude_Ft()));
    setText("txtGPS_Geoidal", core::regional::formatGeneral(metric ? g.Geoidal_M() : g.Geoidal_Ft()));
    setText("txtGPS_Latitude", g.Latitude());
    setText("txtGPS_Longitude", g.Longitude());
    setText("txtGPS_LatitudeDec", core::regional::formatGeneral(g.Latitude_Dec()));
    setText("txtGPS_LongitudeDec", core::regional::formatGeneral(g.Longitude_Dec()));
    // The position in UTM on every call, with or without a fix (no fix converts the zero position).
    float east = 0, north = 0;
    int16_t zone = 0;
    bool northern = true;
    cRYN_GPS::LL_UTM(g.Latitude_Dec(), g.Longitude_Dec(), east, north, zone, northern);
    setText("txtGPS_East", core::regional::formatNumber(east, "#0.0"));
    setText("txtGPS_North", core::regional::formatNumber(north, "#0.0"));
    setText("txtGPS_Zone", std::to_string(zone));
    setText("txtGPS_NS", northern ? "N" : "S");
    setText("txtGPS_NMEA", g.Text_Raw());
    // In the order of the circles None, GPS, DGPS, 2D and 3D, which is also the index order of
    // GPS_FixCircles and fixLamp_; the three must stay in step. Quality 1 with 7 satellites fills
    // circle 1 yellow and circle 4 green, and the rest become -1.
    static constexpr std::array<int, 5> kFixColour{kLampRed, kLampYellow, kLampGreen, kLampYellow, kLampGreen};
    const std::array<bool, 5> filled = modGUI::GPS_FixCircles(g.QualityIndicator(), g.Satellites());
    for (size_t i = 0; i < 5; ++i) fixLamp_[i] = filled[i] ? kFixColour[i] : -1;
    notifyChanged();
}

void TabLogic::GPS_TransferToHeader() {
    auto& g = hub_.cGPS();
    // The braces fill Position by member order: fix, both texts, both decimals, then metres before
    // feet. Neighbouring members share a type, so a swapped pair would still compile. A live fix
    // needs a good receiver status as well as a quality other than 0.
    showPosition({g.StatusOK() && g.QualityIndicator() != 0, g.Latitude(), g.Longitude(), g.Latitude_Dec(),
                  g.Longitude_Dec(), g.Altitude_M(), g.Altitude_Ft()});
}

void TabLogic::GPS_TransferToHeader(const core::cRYN_Data& header) {
    // A header has only its stored quality to go by, so a quality other than 0 alone counts as a
    // fix.
    showPosition({header.QualityIndicator() != 0, header.Latitude(), header.Longitude(), header.Latitude_Dec(),
                  header.Longitude_Dec(), header.Altitude_M(), header.Altitude_Ft()});
}

// Common end of both GPS_TransferToHeader overloads. The elevation is written only while the
// automatic elevation box is on, with or without a fix, so a value typed by hand survives a
// transfer.
void TabLogic::showPosition(const Position& p) {
    const bool elevation = checked("chk_GPS_AutoElevation");
    if (p.fix) {
        // The clipboard format option also decides the form here: the receiver's own text for
        // option 0, otherwise decimal degrees with five decimals, so 38.5 is written with the
        // decimals 50000.
        if (selected("optGPS_Clip", 0)) {
            setText(kLatitude, p.latitude);
            setText(kLongitude, p.longitude);
        } else {
            setText(kLatitude, core::regional::formatNumber(p.latitudeDec, "#0.00000"));
            setText(kLongitude, core::regional::formatNumber(p.longitudeDec, "#0.00000"));
        }
        setText(kCoordSystem, "WGS-84");
        if (elevation) setText(kElevation, core::regional::formatGeneral(hub_.modes.gMetric ? p.altitudeM : p.altitudeFt));
    } else {
        setText(kLatitude, "No Fix");
        setText(kLongitude, "No Fix");
        setText(kCoordSystem, "");
        if (elevation) setText(kElevation, "");
    }
}

// ---------------------------------------------------------------- Browse tab

void TabLogic::setLookLimit(int ms) {
    // Applies to looks started from now on; a wait timer already running keeps the limit it was
    // started with.
    lookLimitMs_ = ms;
    listing_.setLookLimit(ms);
}

std::string TabLogic::notAnsweringText(const std::string& folder) {
    return "The folder " + folder + " is not answering.";
}

// Each kind has one slot in looks_, and a new look takes it over. The work runs off the window
// thread, so it must carry copies of what it needs and not touch this object or the settings; the
// done function is the place for that.
void TabLogic::startLook(LookKind kind, const std::string& folder, BrowseLooker::Work work,
                         std::function<void(const BrowseLooker::Answer&)> done) {
    Look& look = looks_[static_cast<size_t>(kind)];
    looker_.drop(look.id);  // the selection moved on: the earlier answer is not shown
    look.folder = folder;
    look.quiet = false;
    // lookAnswered compares the answer's id with the one stored here, which is how an answer to a
    // replaced look is recognised.
    look.id = looker_.look(std::move(work), [this, kind, done = std::move(done)](const BrowseLooker::Answer& a) {
        lookAnswered(kind, done, a);
    });
    look.wait->start(lookLimitMs_);
}

void TabLogic::lookAnswered(LookKind kind, const std::function<void(const BrowseLooker::Answer&)>& done,
                            const BrowseLooker::Answer& a) {
    Look& look = looks_[static_cast<size_t>(kind)];
    // A later look has taken the slot, or it was emptied by a folder change or a cleared
    // selection. Nothing may be touched, since the timer and the notice now belong to another
    // look.
    if (a.id != look.id) return;
    // The slot is freed before done runs; clearing it afterwards would wipe the id of a look of
    // the same kind started from inside done.
    look.id = 0;
    look.wait->stop();
    // With a limit of 5 seconds, a preview that answers after 7 takes back its notice and is
    // shown. An opening that answers after 7 also takes back its notice, but its done is skipped
    // and no log opens.
    const bool wasQuiet = std::exchange(look.quiet, false);
    if (a.err != 0) {
        // No look is out now, so this notice stays until the next look of this kind, or for a
        // preview until the folder changes or the selection is cleared.
        look.quiet = true;  // too many looks held: not looked at, told as not answering
    } else if (!(wasQuiet && kind == kOpenLook)) {
        // An opening told as not answering is given up: the operator has been told, and may have
        // moved on meanwhile.
        done(a);
    }
    notifyChanged();
}

// Keeps the id, so the look is still out and its late answer still reaches lookAnswered. With id 0
// the answer is already in and there is nothing to tell.
void TabLogic::lookNotAnswering(LookKind kind) {
    Look& look = looks_[static_cast<size_t>(kind)];
    if (look.id == 0) return;
    look.quiet = true;
    notifyChanged();
}

std::string TabLogic::browseNotice() const {
    // The order is the priority when several looks are quiet: folder, opening, preview. A quiet
    // preview therefore shows its folder as not answering rather than as still being read.
    for (const auto kind : {kFolderLook, kOpenLook, kPreviewLook}) {
        const Look& look = looks_[static_cast<size_t>(kind)];
        if (look.quiet) return notAnsweringText(look.folder);
    }
    if (listing_.shown() && !listing_.answering()) return notAnsweringText(listing_.folder());
    if (looks_[kPreviewLook].id != 0) return kReading;
    return {};
}

bool TabLogic::browseLooking() const {
    // A look already told as not answering still counts, as its id is kept. The folder listing is
    // not included; browseSettled tells about that.
    return std::any_of(looks_.begin(), looks_.end(), [](const Look& l) { return l.id != 0; });
}

std::string TabLogic::browseFolder() const {
    const std::string dir = text("Dir1");
    // With an empty folder box the tab works on the process's current directory, so callers need
    // no case for an empty folder.
    return dir.empty() ? QDir::currentPath().toStdString() : dir;
}

void TabLogic::drvList_Change(const std::string& drive) {
    // A drive that cannot be read: back to the root of the drive the list was on.
    const std::string folder = browseFolder();
    startLook(
        kFolderLook, drive,
        [drive, folder](BrowseLooker::Answer& a) {
            a.yes = BrowseLooker::readableFolder(drive);
            if (!a.yes) a.text = BrowseLooker::volumeRoot(folder);
        },
        [this, drive](const BrowseLooker::Answer& a) {
            // Groups what the settings changes below set off, so that their redraws are made once
            // when this function ends.
            Action action(*this);
            if (a.yes) {
                setText("Dir1", drive);
            } else {
                setText("Dir1", a.text);
                setText("drvList", a.text);
            }
        });
    notifyChanged();
}

void TabLogic::dir1Up() {
    const std::string folder = browseFolder();
    // Works on the text alone: "/data/logs" with "/.." added cleans to "/data". Where the result
    // is the same folder, nothing is stored.
    const std::string parent = QDir::cleanPath(QString::fromStdString(folder) + "/..").toStdString();
    if (!parent.empty() && parent != folder) setText("Dir1", parent);
}

QString TabLogic::browsePattern() const {
    // The filter may match anywhere before the ending: "MW" gives "*MW*.raw.bin", and an empty
    // filter lets every name with that ending through.
    return "*" + QString::fromStdString(text("txtBrowse_Filter")) + "*.raw.bin";
}

// Refreshes subfolders_ but not files_, which Dir1_Change and browseFolderChanged take over
// themselves along with the file selection.
void TabLogic::showBrowseFolder() {
    listing_.show(browseFolder(), browsePattern());
    subfolders_ = listing_.subfolders();
}

// Starts the lists afresh, so both selections are lost even when the folder is the same, as with
// FileList_Refresh. Entries that change later come through browseFolderChanged, which keeps the
// selections.
void TabLogic::Dir1_Change() {
    showBrowseFolder();
    files_ = listing_.files();
    fileIndex_ = -1;
    dir1ListIndex_ = -1;
    // No log is selected in the folder shown: the page of one of the folder left goes, and its
    // preview's answer is not wanted any more.
    looker_.drop(std::exchange(looks_[kPreviewLook].id, 0));
    // Dropping the look does not end its wait, and a notice left standing would still name the old
    // folder. Folder looks and openings are left to finish.
    looks_[kPreviewLook].wait->stop();
    looks_[kPreviewLook].quiet = false;
    preview_ = QImage();
    setText("lblBrowse_Count", std::to_string(files_.size()));
    notifyChanged();
}

void TabLogic::browseFolderChanged() {
    // Gives an empty name for an index outside the list. The check is needed because
    // setDir1ListIndex stores whatever index it is given.
    const auto at = [](const std::vector<std::string>& list, int index) {
        return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)]
                                                                   : std::string();
    };
    const auto find = [](const std::vector<std::string>& list, const std::string& item) {
        const auto it = std::find(list.begin(), list.end(), item);
        return item.empty() || it == list.end() ? -1 : static_cast<int>(it - list.begin());
    };
    // Both names must be read before the lists are replaced, since the indexes refer to the old
    // lists. If a new file sorts in ahead of the log selected at index 2, the log is found again
    // at index 3.
    const std::string folder = at(subfolders_, dir1ListIndex_);
    const std::string file = at(files_, fileIndex_);
    subfolders_ = listing_.subfolders();
    files_ = listing_.files();
    dir1ListIndex_ = find(subfolders_, folder);
    setText("lblBrowse_Count", std::to_string(files_.size()));
    // The log selected stays selected and its preview is read again (a page of it may have been
    // kept); one removed takes its preview with it.
    if (!file.empty()) {
        fileIndex_ = find(files_, file);
        // For a log still listed the picture stays until the new one is in. For one removed the
        // index is -1, and readPreview clears the picture. It notifies by itself, which is why
        // only the other branch does so here.
        readPreview(fileIndex_ >= 0);
    } else {
        fileIndex_ = -1;
        notifyChanged();
    }
}

// The reference is to the member itself, whose contents change with the next listing. Callers that
// go on to change the folder should take a copy.
const std::vector<std::string>& TabLogic::subfolders() {
    // The folder box may name a folder not listed yet (the current folder at the start).
    if (!listing_.shown() || listing_.folder() != browseFolder()) showBrowseFolder();
    return subfolders_;
}

void TabLogic::setDir1ListIndex(int index) {
    dir1ListIndex_ = index;
    notifyChanged();
}

void TabLogic::Dir1_KeyDown(int keyCode) {
    if (keyCode != kKeyEnter) return;
    // A copy, so the path handed to setText stays valid even if storing Dir1 replaces subfolders_.
    const auto folders = subfolders();
    if (dir1ListIndex_ >= 0 && dir1ListIndex_ < static_cast<int>(folders.size()))
        setText("Dir1", folders[static_cast<size_t>(dir1ListIndex_)]);
}

// Finds the next subfolder whose own name, without its path, contains the search text, ignoring
// case. Positions count from 1 while dir1ListIndex_ counts from 0. An empty search text matches
// every folder, so repeated clicks step through the list.
void TabLogic::cmdBrowseNext_Click() {
    const std::string s = core::asciiUpper(text("txtBrowse_FilterFolder"));
    const auto folders = subfolders();
    const int count = static_cast<int>(folders.size());
    // The position is past the end after a match on the last folder, or when the list has become
    // shorter since the last search.
    if (folderSearchPos_ > count) folderSearchPos_ = 1;
    auto matches = [&](int k) {
        const std::string& path = folders[static_cast<size_t>(k - 1)];
        const auto slash = path.find_last_of("/\\");
        return core::asciiUpper(slash == std::string::npos ? path : path.substr(slash + 1)).find(s) !=
               std::string::npos;
    };
    int found = 0;
    // Searches from the position to the end, then once more from the top. With matches at 2 and 4
    // of five folders and the position at 3, this click finds 4 and moves the position to 5; the
    // next finds nothing at 5, wraps round and finds 2.
    for (int k = folderSearchPos_; k <= count && found == 0; ++k)
        if (matches(k)) found = k;
    for (int k = 1; k <= count && found == 0; ++k)
        if (matches(k)) found = k;
    if (found == 0) {
        // Without a match the highlight stays where it was and the next search begins at the top.
        folderSearchPos_ = 1;
        return;
    }
    dir1ListIndex_ = found - 1;
    folderSearchPos_ = found + 1;
    notifyChanged();
}

void TabLogic::FilList_Click(int index) {
    // An index outside the list counts as no selection, which makes readPreview clear the picture.
    fileIndex_ = (index >= 0 && index < static_cast<int>(files_.size())) ? index : -1;
    readPreview(false);
}

void TabLogic::readPreview(bool keepShown) {
    Look& look = looks_[kPreviewLook];
    if (fileIndex_ < 0) {
        // With no file selected, the look, its timer and its notice go together, so that no late
        // answer brings a picture back.
        looker_.drop(std::exchange(look.id, 0));
        look.wait->stop();
        look.quiet = false;
        preview_ = QImage();
        notifyChanged();
        return;
    }
    if (!keepShown) preview_ = QImage();
    const std::string folder = browseFolder();
    // Folder and name are copied for the work, because files_ may be replaced on the window thread
    // while the file is being read.
    const std::string name = files_[static_cast<size_t>(fileIndex_)];
    startLook(
        kPreviewLook, folder,
        [folder, name](BrowseLooker::Answer& a) { a.image = BrowseLooker::pageImage(folder, name); },
        [this](const BrowseLooker::Answer& a) { preview_ = a.image; });
    // Lets the window show the reading notice and, unless the old picture is kept, the empty
    // preview. The picture itself is announced by lookAnswered.
    notifyChanged();
}

void TabLogic::FilList_DblClick() {
    if (fileIndex_ < 0) return;
    const std::string folder = browseFolder();
    const std::string full = folder + "/" + files_[static_cast<size_t>(fileIndex_)];
    // Taken at the time of the double-click, so a change of mode while the disk is being asked
    // does not alter which loader is used.
    const bool colour = hub_.modes.gColorMode;
    startLook(
        kOpenLook, folder,
        [full](BrowseLooker::Answer& a) { a.yes = QFileInfo::exists(QString::fromStdString(full)); },
        [this, folder, full, colour](const BrowseLooker::Answer& a) {
            if (!a.yes) return;
            // Set before the loaders below are called, so it is already true while they run.
            state_.gLoadedFromBrowse = true;
            // Both endings are 11 characters long. "MW1.lif.raw.bin" yields "LIF.RAW.BIN", which
            // loads outside colour mode; in colour mode only "CLR.RAW.BIN" loads. A log of the
            // other kind is not loaded, though its folder still becomes the initial one.
            const std::string ending =
                core::asciiUpper(full.size() >= 11 ? full.substr(full.size() - 11) : full);
            if (ending == "LIF.RAW.BIN" && !colour) host_.loadRawLog(full);
            else if (ending == "CLR.RAW.BIN" && colour) host_.loadRawLogColor(full);
            host_.setInitDir(folder);
        });
}

void TabLogic::FilList_KeyDown(int keyCode) {
    if (keyCode == kKeyEnter) FilList_DblClick();
}

void TabLogic::txtBrowse_File_KeyUp(int keyCode) {
    if (keyCode != kKeyEnter) return;
    const std::string path = text("txtBrowse_File");
    // The length is tested first because substr throws when its start lies past the end, as it
    // would for a two-character text. Whatever does not end in "bin", in any case, is taken as a
    // folder.
    if (path.size() >= 3 && core::asciiUpper(path.substr(path.size() - 3)) == "BIN")
        host_.loadRawLog(path);
    else FileBrowser_SetFolder(path);
}

void TabLogic::cmdOpenExplorer_Click() {
    const std::string path = text("txtBrowse_File");
    if (path.empty()) return;
    // Shares the opening slot with FilList_DblClick, so the later of the two drops the earlier,
    // and one told as not answering opens nothing when it answers at last.
    startLook(
        kOpenLook, path,
        [path](BrowseLooker::Answer& a) { a.yes = QFileInfo::exists(QString::fromStdString(path)); },
        [this, path](const BrowseLooker::Answer& a) {
            if (a.yes) desktop_.openFolder(path);
        });
}

void TabLogic::txtBrowse_Filter_DblClick() { setText("txtBrowse_Filter", ""); }

void TabLogic::FileBrowser_SetFolder(const std::string& folder) {
    std::string f = folder;
    // Removes one trailing separator, so "/data/logs/" becomes "/data/logs"; a lone "/" is kept,
    // as nothing would be left of it.
    if (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    if (f.empty()) return;
    // The drive entry of the folder's first character; a folder that does not exist then leaves the
    // folder list where it was, without a message.
    setText("drvList", modIni::DriveOf(f));
    // Uses the same slot as drvList_Change, so the one started last decides the folder. Dir1 is
    // stored only once the folder is known to exist, while the drive entry above changes at once.
    startLook(
        kFolderLook, f,
        [f](BrowseLooker::Answer& a) { a.yes = QFileInfo(QString::fromStdString(f)).isDir(); },
        [this, f](const BrowseLooker::Answer& a) {
            if (!a.yes) return;
            Action action(*this);
            setText("Dir1", f);
            host_.setBrowseFolder(f);
        });
}

void TabLogic::FileBrowser_ShowFile(const std::string& path) {
    // Cuts at the last separator or colon: "/data/logs/a.raw.bin" gives "/data/logs". A bare file
    // name gives an empty folder, which empties the box and leaves the folder list alone.
    const auto cut = path.find_last_of("/\\:");
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
    setText("txtBrowse_File", folder);
    // Must follow the change of text, since the caret is to go to the end of the new text.
    if (windows.browseFileShown) windows.browseFileShown();
    FileBrowser_SetFolder(folder);
}

}  // namespace app

namespace modGUI {

// Quality 0 fills only None. Quality 2 with 3 satellites fills DGPS and 2D. Quality 5 with 7
// satellites has no circle of its own and fills only 3D. With a fix but no satellites counted,
// only the circle of the quality is filled.
std::array<bool, 5> GPS_FixCircles(int quality, int satellites) {
    std::array<bool, 5> filled{};
    if (quality >= 0 && quality <= 4) filled[static_cast<size_t>(quality)] = true;
    if (quality != 0) {
        if (satellites > 3)
            filled[4] = true;
        else if (satellites >= 1)
            filled[3] = true;
    }
    return filled;
}

}  // namespace modGUI
