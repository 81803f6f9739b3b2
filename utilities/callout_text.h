#pragma once
// The callout waveform table: the callout waveforms of a list of raw logs in
// one tab-separated text file, a time column and one column per callout in
// use, for a spreadsheet. Each log is opened through the loader as the
// program's current log, so its callouts are those its plot scheme gives.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/prompter.h"

namespace utilities {

class CurrentLog;

// The title of one callout column: "<title> C:<slot + 1> D:" and "RE" (both
// ends -666), "Background" (both -999), the depth alone (both ends equal) or
// "<start> to <end>"; depths as plain numbers with the regional decimal sign.
std::string CalloutColumnTitle(const std::string& logTitle, int slot, float start, float end);

struct CalloutTextOutcome {
    bool written = false;
    int columns = 0;                                           // callout columns written
    std::vector<std::pair<std::string, std::string>> skipped;  // path, reason: logs that did not open
    bool cancelled = false;                                    // a colour log ended the export
};

// Opens each log of `logs` in turn and writes the table to outPath. A colour
// log ends the export with "Error, action cancelled. File: <path>" and nothing
// written; a log the loader could not open gets no column (the callouts on
// screen would still be the previous log's) and is named in a message at the
// end. `yield` runs after each log.
CalloutTextOutcome Callouts_ToText(const std::vector<std::string>& logs, const std::string& outPath,
                                   CurrentLog& log, core::Prompter& prompter,
                                   const std::function<void()>& yield = {});

}  // namespace utilities
