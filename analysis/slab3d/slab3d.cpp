/*
 * Turns a folder of boring logs into one CSV of easting, northing, depth and signal. For one
 * boring the path is reading and capping, optional averaging, optional thinning, then the row
 * rules of the export; a start depth of -1 coming out of a step means that the boring is skipped.
 * The time series calls the same export once per boring on a growing set and can add a script that
 * names the files. Coordinates are zero after loading until the import fills them by boring ID.
 * File names sit one index above the other lists of the set, because entry 0 is the folder.
 */
#include "analysis/slab3d/slab3d.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <system_error>

#include "core/file_system.h"
#include "core/ini_file.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/sorting.h"
#include "logfiles/log_open.h"
#include "logfiles/raw_log_file.h"

namespace slab3d {
namespace {

constexpr const char* kTitle = "RYN";

double num(const std::string& text) { return core::leadingNumber(text); }
// A number rounded to an integer, halves to even.
std::int32_t wholeNumber(const std::string& text) {
    // Halves go to even under the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The negated
    // range test also catches a NaN, so the cast below never sees a value it cannot hold; such
    // input gives 0.
    const double v = std::nearbyint(num(text));
    if (!(v > -2147483648.0 && v < 2147483647.0)) return 0;
    return static_cast<std::int32_t>(v);
}

// The result has at least one field, since an empty line gives one empty field; callers may
// therefore read field 0 unchecked. Neighbouring separators give empty fields, so column numbers
// stay in step.
std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto at = line.find(sep, start);
        if (at == std::string::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, at - start));
        start = at + 1;
    }
}

// Appends to lines without clearing it. Binary mode leaves the CR of a CR LF ending in place, and
// one is removed here.
bool readLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

// Tabs count as blank too, so a row of empty TAB fields is dropped rather than read as zeros.
bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// A folder that ends in a separator gives an empty name.
std::string lastComponent(const std::string& folder) {
    const auto at = folder.find_last_of("/\\");
    return at == std::string::npos ? folder : folder.substr(at + 1);
}

}  // namespace

// --- the boring set ---

const std::string& BoringSet::folder() const {
    // A reference is returned, so the empty answer needs a string that outlives the call.
    static const std::string none;
    return gSlabFiles.empty() ? none : gSlabFiles.front();
}

// Replaces the folder and all borings, but leaves the site start depth and the column mode as they
// were. The ID is the name up to its first dot, so "B1.lif.dat.txt" becomes "B1"; a name without a
// dot is its own ID.
void BoringSet::load(const std::string& folder, std::vector<std::string> names) {
    core::modTools::SortStrings(names, true, false);
    gSlabFiles.assign(1, folder);
    gSlabBoringIDs.clear();
    gSlabEasting.clear();
    gSlabNorthing.clear();
    gSlabElevation.clear();
    gSlabStartDepth.clear();
    for (const auto& n : names) add(n, n.substr(0, n.find('.')), 0.0, 0.0, 0.0, 0.0);
}

void BoringSet::add(const std::string& name, const std::string& id, double easting, double northing,
                    double elevation, double startDepth) {
    // Without a folder an empty one is put at index 0. Otherwise the first file name would take
    // the folder's place and boring b would no longer be found at gSlabFiles[b + 1]. The other
    // five lists grow by one here too and are indexed by b itself.
    if (gSlabFiles.empty()) gSlabFiles.emplace_back();
    gSlabFiles.push_back(name);
    gSlabBoringIDs.push_back(id);
    gSlabEasting.push_back(easting);
    gSlabNorthing.push_back(northing);
    gSlabElevation.push_back(elevation);
    gSlabStartDepth.push_back(startDepth);
}

void BoringSet::clearBorings() {
    // The copy is needed: folder() refers to the first entry of gSlabFiles, which load overwrites.
    const std::string f = folder();
    load(f, {});
}

// --- one boring ---

