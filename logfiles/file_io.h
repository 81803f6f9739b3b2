#pragma once
// modFileIO: the raw log writer and readers, the header sections, the
// catalogue, the stored baseline and the field side files.
//
// The procedures work on the one log of the program: its record (cRYN_Data),
// its arrays (core::LogArrays) and switches (core::Modes), the settings store,
// the prompter and the log-file INI object gLogIni. A Context bundles these;
// the hub owns one and passes it. What the procedures need of higher layers
// (devices, waveform processor, windows) comes through FileIOHooks, which the
// application wires; the defaults do nothing.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/file_writer.h"
#include "core/ini_file.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "logfiles/kept_text_file.h"
#include "logfiles/raw_log_file.h"

namespace modFileIO {

// What the log-file procedures use of the devices, the waveform processor and
// the windows. Every member has a harmless default so tests and headless runs
// need to override only what they look at.
class FileIOHooks {
  public:
    virtual ~FileIOHooks() = default;

    // --- devices (through the hub) ---
    virtual std::int32_t depthMode() { return 0; }                        // cRYN_Depth.DepthMode
    virtual std::int16_t hdDataStream() { return 0; }                     // clsHD.DataStream
    virtual std::int16_t hdStat() { return 0; }                           // clsHD.Stat
    virtual std::int16_t hdIntMS() { return 0; }                          // clsHD.IntMS
    virtual std::int16_t hdAverage() { return 0; }                        // clsHD.Average
    virtual std::int32_t o2ToColor(float /*oxygen*/) { return 0; }        // cRYN_O2.O2toColor
    virtual void colorProcessTweak(const std::vector<float>& /*mid*/) {}  // cRYN_ColorWaveform.Process_Tweak
    virtual void colorNudgeZero() {}                                      // cRYN_ColorWaveform.Nudge_Zero

    // --- waveform processor (cRYN_Waveform) ---
    // The RE of a loaded log: in oxygen mode Process_RE only; otherwise AcquireRE
    // set, Process_Cutoffs, Process_RE, AcquireRE cleared. Returns the three
    // channel boundary times (Cutoff_Value 0..2).
    virtual std::array<float, 3> processLoadedRE(std::vector<float>& /*re*/, bool /*o2Mode*/) { return {}; }
    virtual void processBlank(std::vector<float>& /*blank*/) {}
    virtual bool scatterMin() { return scatterMin_; }
    virtual void setScatterMin(bool on) { scatterMin_ = on; }
    virtual void setNormalizeByScatter(bool /*on*/) {}
    virtual void setIgnore1st(bool /*on*/) {}
    virtual void setWaveformHD(bool /*on*/) {}
    virtual void setWaveDeltaX(float /*seconds*/) {}

    // --- windows ---
    // frmWave.cmdPlotREorBlank(index): RE buttons 0 and 2, background buttons 1 and 3.
    virtual void enablePlotREorBlank(int /*index*/, bool /*enabled*/) {}
    // frmTab.txtCutOffTime(0..2) after a LIF load.
    virtual void showCutoffTimes(const std::array<std::string, 3>& /*texts*/) {}
    virtual void hdBoardPanelsSet(bool /*hd*/) {}  // modGUI.HDBoard_Panels_Set
    // frmRate: the pressure and total-flow frames, and the total-flow caption.
    virtual void showPresFlowFrames(bool /*show*/, const std::string& /*totalFlowCaption*/) {}
    virtual void baselineToggle(bool /*enable*/, bool /*on*/) {}  // frmWaveMath.Baseline_Toggle
    virtual void busy(bool /*on*/) {}                             // hourglass pointer

  private:
    bool scatterMin_ = false;
};

// Hooks whose waveform-processor part is the program's cRYN_Waveform.
class ProcessorHooks : public FileIOHooks {
  public:
    explicit ProcessorHooks(core::cRYN_Waveform& wave) : wave_(wave) {}
    std::array<float, 3> processLoadedRE(std::vector<float>& re, bool o2Mode) override;
    void processBlank(std::vector<float>& blank) override;
    bool scatterMin() override { return wave_.ScatterMin(); }
    void setScatterMin(bool on) override { wave_.ScatterMin(on); }
    void setNormalizeByScatter(bool on) override { wave_.NormalizeByScatter(on); }
    void setIgnore1st(bool on) override { wave_.Ignore1st(on); }
    void setWaveformHD(bool on) override { wave_.HD(on); }
    void setWaveDeltaX(float seconds) override { wave_.Wave_DeltaX(seconds); }
    // The processor these calls set up.
    core::cRYN_Waveform& processor() const { return wave_; }

