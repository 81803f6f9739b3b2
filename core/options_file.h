#pragma once
// modIni: the options file "RYN_Options.ini" in the data root's "ini" folder.
//
// At exit every stored control of the option windows is written into a
// section of its window (the window's name without its first three letters);
// at start the values are set back into the settings store in two passes.
// The store's declaration table is the windows' control list: a control is
// stored when it is declared, under the key "position,name[,index]"; its
// value is the store's text, chosen by the first three letters of its name
// (check boxes "0"/"1"/"2", option buttons "True"/"False", combo boxes the
// selected index, text boxes their text). Restoring goes through the store,
// key by key in file order, so the store's listeners (the windows) see each
// change the way a user's change would reach them.
//
// The section RYN holds the file defaults InitDir (last data folder) and
// InitFile (title of the last recorded log). The section Network holds the
// instruments' addresses (the oscilloscope's resource, the HD board's host and
// ports, the electronics unit's host, the PC's own address); it is read in the
// first pass, before any instrument is reached, and written like a window.
//
// Secrets are never written: the transfer window's password is left out of
// the file (and not taken from an older file). The file is kept readable by
// its owner only.

#include <string>
#include <string_view>

#include "core/ini_file.h"
#include "core/settings.h"

namespace modIni {

// <data root>/ini/RYN_Options.ini
std::string OptionsPath();

// "frmTab" gives "Tab".
std::string SectionOf(std::string_view windowName);

// True for controls that are never written (name prefixes, letter case ignored).
bool IsNotStored(std::string_view name);
// True for controls that are never restored (name prefixes, letter case counts).
bool IsNeverRestored(std::string_view name);
// Controls that hold a secret: neither written nor restored.
bool IsSecret(std::string_view section, std::string_view name);

// What the second pass and the file defaults do to windows that are not
// settings (the Browse tab's file list). Defaults do nothing.
class OptionsHooks {
  public:
    virtual ~OptionsHooks() = default;
    // modGUI.FileBrowser_SetFolder with the Browse tab's folder text.
    virtual void FileBrowser_SetFolder(const std::string& /*folder*/) {}
};

// The file defaults of the program run.
struct FileDefaults {
    std::string gInitDir;    // last data folder
    std::string gInitFile;   // initial folder of the open dialog
    std::string gLastTitle;  // base of the next proposed log name
};

// Rewrites the section of one window in the file gOptionsIni names. A window
// without declared controls is left alone (its section is kept). False when the
// file could not be written (gOptionsIni.LastError() says why); inside an update
// of the caller's, the caller's EndUpdate tells.
bool SaveFormControls(core::cInifile& gOptionsIni, core::Settings& settings, std::string_view section);
// Restores one window from its section of the file gOptionsIni names.
void LoadFormControls(core::cInifile& gOptionsIni, core::Settings& settings, std::string_view section);

// First pass (Comm, WaveMath, Network) or second pass (AdvOptions, Generic, Tab, FTP,
// file defaults, start values, default option selections, Browse folder).
void LoadOptions(core::cInifile& gOptionsIni, core::Settings& settings, bool firstPass,
                 FileDefaults& defaults, OptionsHooks& hooks);
// Writes every window section at exit and removes Misc. "" when the file was written; otherwise the
// message for the operator: which file and why (the file keeps what it held).
std::string SaveOptions(core::cInifile& gOptionsIni, core::Settings& settings);

// Selects element 0 of each listed option array that has no selected element.
void AdvOptions_DefaultOptionButtons(core::Settings& settings);
// True when the option array has a declared (or set) element that is selected.
bool OptionArrayHasSelection(const core::Settings& settings, std::string_view section, std::string_view name);

void ClearMiscSection(core::cInifile& gOptionsIni);
void SelectMiscSection(core::cInifile& gOptionsIni);

void SetInitDir(core::cInifile& gOptionsIni, const std::string& value);
std::string GetInitDir(core::cInifile& gOptionsIni);
void SetInitFile(core::cInifile& gOptionsIni, const std::string& value);
std::string GetInitFile(core::cInifile& gOptionsIni);

// The file defaults into `defaults` and, when the folder exists, the Browse
// tab's folder list (Tab/Dir1) and drive list (Tab/drvList).
void Init_FileDefaults(core::cInifile& gOptionsIni, core::Settings& settings, FileDefaults& defaults);

// The "drive" of a folder for the drive list: "c:" for a Windows path, else "/".
std::string DriveOf(std::string_view folder);

}  // namespace modIni