int ReadLogColumns(const std::string& path, double start, const SlabOptions& options, bool unkColumns,
                   Columns& cols, std::string& error) {
    // Returns 0 when the columns are filled, 2 when no row reaches the start depth (error stays as
    // it was) and 3 when the file is refused with a reason in error. After a 3 the columns may be
    // partly filled, so they must not be used.
    cols.depth.clear();
    cols.signal.clear();
    std::vector<std::string> lines;
    if (!readLines(path, lines)) {
        error = "cannot be opened";
        return 3;
    }
    std::vector<const std::string*> rows;
    // With unkColumns the first line is taken as a heading and passed over.
    for (std::size_t i = unkColumns ? 1 : 0; i < lines.size(); ++i)
        if (!blank(lines[i])) rows.push_back(&lines[i]);
    // Finds the first row whose field 1 is at or beyond start. Later rows are taken without
    // another test, so the log is expected in depth order.
    std::size_t first = 0;
    while (first < rows.size() && !(num(split(*rows[first], '\t')[0]) >= start)) ++first;
    if (first >= rows.size()) return 2;

    // Field numbers count from 1. Type 1 takes both columns from further right, and type 2 keeps
    // the depth in field 1 but lets the options choose the signal.
    std::int32_t depthField = 1, signalField = 2;
    if (options.dataType == 1) {
        depthField = 8;
        signalField = 9;
    } else if (options.dataType == 2) {
        signalField = wholeNumber(options.mipCol);
    }
    // A column number outside the integer range has become 0 in wholeNumber and is refused here
    // too, before it is used as an index.
    if (signalField < 1) {
        error = "has no signal column " + options.mipCol;
        return 3;
    }
    for (std::size_t r = first; r < rows.size(); ++r) {
        const auto fields = split(*rows[r], '\t');
        const auto need = static_cast<std::size_t>(std::max(depthField, signalField));
        if (fields.size() < need) {
            error = "has a row with fewer than " + std::to_string(need) + " fields";
            return 3;
        }
        cols.depth.push_back(num(fields[static_cast<std::size_t>(depthField - 1)]));
        cols.signal.push_back(num(fields[static_cast<std::size_t>(signalField - 1)]));
    }
    // Capping here comes before the spike filter, so the smoothing works on capped values. With
    // capPost the cap waits until the export writes its rows.
    if (options.capOn && !options.capPost) {
        const double cap = num(options.cap);
        for (auto& s : cols.signal)
            if (s > cap) s = cap;
    }
    if (options.spikeFilter) {
        const auto clamped = core::modTools::ClampRise(cols.signal, 10.0f, 1.2f);
        cols.signal = core::modTools::SmoothMovingAverage(clamped);
    }
    return 0;
}

// Averages the samples into bins of width interval centred on start, start + interval and so on.
// With start 0, interval 1, depths 0, 0.25, 0.5, 1.0 and signals 2, 4, 6, 8, the first edge is
// 0.5: the bin at 0 gets (2 + 4) / 2 = 3 and the bin at 1 gets (6 + 8) / 2 = 7. A sample exactly
// on an edge belongs to the next bin. Empty input sets start to -1.
void AverageByInterval(Columns& cols, double interval, double& start) {
    const std::size_t n = cols.depth.size();
    if (n == 0) {
        start = -1;
        return;
    }
    Columns out;
    double e = start + interval / 2.0;
    double sum = 0.0, v = 0.0;
    std::int64_t c = 0;
    const auto close = [&] {
        out.depth.push_back(e - interval / 2.0);
        // The count can be 0 just for the first bin, when the first sample already lies at or
        // beyond its edge; the signal written is then 0.
        v = c > 0 ? sum / static_cast<double>(c) : v;
        out.signal.push_back(v);
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (cols.depth[i] < e) {
            sum += cols.signal[i];
            ++c;
        } else {
            close();
            // Rounding the edge to hundredths keeps floating-point error from building up over
            // many bins.
            e = std::nearbyint((e + interval) * 100.0) / 100.0;
            sum = cols.signal[i];
            c = 1;
        }
    }
    // Closes the bin still open at the end, unless there are already as many rows as samples; the
    // output never grows beyond the input.
    if (c > 0 && out.depth.size() <= n - 1) close();
    if (out.depth.empty()) {
        start = -1;
        return;
    }
    cols = std::move(out);
}

