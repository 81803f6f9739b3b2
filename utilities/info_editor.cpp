/*
 * Edits the text header of raw logs in place: it shows a template log's keys in rows, then writes
 * the ticked rows and depth or time changes into each target. A save refuses unusable numbers,
 * asks for confirmation and handles the targets one by one. For each target, all new values are
 * worked out from the header as it was read and gathered in one list of key writes, so a refusal
 * comes before the file is touched. The depth cutoff is different: it runs after that rewrite,
 * through the program's own log session, and produces a second log.
 */
#include "utilities/info_editor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/ini_file.h"
#include "core/number_text.h"
#include "core/regional.h"
#include "logfiles/file_io.h"
#include "logfiles/log_open.h"
#include "utilities/current_log.h"
#include "utilities/rawlog_edit.h"

namespace utilities {

namespace {

// The display text is more than a caption: the edit step finds the section and key again from it.
// A changed caption here needs the same change in InfoEdit_EditOne. The INFO rows use their key
// name as display text for that reason.
struct RowKey {
    const char* section;
    const char* key;
    const char* display;
};
constexpr std::array<RowKey, kInfoRows> kRows{{
    {"INFO", "Site", "Site"},
    {"INFO", "Client", "Client"},
    {"INFO", "Job_Number", "Job_Number"},
    {"INFO", "Operator", "Operator"},
    {"GPS", "Latitude", "Y Coord."},
    {"GPS", "Longitude", "X Coord."},
    {"GPS", "Altitude_M", "Elevation"},
    {"GPS", "CoordSystem", "Coord. System"},
}};

// The factor of the elevation twins: single-precision 3.28084 taken as double.
constexpr double kFeetPerMetreD = 3.2808399200439453;
constexpr float kFeetPerMetre = 3.28084f;
constexpr float kMetrePerFoot = 0.3048f;
// The samples per waveform of an HD-board log.
constexpr std::int32_t kHdWavePoints = 3;

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The depth cutoff of an edited log: a shorter copy beside it, "_cutoff".
// Empty result: done (or nothing to cut); otherwise the reason.
std::string depthCutoff(const std::string& path, float c, CurrentLog& log, std::vector<std::string>* made) {
    if (!log.load(path, false, {}, true)) return "could not be opened for the depth cutoff";
    auto& ctx = log.context();
    auto& d = ctx.data;
    auto& a = ctx.arrays;
    // DataPoints is used as the index of the last point, not as a count, so the loop below
    // includes n. The second limit keeps it inside the table.
    const std::int32_t n = std::min<std::int32_t>(d.DataPoints(), a.gDataTable.pointCount() - 1);
    std::int32_t last = -1;
    float maxSignal = 0, maxDepth = 0;
    for (std::int32_t k = 0; k <= n; ++k) {
        // Row 0 of the table holds the depth and row 1 the signal. The scan stops at the first
        // point deeper than c, so the maximum found covers only the points that are kept. With
        // depths 0, 10, 20, 30 and a cutoff of 25 it stops at k = 3 and `last` is 2.
        if (a.gDataTable(0, k) > c) {
            last = k - 1;
            break;
        }
        if (a.gDataTable(1, k) > maxSignal) {
            maxSignal = a.gDataTable(1, k);
            maxDepth = a.gDataTable(0, k);
        }
    }
    // At least two points have to remain. A `last` of -1 means that no point was deeper or that
    // the very first one was; 0 means that a single point would be left.
    if (last < 1) return {};  // nothing deeper than the cutoff, or nothing left above it

    // From last index to count: a `last` of 2 keeps three points. All per-point tables have to be
    // cut to the same count, and those already short enough are left alone.
    const std::int32_t points = last + 1;
    auto shrink = [points](core::PointTable<float>& t) {
        if (t.pointCount() > points) t.resizePoints(points);
    };
    shrink(a.gDataTable);
    shrink(a.gChannelTable);
    shrink(a.gWaveMatrix);
    shrink(a.gBlowTable);
    if (static_cast<std::int32_t>(a.gPointCut.size()) > points) a.gPointCut.resize(static_cast<std::size_t>(points));
    d.DataPoints(last);
    // The header statistics have to describe the shortened log, so the deepest depth and the
    // signal maximum are set again, in the unit the log uses.
    const float lastDepth = a.gDataTable(0, last);
    if (d.Metric()) {
        d.Depth_Max_M(lastDepth);
        d.Signal_MaxDepth_M(maxDepth);
    } else {
        d.Depth_Max_Ft(lastDepth);
        d.Signal_MaxDepth_Ft(maxDepth);
    }
    d.Signal_MaxValue(maxSignal);
    const auto today = core::localNow();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", today.year, today.month, today.day);
    // The new remark goes in front of the existing note, which is kept.
    d.Note(std::string(date) + ": Depth cutoff\r\n" + d.Note());

    static const char* kKeep[] = {"Wave_Delay",  "DepthMode",   "ScatterMin", "Conductivity",
                                  "Conductivity_Offset", "Conductivity_Constant(0)", "Conductivity_Constant(1)",
                                  "Conductivity_Constant(2)", "Hammer_Offset", "HD_Int", "HD_Avg"};
    // These header texts are taken from the source file before the save and put into the new file
    // after it, so the copy carries the source's own entries for them.
    std::vector<std::pair<std::string, std::string>> kept;
    {
        core::cInifile src;
        src.setPath(path);
        src.setSection("DATA_INFO");
        for (const char* key : kKeep) {
            src.setKey(key);
            kept.emplace_back(key, src.value());
        }
    }

    // The 12 characters removed are the length of ".lif.raw.bin": "A.lif.raw.bin" becomes
    // "A_cutoff.lif.raw.bin".
    std::string newPath = path.size() >= 12 ? path.substr(0, path.size() - 12) : path;
    newPath += "_cutoff.lif.raw.bin";
    const bool blankStored = ctx.modes.gBlankStored;
    ctx.modes.gBlankStored = true;
    std::string savePath = newPath;
    const bool saved = modFileIO::SaveRaw_LIF(ctx, savePath);
    // The mode is switched on only for this save and put back before the result is tested, so a
    // failed save does not leave it changed.
    ctx.modes.gBlankStored = blankStored;
    if (!saved) return "the cut-off log was not written: " + ctx.lastError;

    core::cInifile out;
    out.setPath(newPath);
    out.BeginUpdate();
    out.setSection("DATA_INFO");
    for (const auto& [key, value] : kept) {
        out.setKey(key);
        out.setValue(value);
    }
    if (!out.EndUpdate()) return "the cut-off log's header was not completed: " + out.LastError();
    std::string error;
    // The trailer is handled after the header keys, once the header has its final text.
    if (!RawLog_FixTrailer(newPath, error)) return "the cut-off log's trailer: " + error;
    // Listed from here on because the log is now complete. If opening it or exporting its text
    // fails below, the caller still learns that the file exists.
    if (made) made->push_back(newPath);
    if (!log.load(newPath, false, {}, true)) return "the cut-off log could not be opened";
    // The export works from the session's context, which the load above has just filled with the
    // cut-off log. `ctx` is a reference taken before that load, so loading has to keep the same
    // context object.
    if (!modFileIO::Export_DatTxt_LIF(ctx, log.services().wave, {}))
        return "the cut-off log's text export was not written: " + ctx.lastError;
    return {};
}

}  // namespace

float NumberValue(const std::string& text) { return static_cast<float>(core::leadingNumber(text)); }

std::vector<DepthEdits::Step> DepthEdits::steps() const {
    std::vector<Step> out;
    if (shift) out.push_back(Step::Shift);
    if (offset) out.push_back(Step::Offset);
    if (multiply) out.push_back(Step::Multiply);
    return out;
}

float DepthEdits::apply(Step step, float d) const {
    switch (step) {
        case Step::Shift:
            // The boundary belongs to the shifted part. With amount 3, below 16, offset -4 and
            // factor 0.8, a depth of 16 goes to 19, then 15, then 12, while a depth of 15 is not
            // shifted and goes to 11 and then 8.8.
            return d >= below ? amount + d : d;
        case Step::Offset:
            return offsetValue + d;
        case Step::Multiply:
            return factor * d;
    }
    return d;
}

const char* StepName(DepthEdits::Step step) {
    switch (step) {
        case DepthEdits::Step::Shift:
            return "depth shift";
        case DepthEdits::Step::Offset:
            return "depth offset";
        case DepthEdits::Step::Multiply:
            return "depth multiplier";
    }
    return "depth edit";
}

std::string DepthEdits::problem() const {
    // Values of edits that are not ticked are ignored, so a bad entry in an unused box does not
    // block a save.
    if (shift && !(std::isfinite(amount) && std::isfinite(below)))
        return "the depth shift's amount or depth is not a finite number";
    if (offset && !std::isfinite(offsetValue)) return "the depth offset is not a finite number";
    if (multiply && !std::isfinite(factor)) return "the depth multiplier is not a finite number";
    return {};
}

DepthEdits DepthEditsOf(const InfoEditValues& v) {
    DepthEdits e;
    e.shift = v.depthShift;
    e.amount = NumberValue(v.shiftAmount);
    e.below = NumberValue(v.shiftBelow);
    e.offset = v.depthOffset;
    e.offsetValue = NumberValue(v.offset);
    e.multiply = v.depthMultiplier;
    e.factor = NumberValue(v.multiplier);
    return e;
}

void InfoEdit_Clear(InfoEditValues& v) {
    v.keyNames.fill("-");
    v.values.fill({});
    v.modify.fill(false);
    v.rowEnabled.fill(false);
}

bool InfoEdit_LoadTemplate(const std::string& path, InfoEditValues& v, std::string& error) {
    // Clearing first means that a file that cannot be read leaves no rows of the former template
    // behind.
    InfoEdit_Clear(v);
    std::string text;
    if (!modFileIO::ReadRegularFile(path, std::size_t{1} << 31, text, error)) return false;
    core::IniDocument doc(text);
    if (!doc.terminated()) {
        error = "not a raw log (no \"DATA=Binary Appended\" line)";
        return false;
    }
    auto get = [&doc](const char* section, const char* key) { return doc.value(section, key).value_or(""); };
    v.notesCaption = "Notes";
    v.notes = get("INFO", "Notes");
    v.notesEnabled = true;
    // Any other text than "Ft", a missing key included, is taken as metres.
    const bool feet = get("INFO", "Units") == "Ft";
    for (int i = 0; i < kInfoRows; ++i) {
        std::string key = kRows[i].key;
        std::string display = kRows[i].display;
        // Row 6 is the elevation. Its key follows the log's unit, and the "(ft)" or "(m)" added to
        // the caption is what later tells the edit step which unit was typed. Moving this row in
        // the table means changing the index here.
        if (i == 6) {
            key = feet ? "Altitude_Ft" : "Altitude_M";
            display += feet ? " (ft)" : " (m)";
        }
        v.keyNames[i] = display;
        v.values[i] = get(kRows[i].section, key.c_str());
        v.rowEnabled[i] = true;
    }
    return true;
}

std::string InfoEdit_ConfirmText(bool cutoff) {
    std::string t =
        "Raw data file info will be permanently modified. Making backups of raw data prior to editting is highly "
        "recommended.\r\n\r\n";
    if (cutoff)
        t += "You have chosen to cutoff a file, new *_cutoff.lif.raw.bin & *_cutoff.lif.dat.txt will be made\r\n\r\n";
    t += "Type \"yes\" in the box to continue.";
    return t;
}

std::string InfoEdit_EditOne(const std::string& path, const InfoEditValues& v, InfoEditServices& s,
                             std::vector<std::string>* cutoffLogs, bool* changed) {
    // Reset before the first return, so the caller never reads an old value when a target is
    // refused early.
    if (changed) *changed = false;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return "file not found";
    if (core::modTools::IsFileLocked(path)) return "the file is locked or cannot be opened";

    // Everything is read and checked before the backup: a log that cannot take
    // the edit is left alone.
    std::string text;
    std::string error;
    if (!modFileIO::ReadRegularFile(path, std::size_t{1} << 31, text, error)) return error;
    core::IniDocument doc(text);
    if (!doc.terminated()) return "no \"DATA=Binary Appended\" line: not a raw log";
    text.clear();
    auto get = [&doc](const char* section, const char* key) { return doc.value(section, key).value_or(""); };
    // An HD-board log has its depths in its records, which a header edit leaves as they are: its
    // header's depths cannot be changed apart from them.
    const bool hd = core::cInifile::CLngDefault(get("DATA_INFO", "Wave_Points"), -1) == kHdWavePoints;
    if (hd && v.depthCutoff) return "the depth cutoff does not apply to an HD-board log";

    std::vector<KeyWrite> writes;

    for (int i = 0; i < kInfoRows; ++i) {
        if (!v.modify[i]) continue;
        const std::string& name = v.keyNames[i];
        // A row whose caption is still "-" has no key behind it, so it is skipped even when
        // ticked.
        if (name.empty() || name == "-") continue;
        const bool gps = name == "Y Coord." || name == "X Coord." || name == "Coord. System" || startsWith(name, "Elevat");
        const std::string section = gps ? "GPS" : "INFO";
        if (startsWith(name, "Elevat")) {
            // An emptied elevation is written as "0", so that both units hold a number.
            const std::string typed = v.values[i].empty() ? std::string("0") : v.values[i];
            const double value = core::leadingNumber(typed);
            // Testing the product covers the typed value too: if value times 3.28 is finite, the
            // value and the quotient used for feet are finite as well.
            if (!std::isfinite(value * kFeetPerMetreD)) return "the elevation \"" + typed + "\" is not a finite number";
            // The typed text is stored unchanged under its own unit and only the other unit is
            // calculated. "100" in metres gives 328.084 feet; "400" in feet gives 121.920 metres.
            if (endsWith(name, "(m)")) {
                writes.push_back({section, "Altitude_M", typed});
                writes.push_back({section, "Altitude_Ft", core::formatNumber(value * kFeetPerMetreD, "#0.000")});
            } else {
                writes.push_back({section, "Altitude_Ft", typed});
                writes.push_back({section, "Altitude_M", core::formatNumber(value / kFeetPerMetreD, "#0.000")});
            }
            continue;
        }
        std::string key = name;
        if (name == "Y Coord.") key = "Latitude";
        else if (name == "X Coord.") key = "Longitude";
        else if (name == "Coord. System") key = "CoordSystem";
        writes.push_back({section, key, v.values[i]});
    }
    if (v.modifyNotes) writes.push_back({"INFO", v.notesCaption.empty() ? "Notes" : v.notesCaption, v.notes, true});

    const DepthEdits edits = DepthEditsOf(v);
    if (edits.any()) {
        if (const std::string why = edits.problem(); !why.empty()) return why;
        if (hd) return "the depth edits do not apply to an HD-board log (its depths are in its records)";
        const auto list = doc.value("DATA", "DEPTH");
        std::vector<float> depths;
        if (!list || !core::modTools::SplitToSingles(*list, depths)) return "the DEPTH list cannot be read";
        const bool feet = get("INFO", "Units") == "Ft";
        // The statistics exist in both units. The edit works on the pair in the log's own unit,
        // and the twins are calculated from the result, so both stay in step.
        const char* primary[2] = {feet ? "Signal_MaxDepth_Ft" : "Signal_MaxDepth_M", feet ? "Depth_Max_Ft" : "Depth_Max_M"};
        const char* twin[2] = {feet ? "Signal_MaxDepth_M" : "Signal_MaxDepth_Ft", feet ? "Depth_Max_M" : "Depth_Max_Ft"};
        const float twinFactor = feet ? kMetrePerFoot : kFeetPerMetre;
        std::array<std::string, 2> statText{get("STATS", primary[0]), get("STATS", primary[1])};
        std::array<std::string, 2> twinText;
        std::string listText;
        // Each edit reads what the one before wrote: the depth list with three
        // decimals, the statistics as their general text. A result that is not
        // a finite number refuses the whole edit before anything is written.
        for (const auto step : edits.steps()) {
            const std::string notFinite =
                std::string("the ") + StepName(step) + " gives depths that are not finite numbers";
            for (auto& d : depths) {
                d = edits.apply(step, d);
                if (!std::isfinite(d)) return notFinite;
            }
            // The list goes to text and back so that the next step starts from the rounded depths.
            // 12.3456 with offset -4 becomes 8.346, and a factor of 0.8 then gives 6.677; without
            // the rounding in between it would be 6.676.
            listText = core::modTools::FormatList(depths, 3);
            if (!core::modTools::SplitToSingles(listText, depths)) return "the DEPTH list cannot be read";
            for (int k = 0; k < 2; ++k) {
                // Inside this loop `changed` is the new statistic and hides the pointer parameter
                // of the same name.
                const float changed = edits.apply(step, NumberValue(statText[static_cast<std::size_t>(k)]));
                const float other = changed * twinFactor;
                if (!std::isfinite(changed) || !std::isfinite(other)) return notFinite;
                statText[static_cast<std::size_t>(k)] = core::formatGeneral(changed);
                twinText[static_cast<std::size_t>(k)] = core::formatGeneral(other);
            }
        }
        // At least one step has run here, because any() was true, so the list and both twin texts
        // are filled.
        writes.push_back({"DATA", "DEPTH", listText});
        for (int k = 0; k < 2; ++k) {
            writes.push_back({"STATS", primary[k], statText[static_cast<std::size_t>(k)]});
            writes.push_back({"STATS", twin[k], twinText[static_cast<std::size_t>(k)]});
        }
    }
    if (v.editDay) {
        for (const char* key : {"Time_Start", "Time_Stop"}) {
            const auto t = core::regional::parseDate(get("INFO", key));
            if (!t) return std::string(key) + " is not a date";
            // Serial dates count in days, so subtracting 1.0 moves back one day and keeps the time
            // of day. If either time cannot be read as a date, the whole edit is refused, as
            // nothing has been written yet.
            const auto back = core::fromSerialDate(core::toSerialDate(*t) - 1.0);
            writes.push_back({"INFO", key, core::regional::formatGeneralDate(back)});
        }
    }

    std::function<std::string()> after;
    if (v.depthCutoff) {
        // Runs after the key writes, so the cutoff is compared with the depths as already shifted,
        // offset and multiplied. A failure here comes back as a reason although the log itself has
        // been rewritten; `changed` lets the caller tell the two cases apart.
        after = [&]() -> std::string {
            if (s.log == nullptr) return "no log session for the depth cutoff";
            const std::string why = depthCutoff(path, NumberValue(v.cutoff), *s.log, cutoffLogs);
            return why.empty() ? why : "depth cutoff: " + why;
        };
    }
    return RawLog_EditInPlace(path, writes, s.prompter, s.desktop, after, changed);
}

void InfoEdit_ClearAppliedEdits(InfoEditValues& v, const InfoEditOutcome& outcome) {
    // One written target is enough to clear the ticks. When every target failed they stay, so the
    // save can be repeated. After a mixed run, the logs that failed need the ticks set again. The
    // cutoff tick is left as it is.
    if (outcome.edited.empty() && outcome.partly.empty()) return;
    v.depthShift = false;
    v.depthOffset = false;
    v.depthMultiplier = false;
    v.editDay = false;
}

InfoEditOutcome InfoEdit_Save(const std::vector<std::string>& targets, const InfoEditValues& v,
                              InfoEditServices& s) {
    InfoEditOutcome out;
    if (const std::string why = DepthEditsOf(v).problem(); !why.empty()) {
        s.prompter.info("Operation cancelled: " + why + ". No changes made.", {}, core::MessageIcon::Exclamation);
        return out;
    }
    const auto answer = s.prompter.input(InfoEdit_ConfirmText(v.depthCutoff), {}, {});
    // A cancelled box and a wrong word end the same way. Upper and lower case are both accepted,
    // as in "Yes".
    if (!answer || core::asciiUpper(*answer) != "YES") {
        s.prompter.info("Input not accepted, no changes made.", {}, core::MessageIcon::None);
        return out;
    }
    // Set before the list is looked at, so a confirmed save without targets still reports
    // confirmed, with all its lists empty.
    out.confirmed = true;
    if (targets.empty()) {
        if (s.beep) s.beep();
        return out;
    }
    if (s.busy) s.busy(true);
    for (const auto& path : targets) {
        // Starts fresh for each target, since it decides between `partly` and `failed` when a
        // reason comes back. A failing target does not stop the ones after it.
        bool changed = false;
        const std::string why = InfoEdit_EditOne(path, v, s, &out.cutoffLogs, &changed);
        if (why.empty())
            out.edited.push_back(path);
        else if (changed)
            out.partly.emplace_back(path, why);
        else
            out.failed.emplace_back(path, why);
    }
    if (s.busy) s.busy(false);
    std::string msg = "Operation Complete";
    if (!out.edited.empty()) {
        msg += "\r\n\r\nEdited:";
        for (const auto& p : out.edited) msg += "\r\n" + p;
    }
    if (!out.partly.empty()) {
        msg += "\r\n\r\nEdited, but:";
        for (const auto& [p, why] : out.partly) msg += "\r\n" + p + ": " + why;
    }
    if (!out.failed.empty()) {
        msg += "\r\n\r\nNot changed:";
        for (const auto& [p, why] : out.failed) msg += "\r\n" + p + ": " + why;
    }
    // One target with a reason is enough to show the closing message with the warning icon.
    const bool clean = out.failed.empty() && out.partly.empty();
    s.prompter.info(msg, {}, clean ? core::MessageIcon::None : core::MessageIcon::Exclamation);
    return out;
}

}  // namespace utilities
