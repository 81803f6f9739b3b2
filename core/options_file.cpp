/*
 * Carries control values between the settings store and the sections of one ini file, with the
 * store's declarations deciding which keys are written and which are accepted back. LoadOptions is
 * built for two calls: the first pass reads three sections and returns, the second reads four more
 * and then overwrites the controls that start each run at fixed values. SaveOptions first resets
 * some controls in the store, then rewrites the sections inside one update. The cInifile object is
 * shared state: its path, section and key are selected step by step, so the helpers set what they
 * need before reading or writing.
 */
#include "core/ascii_text.h"
#include "core/options_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/file_system.h"
#include "core/number_text.h"
#include "core/sync_worker.h"

namespace modIni {
namespace {

constexpr const char* kFileName = "RYN_Options.ini";
constexpr const char* kRyn = "RYN";
constexpr const char* kMisc = "Misc";
constexpr const char* kNetwork = "Network";

// substr clamps the length to what s has, so a text shorter than head compares unequal instead of
// throwing. An empty head matches every text, which matters for prefix tables.
bool startsWith(std::string_view s, std::string_view head) {
    return s.substr(0, head.size()) == head;
}

// Strips blanks and tabs only; a carriage return, for example, stays. A text of nothing but blanks
// gives an empty string. For " 12 " the kept positions are a = 1 and b = 2, so b - a + 1 = 2
// characters are copied.
std::string trim(std::string_view s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const auto b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

// A whole decimal integer (blanks around allowed).
std::optional<long> wholeNumber(std::string_view text) {
    const std::string t = trim(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so its end must be the end of the trimmed
    // text: "12" passes, while "12a" and "1.5" give nothing.
    if (end != t.c_str() + t.size()) return std::nullopt;
    return v;
}

// The position part of a key "reads as a number" (a decimal number, sign and fraction allowed).
bool readsAsNumber(std::string_view text) {
    const std::string t = trim(text);
    if (t.empty()) return false;
    std::size_t used = 0;
    // The numeric prefix must cover the whole trimmed text, so "3x" is refused although it begins
    // with a digit.
    return core::numberPrefix(t, &used) && used == t.size();
}

// Keeps empty parts, so there is one part more than there are commas: "7,optMode,2" and "7,,2"
// both give three, and an empty text gives one empty part. LoadFormControls uses the count to tell
// plain keys from array keys.
std::vector<std::string> splitCommas(std::string_view s) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t c = s.find(',', start);
        parts.emplace_back(s.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start));
        if (c == std::string_view::npos) break;
        start = c + 1;
    }
    return parts;
}

// The options file is kept readable by its owner only: a file the writer
// creates is 0600 (also where a dangling link stood: the link is replaced, its
// target never created), and group and other bits are taken off an older
// file. An options file linked on purpose to an existing file is written where
// it lies and tightened the same way.
void ensureOwnerOnly(const std::string& path, core::cInifile& ini) {
    std::error_code ec;
    // A folder that cannot be created is reported through ec, which is not looked at, rather than
    // by an exception.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    ini.setNewFileMode(0600);
    struct stat st {};
    // 077 covers the group and other bits, and masking with 07700 clears just those: 0644 becomes
    // 0600. stat follows links, and S_ISREG keeps the chmod away from directories and devices.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::chmod(path.c_str(), st.st_mode & 07700);
}

// Removes every FTP password key, whichever window wrote it and in whatever
// form (an older file may hold one).
void dropSecretKeys(core::cInifile& ini) {
    ini.setSection("FTP");
    for (const std::string& key : ini.EnumerateCurrentSection()) {
        bool secret = false;
        // A match in any comma part is enough, after trimming and without regard to letter case,
        // so "12,txtPassword", "txtpassword" and "3, TXTPASSWORD ,0" are all removed.
        for (const std::string& part : splitCommas(key)) secret = secret || IsSecret("FTP", trim(part));
        if (!secret) continue;
        ini.setSection("FTP");
        ini.setKey(key);
        ini.DeleteKey();
    }
}

// The text written for a control, by the first three letters of its name.
std::string storedValue(const core::Settings& settings, const core::ControlDecl& c) {
    const std::string_view prefix = std::string_view(c.name).substr(0, 3);
    const std::string text = settings.text(c.section, c.name, c.index);
    if (prefix == "chk") return std::to_string(settings.checkState(c.section, c.name, c.index));
    if (prefix == "opt") return settings.selected(c.section, c.name, c.index) ? "True" : "False";
    if (prefix == "cmb") {
        const auto v = wholeNumber(text);
        // A combo box is written as a whole number not below -1: " 3 " becomes "3", while "abc"
        // and "-5" become "-1". restoreValue accepts the same range, so what is written here can
        // be read back.
        return v && *v >= -1 ? std::to_string(*v) : "-1";
    }
    return text;
}

// Sets a control from a stored text as its control would take it; false when refused.
bool restoreValue(core::Settings& settings, const core::ControlDecl& c, const std::string& value) {
    const std::string_view prefix = std::string_view(c.name).substr(0, 3);
    if (prefix == "chk") {
        const auto v = wholeNumber(value);
        // The range is checked while the value is still a long, so a huge number is refused rather
        // than cut down by the cast to int.
        if (!v || *v < 0 || *v > 2) return false;
        settings.setCheckState(c.section, c.name, static_cast<int>(*v), c.index);
        return true;
    }
    if (prefix == "opt") {
        // Lower-casing lets "True" and "TRUE" match. Other texts are tried as numbers: "1" and
        // "-1" turn the button on, "0" turns it off, and "yes" is refused, leaving the control as
        // it was.
        const std::string t = core::asciiLower(trim(value));
        bool on = false;
        if (t == "true") {
            on = true;
        } else if (t == "false") {
            on = false;
        } else if (auto n = wholeNumber(t)) {
            on = *n != 0;
        } else {
            return false;
        }
        // Selecting an option button clears the others of its array, as on the window.
        if (on && c.index >= 0)
            settings.select(c.section, c.name, c.index);
        else
            settings.setText(c.section, c.name, c.index, on ? "True" : "False");
        return true;
    }
    if (prefix == "cmb") {
        const auto v = wholeNumber(value);
        if (!v || *v < -1) return false;
        // The number is written out again in plain form, so " 04 " reaches the store as "4".
        settings.setText(c.section, c.name, c.index, std::to_string(*v));
        return true;
    }
    settings.setText(c.section, c.name, c.index, value);
    return true;
}

// Asks OptionsPath anew at each call, so the ini object is brought back to the options file even
// if its path was changed in between.
void pointAtOptions(core::cInifile& ini) {
    ini.setPath(OptionsPath());
}

std::string ryn(core::cInifile& ini, const char* key) {
    pointAtOptions(ini);
    ini.setSection(kRyn);
    ini.setKey(key);
    ini.setDefault("");
    return ini.value();
}

void setRyn(core::cInifile& ini, const char* key, const std::string& value) {
    const std::string path = OptionsPath();
    // Comes before setValue so that the owner-only mode is already set if the write has to create
    // the file. The path is worked out once, so the file tightened here is the one written below.
    ensureOwnerOnly(path, ini);
    ini.setPath(path);
    ini.setSection(kRyn);
    ini.setKey(key);
    ini.setValue(value);
}

}  // namespace

