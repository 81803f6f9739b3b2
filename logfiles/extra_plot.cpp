// Extra plots from text files.
#include "logfiles/extra_plot.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>

#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/number_text.h"
#include "logfiles/log_ini.h"

namespace modFileIO {

namespace {

// Saving, numbering, enumerating and clearing links must agree on this section name, or stored
// links would no longer be found.
constexpr const char* kSection = "ExtraPlots";

std::string trim(std::string_view s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const auto b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

// Empty fields are kept so that column numbers stay true: "a,,b" gives three entries, and an empty
// text gives one empty entry.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}

// The lines of a text file that count (empty lines are left out). False for
// a file that is missing, in use, not a regular file or too large.
bool countedLines(const std::string& path, std::vector<std::string>& lines) {
    std::string bytes, why;
    // The reason for a failure stays here; callers show one general message instead. A readable
    // file without content still returns true, with no lines.
    if (!ReadRegularFile(path, kMaxPlotTextBytes, bytes, why, true)) return false;
    for (std::string line : split(bytes, '\n')) {
        // The carriage return goes before the test for emptiness, so a blank line in a file with
        // Windows line ends is left out too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return true;
}

// A leading minus sign, decimal point or blank also makes a header: "-1.5,3" counts as one.
bool isHeader(const std::string& line) {
    return !(line[0] >= '0' && line[0] <= '9');
}

void errorMessage(Context& ctx, PlotFileHooks& hooks, const std::string& file) {
    ctx.prompter.info("Error loading extra plot file: " + file);
    hooks.closeExtraPlotWindow();
}

// Parses a file whose column list is known.
int parseKnown(Context& ctx, PlotFileHooks& hooks, core::PointTable<float>& table, const std::string& file,
               const std::string& cols, bool hvc) {
    // The table is first touched once the file has been read and the column list accepted. A
    // failure in a later row returns 2 with the table partly filled, so a caller must not use it
    // then.
    std::vector<std::string> lines;
    if (file.empty() || !countedLines(file, lines)) {
        errorMessage(ctx, hooks, file);
        return 2;
    }
    const std::vector<std::string> entries = split(cols, ',');
    if (entries.size() < 2) {
        errorMessage(ctx, hooks, file);
        return 2;
    }
    std::vector<int> columns;
    for (const std::string& e : entries) {
        const auto v = core::parseDouble(trim(e));
        // The range is tested before the cast because converting a double that does not fit an int
        // is undefined. "2.5" fails the last comparison. A bad entry closes the window without a
        // message.
        if (!v || *v < 0 || *v > 10000 || *v != static_cast<int>(*v)) {
            hooks.closeExtraPlotWindow();
            return 2;
        }
        columns.push_back(static_cast<int>(*v));
    }
    hooks.closeExtraPlotWindow();

    // Header lines (not beginning with a digit) are taken to be the first lines.
    size_t headerCount = 0;
    for (const std::string& l : lines) headerCount += isHeader(l) ? 1 : 0;
    const size_t rows = lines.size() - headerCount;
    // The separator is judged by the last line, which is least likely to be a heading. One tab
    // there makes the whole file tab-delimited.
    const char sep = lines.empty() || lines.back().find('\t') == std::string::npos ? ',' : '\t';

    // A Munsell table is four wide however many columns are listed: depth, hue, value and chroma.
    // Otherwise the list sets the width, and ExtraPlot_Load takes a width of three or more as a
    // second curve.
    const int width = hvc ? 4 : static_cast<int>(columns.size());
    table.assign(width, static_cast<std::int32_t>(rows));
    // File columns count from 1. Column 0 or one past the end of the row gives a null pointer;
    // otherwise the pointer refers into the row's own field list and is valid just as long as that
    // list.
    auto field = [&](const std::vector<std::string>& f, int col) -> const std::string* {
        if (col < 1 || static_cast<size_t>(col) > f.size()) return nullptr;
        return &f[static_cast<size_t>(col - 1)];
    };
    auto whole = [](const std::string* f) -> std::optional<float> {
        if (!f) return std::nullopt;
        const auto v = core::parseDouble(trim(*f));
        if (!v) return std::nullopt;
        return static_cast<float>(*v);
    };
    // With 12 lines of which 2 are headers, the 10 rows come from lines[2] to lines[11]. One row
    // with a missing field fails the whole file.
    for (size_t r = 0; r < rows; ++r) {
        const std::vector<std::string> f = split(lines[headerCount + r], sep);
        const auto row = static_cast<std::int32_t>(r);
        const std::string* depth = field(f, columns[0]);
        if (!depth) return 2;
        table(0, row) = static_cast<float>(core::leadingNumber(*depth));
        // Value column 0 means the file gives depths without values; each row then gets 1, which
        // ExtraPlot_Load sees as a constant curve.
        if (columns[1] == 0) {
            table(1, row) = 1.0f;
        } else {
            const std::string* value = field(f, columns[1]);
            if (!value) return 2;
            table(1, row) = hvc ? MunsellHue(trim(*value)) : static_cast<float>(core::leadingNumber(*value));
        }
        if (hvc) {
            // Value and chroma are read from the two columns right of the hue: the list "1,4"
            // takes hue from column 4, value from 5 and chroma from 6.
            const auto v = whole(field(f, columns[1] + 1)), c = whole(field(f, columns[1] + 2));
            if (!v || !c) return 2;
            table(2, row) = *v;
            table(3, row) = *c;
        } else if (columns.size() == 3) {
            const auto v = whole(field(f, columns[2]));
            if (!v) return 2;
            table(2, row) = *v;
        }
    }
    return 1;
}

std::string linksFile(const Context& ctx) {
    return PlotFilePath(ctx);
}

}  // namespace

float MunsellHue(const std::string& hue) {
    static constexpr std::array<std::pair<std::string_view, float>, 10> kFamilies = {{{"P", 0.0f},
                                                                                      {"RP", 15.0f},
                                                                                      {"R", 30.0f},
                                                                                      {"YR", 45.0f},
                                                                                      {"Y", 60.0f},
                                                                                      {"GY", 75.0f},
                                                                                      {"G", 90.0f},
                                                                                      {"BG", 105.0f},
                                                                                      {"B", 120.0f},
                                                                                      {"PB", 135.0f}}};
    std::string family;
    // The character before the last decides between a two-letter and a one-letter family, as
    // digits, points and blanks sort below 'A'. "7.5YR" yields "YR" and 45 + 7.5; "5R" yields "R"
    // and 30 + 5 = 35.
    if (hue.size() >= 2 && static_cast<unsigned char>(hue[hue.size() - 2]) >= 'A')
        family = hue.substr(hue.size() - 2);
    else if (!hue.empty())
        family = hue.substr(hue.size() - 1);
    float offset = 0.0f;
    // The comparison is case-sensitive, and a family without a match keeps offset 0, the same as
    // "P".
    for (const auto& [name, value] : kFamilies)
        if (family == name) offset = value;
    return static_cast<float>(core::leadingNumber(hue) + offset);
}

int ExtraPlot_ParseText(Context& ctx, PlotFileHooks& hooks, core::PointTable<float>& table, std::string& file,
                        std::string& cols, std::string& title, bool& hvc) {
    // A cancelled dialog leaves the name empty. With no column list that ends in the error message
    // below; with one, parseKnown reports it.
    if (file.empty()) {
        const auto chosen =
            ctx.prompter.openPath("Load text data...", hooks.openDialogFolder(), "text (*.txt)");
        file = chosen.value_or("");
    }
    // A column list given by the caller skips the questions, which is how a linked plot can be
    // read again unattended.
    if (cols.empty()) {
        std::vector<std::string> lines;
        if (file.empty() || !countedLines(file, lines)) {
            errorMessage(ctx, hooks, file);
            return 2;
        }
        int headers = 0;
        for (const std::string& l : lines) headers += isHeader(l) ? 1 : 0;
        int fields = 0;
        if (!lines.empty()) {
            // This has to be the same separator rule as in parseKnown, so that the field count
            // shown to the user matches the column numbers accepted there.
            const char sep = lines.back().find('\t') == std::string::npos ? ',' : '\t';
            fields = static_cast<int>(split(lines.back(), sep).size());
        }
        const auto choice = hooks.askExtraPlot(file, fields, headers);
        // An answer without a file or columns is treated like a cancel: the window closes and no
        // message appears.
        if (!choice || choice->file.empty() || choice->cols.empty()) {
            hooks.closeExtraPlotWindow();
            return 2;
        }
        // The user may have picked another file in the window, so parseKnown reads the file afresh
        // from the returned name.
        file = choice->file;
        cols = choice->cols;
        title = choice->title;
        hvc = choice->hvc;
    }
    return parseKnown(ctx, hooks, table, file, cols, hvc);
}

bool ExtraPlot_Load(Context& ctx, PlotFileHooks& hooks, std::string& file, std::string& cols,
                    std::string& title, bool& hvc) {
    auto& a = ctx.arrays;
    // This must be noted before ExtraPlot_ParseText fills in the name; afterwards a file chosen by
    // the user would look like a given one and would not be linked.
    const bool given = !file.empty();
    if (a.gDataTable.empty() || a.gDataTable.pointCount() == 0) {  // no log open
        hooks.beep();
        return false;
    }
    // The first free column of the shared plot table. Column 0 holds the log's depths, so the
    // first plot starts at 1.
    const std::int32_t c = a.gExtraPlotData.empty() ? 1 : a.gExtraPlotData.itemCount();
    const std::int32_t last = a.gDataTable.pointCount() - 1;

    core::PointTable<float> table;
    // A file without data rows is refused here because the alignment below reads its first row.
    if (ExtraPlot_ParseText(ctx, hooks, table, file, cols, title, hvc) != 1 || table.pointCount() == 0) {
        hooks.beep();
        return false;
    }
    const int slots = hvc ? 3 : 1;
    // The test comes before the log's arrays are changed, so a refused load leaves the earlier
    // plots intact. With 8 of ten slots in use a Munsell load needs 11 and is turned away. A
    // second curve shares its plot's slot.
    if (a.gExtraPlotCount + slots > core::kExtraPlotSlots) {
        ctx.prompter.info("Error loading extra plot file: " + file + "\r\nAll " +
                          std::to_string(core::kExtraPlotSlots) + " extra plot slots are in use.");
        hooks.beep();
        return false;
    }
    const bool second = table.itemCount() >= 3 && !hvc;
    // The offset is kept as a Single in the slot; the alignment uses it
    // unrounded, so the file's first row lands exactly on the log's first point.
    const double alignOffset = static_cast<double>(table(0, 0)) - a.gDataTable(core::kColDepth, 0);
    const auto offset = static_cast<float>(alignOffset);

    // Resampling to the log's points.
    std::vector<std::int32_t> rowOf(static_cast<size_t>(last) + 1, 0);
    // For each log point the search takes the first file row at or below its depth, going on from
    // the previous match, so both depth columns should ascend. Shifted rows at 0, 1 and 2 serve
    // log depths 0, 0.5 and 1.0 as rows 0, 1 and 1. Past the end of the file the last match is
    // repeated.
    std::int32_t m = 0;
    // A start value no ordinary log depth equals, so the first match is taken as new.
    float p = -666.0f;
    for (std::int32_t i = 0; i <= last; ++i) {
        const float depth = a.gDataTable(core::kColDepth, i);
        for (std::int32_t r = m; r < table.pointCount(); ++r) {
            if (static_cast<float>(table(0, r) - alignOffset) >= depth) {
                if (depth != p) {
                    m = r;
                    p = depth;
                }
                break;
            }
        }
        rowOf[static_cast<size_t>(i)] = m;
    }

    const std::int32_t added = hvc ? 3 : (second ? 2 : 1);
    // The enlarged table is built apart and moved in when complete. Existing columns keep their
    // numbers, which the filled slots refer to.
    core::PointTable<float> data(c + added, last + 1);
    if (a.gExtraPlotData.empty()) {
        for (std::int32_t i = 0; i <= last; ++i) data(0, i) = a.gDataTable(core::kColDepth, i);
    } else {
        // The old table may have a different number of points than the log has now; copying the
        // smaller count keeps both indexes in range.
        const std::int32_t keep = std::min(a.gExtraPlotData.pointCount(), last + 1);
        for (std::int32_t i = 0; i < keep; ++i)
            for (std::int32_t k = 0; k < c; ++k) data(k, i) = a.gExtraPlotData(k, i);
    }
    // Starting from 0 means that a curve of negative values ends with a maximum of 0.
    float max = 0.0f;
    bool constant = true;
    for (std::int32_t i = 0; i <= last; ++i) {
        const std::int32_t r = rowOf[static_cast<size_t>(i)];
        const float v = table(1, r);
        data(c, i) = v;
        max = std::max(max, v);
        if (v != table(1, 0)) constant = false;
        if (second || hvc) data(c + 1, i) = table(2, r);
        if (hvc) data(c + 2, i) = table(3, r);
    }
    a.gExtraPlotData = std::move(data);

    const std::int16_t s = a.gExtraPlotCount;
    auto fill = [&](int slot, const std::string& t, float mx, std::int32_t col, bool multi, bool munsell,
                    float f) {
        const auto k = static_cast<size_t>(slot);
        a.gExtraPlotTitle[k] = t;
        a.gExtraPlotMin[k] = 0.0f;
        a.gExtraPlotMax[k] = mx;
        a.gExtraPlotColumn[k] = col;
        a.gExtraPlotMultiCol[k] = multi;
        a.gExtraPlotMunsell[k] = munsell;
        a.gExtraPlotFactor[k] = f;
        a.gExtraPlotDepthOffset[k] = offset;
    };
    if (hvc) {
        // The three Munsell plots use fixed scales instead of the data's maximum, and each slot
        // points at its own column.
        fill(s, "Hue", 160.0f, c, false, true, 1.5f);
        fill(s + 1, "Value", 12.0f, c + 1, false, true, 1.0f);
        fill(s + 2, "Chroma", 15.0f, c + 2, false, true, 1.0f);
    } else {
        // A varying curve gets 10 percent of headroom, so a maximum of 50 gives a scale of 55; a
        // constant one is scaled to its own value. The slot names column c, and its multi-column
        // flag tells that a second curve follows in c + 1.
        fill(s, title, constant ? max : static_cast<float>(max * 1.1), c, second, false, 1.0f);
    }
    a.gExtraPlotCount = static_cast<std::int16_t>(s + slots);

    // Linking a given file as well would add another copy of its link at each reload. A failed
    // save does not undo the load, as the plot is already in its slot.
    if (!given) ExtraPlot_Save(ctx, ExtraPlot_NextLinkNumber(ctx), file, cols, title, hvc);
    return true;
}

std::int16_t ExtraPlot_NextLinkNumber(Context& ctx) {
    long highest = 0;
    const std::string path = linksFile(ctx);
    std::error_code ec;
    if (!path.empty() && std::filesystem::exists(path, ec)) {
        ini::setPath(ctx.gLogIni, path);
        ini::select(ctx.gLogIni, kSection);
        for (const std::string& key : ctx.gLogIni.EnumerateCurrentSection()) {
            const auto u = key.find('_');
            if (u == std::string::npos) continue;
            // A number beyond any link number (File_1e46) is no link number.
            const auto v = core::parseDouble(key.substr(u + 1));
            // The size is tested before the cast to long, which has 32 bits on Windows. "File_3"
            // counts as 3, while a key ending in "_2.5" is passed over.
            if (v && std::fabs(*v) <= 2147483647.0 && *v == std::trunc(*v))
                highest = std::max(highest, static_cast<long>(*v));
        }
    }
    // With links up to 3 and one slot in use the result is 4. The upper bound keeps the number
    // within 16 bits.
    return static_cast<std::int16_t>(
        std::min<long>(32767, std::max<long>(highest + 1, ctx.arrays.gExtraPlotCount)));
}

bool ExtraPlot_Save(Context& ctx, std::int16_t n, const std::string& file, const std::string& cols,
                    const std::string& title, bool hvc) {
    const std::string path = linksFile(ctx);
    if (path.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        bool quiet = true;
        // The scheme is written first so that the links join a complete plot-scheme file instead
        // of starting one that holds nothing else.
        SavePlotScheme(ctx, quiet);
    }
    auto& ini = ctx.gLogIni;
    ini::setPath(ini, path);
    // The four keys are written as one update, and its end decides whether the link counts as
    // saved.
    ini.BeginUpdate();
    ini::select(ini, kSection);
    const std::string k = std::to_string(n);
    ini::put(ini, "Title_" + k, title);
    ini::put(ini, "File_" + k, file);
    ini::put(ini, "Cols_" + k, cols);
    ini::put(ini, "HVC_" + k, hvc ? "True" : "False");
    if (ini.EndUpdate()) return true;
    const std::string why = ini.LastError().empty() ? std::string("the file could not be written") : ini.LastError();
    ctx.prompter.info("The link to the extra plot could not be saved:\r\n" + path + "\r\n(" + why +
                          ").\r\nThe plot is shown now, but the log opens without it next time.",
                      {}, core::MessageIcon::Exclamation);
    return false;
}

ExtraPlotLinks ExtraPlot_Enumerate(Context& ctx) {
    ExtraPlotLinks links;
    const std::string path = linksFile(ctx);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return links;
    auto& ini = ctx.gLogIni;
    ini::setPath(ini, path);
    ini::select(ini, kSection);
    ini.setDefault("");
    for (const std::string& key : ini.EnumerateCurrentSection()) {
        // Four letters are enough to tell the keys apart: "Title_2" becomes "titl" and "HVC_2"
        // becomes "hvc_". The number is not used; the nth file goes with the nth title, so the key
        // order in the section matters.
        const std::string head = core::asciiLower(key.substr(0, 4));
        const std::string value = ini::get(ini, key);
        if (head == "file") {
            links.files.push_back(value);
            // The count follows the file keys alone, so a title or column list without a file adds
            // no link.
            ++links.count;
        } else if (head == "titl") {
            links.titles.push_back(value);
        } else if (head == "cols") {
            links.cols.push_back(value);
        } else if (head == "hvc_") {
            links.hvcs.push_back(value.empty() ? "False" : value);
        }
    }
    // Lists are matched by position; a list shorter than the files reads empty.
    for (auto* list : {&links.titles, &links.cols, &links.hvcs})
        if (list->size() < links.files.size()) list->resize(links.files.size());
    return links;
}

void ExtraPlot_ClearAll(Context& ctx, bool quiet) {
    if (!quiet && !ctx.prompter.okCancel(
                      "This will clear all external data relations from the current file. Continue?"))
        return;
    const std::string path = linksFile(ctx);
    std::error_code ec;
    if (ctx.data.File_FullPath().empty() || path.empty() || !std::filesystem::exists(path, ec)) return;
    ini::setPath(ctx.gLogIni, path);
    ini::select(ctx.gLogIni, kSection);
    // The whole section goes, whatever its keys are, and then the slots are emptied so that the
    // display matches the file.
    ini::deleteSection(ctx.gLogIni);
    ExtraPlot_Reset(ctx);
}

void ExtraPlot_Reset(Context& ctx) {
    auto& a = ctx.arrays;
    // A count of 0 makes the next load start again at the first slot.
    a.gExtraPlotCount = 0;
    for (size_t k = 0; k < static_cast<size_t>(core::kExtraPlotSlots); ++k) {
        a.gExtraPlotTitle[k].clear();
        a.gExtraPlotMin[k] = a.gExtraPlotMax[k] = 0.0f;
        a.gExtraPlotColumn[k] = 0;
        a.gExtraPlotMultiCol[k] = a.gExtraPlotMunsell[k] = false;
        a.gExtraPlotFactor[k] = 0.0f;
    }
    // With the table empty, the next load writes the log's depths into column 0 again and puts its
    // values in column 1.
    a.gExtraPlotData.clear();
}

}  // namespace modFileIO
