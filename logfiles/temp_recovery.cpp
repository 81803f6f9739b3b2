// The recovery of an interrupted push from its recovery stream.
#include "logfiles/temp_recovery.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/ascii_text.h"
#include "core/color_waveform.h"
#include "core/file_system.h"
#include "core/number_text.h"
#include "core/sync_worker.h"
#include "logfiles/log_ini.h"
#include "logfiles/log_naming.h"
#include "logfiles/log_open.h"
#include "logfiles/raw_log_file.h"
#include "logfiles/reader_messages.h"

namespace modFileIO {

namespace {

constexpr std::string_view kLifStreamTail = ".lif.raw.bin.temp";
constexpr std::string_view kColorStreamTail = ".clr.raw.bin.temp";
constexpr std::string_view kHdStreamTail = ".lif.raw.hd";
constexpr const char* kTwoPushesQuestion =
    "The recovery stream holds the records of more than one push (a power cut left an earlier stream's bytes "
    "in it), and which are this push's cannot be told from the stream";

class BusyPointer {
  public:
    explicit BusyPointer(FileIOHooks& hooks) : hooks_(hooks) { hooks_.busy(true); }
    ~BusyPointer() { hooks_.busy(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

  private:
    FileIOHooks& hooks_;
};

// The maximum signal of the log's points (the first of equal ones; 0 when none is above 0), its
// depth and the depth of the last point, into the record's statistics.
void storeMaxima(Context& ctx) {
    auto& a = ctx.arrays;
    auto& d = ctx.data;
    const std::int32_t last = std::min(d.DataPoints(), a.gDataTable.pointCount() - 1);
    float maxSignal = 0.0f, maxDepth = 0.0f;
    for (std::int32_t k = 0; k <= last; ++k) {
        // A signal that is not a number or is infinite was computed from no reference: never a maximum.
        if (std::isfinite(a.gDataTable(core::kColSignal, k)) && a.gDataTable(core::kColSignal, k) > maxSignal) {
            maxSignal = a.gDataTable(core::kColSignal, k);
            maxDepth = a.gDataTable(core::kColDepth, k);
        }
    }
    const float deepest = last >= 0 ? a.gDataTable(core::kColDepth, last) : 0.0f;
    if (d.Metric()) {
        d.Depth_Max_M(deepest);
        d.Signal_MaxDepth_M(maxDepth);
    } else {
        d.Depth_Max_Ft(deepest);
        d.Signal_MaxDepth_Ft(maxDepth);
    }
    d.Signal_MaxValue(maxSignal);
}

// The recovered log's header says that its start and stop times are the complete log's: the
// points of a push that never ended carry no time of day. The note goes first, so a long note of
// the complete log cannot push it out of what is read back.
void noteTimesOfCompleteLog(Context& ctx, const std::string& recoveredFrom, const std::string& completePath) {
    std::string streamName, completeName, folder;
    core::modTools::SplitPath(recoveredFrom, streamName, folder);
    core::modTools::SplitPath(completePath, completeName, folder);
    const std::string note = "Recovered from " + streamName + ". The start and stop times are those of the "
                             "complete log " + completeName + ", not of this push.";
    const std::string before = ctx.data.Note();
    ctx.data.Note(before.empty() ? note : note + "\r\n" + before);
}

}  // namespace

QuietLoader QuietRawLogLoader(Context& ctx, OpenServices& svc) {
    return [&ctx, &svc](const std::string& path) {
        std::string p = path, exportPath;
        bool quiet = true, planFlag = false;
        if (core::asciiEndsWithNoCase(path, kColorExt))
            return LoadRawLog_Color(ctx, svc, p, quiet, exportPath, planFlag);
        return LoadRawLog(ctx, svc, p, quiet, exportPath, planFlag);
    };
}

std::string RecoveryStreamLogExtension(const std::string& streamPath) {
    if (core::asciiEndsWithNoCase(streamPath, kLifStreamTail)) return kLifExt;
    if (core::asciiEndsWithNoCase(streamPath, kColorStreamTail)) return kColorExt;
    if (streamPath.size() > kHdStreamTail.size() && streamPath.ends_with(kHdStreamTail)) return kLifExt;
    return {};
}

// What a run of records left out, from first to last, holds of another push's records and of
// records whose values are not numbers ("" when it holds neither: records not written whole).
static std::string RecoveryGapKinds(std::int64_t first, std::int64_t last,
                                    std::span<const std::int64_t> foreign,
                                    std::span<const std::int64_t> notNumbers) {
    auto within = [&](std::span<const std::int64_t> places) {
        return static_cast<std::int64_t>(std::upper_bound(places.begin(), places.end(), last) -
                                         std::lower_bound(places.begin(), places.end(), first));
    };
    const std::int64_t all = last - first + 1, other = within(foreign), nan = within(notNumbers);
    const std::int64_t torn = all - other - nan;
    if (other == 0 && nan == 0) return {};
    if (other == all) return all == 1 ? ", another push's" : ", all another push's";
    if (nan == all) return all == 1 ? ", its values not numbers" : ", their values not numbers";
    std::vector<std::string> parts;
    if (other > 0) parts.push_back(std::to_string(other) + " another push's");
    if (nan > 0) parts.push_back(std::to_string(nan) + " with values not numbers");
    if (torn > 0) parts.push_back(std::to_string(torn) + " not written whole");
    std::string text = ": ";
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : ", ") + parts[i];
    return text;
}

static std::string RecoveryGapsNotice(std::span<const std::int64_t> kept, std::span<const float> depths,
                                      std::int64_t found, bool metric, std::span<const std::int64_t> foreign,
                                      std::span<const std::int64_t> notNumbers) {
    const std::string unit = metric ? " m" : " ft";
    auto records = [&](std::int64_t first, std::int64_t last) {
        return (first == last ? "record " + std::to_string(first + 1)
                              : "records " + std::to_string(first + 1) + " to " + std::to_string(last + 1)) +
               " of the stream" + RecoveryGapKinds(first, last, foreign, notNumbers);
    };
    auto depth = [&](std::size_t i) { return core::formatGeneral(depths[i]) + unit; };
    std::vector<std::string> gaps;
    std::int64_t next = 0;  // the place after the last record kept
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] > next) {
            gaps.push_back(i == 0 ? "The log has no points before the depth " + depth(i) + " (" +
                                        records(next, kept[i] - 1) + ")."
                                  : "The log has no points between the depths " +
                                        core::formatGeneral(depths[i - 1]) + " and " + depth(i) + " (" +
                                        records(next, kept[i] - 1) + ").");
        }
        next = kept[i] + 1;
    }
    if (!kept.empty() && found > next)
        gaps.push_back("The log has no points after the depth " + depth(kept.size() - 1) + " (" +
                       records(next, found - 1) + ").");
    constexpr std::size_t kListed = 5;
    std::string text;
    for (std::size_t g = 0; g < gaps.size() && g < kListed; ++g) text += (g == 0 ? "" : "\r\n") + gaps[g];
    if (gaps.size() > kListed)
        text += "\r\n... and " + std::to_string(gaps.size() - kListed) + " more places without points.";
    return text;
}