// Thins a log while keeping detail near high signal. A sample stays when it reaches the next
// spacing mark, or when a sample within densityPad positions of it exceeds the threshold. The
// first and last samples end up in the result, though their signals do not count as peaks. Fewer
// than two samples set start to -1 and leave the columns alone.
void DensityFilter(Columns& cols, double threshold, double minSpacing, double& start, const SlabOptions& options) {
    if (cols.depth.size() < 2) {
        start = -1;
        return;
    }
    const auto n = static_cast<std::int64_t>(cols.depth.size()) - 1;
    const std::int64_t pad = wholeNumber(options.densityPad);
    Columns out;
    double g = 0.0;
    for (std::int64_t i = 1; i <= n; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        bool keep = false;
        // Marks advance by minSpacing from start, not from the depth kept. With start 0, spacing
        // 0.5, low signals and depths 0, 0.2, 0.4, 0.6, 0.8, 1.0, the loop keeps 0.2, 0.6 and 1.0,
        // one for each of the marks 0, 0.5 and 1.0.
        if (cols.depth[ui] >= start + g) {
            keep = true;
            g += minSpacing;
        } else {
            for (std::int64_t j = std::max<std::int64_t>(i - pad, 1); j <= std::min<std::int64_t>(i + pad, n - 1); ++j)
                if (cols.signal[static_cast<std::size_t>(j)] > threshold) {
                    keep = true;
                    break;
                }
        }
        if (keep) {
            out.depth.push_back(cols.depth[ui]);
            out.signal.push_back(cols.signal[ui]);
        }
    }
    if (out.depth.empty()) {
        start = -1;
        return;
    }
    // The loop began at index 1, so the first kept sample gives its place to sample 0; in the
    // example above 0.2 becomes 0.
    out.depth[0] = cols.depth[0];
    out.signal[0] = cols.signal[0];
    const auto last = static_cast<std::size_t>(n);
    // The last sample is added unless the loop already kept its depth, so the log keeps its full
    // length.
    if (out.depth.back() != cols.depth[last]) {
        out.depth.push_back(cols.depth[last]);
        out.signal.push_back(cols.signal[last]);
    }
    // Zeroing comes after the selection, so samples kept for spacing or as neighbours of a peak
    // can become 0 without changing what is kept. A signal equal to the threshold is neither a
    // peak nor zeroed.
    if (options.densitySetZero)
        for (auto& s : out.signal)
            if (s < threshold) s = 0.0;
    cols = std::move(out);
}

std::string FormatStamp(const core::DateTime& now) {
    // Hour 0 is shown as 12 AM, hour 12 as 12 PM and hour 13 as 1 PM.
    const int h12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d/%d/%04d %d:%02d:%02d %s", now.month, now.day, now.year, h12, now.minute,
                  now.second, now.hour < 12 ? "AM" : "PM");
    return buf;
}

// --- the CSV ---

