// The two loaders of stored raw logs: LIF and oxygen logs, and colour logs.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/ini_file.h"
#include "core/parallel.h"
#include "core/point_table.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "core/sync_worker.h"
#include "logfiles/file_watch.h"
#include "logfiles/log_naming.h"
#include "logfiles/log_open.h"
#include "logfiles/reading_progress.h"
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

// The line between a read that runs on a thread of its own and the thread that asked for it. What
// the read needs of the asker's world (the open log to copy, the user's answers, the windows, the
// devices) is run on the asker, one call at a time, while the read waits for it. Without a thread
// of its own (no worker to wake the asker) every call runs where it is made.
struct AskerLine {
    std::mutex m;
    std::condition_variable answered;
    const std::function<void()>* call = nullptr;  // waits to be run on the asker
    std::exception_ptr thrown;                    // what the last call threw there
    bool ended = false;                           // the read has ended
    bool left = false;                            // the asker no longer waits: nothing more runs there
    core::SyncWorker* worker = nullptr;           // wakes the asker (only while it waits: !left)
    std::atomic<long> thread{0};                  // the reading thread's system id, for its progress

    // Runs f on the asker and returns once it has run (what it threw is thrown here). False, f not
    // run, where the asker has stopped waiting for the read.
    // Whether the asker still waits for the read (no thread of its own: always).
    bool waited() {
        if (worker == nullptr) return true;
        std::lock_guard lock(m);
        return !left;
    }
    bool run(const std::function<void()>& f) {
        if (worker == nullptr) {
            f();
            return true;
        }
        std::unique_lock lock(m);
        if (left) return false;
        call = &f;
        thrown = nullptr;
        worker->wakeAsker();
        answered.wait(lock, [&] { return call == nullptr || left; });
        if (call != nullptr) {
            call = nullptr;
            return false;
        }
        if (thrown) std::rethrow_exception(std::exchange(thrown, nullptr));
        return true;
    }
    // On the asker: runs the call that waits, if any; true when there was one.
    bool answer() {
        const std::function<void()>* f = nullptr;
        {
            std::lock_guard lock(m);
            f = call;
        }
        if (f == nullptr) return false;
        std::exception_ptr err;
        try {
            (*f)();
        } catch (...) {
            err = std::current_exception();
        }
        {
            std::lock_guard lock(m);
            thrown = err;
            call = nullptr;
        }
        answered.notify_all();
        return true;
    }
};

// The user's prompter as a read on a thread of its own reaches it: each message and question is
// put on the asking (window) thread, and the read waits for the answer.
class AskerPrompter final : public core::Prompter {
  public:
    AskerPrompter(core::Prompter& user, AskerLine& line) : user_(user), line_(line) {}

    void info(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        line_.run([&] { user_.info(text, title, icon); });
    }
    bool okCancel(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        return ask<bool>([&] { return user_.okCancel(text, title, icon); });
    }
    bool yesNo(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        return ask<bool>([&] { return user_.yesNo(text, title, icon); });
    }
    bool yesNoDefaultNo(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        return ask<bool>([&] { return user_.yesNoDefaultNo(text, title, icon); });
    }
    bool retryCancel(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        return ask<bool>([&] { return user_.retryCancel(text, title, icon); });
    }
    std::optional<std::string> input(const std::string& prompt, const std::string& title,
                                     const std::string& defaultText) override {
        return ask<std::optional<std::string>>([&] { return user_.input(prompt, title, defaultText); });
    }
    std::optional<std::string> openPath(const std::string& title, const std::string& initialPath,
                                        const std::string& filter) override {
        return ask<std::optional<std::string>>([&] { return user_.openPath(title, initialPath, filter); });
    }
    std::vector<std::string> openPaths(const std::string& title, const std::string& initialPath,
                                       const std::string& filter) override {
        return ask<std::vector<std::string>>([&] { return user_.openPaths(title, initialPath, filter); });
    }
    std::optional<std::string> savePath(const std::string& title, const std::string& initialPath,
                                        const std::string& filter) override {
        return ask<std::optional<std::string>>([&] { return user_.savePath(title, initialPath, filter); });
    }
    std::optional<std::string> pickFolder(const std::string& title, const std::string& initialPath) override {
        return ask<std::optional<std::string>>([&] { return user_.pickFolder(title, initialPath); });
    }
    void withdraw() override {
        line_.run([&] { user_.withdraw(); });
    }

