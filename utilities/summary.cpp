/*
 * Builds a tab-separated table with one row per listed log, taken from the log headers, and saves
 * it as Windows-1252 text. Summary_Write reads each header through ReadTextPart into one reused
 * buffer, parses it and picks the row's values; positions go through CoordinateText, which has
 * readCoordinate parse them and then prints the wanted form. A log that cannot be used is noted in
 * leftOut and the walk goes on, while a position that cannot be parsed is copied as stored and
 * noted in asStored. The file is written once, after the last log, and one message then reports
 * what was noted.
 */
#include "utilities/summary.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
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
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    constexpr std::size_t kPiece = std::size_t{1} << 14;
    // Bounds the memory used for a file that has no marker line.
    constexpr std::size_t kMaxText = std::size_t{1} << 31;
    text.clear();
    // Start of the first line not yet seen whole. If a piece ends in "DATA=Bin", no line end is
    // found and scanned stays at the D, so the next piece completes the line and it is tested in
    // full.
    std::size_t scanned = 0;
    while (text.size() < kMaxText) {
        const std::size_t had = text.size();
        text.resize(had + kPiece);
        const ssize_t got = ::read(fd, text.data() + had, kPiece);
        if (got < 0) {
            // Takes back the space added for this piece before a retry; otherwise its zero bytes
            // would stay in the text and the next piece would land behind them.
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
            // The search for "=" is a cheap first test that spares most other lines the full
            // comparison.
            if (line.find('=') != std::string_view::npos && core::IniDocument::isTerminatorLine(line)) {
                // Drops the waveform bytes that came in with the last piece.
                text.resize(scanned);
                return true;
            }
        }
    }
    // Reaching the end of the file or the size limit without a marker line is not a read error;
    // Summary_Write refuses such a text through doc.terminated().
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Changes ASCII letters only, whatever the locale.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// What separates degrees, minutes and seconds: blanks and the marks of degrees (in UTF-8 and
// Windows-1252), minutes and seconds.
bool isFieldMark(std::string_view s, std::size_t at, std::size_t& length) {
    length = 1;
    const char c = s[at];
    if (isBlank(c) || c == '\'' || c == '"' || c == '\xB0') return true;
    // The UTF-8 degree sign is two bytes and must be skipped as one mark. Its first byte would
    // otherwise stay in the field before it, and fieldValue would refuse that field.
    if (c == '\xC2' && at + 1 < s.size() && s[at + 1] == '\xB0') {
        length = 2;
        return true;
    }
    return false;
}

// A field: digits, with "." or "," and more digits after them when fraction is allowed.
std::optional<double> fieldValue(std::string_view field, bool fraction) {
    std::string text(field);
    const std::size_t comma = text.find(',');
    // Only the first comma becomes a point, so "1,234.5" turns into "1.234.5" and fails the digit
    // test on its second point.
    if (comma != std::string::npos) text[comma] = '.';
    const std::size_t point = text.find('.');
    // A point needs digits on both sides: "5." and ".5" are refused.
    if (text.empty() || (point != std::string::npos && (!fraction || point == 0 || point + 1 == text.size())))
        return std::nullopt;
    // Admitting digits alone keeps out the signs, exponents and words such as "inf" that
    // from_chars would accept.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != point && (text[i] < '0' || text[i] > '9')) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// marked separates a real position on the equator or the zero meridian, such as "0 N", from a bare
// 0, which CoordinateText takes as no position.
struct ReadCoordinate {
    double degrees = 0;   // negative south and west
    bool marked = false;  // a hemisphere or a sign was given
};

// Takes off the hemisphere letter or the sign, splits the rest into one to three fields and adds
// them up: "47 30 36.0 N" gives 47 + 30/60 + 36/3600 = 47.51. Nullopt means the text has no
// accepted form or is out of range.
std::optional<ReadCoordinate> readCoordinate(std::string_view text, bool latitude) {
    std::string_view t = trimBlanks(text);
    char hemisphere = 0;
    // Only one letter is removed. In "N47E" the E stays in the field, which is then refused.
    if (!t.empty() && isLetter(t.front())) {
        hemisphere = upper(t.front());
        t = trimBlanks(t.substr(1));
    } else if (!t.empty() && isLetter(t.back())) {
        hemisphere = upper(t.back());
        t = trimBlanks(t.substr(0, t.size() - 1));
        // Accepts the comma that sexagesimal puts before the letter, so a text such as "47
        // 30.6000,N" can be read back.
        if (!t.empty() && t.back() == ',') t = trimBlanks(t.substr(0, t.size() - 1));
    }
    // The letter has to suit the axis: an E in a latitude is refused instead of being read as
    // positive.
    if (hemisphere != 0 && hemisphere != (latitude ? 'N' : 'E') && hemisphere != (latitude ? 'S' : 'W'))
        return std::nullopt;
    bool negative = hemisphere == 'S' || hemisphere == 'W';
    bool signed_ = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        // A sign together with a letter, as in "-47 S", could be read two ways.
        if (hemisphere != 0) return std::nullopt;
        negative = t.front() == '-';
        signed_ = true;
        t = trimBlanks(t.substr(1));
    }
    // Degrees, then minutes, then seconds; only the last may have a fraction.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // The loop also visits the position behind the last character, which closes the final field.
    // Marks that follow each other, as in 47° 30', leave nothing between them and add no field.
    for (std::size_t i = 0; i <= t.size();) {
        std::size_t mark = 0;
        if (i == t.size() || isFieldMark(t, i, mark)) {
            if (i > start) fields.push_back(t.substr(start, i - start));
            i += i == t.size() ? 1 : mark;
            start = i;
        } else {
            ++i;
        }
    }
    if (fields.empty() || fields.size() > 3) return std::nullopt;
    constexpr double kPer[3] = {1.0, 60.0, 3600.0};
    double value = 0;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const auto v = fieldValue(fields[k], k + 1 == fields.size());
        // Only the last field may have a fraction, so "47.5 30" fails. Minutes and seconds must
        // stay below 60; the degrees are limited by the test of the sum below.
        if (!v || (k > 0 && *v >= 60.0)) return std::nullopt;
        value += *v / kPer[k];
    }
    // Tests the size before the sign is applied, so "90 0 1" is refused for either hemisphere.
    if (value > (latitude ? 90.0 : 180.0)) return std::nullopt;
    return ReadCoordinate{negative ? -value : value, hemisphere != 0 || signed_};
}