SlabResult ExportSlabCSV(BoringSet& set, const SlabOptions& options, const std::string& name,
                         const std::string& folder, bool densityOn, double threshold, double minSpacing,
                         bool timeSeries, bool averageOn, double interval, core::Prompter& prompter,
                         const core::DateTime& now) {
    // The rows go to a temporary file first, because the header must state a row count that is
    // known just after the last boring. The final file is then built from it. Returns before that
    // point leave written false, which ExportTimeSeries takes as the sign to stop.
    SlabResult result;
    const float cap = static_cast<float>(num(options.cap));
    const float extendDepth = static_cast<float>(num(options.extendDepth));
    const float step = 2.0f * static_cast<float>(num(options.densityMin));
    const float binThreshold = static_cast<float>(num(options.binary[0]));
    const float binLow = static_cast<float>(num(options.binary[1]));
    const float binHigh = static_cast<float>(num(options.binary[2]));
    const float rangeMin = static_cast<float>(num(options.depthRange[0]));
    const float rangeMax = static_cast<float>(num(options.depthRange[1]));
    const std::string unit = set.gSlabUnkColumns ? "Sig" : "%RE";
    set.gSlabRunName = name;

    if (set.count() == 0) {
        prompter.info("No borings are loaded: load the boring files (Load Logs) or a project first.", kTitle,
                      core::MessageIcon::Exclamation);
        return result;
    }
    // The extension below divides by step and casts the quotient to an integer, so a zero step
    // must be stopped here.
    if (options.extendOn && !(step > 0.0f)) {
        prompter.info("\"Extend Depth and Zero\" needs a minimum spacing above 0 (the extension step is twice the "
                      "minimum spacing). Nothing was written.",
                      kTitle, core::MessageIcon::Exclamation);
        return result;
    }
    const std::string base = timeSeries ? folder + "/" + name : folder + "/" + name + "3Dslab";
    std::string finalPath = base + ".csv";
    const std::string tempPath = base + ".csv.temp";
    if (!timeSeries && options.filenamePrompt) {
        const auto answer = prompter.input("Filename?", kTitle, "");
        // The run name is already replaced when the answer is examined, so it stays "X" after a
        // cancelled, empty or refused name.
        set.gSlabRunName = "X";
        if (!answer || answer->empty()) return result;
        if (answer->find_first_of("/\\") != std::string::npos) {
            prompter.info("A file name cannot hold \"/\" or \"\\\": " + *answer, kTitle, core::MessageIcon::Exclamation);
            return result;
        }
        set.gSlabRunName = name + *answer;
        finalPath = folder + "/" + set.gSlabRunName + ".csv";
    }
    std::error_code ec;
    // The folder is tested first because create_directories also returns false for one that
    // already exists.
    if (folder.empty() || (!std::filesystem::is_directory(folder, ec) && !std::filesystem::create_directories(folder, ec))) {
        prompter.info("The output folder cannot be created: " + (folder.empty() ? std::string("(none chosen)") : folder) +
                          (ec ? "\r\n" + ec.message() : std::string()),
                      kTitle, core::MessageIcon::Exclamation);
        return result;
    }

    // Boring order: easting, then northing; equal ones in list order.
    const std::int32_t n = set.count();
    std::vector<std::int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
        if (set.gSlabEasting[ua] != set.gSlabEasting[ub]) return set.gSlabEasting[ua] < set.gSlabEasting[ub];
        return set.gSlabNorthing[ua] < set.gSlabNorthing[ub];
    });

    // Created anew and exclusively: a link put at the name is removed, never written through.
    std::filesystem::remove(tempPath, ec);
    const int tempFd = core::modTools::CreateNewFile(tempPath, 0666);
    std::FILE* temp = tempFd >= 0 ? ::fdopen(tempFd, "wb") : nullptr;
    // fdopen takes over the descriptor only when it succeeds; after a failure it must be closed
    // here.
    if (temp == nullptr && tempFd >= 0) ::close(tempFd);
    if (temp == nullptr) {
        prompter.info("The file cannot be created: " + tempPath, kTitle, core::MessageIcon::Exclamation);
        return result;
    }
    const std::string head1 = "# Database Generated CSV File (" + FormatStamp(now) + ")\r\n" +
                              "X_Coord Y_Coord Depth @@Signal_(" + unit + ")\r\nDepth ft\r\n";
    const std::string head5 = "# DB Columns [" + lastComponent(set.folder()) + "]: X_Coord Y_Coord Depth Signal_(" +
                              unit + ") Boring_ID Top\r\n";
    bool ok = std::fputs((head1 + "1,1 " + unit + "\r\n" + head5).c_str(), temp) >= 0;

    // Carried over from one boring to the next, so the first depth of a boring is also compared
    // with the last depth of the boring before it.
    float previous = 0.0f;
    std::string skipped;
    std::string rows;
    for (const std::int32_t b : order) {
        const auto ub = static_cast<std::size_t>(b);
        const std::string& file = set.gSlabFiles[ub + 1];
        // A start depth of 0 means that the boring has none of its own and uses the site's. A
        // start of -1 from either source skips the boring without opening its file.
        double start = set.gSlabStartDepth[ub] != 0.0 ? set.gSlabStartDepth[ub] : set.gSlabSiteStartDepth;
        Columns cols;
        std::string why;
        bool skip = start == -1.0;
        if (!skip) skip = ReadLogColumns(set.folder() + "/" + file, start, options, set.gSlabUnkColumns, cols, why) != 0;
        if (!skip && averageOn) AverageByInterval(cols, interval, start);
        if (!skip && start == -1.0) skip = true;
        if (!skip && densityOn) {
            DensityFilter(cols, threshold, minSpacing, start, options);
            skip = start == -1.0;
        }
        if (skip) {
            // A reason is shown for files that were refused. A log that never reaches its start
            // depth, or a boring dropped by a later step, is listed by name alone.
            skipped += file + (why.empty() ? "" : " (" + why + ")") + "\r\n";
            result.skipped.push_back(file);
            continue;
        }
        const std::string id = "\"" + set.gSlabBoringIDs[ub] + "\"";
        const std::string x = core::formatGeneral(set.gSlabEasting[ub]);
        const std::string y = core::formatGeneral(set.gSlabNorthing[ub]);
        const std::string top = core::formatGeneral(set.gSlabElevation[ub]);
        const auto row = [&](float d, float s) {
            rows += x + "," + y + "," + core::formatNumber(d, "#0.000") + "," + core::formatNumber(s, "#0.000") + "," +
                    id + "," + top + "\r\n";
            ++result.rows;
        };
        const std::size_t m = cols.depth.size();
        float d = 0.0f;
        for (std::size_t j = 0; j < m; ++j) {
            float s = static_cast<float>(cols.signal[j]);
            // The order of these steps matters: the binary values replace the signal first, the
            // zeroed ends override them, and the late cap applies to what is left. The ends are
            // those of the processed log, before the depth range leaves rows out.
            if (options.binaryOn) s = s < binThreshold ? binLow : binHigh;
            d = static_cast<float>(cols.depth[j]);
            // Moves a depth equal to the one just before it by 0.001, the smallest step that three
            // decimals can show: 5.2 followed by 5.2 is written as 5.200 and 5.201. As previous
            // starts at 0, a very first depth of 0 is written as 0.001.
            if (d == previous) d = previous + 0.001f;
            previous = d;
            if (options.reZero && (j == 0 || j == m - 1)) s = 0.0f;
            if (options.capOn && options.capPost && s > cap) s = cap;
            if (!options.depthRangeOn || (rangeMin <= d && d <= rangeMax)) row(d, s);
        }
        if (options.extendOn && m > 0 && d < extendDepth) {
            // Zero rows are laid out backwards from extendDepth so that the last falls exactly on
            // it. With d = 10.3, extendDepth = 12 and step = 0.5, the quotient 3.4 is cut to 3 and
            // the rows are 10.5, 11, 11.5 and 12.
            const auto k = static_cast<std::int64_t>((extendDepth - d) / step);
            for (std::int64_t i = k; i >= 0; --i) row(extendDepth - step * static_cast<float>(i), 0.0f);
        }
        ok = ok && std::fwrite(rows.data(), 1, rows.size(), temp) == rows.size();
        rows.clear();
    }
    // fclose stands first so that it runs even after a failed write. Its result counts, because
    // buffered data may reach the disk only now.
    ok = (std::fclose(temp) == 0) && ok;

    // The final file: the temporary one with the real count on line 4.
    if (ok) {
        logfiles::AtomicReplace out(finalPath);
        std::ifstream in(tempPath, std::ios::binary);
        ok = in.good();
        if (ok) {
            // Through the descriptor that created the final file's temporary name.
            std::string line;
            std::int32_t lineNo = 0;
            const std::string count = std::to_string(result.rows) + ",1 " + unit + "\r\n";
            while (ok && std::getline(in, line)) {
                ++lineNo;
                if (lineNo == 4) {
                    ok = out.write(count.data(), count.size());
                } else {
                    // getline removed the LF but left the CR, so adding the LF restores the CR LF
                    // ending.
                    line += '\n';
                    ok = out.write(line.data(), line.size());
                }
            }
        }
        ok = ok && out.commit();
    }
    // The temporary file goes away after success and failure alike.
    std::filesystem::remove(tempPath, ec);
    if (!ok) {
        prompter.info("The 3-D file could not be written: " + finalPath, kTitle, core::MessageIcon::Exclamation);
        return result;
    }
    result.written = true;
    result.finalPath = finalPath;
    if (!skipped.empty()) prompter.info("Skipped files:\r\n" + skipped, kTitle, core::MessageIcon::None);
    return result;
}

