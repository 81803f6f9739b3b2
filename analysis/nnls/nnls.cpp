/*
 * Fits each waveform of a log as a mixture of up to four loaded basis waveforms and writes each
 * basis's share of the signal as a tab-separated text file. Basis waveforms reach the slots one
 * file at a time or through a set file holding one path per slot. A run checks the log first,
 * prepares the basis once (baseline taken off, then the leading channel zeroed), fits the points
 * in parallel and fills the result tables in point order. Every waveform must get the same
 * preparation as the basis, or the coefficients mean nothing.
 */
#include "analysis/nnls/nnls.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>

#include "analysis/nnls/basis_solver.h"
#include "core/file_system.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/number_text.h"
#include "core/parallel.h"
#include "core/prompter.h"
#include "logfiles/log_open.h"

namespace nnls {
namespace {

constexpr const char* kTitle = "RYN";
// The mode in which the baseline points are ranked by kColFluor instead of kColSignal, and in
// which samples up to the first channel boundary are left out of the fit.
constexpr const char* kDravlin = "Dravlin";

// Replaces the last n characters by tail without looking at what they are: a 20-character path
// with n = 11 keeps its first 9. A path shorter than n gives an empty string, which callers take
// to mean that no file can be named.
std::string cutTail(const std::string& path, std::size_t n, const char* tail) {
    if (path.size() < n) return {};
    return path.substr(0, path.size() - n) + tail;
}

// The files are opened in binary, so the CR of a CR LF ending is still there after getline and is
// removed here. A last line without an ending still counts as a line.
bool readLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Rank of a value for the baseline: NaN after everything else.
bool lowerRank(float a, float b) {
    // Two NaNs rank as equal. A plain < would make NaN equal to every number, which is not the
    // consistent ordering std::partial_sort requires.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

}  // namespace

std::int32_t BasisSlots::loadedCount() const {
    std::int32_t n = 0;
    for (std::int32_t k = 0; k < kSlots; ++k)
        if (loaded(k)) ++n;
    return n;
}

// Path, name and samples are emptied together so that a slot never shows the name of a waveform it
// no longer holds. k must lie in 0 to kSlots - 1.
void BasisSlots::clear(std::int32_t k) {
    const auto i = static_cast<std::size_t>(k);
    BasisPath[i].clear();
    name[i].clear();
    BasisWave[i].fill(0.0);
}

std::string SlotLetter(std::int32_t k) { return std::string(1, static_cast<char>('A' + k)); }

// The name shown in the result header: "A1.lif.wav.txt" becomes "A1". The ending is cut by length
// alone, and a file name of 12 characters or fewer is kept whole.
std::string SlotName(const std::string& path) {
    std::string file, folder;
    core::modTools::SplitPath(path, file, folder);
    constexpr std::size_t cut = 12;  // the length of ".lif.wav.txt"
    return file.size() > cut ? file.substr(0, file.size() - cut) : file;
}

// Takes the second tab-separated field of each of the first kBasisSamples lines, so "12", tab,
// "3.5", tab, "7" gives 3.5. Further lines are ignored.
bool ReadBasisWave(const std::string& path, Wave& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "The basis waveform file cannot be opened:\r\n" + path;
        return false;
    }
    Wave wave{};
    std::string line;
    for (std::int32_t i = 0; i < kBasisSamples; ++i) {
        if (!readLine(in, line)) {
            error = "The basis waveform file has only " + std::to_string(i) + " lines; 400 are needed:\r\n" + path;
            return false;
        }
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            error = "Line " + std::to_string(i + 1) + " of the basis waveform file has no second field:\r\n" + path;
            return false;
        }
        auto end = line.find('\t', tab + 1);
        if (end == std::string::npos) end = line.size();
        wave[static_cast<std::size_t>(i)] = core::leadingNumber(std::string_view(line).substr(tab + 1, end - tab - 1));
    }
    // Copied only once every line has been read, so a failed read leaves the caller's waveform as
    // it was.
    out = wave;
    return true;
}

// The slot is changed only after the whole file has been read; on failure it keeps its former
// waveform, path and name.
bool LoadBasisWave(BasisSlots& slots, std::int32_t k, const std::string& path, std::string& error) {
    if (k < 0 || k >= kSlots || path.empty()) {
        error = "No basis waveform file was given.";
        return false;
    }
    Wave wave{};
    if (!ReadBasisWave(path, wave, error)) return false;
    const auto i = static_cast<std::size_t>(k);
    slots.BasisWave[i] = wave;
    slots.BasisPath[i] = path;
    slots.name[i] = SlotName(path);
    return true;
}

