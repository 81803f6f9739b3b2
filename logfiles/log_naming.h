#pragma once
// Naming the next raw log at recording start: the proposal after the last
// log's title, the save dialog (or, in repeated GPS naming, a name without
// one), and the file defaults kept in the options file.
//
// Choosing a name stores nothing: the start first checks that the chosen
// folder takes the log (and may ask for another), and only a start that goes
// on records the name (RecordLogName) in the log record, the options file
// and the caption. A start refused and given up leaves all of it as it was.
//
// The plot-scheme file of an earlier log of the chosen title is not removed
// when the name is chosen, only once the new log has really been saved
// (PlotScheme_RemoveStale, called by the recording end after the writer).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/ini_file.h"
#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/regional.h"
#include "logfiles/file_io.h"

namespace modFileIO {

// Naming state kept for the program's run.
struct NamingState {
    std::string gLastTitle;       // base of the next proposal ([RYN] InitFile at start)
    bool gKeepLastTitle = false;  // repeated GPS naming: no dialog
    bool namedOnce = false;       // a log has been named in this run
    // The plot-scheme file of an earlier log of the title just chosen; removed
    // only when the new log has been saved.
    std::string stalePlotScheme;
};

// What naming uses of the GPS, the clock and the main window; the program binds every one.
class NamingHooks {
  public:
    virtual ~NamingHooks() = default;
    virtual float latitudeDec() = 0;  // cRYN_GPS.Latitude_Dec
    virtual float longitudeDec() = 0;  // cRYN_GPS.Longitude_Dec
    virtual core::DateTime now() = 0;
    virtual void Caption_Set() = 0;  // modGUI.Caption_Set with an empty text
};

// The folders and the options file that naming reads and writes.
struct NamingFolders {
    std::string& gInitDir;
    std::string& gBrowseFolder;
    core::cInifile& gOptionsIni;
};

// Extensions and first names by mode (oxygen wins over colour).
std::string RawLogExtension(const core::Modes& modes);
std::string PlotSchemeExtension(const core::Modes& modes);
std::string FirstLogName(const core::Modes& modes);

// The name proposed after lastTitle ("" or blanks: the mode's first name).
std::string ProposeNextName(const std::string& lastTitle, const core::Modes& modes);
// "YYYYMMDD HHnnSS <longitude> <latitude>", numbers "#0.00000" with "d" for the point.
std::string GpsLogName(const core::DateTime& now, float longitudeDec, float latitudeDec);

inline constexpr std::int32_t kNamingDone = 1;
inline constexpr std::int32_t kNamingCancelled = 2;

// A name chosen for the next log, not yet recorded anywhere.
struct ChosenLog {
    std::string path;  // the raw log's full path
    bool gps = false;  // named by GPS: the name stays whatever folder it goes to
};

// modFileIO.SaveRawLog_Dialog: 1 a file was chosen (in chosen; nothing is recorded yet); 2 the log
// must not start.
std::int32_t SaveRawLog_Dialog(Context& ctx, NamingState& state, NamingFolders& folders, NamingHooks& hooks,
                               ChosenLog& chosen);
// Records the chosen name as the new log's: its path and title in the log record, its folder as the
// folder of the next proposal (options file, control panel), its title as the base of the next name
// (options file), and the caption.
void RecordLogName(Context& ctx, NamingState& state, NamingFolders& folders, NamingHooks& hooks,
                   const ChosenLog& chosen);

// The bytes a log of `points` points (10,001 unless said) takes in its folder while it is recorded
// and written: the recovery stream (or HD record stream), the raw log, its text export and side files.
inline constexpr std::uint64_t kHdBytesPerPoint = 2048;
inline constexpr std::uint64_t kSideFilesBytes = 1u << 20;
std::uint64_t LogSpaceNeeded(std::int32_t dataSets, std::int32_t wavePoints, bool presFlow, bool hd,
                             std::int64_t points = core::kMaxLogPoints);
// The one room check of every push and of a recovery. Why folder cannot take a new log of `bytes`
// ("" when it can): a missing folder, a file in the path, a folder that takes no file, too little free
// space (said with the free space), a size over the process's file-size limit, or a reservation of
// that size that the system refuses (the blocks taken for real, with nothing written and the file left
// empty, and given back at once; on a file system in memory, where a reservation is memory, and on
// one without reservations, the free space alone counts). what: what needs the room, for the message.
// While a core::SyncWaitScope is alive on the calling thread the check runs on its worker, waited for
// with the windows kept going; a disk that shows no progress for the worker's limit is a problem of
// its own ("The disk of the folder ... is not answering."), and the check is left to its thread.
std::string FolderRoomProblem(const std::string& folder, std::uint64_t bytes,
                              const std::string& what = "A log of 10,001 points");

// The one way to ask for another place for a log: the operator is told why (problem, unless empty),
// then the save dialog proposes path; each place chosen gets the room check of `need` bytes, and one
// that fails it is told and asked again the same way. The chosen path (with ext when typed without),
// or nullopt when the operator cancelled.
struct PlaceRequest {
    std::string title;   // the dialog's title
    std::string filter;  // the dialog's filter
    std::string ext;     // the file's extension
    std::string what;    // "the log", "the recovered log"
    std::uint64_t need = 0;
    std::string room = "A log of 10,001 points";  // what needs the room, in the room check's message
    // Whether a place is still needed, looked at before each question (null: always): once not,
    // nothing more is asked and no place comes back.
    std::function<bool()> stillNeeded = nullptr;
};
std::optional<std::string> AskForPlace(core::Prompter& prompter, const PlaceRequest& request,
                                       const std::string& path, std::string problem);
// " Choose another folder for <what>.": said after why a place cannot take it.
std::string ChooseAnotherFolderText(const std::string& what);

// The log named at the start cannot be recorded in its folder (problem says why): the operator is
// asked for another place the same way, for a log of `need` bytes. 1 chosen now holds the new place
// (a GPS name keeps its name there; nothing is recorded yet); 2 cancelled, chosen unchanged.
std::int32_t SaveRawLog_Elsewhere(Context& ctx, ChosenLog& chosen, std::uint64_t need, const std::string& problem);

// Removes the plot-scheme file of an earlier log of the same title once the
// new log has been saved (saved false: it is kept). Failures are ignored.
void PlotScheme_RemoveStale(NamingState& state, bool saved);

// Declares frmTab.chkGPS_Filename (design value 0) where the window has not.
void declareNamingControls(core::Settings& settings);

}  // namespace modFileIO