  private:
    // The answer, or nothing (false, no path) where the asker no longer waits.
    template <class T, class Ask>
    T ask(Ask&& a) {
        T answer{};
        line_.run([&] { answer = a(); });
        return answer;
    }
    core::Prompter& user_;
    AskerLine& line_;
};

// The program's hooks as a read on a thread of its own reaches them: the windows and the devices
// are asked on the asking thread; the processor calls set up the read's own copy of the processor
// where the hooks are the processor's (the copy is taken over with the log).
class AskerHooks final : public FileIOHooks {
  public:
    AskerHooks(FileIOHooks& user, AskerLine& line, core::cRYN_Waveform* own)
        : user_(user), line_(line), own_(own) {
        if (own_ != nullptr) ownHooks_.emplace(*own_);
    }

    std::int32_t depthMode() override {
        return ask<std::int32_t>([&] { return user_.depthMode(); });
    }
    std::int16_t hdDataStream() override {
        return ask<std::int16_t>([&] { return user_.hdDataStream(); });
    }
    std::int16_t hdStat() override {
        return ask<std::int16_t>([&] { return user_.hdStat(); });
    }
    std::int16_t hdIntMS() override {
        return ask<std::int16_t>([&] { return user_.hdIntMS(); });
    }
    std::int16_t hdAverage() override {
        return ask<std::int16_t>([&] { return user_.hdAverage(); });
    }
    std::int32_t o2ToColor(float oxygen) override {
        return ask<std::int32_t>([&] { return user_.o2ToColor(oxygen); });
    }
    void colorProcessTweak(const std::vector<float>& mid) override {
        line_.run([&] { user_.colorProcessTweak(mid); });
    }
    void colorNudgeZero() override {
        line_.run([&] { user_.colorNudgeZero(); });
    }

    std::array<float, 3> processLoadedRE(std::vector<float>& re, bool o2Mode) override {
        if (ownHooks_) return ownHooks_->processLoadedRE(re, o2Mode);
        return ask<std::array<float, 3>>([&] { return user_.processLoadedRE(re, o2Mode); });
    }
    void processBlank(std::vector<float>& blank) override {
        if (ownHooks_) return ownHooks_->processBlank(blank);
        line_.run([&] { user_.processBlank(blank); });
    }
    bool scatterMin() override {
        if (ownHooks_) return ownHooks_->scatterMin();
        return ask<bool>([&] { return user_.scatterMin(); });
    }
    void setScatterMin(bool on) override {
        if (ownHooks_) return ownHooks_->setScatterMin(on);
        line_.run([&] { user_.setScatterMin(on); });
    }
    void setNormalizeByScatter(bool on) override {
        if (ownHooks_) return ownHooks_->setNormalizeByScatter(on);
        line_.run([&] { user_.setNormalizeByScatter(on); });
    }
    void setIgnore1st(bool on) override {
        if (ownHooks_) return ownHooks_->setIgnore1st(on);
        line_.run([&] { user_.setIgnore1st(on); });
    }
    void setWaveformHD(bool on) override {
        if (ownHooks_) return ownHooks_->setWaveformHD(on);
        line_.run([&] { user_.setWaveformHD(on); });
    }
    void setWaveDeltaX(float seconds) override {
        if (ownHooks_) return ownHooks_->setWaveDeltaX(seconds);
        line_.run([&] { user_.setWaveDeltaX(seconds); });
    }