// A line's position is its slot, so blank lines are kept rather than skipped. A file with fewer
// than kSlots lines is accepted.
bool ReadBasisSet(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    lines.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "The basis set file cannot be opened:\r\n" + path;
        return false;
    }
    std::string line;
    while (static_cast<std::int32_t>(lines.size()) < kSlots && readLine(in, line)) lines.push_back(line);
    return true;
}

// Lines of three characters or fewer count as an empty slot and leave that slot unchanged. The
// first file that fails ends the loading, with the slots before it already replaced.
bool ApplyBasisSet(BasisSlots& slots, const std::vector<std::string>& lines, std::string& error) {
    for (std::size_t k = 0; k < lines.size() && k < static_cast<std::size_t>(kSlots); ++k)
        if (lines[k].size() > 3 && !LoadBasisWave(slots, static_cast<std::int32_t>(k), lines[k], error)) return false;
    return true;
}

bool WriteBasisSet(const std::string& path, const BasisSlots& slots, std::string& error) {
    std::string text;
    // An empty slot still writes its blank line, which keeps the later paths at their own slots
    // when the set is read back.
    for (const auto& p : slots.BasisPath) text += p + "\r\n";
    if (path.empty()) {
        error = "The log has no path.";
        return false;
    }
    return modFileIO::WriteTextFile(path, text, error);
}

std::string ResultPath(const std::string& logPath) { return cutTail(logPath, 11, "lif.nnls.txt"); }
std::string SetSavePath(const std::string& logPath) { return cutTail(logPath, 11, "lif.nnls.set"); }
std::string SetLookPath(const std::string& logPath) { return cutTail(logPath, 7, "nnls.set"); }
std::string PagePath(const std::string& logPath) { return cutTail(logPath, 7, "nnls.jpg"); }

// The mean waveform of the points with the lowest values in the ranking column, at most
// kBaselinePoints of them and fewer in a shorter log.
Wave CalcBaseline(const core::cRYN_Data& data, const core::LogArrays& arrays) {
    const std::int32_t column = data.mode() == kDravlin ? core::kColFluor : core::kColSignal;
    const std::int32_t points = data.DataPoints() + 1;
    std::vector<std::int32_t> order(static_cast<std::size_t>(std::max(points, 0)));
    std::iota(order.begin(), order.end(), 0);
    const auto& dt = arrays.gDataTable;
    const auto take = std::min<std::size_t>(order.size(), kBaselinePoints);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(take), order.end(),
                      [&](std::int32_t a, std::int32_t b) {
                          const float va = dt(column, a), vb = dt(column, b);
                          if (lowerRank(va, vb)) return true;
                          if (lowerRank(vb, va)) return false;
                          // Equal values go by point number, so the same points are chosen on
                          // every run.
                          return a < b;
                      });
    Wave base{};
    // With no points the baseline is all zeros, which also avoids dividing by zero below.
    if (take == 0) return base;
    for (std::size_t e = 0; e < take; ++e) {
        const auto wave = arrays.gWaveMatrix.point(order[e]);
        for (std::size_t i = 0; i < kBasisSamples; ++i) base[i] += static_cast<double>(wave[i]);
    }
    for (auto& v : base) v /= static_cast<double>(take);
    return base;
}

// Builds a solver, and so factors every subset of the active slots, for a single point. For many
// points over one basis, build the BasisSolver once as RunNNLS does.
PointFit FitPoint(const std::array<Wave, kSlots>& basis, const std::array<bool, kSlots>& active, const Wave& y) {
    return BasisSolver(basis, active).fit(y);
}