  private:
    core::cRYN_Waveform& wave_;
};

// The module state of modFileIO and what it works on.
// A save whose disk did not answer in time, left to end on its own thread whenever that disk
// answers: what became of it, for the one who asked for another place meanwhile.
struct LeftSave {
    std::mutex m;
    std::string path;  // where it writes the log
    bool done = false;  // it has ended
    bool ok = false;    // and the log is whole at path
    // Set once the log is saved elsewhere: the save, should its disk answer after that, puts
    // nothing at path (its temporary file goes); one that had already put the log there keeps it.
    std::atomic<bool> abandoned{false};
    // Runs on the save's thread, with m held, as it ends (set and cleared under m): it must only
    // wake the thread that waits for it.
    std::function<void()> ended;
};

struct Context {
    Context(core::cRYN_Data& data, core::LogArrays& arrays, core::Modes& modes, core::Settings& settings,
            core::Prompter& prompter, FileIOHooks& hooks);

    core::cRYN_Data& data;
    core::LogArrays& arrays;
    core::Modes& modes;
    core::Settings& settings;
    core::Prompter& prompter;
    FileIOHooks& hooks;
    core::cInifile gLogIni;
    // While a log is read: the watch over its file, handed every stretch of it
    // the readers take (null otherwise).
    logfiles::FileWatch* watch = nullptr;

    // The log-file dialog's remembered filter index of each loader.
    int rawFilterIndex = 1;

    // HD record stream of the log being recorded ("" once the push is over).
    std::string gHDPath;
    logfiles::HdStreamWriter hdStream;
    // The records of the HD stream, kept in memory as well while the log is recorded: the log is
    // written from them, so records the stream could not take (a full disk) are not lost, and
    // the log can be saved in another folder. Valid while hdKeptValid.
    logfiles::HdRecords hdKept;
    bool hdKeptValid = false;
    // The first failed append of the HD stream, with the system's reason ("" while none failed).
    // The stream takes no record after it, so what is on disk stays whole records.
    std::string hdStreamError;
    std::int64_t hdStreamRecords = 0;  // records in the stream on disk
    // A save of HD records that no record stream of this log holds (a recovery's): none is removed.
    bool saveKeepsHdStream = false;
    bool gBaselineAutoLoad = false;

    // Field side files, kept in memory as well while they are written: where the disk does not take
    // every line (full), each is written again whole when it is closed or follows the log to another
    // name. The GPS track, the oxygen readings (".rt.txt") and the dissipation test log.
    KeptTextFile gpsTrack;
    KeptTextFile o2Readings;
    KeptTextFile ppdtLog;
    std::string gPPDTPath;
    core::DateTime gPPDTStart;
    std::vector<float> gPPDTPressure;

    // The worker that puts the streams and side files of a push on disk while they are written, so
    // the window thread never waits for the disk (null: each sync runs where it is asked for).
    // Its results come back on the thread that owns this context.
    core::SyncWorker* syncWorker = nullptr;
    // The writer of the push being recorded: its recovery stream's records and its side files' lines
    // go to their files on it, in order, never on the thread that owns this context (null: they are
    // written where they are asked for). A push gets a writer of its own.
    std::shared_ptr<core::FileWriter> writer;
    // The recovery stream of the push, closed at its loop's end, and the writer that wrote it, until
    // its log is saved: it is marked done and removed on that writer, behind the records it still
    // holds, never on another thread that could remove it before the writer makes it.
    std::string closedTempStream;
    std::shared_ptr<core::FileWriter> closedTempWriter;
    // How the thread that owns this context waits for a sync it cannot go on without (the close of a
    // side file) on syncWorker while its other work goes on (null: that sync runs where it is asked).
    std::function<void(const std::function<bool()>& done)> syncWait;
    // Told, with the system's reason, when a sync of the recovery stream or the HD record stream
    // handed to the worker failed (what it held may not be on disk).
    std::function<void(const std::string& why)> streamSyncFailed;

