#pragma once
// Opening a stored log: the two loaders, the reprocessing of every stored
// waveform (fluorescence and colour), the interval averages and the text
// exports of the data table.
//
// The loaders read a file into a fresh record and fresh arrays and take them
// over only when the file has been read in full, so a file that cannot be
// read leaves the log that was open before as it was. What these procedures
// need of the windows, the event loop, the decay fits and the colour
// processor comes through OpenServices, which the application wires.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/decay_fit_services.h"
#include "logfiles/file_io.h"
#include "logfiles/file_watch.h"
#include "logfiles/raw_log_file.h"

namespace core {
class cRYN_Waveform;
}

namespace modFileIO {

// The windows and the event loop, as the loaders and the reprocessing drive
// them. Every member is the program's to bind (a binding that leaves one out does
// not compile); tests start from a quiet double.
class OpenDisplay {
public:
    virtual ~OpenDisplay() = default;

    // Lets pending events run for about ms milliseconds without blocking the
    // event loop (0: just the pending events). Replay and pause wait here.
    virtual void wait(std::int32_t /*ms*/) = 0;
    // A log's read is out on a thread of its own (true) and the loader waits for it with the events
    // running, until false: the loader's tables are on its stack meanwhile, as in wait().
    virtual void readingOffThread(bool /*out*/) = 0;

    // --- log and waveform windows ---
    virtual void Log_PlotAll() = 0;
    virtual void Wave_Plot(bool /*flag*/) = 0;
    virtual void Readout_Depth(float /*depth*/) = 0;
    virtual void Readout_Signal(float /*signal*/) = 0;
    virtual void SecondaryPlots_Init() = 0;
    virtual void Display_AfterLoad() = 0;
    virtual void Wave_PlotREorBlank(int /*index*/) = 0;
    virtual void Callouts_Clear(int /*mode*/) = 0;
    virtual void Crosshair_HideAll() = 0;
    virtual void FileBrowser_ShowFile(const std::string& /*path*/) = 0;
    virtual void defaultPointer() = 0;
    virtual void busyPointer() = 0;

    // --- progress window (frmProgress) ---
    virtual void progressShow() = 0;
    virtual void progressInfo(const std::string& /*caption*/) = 0;
    virtual void progressText(const std::string& /*caption*/) = 0;
    virtual void progressHide() = 0;

    // --- replay window and options ---
    virtual void replayShow() = 0;
    virtual void Replay_End() = 0;

    // --- neighbours of the loaders ---
    // The options file's [RYN] InitDir.
    virtual void setInitDir(const std::string& /*folder*/) = 0;
    // The old-generation converter: fills the record and arrays from an ".fvd" log.
    virtual void convertFvd(const std::string& /*path*/) = 0;
    // The plot-scheme files of LIF and colour logs.
    virtual void LoadPlotFile_LIF(bool& /*planFlag*/) = 0;
    virtual void LoadPlotFile_Color(bool& /*planFlag*/) = 0;
    // Empties the extra-plot slots.
    virtual void ExtraPlot_Reset() = 0;
};

// The spectrometer's processor (cRYN_ColorWaveform) as the colour reprocessing uses it.
class ColorProcessor {
public:
    virtual ~ColorProcessor() = default;
    virtual void Process_Wave(std::span<float> wave, std::int32_t mode) = 0;
    virtual std::int32_t RGB_Color() const = 0;
    virtual float XYZ_x() const = 0;
    virtual float XYZ_y() const = 0;
    virtual float XYZ_z() const = 0;
};

// What opening a log uses beyond the Context.
struct OpenServices {
    OpenServices(core::cRYN_Waveform& wave_, OpenDisplay& display_) : wave(wave_), display(display_) {}

    core::cRYN_Waveform& wave;                      // the program's waveform processor, the one the hooks set up
    OpenDisplay& display;                           // windows and event loop
    core::DecayFitService* fits = nullptr;          // decay fits; required while gLifetimeOn
    core::PointClassifier* classifier = nullptr;    // classification chart; optional
    ColorProcessor* color = nullptr;                // required for colour logs