// Degrees, minutes (and seconds) of |degrees| in whole steps of 1/stepsPerDegree, with the last
// field's decimals after the decimal sign, and the hemisphere.
std::string sexagesimal(double degrees, bool latitude, bool seconds) {
    constexpr long long kMinuteDecimals = 10000, kSecondDecimals = 100;
    const long long perMinute = seconds ? 60 * kSecondDecimals : kMinuteDecimals;
    const long long perDegree = 60 * perMinute;
    // Rounding comes before the split so that a carry reaches the minutes and degrees: 47.99999999
    // becomes 28800000 steps and prints 48 00.0000, not 47 60.0000.
    const long long n = std::llround(std::fabs(degrees) * static_cast<double>(perDegree));
    // A negative value that rounds to zero steps gets N or E, so no "00 00.0000,S" is printed.
    const char hemisphere =
        latitude ? (degrees < 0 && n > 0 ? 'S' : 'N') : (degrees < 0 && n > 0 ? 'W' : 'E');
    const char sign = core::regional::decimalSign();
    // Zero-padded degrees: longitude 8.5 starts with 008, latitude 8.5 with 08.
    const int width = latitude ? 2 : 3;
    // For 47.51 in decimal minutes n is 28506000: 47 whole degrees, 306000 steps over, hence 30
    // minutes and a rest of 6000, printed as 47 30.6000,N when the decimal sign is a point.
    const long long whole = n / perDegree, minutes = n % perDegree / perMinute, rest = n % perMinute;
    char buf[64];
    if (seconds) {
        std::snprintf(buf, sizeof buf, "%0*lld %02lld %02lld%c%02lld,%c", width, whole, minutes,
                      rest / kSecondDecimals, sign, rest % kSecondDecimals, hemisphere);
    } else {
        std::snprintf(buf, sizeof buf, "%0*lld %02lld%c%04lld,%c", width, whole, minutes, sign, rest,
                      hemisphere);
    }
    return buf;
}

}  // namespace

// Blank input gives an empty text, while nullopt means that something is stored but cannot be
// read; the caller then keeps the stored text.
std::optional<std::string> CoordinateText(std::string_view stored, bool latitude, GpsFormat format) {
    if (trimBlanks(stored).empty()) return std::string();
    const auto read = readCoordinate(stored, latitude);
    if (!read) return std::nullopt;
    // A bare 0 is handed back as stored instead of being printed as a position.
    if (read->degrees == 0 && !read->marked) return std::string(stored);  // no position
    switch (format) {
        case GpsFormat::DecimalDegrees:
            return core::regional::formatNumber(read->degrees, "#0.000000");
        case GpsFormat::DegreesDecimalMinutes:
            return sexagesimal(read->degrees, latitude, false);
        case GpsFormat::DegreesMinutesSeconds:
            return sexagesimal(read->degrees, latitude, true);
    }
    return std::nullopt;
}