std::string OptionsPath() {
    return core::modTools::GetDataRoot() + "/ini/" + kFileName;
}

// Cuts three characters without checking what they are. A name of three characters or fewer gives
// an empty string, so substr is not asked to start beyond the end.
std::string SectionOf(std::string_view windowName) {
    return windowName.size() > 3 ? std::string(windowName.substr(3)) : std::string();
}

bool IsNotStored(std::string_view name) {
    // Entries must be in lower case, because the name is lower-cased before the test. The array
    // size must equal the number of entries: a spare element would be an empty prefix, which
    // startsWith finds in every name, and no control would be stored.
    static constexpr std::array<std::string_view, 12> kPrefixes = {
        "fillist", "label", "fra", "cmd",      "lin",      "sha",
        "shp",     "pic",   "img", "txtcomm_", "txtinfo_", "txtgps_"};
    const std::string n = core::asciiLower(name);
    return std::any_of(kPrefixes.begin(), kPrefixes.end(),
                       [&](std::string_view p) { return startsWith(n, p); });
}

// Tests the name as spelled, so "labTitle" matches and "Label1" does not. The prefixes tmr and tim
// are not among those of IsNotStored, so a declared control with such a name is still written and
// just skipped on reading.
bool IsNeverRestored(std::string_view name) {
    return startsWith(name, "lab") || startsWith(name, "tmr") || startsWith(name, "tim");
}