    // Folders of the open dialog, kept for the program's run.
    std::string gInitFile;
    std::string gInitDir;
    std::string gBrowseFolder;
    int lifFilterIndex = 0;
    int colorFilterIndex = 0;

    // The tables of the log replaced by the last load (its waveform block
    // above all), kept so that the next load builds its copy in memory that is
    // already mapped. Their contents mean nothing.
    core::LogArrays spare;

    // Folder of the waveform text export, remembered for the program's run.
    std::string waveTextFolder;

    // How a load watches the file for other programs' changes while it reads.
    logfiles::FileWatch::Options watch;

    // Set while a load's read of its file is out on a thread of its own (the windows run events
    // meanwhile): another load asked then is refused.
    bool reading = false;
    // How far the thread that reads a log (its system thread id) has got: a figure that grows while
    // its disk gives it data, nothing where it cannot be known. Unset: the bytes the system has
    // read for that thread (its rchar).
    std::function<std::optional<std::uint64_t>(long thread)> readProgress;
};

// Results of the loaders.
inline constexpr int kLoadRefused = 0;
inline constexpr int kLoadDone = 1;
inline constexpr int kLoadCancelled = 2;

// Loads a LIF or oxygen raw log (path empty: the open dialog asks for one and
// path receives the choice). A quiet load shows no corruption message, skips
// the plot-scheme file, sets planFlag and writes the text export to
// exportPath (empty: beside the log). A file that cannot be read gives 0 with
// a message that says why (also in ctx.lastError); the log open before is kept.
// After a load ctx.lastError is empty, or warns of DATA values that could not
// be read and were set to 0 (the message a quiet load does not show).
int LoadRawLog(Context& ctx, OpenServices& svc, std::string& path, bool& quiet, std::string& exportPath,
               bool& planFlag);
int LoadRawLog_Color(Context& ctx, OpenServices& svc, std::string& path, bool& quiet, std::string& exportPath,
                     bool& planFlag);

// Runs every stored waveform of the log through the processor with the
// current settings and rewrites the derived columns; replays when asked.
// Throws std::runtime_error when the decay table file cannot be written.
void Reprocess_AllWaves(Context& ctx, OpenServices& svc);
void Process_REWave(Context& ctx, OpenServices& svc);
void DV_ColorScale(Context& ctx);
// The zero-padded counter pattern of the progress caption for upper index n.
std::string ProgressPattern(std::int32_t n);

void Reprocess_AllWaves_Color(Context& ctx, OpenServices& svc);
void Process_REWave_Color(Context& ctx, OpenServices& svc);

// Rebuilds gIntervalAvg from the signal column and writes the interval file
// when both overlay and output are ticked. Throws std::runtime_error when
// the file cannot be written.
void IntervalAverages(Context& ctx);
void Write_IntAvgTxt(Context& ctx);

// Text exports of the data table. Each file is written under a temporary name
// and renamed over the target; false (ctx.lastError says why) on failure, the
// old file kept. folder empty: beside the raw log.
bool Export_DatTxt_LIF(Context& ctx, core::cRYN_Waveform& wave, const std::string& folder);
bool Export_DatTxt_Color(Context& ctx, const std::string& folder);
// The waveform on display (gWave) as text, to a file chosen in the save dialog
// (default name: now as "YYYYMMDD_HHMMSS"). False, without a message, when the
// dialog is cancelled or the file cannot be written.
bool SaveWaveformText(Context& ctx, OpenServices& svc, const core::DateTime& now);
// Target path of the exports for a folder argument.
std::string DatTxtPath(const Context& ctx, const std::string& folder, bool color);

// Writes bytes to a temporary file beside target and renames it over target;
// false with error set (the old file kept) on failure.
bool WriteTextFile(const std::string& target, const std::string& bytes, std::string& error);

// The controls read by the loaders, the reprocessing and the exports, with
// their design defaults, where their windows have not declared them yet.
void declareOpenLogControls(core::Settings& settings);

}  // namespace modFileIO