// Returns the reason a log cannot be fitted, or an empty string. RunNNLS indexes the tables and
// waveforms without further checks and relies on these. DataPoints() and WavePoints() are last
// indexes, hence the + 1 for counts.
std::string CheckLog(const core::cRYN_Data& data, const core::LogArrays& arrays, const Options& options) {
    const std::int32_t points = data.DataPoints() + 1;
    if (points < 1 || points > kMaxPoints)
        return "This log has " + std::to_string(points) +
               " points; the basis-waveform fit takes 1 to 32,767 points. Nothing was written.";
    if (data.WavePoints() < kBasisSamples - 1)
        return "The waveforms of this log have " + std::to_string(data.WavePoints() + 1) +
               " samples; the basis-waveform fit needs 400. Nothing was written.";
    const bool dravlin = data.mode() == kDravlin;
    if (dravlin && (data.Cutoff_Index(0) < 0 || data.Cutoff_Index(0) > kBasisSamples - 1))
        return "The first channel boundary of this log (sample " + std::to_string(data.Cutoff_Index(0)) +
               ") lies outside 0 to 399, so the scatter channel cannot be left out of the fit. Nothing was written.";
    // The baseline of this mode ranks by kColFluor, so the table must reach that column as well.
    const std::int32_t columns = (dravlin && options.baseline) ? core::kColFluor + 1 : core::kColColor + 1;
    if (arrays.gWaveMatrix.itemCount() < kBasisSamples || arrays.gWaveMatrix.pointCount() < points ||
        arrays.gDataTable.itemCount() < columns || arrays.gDataTable.pointCount() < points)
        return "The tables of this log are incomplete; the basis-waveform fit cannot run. Nothing was written.";
    return {};
}

std::string ResultText(const NNLSResults& results, const BasisSlots& slots, std::int32_t lastPoint) {
    std::string text;
    if (lastPoint < 0 || results.ResultTable.empty()) return text;
    // Limits the output to the points the table really holds.
    lastPoint = std::min(lastPoint, results.ResultTable.pointCount() - 1);
    text = "Depth\tRaw";
    for (std::int32_t k = 0; k < kSlots; ++k)
        text += "\tBasis " + SlotLetter(k) + ": " + slots.name[static_cast<std::size_t>(k)];
    text += "\tRMS Error\r\n";
    text.reserve(text.size() + static_cast<std::size_t>(lastPoint + 1) * 60);
    // Table rows in the order of the header's columns. Row 2, the colour value, is kept in the
    // table but not written.
    static constexpr std::array<std::int32_t, 7> rows{0, 1, 3, 4, 5, 6, 7};
    for (std::int32_t p = 0; p <= lastPoint; ++p) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r > 0) text += '\t';
            text += core::formatNumber(results.ResultTable(rows[r], p), "0.000");
        }
        text += "\r\n";
    }
    return text;
}