// Both names must match in full, so "txtPassword2" is not a secret. Saving, loading and
// dropSecretKeys all ask this function, so a further FTP secret needs adding only here.
bool IsSecret(std::string_view section, std::string_view name) {
    return core::asciiLower(section) == "ftp" && core::asciiLower(name) == "txtpassword";
}

bool SaveFormControls(core::cInifile& gOptionsIni, core::Settings& settings, std::string_view section) {
    const std::vector<core::ControlDecl> controls = settings.controls(section);
    if (controls.empty()) return true;  // no such window: its section stays as it is

    const std::string name(section);
    gOptionsIni.setSection(name);
    gOptionsIni.BeginUpdate();
    // Emptying the section first drops the keys of controls that are no longer declared or no
    // longer stored. It happens inside the update, together with the new keys.
    gOptionsIni.DeleteSection();
    // The window's control list: the declared controls in position order, each
    // keyed by its declared position.
    for (const core::ControlDecl& c : controls) {
        if (IsNotStored(c.name) || IsSecret(section, c.name)) continue;
        std::string key = std::to_string(c.position) + "," + c.name;
        // An index below 0 marks a control outside an array, whose key keeps two parts. Position
        // 12, name optMode and index 2 give "12,optMode,2".
        if (c.index >= 0) key += "," + std::to_string(c.index);
        gOptionsIni.setSection(name);
        gOptionsIni.setKey(key);
        gOptionsIni.setValue(storedValue(settings, c));
    }
    return gOptionsIni.EndUpdate();
}

void LoadFormControls(core::cInifile& gOptionsIni, core::Settings& settings, std::string_view section) {
    const std::vector<core::ControlDecl> controls = settings.controls(section);
    if (controls.empty()) return;
    gOptionsIni.setSection(std::string(section));
    gOptionsIni.setDefault("");
    const std::vector<std::string> keys = gOptionsIni.EnumerateCurrentSection();
    for (const std::string& key : keys) {
        const std::vector<std::string> parts = splitCommas(key);
        if (parts.size() < 2 || parts.size() > 3 || !readsAsNumber(parts[0])) continue;
        const std::string& ctlName = parts[1];
        std::optional<long> index;
        if (parts.size() == 3) {
            index = wholeNumber(parts[2]);
            if (!index) continue;
        }
        // The stored position is not compared, so a value still finds its control after the
        // declarations are reordered. The name must match exactly, letter case included. A key
        // without an index takes the first declared control of that name, whatever its index.
        const auto found = std::find_if(controls.begin(), controls.end(), [&](const core::ControlDecl& c) {
            return c.name == ctlName && (!index || c.index == *index);
        });
        if (found == controls.end()) continue;
        if (IsNeverRestored(ctlName) || IsSecret(section, ctlName)) continue;
        gOptionsIni.setSection(std::string(section));
        gOptionsIni.setKey(key);
        (void)restoreValue(settings, *found, gOptionsIni.value());
    }
}

bool OptionArrayHasSelection(const core::Settings& settings, std::string_view section,
                             std::string_view name) {
    // Other names report no selection without asking the store.
    if (!startsWith(core::asciiLower(name), "opt")) return false;
    return settings.selectedIndex(section, name) >= 0;
}

// LoadOptions calls this after restoring the sections, so a selection that came from the file is
// kept and just the gaps are filled. Called earlier, it would find arrays the file was still to
// set.
void AdvOptions_DefaultOptionButtons(core::Settings& settings) {
    static constexpr std::array<std::pair<const char*, const char*>, 10> kArrays = {{
        {"AdvOptions", "optDepth_Secondary"},
        {"AdvOptions", "optOrientation"},
        {"AdvOptions", "optPrintSize"},
        {"Tab", "optCalloutScale"},
        {"Tab", "optDepthType"},
        {"Tab", "optDepthUnits"},
        {"Tab", "optGPStoInfo"},
        {"Tab", "optMode"},
        {"Tab", "optPCUfactor"},
        {"Tab", "optWaveformScale"},
    }};
    for (const auto& [section, name] : kArrays)
        if (!OptionArrayHasSelection(settings, section, name)) settings.select(section, name, 0);
}

