#pragma once
// The log summary file (".lif.sum.txt"): one tab-separated row per raw log of
// a list with its start time, coordinates, elevation, final depth and maximum
// signal, optionally the RE and background areas and a totals section.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/prompter.h"

namespace utilities {

// The forms of the coordinates, by the index of their optSummary_GPSFormat option.
enum class GpsFormat {
    DegreesMinutesSeconds = 0,  // "48 07 02.28,N"
    DegreesDecimalMinutes = 1,  // "48 07.0380,N"
    DecimalDegrees = 2,         // "48.117300", negative south and west
};

struct SummaryOptions {
    bool fullName = false;  // optSummary_NameFormat(1): the list line as it stands
    bool area = false;      // chkSummary_Area
    bool totals = false;    // chkSummary_Total
    GpsFormat gpsFormat = GpsFormat::DecimalDegrees;  // optSummary_GPSFormat
};

struct SummaryOutcome {
    bool written = false;
    int rows = 0;
    std::vector<std::pair<std::string, std::string>> leftOut;  // path, reason
    // Coordinates written as they are stored, not being coordinates the summary reads: path, text.
    std::vector<std::pair<std::string, std::string>> asStored;
    std::string error;                                          // why nothing was written
};

// A coordinate text as a log stores it (the GPS's "48 07.0380 N", an imported "N41.872" or
// "-87.634", degrees, minutes and seconds "48 07 02.28 N", the summary's own forms) in the chosen
// form, with the regional decimal sign. latitude: a Y coordinate (N or S, at most 90 degrees),
// else an X coordinate (E or W, at most 180). An empty text stays empty, and a text of the value
// 0 without a hemisphere (the GPS's "0" before a fix) stays as it is. Nullopt when the text is no
// coordinate of that axis.
std::optional<std::string> CoordinateText(std::string_view stored, bool latitude, GpsFormat format);

// The header line's fields.
std::vector<std::string> SummaryHeaders(bool area);

// Writes the summary of the logs in `list` (one path per line, up to the first
// empty line) to outPath, the coordinates in the chosen form. A listed file that
// is missing, unreadable or not a LIF raw log is left out, and a coordinate that
// cannot be read is written as it is stored; both are named in a message
// afterwards. An empty list only beeps; nothing is written.
SummaryOutcome Summary_Write(const std::string& list, const SummaryOptions& options, const std::string& outPath,
                             core::Prompter& prompter, const std::function<void()>& beep = {});

}  // namespace utilities
