#pragma once
// A first-generation log as one piece: the side files and the ".fvd" read
// together, then filled into the program's current log.
//
// ReadOldLog only reads (nothing of the open log changes); FillOldLog builds the
// new log in fresh copies of the record and tables and takes them over only when
// every step before the reprocessing has worked, so an old log that cannot be
// read or processed leaves the open log as it was.

#include <filesystem>
#include <optional>
#include <string>

#include "logfiles/log_open.h"
#include "logfiles/plot_scheme.h"
#include "utilities/fvdconvert/old_format.h"

namespace utilities::fvdconvert {

struct OldLog {
    std::filesystem::path fvd;
    bool pidGeneration = false;
    std::optional<PidHeader> pid;    // PID generation
    std::optional<InfoHeader> info;  // header-file generation, when the ".info" exists
    std::vector<float> re;           // RE waveform, mV
    FvdData data;
    std::optional<PlotFile> plot;    // header-file generation, when the ".plot" exists
};

// Picks the generation (a ".PID" beside the ".fvd" selects the PID generation)
// and runs its readers. A missing ".PST" is an error; a missing ".info" gives an
// empty header; a missing ".plot" no callouts.
ReadResult<OldLog> ReadOldLog(const std::filesystem::path& fvd);

// Whether a raw log written from `log` would open as something else: a stored
// log of 4 samples per waveform ("Wave_Points" 3) is read as an HD-board log,
// which an old log never is. The message says so, naming the file.
std::optional<std::string> RawLogRefusal(const OldLog& log);

// Fills the current log from `log` as a loaded raw log at `targetPath` (the
// ".lif.raw.bin" it converts to): record, tables, modes, RE processing, the
// reprocessing of every point, the callouts of the ".plot" (through hooks) and
// the display. The log is never an HD-board log. Returns false, with ctx.lastError, when the RE cannot be
// processed; the open log is then kept.
bool FillOldLog(modFileIO::Context& ctx, modFileIO::OpenServices& svc, modFileIO::PlotFileHooks& hooks,
                const OldLog& log, const std::string& targetPath);

}  // namespace utilities::fvdconvert
