#pragma once
// Two small tools of the file utilities: "Adv. Text Replace", which copies
// every key of an INI-form text file into the header of each target log, and
// the conversion of a list of raw logs into their text exports.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/desktop.h"
#include "core/prompter.h"

namespace utilities {

class CurrentLog;

struct ToolOutcome {
    std::vector<std::string> done;
    std::vector<std::pair<std::string, std::string>> failed;  // path, reason
};

// The first question of the rewrite; false ends the tool.
bool IniRewrite_Confirm(core::Prompter& prompter);

// Copies every section and key of `source` (in file order) into each target,
// each target edited in place (backup, one rewrite, trailer, recycled backup).
// A section a target lacks goes into the text part ahead of DATA. Ends with a
// message naming the logs written and those not written with the reason.
ToolOutcome IniRewrite_Apply(const std::string& source, const std::vector<std::string>& targets,
                             core::Prompter& prompter, core::Desktop& desktop);

// The export folder of the conversion: the chosen folder with "New directory",
// else the folder of the list's first log.
std::string ConvertOutputFolder(const std::vector<std::string>& logs, bool newDirectory, const std::string& chosen);

// Opens each log quietly as the current log, which writes its ".lif.dat.txt"
// into `folder` (empty: beside the log). A log that cannot be opened is listed
// in a message at the end; the conversion goes on with the next.
ToolOutcome ConvertToText(const std::vector<std::string>& logs, const std::string& folder, CurrentLog& log,
                          core::Prompter& prompter, const std::function<void()>& yield = {});

}  // namespace utilities
