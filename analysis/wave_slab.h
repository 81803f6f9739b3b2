#pragma once
// Full-waveform CSV export (frmWaveSlab): every stored waveform of a list of
// raw logs into one ".lif.wvs.csv" per log, in the folder "Waveform Output"
// beside the first log of the list.
//
// The rows are a pure function of the current log; the run loads each log
// through the caller's loader (the program's raw-log loader, which makes it
// the current log) and writes its file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace core {
class cRYN_Data;
struct LogArrays;
class Prompter;
}  // namespace core

namespace waveslab {

// The whole ".lif.wvs.csv" text of the current log: the time row, the RE row,
// the background row and one row per data point, every line ended by CR LF.
// Reads samples 0..WavePoints of every point 0..DataPoints; a log whose
// tables hold fewer is refused with std::invalid_argument.
std::string WaveSlabText(const core::cRYN_Data& data, const core::LogArrays& arrays, float blankSignal);

// The lines of the list box, split at line ends (CR LF, or LF alone in a box
// edited by hand), and the run's count: the number of non-empty lines.
struct RunList {
    std::vector<std::string> lines;
    std::int32_t count = 0;
};
RunList SplitList(const std::string& listText);

// "<folder of the first line>/Waveform Output".
std::string OutputFolder(const std::string& firstLine);
// The line's file name less its last 12 characters (".lif.raw.bin").
std::string TitleOf(const std::string& path);
// "001/003": three digits each, more when a number needs them.
std::string ProgressText(std::int32_t i, std::int32_t n);

// What the run needs of the program.
struct RunHost {
    // Opens the path as the program's current log: 0 not opened, 1 opened,
    // 2 refused because it is a colour log (modFileIO's load results).
    std::function<int(const std::string&)> load;
    // The background signal of the current log (the waveform processor's Blank_Signal).
    std::function<float()> blankSignal;
    // The progress label.
    std::function<void(const std::string&)> progress;
    // Lets window events run between two logs.
    std::function<void()> yield;
    // The system beep of an empty list.
    std::function<void()> beep;
};

struct RunOutcome {
    std::vector<std::string> written;   // files written, in list order
    std::vector<std::string> notOpened; // logs the loader did not open: nothing written for them
    bool stopped = false;               // ended early (colour log, unwritable output)
};

// The "Save" run over the list text, reading the current log from data and
// arrays after each load.
RunOutcome ExportWaveSlab(const std::string& listText, const core::cRYN_Data& data, const core::LogArrays& arrays,
                          core::Prompter& prompter, const RunHost& host);

}  // namespace waveslab