// The order must match the row built in Summary_Write, because names and values are paired by
// position alone; latitude goes under Y and longitude under X.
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
    // An empty list ends here with the beep and the error text, before the message at the end can
    // be shown.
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
        // An HD-board log (Wave_Points 3) keeps its depths in its record stream, not as a DATA list.
        const bool hdLog = core::leadingNumber(get("DATA_INFO", "Wave_Points")) == 3.0;
        // Tests that the keys are present, not what they hold. The terminated() part refuses a
        // text that ReadTextPart returned without finding a marker line.
        if (!doc.terminated() || !doc.value("STATS", "Signal_MaxValue") ||
            (!doc.value("DATA", "DEPTH") && !hdLog)) {
            out.leftOut.emplace_back(path, "not a LIF raw log");
            continue;
        }
        // The first accepted log sets the unit for the whole table, and later rows take their
        // fields of that unit, so the columns and totals do not mix feet and metres. Anything but
        // exactly "M" counts as feet.
        if (!unitKnown) {
            metres = get("INFO", "Units") == "M";
            unitKnown = true;
        }
        const std::string name = options.fullName ? path : RawLogTitle(path);
        auto coordinate = [&](const char* key, bool latitude) {
            const std::string stored = get("GPS", key);
            if (auto text = CoordinateText(stored, latitude, options.gpsFormat)) return *text;
            // Noted per value, so a log with two unreadable coordinates is listed twice.
            out.asStored.emplace_back(path, stored);
            return stored;
        };
        const std::string finalDepth = get("STATS", metres ? "Depth_Max_M" : "Depth_Max_Ft");
        const std::string signal = get("STATS", "Signal_MaxValue");
        std::vector<std::string> row{name,
                                     get("INFO", "Time_Start"),
                                     coordinate("Latitude", true),
                                     coordinate("Longitude", false),
                                     get("GPS", metres ? "Altitude_M" : "Altitude_Ft"),
                                     finalDepth,
                                     signal,
                                     get("STATS", metres ? "Signal_MaxDepth_M" : "Signal_MaxDepth_Ft")};
        if (options.area) {
            row.push_back(core::regional::formatNumber(core::leadingNumber(get("STATS", "RE_Area")), "#0.00"));
            // Without a BLANK entry the background area is printed as 0, even if STATS holds a
            // figure for it.
            const bool blank = !get("DATA", "BLANK").empty();
            row.push_back(core::regional::formatNumber(
                blank ? core::leadingNumber(get("STATS", "Background_Area")) : 0.0, "#0.00"));
        }
        // These numbers serve the totals only; the row keeps the stored text. Both maxima start at
        // 0, so a negative reading never becomes the maximum.
        const float s = static_cast<float>(core::leadingNumber(signal));
        const float d = static_cast<float>(core::leadingNumber(finalDepth));
        if (s > maxSignal) maxSignal = s;
        if (d > maxDepth) maxDepth = d;
        total += d;
        ++out.rows;
        text += joinLine(row);
    }

    // Headings alone are not worth a file: with no usable log nothing is written.
    if (out.rows > 0) {
        if (options.totals) {
            // A separating row of empty cells as wide as the table: 7 tabs for 8 columns, 9 for
            // 10.
            text += std::string(options.area ? 9 : 7, '\t') + eol;
            text += "[STATS]" + eol;
            text += "File Count=" + std::to_string(out.rows) + eol;
            text += "Total Depth=" + core::regional::formatNumber(total, "#0.0") + eol;
            text += "Max Depth=" + core::regional::formatNumber(maxDepth, "#0.0") + eol;
            text += "Max Signal=" + core::regional::formatNumber(maxSignal, "#0.0") + eol;
        }
        std::string error;
        // The text is converted as a whole just before writing, so the rows are put together as
        // UTF-8.
        if (modFileIO::WriteTextFile(outPath, core::utf8ToCp1252(text), error)) {
            out.written = true;
        } else {
            out.error = error;
        }
    } else {
        out.error = "none of the listed files is a readable LIF raw log";
    }

    // Silent when the file was written, no log was left out and no coordinate was copied as
    // stored.
    if (!out.leftOut.empty() || !out.written || (out.written && !out.asStored.empty())) {
        std::string msg;
        if (!out.written) msg = "The summary file was not written: " + out.error + ".";
        if (!out.leftOut.empty()) {
            if (!msg.empty()) msg += "\r\n\r\n";
            msg += "These files were left out of the summary:";
            for (const auto& [p, why] : out.leftOut) msg += "\r\n" + p + ": " + why;
        }
        // Told only when the file exists, since the sentence speaks of what was written into it.
        if (out.written && !out.asStored.empty()) {
            if (!msg.empty()) msg += "\r\n\r\n";
            msg +=
                "These coordinates are not in a form the summary reads; they are written as they are stored:";
            for (const auto& [p, text] : out.asStored) msg += "\r\n" + p + ": " + text;
        }
        prompter.info(msg, "Summary", core::MessageIcon::Exclamation);
    }
    return out;
}

}  // namespace utilities
