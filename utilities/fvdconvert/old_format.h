#pragma once
// Readers of first-generation logs: a ".fvd" data file with its side files.
//
// Two generations exist, told apart by the side files beside the ".fvd":
//  - PID generation: ".PID" (start date and time) and ".PST" (RE waveform);
//    blank-separated data rows of a depth and 150 samples; always ZANTO.
//  - Header-file generation: ".info" (text header, GPS, notes) and an optional
//    ".plot" (callouts); TAB-separated rows with the sample count taken from the
//    first row; ZANTO or Dravlin from the marker of the second row.
//
// These readers only parse: each returns a plain struct or a ReadError that names
// the file and the 1-based line at fault. Nothing here touches the program's log
// model, so a failed read leaves the current log as it was; the fill into the log
// model is a separate step that runs only on success.
//
// All old files use "." as the decimal sign and store samples in volts; samples
// and RE values come back in mV (x 1000).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/regional.h"

namespace utilities::fvdconvert {

// A read that stopped: the file and the line (0 when the fault is not on one line).
struct ReadError {
    std::string file;
    int line = 0;
    std::string reason;
    // "<file>, line <n>: <reason>" (without the line part when line is 0).
    std::string message() const;
};

template <class T>
using ReadResult = std::variant<T, ReadError>;

// The side file of a ".fvd": its path with the last four characters replaced by
// ext (".PID", ".PST", ".info", ".plot"), found in the same folder without regard
// to letter case. nullopt when there is none.
std::optional<std::filesystem::path> FindSideFile(const std::filesystem::path& fvd, std::string_view ext);

// The leading-number rule of the old files: blanks are ignored; a sign, digits and
// one "." are taken from the start up to the first other character; no number
// gives 0.
double OldLeadingNumber(std::string_view text);

// A line split at runs of blanks (a TAB counts as a blank; leading and trailing
// blanks give no field).
std::vector<std::string> SplitBlanks(std::string_view line);

// ".PID": the start of the log from lines 5 and 6 (each without its first and last
// character), read as "<line 6> <line 5>" in the reader's date convention.
struct PidHeader {
    core::DateTime start;
};
ReadResult<PidHeader> ReadPID(const std::filesystem::path& pidFile);

// ".PST": 150 lines, the second blank-separated field of line i+1 is RE sample i (V).
ReadResult<std::vector<float>> ReadPST(const std::filesystem::path& pstFile);

// The data of either ".fvd" layout.
struct FvdData {
    bool dravlin = false;          // header-file generation with a marker above -9.0
    float deltaX = 0.0f;           // sample interval, s
    std::int32_t wavePoints = 0;   // upper sample index
    std::vector<float> re;         // RE waveform, mV (the PID layout leaves it empty: see ReadPST)
    std::vector<float> depth;      // per point
    std::vector<float> rate;       // per point, from the three-step window of depth changes
    std::vector<float> waves;      // sample-major per point: waves[s + p * (wavePoints + 1)], mV
    std::int32_t dataPoints() const { return static_cast<std::int32_t>(depth.size()) - 1; }
    std::int32_t dataSets() const { return dravlin ? 6 : 3; }
};

// The PID layout: line 1 a header; every further non-empty line a depth and 150
// samples. The data end before the first depth jump of more than 2.0 (the first
// row is compared with 0).
ReadResult<FvdData> ReadFVD_PID(const std::filesystem::path& fvd);

// The TAB layout: row 1 a label and T times (ns), row 2 a marker and T RE values,
// then a depth and T samples per row. A jump of more than 2.0 ends the data only
// after the first five data rows.
ReadResult<FvdData> ReadFVD(const std::filesystem::path& fvd);

// ".info": the header of the header-file generation.
struct InfoHeader {
    std::string site, client, unit, operatorName, jobNumber;
    core::DateTime start, stop;
    float signalMaxValue = 0.0f;
    float signalMaxDepth = 0.0f;  // in the log's own unit
    float depthMax = 0.0f;        // in the log's own unit
    bool metric = false;
    std::string latitude, longitude;
    float latitudeDec = 0.0f, longitudeDec = 0.0f;
    std::int32_t qualityIndicator = 0;
    std::string note;  // each note line followed by CR LF
};
ReadResult<InfoHeader> ReadInfo(const std::filesystem::path& infoFile);

// ".plot": five blocks of five lines, one per callout slot (range top, range
// bottom, three caption parts). A range line holding -9 leaves that end unset.
struct PlotSlot {
    std::optional<float> top, bottom;
    std::string caption;  // at most kCaptionMax characters
    // Whether the slot names a range to capture (an unset end counts as 0).
    bool hasRange() const { return top.value_or(0.0f) != 0.0f || bottom.value_or(0.0f) != 0.0f; }
};
struct PlotFile {
    std::array<PlotSlot, 5> slots;
};
constexpr std::size_t kCaptionMax = 25;
// The fifth block may be missing or short (that slot stays empty).
ReadResult<PlotFile> ReadPlot(const std::filesystem::path& plotFile);

// Moves every set range end of the slots to the first depth (in point order) at
// or above it; an end that no depth reaches, and an unset end, stay as they are.
void SnapPlotRanges(PlotFile& plot, const std::vector<float>& depth);

// The caption part of a ".plot" caption line: the text before the first "<<"
// (the whole line when it has none), trimmed.
std::string CaptionPart(std::string_view line);

}  // namespace utilities::fvdconvert