void ClearMiscSection(core::cInifile& gOptionsIni) {
    gOptionsIni.setSection(kMisc);
    gOptionsIni.DeleteSection();
}

void SelectMiscSection(core::cInifile& gOptionsIni) {
    gOptionsIni.setSection(kMisc);
}

void SetInitDir(core::cInifile& gOptionsIni, const std::string& value) {
    setRyn(gOptionsIni, "InitDir", value);
}
std::string GetInitDir(core::cInifile& gOptionsIni) {
    return ryn(gOptionsIni, "InitDir");
}
void SetInitFile(core::cInifile& gOptionsIni, const std::string& value) {
    setRyn(gOptionsIni, "InitFile", value);
}
std::string GetInitFile(core::cInifile& gOptionsIni) {
    return ryn(gOptionsIni, "InitFile");
}

// "C:\Data" gives "c:", while "/data" and "1:" give "/". The length is tested before the
// characters are read, and the cast is needed because isalpha is undefined for negative char
// values.
std::string DriveOf(std::string_view folder) {
    if (folder.size() >= 2 && folder[1] == ':' && std::isalpha(static_cast<unsigned char>(folder[0])))
        return core::asciiLower(folder.substr(0, 2));
    return "/";
}

void Init_FileDefaults(core::cInifile& gOptionsIni, core::Settings& settings, FileDefaults& defaults) {
    // The three defaults are filled whether or not the folder answers; the check below governs
    // just the Browse controls. The names cross over: gInitFile takes the folder, and the InitFile
    // key goes to gLastTitle.
    defaults.gInitDir = GetInitDir(gOptionsIni);
    defaults.gInitFile = defaults.gInitDir;
    defaults.gLastTitle = GetInitFile(gOptionsIni);
    // The last log's folder may be on a disk that has stopped since: it is looked up on a thread of
    // its own, and a disk that does not answer at once leaves Browse where it would start anyway.
    if (!defaults.gInitDir.empty() && core::IsFolderWithin(defaults.gInitDir, std::chrono::milliseconds(1000))) {
        settings.setText("Tab", "Dir1", defaults.gInitDir);
        settings.setText("Tab", "drvList", DriveOf(defaults.gInitDir));
    }
}

void LoadOptions(core::cInifile& gOptionsIni, core::Settings& settings, bool firstPass,
                 FileDefaults& defaults, OptionsHooks& hooks) {
    pointAtOptions(gOptionsIni);
    if (firstPass) {
        LoadFormControls(gOptionsIni, settings, "Comm");
        LoadFormControls(gOptionsIni, settings, "WaveMath");
        // The instruments' addresses, before any instrument is reached.
        LoadFormControls(gOptionsIni, settings, kNetwork);
        return;
    }
    for (const char* section : {"AdvOptions", "Generic", "Tab", "FTP"}) {
        pointAtOptions(gOptionsIni);
        LoadFormControls(gOptionsIni, settings, section);
    }
    SelectMiscSection(gOptionsIni);
    Init_FileDefaults(gOptionsIni, settings, defaults);

    // Controls that start every run afresh.
    auto text = [&](const char* s, const char* n, int i, const char* v) { settings.setText(s, n, i, v); };
    auto check = [&](const char* s, const char* n, int v) { settings.setCheckState(s, n, v); };
    text("Tab", "txtRawDepth", 0, "");
    text("Tab", "txtRawDepth", 1, "");
    for (const char* n : {"chkHideInfo", "chkReplay", "chkDepth_Clip", "chkDepth_ClipMIN", "chkSignal_Clip"})
        check("AdvOptions", n, 0);
    for (const char* n : {"chk2nd_Plot_Scat", "chk2nd_Plot_Fluor"}) check("AdvOptions", n, 1);
    for (const char* n : {"chkScatterFill", "chkDepthOffset", "chkDepthScale_Hide", "chkBaselineCorrect"})
        check("AdvOptions", n, 0);
    check("AdvOptions", "chkBare_Scale", 1);
    for (const char* n : {"chkReferenceLineRE", "chkReferenceLineDepth"}) check("AdvOptions", n, 0);
    text("AdvOptions", "txtQuality", -1, "8");
    for (int i = 0; i < 3; ++i) text("Tab", "txtCutOffTime", i, "0");
    text("Tab", "txtGPS_TimeElapsed", -1, "0");
    // IsNotStored keeps txtGPS_ names out of the file when saving; clearing them here also
    // overrides such keys in an older file.
    for (const char* n : {"txtGPS_Alt", "txtGPS_BaseStationID", "txtGPS_DGPSAge", "txtGPS_Geoidal",
                          "txtGPS_HDOP", "txtGPS_Latitude", "txtGPS_LatitudeDec", "txtGPS_Longitude",
                          "txtGPS_LongitudeDec", "txtGPS_NMEA", "txtGPS_NumSats", "txtGPS_UTC"})
        text("Tab", n, -1, "");
    text("Tab", "lblInfo_VersionSt", -1, "");
    text("Tab", "txtBrowse_Filter", -1, "");
    text("FTP", "txtResults", -1, "");
    text("FTP", "txtFilelist", -1, "");
    check("FTP", "chkFTP", 0);

    AdvOptions_DefaultOptionButtons(settings);
    // Must follow the restoring of section Tab, which may set this folder text.
    hooks.FileBrowser_SetFolder(settings.text("Tab", "txtBrowse_File"));
}