    void enablePlotREorBlank(int index, bool enabled) override {
        line_.run([&] { user_.enablePlotREorBlank(index, enabled); });
    }
    void showCutoffTimes(const std::array<std::string, 3>& texts) override {
        line_.run([&] { user_.showCutoffTimes(texts); });
    }
    void hdBoardPanelsSet(bool hd) override {
        line_.run([&] { user_.hdBoardPanelsSet(hd); });
    }
    void showPresFlowFrames(bool show, const std::string& caption) override {
        line_.run([&] { user_.showPresFlowFrames(show, caption); });
    }
    void baselineToggle(bool enable, bool on) override {
        line_.run([&] { user_.baselineToggle(enable, on); });
    }
    void busy(bool on) override {
        line_.run([&] { user_.busy(on); });
    }

  private:
    template <class T, class Ask>
    T ask(Ask&& a) {
        T answer{};
        line_.run([&] { answer = a(); });
        return answer;
    }
    FileIOHooks& user_;
    AskerLine& line_;
    core::cRYN_Waveform* own_;
    std::optional<ProcessorHooks> ownHooks_;
};

// One read of a log: what it starts from, taken on the asking thread, and what it comes to. On a
// thread of its own the read touches nothing else (the open log, the windows and the user are
// reached through the line), so a read left to a disk that does not answer may end whenever that
// disk answers, its result dropped.
struct ReadJob {
    ReadJob(Context& ctx, OpenServices& svc)
        : ctx_(ctx), svc_(svc), user(ctx.prompter), hooks(ctx.hooks), line(std::make_shared<AskerLine>()) {}

    // The asker's: reached only through line.run.
    Context& ctx_;
    OpenServices& svc_;
    core::Prompter& user;
    FileIOHooks& hooks;
    std::shared_ptr<AskerLine> line;

    std::string path, ext;
    bool color = false, quiet = false, baselineAutoLoad = false;
    core::Settings settings;
    logfiles::FileWatch::Options watch;
    std::vector<std::string> sideFilesWriting;
    // The tables of the log the last load replaced, the fresh copy is built in (see readOnce); what
    // they are after a refused read goes back to the program.
    core::LogArrays spare;
    // The processor the read sets up for the file (where the program's hooks set it up).
    std::optional<core::cRYN_Waveform> wave;
    bool ownProcessor = false;

    // The outcome.
    bool taken = false;
    bool thrown = false;  // the read ended on what it threw (lastError says what), nothing shown
    std::string lastError;
    std::optional<bool> baselineAutoLoadAfter;
    std::optional<std::int64_t> textEnd;
    core::cRYN_Data data;
    core::Modes modes;
    core::LogArrays arrays;
};

enum class Attempt { Taken, Refused, Changed };

