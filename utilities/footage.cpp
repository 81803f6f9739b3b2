/*
 * Totals the depths of a set of raw logs and formats the figures for display and for saving.
 * FootageLogList turns the user's list into paths, Footage_Calculate reads depth and start date of
 * each through ReadFootageLog, and FootageStatistics adds them up once all have been read. The
 * figures stay in feet throughout; metres appear only when text is made. One unreadable log ends
 * the run without statistics, so a total never silently lacks a log.
 */
#include "utilities/footage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_system.h"
#include "core/ini_file.h"
#include "core/number_text.h"
#include "core/regional.h"
#include "utilities/log_stats.h"
#include "utilities/rawlog_edit.h"

namespace utilities {

namespace {


std::string ft(float v) { return core::regional::formatNumber(v, "#0.0"); }
// Converted from the unrounded feet, not from the feet text, so rounding is not applied twice.
std::string m(float v) { return core::regional::formatNumber(static_cast<double>(v) * 0.3048, "#0.0"); }

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

// A log shallower than refusalFt is a refusal; the nr figures cover the rest. Depths 10, 30 and 50
// with a limit of 20 give a total of 90 and an average of 30, one refusal, and an nrTotal of 80
// with an nrAverage of 40.
FootageStats FootageStatistics(const std::vector<FootageLog>& logs, float refusalFt) {
    FootageStats s;
    std::map<std::string, float> dates;
    bool anyAll = false, anyNr = false;
    for (const auto& log : logs) {
        const float d = log.depthFt;
        ++s.logs;
        s.total += d;
        // The flag makes the first log set the minimum, whatever value the field started with.
        if (!anyAll || d < s.minimum) s.minimum = d;
        if (d > s.maximum) s.maximum = d;
        anyAll = true;
        // A depth equal to the limit is not a refusal.
        if (d < refusalFt) {
            ++s.refusals;
        } else {
            s.nrTotal += d;
            if (!anyNr || d < s.nrMinimum) s.nrMinimum = d;
            if (d > s.nrMaximum) s.nrMaximum = d;
            anyNr = true;
        }
        // Logs of the same day add up under one key, and the map hands the days out in text order,
        // which is date order for four-digit years.
        dates[log.date] += d;
    }
    s.nonRefusals = s.logs - s.refusals;
    s.average = s.logs > 0 ? s.total / static_cast<float>(s.logs) : 0.0f;
    s.nrAverage = s.nonRefusals > 0 ? s.nrTotal / static_cast<float>(s.nonRefusals) : 0.0f;
    s.dates.assign(dates.begin(), dates.end());
    return s;
}

// The position is the meaning: feet and metres in pairs, the log count at index 8, the refusal
// counts at 17 and 18. FootageFileText hands the same array to logstats, so the order must not
// change.
std::array<std::string, 19> FootageBoxes(const FootageStats& s) {
    return {ft(s.total),     m(s.total),     ft(s.minimum),   m(s.minimum),   ft(s.maximum),
            m(s.maximum),    ft(s.average),  m(s.average),    std::to_string(s.logs),
            ft(s.nrTotal),   m(s.nrTotal),   ft(s.nrMinimum), m(s.nrMinimum), ft(s.nrMaximum),
            m(s.nrMaximum),  ft(s.nrAverage), m(s.nrAverage), std::to_string(s.refusals),
            std::to_string(s.nonRefusals)};
}

std::string FootageDateSummary(const FootageStats& s) {
    std::string t = "Date\tTotal Ft\tTotal M";
    for (const auto& [date, total] : s.dates) t += "\r\n" + date + "\t" + ft(total) + "\t" + m(total);
    return t;
}

std::string FootageFileText(const std::array<std::string, 19>& b, const std::string& refusalText, bool withDates,
                            const std::string& dateSummary) {
    std::string t = logstats::SaveText(logstats::Figures{b}, refusalText);
    if (withDates) t += "---- Date Summary ----\r\n" + dateSummary + "\r\n";
    return t;
}

std::optional<FootageLog> ReadFootageLog(const std::string& path, std::string& error) {
    struct stat st {};
    // Checked first, so that an unreadable file is reported as such and not as one without a start
    // time.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), R_OK) != 0) {
        error = "the file cannot be opened";
        return std::nullopt;
    }
    // The INI access reads the text part only, never the waveform block.
    core::cInifile ini;
    ini.setPath(path);
    ini.setSection("STATS");
    ini.setKey("Depth_Max_Ft");
    const std::string depth = ini.value();
    ini.setSection("INFO");
    ini.setKey("Time_Start");
    const std::string start = ini.value();
    FootageLog log;
    // A missing depth is no error; the log keeps the default depth and still counts.
    if (!depth.empty()) {
        const auto v = core::regional::parseNumber(depth);
        // A single NaN or infinity would spoil the sums of all logs.
        if (!v || !std::isfinite(*v)) {
            error = "Depth_Max_Ft is not a number: " + depth;
            return std::nullopt;
        }
        log.depthFt = static_cast<float>(*v);
    }
    // An empty and an unreadable start time both end up without a date; only the error text tells
    // them apart.
    const auto date = start.empty() ? std::nullopt : core::regional::parseDate(start);
    if (!date || date->year < 100) {
        error = start.empty() ? std::string("no Time_Start") : "Time_Start is not a date: " + start;
        return std::nullopt;
    }
    log.date = std::to_string(date->year) + "-" + two(date->month) + "-" + two(date->day);
    return log;
}

std::vector<std::string> FootageLogList(const std::string& list, core::Prompter& prompter) {
    auto lines = ListLines(list);
    if (lines.empty()) return {};
    // The first line decides: with "raw.bin" in it the lines are taken as logs, otherwise it is a
    // folder to search and the other lines are ignored.
    if (lines.front().find("raw.bin") != std::string::npos) return lines;
    const auto answer = prompter.input(kFootageLevelsPrompt, {}, "1");
    const double levels = core::leadingNumber(answer.value_or(""));
    // Limited before the cast, so an answer of 7 searches 2 levels deep and a negative one 0.
    std::int16_t depth = static_cast<std::int16_t>(std::clamp(std::nearbyint(levels), 0.0, 2.0));
    return core::modTools::FindFilesToDepth(lines.front(), depth, "*raw.bin");
}

FootageRun Footage_Calculate(const std::vector<std::string>& logs, float refusalFt,
                             const std::function<void(std::int32_t, std::int32_t)>& progress) {
    FootageRun run;
    std::vector<FootageLog> read;
    read.reserve(logs.size());
    // The last index, not the count: an empty list gives -1, skips the loop and still ends ok.
    const auto last = static_cast<std::int32_t>(logs.size()) - 1;
    for (std::int32_t i = 0; i <= last; ++i) {
        if (progress) progress(i, last);
        const auto& path = logs[static_cast<std::size_t>(i)];
        auto log = ReadFootageLog(path, run.error);
        if (!log) {
            run.failedPath = path;
            return run;
        }
        read.push_back(std::move(*log));
    }
    run.stats = FootageStatistics(read, refusalFt);
    run.ok = true;
    return run;
}

}  // namespace utilities
