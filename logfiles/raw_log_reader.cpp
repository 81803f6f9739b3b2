// The two loaders of stored raw logs: LIF and oxygen logs, and colour logs.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/ini_file.h"
#include "core/sync_worker.h"
#include "core/parallel.h"
#include "core/point_table.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "logfiles/file_watch.h"
#include "logfiles/log_naming.h"
#include "logfiles/log_open.h"
#include "logfiles/raw_log_file.h"

namespace modFileIO {

namespace {

enum class PathKind { Missing, Regular, Other };

// What stands at path (a link is followed); nothing is opened, so a FIFO or a
// device is never read.
PathKind pathKind(const std::string& path) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(st)) return PathKind::Missing;
    return std::filesystem::is_regular_file(st) ? PathKind::Regular : PathKind::Other;
}

std::optional<std::int64_t> countOf(std::string_view text) {
    const auto n = core::regional::parseNumber(text);
    if (!n || !std::isfinite(*n) || *n < 0 || *n > 2147483647.0) return std::nullopt;
    return static_cast<std::int64_t>(std::nearbyint(*n));
}

std::optional<std::int64_t> headerCount(const core::IniDocument& doc, const char* key) {
    const auto text = doc.value("DATA_INFO", key);
    return text ? countOf(*text) : std::nullopt;
}