    // The last failure of a save or load, for callers that list errors per file.
    std::string lastError;
    // Set by a key write that failed while a raw log is written.
    bool writeFailed = false;
    // The last save failed because its disk did not answer (the saver told nothing: the caller asks
    // for another place).
    bool diskNotAnswering = false;
    // The last save left to a disk that did not answer (set with diskNotAnswering; the caller takes it).
    std::shared_ptr<LeftSave> leftSave;
    // The raw log being saved (gLogIni writes its header in memory meanwhile), and its bytes, built
    // whole in memory (header text and data block) before a thread of its own puts them on disk.
    std::string savingTarget;
    std::string savingBytes;
    // The log's data block (the waveforms, or the HD records kept in memory), noted by the DATA
    // writer and appended to savingBytes once the header text is whole: on a thread of its own while
    // a wait keeps the windows going, from arrays that nothing changes meanwhile (the push's loop has
    // stopped). Empty: no block to append.
    std::function<void(std::string& bytes)> savingBlock;
    // The thread that built the last save's bytes: the saver's own where no wait was in force.
    std::thread::id savingBuiltOn;
    // Set by the loader: a stale trailer that the DATA readers find is noted
    // in staleTrailer and mended once the log is taken over, so that reading
    // the file writes nothing to it.
    bool deferTrailerRepair = false;
    std::optional<logfiles::OrdinaryBlock> staleTrailer;

    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

// --- Raw log writer ---
// The general text of a number with "." as the decimal sign.
std::string NumToText(float value);
std::string NumToText(double value);
std::string NumToText(std::string_view text);

// s less its last n bytes, "" when it is shorter. Side files of a log are named
// from its path less the last 7 characters ("raw.bin") and their own ending.
std::string DropTail(const std::string& s, size_t n);

// The largest text file an extra plot or a pressure and flow side file may be.
inline constexpr std::size_t kMaxPlotTextBytes = std::size_t{16} << 20;

// Opens path for reading without waiting (a FIFO or device never holds the
// caller up) and only when it is a regular file. The descriptor, which the
// caller closes, or -1 with error saying why; size receives the file's size.
int OpenRegularFileForReading(const std::string& path, std::uint64_t& size, std::string& error);

// Reads the whole of a regular file of at most maxBytes into bytes. The file
// is opened without waiting (a FIFO or device never holds the reader up) and
// refused unless it is a regular file; with refuseLocked, also when another
// process holds a lock on it. Nothing beyond the size it had when opened is
// read. False, with error saying why and bytes untouched, otherwise.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& error,
                     bool refuseLocked = false);

// The extensions of the three kinds of raw log.
inline constexpr const char* kLifExt = ".lif.raw.bin";
inline constexpr const char* kO2Ext = ".o2.raw.bin";
inline constexpr const char* kColorExt = ".clr.raw.bin";

// The raw-log file dialog of the current mode.
struct RawFileDialog {
    std::string extension;   // ".lif.raw.bin", ".clr.raw.bin", ".o2.raw.bin"
    std::string defaultExt;  // "*" + extension
    std::string filter;      // "Raw Data (*<extension>)"
    int filterIndex = 1;
};
RawFileDialog SetupRawFileDialog(const Context& ctx);

// Write a LIF or oxygen (colour) raw log: the extension is appended when
// missing and `path` receives the result. The file is written under a
// temporary name and renamed over the target when complete; the recovery
// stream and the HD record stream are removed only then. False on failure,
// with a message shown and ctx.lastError set; the old file is kept.
bool SaveRaw_LIF(Context& ctx, std::string& path);
// Names the log record's file: File_FullPath = path, File_Title its file name and File_Title_NoExt
// that name less ext (the raw log's extension, e.g. ".lif.raw.bin").
void SetLogPath(Context& ctx, const std::string& path, const std::string& ext);

// Removes what an interrupted save of our own left in a folder, each by its exact pattern:
// "<log>.part" of a raw log ("<title>_Recovered.lif.raw.bin.part" of a recovery among them) or
// of its data-table export ("<title>.lif.dat.txt.part"), and the INI writer's hidden temporary
// files of those names (".<name>.tmp<pid>_<n>") whose process has ended. A leftover goes only
// while the log it belongs to is complete in the folder or its recovery stream is kept, so it
// is never the last copy of a point, and only once its writer is gone: a ".part" a save still
// writes (locked, or named by its writer: core::modTools::RemoveIfWriterGone) stays, whichever
// thread or program writes it. Returns the paths removed. Runs at every raw log save (in
// the log's folder) and at start (in the data folder).
std::vector<std::string> RemoveSaveLeftovers(const std::string& folder);
// A log saved whole at savedPath, away from its first name: removes the files of its push that
// were kept beside the first name (its recovery stream, the GPS track copied away, ...). Those its
// folder will not let go (turned read-only, say) are named in the message returned, with the
// folder and the reason, so that a recovery file left there is not taken for an interrupted push;
// "" when every one went.
std::string RemoveLeftBehind(const std::string& savedPath, const std::vector<std::string>& paths);
// A log saved whole at savedPath, away from firstPath whose disk did not answer: a note in the
// data root says where it went, for the recovery stream (streamId) the first folder may still hold
// once its disk answers, even after this program has ended. False (error says why) when the note
// could not be written.
bool NoteSavedElsewhere(const std::string& firstPath, std::uint32_t streamId, const std::string& savedPath,
                        std::string& error);
// The note goes: the stream it is about is gone.
void ForgetSavedElsewhere(const std::string& firstPath, std::uint32_t streamId);
// A recovery stream found at streamPath where a new one is to be made: one marked done (its log is
// saved), or one whose log a note says was saved whole elsewhere (and is there), is no interrupted
// push: it is marked done and removed, with the "<log>.part" a save left beside it and the note.
// True when it went; false when it is to be kept (nothing was touched). No link is followed.
bool DropStreamOfSavedLog(const std::string& streamPath);
// The same for the HD record stream at streamPath of a log saved whole at savedPath while the
// stream's disk did not answer: a note of its own in the data root (the stream has no number; it
// is named by its path).
bool NoteHdSavedElsewhere(const std::string& streamPath, const std::string& savedPath, std::string& error);
void ForgetHdSavedElsewhere(const std::string& streamPath);
// An HD record stream found at streamPath where a new one is to be made, whose log a note says was
// saved whole elsewhere: it goes (with the "<log>.part" a save left beside it, and the note) only
// when the saved log is there and holds every whole record of the stream, under the same header
// word. True when it went; false when it is to be kept (nothing was touched): no note, another
// push's records, a saved log gone, changed or unreadable. No link is followed.
bool DropHdStreamOfSavedLog(const std::string& streamPath);
// That message: the saved log, the folder of the files that stayed, why, and their names.
std::string LeftBehindMessage(const std::string& savedPath, const std::string& folder,
                              const std::string& reason, const std::vector<std::string>& names);
bool SaveRaw_Color(Context& ctx, std::string& path);
// The DATA sections into the file gLogIni names, then the block (and trailer).
bool WriteSection_DATA(Context& ctx);
bool WriteSection_DATA_Color(Context& ctx);

// HD record stream of the log being recorded.
// Open also starts the records kept in memory. With the push's writer the stream is made there
// while the windows are kept going (syncWait on syncWorker); a disk that does not answer within the
// writer's limit fails the open with the operator told, as any other failure. PutRecord keeps the
// latest records in memory
// and appends them to the stream (false when the stream could not take them: hdStreamError; or,
// once, with lastError and the stream going on, when its folder could not be put on disk).
// A stream (and the ".part" of its cut end) of an earlier, interrupted push of the name is moved
// aside where Temp File Recovery takes it, and the operator told (interruptedHdStreamMessage).
bool HDStream_Open(Context& ctx);
// The notice of an earlier push's HD record file moved aside to keptAs (one path a line).
std::string interruptedHdStreamMessage(const std::string& keptAs);
bool HDStream_PutRecord(Context& ctx);
// Milliseconds until the records appended are due on disk (0: now), -1 when none waits; Sync puts
// them there now (false, with hdStreamError, when the system could not: the stream stops as at a
// failed append).
std::int64_t HDStream_SyncDueInMs(const Context& ctx);
bool HDStream_Sync(Context& ctx);
void HDStream_Close(Context& ctx);
// Closes the stream of a push given up before it recorded anything and removes its file, waiting
// for no disk (with the push's writer, both are the writer's).
void HDStream_Discard(Context& ctx);
// Forgets the records kept in memory and the stream's name (once the log is written or given up).
// Until then a save in HD mode takes its records from that stream, whatever name the log is saved
// under, and removes it only once the log holding them is on disk.
void HDStream_Forget(Context& ctx);
// The HD stream's path for a raw log: the trailing "bin" replaced by "hd".
std::string HDStreamPath(const std::string& rawPath);

// --- Header sections ---
void WriteSection_INFO(Context& ctx);
void WriteSection_STATS(Context& ctx);
void WriteSection_STATS_Color(Context& ctx);
void WriteSection_GPS(Context& ctx);
void WriteSection_DATA_INFO(Context& ctx);
void WriteSection_DATA_INFO_Color(Context& ctx);
void ReadSection_INFO(Context& ctx);
void ReadSection_STATS(Context& ctx);
void ReadSection_STATS_Color(Context& ctx);
void ReadSection_GPS(Context& ctx);
// Header counts a raw log can have. "Data_Cols" is the upper column index:
// 3 in standard, colour and oxygen logs and 6 in Dravlin logs, one more with
// conductivity. "Wave_Points" is bounded by the largest curve the scope link
// accepts (16 MiB of 2-byte samples). An HD-board log takes its points from
// its record stream, at most kMaxHdRecords records.
inline constexpr std::int32_t kMinDataCols = 3;
inline constexpr std::int32_t kMinDataColsDravlin = 6;
inline constexpr std::int32_t kMaxDataCols = 7;
inline constexpr std::int32_t kMaxWavePoints = 8 * 1024 * 1024 - 1;
inline constexpr std::int64_t kMaxHdRecords = 1000000;

// False when the counts or the sample interval cannot be read, or are counts
// no log has (above): the log is unreadable and nothing has been sized from them.
bool ReadSection_DATA_INFO(Context& ctx);
bool ReadSection_DATA_INFO_Color(Context& ctx);

// --- DATA section readers ---
// False when the waveform block cannot be located or read: a message is shown
// (unless the load is quiet), ctx.lastError says why and neither the file nor
// the log arrays have been changed.
bool ReadSection_DATA(Context& ctx);
bool ReadSection_DATA_Color(Context& ctx);
// Rebuilds the point table from HD records (already read and checked).
void Load_AppendedStream(Context& ctx, const logfiles::HdRecords& records,
                         const std::vector<float>* rateList);
void Load_AppendedStream_FillColumn(Context& ctx, const std::vector<float>& list, std::int32_t column);
// The blow colour of a count per inch (per cm when metric).
std::int32_t BlowColor(float blows, bool metric);
// Baseline correction: the mean of samples 2..25 (2..the last of a shorter
// waveform) taken off every sample. Fewer than 3 samples stay as they are.
void SubtractEarlyMean(std::span<float> wave);

// --- Log catalogue ---
// <data root>/log/<unit>_<YYYY_MM>.lif.log (.clr.log); the unit name is cleaned
// so that it cannot name another folder.
std::string LogCatalogPath(const std::string& unitName, const core::DateTime& now, bool color);
void WriteLogCatalog_LIF(Context& ctx);
void WriteLogCatalog_Color(Context& ctx);

// The data root's own folders: ini, images, ref, log (the catalogues), help and example data.
inline constexpr const char* kDataFolders[] = {"ini", "images", "ref", "log", "help", "example data"};
// Creates those of them that are missing (the root as well); returns one line per folder that
// could not be made, its path and the system's reason.
std::vector<std::string> CreateDataFolders(const std::string& dataRoot);

// --- Stored baseline (section DATA_INFO, key BASELINE) ---
// An empty path means the file gLogIni names. Save and Delete: false, with ctx.lastError saying why,
// when the file could not be written (the raw log writer finds that out from the whole header's write).
bool Baseline_Save(Context& ctx, const std::string& path);
bool Baseline_Exists(Context& ctx, const std::string& path);
void Baseline_Load(Context& ctx, const std::string& path);
bool Baseline_Delete(Context& ctx, const std::string& path);

// --- Field side files ---
bool GpsTxt_Open(Context& ctx);
void GpsTxt_AppendLine(Context& ctx, float depth, float signal, float latitudeDec, float longitudeDec);
// Closes the track; when lines the disk could not take cannot be written now either, says so
// (empty when the file is whole).
std::string GpsTxt_Close(Context& ctx);
// The side files this program is writing now (the paths of those open).
std::vector<std::string> SideFiles_Writing(const Context& ctx);
// The side files of the push of the log at logPath (its GPS track, its oxygen readings and its
// dissipation tests) that a cut left with a torn end are cut back to their last whole line; those
// in writing (SideFiles_Writing, taken on the thread that writes them) are left alone. Touches no
// state of the program: it may run on any thread. Gives the files cut.
std::vector<std::string> SideFiles_CutBack(const std::string& logPath,
                                           const std::vector<std::string>& writing);
// The side files of the log recorded at logPath (its GPS track, its oxygen readings) follow it to
// newLogPath: each is written whole under the new name, and only then is the old one removed. What
// could not follow stays where it was; the text says so ("" when everything followed).
std::string SideFiles_Follow(Context& ctx, const std::string& logPath, const std::string& newLogPath);
// One line of the oxygen readings beside the log being recorded (File_FullPath + ".rt.txt"); the
// file of an earlier log of that path is continued. False when the file lacks the line (a full disk):
// O2RealTimeText_Why() says why, the line is kept and written at the close.
bool AppendO2RealTimeText(Context& ctx, std::int32_t counter, float oxygen, float amplitude, float phase);
std::string O2RealTimeText_Why(const Context& ctx);
// Ends the readings of the push; says which file lacks readings and why ("" when it is whole).
std::string O2RealTimeText_Close(Context& ctx);
float TotalFlow_FromTable(Context& ctx, std::int16_t row, std::int32_t lastPoint);
float TotalFlow_FromExtraPlot(Context& ctx, std::int16_t column);
// currentDepthText: the current-depth read-out as it stands. False when the file cannot be created
// (PPDT_Why() says why). writer: where the test file is made, written and closed (the push's writer
// while a push runs, else one kept for the test; null: the calling thread). Its making is waited for
// (with the context's wait where it has one) until its disk has been quiet for the writer's limit: a
// disk that does not answer then holds the lines in memory, and the close tells it.
bool PPDT_OpenLog(Context& ctx, const std::string& currentDepthText,
                  std::shared_ptr<core::FileWriter> writer = nullptr);
// False when the file lacks the line (PPDT_Why() says why): it is kept and written at the close.
bool PPDT_AppendLine(Context& ctx, std::int32_t seconds, float pressure);
std::string PPDT_Why(const Context& ctx);
// "" when the test file is whole, otherwise a message naming the file and why it is not.
std::string PPDT_CloseLog(Context& ctx);

// Declares the option-window controls that these procedures read, with their
// design defaults, where their windows have not declared them yet.
void declareFileIOControls(core::Settings& settings);

// The pressure and flow table beside the raw log: File_Title_NoExt followed by ".PresFlow.txt"
// in the raw log's folder (of the log being saved, else File_FullPath's), written by the raw log writer
// when the log carries pressure and flow, a header line and one line per point 0..DataPoints (depth, time,
// upstream and downstream pressure, flow, each "#0.000", TAB-separated, CR LF). The table is
// first trimmed (or filled with zeros) to the log's points, so the DATA section written next
// takes the same lists. The file is written whole under a temporary name; on failure error
// (when given) says why and the raw log is not affected.
bool Export_PresFlowTxt(Context& ctx, std::string* error = nullptr);
// The text of that table (the table itself is fitted to the log's points).
std::string PresFlowTxtText(Context& ctx);
// Where that table goes for the raw log at rawPath ("" : File_FullPath).
std::string PresFlowTxtPath(const Context& ctx, const std::string& rawPath);

}  // namespace modFileIO