// One attempt at reading the header sections and DATA of the job's file into a fresh copy of the
// log, taken over (by the asker) only when everything could be read and the file stayed as `watch`
// found it meanwhile. Refused: with a message unless quiet, and lastError. Changed: nothing shown.
Attempt readOnce(ReadJob& job, core::Prompter& user, FileIOHooks& hooks, AttemptPrompter& prompter,
                 logfiles::FileWatch& watch) {
    const std::string& path = job.path;
    const std::string& ext = job.ext;
    // Where the text part ends, and a heap readied for what reading it takes.
    std::int64_t firstEnd = 0;
    const std::optional<std::int64_t> textEnd = textEndAmongMarkers(path, firstEnd);
    core::table_memory::prepareHeap(openHeapBytes(textEnd.value_or(firstEnd)));
    // The fresh copy is built in the tables of the log the last load replaced:
    // their memory is mapped already, so neither the copy nor the reshaping
    // below faults in fresh pages. The open log is copied where it lives.
    core::cRYN_Data data;
    core::Modes modes;
    core::LogArrays arrays = std::move(job.spare);
    const bool copied = job.line->run([&] {
        data = job.ctx_.data;
        modes = job.ctx_.modes;
        // Reading the header sets the processor up for the file (its RE, channel
        // boundaries, background, sample interval); a refused file leaves the
        // program's as the open log had it.
        if (job.ownProcessor) job.wave = job.svc_.wave;
        // Everything but the waveform block is copied, so that what the file
        // does not carry (baseline, colour references, slots) stays; the block
        // is read whole from the file into the spare one.
        core::PointTable<float> block = std::move(arrays.gWaveMatrix);
        core::PointTable<float> live = std::move(job.ctx_.arrays.gWaveMatrix);
        try {
            arrays = job.ctx_.arrays;
        } catch (...) {
            job.ctx_.arrays.gWaveMatrix = std::move(live);
            arrays.gWaveMatrix = std::move(block);
            throw;
        }
        job.ctx_.arrays.gWaveMatrix = std::move(live);
        arrays.gWaveMatrix = std::move(block);
    });
    if (!copied) {
        // Nobody waits for this read any more.
        job.spare = std::move(arrays);
        return Attempt::Refused;
    }
    Context fresh(data, arrays, modes, job.settings, prompter, hooks);
    fresh.watch = &watch;
    // A reload asked for by the baseline buttons takes the stored baseline without asking.
    fresh.gBaselineAutoLoad = job.baselineAutoLoad;
    fresh.deferTrailerRepair = true;
    // While the file is read the processor works on the log being read (the
    // header's RE and background are processed against its own modes and tables),
    // with the read's own settings and prompter.
    if (job.wave) {
        job.wave->Bind(modes, arrays);
        job.wave->BindHost(job.settings, user);
    }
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
        if (job.color) {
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
        job.spare = std::move(arrays);
        if (!steady) return Attempt::Changed;
        job.baselineAutoLoadAfter = fresh.gBaselineAutoLoad;
        job.lastError = why.empty() ? "the file cannot be read" : why;
        prompter.release();
        if (!job.quiet && !reported)
            user.info("The log cannot be opened:\r\n" + path + "\r\n" + job.lastError);
        return Attempt::Refused;
    }
    job.baselineAutoLoadAfter = fresh.gBaselineAutoLoad;
    job.data = std::move(data);
    job.modes = modes;
    job.arrays = std::move(arrays);
    job.textEnd = textEnd;
    // Empty, or the warning of a log that was read with damaged values.
    job.lastError = fresh.lastError;
    job.taken = true;
    // A read nobody waits for any more writes nothing: the program has gone on without it.
    if (!job.line->waited()) return Attempt::Taken;
    if (fresh.staleTrailer && watch.unchanged()) {
        // The file is given back first: this program's own write would wait on it.
        watch.end();
        logfiles::rewriteTrailer(path, *fresh.staleTrailer);
    }
    // The side files that a power cut left torn (its GPS track, oxygen readings, dissipation
    // tests) go on from their last whole line; those being written are left alone.
    SideFiles_CutBack(path, job.sideFilesWriting);
    prompter.release();
    return Attempt::Taken;
}

