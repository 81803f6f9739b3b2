/*
 * Links the window's controls, kept as text in the settings store, to the boring set and the CSV
 * writer. The constructor declares the controls, after which the stored section can be restored
 * over their defaults. Loading logs or a project fills the shared boring set; the displayed list
 * is then rebuilt from that set and one boring is copied into the edit boxes. A run converts the
 * controls into a SlabOptions value, hands it to the exporter with the set, and saves a project
 * once the export is complete. List and selection are a view of the set, so a change to the set
 * has to be followed by a refill or a new selection.
 */
#include "analysis/slab3d/slab3d_logic.h"
#include "core/ascii_text.h"

#include "analysis/slab3d/slab_project.h"
#include "core/control_declarer.h"
#include "core/file_pick.h"
#include "core/file_system.h"
#include "core/ini_file.h"
#include "core/number_text.h"
#include "core/options_file.h"
#include "core/prompter.h"
#include "core/settings.h"

namespace slab3d {
namespace {

constexpr const char* kSection = k3DslabSection;

// Option buttons are stored as the words "True" and "False", one entry per button, unlike the
// check boxes, which are declared as "0" or "1" and read through checked(). The comparison is
// exact, so any other text counts as not selected.
bool opt(const core::Settings& s, const char* name, int i) { return s.text(kSection, name, i) == "True"; }

}  // namespace

// The names are the keys that the conversions below and the window's methods look up, so a renamed
// control must change in each of those places. The defaults mirror the initial values of
// SlabOptions and ImportColumns, for example 10 for the signal column and 0.2 for the averaging
// interval; keep both sides in step.
void declare3DslabControls(core::Settings& s) {
    core::ControlDeclarer d(s, kSection);
    d.one("txtPath", "");
    d.options("optDataType", 3, 0);
    d.one("txtMipCol", "10");
    d.array("txtImportCol", {"1", "2", "3", "4", "5"});
    d.one("chkImportHeader", "1");
    d.one("txtBoringID", "");
    d.one("txtEasting", "");
    d.one("txtNorthing", "");
    d.one("txtElevation_Boring", "");
    d.one("txtStartDepth_Boring", "");
    d.one("txtStartDepth_Site", "0");
    d.one("chkDensity_Filter", "0");
    d.one("txtDensity_Threshold", "10");
    d.one("txtDensity_Min", "1");
    d.one("txtDensity_Pad", "3");
    d.one("chkDensity_SetZero", "0");
    d.one("chkAverage", "0");
    d.one("txtAverage_Interval", "0.2");
    d.one("chkSpikeFilter", "0");
    d.one("chkCapSig", "0");
    d.one("txtCapSig", "1000");
    d.options("optCap", 2, 0);
    d.one("chkBinary", "0");
    d.array("txtBinary", {"5", "0", "100"});
    d.one("chkDepthRange", "0");
    d.array("txtDepthRange", {"0", "20"});
    d.one("chkExtendDepth", "0");
    d.one("txtExtendDepth", "50");
    d.one("chkTimeSeries", "0");
    d.one("chkTimeScript", "0");
    d.array("txtScript", {"", "", ""});
    d.one("txtScript_Start", "4");
    d.one("txtOutput_Path", "");
    d.one("chkREzero", "1");
    d.one("chkSlideshow", "1");
    d.one("lblLineCount", "0");
    d.one("chkFilename", "1");
    d.one("chkSaveProject", "0");
    d.one("txtOutput_Filename", "");
    d.one("txtElevation_Site", "0");
    d.one("txtSymbol", "1");
    d.array("chkOutput", {"1"});
    d.one("chkOutputQuotes", "1");
}

// Numeric boxes are passed on as text, since SlabOptions holds them that way; parsing is left to
// the code that uses them. The time series box and the site boxes are not part of the result: Run
// reads the former itself.
slab3d::SlabOptions slabOptionsFrom(const core::Settings& s) {
    slab3d::SlabOptions o;
    // Three separate buttons become one number, tested from the highest down: button 2 wins over
    // button 1, and with neither set the type is 0. A store in which no button is "True" therefore
    // still gives a valid type.
    o.dataType = opt(s, "optDataType", 2) ? 2 : opt(s, "optDataType", 1) ? 1 : 0;
    o.mipCol = s.text(kSection, "txtMipCol");
    o.capOn = s.checked(kSection, "chkCapSig");
    o.cap = s.text(kSection, "txtCapSig");
    o.capPost = opt(s, "optCap", 1);
    o.spikeFilter = s.checked(kSection, "chkSpikeFilter");
    o.binaryOn = s.checked(kSection, "chkBinary");
    for (int i = 0; i < 3; ++i) o.binary[i] = s.text(kSection, "txtBinary", i);
    o.depthRangeOn = s.checked(kSection, "chkDepthRange");
    for (int i = 0; i < 2; ++i) o.depthRange[i] = s.text(kSection, "txtDepthRange", i);
    o.reZero = s.checked(kSection, "chkREzero");
    o.extendOn = s.checked(kSection, "chkExtendDepth");
    o.extendDepth = s.text(kSection, "txtExtendDepth");
    o.densityFilter = s.checked(kSection, "chkDensity_Filter");
    o.densityThreshold = s.text(kSection, "txtDensity_Threshold");
    o.densityMin = s.text(kSection, "txtDensity_Min");
    o.densityPad = s.text(kSection, "txtDensity_Pad");
    o.densitySetZero = s.checked(kSection, "chkDensity_SetZero");
    o.average = s.checked(kSection, "chkAverage");
    o.averageInterval = s.text(kSection, "txtAverage_Interval");
    o.filenamePrompt = s.checked(kSection, "chkFilename");
    o.outputFilename = s.text(kSection, "txtOutput_Filename");
    o.outputPath = s.text(kSection, "txtOutput_Path");
    o.timeScript = s.checked(kSection, "chkTimeScript");
    for (int i = 0; i < 3; ++i) o.script[i] = s.text(kSection, "txtScript", i);
    o.scriptStart = s.text(kSection, "txtScript_Start");
    return o;
}

// Counterpart of slabOptionsFrom, but not a full mirror: the file name prompt, the time script
// box, the script texts and the script start are left as the controls have them.
void storeSlabOptions(core::Settings& s, const slab3d::SlabOptions& o) {
    // Writes all three buttons so that exactly one is "True" for a type of 0 to 2; type 1 gives
    // False, True, False. Setting just the chosen one would leave the earlier choice selected as
    // well.
    for (int i = 0; i < 3; ++i) s.setText(kSection, "optDataType", i, o.dataType == i ? "True" : "False");
    s.setText(kSection, "txtMipCol", o.mipCol);
    s.setChecked(kSection, "chkCapSig", o.capOn);
    s.setText(kSection, "txtCapSig", o.cap);
    // One flag drives both buttons of the pair, which keeps them opposite. Reading back looks at
    // button 1 alone.
    s.setText(kSection, "optCap", 0, o.capPost ? "False" : "True");
    s.setText(kSection, "optCap", 1, o.capPost ? "True" : "False");
    s.setChecked(kSection, "chkSpikeFilter", o.spikeFilter);
    s.setChecked(kSection, "chkBinary", o.binaryOn);
    for (int i = 0; i < 3; ++i) s.setText(kSection, "txtBinary", i, o.binary[i]);
    s.setChecked(kSection, "chkDepthRange", o.depthRangeOn);
    for (int i = 0; i < 2; ++i) s.setText(kSection, "txtDepthRange", i, o.depthRange[i]);
    s.setChecked(kSection, "chkREzero", o.reZero);
    s.setChecked(kSection, "chkExtendDepth", o.extendOn);
    s.setText(kSection, "txtExtendDepth", o.extendDepth);
    s.setChecked(kSection, "chkDensity_Filter", o.densityFilter);
    s.setText(kSection, "txtDensity_Threshold", o.densityThreshold);
    s.setText(kSection, "txtDensity_Min", o.densityMin);
    s.setText(kSection, "txtDensity_Pad", o.densityPad);
    s.setChecked(kSection, "chkDensity_SetZero", o.densitySetZero);
    s.setChecked(kSection, "chkAverage", o.average);
    s.setText(kSection, "txtAverage_Interval", o.averageInterval);
    s.setText(kSection, "txtOutput_Filename", o.outputFilename);
    s.setText(kSection, "txtOutput_Path", o.outputPath);
}


void AddFilter(std::string& filter, const std::string& description, const std::string& pattern) {
    // The bar separates filter entries and also splits each entry into label and pattern. Adding
    // "MIP Files" with "*.mip" to an empty filter gives "MIP Files (*.mip)|*.mip"; a further entry
    // needs the leading bar to stay a pair of its own.
    if (!filter.empty()) filter += "|";
    filter += description + " (" + pattern + ")|" + pattern;
}

Slab3DLogic::Slab3DLogic(core::Prompter& prompter, core::Settings& settings, core::cInifile& optionsIni,
                         slab3d::BoringSet& set)
    : prompter_(prompter), settings_(settings), optionsIni_(optionsIni), set_(set) {
    // Declared here so that the controls and their defaults exist before any other method reads or
    // restores them.
    declare3DslabControls(settings_);
}

void Slab3DLogic::changed() const {
    // The callback is optional, and calling an empty std::function would throw.
    if (onListChanged) onListChanged();
}

void Slab3DLogic::message(const std::string& text) const {
    prompter_.info(text, "RYN", core::MessageIcon::Exclamation);
}

void Slab3DLogic::Load3DSlabSettings() {
    // The stored section has to come first: the lines that follow overwrite some of what it
    // restored, and in the other order old values would come back.
    modIni::LoadFormControls(optionsIni_, settings_, kSection);
    for (int i = 0; i < 3; ++i) settings_.setText(kSection, "txtScript", i, "");
    for (const char* box : {"txtBoringID", "txtStartDepth_Boring", "txtPath", "txtEasting", "txtNorthing",
                            "txtElevation_Boring", "txtOutput_Path"})
        settings_.setText(kSection, box, "");
    settings_.setText(kSection, "lblLineCount", "0");
    // The data type does not carry over from the last session: the first button is selected
    // whatever was stored. The name prompt below is likewise switched on again.
    for (int i = 0; i < 3; ++i) settings_.setText(kSection, "optDataType", i, i == 0 ? "True" : "False");
    settings_.setChecked(kSection, "chkSaveProject", false);
    settings_.setChecked(kSection, "chkFilename", true);
    settings_.setText(kSection, "chkOutput", 0, "1");
    // Emptying the start-depth box is not typing: the kept boring set stays as
    // it is. The restored site start depth is the one the next run uses.
    set_.gSlabSiteStartDepth = core::leadingNumber(settings_.text(kSection, "txtStartDepth_Site"));
}

void Slab3DLogic::Save3DSlabSettings() {
    if (saved_) return;
    // Marked before the write is tried, so a failed save is reported once and a second call
    // neither writes nor shows the message again.
    saved_ = true;
    if (modIni::SaveFormControls(optionsIni_, settings_, kSection)) return;
    const std::string why =
        optionsIni_.LastError().empty() ? std::string("the file could not be written") : optionsIni_.LastError();
    message("The 3-D export settings could not be saved:\r\n" + optionsIni_.path() + "\r\n(" + why +
            ").\r\nThe window opens with its earlier settings next time.");
}

void Slab3DLogic::ClearList() {
    list_.clear();
    selected_ = -1;
    settings_.setText(kSection, "txtPath", "");
    changed();
}

// Leaves no boring selected, because an index into the earlier list may mean another boring now.
// Callers that want one shown call Select afterwards.
void Slab3DLogic::FillList() {
    list_.clear();
    selected_ = -1;
    settings_.setText(kSection, "txtPath", set_.folder());
    // Entry 0 of gSlabFiles is the data folder, so boring b is at b + 1: with two borings the
    // vector has three entries and the list takes entries 1 and 2.
    for (int b = 0; b < set_.count(); ++b) list_.push_back(set_.gSlabFiles[static_cast<std::size_t>(b) + 1]);
    changed();
}

// The range check makes Select(0) harmless on an empty set, and Select(-1) does nothing when no
// boring is selected. The coordinate, elevation, start depth and ID vectors are indexed by boring
// without the folder offset of gSlabFiles, so each must hold count() entries.
void Slab3DLogic::Select(int index) {
    if (index < 0 || index >= set_.count()) return;
    selected_ = index;
    const auto i = static_cast<std::size_t>(index);
    settings_.setText(kSection, "txtEasting", core::formatGeneral(set_.gSlabEasting[i]));
    settings_.setText(kSection, "txtNorthing", core::formatGeneral(set_.gSlabNorthing[i]));
    settings_.setText(kSection, "txtElevation_Boring", core::formatGeneral(set_.gSlabElevation[i]));
    settings_.setText(kSection, "txtStartDepth_Boring", core::formatGeneral(set_.gSlabStartDepth[i]));
    settings_.setText(kSection, "txtBoringID", set_.gSlabBoringIDs[i]);
    changed();
}

// Writes straight into the set, so the next run uses the typed depth without a separate
// confirmation.
void Slab3DLogic::StartDepthBoringTyped(const std::string& text) {
    if (selected_ < 0 || selected_ >= set_.count()) return;
    set_.gSlabStartDepth[static_cast<std::size_t>(selected_)] = core::leadingNumber(text);
}

void Slab3DLogic::StartDepthSiteTyped(const std::string& text) { set_.gSlabSiteStartDepth = core::leadingNumber(text); }

bool Slab3DLogic::LoadLogs() {
    // The question is asked only when the list shows borings, and a refusal leaves before anything
    // is changed.
    if (!list_.empty() && !prompter_.okCancel("Warning, this will clear all current boring data")) return false;
    set_.gSlabUnkColumns = opt(settings_, "optDataType", 2);
    core::FilePickRequest request;
    request.single = false;
    if (set_.gSlabUnkColumns) {
        AddFilter(request.filter, "LIF NNLS Files", "*.lif.NNLS.txt");
        AddFilter(request.filter, "MIP Files", "*.mip");
    } else {
        AddFilter(request.filter, "LIF Data Files", "*.lif.dat.txt");
    }
    request.folder = lastFolder_;
    const auto picked = core::FileDialog(prompter_, request);
    // The pick holds the folder first and the file names after it, so fewer than two entries means
    // no file was chosen.
    if (picked.size() < 2) return false;
    // The dialog's filter only proposes: a name typed in may be of another kind (a raw log, say),
    // which is no boring table and is left out, named.
    const std::vector<std::string> endings = set_.gSlabUnkColumns
                                                 ? std::vector<std::string>{".lif.NNLS.txt", ".mip"}
                                                 : std::vector<std::string>{".lif.dat.txt"};
    std::vector<std::string> names, refused;
    for (auto it = picked.begin() + 1; it != picked.end(); ++it) {
        bool table = false;
        // Compares the whole compound ending and ignores case: "B1.LIF.DAT.TXT" passes for
        // ".lif.dat.txt", while "B1.dat.txt" does not. One matching ending is enough.
        for (const auto& e : endings) table = table || core::asciiEndsWithNoCase(*it, e);
        (table ? names : refused).push_back(*it);
    }
    if (!refused.empty()) {
        std::string kinds;
        // The separator depends on whether kinds is still empty, so two endings read
        // "*.lif.NNLS.txt or *.mip" and a single one stands alone.
        for (const auto& e : endings) kinds += (kinds.empty() ? "*" : " or *") + e;
        std::string text = "Not a boring table (" + kinds + "), left out:";
        for (const auto& r : refused) text += "\r\n" + r;
        message(text);
    }
    // When every name was refused, the borings already loaded stay, because the set is replaced
    // only after this test. With a mixed pick the accepted files go on.
    if (names.empty()) return false;
    set_.load(picked[0], names);
    lastFolder_ = picked[0];
    // Refilled from the set and not from the picked names, so that list positions match the boring
    // indices used by Select.
    FillList();
    settings_.setText(kSection, "txtOutput_Filename", "");
    // A new set gets a fresh output folder below its data folder: "/data/siteA" gives
    // "/data/siteA/3D LIF Output", also for the EC type, since only the third data type chooses
    // the other name.
    settings_.setText(kSection, "txtOutput_Path",
                      lastFolder_ + (set_.gSlabUnkColumns ? "/3D Unk Output" : "/3D LIF Output"));
    Select(0);
    return true;
}

bool Slab3DLogic::ImportCoordinates() {
    core::FilePickRequest request;
    request.filter = "text and comma separated (*.txt;*.csv)|*.txt;*.csv|All files (*.*)|*.*";
    request.folder = lastFolder_;
    const auto paths = core::PickedPaths(core::FileDialog(prompter_, request));
    if (paths.empty()) return false;
    slab3d::ImportColumns cols;
    // Column numbers are handed over as the typed text; ImportColumns counts from 1 and takes 0
    // for an absent column.
    for (int i = 0; i < 5; ++i) cols.col[i] = settings_.text(kSection, "txtImportCol", i);
    cols.header = settings_.checked(kSection, "chkImportHeader");
    std::vector<std::string> missing;
    std::string error;
    // A refused table leaves the set as it was, so the boxes need no refresh on this path.
    if (!slab3d::ImportBoringInfo(set_, paths.front(), cols, missing, error)) {
        message(error);
        return false;
    }
    // Borings without a row in the table do not make the import fail; they are just listed by ID.
    if (!missing.empty()) {
        std::string text = "Following logs had no import:\r\n";
        for (const auto& id : missing) text += "\r\n" + id;
        prompter_.info(text, "RYN", core::MessageIcon::None);
    }
    // Selecting the same boring again copies its imported values into the boxes, which would
    // otherwise still show the old ones. Without a selection this does nothing.
    Select(selected_);
    return true;
}

void Slab3DLogic::PickOutputFolder() {
    const auto folder = prompter_.pickFolder("Select Output Folder", settings_.text(kSection, "txtOutput_Path"));
    settings_.setText(kSection, "txtOutput_Path", folder.value_or(""));
}

Slab3DLogic::RunResult Slab3DLogic::Run() {
    // The options and the time are taken once, so the whole run, with all files of a series, works
    // from the same values.
    const slab3d::SlabOptions o = slabOptionsFrom(settings_);
    const core::DateTime now = clock ? clock() : core::localNow();
    RunResult result;
    if (onBusy) onBusy(true);
    if (settings_.checked(kSection, "chkTimeSeries")) {
        // The series branch leaves rows at -1, which later keeps the line count label unchanged.
        result.completed = slab3d::ExportTimeSeries(set_, o, prompter_, now).done;
    } else {
        // The filter and averaging settings go in as parsed numbers beside the options that hold
        // their text. The single false marks this as a lone CSV and not part of a time series.
        const auto r = slab3d::ExportSlabCSV(set_, o, o.outputFilename, o.outputPath, o.densityFilter,
                                             core::leadingNumber(o.densityThreshold), core::leadingNumber(o.densityMin),
                                             false, o.average, core::leadingNumber(o.averageInterval), prompter_, now);
        result.completed = r.written;
        result.rows = r.rows;
    }
    if (onBusy) onBusy(false);
    // A single CSV run updates the label even if it stopped, because its row count is taken over
    // whether or not the file was completed.
    if (result.rows >= 0) settings_.setText(kSection, "lblLineCount", std::to_string(result.rows));
    // Read after the export, since the name belongs to the set and not to the options taken at the
    // start. The project file name below depends on it.
    runName_ = set_.gSlabRunName;
    // A run that stopped (cancelled name, no borings, unwritable folder) leaves
    // no project behind that would claim an export that does not exist.
    if (!result.completed) return result;
    std::string error;
    // With the folder "/out" and the run name "Site1" the project becomes
    // "/out/Site1.lif.evsprj.txt". If saving it fails, the export still counts as completed;
    // projectWritten and the message tell of the failure.
    const std::string project = o.outputPath + "/" + runName_ + ".lif.evsprj.txt";
    result.projectWritten = slab3d::Save3DSlabProject(project, set_, o, error);
    if (!result.projectWritten) message(error);
    return result;
}

namespace {

// Shared by load and save so that both offer the same file ending; the flag switches the dialog's
// kind and title.
core::FilePickRequest projectRequest(bool open, const std::string& folder) {
    core::FilePickRequest request;
    request.open = open;
    request.title = open ? "Open" : "Save As";
    request.filter = "Project file (*.lif.evsprj.txt)|*.lif.evsprj.txt";
    request.folder = folder;
    return request;
}

}  // namespace

bool Slab3DLogic::ProjectLoad() {
    const auto paths = core::PickedPaths(core::FileDialog(prompter_, projectRequest(true, lastFolder_)));
    if (paths.empty()) return false;
    // Starts from the current controls, so an option that the loader does not set goes back into
    // the store with its present value.
    slab3d::SlabOptions o = slabOptionsFrom(settings_);
    slab3d::ProjectTexts texts;
    std::string error;
    if (!slab3d::Load3DSlabProject(paths.front(), set_, o, texts, error)) {
        message(error);
        return false;
    }
    // The controls are written only after a successful load; a refused project returns above with
    // the controls untouched.
    storeSlabOptions(settings_, o);
    settings_.setText(kSection, "txtSymbol", texts.symbol);
    settings_.setText(kSection, "txtStartDepth_Site", texts.startDepthSite);
    settings_.setText(kSection, "txtElevation_Site", texts.elevationSite);
    // Must follow the load, because list and folder box are drawn from the set. The remembered
    // folder is not moved here, so later dialogs still open where logs were last loaded.
    FillList();
    Select(0);
    return true;
}

bool Slab3DLogic::ProjectSave() {
    const auto paths = core::PickedPaths(core::FileDialog(prompter_, projectRequest(false, lastFolder_)));
    if (paths.empty()) return false;
    std::string error;
    // Saves the controls as they stand now together with the set, so no run is needed first and
    // edits made since the last run are included.
    if (!slab3d::Save3DSlabProject(paths.front(), set_, slabOptionsFrom(settings_), error)) {
        message(error);
        return false;
    }
    return true;
}

}  // namespace slab3d
