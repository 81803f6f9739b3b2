#pragma once
// Basis-waveform fit (the NNLS analysis of frmLSF): every stored waveform of
// the current log as a non-negative mixture of up to four basis waveforms
// (slots A..D), by repeated unweighted linear least-squares fits that drop the
// most negative slot until no coefficient is negative. The shares of a point
// add up to its signal (% RE); the fit's RMS error goes with them.
//
// Everything here is free of windows: the window (analysis/frm_lsf) owns a
// BasisSlots and an NNLSResults and calls these functions.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/point_table.h"

namespace core {
class cRYN_Data;
struct LogArrays;
class Prompter;
}  // namespace core

namespace nnls {

inline constexpr std::int32_t kSlots = 4;
inline constexpr std::int32_t kBasisSamples = 400;
// Rows of every least-squares fit: samples 0..398 (sample 399 never enters).
inline constexpr std::int32_t kFitRows = 399;
// Points and samples are counted in 16 bits by the tool's file formats and plots.
inline constexpr std::int32_t kMaxPoints = 32767;
// Baseline: the mean waveform of this many weakest points.
inline constexpr std::int32_t kBaselinePoints = 10;

inline constexpr const char* kBasisExt = ".lif.wav.txt";
inline constexpr const char* kSetExt = ".lif.nnls.set";

using Wave = std::array<double, kBasisSamples>;

// The four basis slots. A slot is loaded exactly when its path is set; a
// loaded slot always has a non-empty name.
struct BasisSlots {
    std::array<Wave, kSlots> BasisWave{};
    std::array<std::string, kSlots> BasisPath;
    std::array<std::string, kSlots> name;  // the text of txtFile(k)

    bool loaded(std::int32_t k) const { return !BasisPath[static_cast<std::size_t>(k)].empty(); }
    std::int32_t loadedCount() const;
    void clear(std::int32_t k);
};

// The letter of slot k: "A".."D".
std::string SlotLetter(std::int32_t k);

// The slot name of a basis file: its file name less its last 12 characters
// (the length of ".lif.wav.txt"), or the whole file name when that leaves nothing.
std::string SlotName(const std::string& path);

// Reads the 400 samples of a basis waveform file: the first 400 lines, of each
// the second TAB field's leading number. False, with a message in error, when
// the file cannot be opened, has fewer than 400 lines or a line without a
// second field; out is then untouched.
bool ReadBasisWave(const std::string& path, Wave& out, std::string& error);

// Loads a basis file into slot k (name, path, samples). False with error set,
// the slot as it was, when the file is refused.
bool LoadBasisWave(BasisSlots& slots, std::int32_t k, const std::string& path, std::string& error);

// The four lines of a basis set file ("" for an empty slot), read from the
// file: at most four, fewer when the file has fewer. False when it cannot be opened.
bool ReadBasisSet(const std::string& path, std::vector<std::string>& lines, std::string& error);
// Loads the lines of a set into the slots: a line of more than 3 characters
// into its slot, a shorter one (an empty slot in the set) leaves the slot as it
// was. Stops at the first file refused (false, error set).
bool ApplyBasisSet(BasisSlots& slots, const std::vector<std::string>& lines, std::string& error);
// Writes the four paths, each line ended by CR LF (replacing the file).
bool WriteBasisSet(const std::string& path, const BasisSlots& slots, std::string& error);

// Names beside a log whose full path is P ("" when P is too short):
std::string ResultPath(const std::string& logPath);   // P less 11 characters + "lif.nnls.txt"
std::string SetSavePath(const std::string& logPath);  // P less 11 characters + "lif.nnls.set"
std::string SetLookPath(const std::string& logPath);  // P less 7 characters + "nnls.set"
std::string PagePath(const std::string& logPath);     // P less 7 characters + "nnls.jpg"

// Results of the last run that had a loaded slot.
struct NNLSResults {
    // (0..7, points): depth, signal, colour, shares A..D (% RE), RMS error.
    core::PointTable<float> ResultTable;
    std::int16_t BasisCount = 0;
    // (0..1, points): depth and RMS error, drawn on the result page.
    core::PointTable<float> gNNLSTable;
    bool hasResults() const { return !ResultTable.empty(); }
};

struct Options {
    bool baseline = true;  // chkBaseline "Base sbtrct"
    bool addUp = false;    // chkAddUp "2+3+4"
};

// The baseline waveform: the mean of the waveforms of the ten points lowest in
// the ranking column (the signal; the fluorescence sum when the log's mode
// text is "Dravlin"), all points when the log has fewer; ties go to the
// earlier point. Samples 0..399.
Wave CalcBaseline(const core::cRYN_Data& data, const core::LogArrays& arrays);

// The fit of one point: coefficients per slot (0 for a slot not in the fit),
// the RMS error and completion code of the last fit, and the slots dropped in
// order. basis holds the prepared waveform of each slot.
struct PointFit {
    std::array<double, kSlots> C{};
    double rms = 0.0;
    std::int32_t info = 0;
    std::int32_t fits = 0;
    std::vector<std::int32_t> dropped;
};
PointFit FitPoint(const std::array<Wave, kSlots>& basis, const std::array<bool, kSlots>& active, const Wave& y);

// The checks made before a run: "" when the log can be fitted, else the message.
std::string CheckLog(const core::cRYN_Data& data, const core::LogArrays& arrays, const Options& options);

enum class RunResult {
    NotRun,      // no log path, or no loaded slot: nothing changed, nothing written
    Refused,     // the log cannot be fitted (message shown): nothing changed, nothing written
    Done,        // every point fitted and the file written
    FitFailed,   // a fit failed: the rows before it are kept and written (message shown)
    FileFailed,  // the results are in memory but the file could not be written (message shown)
};

// One run on the current log: fills results and writes ResultPath(File_FullPath).
RunResult RunNNLS(const core::cRYN_Data& data, const core::LogArrays& arrays, const BasisSlots& slots,
                  const Options& options, NNLSResults& results, core::Prompter& prompter);

// The text of the result file for points 0..lastPoint of results (header first).
std::string ResultText(const NNLSResults& results, const BasisSlots& slots, std::int32_t lastPoint);

}  // namespace nnls