std::string RecoveryStreamNotice(logfiles::TempStreamStart start, std::span<const std::int64_t> kept,
                                 std::span<const float> depths, std::int64_t found, bool metric,
                                 std::span<const std::int64_t> foreign,
                                 std::span<const std::int64_t> notNumbers) {
    std::string notice;
    if (start == logfiles::TempStreamStart::OtherStream)
        notice =
            "The start of the recovery stream holds an earlier stream's bytes (a power cut left them there): only "
            "the records of this push were read, each checked on its own.";
    if (start == logfiles::TempStreamStart::HeaderDamaged)
        notice =
            "The recovery stream's header is damaged: its records were read with the complete log's layout "
            "and each checked on its own.";
    if (start == logfiles::TempStreamStart::HeaderLost)
        notice =
            "The start of the recovery stream did not reach the disk (its header is lost): its records were "
            "read with the complete log's layout and each checked on its own.";
    const auto records = static_cast<std::int64_t>(kept.size());
    const auto other = static_cast<std::int64_t>(foreign.size());
    const auto nan = static_cast<std::int64_t>(notNumbers.size());
    const std::int64_t torn = found - records - other - nan;
    if (found > records && records > 0) {
        // Each kind of record left out, counted apart: not written whole, another push's, not numbers.
        std::vector<std::string> parts;
        const std::string ofAll = " of the " + std::to_string(found) + " records in the recovery stream";
        auto counted = [&](std::int64_t n) {
            return std::to_string(n) + (parts.empty() ? ofAll : std::string());
        };
        if (torn > 0)
            parts.push_back(counted(torn) + (torn == 1 ? " was" : " were") +
                            " not written whole (cut short or lost by a power cut or a crash) and " +
                            (torn == 1 ? "is" : "are") + " left out");
        if (other > 0)
            parts.push_back(
                counted(other) + (other == 1 ? " is" : " are") +
                " another push's (an earlier stream's bytes that a power cut left in this one) and " +
                (other == 1 ? "is" : "are") + " left out");
        if (nan > 0)
            parts.push_back(counted(nan) + (nan == 1 ? " holds" : " hold") +
                            " values that are not numbers and " + (nan == 1 ? "is" : "are") + " left out");
        if (!notice.empty()) notice += "\r\n";
        for (std::size_t i = 0; i < parts.size(); ++i) notice += (i == 0 ? "" : "; ") + parts[i];
        notice += "; the " + std::to_string(records) + " whole points are recovered.";
        notice += "\r\n" + RecoveryGapsNotice(kept, depths, found, metric, foreign, notNumbers);
    }
    return notice;
}