// Reads the job's file into a fresh copy of the log, to be taken over only when
// everything could be read from the file as it stood at one moment. A file
// that another program is writing (holds open for writing and changed a moment
// ago), or changes while it is read (cuts, rewrites, replaces, appends to), is
// read again, a few times at most and a moment apart; then refused. An attempt
// that gave the file back while the user answered a question does not count.
// Not taken (with a message unless quiet, and lastError) when the file cannot
// be read.
void readInto(ReadJob& job) {
    constexpr int kReadAttempts = 3;
    const std::string& path = job.path;
    AskerPrompter asker(job.user, *job.line);
    core::Prompter& user = asker;
    AskerHooks hooks(job.hooks, *job.line, job.ownProcessor ? &*job.wave : nullptr);
    AttemptPrompter::Answers answers;
    bool beingWritten = false;
    for (int attempt = 1;; ++attempt) {
        logfiles::FileWatch watch(job.watch);
        if (!watch.open(path)) {
            job.lastError = logfiles::systemError(errno);
            if (!job.quiet) user.info("The log cannot be opened:\r\n" + path + "\r\n" + job.lastError);
            return;
        }
        beingWritten = watch.busy();
        // A file being written as the read begins is not read at all.
        bool asked = false;
        if (watch.unchanged()) {
            AttemptPrompter prompter(user, answers, watch);
            const Attempt result = readOnce(job, user, hooks, prompter, watch);
            if (result != Attempt::Changed) return;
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
    job.baselineAutoLoadAfter = false;
    if (beingWritten) {
        job.lastError = "the file is held open for writing by another program";
        if (!job.quiet)
            user.info("The log is held open for writing by another program, which has just changed it:\r\n" +
                          path +
                          "\r\nIt has not been opened. Open it again once the other program is done "
                          "with it.",
                      {}, core::MessageIcon::Exclamation);
        return;
    }
    job.lastError = "the file was changed by another program while it was read";
    if (!job.quiet)
        user.info("The log was changed by another program while it was read:\r\n" + path +
                      "\r\nIt has not been opened. Open it again once the other program is done with it.",
                  {}, core::MessageIcon::Exclamation);
}

}  // namespace

// The bytes the system has read for the thread (rchar), which grow with every piece of the log that
// comes in whatever the file system, plus the processor time it has used (the text it parses
// between reads). A thread that waits on a disk that does not answer moves neither.
std::optional<std::uint64_t> readingProgress(long thread) {
    if (thread <= 0) return std::nullopt;
    const std::string task = "/proc/self/task/" + std::to_string(thread);
    std::optional<std::uint64_t> figure;
    if (std::FILE* f = std::fopen((task + "/io").c_str(), "re")) {
        char line[128];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            unsigned long long n = 0;
            if (std::sscanf(line, "rchar: %llu", &n) == 1) {
                figure = n;
                break;
            }
        }
        std::fclose(f);
    }
    if (std::FILE* f = std::fopen((task + "/stat").c_str(), "re")) {
        char text[1024];
        const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[n] = '\0';
        // The fields after the name (which may hold spaces) in brackets: utime and stime are the
        // 12th and 13th of them.
        if (const char* after = std::strrchr(text, ')')) {
            unsigned long long user = 0, system = 0;
            if (std::sscanf(after + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                            &system) == 2)
                figure = figure.value_or(0) + user + system;
        }
    }
    return figure;
}

