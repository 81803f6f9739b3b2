#include "utilities/summary.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/codepage.h"
#include "core/file_system.h"
#include "core/ini_file.h"
#include "core/number_text.h"
#include "core/point_table.h"
#include "core/regional.h"
#include "logfiles/file_io.h"
#include "logfiles/log_open.h"
#include "utilities/rawlog_edit.h"

namespace utilities {

namespace {

// The text part of a raw log: read in small pieces up to the line that ends it
// (or to the end of the file), never the waveform block behind it, into text
// (whose memory is kept from one log to the next). A file that cannot be
// opened or is not a regular file is refused with the reason.
bool ReadTextPart(const std::string& path, std::string& text, std::string& error) {
    std::uint64_t size = 0;
    const int fd = modFileIO::OpenRegularFileForReading(path, size, error);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    constexpr std::size_t kPiece = std::size_t{1} << 14;
    constexpr std::size_t kMaxText = std::size_t{1} << 31;
    text.clear();
    std::size_t scanned = 0;
    while (text.size() < kMaxText) {
        const std::size_t had = text.size();
        text.resize(had + kPiece);
        const ssize_t got = ::read(fd, text.data() + had, kPiece);
        if (got < 0) {
            text.resize(had);
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        text.resize(had + static_cast<std::size_t>(got));
        if (got == 0) break;
        for (std::size_t nl; (nl = text.find('\n', scanned)) != std::string::npos;) {
            const std::string_view line(text.data() + scanned, nl + 1 - scanned);
            scanned = nl + 1;
            if (line.find('=') != std::string_view::npos && core::IniDocument::isTerminatorLine(line)) {
                text.resize(scanned);
                return true;
            }
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> SummaryHeaders(bool area) {
    std::vector<std::string> h{"File",      "Date/Time",   "Y Coord.",   "X Coord.",
                               "Elevation", "Final Depth", "Max Signal", "Max Signal Depth"};
    if (area) {
        h.push_back("RE Area");
        h.push_back("Background Area");
    }
    return h;
}

SummaryOutcome Summary_Write(const std::string& list, const SummaryOptions& options, const std::string& outPath,
                             core::Prompter& prompter, const std::function<void()>& beep) {
    SummaryOutcome out;
    const auto paths = ListLines(list);
    if (paths.empty()) {
        if (beep) beep();
        out.error = "empty list";
        return out;
    }
    const std::string sep = "\t";
    const std::string eol = "\r\n";
    auto joinLine = [&](const std::vector<std::string>& fields) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) line += sep;
            line += fields[i];
        }
        return line + eol;
    };

    // Each header is parsed into pieces that are given back before the next
    // log's: on the heap as a log's open leaves it (freed memory kept rather
    // than handed back to the system and asked for again per log), whether a
    // log was opened in this process before or not.
    core::table_memory::prepareHeap();
    std::string text = joinLine(SummaryHeaders(options.area));
    bool unitKnown = false, metres = false;
    float maxSignal = 0, maxDepth = 0, total = 0;
    // One buffer for every log's header, grown once to the longest.
    std::string bytes;
    for (const auto& path : paths) {
        // The header only: the waveform block behind it is never read.
        std::string error;
        if (!ReadTextPart(path, bytes, error)) {
            out.leftOut.emplace_back(path, error.empty() ? "cannot be read" : error);
            continue;
        }
        const core::IniDocument doc(bytes);
        auto get = [&doc](const char* s, const char* k) { return doc.value(s, k).value_or(""); };
        if (!doc.terminated() || !doc.value("STATS", "Signal_MaxValue") || !doc.value("DATA", "DEPTH")) {
            out.leftOut.emplace_back(path, "not a LIF raw log");
            continue;
        }
        if (!unitKnown) {
            metres = get("INFO", "Units") == "M";
            unitKnown = true;
        }
        const std::string name = options.fullName ? path : RawLogTitle(path);
        const std::string finalDepth = get("STATS", metres ? "Depth_Max_M" : "Depth_Max_Ft");
        const std::string signal = get("STATS", "Signal_MaxValue");
        std::vector<std::string> row{name,
                                     get("INFO", "Time_Start"),
                                     get("GPS", "Latitude"),
                                     get("GPS", "Longitude"),
                                     get("GPS", metres ? "Altitude_M" : "Altitude_Ft"),
                                     finalDepth,
                                     signal,
                                     get("STATS", metres ? "Signal_MaxDepth_M" : "Signal_MaxDepth_Ft")};
        if (options.area) {
            row.push_back(core::regional::formatNumber(core::leadingNumber(get("STATS", "RE_Area")), "#0.00"));
            const bool blank = !get("DATA", "BLANK").empty();
            row.push_back(core::regional::formatNumber(
                blank ? core::leadingNumber(get("STATS", "Background_Area")) : 0.0, "#0.00"));
        }
        const float s = static_cast<float>(core::leadingNumber(signal));
        const float d = static_cast<float>(core::leadingNumber(finalDepth));
        if (s > maxSignal) maxSignal = s;
        if (d > maxDepth) maxDepth = d;
        total += d;
        ++out.rows;
        text += joinLine(row);
    }

    if (out.rows > 0) {
        if (options.totals) {
            text += std::string(options.area ? 9 : 7, '\t') + eol;
            text += "[STATS]" + eol;
            text += "File Count=" + std::to_string(out.rows) + eol;
            text += "Total Depth=" + core::regional::formatNumber(total, "#0.0") + eol;
            text += "Max Depth=" + core::regional::formatNumber(maxDepth, "#0.0") + eol;
            text += "Max Signal=" + core::regional::formatNumber(maxSignal, "#0.0") + eol;
        }
        std::string error;
        if (modFileIO::WriteTextFile(outPath, core::utf8ToCp1252(text), error)) {
            out.written = true;
        } else {
            out.error = error;
        }
    } else {
        out.error = "none of the listed files is a readable LIF raw log";
    }

    if (!out.leftOut.empty() || !out.written) {
        std::string msg;
        if (!out.written) msg = "The summary file was not written: " + out.error + ".";
        if (!out.leftOut.empty()) {
            if (!msg.empty()) msg += "\r\n\r\n";
            msg += "These files were left out of the summary:";
            for (const auto& [p, why] : out.leftOut) msg += "\r\n" + p + ": " + why;
        }
        prompter.info(msg, "Summary", core::MessageIcon::Exclamation);
    }
    return out;
}

}  // namespace utilities
