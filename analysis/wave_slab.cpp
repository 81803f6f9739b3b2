/*
 * Runs through a list of raw logs and turns each into one CSV text. ExportWaveSlab splits the
 * list, has the host load a log, and then passes data and arrays to WaveSlabText; both are
 * references to the current log, so their contents change with each load. The text is built
 * completely before the file is written. A log that cannot be used is noted and passed over, while
 * a cancelled load or a failed write ends the run.
 */
#include "analysis/wave_slab.h"

#include <cstdio>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <system_error>

#include "core/file_system.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/number_text.h"
#include "core/parallel.h"
#include "core/prompter.h"
#include "logfiles/log_open.h"

namespace waveslab {
namespace {

// TitleOf cuts by this length alone and does not look at the characters it removes.
constexpr std::size_t kRawExtLength = 12;  // ".lif.raw.bin"

// Puts commas between values only, so the caller has to supply the one before or after the list.
void appendList(std::string& out, std::span<const float> values, int decimals) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += core::formatFixed(values[i], decimals);
    }
}

}  // namespace

std::string WaveSlabText(const core::cRYN_Data& data, const core::LogArrays& arrays, float blankSignal) {
    // DataPoints and WavePoints are last indexes, so the counts are one higher. The check below
    // relies on that: an index of -1 gives a count of 0 and is refused.
    const std::int32_t points = data.DataPoints() + 1;
    const std::int32_t samples = data.WavePoints() + 1;
    const auto& wm = arrays.gWaveMatrix;
    const auto& dt = arrays.gDataTable;
    // All sizes are checked before any indexing, since the loops below read the tables without
    // further tests.
    if (points < 1 || samples < 1 || wm.itemCount() < samples || wm.pointCount() < points ||
        dt.itemCount() < 2 || dt.pointCount() < points ||
        arrays.gREWave.size() < static_cast<std::size_t>(samples) ||
        arrays.gBlankWave.size() < static_cast<std::size_t>(samples))
        throw std::invalid_argument("the log's tables do not hold its points and samples");

    const auto n = static_cast<std::size_t>(samples);
    std::string head;
    std::vector<float> row;
    row.reserve(n + 2);
    // The first row opens with the two counts, which fill the places that depth and signal take in
    // the point rows. Every row thus has n + 2 fields, and sample k stands in the same column
    // throughout.
    row.push_back(static_cast<float>(points));
    row.push_back(static_cast<float>(samples));
    // The product is formed in double and narrowed last. With a Wave_DeltaX of 4e-10, sample 3
    // comes out as 1.20.
    for (std::int32_t k = 0; k < samples; ++k)
        row.push_back(static_cast<float>(static_cast<double>(k) * static_cast<double>(data.Wave_DeltaX()) * 1e9));
    appendList(head, row, 2);
    head += "\r\n-111.111,100.000,";
    appendList(head, std::span<const float>(arrays.gREWave.data(), n), 3);
    head += "\r\n-222.222," + core::formatFixed(blankSignal, 3) + ",";
    appendList(head, std::span<const float>(arrays.gBlankWave.data(), n), 3);
    head += "\r\n";

    // The point rows, formatted in blocks side by side and joined in order.
    const int pieces = points >= 256 ? core::parallel::workers() * 4 : 1;
    // Each piece writes to its own string, so the workers share no output and need no lock.
    std::vector<std::string> parts(static_cast<std::size_t>(pieces));
    core::parallel::runPieces(pieces, [&](int piece) {
        // The product is taken in 64 bits because points times piece could overflow 32. A piece
        // ends where the next begins: 1000 points in 16 pieces give rows 0 to 61, then 62 to 124,
        // with no gap or overlap.
        const std::int32_t first = static_cast<std::int32_t>(static_cast<std::int64_t>(points) * piece / pieces);
        const std::int32_t last = static_cast<std::int32_t>(static_cast<std::int64_t>(points) * (piece + 1) / pieces);
        std::string& out = parts[static_cast<std::size_t>(piece)];
        // An estimate that saves regrowth: eight characters per sample and 24 for the rest of the
        // row. Longer rows still fit, as the string grows.
        out.reserve(static_cast<std::size_t>(last - first) * (n * 8 + 24));
        for (std::int32_t p = first; p < last; ++p) {
            out += core::formatFixed(dt(core::kColDepth, p), 3);
            out += ',';
            out += core::formatFixed(dt(core::kColSignal, p), 3);
            out += ',';
            appendList(out, wm.point(p).first(n), 3);
            out += "\r\n";
        }
    });
    std::size_t total = head.size();
    for (const auto& part : parts) total += part.size();
    std::string text;
    text.reserve(total);
    text += head;
    for (const auto& part : parts) text += part;
    return text;
}