namespace {

enum class OffRead { Ended, NotAnswering };

// Runs work (a read of the file at path that owns what it touches: the job and the line it shares)
// and returns once it has ended. Where a wait that keeps the windows going is in force on this
// thread (a scope with a waiter, or the context's sync worker and wait), work runs on a thread of
// its own while the waiter keeps this thread's events going; the calls it puts on the line are
// run here meanwhile. A read whose progress has stood still for the sync worker's limit (a question
// on the line does not count) is given up: NotAnswering, the thread left to end on its own.
// Without such a wait (or where no thread can be started) work runs here.
OffRead runRead(Context& ctx, OpenServices& svc, const std::shared_ptr<ReadJob>& job,
                const std::function<void(ReadJob&)>& work) {
    std::optional<core::SyncWaitScope> own;
    core::SyncWaitScope* scope = core::SyncWaitScope::current();
    if (scope == nullptr && ctx.syncWorker != nullptr && ctx.syncWait)
        scope = &own.emplace(*ctx.syncWorker, ctx.syncWait);
    // What the read throws ends it, refused, as it is told where it ran.
    const auto guardedWork = [work](ReadJob& j) {
        try {
            work(j);
        } catch (const std::bad_alloc&) {
            j.taken = false;
            j.thrown = true;
            j.lastError = notEnoughMemory(j.path);
        } catch (const std::exception& e) {
            j.taken = false;
            j.thrown = true;
            j.lastError = e.what();
        }
    };
    if (scope == nullptr || !scope->waits()) {
        guardedWork(*job);
        return OffRead::Ended;
    }
    AskerLine& line = *job->line;
    line.worker = &scope->worker();
    std::thread thread;
    try {
        thread = std::thread([job, guardedWork] {
            const core::DiskWorkMark out;  // the program's end does not wait for a disk that does not answer
            AskerLine& l = *job->line;
            l.thread.store(static_cast<long>(::gettid()), std::memory_order_relaxed);
            guardedWork(*job);
            std::lock_guard lock(l.m);
            l.ended = true;
            if (!l.left) l.worker->wakeAsker();
        });
    } catch (const std::system_error&) {
        line.worker = nullptr;
        guardedWork(*job);  // no thread to be had: the read runs here
        return OffRead::Ended;
    }
    using Clock = std::chrono::steady_clock;
    const std::chrono::milliseconds limit = scope->worker().notAnsweringAfter();
    const auto progress = svc.readProgress ? svc.readProgress : std::function(readingProgress);
    Clock::time_point lastMove = Clock::now();
    Clock::time_point lastLook{};
    std::optional<std::uint64_t> lastFigure;
    // The program counts the wait as one with the loader's tables on its stack (a close waits for it).
    struct Out {
        OpenDisplay& ui;
        explicit Out(OpenDisplay& d) : ui(d) { ui.readingOffThread(true); }
        ~Out() { ui.readingOffThread(false); }
        Out(const Out&) = delete;
        Out& operator=(const Out&) = delete;
    } out(svc.display);
    // Whatever ends the wait here, the read is left to end on its own.
    const auto leave = [&] {
        {
            std::lock_guard lock(line.m);
            line.left = true;
        }
        line.answered.notify_all();
        thread.detach();  // it owns what it touches, and ends whenever its disk answers
    };
    try {
        for (;;) {
            bool quiet = false;
            scope->wait([&] {
                {
                    std::lock_guard lock(line.m);
                    if (line.ended || line.call != nullptr) return true;
                }
                const auto now = Clock::now();
                if (now - lastLook >= std::chrono::milliseconds(50)) {
                    lastLook = now;
                    const auto figure = progress(line.thread.load(std::memory_order_relaxed));
                    if (figure && figure != lastFigure) {
                        if (lastFigure) lastMove = now;
                        lastFigure = figure;
                    }
                }
                quiet = now - lastMove >= limit;
                return quiet;
            });
            if (line.answer()) {
                // While the user answered, the disk was not asked for anything.
                lastMove = Clock::now();
                lastFigure.reset();
                continue;
            }
            std::unique_lock lock(line.m);
            if (line.ended) {
                lock.unlock();
                thread.join();  // everything the read wrote is this thread's from here
                return OffRead::Ended;
            }
            if (quiet) {
                lock.unlock();
                leave();
                return OffRead::NotAnswering;
            }
        }
    } catch (...) {
        if (thread.joinable()) leave();
        throw;
    }
}

// Tells that the disk of path's folder did not answer the read of path within the limit.
void tellNotAnswering(Context& ctx, const std::string& path, bool quiet) {
    std::string name, folder;
    core::modTools::SplitPath(path, name, folder);
    if (folder.empty()) folder = ".";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    ctx.lastError = "the disk of the folder " + folder + " is not answering";
    if (!quiet)
        ctx.prompter.info("The disk of the folder " + folder +
                              " is not answering.\r\nThe log has not been opened:\r\n" + path,
                          {}, core::MessageIcon::Exclamation);
}

// Marks a load's read out on its thread while alive.
struct ReadingFlag {
    explicit ReadingFlag(OpenServices& svc) : svc_(svc) { svc_.reading = true; }
    ~ReadingFlag() { svc_.reading = false; }
    ReadingFlag(const ReadingFlag&) = delete;
    ReadingFlag& operator=(const ReadingFlag&) = delete;
    OpenServices& svc_;
};

// The read of path and what comes of it: Taken (the log is ctx's), Refused (with a message unless
// quiet, and ctx.lastError; the open log as it was).
bool readLog(Context& ctx, OpenServices& svc, const std::string& path, const std::string& ext, bool color,
             bool quiet) {
    auto job = std::make_shared<ReadJob>(ctx, svc);
    job->path = path;
    job->ext = ext;
    job->color = color;
    job->quiet = quiet;
    job->baselineAutoLoad = ctx.gBaselineAutoLoad;
    job->settings.copyValuesOf(ctx.settings);
    job->watch = svc.watch;
    job->sideFilesWriting = SideFiles_Writing(ctx);
    job->spare = std::move(svc.spare);
    if (const auto* processorHooks = dynamic_cast<const ProcessorHooks*>(&ctx.hooks);
        processorHooks != nullptr && &processorHooks->processor() == &svc.wave) {
        job->ownProcessor = true;
        job->wave.emplace(svc.wave);
    }
    OffRead how = OffRead::Ended;
    {
        const ReadingFlag reading(svc);
        how = runRead(ctx, svc, job, [](ReadJob& j) { readInto(j); });
    }
    if (how == OffRead::NotAnswering) {
        tellNotAnswering(ctx, path, quiet);
        return false;
    }
    if (job->baselineAutoLoadAfter) ctx.gBaselineAutoLoad = *job->baselineAutoLoadAfter;
    ctx.lastError = job->lastError;
    if (!job->taken) {
        svc.spare = std::move(job->spare);
        // Before the read had its own copy of the log to build: the open log is as it was.
        if (job->thrown && !quiet)
            ctx.prompter.info("The log cannot be opened:\r\n" + path + "\r\n" + ctx.lastError);
        return false;
    }
    svc.spare = std::move(ctx.arrays);
    ctx.data = std::move(job->data);
    ctx.modes = job->modes;
    ctx.arrays = std::move(job->arrays);
    if (job->ownProcessor) {
        const core::Settings& settings = svc.wave.HostSettings();
        core::Prompter& prompter = svc.wave.HostPrompter();
        svc.wave = *job->wave;
        svc.wave.BindHost(settings, prompter);
    }
    svc.wave.Bind(ctx.modes, ctx.arrays);
    ctx.gLogIni.setPath(path);
    ctx.gLogIni.setTextLength(path, job->textEnd ? static_cast<std::uint64_t>(*job->textEnd) : 0);
    return true;
}

// What stands at path, looked at where the read would run.
std::optional<PathKind> pathKindOf(Context& ctx, OpenServices& svc, const std::string& path, bool quiet) {
    auto job = std::make_shared<ReadJob>(ctx, svc);
    job->path = path;
    auto kind = std::make_shared<std::atomic<PathKind>>(PathKind::Missing);
    OffRead how = OffRead::Ended;
    {
        const ReadingFlag reading(svc);
        how = runRead(ctx, svc, job, [kind](ReadJob& j) { kind->store(pathKind(j.path)); });
    }
    if (how == OffRead::NotAnswering) {
        tellNotAnswering(ctx, path, quiet);
        return std::nullopt;
    }
    return kind->load();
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
    if (svc.reading) {
        // The windows run events while a log is read: a second open asked meanwhile waits for none
        // of it and touches nothing of the load under way.
        ctx.lastError = "another log is being opened";
        ctx.prompter.info("Another log is being opened. This one has not been opened:\r\n" + path +
                              "\r\nOpen it again once the other one is open.",
                          {}, core::MessageIcon::Exclamation);
        return kLoadRefused;
    }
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
            // The side files that a power cut left torn go on from their last whole line.
            SideFiles_CutBack(path, SideFiles_Writing(ctx));
        } else {
            const std::optional<PathKind> looked = pathKindOf(ctx, svc, path, quiet);
            if (!looked) {
                ui.defaultPointer();
                return kLoadRefused;
            }
            const PathKind kind = *looked;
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
                read = readLog(ctx, svc, path, ext, color, quiet);
            } catch (const std::bad_alloc&) {
                // Before the read had its own copy of the log to build: the open log is as it was.
                ctx.lastError = "there is not enough memory to open this log";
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

int LoadRawLog(Context& ctx, OpenServices& svc, std::string& path, bool& quiet, std::string& exportPath,
               bool& planFlag) {
    return load(ctx, svc, path, quiet, exportPath, planFlag, false);
}

int LoadRawLog_Color(Context& ctx, OpenServices& svc, std::string& path, bool& quiet, std::string& exportPath,
                     bool& planFlag) {
    return load(ctx, svc, path, quiet, exportPath, planFlag, true);
}

}  // namespace modFileIO
