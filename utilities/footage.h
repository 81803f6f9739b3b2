#pragma once
// Footage statistics: the depth pushed over a set of raw logs (count, total,
// minimum, maximum and mean final depth, the same over the logs that reached
// the refusal depth, and the total per start date), the texts the window shows
// and the tab-separated footage file. Only the text part of each log is read.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/prompter.h"

namespace utilities {

// The levels question of a folder in the list.
inline constexpr const char* kFootageLevelsPrompt =
    "How many levels deep? 2=max, 0=min, if folder is ...Field Data, 1 will look in ...Field Data\\Zovo but not "
    "...Field Data\\Zovo\\Copy";
inline constexpr const char* kFootageErrorMessage = "Error during footage calculation, cancelled.";

// One log as the statistics see it.
struct FootageLog {
    float depthFt = 0;  // STATS Depth_Max_Ft, 0 when empty or missing
    std::string date;   // INFO Time_Start as "YYYY-MM-DD"
};

struct FootageStats {
    std::int32_t logs = 0;
    float total = 0, minimum = 0, maximum = 0, average = 0;
    std::int32_t refusals = 0, nonRefusals = 0;
    float nrTotal = 0, nrMinimum = 0, nrMaximum = 0, nrAverage = 0;
    std::vector<std::pair<std::string, float>> dates;  // ascending by date
};

// The statistics of the logs; a log shallower than refusalFt is a refusal. A
// minimum or average over no log is 0.
FootageStats FootageStatistics(const std::vector<FootageLog>& logs, float refusalFt);

// The nineteen txtFootage texts: feet "#0.0", metres (feet x 0.3048) "#0.0"
// with the regional decimal sign, counts as integers.
std::array<std::string, 19> FootageBoxes(const FootageStats& s);

// "Date", "Total Ft", "Total M" and one line per date, CR LF between lines
// (none after the last).
std::string FootageDateSummary(const FootageStats& s);

// The footage file from the shown texts: sixteen lines, then with withDates
// "---- Date Summary ----" and the date summary; every line ends with CR LF.
std::string FootageFileText(const std::array<std::string, 19>& boxes, const std::string& refusalText,
                            bool withDates, const std::string& dateSummary);

// Reads one log's depth and start date from its text part. nullopt (error says
// why) for a file that cannot be read, a depth that is not a number, or a
// start time that is empty or not a date.
std::optional<FootageLog> ReadFootageLog(const std::string& path, std::string& error);

// The logs of the list: its lines up to the first empty one, or, when the
// first line does not hold "raw.bin", the "*raw.bin" files of that folder to
// the depth the user answers (input box, default 1, limited to 0..2).
std::vector<std::string> FootageLogList(const std::string& list, core::Prompter& prompter);

struct FootageRun {
    bool ok = false;
    FootageStats stats;
    std::string failedPath, error;  // the log that ended the run
};

// Reads every log and computes the statistics. progress(i, last) runs before
// log i. The first log that cannot be read ends the run (ok false).
FootageRun Footage_Calculate(const std::vector<std::string>& logs, float refusalFt,
                             const std::function<void(std::int32_t, std::int32_t)>& progress = {});

}  // namespace utilities