// Empty lines inside the list are kept as lines but not counted: "a\r\n\r\nb" gives three lines
// and a count of 2.
RunList SplitList(const std::string& listText) {
    RunList list;
    std::size_t start = 0;
    while (start <= listText.size()) {
        std::size_t end = listText.find('\n', start);
        if (end == std::string::npos) end = listText.size();
        std::string line = listText.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (end == listText.size() && line.empty()) break;  // nothing after the last line end
        list.lines.push_back(line);
        if (!line.empty()) ++list.count;
        start = end + 1;
    }
    return list;
}

std::string OutputFolder(const std::string& firstLine) {
    std::string name, folder;
    core::modTools::SplitPath(firstLine, name, folder);
    return folder + "/Waveform Output";
}

std::string TitleOf(const std::string& path) {
    std::string name, folder;
    core::modTools::SplitPath(path, name, folder);
    // A name of 12 characters or fewer gives an empty title; "site7.lif.raw.bin" has 17 and gives
    // "site7".
    return name.size() > kRawExtLength ? name.substr(0, name.size() - kRawExtLength) : std::string();
}

std::string ProgressText(std::int32_t i, std::int32_t n) {
    // Two 32-bit numbers with signs, the slash and the end mark take at most 24 characters, so the
    // buffer cannot be overrun.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%03d/%03d", i, n);
    return buf;
}

// The host's load must be set, as it is called without a test; its other functions may be left
// empty.
RunOutcome ExportWaveSlab(const std::string& listText, const core::cRYN_Data& data, const core::LogArrays& arrays,
                          core::Prompter& prompter, const RunHost& host) {
    RunOutcome outcome;
    if (listText.empty()) {
        if (host.beep) host.beep();
        return outcome;
    }
    const RunList list = SplitList(listText);
    if (list.lines.empty() || list.count == 0) {
        if (host.beep) host.beep();
        return outcome;
    }
    // Taken from the first line once, so logs from other folders are also written there.
    const std::string folder = OutputFolder(list.lines.front());
    for (std::int32_t i = 1; i <= list.count && i <= static_cast<std::int32_t>(list.lines.size()); ++i) {
        const std::string& path = list.lines[static_cast<std::size_t>(i - 1)];
        // An empty line ends the run without marking it as stopped.
        if (path.empty()) break;
        if (host.progress) host.progress(ProgressText(i, list.count));
        if (i > 1 && host.yield) host.yield();
        const int loaded = host.load(path);
        if (loaded == modFileIO::kLoadCancelled) {
            prompter.info("Error, action cancelled. File: " + path, "RYN", core::MessageIcon::None);
            outcome.stopped = true;
            break;
        }
        if (loaded != modFileIO::kLoadDone) {
            // Not opened: the current log is still the one before, whose rows
            // must not go out under this log's name.
            outcome.notOpened.push_back(path);
            continue;
        }
        const std::string title = TitleOf(path);
        const std::string target = folder + "/" + title + ".lif.wvs.csv";
        std::string error;
        std::error_code ec;
        // The error code is not looked at: a folder that already exists is no error, and one that
        // could not be made shows up when the file is written.
        std::filesystem::create_directory(folder, ec);
        std::string text;
        try {
            // The blank signal is asked for after the load because it belongs to the log just
            // opened.
            text = WaveSlabText(data, arrays, host.blankSignal ? host.blankSignal() : 0.0f);
        } catch (const std::invalid_argument&) {
            // Tables too small for the log's own counts are reported together with the logs that
            // did not open, and the run goes on.
            outcome.notOpened.push_back(path);
            continue;
        }
        if (!modFileIO::WriteTextFile(target, text, error)) {
            prompter.info("The waveform file could not be written: " + target + "\r\n" + error +
                              "\r\nThe export has stopped.",
                          "RYN", core::MessageIcon::Exclamation);
            outcome.stopped = true;
            break;
        }
        outcome.written.push_back(target);
    }
    // One message for all such logs, shown at the end, also after an early stop.
    if (!outcome.notOpened.empty()) {
        std::string text = "These logs could not be opened; nothing was written for them:";
        for (const auto& p : outcome.notOpened) text += "\r\n" + p;
        prompter.info(text, "RYN", core::MessageIcon::Exclamation);
    }
    return outcome;
}

}  // namespace waveslab
