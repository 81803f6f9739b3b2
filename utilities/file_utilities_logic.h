#pragma once
// What the file utilities window does apart from its widgets: the help text of
// each tab, the Add File(s) rule, and the eight settings it keeps in section
// [FileUtilities] of the options file.

#include <string>
#include <vector>

#include "core/ini_file.h"

namespace utilities {

inline constexpr int kFileUtilitiesTabs = 8;

// The help lines of a tab (an empty string is an empty line).
std::vector<std::string> FileUtilitiesHelp(int tab);
// The lines joined by CR LF.
std::string FileUtilitiesHelpText(int tab);

// Add File(s): the names of a [folder, names...] answer sorted ascending
// (binary comparison) and appended to the list, one "folder/name" CR LF each.
std::string AppendPicked(const std::string& list, const std::vector<std::string>& picked);

// The eight stored controls. Option groups hold the selected member (-1 none),
// check boxes their value.
struct FileUtilitiesSettings {
    int optSummary_NameFormat = 0;
    int optSummary_GPSFormat = 2;
    int optBatchJPGName = 0;
    int chkSummary_Area = 0;
    int chkJpg_Output = 0;
    int chkPDFBookmark = 1;
    int chkSummary_Total = 0;
    int chkFootage_Date = 0;
    bool operator==(const FileUtilitiesSettings&) const = default;
};

// Deletes the section and writes the keys in their order (one rewrite of the
// file). A group with no selected member writes no key.
bool SaveFileUtilitiesSettings(core::cInifile& ini, const std::string& optionsPath, const FileUtilitiesSettings& s);
// Reads the keys; an empty or missing key, or a value outside the control's
// range, leaves the control as it is.
void LoadFileUtilitiesSettings(core::cInifile& ini, const std::string& optionsPath, FileUtilitiesSettings& s);

}  // namespace utilities