RunResult RunNNLS(const core::cRYN_Data& data, const core::LogArrays& arrays, const BasisSlots& slots,
                  const Options& options, NNLSResults& results, core::Prompter& prompter) {
    const std::string& logPath = data.File_FullPath();
    if (logPath.empty()) return RunResult::NotRun;
    const std::int32_t m0 = slots.loadedCount();
    // Without a log path or a loaded slot the run ends silently; the refusals below tell the user
    // why.
    if (m0 == 0) return RunResult::NotRun;
    if (const std::string why = CheckLog(data, arrays, options); !why.empty()) {
        prompter.info(why, kTitle, core::MessageIcon::Exclamation);
        return RunResult::Refused;
    }
    const std::string resultPath = ResultPath(logPath);
    if (resultPath.empty()) {
        prompter.info("The log's path is too short to name its result file. Nothing was written.", kTitle,
                      core::MessageIcon::Exclamation);
        return RunResult::Refused;
    }

    // The prepared basis, once per run.
    const bool dravlin = data.mode() == kDravlin;
    // -1 makes the zeroing loops below do nothing. With a cutoff of 99, samples 0 to 99 are
    // zeroed.
    const std::int32_t cutoff = dravlin ? data.Cutoff_Index(0) : -1;
    std::array<Wave, kSlots> basis{};
    std::array<bool, kSlots> active{};
    for (std::int32_t k = 0; k < kSlots; ++k) {
        const auto i = static_cast<std::size_t>(k);
        active[i] = slots.loaded(k);
        if (active[i]) basis[i] = slots.BasisWave[i];
    }
    Wave base{};
    if (options.baseline) {
        base = CalcBaseline(data, arrays);
        for (auto& w : basis)
            for (std::size_t s = 0; s < kBasisSamples; ++s) w[s] -= base[s];
    }
    // Must follow the baseline subtraction, which would otherwise put -base into the zeroed
    // samples. Zero in both basis and waveform, these samples add nothing to the fit or its error.
    for (auto& w : basis)
        for (std::int32_t s = 0; s <= cutoff; ++s) w[static_cast<std::size_t>(s)] = 0.0;

    const std::int32_t points = data.DataPoints() + 1;
    results.BasisCount = static_cast<std::int16_t>(m0);
    results.ResultTable.assign(8, points, 0.0f);
    results.gNNLSTable.assign(2, points, 0.0f);

    // The points are independent: fitted side by side, then taken in order.
    const BasisSolver solver(basis, active);
    std::vector<PointFit> fits(static_cast<std::size_t>(points));
    // Short logs run as one piece. Otherwise there are several pieces per worker, so that a slow
    // piece holds up less of the work.
    const int pieces = points >= 64 ? core::parallel::workers() * 4 : 1;
    core::parallel::runPieces(pieces, [&](int piece) {
        // Neighbouring pieces share a bound, so each point is fitted once: 100 points in 8 pieces
        // give piece 0 points 0 to 11 and piece 1 points 12 to 24. Each piece writes only its own
        // entries of fits, so no lock is needed.
        const auto first = static_cast<std::int32_t>(static_cast<std::int64_t>(points) * piece / pieces);
        const auto last = static_cast<std::int32_t>(static_cast<std::int64_t>(points) * (piece + 1) / pieces);
        Wave y{};
        for (std::int32_t p = first; p < last; ++p) {
            const auto wave = arrays.gWaveMatrix.point(p);
            for (std::size_t s = 0; s < kBasisSamples; ++s)
                y[s] = static_cast<double>(wave[s]) - (options.baseline ? base[s] : 0.0);
            for (std::int32_t s = 0; s <= cutoff; ++s) y[static_cast<std::size_t>(s)] = 0.0;
            fits[static_cast<std::size_t>(p)] = solver.fit(y, false);
        }
    });

    const auto& dt = arrays.gDataTable;
    std::int32_t lastGood = -1;
    for (std::int32_t p = 0; p < points; ++p) {
        PointFit& fit = fits[static_cast<std::size_t>(p)];
        // The first failure ends the results, even if later points were fitted; their table
        // columns stay 0 from the assign above.
        if (fit.info != 1) break;
        auto& C = fit.C;
        double t = ((C[0] + C[1]) + C[2]) + C[3];
        // When every coefficient is 0 the shares come out as 0 instead of 0/0.
        if (t == 0.0) t = 0.0001;
        // Folds slots C and D into B, leaving the total t unchanged. Coefficients 1, 2, 1, 0 with
        // a signal of 200 give shares 50, 100, 50, 0, or 50, 150, 0, 0 when added up.
        if (options.addUp) {
            C[1] = C[1] + C[2] + C[3];
            C[2] = 0.0;
            C[3] = 0.0;
        }
        auto& rt = results.ResultTable;
        rt(0, p) = dt(core::kColDepth, p);
        rt(1, p) = dt(core::kColSignal, p);
        rt(2, p) = dt(core::kColColor, p);
        for (std::int32_t k = 0; k < kSlots; ++k)
            rt(3 + k, p) = static_cast<float>(C[static_cast<std::size_t>(k)] / t * static_cast<double>(dt(core::kColSignal, p)));
        rt(7, p) = static_cast<float>(fit.rms);
        results.gNNLSTable(0, p) = rt(0, p);
        results.gNNLSTable(1, p) = rt(7, p);
        lastGood = p;
    }

    std::string error;
    // Written before any failure is reported, so the points before a failed one reach the file. If
    // point 0 fails, lastGood is -1 and the text is empty.
    const bool written = modFileIO::WriteTextFile(resultPath, ResultText(results, slots, lastGood), error);
    if (lastGood < points - 1) {
        // Point numbers in this message count from 0.
        const std::int32_t p = lastGood + 1;
        prompter.info("The least-squares fit failed at point " + std::to_string(p) + " (depth " +
                          core::formatNumber(dt(core::kColDepth, p), "0.000") + ", completion code " +
                          std::to_string(fits[static_cast<std::size_t>(p)].info) +
                          "). The run has stopped; the results of the points before it are kept" +
                          (written ? " in " + resultPath + "." : "."),
                      kTitle, core::MessageIcon::Exclamation);
        if (!written)
            prompter.info("The result file could not be written: " + resultPath + "\r\n" + error, kTitle,
                          core::MessageIcon::Exclamation);
        return RunResult::FitFailed;
    }
    if (!written) {
        prompter.info("The result file could not be written: " + resultPath + "\r\n" + error, kTitle,
                      core::MessageIcon::Exclamation);
        return RunResult::FileFailed;
    }
    return RunResult::Done;
}

}  // namespace nnls