// --- time series ---

std::string SeriesName(const core::DateTime& now, std::int32_t k, std::int32_t dataType) {
    // The running number has three digits, so names sort in series order up to 999. For k = 7 the
    // name ends in "_007", or "_007ec" for data type 1.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d_%02d%02d_%03d%s", now.year % 100, now.month, now.day, now.hour,
                  now.minute, k, dataType == 1 ? "ec" : "");
    return buf;
}

SeriesResult ExportTimeSeries(BoringSet& set, const SlabOptions& options, core::Prompter& prompter,
                              const core::DateTime& now) {
    // Writes one CSV per step, each with one boring more than the last: three borings give files
    // of 1, 2 and 3 borings. Start times are gathered for the whole set before it is touched, so
    // an unreadable one leaves the set as it was.
    SeriesResult out;
    const std::int32_t n = set.count();
    if (n == 0) {
        prompter.info("No borings are loaded: load the boring files (Load Logs) or a project first.", kTitle,
                      core::MessageIcon::Exclamation);
        return out;
    }
    std::vector<double> times(static_cast<std::size_t>(n));
    for (std::int32_t b = 0; b < n; ++b) {
        const std::string& file = set.gSlabFiles[static_cast<std::size_t>(b) + 1];
        // The last 7 characters, the length of "dat.txt", make way for "raw.bin": "B1.lif.dat.txt"
        // leads to "B1.lif.raw.bin". A shorter name gives no path and is refused below.
        const std::string raw =
            file.size() >= 7 ? set.folder() + "/" + file.substr(0, file.size() - 7) + "raw.bin" : std::string();
        std::optional<core::DateTime> t;
        if (!raw.empty() && core::modTools::FileExists(raw)) {
            core::cInifile ini;
            ini.setPath(raw);
            ini.setSection("INFO");
            ini.setKey("Time_Start");
            t = core::regional::parseDate(ini.value());
        }
        if (!t) {
            prompter.info("The time series needs the start time of every boring, read from its raw log in the same "
                          "folder; " +
                              (raw.empty() ? file : raw) +
                              " is missing or has no readable Time_Start. Nothing was written.",
                          kTitle, core::MessageIcon::Exclamation);
            return out;
        }
        times[static_cast<std::size_t>(b)] = core::toSerialDate(*t);
    }
    std::vector<std::int32_t> perm;
    core::modTools::SortDoublesIndexed(times, perm, true);

    // The set is rebuilt from this copy while perm[k] gives the old index of the k-th boring.
    // Afterwards the set holds the same borings in series order, not in their former order.
    const BoringSet old = set;
    set.clearBorings();
    const std::string folder = options.outputPath;
    const double threshold = num(options.densityThreshold), minSpacing = num(options.densityMin);
    for (std::int32_t k = 0; k < n; ++k) {
        const auto b = static_cast<std::size_t>(perm[static_cast<std::size_t>(k)]);
        set.add(old.gSlabFiles[b + 1], old.gSlabBoringIDs[b], old.gSlabEasting[b], old.gSlabNorthing[b],
                old.gSlabElevation[b], old.gSlabStartDepth[b]);
        const std::string name = SeriesName(now, k, options.dataType);
        // Averaging is switched off for a series whatever the options say. The true before it
        // suppresses the file name prompt and the "3Dslab" ending, which is why the path collected
        // below matches the file written.
        const auto r = ExportSlabCSV(set, options, name, folder, options.densityFilter, threshold, minSpacing, true,
                                     false, 0.0, prompter, now);
        if (!r.written) {
            // The rest of the borings, so that the set stays whole.
            for (std::int32_t j = k + 1; j < n; ++j) {
                const auto bj = static_cast<std::size_t>(perm[static_cast<std::size_t>(j)]);
                set.add(old.gSlabFiles[bj + 1], old.gSlabBoringIDs[bj], old.gSlabEasting[bj], old.gSlabNorthing[bj],
                        old.gSlabElevation[bj], old.gSlabStartDepth[bj]);
            }
            return out;
        }
        out.csvPaths.push_back(folder + "/" + name + ".csv");
    }
    if (options.timeScript) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%02d%02d%02d_%02d%02d", now.year % 100, now.month, now.day, now.hour,
                      now.minute);
        std::string error;
        // Must agree with the name WriteScriptV builds from the same base, since this path is what
        // the caller and the message get.
        out.scriptPath = folder + "/" + stamp + "_script.v";
        if (!WriteScriptV(folder + "/" + stamp, out.csvPaths, options, error)) {
            prompter.info("The script could not be written: " + out.scriptPath + "\r\n" + error, kTitle,
                          core::MessageIcon::Exclamation);
            return out;
        }
    }
    out.done = true;
    return out;
}

