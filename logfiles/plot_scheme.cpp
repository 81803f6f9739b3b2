// Plot schemes: saving and loading the five callouts of a log.
#include "logfiles/plot_scheme.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/ascii_text.h"
#include "core/number_text.h"
#include "core/sync_worker.h"
#include "logfiles/extra_plot.h"
#include "logfiles/log_ini.h"
#include "logfiles/log_naming.h"
#include "logfiles/presflow_plot.h"

namespace modFileIO {

namespace {

// Feet in one metre: a depth in metres times this is in feet, and a depth in feet divided by it is
// in metres.
constexpr double kFeetPerMetre = 3.28084;

// Strips spaces and tabs but no line ends; text of nothing but blanks gives "".
std::string trim(std::string_view s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const auto b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

// Ignores case and looks at the first four characters alone, so "plot_2" counts as well as
// "PLOT_2".
bool isPlotSection(const std::string& name) {
    return core::asciiUpper(name.substr(0, 4)) == "PLOT";
}

// The number after the first "_" of a section name, when it is one.
std::optional<long> sectionNumber(const std::string& name) {
    const auto u = name.find('_');
    if (u == std::string::npos) return std::nullopt;
    const auto v = core::parseDouble(name.substr(u + 1));
    // Refuses fractions, negatives and anything above the 32-bit maximum, so the cast below is
    // exact: "PLOT_12" gives 12, "PLOT_1.5" gives nothing.
    if (!v || *v != std::floor(*v) || *v < 0 || *v > 2147483647.0) return std::nullopt;
    return static_cast<long>(*v);
}

// A 16-bit whole number as the file's readers take it (halves to even).
std::optional<std::int16_t> int16Of(std::string_view text) {
    const auto v = core::parseDouble(trim(text));
    if (!v) return std::nullopt;
    // The range is tested after rounding: 32767.4 becomes 32767 and passes, while 32767.5 becomes
    // 32768 and is refused.
    const double r = std::nearbyint(*v);
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return static_cast<std::int16_t>(r);
}

// "a,b" into its two parts; false without a comma.
bool splitPair(const std::string& text, std::string& a, std::string& b) {
    // Splits at the first comma, so "1,2,3" gives "1" and "2,3". Without a comma a and b keep what
    // they held.
    const auto c = text.find(',');
    if (c == std::string::npos) return false;
    a = text.substr(0, c);
    b = text.substr(c + 1);
    return true;
}

// Depth unit of the file (the log's acquisition unit) and of the display.
enum class Direction { ToFile, FromFile };
// Changes a depth only while the display unit differs from the acquisition unit. With feet on
// display over a metric log, 32.8084 is written as 10 and 10 is read back as 32.8084. The
// secondary depth option picks the factor: index 3 means feet on display, index 4 metres.
float convertDepth(const Context& ctx, float v, Direction dir) {
    if (!ctx.modes.gUnitsConverted) return v;
    const bool toMetres = ctx.settings.selected("AdvOptions", "optDepth_Secondary", 4);
    const bool toFeet = ctx.settings.selected("AdvOptions", "optDepth_Secondary", 3);
    // Display in feet of a metric log: the file holds metres.
    if (toFeet) return static_cast<float>(dir == Direction::ToFile ? v / kFeetPerMetre : v * kFeetPerMetre);
    if (toMetres) return static_cast<float>(dir == Direction::ToFile ? v * kFeetPerMetre : v / kFeetPerMetre);
    return v;
}

void convertPair(const Context& ctx, float& top, float& bottom, Direction dir) {
    // A top of -100 or below is a marker, not a depth (loadScheme tests for -666 and -999), so the
    // pair passes unconverted and the marker survives saving and loading exactly. The test on top
    // decides for bottom too.
    if (top > -100.0f) {
        top = convertDepth(ctx, top, dir);
        bottom = convertDepth(ctx, bottom, dir);
    }
}

bool noteTicked(const Context& ctx, int i) {
    return ctx.settings.checkState("Callout", "chkTxt", i) == 1;
}

// Whether a stored PLOT section holds the current callouts.
bool identical(Context& ctx, core::cInifile& ini, const std::string& section,
               const std::array<std::string, 5>& notes) {
    // Each callout must agree in position, caption and, where its box is ticked, note text; the
    // first difference ends the comparison. Position means the stored index pair where there is
    // one, and otherwise the depth range. The ini passed in is left on this section.
    ini::select(ini, section);
    const auto& d = ctx.data;
    for (int i = 0; i < 5; ++i) {
        const std::string c = std::to_string(i);
        const std::string index = ini::get(ini, "Index C" + c);
        if (!index.empty()) {
            std::string a, b;
            if (!splitPair(index, a, b)) return false;
            const auto first = int16Of(a), last = int16Of(b);
            // An index that does not read as two 16-bit numbers counts as different, so at worst
            // the current callouts are saved once more.
            if (!first || !last || *first != d.Callout_Index(i, 0) || *last != d.Callout_Index(i, 1))
                return false;
        } else {
            float top = d.Callout_Range(i, 0), bottom = d.Callout_Range(i, 1);
            // The display's depths are brought to the file's unit on local copies, so ctx.data
            // stays as it was.
            convertPair(ctx, top, bottom, Direction::ToFile);
            std::string a, b;
            splitPair(ini::get(ini, "Range C" + c), a, b);
            // Depths are compared as text with one decimal, which hides the rounding of the unit
            // conversion: 12.31 and 12.34 both read 12.3 and match.
            auto f = [](double v) { return core::formatNumber(v, "#.0"); };
            if (f(top) != f(core::leadingNumber(a)) || f(bottom) != f(core::leadingNumber(b))) return false;
        }
        if (trim(ini::get(ini, "Note C" + c)) != trim(d.Callout_Caption(i))) return false;
        // The text of an unticked note is not compared, so a scheme that differs in nothing else
        // counts as already stored.
        if (noteTicked(ctx, i) && trim(ini::get(ini, "Text C" + c)) != trim(notes[static_cast<size_t>(i)]))
            return false;
    }
    return true;
}

// The plot file, or its ".txt" form for the readers; "" when neither exists.
// A name that stands for no regular file (a folder, FIFO or device) counts as
// missing: it is never opened.
std::string readablePlotFile(const std::string& path) {
    const auto regular = [](const std::string& p) {
        std::error_code ec;
        // With the error code, a path that cannot be examined counts as missing instead of
        // throwing.
        return !p.empty() && std::filesystem::is_regular_file(p, ec);
    };
    if (regular(path)) return path;
    if (regular(path + ".txt")) return path + ".txt";
    return {};
}

std::string plotPath(const Context& ctx, const std::string& rawExt, const std::string& plotExt) {
    const std::string& raw = ctx.data.File_FullPath();
    // The match is case-sensitive, and a log path with another ending gives "", which the callers
    // take as no scheme file. For colour, "a.clr.raw.bin" becomes "a.clr.plt".
    if (!raw.ends_with(rawExt)) return {};
    return raw.substr(0, raw.size() - rawExt.size()) + plotExt;
}

std::vector<std::string> plotSections(core::cInifile& ini) {
    std::vector<std::string> out;
    for (const std::string& s : ini.EnumerateAllSections())
        if (isPlotSection(s)) out.push_back(s);
    return out;
}

// Reads whatever file gLogIni is set to, so ini::setPath must have pointed it at the scheme file
// first.
std::vector<std::string> plotSections(Context& ctx) {
    return plotSections(ctx.gLogIni);
}

// The text of a scheme file (empty where there is none), read as one work of its disk: on the sync
// worker of the wait in force, the windows kept drawn. Nothing when its disk did not answer.
std::optional<std::string> readSchemeFile(const std::string& file) {
    // Shared between this call and the work on the disk: the wait may end before the work does,
    // and the work's own reference then keeps the record alive.
    struct Read {
        std::string path, text;
        std::atomic<bool> done{false};
    };
    auto job = std::make_shared<Read>();
    job->path = file;
    core::RunOnDisk(file, [job] {
        // O_NONBLOCK keeps the open from hanging on a FIFO; the fstat below then lets nothing but
        // a regular file be read.
        const int fd = ::open(job->path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            char chunk[1 << 16];
            for (;;) {
                const ssize_t got = ::read(fd, chunk, sizeof chunk);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                job->text.append(chunk, static_cast<size_t>(got));
            }
        }
        if (fd >= 0) ::close(fd);
        // Set even when the file could not be opened, so a missing file comes back as empty text
        // and not as a disk that did not answer. The release pairs with the acquire below and
        // makes the text visible to the caller.
        job->done.store(true, std::memory_order_release);
        return 0;
    });
    if (!job->done.load(std::memory_order_acquire)) return std::nullopt;
    // Moving the text out is allowed here because done was seen: the work no longer touches it.
    return std::move(job->text);
}

// Adds a section of keys to a scheme file, as one work of its disk (a writer of its own there,
// which reads the file as it is then and adds to it). False when it could not be written; a work
// left to a disk that did not answer never puts its file in place afterwards.
bool writeSchemeSection(const std::string& file, const std::string& section,
                        std::vector<std::pair<std::string, std::string>> keys) {
    struct Write {
        std::string path, section;
        std::vector<std::pair<std::string, std::string>> keys;
        // Held by both sides, so the caller can still withdraw the write after it has stopped
        // waiting.
        std::shared_ptr<core::cInifile::WriteGate> gate = std::make_shared<core::cInifile::WriteGate>();
        std::atomic<bool> done{false};
        bool ok = false;  // read once done
    };
    auto job = std::make_shared<Write>();
    job->path = file;
    job->section = section;
    job->keys = std::move(keys);
    const int rc = core::RunOnDisk(file, [job] {
        // An object of the work's own: gLogIni belongs to the caller's thread and must not be used
        // from here.
        core::cInifile scheme;
        scheme.setWriteGate(job->gate);
        ini::setPath(scheme, job->path);
        scheme.BeginUpdate();
        ini::select(scheme, job->section);
        for (const auto& [key, value] : job->keys) ini::put(scheme, key, value);
        job->ok = scheme.EndUpdate();
        job->done.store(true, std::memory_order_release);
        return job->ok ? 0 : EIO;
    });
    if (rc == ETIMEDOUT) job->gate->giveUp();
    // The order matters: ok is a plain bool and may be read only after done has been seen.
    return job->done.load(std::memory_order_acquire) && job->ok;
}

// Fills the five callouts from section PLOT_n and replays each on the windows through the hooks:
// texts and range into ctx first, then the cursor or waveform, then the caption or capture.
// Without a scheme file nothing is touched, not even the callouts already there.
void loadScheme(Context& ctx, PlotFileHooks& hooks, std::int32_t n, bool color) {
    const std::string file =
        color ? readablePlotFile(PlotFilePath_Color(ctx)) : readablePlotFile(PlotFilePath(ctx));
    if (file.empty()) return;
    auto& ini = ctx.gLogIni;
    auto& d = ctx.data;
    ini::setPath(ini, file);
    hooks.Callouts_Clear(2);
    const std::string section = "PLOT_" + std::to_string(n);
    for (int i = 0; i < 5; ++i) {
        // Selected again on every pass, so the reads do not depend on where a hook of the pass
        // before left the shared gLogIni.
        ini::select(ini, section);
        const std::string c = std::to_string(i);
        bool hasIndex = false;
        if (!color) {
            std::string a, b;
            const std::string index = ini::get(ini, "Index C" + c);
            if (!index.empty() && splitPair(index, a, b)) {
                const auto first = int16Of(a), last = int16Of(b);
                // Both halves must be valid, otherwise the callout falls back on its depth range.
                if (first && last) {
                    d.Callout_Index(i, 0, *first);
                    d.Callout_Index(i, 1, *last);
                    hasIndex = true;
                }
            }
        }
        const std::string range = ini::get(ini, "Range C" + c);
        // The first callout without a range ends the scheme; later slots stay as Callouts_Clear
        // left them, and the closing plot call still runs.
        if (range.empty()) break;
        std::string a, b;
        if (!splitPair(range, a, b)) break;  // not a range: the scheme ends here
        float top = 0.0f, bottom = 0.0f;
        if (color) {
            // Colour needs two full numbers or the scheme ends here, and its depths are taken
            // without unit conversion.
            const auto t = core::parseDouble(trim(a)), u = core::parseDouble(trim(b));
            if (!t || !u) break;
            top = static_cast<float>(*t);
            bottom = static_cast<float>(*u);
        } else {
            top = static_cast<float>(core::leadingNumber(a));
            bottom = static_cast<float>(core::leadingNumber(b));
            convertPair(ctx, top, bottom, Direction::FromFile);
        }
        d.Callout_Range(i, 0, top);
        d.Callout_Range(i, 1, bottom);

        const std::string caption = ini::get(ini, "Note C" + c);
        d.Callout_Caption(i, caption);
        ctx.settings.setText("Callout", "txtWave", i, caption);
        std::string text = ini::get(ini, "Text C" + c);
        if (!color) text = StripPagePrefix(text);
        d.Callout_Note(i, text);
        ctx.settings.setText("Callout", "txtNote", i, text);
        // The tick is not stored as such: saving writes an empty text for an unticked note, so
        // text present means ticked.
        ctx.settings.setCheckState("Callout", "chkTxt", text.empty() ? 0 : 1, i);

        // A range of 0 to 0 marks a callout with no place in the log: its texts are kept, but
        // nothing is shown or captured, even if it has an index.
        if (top == 0.0f && bottom == 0.0f) continue;
        const int rangeFlag = top != bottom ? 1 : 0;
        // The exact comparison works because convertPair leaves such markers alone. They are
        // tested before the index, which would otherwise win.
        if (!color && top == -666.0f) {
            hooks.Wave_PlotREorBlank(0);
        } else if (!color && top == -999.0f) {
            hooks.Wave_PlotREorBlank(1);
        } else if (hasIndex) {
            hooks.Cursor_ShowIndex(d.Callout_Index(i, 0), d.Callout_Index(i, 1), rangeFlag);
        } else {
            hooks.Cursor_GoToDepth(top, bottom, rangeFlag);
        }
        if (color)
            hooks.Callout_SetCaption(i);
        else
            hooks.Callout_Capture(i, 0);
    }
    if (color)
        hooks.Wave_PlotColorRef(1);
    else
        hooks.Wave_PlotREorBlank(0);
}

void loadPlotFile(Context& ctx, PlotFileHooks& hooks, bool& quiet, bool color) {
    hooks.Callouts_Clear(2);
    // Comes before the test for a scheme file, so the side file is imported for a log that has no
    // scheme.
    if (!color) PresFlow_ImportSideFile(ctx, hooks);
    const std::string file =
        color ? readablePlotFile(PlotFilePath_Color(ctx)) : readablePlotFile(PlotFilePath(ctx));
    if (file.empty()) return;
    ini::setPath(ctx.gLogIni, file);
    const std::vector<std::string> sections = plotSections(ctx);
    const auto count = static_cast<std::int32_t>(sections.size());
    // Replay looping must not stop at a question, so it forces quiet, in the caller's variable
    // too.
    if (ctx.settings.checked("AdvOptions", "chkReplay_Loop")) quiet = true;
    std::int32_t n = 1;
    if (count < 2) {
        color ? LoadPlotScheme_Color(ctx, hooks, n) : LoadPlotScheme(ctx, hooks, n);
    } else if (quiet) {
        // A quiet load takes the newest scheme by count: with PLOT_1 to PLOT_3 stored, n is 3.
        n = count;
        color ? LoadPlotScheme_Color(ctx, hooks, n) : LoadPlotScheme(ctx, hooks, n);
    } else {
        ini::setPath(ctx.gLogIni, file);
        // The last entry is proposed; its position counts from 0, hence count - 1.
        hooks.showPlotChoice(PlotChoiceEntries(ctx), count - 1);
    }

    // The linked extra plots.
    ExtraPlotLinks links = ExtraPlot_Enumerate(ctx);
    // The link arrays are used from index 1. A log without a scheme file has returned above and
    // loads no linked plots.
    for (std::int16_t k = 1; k <= links.count; ++k) {
        const size_t i = static_cast<size_t>(k);
        std::string f = links.files[i], cols = links.cols[i], title = links.titles[i];
        bool hvc = core::asciiUpper(trim(links.hvcs[i])) == "TRUE";
        ExtraPlot_Load(ctx, hooks, f, cols, title, hvc);
    }
}

}  // namespace

std::string PlotFilePath(const Context& ctx) {
    return plotPath(ctx, RawLogExtension(ctx.modes), PlotSchemeExtension(ctx.modes));
}

std::string PlotFilePath_Color(const Context& ctx) {
    return plotPath(ctx, ".clr.raw.bin", ".clr.plt");
}

std::string CalloutNotePrefix(int slot) {
    // Slots count from 0 and the text from 1: slot 0 gives "Note 1:" and a carriage return.
    // StripPagePrefix takes this off again.
    return "Note " + std::to_string(slot + 1) + ":\r";
}

std::string StripPagePrefix(const std::string& note) {
    const auto cr = note.find('\r');
    if (cr == std::string::npos) return note;
    const std::string head = note.substr(0, cr + 1);
    // What stands between "Note " and the colon is not checked. "Note 1:\rSand" gives "Sand"; a
    // first line without that colon is left in place.
    if (head.rfind("Note ", 0) == 0 && head.size() >= 7 && head[head.size() - 2] == ':')
        return note.substr(cr + 1);
    return note;
}

// Appends the current callouts as a new section and returns its name. Returns "" when nothing was
// written: no scheme path for this log, no answer from the disk, the same callouts already stored,
// or a failed write.
std::string SavePlotScheme(Context& ctx, bool& quiet) {
    const std::string file = PlotFilePath(ctx);
    if (file.empty()) return {};
    auto& ini = ctx.gLogIni;
    ini::setPath(ini, file);
    std::array<std::string, 5> notes;
    for (int i = 0; i < 5; ++i) notes[static_cast<size_t>(i)] = StripPagePrefix(ctx.data.Callout_Note(i));

    // The schemes stored, read off this thread: the log's folder may be on a disk that does not
    // answer. One that does not keeps no scheme.
    const std::optional<std::string> text = readSchemeFile(file);
    if (!text) return {};
    core::cInifile stored;
    stored.beginMemory(file, *text);
    long highest = 0;
    for (const std::string& s : plotSections(stored)) {
        if (identical(ctx, stored, s, notes)) return {};
        // Gaps are not filled: with PLOT_1 and PLOT_4 stored, the new section is PLOT_5. Sections
        // without a number are compared but do not count here.
        if (const auto n = sectionNumber(s)) highest = std::max(highest, *n);
    }

    std::string label;
    // A quiet save leaves the label empty. Otherwise the first scheme is named without asking, and
    // a cancelled prompt counts as a blank label.
    if (!quiet) {
        if (highest == 0)
            label = "Field";
        else
            label = ctx.prompter.input("Input label for this plot scheme, or leave blank", "Plot Label", "")
                        .value_or("");
    }
    // Numbered after the highest scheme present: a stored scheme is never replaced.
    std::string section = "PLOT_" + std::to_string(highest + 1);
    std::vector<std::pair<std::string, std::string>> keys;
    keys.emplace_back("Time", core::regional::formatGeneralDate(core::localNow()));
    keys.emplace_back("Label", label);
    const auto& d = ctx.data;
    for (int i = 0; i < 5; ++i) {
        const std::string c = std::to_string(i);
        keys.emplace_back("Index C" + c, std::to_string(d.Callout_Index(i, 0)) + "," +
                                             std::to_string(d.Callout_Index(i, 1)));
        float top = d.Callout_Range(i, 0), bottom = d.Callout_Range(i, 1);
        // Converts local copies, so the callouts on display keep their unit.
        convertPair(ctx, top, bottom, Direction::ToFile);
        keys.emplace_back("Range C" + c, NumToText(top) + "," + NumToText(bottom));
        keys.emplace_back("Note C" + c, d.Callout_Caption(i));
        keys.emplace_back("Text C" + c, noteTicked(ctx, i) ? notes[static_cast<size_t>(i)] : std::string());
    }
    // The INI object is left on the scheme, as a write through it leaves it.
    ini::select(ini, section);
    if (!writeSchemeSection(file, section, std::move(keys))) return {};
    return section;
}

void LoadPlotScheme(Context& ctx, PlotFileHooks& hooks, std::int32_t& n) {
    loadScheme(ctx, hooks, n, false);
}

void LoadPlotScheme_Color(Context& ctx, PlotFileHooks& hooks, std::int32_t& n) {
    loadScheme(ctx, hooks, n, true);
}

void LoadPlotFile_LIF(Context& ctx, PlotFileHooks& hooks, bool& quiet) {
    loadPlotFile(ctx, hooks, quiet, false);
}

void LoadPlotFile_Color(Context& ctx, PlotFileHooks& hooks, bool& quiet) {
    loadPlotFile(ctx, hooks, quiet, true);
}

void declarePlotSchemeControls(core::Settings& settings) {
    auto declare = [&](const char* section, const char* name, int index, const char* value) {
        settings.declareDefault(section, 0, name, index, value);
    };
    for (int i = 0; i < 5; ++i) {
        declare("Callout", "txtWave", i, "");
        declare("Callout", "txtNote", i, "");
        declare("Callout", "chkTxt", i, "0");
    }
    // Index -1 goes with a control that is not one of a numbered set.
    declare("AdvOptions", "chkReplay_Loop", -1, "0");
}

std::vector<std::string> PlotChoiceEntries(Context& ctx) {
    std::vector<std::string> entries;
    auto& ini = ctx.gLogIni;
    for (const std::string& s : plotSections(ctx)) {
        ini::select(ini, s);
        // The name is cut or padded to exactly 10 characters to line up the column. Entries keep
        // the order of plotSections, which the proposed position in loadPlotFile relies on.
        std::string name = s.substr(0, 10);
        name.resize(10, ' ');
        entries.push_back(name + "\t" + ini::get(ini, "Time") + "\t" + ini::get(ini, "Label"));
    }
    return entries;
}

}  // namespace modFileIO
