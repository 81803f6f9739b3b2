/*
 * Gathers the callout waveforms of several raw logs into one tab-separated table. Callouts_ToText
 * loads the logs one after another into the shared CurrentLog, copies the slots in use into
 * columns held in memory, and builds the text only once the last log is done. The first log that
 * opens fixes the time axis, and with it the number of rows for the logs after it. Since the file
 * is written at the very end, a cancelled load leaves no partial table.
 */
#include "utilities/callout_text.h"

#include <algorithm>
#include <cstdint>

#include "core/codepage.h"
#include "core/file_system.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/regional.h"
#include "logfiles/log_open.h"
#include "utilities/current_log.h"
#include "utilities/rawlog_edit.h"

namespace utilities {

namespace {

constexpr float kReMarker = -666.0f;
constexpr float kBackgroundMarker = -999.0f;
constexpr int kSlots = 5;

}  // namespace

std::string CalloutColumnTitle(const std::string& logTitle, int slot, float start, float end) {
    std::string t = logTitle + " C:" + std::to_string(slot + 1) + " D:";
    // The marker pairs are tested before the equal-ends case, because their ends are equal too and
    // would otherwise be printed as a depth of -666 or -999. Ends of 12.5 and 12.5 give the depth
    // alone, 12.5 and 13 give a range.
    if (start == kReMarker && end == kReMarker)
        t += "RE";
    else if (start == kBackgroundMarker && end == kBackgroundMarker)
        t += "Background";
    else if (start == end)
        t += core::regional::formatGeneral(start);
    else
        t += core::regional::formatGeneral(start) + " to " + core::regional::formatGeneral(end);
    return t;
}

CalloutTextOutcome Callouts_ToText(const std::vector<std::string>& logs, const std::string& outPath,
                                   CurrentLog& log, core::Prompter& prompter, const std::function<void()>& yield) {
    CalloutTextOutcome out;
    std::vector<std::string> header;
    // columns[c][j]: the value of sample j, absent beyond the column's log.
    std::vector<std::vector<float>> columns;
    std::vector<double> times;
    bool started = false;

    for (const auto& line : logs) {
        if (line.empty()) continue;
        std::string path = line;
        bool quiet = false, plan = false;
        std::string folder;
        // Cleared before each load, so that a failure which sets no reason is not reported with
        // the reason of an earlier log.
        log.context().lastError.clear();
        const int r = modFileIO::LoadRawLog(log.context(), log.services(), path, quiet, folder, plan);
        if (yield) yield();
        if (r == modFileIO::kLoadCancelled) {
            prompter.info("Error, action cancelled. File: " + line);
            out.cancelled = true;
            return out;
        }
        if (r != modFileIO::kLoadDone) {
            const std::string& why = log.context().lastError;
            out.skipped.emplace_back(line, why.empty() ? std::string("cannot be opened") : why);
            continue;
        }
        const auto& waves = log.context().arrays.gCalloutWaves;
        const auto& data = log.context().data;
        const std::int32_t samples = waves.itemCount();
        if (!started) {
            // The time axis and the table's length come from the first log.
            started = true;
            header.push_back("Time (ns)");
            const double dx = static_cast<double>(data.Wave_DeltaX());
            times.resize(static_cast<std::size_t>(samples));
            // Seconds become nanoseconds: with a sample step of 2e-9, sample 10 stands at 20.
            for (std::int32_t j = 0; j < samples; ++j)
                times[static_cast<std::size_t>(j)] = static_cast<double>(j) * dx * 1e9;
        }
        const std::string title = RawLogTitle(line);
        for (int slot = 0; slot < kSlots && slot < waves.pointCount(); ++slot) {
            const float a = data.Callout_Range(slot, 0), b = data.Callout_Range(slot, 1);
            // A slot with both ends zero counts as unused and gets no column.
            if (a == 0.0f && b == 0.0f) continue;
            std::vector<float> col;
            // A log longer than the first one is cut to the time axis, a shorter one gives a
            // shorter column. With 500 rows, a log of 600 samples loses its last 100 and one of
            // 400 leaves 100 cells empty.
            const std::int32_t n = std::min<std::int32_t>(samples, static_cast<std::int32_t>(times.size()));
            col.reserve(static_cast<std::size_t>(n));
            for (std::int32_t j = 0; j < n; ++j) col.push_back(waves(j, slot));
            columns.push_back(std::move(col));
            // Pushed together with the column, so header[c + 1] titles columns[c]; entry 0 is the
            // time.
            header.push_back(CalloutColumnTitle(title, slot, a, b));
        }
    }

    // Also reached when the list is empty or holds only empty lines.
    if (!started) {
        std::string msg = "No log of the list could be opened; the callout table was not written.";
        for (const auto& [p, why] : out.skipped) msg += "\r\n" + p + ": " + why;
        prompter.info(msg, {}, core::MessageIcon::Exclamation);
        return out;
    }

    std::string text;
    for (std::size_t c = 0; c < header.size(); ++c) {
        if (c) text += '\t';
        text += header[c];
    }
    text += "\r\n";
    for (std::size_t j = 0; j < times.size(); ++j) {
        text += core::regional::formatNumber(times[j], "#0.00");
        for (const auto& col : columns) {
            text += '\t';
            // The tab before it is written even when the column has ended, which keeps the later
            // columns in line.
            if (j < col.size()) text += core::regional::formatNumber(col[j], "#0.00");
        }
        text += "\r\n";
    }
    std::string error;
    out.columns = static_cast<int>(columns.size());
    out.written = modFileIO::WriteTextFile(outPath, core::utf8ToCp1252(text), error);

    // A failed write and the skipped logs share one message; when all went well none is shown.
    std::string msg;
    if (!out.written) msg = "The callout table was not written: " + outPath + "\r\n" + error;
    if (!out.skipped.empty()) {
        if (!msg.empty()) msg += "\r\n\r\n";
        msg += "These logs could not be opened and have no columns in the table:";
        for (const auto& [p, why] : out.skipped) msg += "\r\n" + p + ": " + why;
    }
    if (!msg.empty()) prompter.info(msg, {}, core::MessageIcon::Exclamation);
    return out;
}

}  // namespace utilities
