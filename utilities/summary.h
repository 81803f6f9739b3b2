#pragma once
// The log summary file (".lif.sum.txt"): one tab-separated row per raw log of
// a list with its start time, coordinates, elevation, final depth and maximum
// signal, optionally the RE and background areas and a totals section.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/prompter.h"

namespace utilities {

struct SummaryOptions {
    bool fullName = false;  // optSummary_NameFormat(1): the list line as it stands
    bool area = false;      // chkSummary_Area
    bool totals = false;    // chkSummary_Total
};

struct SummaryOutcome {
    bool written = false;
    int rows = 0;
    std::vector<std::pair<std::string, std::string>> leftOut;  // path, reason
    std::string error;                                          // why nothing was written
};

// The header line's fields.
std::vector<std::string> SummaryHeaders(bool area);

// Writes the summary of the logs in `list` (one path per line, up to the first
// empty line) to outPath. A listed file that is missing, unreadable or not a
// LIF raw log is left out and named in a message afterwards. An empty list only
// beeps; nothing is written.
SummaryOutcome Summary_Write(const std::string& list, const SummaryOptions& options, const std::string& outPath,
                             core::Prompter& prompter, const std::function<void()>& beep = {});

}  // namespace utilities
