/*
 * Supplies the window's help texts, extends its file list and keeps its option settings in the
 * options file. The help and list functions work on their arguments alone and hold no state.
 * Saving and loading share one table, kSaveOrder, that ties each key name to a settings field and
 * its permitted range, so both directions agree on names. Loading treats the file as untrusted
 * text: a value that fails a check is passed over and the field keeps what the caller put there,
 * so the caller fills in the defaults first.
 */
#include "utilities/file_utilities_logic.h"

#include <algorithm>
#include <optional>

#include "core/number_text.h"

namespace utilities {

// The tab index picks the text, from 0 to 7. The lines are plain text, and tabs inside a line are
// kept as they are.
std::vector<std::string> FileUtilitiesHelp(int tab) {
    switch (tab) {
        case 0:
            // Neighbouring literals with no comma between them join into one entry, so the two
            // pieces of step 4.1 are a single help line. A comma lost between two steps would
            // merge them in the same way.
            return {"Step 1: Load a template lif.raw.bin file",
                    "Step 2: Modify values in the left frame as desired.",
                    "Step 3: Check the box in the left frame for the ones you want modified.",
                    "Step 4: Select either single file or multiple file option in right frame.",
                    "Step 4.1 (if multi): Click [Add File(s)] and select file(s). Select more than one file with the "
                    "<shift> and <ctrl> keys.",
                    "Step 5: Insure all values are as desired and click [Save]. Answer \"yes\" to the prompt.",
                    "",
                    "For reference, GPS format:",
                    "Where D=Degree, M=Minute, C=Compass",
                    "Latitude format: DD MM.MMM C",
                    "Longitude format: DDD MM.MMM C"};
        case 1:
            return {"Step 1: Load list of lif.raw.bin files",
                    "Step 2: Modify output format as desired on right side.",
                    "Step 3: Select an output file.",
                    "Step 4: Click the [Save] button.",
                    "",
                    "Summary Headers:",
                    "File\tDate/Time\tY Coord.\tX Coord.\tElevation\tFinal Depth\tMax Signal\tMax Signal Depth"};
        case 2:
            return {"Step 1: Load list of lif.raw.bin files",
                    "Step 2: Choose a folder for the text files with [New directory], or leave [Original directory] "
                    "to write them into the folder of the first listed file.",
                    "Step 3: Click the [Save] button.",
                    "",
                    "For reference, col headers (not printed):",
                    "Depth (AU), Signal (%RE), Ch1 (%RE), Ch2 (%RE), Ch3 (%RE), Ch4 (%), Rate, Cond. Depth, Cond. "
                    "Value, Hammer Rate"};
        case 3:
            return {"Step 1: Load list of lif.raw.bin files", "Step 2: Click the [Calculate] button."};
        case 4:
            return {"This utility will combine two files into one. This is used to 'stitch' two files from the same "
                    "hole into one following some event which caused the first log to be terminated prematurely.",
                    "If Raw file 'B' has a min depth of less than the max depth of file 'A', file 'B' is assumed to "
                    "start immediately after file 'A'. If the min depth of file 'B' is larger than the max depth of "
                    "file 'A', then the actual depth values in file B are used.",
                    "The joined file is written into the folder of file 'A' and named after both files: "
                    "{title A}_{title B}.lif.raw.bin; an earlier file of that name is replaced.",
                    "",
                    "Step 1: Load a lif.raw.bin into the file 'A' slot, note all header info will be taken from this "
                    "file",
                    "Step 2: Load a lif.raw.bin into the file 'B' slot.",
                    "Step 3: If actual Min depth of file 'B' is known fill in 'True Depth B Min' text box.",
                    "Step 4: Click the [Save] button."};
        case 5:
            return {"This utility will create jpg images of the listed data. The utility looks at the Scale tab on "
                    "the main form to get scale perameters.",
                    "Jpg images created with this utility will have a tag appended to the file title that indicates "
                    "the scale and therefore this utility does not overwrite previous images created with the "
                    "default filename.",
                    "",
                    "Step 1: Setup scaling choices on the Scale tab of the main form (check the boxes for what you "
                    "want fixed.",
                    "Step 2: Load list of lif.raw.bin files",
                    "Step 3: Choose to see the output form each time (a pseudo-slideshow) or not (faster "
                    "processing).",
                    "Step 4: Select output mode",
                    "Step 5: Click the [Save] button."};
        case 6:
            return {"This utility will create a single text file with callout waveforms in ascii format. In order "
                    "for the program to work, the callouts must have already been chosen and a jpg image (or print) "
                    "created.",
                    "Column headers will be {filetitle} C:{callout number} D:{depth range} (example: ZN001 C:1 "
                    "D:12.34 to 13.15).",
                    "",
                    "Step 1: Load list of lif.raw.bin files",
                    "Step 2: Click the [Save] button and choose a filename for the text file that will saved."};
        case 7:
            return {"All log names must match exactly, however including '.lif.raw.bin' is optional. All log files "
                    "listed in the import must be in the same folder as the import file.",
                    "",
                    "The import file must be a *.txt file. You can save an Excel spreadsheet as a txt file by using "
                    "'file > save as...', at the bottom of the screen where it says 'save as type:' choose 'text "
                    "(tab delimited) (*.txt)'",
                    "",
                    "If the text file has no elevation information, put zero for the elevation column.",
                    "",
                    "Data in the raw files will be overwritten with data from the import file, even if the value in "
                    "the import is blank for that log. The exception is if you put 0 for the column in the file "
                    "info, in which case no data will be overwritten."};
        // An unknown tab gives no lines, and so an empty help text.
        default:
            return {};
    }
}

std::string FileUtilitiesHelpText(int tab) {
    std::string t;
    const auto lines = FileUtilitiesHelp(tab);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The break goes before every line but the first, so the text does not end in CR LF.
        if (i) t += "\r\n";
        t += lines[i];
    }
    return t;
}