namespace {

// Why a save did not write the recovered log, where its disk did not answer within the program's
// limit (the save is left to that disk and nothing more is asked of it): the operator is told so
// before another folder is asked for. "" for any other failure (the writer told it).
std::string notAnsweringProblem(Context& ctx, const std::string& path) {
    if (!ctx.diskNotAnswering) return {};
    std::string fileName, folder;
    core::modTools::SplitPath(path, fileName, folder);
    return "The disk of the folder " + (folder.empty() ? std::string(".") : folder) +
           " is not answering: the recovered log could not be written there.";
}

// Saves the recovered log at `target` (beside what it was recovered from); where that folder cannot
// take it (read-only, full, a disk that does not answer), asks the operator for another place, as a
// push asks, until it is written (true, target names it) or he cancels: he is then told that `kept`
// (what the log was recovered from, at keptPath) stays as it is.
bool saveWherePlaced(Context& ctx, const PlaceRequest& place, std::string& target, const std::string& kept,
                     const std::string& keptPath, const std::function<bool(std::string&)>& save) {
    for (;;) {
        std::string fileName, folder;
        core::modTools::SplitPath(target, fileName, folder);
        std::string problem = FolderRoomProblem(folder.empty() ? "." : folder, place.need, place.room);
        if (problem.empty()) {
            if (save(target)) return true;  // else the writer said why
            problem = notAnsweringProblem(ctx, target);
        }
        const auto other = AskForPlace(ctx.prompter, place, target, problem);
        if (!other) {
            ctx.lastError = "the recovered log was not written";
            ctx.prompter.info("The recovered log was not written. " + kept + " is kept as it is:\r\n" + keptPath, {},
                              core::MessageIcon::Exclamation);
            return false;
        }
        target = *other;
    }
}

// The program's settings as one recovery reads them, apart from the program's own store.
void copySettings(const core::Settings& from, core::Settings& to) {
    for (const std::string& section : from.sections()) {
        for (const core::ControlDecl& decl : from.controls(section)) to.declare(decl);
        for (const auto& [key, value] : from.values(section)) {
            std::string name = key;
            int index = -1;
            const size_t comma = key.rfind(',');
            if (comma != std::string::npos && comma + 1 < key.size() &&
                std::all_of(key.begin() + static_cast<std::ptrdiff_t>(comma) + 1, key.end(),
                            [](char c) { return c >= '0' && c <= '9'; })) {
                index = std::stoi(key.substr(comma + 1));
                name = key.substr(0, comma);
            }
            to.setText(section, name, index, value);
        }
    }
}

// A prompter that tells nothing: the recovery's copy of the processor says what it finds of the
// complete log's RE when the recovered log is opened, not before.
class SilentPrompter : public core::Prompter {
  public:
    void info(const std::string&, const std::string&, core::MessageIcon) override {}
    bool okCancel(const std::string&, const std::string&, core::MessageIcon) override { return false; }
    bool yesNoDefaultNo(const std::string&, const std::string&, core::MessageIcon) override { return false; }
    bool yesNo(const std::string&, const std::string&, core::MessageIcon) override { return false; }
    bool retryCancel(const std::string&, const std::string&, core::MessageIcon) override { return false; }
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> openPath(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::vector<std::string> openPaths(const std::string&, const std::string&, const std::string&) override {
        return {};
    }
    std::optional<std::string> savePath(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> pickFolder(const std::string&, const std::string&) override { return std::nullopt; }
    void withdraw() override {}
};

// What the writer asks of the devices, as they stood when the recovery began. Where the program's
// hooks are its waveform processor's, the readers set up a copy of that processor for the complete
// log, as a load sets up the program's, so the signals of points that were never processed (an HD
// push's records) are computed as the recovered log's load computes them.
class RecoveryHooks : public FileIOHooks {
  public:
    RecoveryHooks(FileIOHooks& program, const core::Modes& modes, core::LogArrays& arrays,
                  const core::Settings& settings)
        : depthMode_(program.depthMode()),
          hdDataStream_(program.hdDataStream()),
          hdStat_(program.hdStat()),
          hdIntMS_(program.hdIntMS()),
          hdAverage_(program.hdAverage()) {
        if (const auto* hooks = dynamic_cast<const ProcessorHooks*>(&program); hooks != nullptr) {
            wave_.emplace(hooks->processor());
            wave_->Bind(modes, arrays);
            wave_->BindHost(settings, silent_);
            own_.emplace(*wave_);
        } else {
            setScatterMin(program.scatterMin());
        }
    }
    RecoveryHooks(const RecoveryHooks&) = delete;
    RecoveryHooks& operator=(const RecoveryHooks&) = delete;

    std::int32_t depthMode() override { return depthMode_; }
    std::int16_t hdDataStream() override { return hdDataStream_; }
    std::int16_t hdStat() override { return hdStat_; }
    std::int16_t hdIntMS() override { return hdIntMS_; }
    std::int16_t hdAverage() override { return hdAverage_; }

    std::array<float, 3> processLoadedRE(std::vector<float>& re, bool o2Mode) override {
        return own_ ? own_->processLoadedRE(re, o2Mode) : std::array<float, 3>{};
    }
    void processBlank(std::vector<float>& blank) override {
        if (own_) own_->processBlank(blank);
    }
    bool scatterMin() override { return own_ ? own_->scatterMin() : FileIOHooks::scatterMin(); }
    void setScatterMin(bool on) override {
        if (own_)
            own_->setScatterMin(on);
        else
            FileIOHooks::setScatterMin(on);
    }
    void setNormalizeByScatter(bool on) override {
        if (own_) own_->setNormalizeByScatter(on);
    }
    void setIgnore1st(bool on) override {
        if (own_) own_->setIgnore1st(on);
    }
    void setWaveformHD(bool on) override {
        if (own_) own_->setWaveformHD(on);
    }
    void setWaveDeltaX(float seconds) override {
        if (own_) own_->setWaveDeltaX(seconds);
    }
    // The RE and background buttons the reader enables: whether the log read holds each.
    void enablePlotREorBlank(int index, bool enabled) override {
        if (index == 0) hasRE = enabled;
        if (index == 1) hasBlank = enabled;
    }

    // The processor set up for the log read; none where the program's hooks hold none.
    core::cRYN_Waveform* processor() { return wave_ ? &*wave_ : nullptr; }
    bool hasRE = false, hasBlank = false;

  private:
    std::int32_t depthMode_;
    std::int16_t hdDataStream_, hdStat_, hdIntMS_, hdAverage_;
    SilentPrompter silent_;
    std::optional<core::cRYN_Waveform> wave_;
    std::optional<ProcessorHooks> own_;
};

// The operator's prompter, each message and question put on the thread that began the recovery.
class CallerPrompter : public core::Prompter {
  public:
    using OnCaller = std::function<void(const std::function<void()>&)>;
    CallerPrompter(core::Prompter& user, OnCaller onCaller) : user_(user), onCaller_(std::move(onCaller)) {}
    void info(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        if (!unsaid_.empty() && text == unsaid_) return;
        run([&] { user_.info(text, title, icon); });
    }
    // A message that is not passed on while set ("" passes every one).
    void leaveUnsaid(std::string text) { unsaid_ = std::move(text); }
    bool okCancel(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        return ask([&] { return user_.okCancel(text, title, icon); });
    }
    bool yesNoDefaultNo(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        return ask([&] { return user_.yesNoDefaultNo(text, title, icon); });
    }
    bool yesNo(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        return ask([&] { return user_.yesNo(text, title, icon); });
    }
    bool retryCancel(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        return ask([&] { return user_.retryCancel(text, title, icon); });
    }
    std::optional<std::string> input(const std::string& prompt, const std::string& title,
                                     const std::string& defaultText) override {
        return ask([&] { return user_.input(prompt, title, defaultText); });
    }
    std::optional<std::string> openPath(const std::string& title, const std::string& initialPath,
                                        const std::string& filter) override {
        return ask([&] { return user_.openPath(title, initialPath, filter); });
    }
    std::vector<std::string> openPaths(const std::string& title, const std::string& initialPath,
                                       const std::string& filter) override {
        return ask([&] { return user_.openPaths(title, initialPath, filter); });
    }
    std::optional<std::string> savePath(const std::string& title, const std::string& initialPath,
                                        const std::string& filter) override {
        return ask([&] { return user_.savePath(title, initialPath, filter); });
    }
    std::optional<std::string> pickFolder(const std::string& title, const std::string& initialPath) override {
        return ask([&] { return user_.pickFolder(title, initialPath); });
    }
    void withdraw() override {
        run([&] { user_.withdraw(); });
    }

  private:
    void run(const std::function<void()>& step) {
        if (onCaller_)
            onCaller_(step);
        else
            step();
    }
    template <class F>
    std::invoke_result_t<F> ask(F&& f) {
        std::invoke_result_t<F> answer{};
        run([&] { answer = f(); });
        return answer;
    }
    core::Prompter& user_;
    OnCaller onCaller_;
    std::string unsaid_;
};

// A recovery's own copy of the log, built and written away from the program's log, which the
// windows go on drawing meanwhile: the program's record, switches and settings as they stood,
// its tables but for the waveform block.
struct RecoveryWork {
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::Settings settings;
    CallerPrompter prompter;
    RecoveryHooks hooks;
    Context ctx{data, arrays, modes, settings, prompter, hooks};
    RecoveryWork(Context& program, CallerPrompter::OnCaller onCaller)
        : data(program.data),
          modes(program.modes),
          prompter(program.prompter, std::move(onCaller)),
          hooks(program.hooks, modes, arrays, settings) {
        core::PointTable<float> block = std::move(program.arrays.gWaveMatrix);
        try {
            arrays = program.arrays;
        } catch (...) {
            program.arrays.gWaveMatrix = std::move(block);
            throw;
        }
        program.arrays.gWaveMatrix = std::move(block);
        copySettings(program.settings, settings);
    }
};

// Reads the complete log's header sections and DATA into the recovery's copy, as a load reads
// them, writing nothing: neither its text export nor a stale trailer is touched. The recovered log
// takes its RE and background as they are: one the complete log lacks, the recovered log lacks
// too (the load of the recovered log says so; reading the complete log here loads nothing), and
// its background is written with it.
bool readCompleteLog(RecoveryWork& w, const std::string& path, bool color) {
    Context& work = w.ctx;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::is_regular_file(status)) {
        work.lastError = std::filesystem::exists(status) ? "not a regular file" : "the file does not exist";
        return false;
    }
    const std::string ext = color ? kColorExt : kLifExt;
    std::string fileName, folder;
    core::modTools::SplitPath(path, fileName, folder);
    auto& d = work.data;
    d.File_FullPath(path);
    d.File_Title(fileName);
    d.File_Title_NoExt(fileName.substr(0, fileName.size() >= ext.size() ? fileName.size() - ext.size() : 0));
    work.gLogIni.setPath(path);
    work.gLogIni.setHeld(true);
    work.deferTrailerRepair = true;
    work.lastError.clear();
    w.hooks.hasRE = w.hooks.hasBlank = false;
    w.prompter.leaveUnsaid(kMissingREMessage);
    bool ok = false;
    try {
        ReadSection_INFO(work);
        if (color) {
            ReadSection_STATS_Color(work);
            ReadSection_GPS(work);
            ok = ReadSection_DATA_INFO_Color(work) && ReadSection_DATA_Color(work);
        } else {
            ReadSection_STATS(work);
            ReadSection_GPS(work);
            ok = ReadSection_DATA_INFO(work) && ReadSection_DATA(work);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
        work.lastError = "there is not enough memory to read it";
    } catch (const std::exception& e) {
        ok = false;
        work.lastError = e.what();
    }
    work.gLogIni.setHeld(false);
    w.prompter.leaveUnsaid({});
    if (!ok && work.lastError.empty()) work.lastError = "the file cannot be read";
    if (ok && !color) {
        if (!w.hooks.hasRE) work.arrays.gREWave.clear();
        work.modes.gBlankStored = w.hooks.hasBlank && !work.arrays.gBlankWave.empty();
    }
    return ok;
}

// The Munsell texts of each recovered spectrum, computed as the recording computes them: the
// program's colour computation on the log's references.
void munsellTexts(RecoveryWork& w, const core::cRYN_ColorWaveform& program) {
    auto& a = w.arrays;
    const std::int32_t points = a.gWaveMatrix.pointCount();
    a.gMunsellTable.assign(3, points);
    if (!program.ready()) return;
    core::cRYN_ColorWaveform colour = program;  // the recovery's own copy: its references are the log's
    colour.setReferences(&a);
    for (std::int32_t k = 0; k < points; ++k) {
        colour.Process_Wave(a.gWaveMatrix.point(k));
        a.gMunsellTable(0, k) = colour.Munsell_Hue();
        a.gMunsellTable(1, k) = colour.Munsell_Value();
        a.gMunsellTable(2, k) = colour.Munsell_Chroma();
    }
}

// What the part of a recovery run away from the caller's thread gives back.
struct RecoveryResult {
    std::string out;     // the recovered log written, "" when none was
    std::string notice;  // what the operator is told of left-out records
};

// Reads the complete log and the stream, rebuilds the log and writes it once.
RecoveryResult rebuild(RecoveryWork& w, const std::string& tempPath, const std::string& completePath, bool color,
                       const core::cRYN_ColorWaveform* colour) {
    Context& ctx = w.ctx;
    RecoveryResult result;
    auto fail = [&](const std::string& why) {
        ctx.lastError = why;
        ctx.prompter.info(why + "\r\nNothing was recovered.", {}, core::MessageIcon::Exclamation);
        return result;
    };
    if (!readCompleteLog(w, completePath, color))
        return fail("The complete log could not be loaded:\r\n" + completePath + "\r\n" + ctx.lastError);
    const std::string ext = color ? kColorExt : kLifExt;

    auto& a = ctx.arrays;
    auto& d = ctx.data;
    const std::int32_t dataSets = d.DataSets();
    const std::int32_t wavePoints = d.WavePoints();
    // A colour log keeps no pressure and flow and does not say whether its push recorded them.
    const bool presFlow = !color && d.PresFlow();
    if (dataSets < 0 || wavePoints < 0)
        return fail("The complete log gives no record layout for the stream:\r\n" + completePath);
    const std::int64_t rowCount = dataSets + 1, waveCount = std::int64_t{wavePoints} + 1;
    const logfiles::TempStreamLayout layout{static_cast<std::uint32_t>(rowCount), presFlow ? 5u : 0u,
                                            static_cast<std::uint32_t>(waveCount)};
    std::vector<logfiles::TempStreamLayout> layouts{layout};
    if (color) layouts.push_back({layout.rowValues, 5u, layout.waveValues});

    // A stream holding more than one group that may be this push's: the operator is shown each
    // (its records and depths) and says which is this push's, if any.
    const std::string unit = d.Metric() ? " m" : " ft";
    const auto groupText = [&](const logfiles::TempStreamGroup& g) {
        return std::to_string(g.records) + " records from " + core::formatGeneral(g.firstDepth) + unit + " to " +
               core::formatGeneral(g.lastDepth) + unit + " (records " + std::to_string(g.firstPlace + 1) + " to " +
               std::to_string(g.lastPlace + 1) + " of the stream)";
    };
    const auto listed = [&](const std::vector<logfiles::TempStreamGroup>& groups) {
        std::string text;
        for (const logfiles::TempStreamGroup& g : groups) text += "\r\n- " + groupText(g);
        return text;
    };
    const logfiles::TempStreamChooser choose = [&](const std::vector<logfiles::TempStreamGroup>& groups) {
        std::optional<std::size_t> pick;
        for (std::size_t i = 0; i < groups.size() && !pick; ++i) {
            if (ctx.prompter.yesNoDefaultNo(std::string(kTwoPushesQuestion) + ":\r\n" + tempPath + listed(groups) +
                                            "\r\nAre the " + groupText(groups[i]) + " this push's points?",
                                            {}, core::MessageIcon::Question))
                pick = i;
        }
        return pick;
    };
    const logfiles::TempStreamRead read =
        logfiles::readTempStream(tempPath, layouts, kMaxRecoveredRecords, choose);
    if (!read.error.empty()) return fail(read.error + ":\r\n" + tempPath + listed(read.groups));
    const std::vector<float>& buffer = read.values;
    const auto recordFloats = static_cast<std::int64_t>(read.layout.values());
    const std::int64_t streamPresFlow = read.layout.presFlowValues;
    std::int64_t records = read.records();
    // Records that were never written whole (a power cut's zeros, a torn end, a lost block), those of
    // another push and those whose values are not numbers are left out, and said, with the depths
    // the log has no points between.
    std::string& notice = result.notice;
    if (records > 0) {
        std::vector<float> depths(static_cast<size_t>(records));
        for (std::int64_t k = 0; k < records; ++k)
            depths[static_cast<size_t>(k)] = buffer[static_cast<size_t>(k * recordFloats)];
        notice = RecoveryStreamNotice(read.start, read.kept, depths, read.found, d.Metric(),
                                      read.foreignPlaces, read.notNumbers);
    }
    if (records == 0) {
        const std::int64_t torn =
            read.dropped - read.foreign - static_cast<std::int64_t>(read.notNumbers.size());
        std::vector<std::string> why;
        auto count = [](std::int64_t n) { return std::to_string(n) + (n == 1 ? " record" : " records"); };
        if (torn > 0) why.push_back(count(torn) + " not written whole");
        if (read.foreign > 0) why.push_back(count(read.foreign) + " of another push");
        if (!read.notNumbers.empty())
            why.push_back(count(static_cast<std::int64_t>(read.notNumbers.size())) +
                          " with values not numbers");
        std::string told;
        for (std::size_t i = 0; i < why.size(); ++i) told += (i == 0 ? " (" : ", ") + why[i];
        if (!told.empty()) told += ")";
        return fail("The recovery stream holds no complete point" + told + ":\r\n" + tempPath);
    }
    const auto r = static_cast<std::int32_t>(records);

    a.gDataTable.assign(static_cast<std::int32_t>(rowCount), r);
    a.gWaveMatrix.assign(static_cast<std::int32_t>(waveCount), r);
    a.gPointCut.assign(static_cast<size_t>(r), false);
    if (presFlow) a.gPresFlowTable.assign(5, r);
    for (std::int32_t k = 0; k < r; ++k) {
        const float* rec = buffer.data() + static_cast<size_t>(k) * static_cast<size_t>(recordFloats);
        std::copy(rec, rec + rowCount, a.gDataTable.point(k).begin());
        rec += rowCount;
        if (presFlow) std::copy(rec, rec + 5, a.gPresFlowTable.point(k).begin());
        rec += streamPresFlow;  // a colour log keeps none
        std::copy(rec, rec + waveCount, a.gWaveMatrix.point(k).begin());
    }
    // Lists of the complete log that follow the point count are padded, so the
    // writer never reads past their end.
    if (!a.gBlowTable.empty() && a.gBlowTable.pointCount() < r) a.gBlowTable.resizePoints(r);
    if (!a.gCounterList.empty() && a.gCounterList.size() < static_cast<size_t>(r)) a.gCounterList.resize(r);
    if (!presFlow && !a.gPresFlowTable.empty() && a.gPresFlowTable.pointCount() < r)
        a.gPresFlowTable.resizePoints(r);
    if (color) {
        // The colour figures of each point are computed again from its spectrum when the log is opened;
        // its Munsell texts, which the log does not keep, from its spectrum now.
        a.gChannelTable.assign(4, r);
        if (colour != nullptr)
            munsellTexts(w, *colour);
        else
            a.gMunsellTable.assign(3, r);
    }

    d.GPS_Clear();
    d.DataPoints(r - 1);
    // The recovered log (and its catalogue entry) carries the maxima of its own points as they
    // were recorded, as the log of a push does.
    storeMaxima(ctx);
    noteTimesOfCompleteLog(ctx, tempPath, completePath);

    const std::string_view tail = color ? kColorStreamTail : kLifStreamTail;
    std::string out = tempPath.substr(0, tempPath.size() - tail.size()) + "_Recovered" + ext;
    auto save = [&](std::string& path) { return color ? SaveRaw_Color(ctx, path) : SaveRaw_LIF(ctx, path); };
    // The recovered log goes beside the stream; when that folder cannot take it (read-only, full),
    // the operator is asked for another place, as a push asks, until it is written or he cancels.
    const PlaceRequest place{"Save the recovered log as...",
                             "Raw Data (*" + ext + ")",
                             ext,
                             "the recovered log",
                             LogSpaceNeeded(dataSets, wavePoints, presFlow, false, records),
                             "The recovered log"};
    // The record names the recovered log from here on, so its save writes the recovered log's
    // catalogue entry, never over the complete log's.
    const bool saved = saveWherePlaced(ctx, place, out, "The recovery stream", tempPath, [&](std::string& path) {
        SetLogPath(ctx, path, ext);
        return save(path);
    });
    if (saved) result.out = out;
    return result;
}

// The text part of a log (its header, up to and with the line "DATA=Binary Appended") that the
// end of a push left in its ".part" before a cut; none where there is no such file or it does not
// hold the text part whole, or is no HD-board log's. One a save still writes is no cut end.
std::optional<std::string> headerOfCutEnd(const std::string& part) {
    const int held = core::modTools::HoldIfWriterGone(part);
    if (held < 0) return std::nullopt;
    struct Release {
        int fd;
        ~Release() { ::close(fd); }
    } release{held};
    logfiles::BinaryFile file(part, logfiles::BinaryFile::Mode::Read);
    if (!file.isOpen()) return std::nullopt;
    const std::optional<std::int64_t> end = logfiles::findTextEnd(file);
    if (!end || *end <= 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(*end), '\0');
    if (!file.readAt(0, text.data(), text.size())) return std::nullopt;
    if (text.find("\r\nWave_Points=3\r\n") == std::string::npos) return std::nullopt;
    return text;
}

// The signal of each point of an HD push, which its record file does not hold: the point's
// waveform (its record's integrators) processed as the push processed it, by the program's
// processor set up with the complete log's RE and background. False, the signals left 0, where
// none can be computed: the log has no RE, the processor is not at hand, or it refuses the
// waveforms.
bool computeHdSignals(RecoveryWork& w) {
    core::cRYN_Waveform* wave = w.hooks.processor();
    auto& a = w.arrays;
    if (wave == nullptr || !w.hooks.hasRE) return false;
    std::vector<float> copy;
    try {
        for (std::int32_t k = 0; k < a.gWaveMatrix.pointCount() && k < a.gDataTable.pointCount(); ++k) {
            const std::span<const float> stored = a.gWaveMatrix.point(k);
            copy.assign(stored.begin(), stored.end());
            wave->Process_Wave(copy);
            a.gDataTable(core::kColSignal, k) = wave->Wave_Signal();
            a.gDataTable(core::kColColor, k) = wave->Wave_Color();
        }
    } catch (const std::out_of_range&) {
        for (std::int32_t k = 0; k < a.gDataTable.pointCount(); ++k) {
            a.gDataTable(core::kColSignal, k) = 0.0f;
            a.gDataTable(core::kColColor, k) = 0.0f;
        }
        return false;
    }
    return true;
}

// Enters a log written as a whole (the header a push's end wrote, and its records) in the log
// catalogue, as the save of a log does: the record filled from the header just written, under
// the log's own name.
void catalogueWrittenLog(Context& ctx, const std::string& path, std::int64_t records) {
    SetLogPath(ctx, path, kLifExt);
    ini::setPath(ctx.gLogIni, path);
    ctx.gLogIni.setHeld(true);
    ReadSection_INFO(ctx);
    ReadSection_STATS(ctx);
    ReadSection_GPS(ctx);
    ReadSection_DATA_INFO(ctx);
    // The loader leaves the maximum signal to the reprocessing; here it is the one the end wrote.
    ini::select(ctx.gLogIni, "STATS");
    ctx.data.Signal_MaxValue(static_cast<float>(core::leadingNumber(ini::get(ctx.gLogIni, "Signal_MaxValue"))));
    ctx.gLogIni.setHeld(false);
    ctx.data.DataPoints(static_cast<std::int32_t>(std::min<std::int64_t>(records, INT32_MAX) - 1));
    ini::setPath(ctx.gLogIni, path);
    WriteLogCatalog_LIF(ctx);
}

// Rebuilds the log of an HD push from its record file (tempPath, "<title>.lif.raw.hd", or the name
// a later push moved it aside to): its records as the board sent them, whole, make the log's HD
// block, and its header is the one the push's end wrote where a cut left it in "<title>.lif.raw.bin.part"
// beside the file, else the complete log's (an HD-board log) with the push's own points. Written
// once as "<title>_Recovered.lif.raw.bin".
RecoveryResult rebuildHd(RecoveryWork& w, const std::string& tempPath, const std::string& completePath) {
    Context& ctx = w.ctx;
    RecoveryResult result;
    auto fail = [&](const std::string& why) {
        ctx.lastError = why;
        ctx.prompter.info(why + "\r\nNothing was recovered.", {}, core::MessageIcon::Exclamation);
        return result;
    };
    const std::string title = tempPath.substr(0, tempPath.size() - kHdStreamTail.size());
    const logfiles::HdRecords all = logfiles::readHdRecords(tempPath, 0);
    using Status = logfiles::HdRecords::Status;
    if (all.status == Status::CannotOpen)
        return fail("The HD record file could not be read (" + logfiles::systemError(errno) + "):\r\n" + tempPath);
    if (all.status == Status::NoHeader || all.status == Status::NoFields)
        return fail("The HD record file has no header word that gives its records' fields:\r\n" + tempPath);
    const logfiles::HdRecords records = logfiles::readHdStream(tempPath);
    if (records.status != Status::Ok) return fail("The HD record file holds no whole record:\r\n" + tempPath);
    if (records.records > kMaxHdRecords)
        return fail("The HD record file holds " + std::to_string(records.records) +
                    " records; an HD-board log holds at most " + std::to_string(kMaxHdRecords) + ":\r\n" +
                    tempPath);
    // What could not be taken: a record cut short at the end, records a power cut left as zeros.
    std::vector<std::string> leftOut;
    std::error_code ec;
    const auto length = static_cast<std::int64_t>(std::filesystem::file_size(tempPath, ec));
    const std::int64_t recordBytes = 4 * static_cast<std::int64_t>(records.fields);
    if (!ec && length > 4 && (length - 4) % recordBytes != 0)
        leftOut.push_back("The last record of the HD record file was not written whole (cut short by a power cut "
                          "or a crash) and is left out.");
    if (const std::int64_t zeros = all.records - records.records; zeros > 0)
        leftOut.push_back(std::to_string(zeros) + (zeros == 1 ? " record" : " records") +
                          " at the end of the HD record file " + (zeros == 1 ? "holds" : "hold") +
                          " nothing but zeros (lost by a power cut) and " + (zeros == 1 ? "is" : "are") +
                          " left out.");

    const std::string out = title + "_Recovered" + std::string(kLifExt);
    const std::string part = title + std::string(kLifExt) + ".part";
    const std::optional<std::string> cutEnd = headerOfCutEnd(part);
    std::function<bool(std::string&)> save;
    std::string bytes;
    if (cutEnd) {
        // The log as the end would have written it: its header, then the records.
        bytes = *cutEnd;
        logfiles::appendHdBlock(bytes, records);
        result.notice = "The log's header (information, RE, background, rates) is the one the push's end wrote "
                        "before it was cut:\r\n" + part;
        save = [&](std::string& path) {
            ctx.diskNotAnswering = false;
            logfiles::AtomicReplace file(path);
            if (file.write(bytes.data(), bytes.size()) && file.commit()) {
                catalogueWrittenLog(ctx, path, records.records);
                return true;
            }
            ctx.lastError = file.error();
            ctx.diskNotAnswering = file.notAnswering();
            file.discard();
            if (!ctx.diskNotAnswering)
                ctx.prompter.info("The log could not be saved:\r\n" + path + "\r\n" + ctx.lastError, {},
                                  core::MessageIcon::Critical);
            return false;
        };
    } else {
        if (!readCompleteLog(w, completePath, false))
            return fail("The complete log could not be loaded:\r\n" + completePath + "\r\n" + ctx.lastError);
        if (!ctx.modes.gHDMode)
            return fail("The complete log is not an HD-board log like the HD record file (its header, RE and "
                        "background cannot go with HD records):\r\n" + completePath);
        // The push's points are its records; its rates were never in the record file.
        Load_AppendedStream(ctx, records, nullptr);
        ctx.hdKept = records;
        ctx.hdKeptValid = true;
        ctx.gHDPath.clear();
        ctx.saveKeepsHdStream = true;
        ctx.data.GPS_Clear();
        computeHdSignals(w);
        storeMaxima(ctx);
        noteTimesOfCompleteLog(ctx, tempPath, completePath);
        result.notice = "The log's header (its start and stop times too), RE and background are the complete "
                        "log's; the push's rates are not in the HD record file, and the recovered log has none (0).";
        save = [&](std::string& path) {
            SetLogPath(ctx, path, kLifExt);
            return SaveRaw_LIF(ctx, path);
        };
    }
    for (const std::string& line : leftOut) result.notice += "\r\n" + line;

    // Beside the record file; where that folder cannot take it, the operator is asked for another place.
    const PlaceRequest place{"Save the recovered log as...", "Raw Data (*" + std::string(kLifExt) + ")",
                             kLifExt, "the recovered log",
                             static_cast<std::uint64_t>(cutEnd ? bytes.size() : 0) +
                                 static_cast<std::uint64_t>(std::max<std::int64_t>(length, 0)) + 65536,
                             "The recovered log"};
    std::string target = out;
    if (saveWherePlaced(ctx, place, target, "The HD record file", tempPath, save)) result.out = target;
    return result;
}

}  // namespace

std::string TempRecovery(Context& ctx, std::string& tempPath, std::string& completePath, const QuietLoader& load,
                         const RecoveryServices& services) {
    auto fail = [&](const std::string& why) {
        ctx.lastError = why;
        ctx.prompter.info(why + "\r\nNothing was recovered.", {}, core::MessageIcon::Exclamation);
        return std::string();
    };
    // The stream's name gives the kind of log it rebuilds; the complete log must be of that kind
    // and the program in its mode (a colour log is opened only in colour mode).
    const std::string ext = RecoveryStreamLogExtension(tempPath);
    if (ext.empty())
        return fail("The file is not a recovery stream (*.lif.raw.bin.temp, *.clr.raw.bin.temp, *.lif.raw.hd):\r\n" +
                    tempPath);
    const bool color = ext == kColorExt;
    const bool hd = tempPath.ends_with(kHdStreamTail);
    if (color != ctx.modes.gColorMode)
        return fail(std::string(color ? "Open the software in color mode prior to recovering this file:\r\n"
                                      : "Open the software in LIF mode prior to recovering this file:\r\n") +
                    tempPath);
    if (!core::asciiEndsWithNoCase(completePath, ext))
        return fail(std::string("The complete log must be a ") + (color ? "color" : "LIF") + " log (*" + ext +
                    ") like the recovery stream:\r\n" + completePath);

    BusyPointer busy(ctx.hooks);
    // The log is rebuilt and written in a copy of its own, away from the caller's thread when the
    // caller gives a thread; the program's log changes only when the recovered one is opened.
    RecoveryResult result;
    std::string workError;  // an error that ended the job (told here, on the caller's thread)
    try {
        RecoveryWork work(ctx, services.onCaller);
        // The program's colour computation is copied here, on the caller's thread, which may use it
        // meanwhile.
        std::optional<core::cRYN_ColorWaveform> colour;
        if (color && services.colour != nullptr) colour = *services.colour;
        const std::string temp = tempPath, complete = completePath;
        const std::vector<std::string> writing = SideFiles_Writing(ctx);
        core::SyncWorker* const worker = ctx.syncWorker;
        const std::function<void()> job = [&] {
            // Away from the caller's thread, the save waits for its disk as the program's saves do:
            // until the disk has been quiet for the program's limit, then it is told as not answering
            // and another folder is asked for (the save is left to that disk).
            std::optional<core::SyncWaitScope> waited;
            if (services.run && worker != nullptr && core::SyncWaitScope::current() == nullptr)
                waited.emplace(*worker, [](const std::function<bool()>& done) {
                    while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                });
            try {
                result = hd ? rebuildHd(work, temp, complete)
                            : rebuild(work, temp, complete, color, colour ? &*colour : nullptr);
            } catch (const std::bad_alloc&) {
                workError = "there is not enough memory for the recovered log";
            } catch (const std::exception& e) {
                workError = e.what();
            } catch (...) {
                workError = "an unknown error";
            }
            // The side files of the push that a cut left torn go on from their last whole line,
            // whether or not its points could be recovered.
            try {
                SideFiles_CutBack(hd ? temp.substr(0, temp.size() - kHdStreamTail.size()) + std::string(kLifExt)
                                     : temp.substr(0, temp.size() - std::string_view(".temp").size()),
                                  writing);
            } catch (...) {
                // what cannot be cut back is left as it is, and found again when the log is next opened
            }
        };
        if (services.run)
            services.run(job);
        else
            job();
        if (result.out.empty() && workError.empty()) {
            // rebuild told the operator why
            ctx.lastError = work.ctx.lastError.empty() ? "nothing was recovered" : work.ctx.lastError;
            return {};
        }
        // The Munsell texts stay with the program's tables, which the loader keeps (the raw log holds none).
        if (workError.empty() && color) ctx.arrays.gMunsellTable = std::move(work.arrays.gMunsellTable);
    } catch (const std::bad_alloc&) {
        workError = "there is not enough memory for the recovered log";
    } catch (const std::exception& e) {
        workError = e.what();
    }
    if (!workError.empty()) {
        // The operator reads why the recovery stopped; the stream is kept as it is.
        return fail("The recovery stopped with an error (" + workError + "):\r\n" + tempPath);
    }
    const std::string out = result.out;
    if (load(out) != 1) {
        ctx.lastError = "the recovered log could not be opened";
        ctx.prompter.info("The recovered log was written but could not be opened:\r\n" + out, {},
                          core::MessageIcon::Exclamation);
        return out;
    }
    if (!result.notice.empty()) {
        ctx.lastError = result.notice;
        ctx.prompter.info(result.notice + "\r\n" + out, {}, core::MessageIcon::Exclamation);
    }
    return out;
}

}  // namespace modFileIO