// Puts the opening text once, the body once per CSV from the chosen one on, and the closing text
// once. Empty parts add no line, and without CSV files the body is left out.
std::string ScriptText(const std::vector<std::string>& csvPaths, const SlabOptions& options) {
    std::string text;
    if (!options.script[0].empty()) text += options.script[0] + "\r\n";
    if (!csvPaths.empty()) {
        std::int64_t first = static_cast<std::int64_t>(wholeNumber(options.scriptStart)) - 1;
        // scriptStart counts from 1 and is held within the list: with five files, 3 starts at
        // index 2, 0 at index 0 and 9 at index 4.
        first = std::clamp<std::int64_t>(first, 0, static_cast<std::int64_t>(csvPaths.size()) - 1);
        const std::string& body = options.script[1];
        const auto at = body.find("@F");
        for (auto k = static_cast<std::size_t>(first); k < csvPaths.size(); ++k) {
            std::string line = body;
            // The first "@F" becomes the quoted path and a semicolon, with backslashes doubled;
            // later ones stay as text. A body without "@F" is repeated unchanged for each file.
            if (at != std::string::npos) {
                std::string path;
                for (char ch : csvPaths[k]) {
                    path += ch;
                    if (ch == '\\') path += ch;
                }
                line = body.substr(0, at) + "\"" + path + "\";" + body.substr(at + 2);
            }
            if (!line.empty()) text += line + "\r\n";
        }
    }
    if (!options.script[2].empty()) text += options.script[2] + "\r\n";
    return text;
}