// Only the new names are sorted; what the list already holds keeps its place, and duplicates stay.
// The list must be empty or end in CR LF, or the first new path would run on from its last line.
// Picking "b" and "a" in "/logs" appends "/logs/a" and then "/logs/b".
std::string AppendPicked(const std::string& list, const std::vector<std::string>& picked) {
    // Element 0 is the folder, so fewer than two elements means that no file was picked.
    if (picked.size() < 2) return list;
    std::vector<std::string> names(picked.begin() + 1, picked.end());
    // The order is by character code: "B" comes before "a", and "log10" before "log2".
    std::sort(names.begin(), names.end());
    std::string out = list;
    for (const auto& n : names) {
        // A name that starts with a slash is already a full path and must not get the folder in
        // front of it.
        if (!n.empty() && n.front() == '/')
            out += n + "\r\n";
        else
            out += (picked[0].empty() ? n : picked[0] + "/" + n) + "\r\n";
    }
    return out;
}

namespace {

// One stored control: its key in the file, the field it belongs to as a pointer to member, and the
// lowest and highest value that loading accepts.
struct Key {
    const char* name;
    int FileUtilitiesSettings::*member;
    int lo, hi;
};
// Save order, then load order.
constexpr Key kSaveOrder[] = {
    {"optSummary_NameFormat", &FileUtilitiesSettings::optSummary_NameFormat, 0, 1},
    {"optSummary_GPSFormat", &FileUtilitiesSettings::optSummary_GPSFormat, 0, 2},
    {"optBatchJPGName", &FileUtilitiesSettings::optBatchJPGName, 0, 1},
    {"chkSummary_Area", &FileUtilitiesSettings::chkSummary_Area, 0, 1},
    {"chkJpg_Output", &FileUtilitiesSettings::chkJpg_Output, 0, 1},
    {"chkPDFBookmark", &FileUtilitiesSettings::chkPDFBookmark, 0, 1},
    {"chkSummary_Total", &FileUtilitiesSettings::chkSummary_Total, 0, 1},
    {"chkFootage_Date", &FileUtilitiesSettings::chkFootage_Date, 0, 1},
};
// Indices into kSaveOrder; optBatchJPGName, index 2, is read last. A key added to or moved within
// kSaveOrder needs its index adjusted here as well, since a key whose index is absent would be
// saved but never loaded.
constexpr int kLoadOrder[] = {0, 1, 3, 4, 5, 6, 7, 2};

}  // namespace

bool SaveFileUtilitiesSettings(core::cInifile& ini, const std::string& optionsPath, const FileUtilitiesSettings& s) {
    ini.setPath(optionsPath);
    ini.BeginUpdate();
    ini.setSection("FileUtilities");
    // Removing the section first keeps an old key from surviving when its group now has nothing
    // selected and is not written below. Any other key in this section is lost with it.
    ini.DeleteSection();
    for (const auto& k : kSaveOrder) {
        const int v = s.*(k.member);
        // A negative value is not stored, so it does not come back on loading: the field then
        // keeps the value the caller gave it, such as the default 2 of optSummary_GPSFormat.
        if (v < 0) continue;  // a group with nothing selected
        ini.setKey(k.name);
        ini.setValue(std::to_string(v));
    }
    // The result is that of the update as a whole; the single setValue calls are not checked.
    return ini.EndUpdate();
}

void LoadFileUtilitiesSettings(core::cInifile& ini, const std::string& optionsPath, FileUtilitiesSettings& s) {
    ini.setPath(optionsPath);
    ini.setSection("FileUtilities");
    // Each key is judged by itself, so one bad value does not stop the others from being loaded.
    for (int i : kLoadOrder) {
        const auto& k = kSaveOrder[i];
        ini.setKey(k.name);
        const std::string text = ini.value();
        if (text.empty()) continue;
        const auto v = core::parseDouble(text);
        // Accepts whole numbers only: 1.5 is cut to 1, differs from the original and is passed
        // over, as is text that is not a number.
        if (!v || *v != static_cast<double>(static_cast<int>(*v))) continue;
        const int n = static_cast<int>(*v);
        // For optSummary_GPSFormat, with its range of 0 to 2, a stored 3 or -1 is ignored rather
        // than moved to the nearest limit.
        if (n < k.lo || n > k.hi) continue;
        s.*(k.member) = n;
    }
}

}  // namespace utilities