// The value of the first line "<key>=..." of text, as the writer writes it.
std::optional<std::int64_t> writtenCount(std::string_view text, std::string_view key) {
    const std::string line = "\n" + std::string(key) + "=";
    const size_t at = text.find(line);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t from = at + line.size();
    const size_t end = text.find('\r', from);
    return countOf(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

enum class Fit { None, Ordinary, Hd };

// Whether a text part of `end` bytes whose counts are W and P agrees with a
// file of `length` bytes: text, (W+1)(P+1) floats and the 4-byte trailer; an
// HD-board log (W = 3) has records of its own after the text.
Fit fitOf(std::optional<std::int64_t> points, std::optional<std::int64_t> samples, int64_t end, int64_t length) {
    if (!points || !samples) return Fit::None;
    if (*samples == 3) return Fit::Hd;
    const int64_t room = (length - end - 4) / 4;
    if (room <= 0 || *samples + 1 > room || *points + 1 > room / (*samples + 1)) return Fit::None;
    return end + 4 * (*samples + 1) * (*points + 1) + 4 == length ? Fit::Ordinary : Fit::None;
}

// Where the text part of a raw log ends when its header holds more than one
// "DATA=Binary Appended" line (one typed into the Notes, say): the line that
// ends it is the one whose header counts make text, block and trailer fill
// the file, as the block locator decides; in an HD-board log (no trailer) the
// last one whose header reads as an HD log. nullopt when the first such line
// is the one (every log our writer makes), or when none fits. firstEnd: where
// the first such line ends (0 without one).
std::optional<std::int64_t> textEndAmongMarkers(const std::string& path, std::int64_t& firstEnd) {
    firstEnd = 0;
    logfiles::BinaryFile file(path, logfiles::BinaryFile::Mode::Read);
    if (!file.isOpen()) return std::nullopt;
    const int64_t length = file.length();
    const std::optional<int64_t> first = logfiles::findTextEnd(file);
    if (!first) return std::nullopt;
    firstEnd = *first;
    // The usual case, decided on the header alone: the counts written before
    // the first marker line fit the file. The block is not searched. The
    // counts stand near the start, ahead of the long DATA lists: a first
    // piece of the text part is read, and all of it only when they are not
    // both in that piece.
    constexpr int64_t kStartBytes = 16384;
    std::string text(static_cast<size_t>(std::min(*first, kStartBytes)), '\0');
    if (!file.readAt(0, text.data(), text.size())) return std::nullopt;
    const bool whole = static_cast<int64_t>(text.size()) == *first;
    if (!whole) {
        // Only the whole lines of the piece: a count cut at its end is not read.
        const size_t cut = text.rfind('\r');
        text.resize(cut == std::string::npos ? 0 : cut);
    }
    std::optional<std::int64_t> points = writtenCount(text, "Data_Points");
    std::optional<std::int64_t> samples = writtenCount(text, "Wave_Points");
    if (!whole && (!points || !samples)) {
        text.resize(static_cast<size_t>(*first));
        if (!file.readAt(0, text.data(), text.size())) return std::nullopt;
        points = writtenCount(text, "Data_Points");
        samples = writtenCount(text, "Wave_Points");
    }
    if (fitOf(points, samples, *first, length) != Fit::None) return std::nullopt;

    // A header with more marker lines than this is not searched further.
    constexpr int kMaxMarkers = 64;
    std::vector<int64_t> ends{*first};
    for (std::optional<int64_t> at = logfiles::findTextEnd(file, *first);
         at && static_cast<int>(ends.size()) < kMaxMarkers; at = logfiles::findTextEnd(file, *at))
        ends.push_back(*at);
    if (ends.size() < 2) return std::nullopt;
    text.resize(static_cast<size_t>(ends.back()));
    if (!file.readAt(0, text.data(), text.size())) return std::nullopt;
    std::optional<std::int64_t> hd;
    for (const int64_t end : ends) {
        const core::IniDocument doc(std::string_view(text.data(), static_cast<size_t>(end)), true);
        const Fit fit = fitOf(headerCount(doc, "Data_Points"), headerCount(doc, "Wave_Points"), end, length);
        if (fit == Fit::Hd) hd = end;
        if (fit == Fit::Ordinary && !hd) return end == ends.front() ? std::nullopt : std::optional<std::int64_t>(end);
    }
    if (hd && *hd != ends.front()) return hd;
    return std::nullopt;
}

// The heap an open takes besides the waveform block, from the length of the
// log's text part: the text and its copies, the DATA lists as numbers and the
// per-point tables grow with it (about six times the text, measured on logs of
// 300 to 10,001 points), beside a small fixed part.
std::size_t openHeapBytes(std::int64_t textBytes) {
    constexpr std::size_t kFixed = std::size_t{128} << 10;
    const auto text = static_cast<std::size_t>(std::clamp<std::int64_t>(textBytes, 0, std::int64_t{1} << 30));
    return kFixed + 6 * text;
}

// Clears the busy flag on every way out of a LIF load.
struct LoadingFlag {
    core::Modes& modes;
    bool active;
    ~LoadingFlag() {
        if (active) modes.gLoading = false;
    }
};

// The prompter of one attempt at reading a log. Its messages wait until the
// attempt counts: a log that another program changed while it was read is
// read again, and what the torn read had to say is dropped. A question is put
// to the user once; a later attempt gets the same answer. While the user
// answers, the file is given back, so that no other program waits to write it
// until then; the attempt then counts as one that did not see the file whole,
// and the next one reads it again with the answer known.
class AttemptPrompter final : public core::Prompter {
  public:
    using Answers = std::map<std::string, bool>;
    AttemptPrompter(core::Prompter& user, Answers& answers, logfiles::FileWatch& watch)
        : user_(user), answers_(answers), watch_(watch) {}

    void info(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        held_.push_back({text, title, icon});
    }
    bool okCancel(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        return once("o" + text, [&] { return user_.okCancel(text, title, icon); });
    }
    bool yesNo(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        return once("y" + text, [&] { return user_.yesNo(text, title, icon); });
    }
    bool yesNoDefaultNo(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        return once("n" + text, [&] { return user_.yesNoDefaultNo(text, title, icon); });
    }
    bool retryCancel(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        return once("r" + text, [&] { return user_.retryCancel(text, title, icon); });
    }
    std::optional<std::string> input(const std::string& prompt, const std::string& title,
                                     const std::string& defaultText) override {
        return user_.input(prompt, title, defaultText);
    }
    std::optional<std::string> openPath(const std::string& title, const std::string& initialPath,
                                        const std::string& filter) override {
        return user_.openPath(title, initialPath, filter);
    }
    std::vector<std::string> openPaths(const std::string& title, const std::string& initialPath,
                                       const std::string& filter) override {
        return user_.openPaths(title, initialPath, filter);
    }
    std::optional<std::string> savePath(const std::string& title, const std::string& initialPath,
                                        const std::string& filter) override {
        return user_.savePath(title, initialPath, filter);
    }
    std::optional<std::string> pickFolder(const std::string& title, const std::string& initialPath) override {
        return user_.pickFolder(title, initialPath);
    }
    void withdraw() override { user_.withdraw(); }

    // A question was put while the attempt held the file's lease: the lease was given back.
    bool askedWithoutFile() const { return askedWithoutFile_; }

    // Shows the messages held so far.
    void release() {
        for (const Held& m : held_) user_.info(m.text, m.title, m.icon);
        held_.clear();
    }

  private:
    struct Held {
        std::string text, title;
        core::MessageIcon icon;
    };
    template <class Ask>
    bool once(const std::string& key, Ask&& ask) {
        const auto known = answers_.find(key);
        if (known != answers_.end()) return known->second;
        if (watch_.leased()) {
            watch_.end();
            askedWithoutFile_ = true;
        }
        const bool answer = ask();
        answers_.emplace(key, answer);
        return answer;
    }
    core::Prompter& user_;
    Answers& answers_;
    logfiles::FileWatch& watch_;
    std::vector<Held> held_;
    bool askedWithoutFile_ = false;
};

// What the user is told of a log there is not enough memory for.
std::string notEnoughMemory(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    char size[64] = "";
    if (!ec) std::snprintf(size, sizeof size, " of %.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return std::string("there is not enough memory to open this log") + size;
}

enum class Attempt { Taken, Refused, Changed };

// One attempt at reading the header sections and DATA of path into a fresh
// copy of the log, taken over only when everything could be read and the file
// stayed as `watch` found it meanwhile. Refused: with a message unless quiet,
// and ctx.lastError. Changed: the open log as it was, nothing shown.
Attempt readOnce(Context& ctx, OpenServices& svc, const std::string& path, const std::string& ext, bool color,
                 bool quiet, AttemptPrompter& prompter, bool baselineAutoLoad, logfiles::FileWatch& watch) {
    core::cRYN_Data data = ctx.data;
    core::Modes modes = ctx.modes;
    // Reading the header sets the processor up for the file (its RE, channel
    // boundaries, background, sample interval); a refused file must leave it
    // as the open log had it.
    const core::cRYN_Waveform processor = svc.wave;
    // Where the text part ends, and a heap readied for what reading it takes.
    std::int64_t firstEnd = 0;
    const std::optional<std::int64_t> textEnd = textEndAmongMarkers(path, firstEnd);
    core::table_memory::prepareHeap(openHeapBytes(textEnd.value_or(firstEnd)));
    // The fresh copy is built in the tables of the log the last load replaced:
    // their memory is mapped already, so neither the copy nor the reshaping
    // below faults in fresh pages.
    core::LogArrays arrays = std::move(svc.spare);
    {
        // Everything but the waveform block is copied, so that what the file
        // does not carry (baseline, colour references, slots) stays; the block
        // is read whole from the file into the spare one.
        core::PointTable<float> block = std::move(arrays.gWaveMatrix);
        core::PointTable<float> live = std::move(ctx.arrays.gWaveMatrix);
        try {
            arrays = ctx.arrays;
        } catch (...) {
            ctx.arrays.gWaveMatrix = std::move(live);
            svc.spare.gWaveMatrix = std::move(block);
            throw;
        }
        ctx.arrays.gWaveMatrix = std::move(live);
        arrays.gWaveMatrix = std::move(block);
    }
    Context fresh(data, arrays, modes, ctx.settings, prompter, ctx.hooks);
    fresh.watch = &watch;
    // A reload asked for by the baseline buttons takes the stored baseline without asking.
    fresh.gBaselineAutoLoad = baselineAutoLoad;
    fresh.deferTrailerRepair = true;
    // While the file is read the processor works on the log being read (the
    // header's RE and background are processed against its own modes and
    // tables), and on the open log again whatever the outcome.
    svc.wave.Bind(modes, arrays);
    struct Rebind {
        core::cRYN_Waveform& wave;
        Context& ctx;
        ~Rebind() { wave.Bind(ctx.modes, ctx.arrays); }
    } rebind{svc.wave, ctx};
    std::string fileName, folder;
    core::modTools::SplitPath(path, fileName, folder);
    data.File_FullPath(path);
    data.File_Title(fileName);
    data.File_Title_NoExt(fileName.substr(0, fileName.size() >= ext.size() ? fileName.size() - ext.size() : 0));
    fresh.gLogIni.setPath(path);
    // The header is read once: the watch tells whether it changed meanwhile.
    fresh.gLogIni.setHeld(true);
    fresh.gLogIni.setTextLength(path, textEnd ? static_cast<std::uint64_t>(*textEnd) : 0);

    bool ok = false;
    bool reported = false;  // the DATA readers show their own message
    std::string why;
    try {
        ReadSection_INFO(fresh);
        if (color) {
            ReadSection_STATS_Color(fresh);
            ReadSection_GPS(fresh);
            ok = ReadSection_DATA_INFO_Color(fresh);
            if (ok) reported = !(ok = ReadSection_DATA_Color(fresh));
        } else {
            ReadSection_STATS(fresh);
            ReadSection_GPS(fresh);
            ok = ReadSection_DATA_INFO(fresh);
            if (ok) reported = !(ok = ReadSection_DATA(fresh));
        }
        why = fresh.lastError;
    } catch (const std::bad_alloc&) {
        ok = false;
        reported = false;
        why = notEnoughMemory(path);
    } catch (const std::exception& e) {
        ok = false;
        reported = false;
        why = e.what();
    }
    // A file that changed while it was read may hold a mix of two files, or
    // fail to read for that alone: either way what was read is not the log.
    const std::string header = fresh.gLogIni.textRead();
    watch.witness(0, header.data(), header.size());
    const bool steady = watch.confirm();
    if (!ok || !steady) {
        svc.wave = processor;
        svc.spare = std::move(arrays);
        if (!steady) return Attempt::Changed;
        ctx.gBaselineAutoLoad = fresh.gBaselineAutoLoad;
        ctx.lastError = why.empty() ? "the file cannot be read" : why;
        prompter.release();
        if (!quiet && !reported) ctx.prompter.info("The log cannot be opened:\r\n" + path + "\r\n" + ctx.lastError);
        return Attempt::Refused;
    }
    ctx.gBaselineAutoLoad = fresh.gBaselineAutoLoad;
    svc.spare = std::move(ctx.arrays);
    ctx.data = std::move(data);
    ctx.modes = modes;
    ctx.arrays = std::move(arrays);
    ctx.gLogIni.setPath(path);
    ctx.gLogIni.setTextLength(path, textEnd ? static_cast<std::uint64_t>(*textEnd) : 0);
    // Empty, or the warning of a log that was read with damaged values.
    ctx.lastError = fresh.lastError;
    if (fresh.staleTrailer && watch.unchanged()) {
        // The file is given back first: this program's own write would wait on it.
        watch.end();
        logfiles::rewriteTrailer(path, *fresh.staleTrailer);
    }
    prompter.release();
    return Attempt::Taken;
}

// Reads path into a fresh copy of the log and takes it over only when
// everything could be read from the file as it stood at one moment. A file
// that another program is writing (holds open for writing and changed a moment
// ago), or changes while it is read (cuts, rewrites, replaces, appends to), is
// read again, a few times at most and a moment apart; then refused. An attempt
// that gave the file back while the user answered a question does not count.
// False (with a message unless quiet, and ctx.lastError) when the file cannot
// be read.
bool readInto(Context& ctx, OpenServices& svc, const std::string& path, const std::string& ext, bool color,
              bool quiet) {
    constexpr int kReadAttempts = 3;
    const bool baselineAutoLoad = ctx.gBaselineAutoLoad;
    AttemptPrompter::Answers answers;
    bool beingWritten = false;
    for (int attempt = 1;; ++attempt) {
        logfiles::FileWatch watch(svc.watch);
        if (!watch.open(path)) {
            ctx.lastError = logfiles::systemError(errno);
            if (!quiet) ctx.prompter.info("The log cannot be opened:\r\n" + path + "\r\n" + ctx.lastError);
            return false;
        }
        beingWritten = watch.busy();
        // A file being written as the read begins is not read at all.
        bool asked = false;
        if (watch.unchanged()) {
            AttemptPrompter prompter(ctx.prompter, answers, watch);
            const Attempt result = readOnce(ctx, svc, path, ext, color, quiet, prompter, baselineAutoLoad, watch);
            if (result != Attempt::Changed) return result == Attempt::Taken;
            asked = prompter.askedWithoutFile();
        }
        watch.end();
        if (asked) {
            --attempt;
            continue;
        }
        if (attempt == kReadAttempts) break;
        // A moment for the other program to finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ctx.gBaselineAutoLoad = false;
    if (beingWritten) {
        ctx.lastError = "the file is held open for writing by another program";
        if (!quiet)
            ctx.prompter.info("The log is held open for writing by another program, which has just changed it:\r\n" +
                                  path + "\r\nIt has not been opened. Open it again once the other program is done "
                                         "with it.",
                              {}, core::MessageIcon::Exclamation);
        return false;
    }
    ctx.lastError = "the file was changed by another program while it was read";
    if (!quiet)
        ctx.prompter.info(
            "The log was changed by another program while it was read:\r\n" + path +
                "\r\nIt has not been opened. Open it again once the other program is done with it.",
            {}, core::MessageIcon::Exclamation);
    return false;
}

// Runs a step that may fail after the log has been taken over; the failure is
// shown and the load goes on.
template <class F>
void guarded(Context& ctx, const std::string& what, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        ctx.lastError = e.what();
        ctx.prompter.info(what + "\r\n" + e.what());
    }
}

int load(Context& ctx, OpenServices& svc, std::string& path, bool& quiet, std::string& exportPath, bool& planFlag,
         bool color) {
    auto& m = ctx.modes;
    auto& s = ctx.settings;
    OpenDisplay& ui = svc.display;
    if (!color) {
        m.gQuietLoad = quiet;
        m.gLoading = true;
    }
    LoadingFlag flag{m, !color};

    // A file of the other kind goes to the other loader.
    if (!path.empty()) {
        if (!color && path.ends_with(kColorExt)) {
            if (!m.gColorMode)
                ctx.prompter.info("Open the software in color mode prior to attempting to load this file");
            else
                LoadRawLog_Color(ctx, svc, path, quiet, exportPath, planFlag);
            ui.defaultPointer();
            return kLoadCancelled;
        }
        if (color && path.ends_with(kLifExt)) {
            if (m.gColorMode)
                ctx.prompter.info("Open the software in LIF mode prior to attempting to load this file");
            else
                LoadRawLog(ctx, svc, path, quiet, exportPath, planFlag);
            ui.defaultPointer();
            return kLoadCancelled;
        }
    }

    s.setChecked("AdvOptions", "chkReplay_InProgress", true);
    if (s.checked("AdvOptions", "chkReplay")) {
        ui.replayShow();
        ui.Callouts_Clear(2);
    }
    ui.Crosshair_HideAll();

    const std::string ext = color ? kColorExt : RawLogExtension(m);
    int& filterIndex = color ? svc.colorFilterIndex : svc.lifFilterIndex;
    for (;;) {
        if (filterIndex == 0) filterIndex = 1;
        if (path.empty()) {
            std::string filter = "Raw Data (*" + ext + ")";
            if (!color && !m.gO2Mode) filter += ";;FVD Data (*.fvd)";
            if (svc.gInitFile.empty()) svc.gInitFile = svc.gInitDir;
            if (svc.gInitFile.empty()) svc.gInitFile = svc.gBrowseFolder;
            if (svc.gInitFile.empty()) {
                std::error_code ec;
                svc.gInitFile = std::filesystem::current_path(ec).string();
            }
            const auto chosen = ctx.prompter.openPath("Load raw log data...", svc.gInitFile, filter);
            if (!chosen || chosen->empty()) {
                ui.defaultPointer();
                return kLoadCancelled;
            }
            path = *chosen;
            std::string name, folder;
            core::modTools::SplitPath(path, name, folder);
            svc.gInitFile = folder;
            svc.gBrowseFolder = folder;
            ui.setInitDir(folder);
        }

        const bool fvd =
            !color && path.size() >= 3 && core::asciiUpper(path.substr(path.size() - 3)) == "FVD";
        if (fvd) {
            ui.convertFvd(path);
        } else {
            const PathKind kind = pathKind(path);
            if (kind == PathKind::Missing) {
                ctx.lastError = "the file does not exist";
                ctx.prompter.info("File does not exist:\r\n" + path);
                return kLoadRefused;
            }
            if (kind == PathKind::Other) {
                // A folder, FIFO or device: never opened.
                ctx.lastError = "not a regular file";
                ctx.prompter.info("The log cannot be opened:\r\n" + path + "\r\n" + ctx.lastError);
                ui.defaultPointer();
                return kLoadRefused;
            }
            if (!core::asciiEndsWithNoCase(path, ext)) {
                ctx.prompter.info("Invalid file:\r\n" + path);
                return kLoadRefused;
            }
            ui.busyPointer();
            // The decay fits' threads start while the file is read (once per
            // process; the rest of the open runs on this thread), on a heap
            // readied for finding the text part and for a short log's tables;
            // the read makes more ready once the text part's length is known.
            if (!color && m.gLifetimeOn) core::parallel::startThreads();
            core::table_memory::prepareHeap(openHeapBytes(0) * 2);
            bool read = false;
            try {
                read = readInto(ctx, svc, path, ext, color, quiet);
            } catch (const std::bad_alloc&) {
                // Before the read had its own copy of the log to build: the open log is as it was.
                ctx.lastError = notEnoughMemory(path);
                if (!quiet) ctx.prompter.info("The log cannot be opened:\r\n" + path + "\r\n" + ctx.lastError);
            }
            if (!read) {
                ui.defaultPointer();
                return kLoadRefused;
            }
            if (!color) ui.FileBrowser_ShowFile(path);
            ui.ExtraPlot_Reset();
            guarded(ctx, "The log was read but could not be reprocessed:", [&] {
                if (color)
                    Reprocess_AllWaves_Color(ctx, svc);
                else
                    Reprocess_AllWaves(ctx, svc);
            });
            if (quiet)
                planFlag = true;
            else if (color)
                ui.LoadPlotFile_Color(planFlag);
            else
                ui.LoadPlotFile_LIF(planFlag);
        }

        guarded(ctx, "The reference waveform could not be processed:", [&] {
            if (color)
                Process_REWave_Color(ctx, svc);
            else
                Process_REWave(ctx, svc);
        });
        ui.Display_AfterLoad();
        if (!color && !m.gO2Mode) ui.Wave_PlotREorBlank(0);
        ui.defaultPointer();

        if (quiet) {
            // The table goes on disk on the sync worker, within its limit, never on this thread.
            std::optional<core::SyncWaitScope> waited;
            if (ctx.syncWorker != nullptr && ctx.syncWait && core::SyncWaitScope::current() == nullptr)
                waited.emplace(*ctx.syncWorker, ctx.syncWait);
            const bool exported = color ? Export_DatTxt_Color(ctx, exportPath)
                                        : Export_DatTxt_LIF(ctx, svc.wave, exportPath);
            if (!exported)
                ctx.prompter.info("The data table could not be written:\r\n" + DatTxtPath(ctx, exportPath, color) +
                                  "\r\n" + ctx.lastError);
        }

        // The replay loop reads the file again until the option is cleared.
        if (!s.checked("AdvOptions", "chkReplay_Loop")) break;
        ui.wait(0);
        if (!s.checked("AdvOptions", "chkReplay_Loop")) break;
    }

    ui.Replay_End();
    s.setChecked("AdvOptions", "chkReplay_InProgress", false);
    return kLoadDone;
}

}  // namespace

// The side files of a log just opened that a power cut left torn (its GPS track, oxygen readings,
// dissipation tests) go on from their last whole line; those being written are left alone.
static int cutBackSideFilesOf(Context& ctx, const std::string& path, int loaded) {
    if (loaded == kLoadDone) SideFiles_CutBack(path, SideFiles_Writing(ctx));
    return loaded;
}

int LoadRawLog(Context& ctx, OpenServices& svc, std::string& path, bool& quiet, std::string& exportPath,
               bool& planFlag) {
    return cutBackSideFilesOf(ctx, path, load(ctx, svc, path, quiet, exportPath, planFlag, false));
}

int LoadRawLog_Color(Context& ctx, OpenServices& svc, std::string& path, bool& quiet, std::string& exportPath,
                     bool& planFlag) {
    return cutBackSideFilesOf(ctx, path, load(ctx, svc, path, quiet, exportPath, planFlag, true));
}

}  // namespace modFileIO
