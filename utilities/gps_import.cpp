/*
 * Turns a text table of positions into GPS keys in the raw logs that lie in the table's own
 * folder. The file's bytes become UTF-8, then lines, then fields, and the fields that fit fill a
 * GpsTable. That table feeds both the review text and the apply run, and it carries its path and
 * column set-up, so the apply step works with what was loaded and not with later entries in the
 * boxes. Loading has to come first: a table without a path makes the apply return at once. Each
 * row is edited and reported separately, so one failing log does not stop the rest.
 */
#include "utilities/gps_import.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/codepage.h"
#include "core/file_system.h"
#include "core/number_text.h"
#include "logfiles/file_io.h"
#include "logfiles/log_open.h"
#include "logfiles/raw_log_file.h"
#include "utilities/rawlog_edit.h"

namespace utilities {

namespace {

constexpr std::size_t kMaxTableLines = 32767;  // the row counters are 16-bit
constexpr std::size_t kMaxTableBytes = std::size_t{64} << 20;

// A CR directly followed by LF counts as one line end. Blank lines in the middle are kept as empty
// lines, but text that ends with a line break gets no extra empty line, because the last piece is
// added only when it holds a character.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            any = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) lines.push_back(cur);
    return lines;
}

// A split in which an empty text has no field at all.
std::vector<std::string> splitFields(const std::string& line, char delimiter) {
    std::vector<std::string> out;
    if (line.empty()) return out;
    // Neighbouring delimiters give an empty field, and a delimiter at the end gives an empty last
    // field: "a,,b" has three fields and "a," has two.
    std::size_t start = 0;
    for (;;) {
        const auto at = line.find(delimiter, start);
        out.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// Code points of a UTF-8 text.
std::vector<std::string> codePoints(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        // The lead byte alone gives the length. A stray continuation byte counts as one character,
        // so the loop moves on for malformed text too.
        std::size_t n = 1;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        // A sequence cut off at the end of the text is shortened to the bytes that are left.
        n = std::min(n, s.size() - i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

std::string rowNumber(int row) { return core::formatNumber(static_cast<double>(row), "000"); }

}  // namespace

GpsColumns GpsColumnsFrom(const std::array<std::string, 4>& boxes) {
    auto column = [](const std::string& text) {
        const double v = std::nearbyint(core::leadingNumber(text));
        // Written as a negated test so that a NaN is refused as well. The upper limit keeps the
        // cast to int in range. "3" gives index 2, while "0.4" rounds to 0 and leaves the column
        // unused.
        if (!(v >= 1.0) || v > 32767.0) return -1;
        return static_cast<int>(v) - 1;
    };
    GpsColumns c;
    c.log = column(boxes[0]);
    c.latitude = column(boxes[1]);
    c.longitude = column(boxes[2]);
    c.elevation = column(boxes[3]);
    return c;
}

GpsLoad GPS_LoadTable(const std::string& path, const GpsColumns& columns, bool header, GpsTable& table,
                      std::string& error) {
    std::string bytes;
    if (!modFileIO::ReadRegularFile(path, kMaxTableBytes, bytes, error)) return GpsLoad::Unreadable;
    const auto lines = splitLines(core::cp1252ToUtf8(bytes));
    const std::size_t skip = header ? 1 : 0;
    if (lines.empty() || lines.size() <= skip || lines.size() > kMaxTableLines) return GpsLoad::NotEnoughColumns;
    // The first line decides the delimiter for the whole file, even when it is a header that is
    // skipped afterwards.
    const char delimiter = lines.front().find('\t') != std::string::npos ? '\t' : ',';
    if (splitFields(lines.front(), delimiter).empty()) return GpsLoad::NotEnoughColumns;

    const int used[4] = {columns.log, columns.latitude, columns.longitude, columns.elevation};
    // A line has to pass two tests: as many fields as there are used columns, and a field at the
    // highest used index. With columns 0 and 2 in use, the count asks for two fields but the index
    // asks for three.
    std::size_t required = 0;
    int highest = -1;
    for (int c : used)
        if (c >= 0) {
            ++required;
            highest = std::max(highest, c);
        }
    const std::size_t n = lines.size() - skip;
    GpsTable t;
    t.path = path;
    t.columns = columns;
    // The four lists get one entry for each data line in advance. Lines that do not fit are passed
    // over without advancing `row`, so the taken rows stand together at the front and the empty
    // ones at the end. Ten lines with two misfits give eight filled rows and two blank ones.
    t.names.assign(n, {});
    t.latitude.assign(n, {});
    t.longitude.assign(n, {});
    t.elevation.assign(n, {});
    std::size_t row = 0;
    for (std::size_t i = skip; i < lines.size(); ++i) {
        const auto f = splitFields(lines[i], delimiter);
        if (f.size() < required || static_cast<int>(f.size()) <= highest) continue;
        auto cell = [&f](int c) { return c >= 0 ? f[static_cast<std::size_t>(c)] : std::string(); };
        t.names[row] = cell(columns.log);
        t.latitude[row] = cell(columns.latitude);
        t.longitude[row] = cell(columns.longitude);
        t.elevation[row] = cell(columns.elevation);
        ++row;
    }
    // The caller's table is replaced only here, so every earlier return leaves it as it was.
    table = std::move(t);
    return GpsLoad::Loaded;
}

std::string FixWidth(const std::string& text, int width) {
    if (width <= 0) return {};
    const auto cps = codePoints(text);
    const auto w = static_cast<std::size_t>(width);
    // A text exactly as long as the width is cut too: "LIF_16" in width 6 becomes "LIF_1~", while
    // "LIF_1" gets one blank. Counting code points and not bytes keeps the columns aligned for
    // accented letters.
    if (cps.size() < w) return text + std::string(w - cps.size(), ' ');
    std::string out;
    for (std::size_t i = 0; i + 1 < w; ++i) out += cps[i];
    return out + "~";
}

std::string GPS_ShowData(const GpsTable& table) {
    auto line = [](const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
        return FixWidth(a, 11) + "  " + FixWidth(b, 11) + "  " + FixWidth(c, 11) + "  " + FixWidth(d, 11);
    };
    std::string t = line("Log", "X", "Y", "Elev");
    for (std::size_t i = 0; i < table.names.size(); ++i)
        t += "\r\n" + line(table.names[i], table.longitude[i], table.latitude[i], table.elevation[i]);
    return t;
}

std::string GpsExampleTable() {
    return "File  \tLat    \tLong   \tElev\r\n"
           "LIF_16\tN41.872\tW87.634\t400\r\n"
           "LIF_02\tN41.873\tW87.636\t398\r\n"
           "LIF_08\tN41.871\tW87.635\t402";
}

std::string GpsStatusLine(int row, const std::string& name, bool ok) {
    std::string shown = name;
    // Control characters would break the one-line layout, so each is shown as "?". The cast to
    // unsigned keeps UTF-8 bytes from 0x80 up from comparing as negative and being replaced.
    for (auto& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return rowNumber(row) + ":" + FixWidth(shown, 6) + "  " + (ok ? "  OK  " : "*FAIL*");
}

std::vector<GpsKey> GpsRowKeys(const GpsTable& table, std::size_t row, const GpsApplyOptions& options) {
    std::vector<GpsKey> keys;
    const auto& c = table.columns;
    if (c.latitude >= 0) keys.push_back({"Latitude", table.latitude[row]});
    if (c.longitude >= 0) keys.push_back({"Longitude", table.longitude[row]});
    if (c.elevation >= 0) {
        // Both units are written whichever one the table uses, so the two keys cannot disagree. An
        // elevation of 400 in feet gives Altitude_M 121.92; 100 in metres gives Altitude_Ft
        // 328.084.
        const float e = static_cast<float>(core::leadingNumber(table.elevation[row]));
        if (options.metres) {
            keys.push_back({"Altitude_M", core::formatGeneral(e)});
            keys.push_back({"Altitude_Ft", core::formatGeneral(static_cast<float>(e * 3.28084f))});
        } else {
            keys.push_back({"Altitude_Ft", core::formatGeneral(e)});
            keys.push_back({"Altitude_M", core::formatGeneral(static_cast<float>(e * 0.3048f))});
        }
    }
    if (!options.system.empty()) keys.push_back({"CoordSystem", options.system});
    return keys;
}

std::vector<std::string> GPS_Apply(const GpsTable& table, const GpsApplyOptions& options, core::Prompter& prompter,
                                   core::Desktop& desktop, const std::function<void(const std::string&, int, int)>& status) {
    std::vector<std::string> lines;
    if (!table.loaded()) return lines;
    if (!prompter.okCancel(kGpsApplyQuestion, {}, core::MessageIcon::None)) return lines;
    const std::string ext = options.colorMode ? ".clr.raw.bin" : ".lif.raw.bin";
    std::string name, folder;
    core::modTools::SplitPath(table.path, name, folder);
    // This counts the blank rows at the end of the table as well, so they also get a status line.
    const int rows = static_cast<int>(table.names.size());
    for (int i = 0; i < rows; ++i) {
        const std::string& logName = table.names[static_cast<std::size_t>(i)];
        bool ok = false;
        // A name is a file of the table's folder, never a path elsewhere, and
        // never a name the system would read otherwise (cut at a NUL).
        if (auto joined = logfiles::JoinFolderName(folder, logName)) {
            std::string path = std::move(*joined);
            if (!path.ends_with(ext)) path += ext;
            if (logfiles::regularFileProblem(path).empty()) {
                std::vector<KeyWrite> writes;
                for (auto& k : GpsRowKeys(table, static_cast<std::size_t>(i), options))
                    writes.push_back({"GPS", k.key, k.value});
                // An empty result means the edit worked. A log named in two rows is edited twice,
                // in table order.
                ok = RawLog_EditInPlace(path, writes, prompter, desktop).empty();
            }
        }
        lines.push_back(GpsStatusLine(i + 1, logName, ok));
        if (status) status(lines.back(), i + 1, rows);
    }
    prompter.info(kGpsOperationComplete, {}, core::MessageIcon::None);
    return lines;
}

}  // namespace utilities