// Changes the store as well as the file: the resets below act on the live settings before anything
// is written, so they remain in force for whatever still reads the store afterwards.
std::string SaveOptions(core::cInifile& gOptionsIni, core::Settings& settings) {
    const std::string path = OptionsPath();
    ensureOwnerOnly(path, gOptionsIni);
    gOptionsIni.setPath(path);

    // Controls that are not kept between runs.
    for (const char* n : {"chkGPS_Log", "chkContinuous", "chkAutoEnd", "chkPellarin", "chkPhosph"})
        settings.setCheckState("Tab", n, 0);
    settings.setCheckState("AdvOptions", "chkFlow", 0);
    settings.select("AdvOptions", "optDepth_Secondary", 0);
    for (int i = 0; i < 4; ++i) settings.setCheckState("WaveMath", "chkChannel", 1, i);
    for (const char* n : {"chkLifetime",     "chkBaseline",
                          "chkCustomLandU",  "chkCustomLegend",
                          "chkCustomUnits",  "chkValley",
                          "chkAvgInterval",  "chkAverage",
                          "chkYScale",       "chkREy",
                          "chkUnlockScope",  "chkColor_Old",
                          "chkReRules",      "chkDravlinMinScatter",
                          "chkDVred",        "chkForceBackground",
                          "chkDVnoCorrect",  "chkDVnomin",
                          "chkClass",        "chkREnorm",
                          "chkWindowAverage"})
        settings.setCheckState("WaveMath", n, 0);

    gOptionsIni.BeginUpdate();  // one write of the whole file
    // Each call opens its own update inside this one, so its result is ignored and the outer
    // EndUpdate decides. RYN is not listed, so InitDir and InitFile are not rewritten here.
    for (const char* section : {"AdvOptions", "Generic", "Callout", "Comm", "Tab", "WaveMath", "FTP", kNetwork})
        SaveFormControls(gOptionsIni, settings, section);
    // Needed although SaveFormControls skips the password: when no FTP controls are declared it
    // leaves that section untouched, and an older password key would stay.
    dropSecretKeys(gOptionsIni);
    ClearMiscSection(gOptionsIni);
    if (gOptionsIni.EndUpdate()) return {};
    // A general reason takes the place of an empty error text, so the brackets in the message are
    // not left blank.
    const std::string why = gOptionsIni.LastError().empty() ? std::string("the file could not be written")
                                                            : gOptionsIni.LastError();
    return "The options could not be saved:\r\n" + path + "\r\n(" + why +
           ").\r\nThe next start begins with the options saved before this session.";
}

}  // namespace modIni