bool WriteScriptV(const std::string& base, const std::vector<std::string>& csvPaths, const SlabOptions& options,
                  std::string& error) {
    return modFileIO::WriteTextFile(base + "_script.v", ScriptText(csvPaths, options), error);
}

// --- coordinates ---

bool ImportBoringInfo(BoringSet& set, const std::string& tablePath, const ImportColumns& columns,
                      std::vector<std::string>& missing, std::string& error) {
    // The whole table is read and checked before the set is changed, so a false return leaves the
    // borings as they were. Borings without a row are reported in missing and do not make the
    // import fail.
    missing.clear();
    std::vector<std::string> lines;
    if (!readLines(tablePath, lines)) {
        error = "The coordinate table cannot be opened:\r\n" + tablePath;
        return false;
    }
    if (lines.size() < 2) {
        error = "The coordinate table needs at least two lines:\r\n" + tablePath;
        return false;
    }
    std::int32_t col[5];
    // The five columns are ID, easting, northing, elevation and start depth. The user's numbers
    // count from 1, so a 0 becomes -1, which is refused for the first three and means "not given"
    // for the other two.
    for (int i = 0; i < 5; ++i) col[i] = wholeNumber(columns.col[i]) - 1;
    const auto fieldsOf = [](const std::string& line) {
        // The separator is chosen line by line: TAB if the line holds one, else comma.
        return split(line, line.find('\t') != std::string::npos ? '\t' : ',');
    };
    if (col[0] < 0 || col[1] < 0 || col[2] < 0) {
        error = "The columns of Boring ID, Easting and Northing must be 1 or more.";
        return false;
    }
    const auto second = fieldsOf(lines[1]);
    const auto last = static_cast<std::int32_t>(second.size()) - 1;
    const bool hasElevation = col[3] >= 0 && col[3] <= last;
    const bool hasStart = col[4] >= 0 && col[4] <= last;
    const std::size_t minFields = hasElevation ? 4 : 3;
    struct Row {
        std::string id;
        double e, n, z, s;
    };
    std::vector<Row> rows;
    for (std::size_t i = columns.header ? 1 : 0; i < lines.size(); ++i) {
        if (lines[i].empty()) break;
        const auto f = fieldsOf(lines[i]);
        // An empty line or one with too few fields ends the table quietly, and rows after it are
        // not read.
        if (f.size() < minFields) break;
        if (rows.size() == 1000) {
            error = "The coordinate table has more than 1000 rows; nothing was imported.";
            return false;
        }
        std::int32_t need = std::max({col[0], col[1], col[2], hasElevation ? col[3] : 0, hasStart ? col[4] : 0});
        // A row long enough to pass the test above can still stop short of a chosen column. With
        // elevation in column 6, need is 5 and a row of 5 fields refuses the import.
        if (static_cast<std::int32_t>(f.size()) <= need) {
            error = "Line " + std::to_string(i + 1) + " of the coordinate table ends before column " +
                    std::to_string(need + 1) + "; nothing was imported.";
            return false;
        }
        const auto value = [&](std::int32_t c, double& out) {
            std::string t = f[static_cast<std::size_t>(c)];
            if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
            const auto v = core::parseDouble(t);
            if (!v) return false;
            out = *v;
            return true;
        };
        Row r{};
        r.id = f[static_cast<std::size_t>(col[0])];
        if (!r.id.empty() && r.id.front() == '"') r.id = r.id.size() >= 2 ? r.id.substr(1, r.id.size() - 2) : "";
        // An ID given as a log file name loses its last 12 characters, the length of
        // ".lif.dat.txt", so "B1.lif.dat.txt" matches the ID "B1" made by load.
        if (r.id.find(".lif") != std::string::npos) r.id = r.id.size() > 12 ? r.id.substr(0, r.id.size() - 12) : "";
        if (!value(col[1], r.e) || !value(col[2], r.n) || (hasElevation && !value(col[3], r.z)) ||
            (hasStart && !value(col[4], r.s))) {
            error = "Line " + std::to_string(i + 1) + " of the coordinate table holds a value that is not a number; "
                    "nothing was imported.";
            return false;
        }
        rows.push_back(r);
    }
    for (std::int32_t b = 0; b < set.count(); ++b) {
        const auto ub = static_cast<std::size_t>(b);
        // IDs must match exactly, and the first row wins when the table repeats one. A boring
        // without a match keeps the values it had.
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == set.gSlabBoringIDs[ub]; });
        if (it == rows.end()) {
            missing.push_back(set.gSlabBoringIDs[ub]);
            continue;
        }
        set.gSlabEasting[ub] = it->e;
        set.gSlabNorthing[ub] = it->n;
        if (hasElevation) set.gSlabElevation[ub] = it->z;
        if (hasStart) set.gSlabStartDepth[ub] = it->s;
    }
    return true;
}

}  // namespace slab3d
