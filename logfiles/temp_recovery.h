#pragma once
// The recovery of an interrupted push: TempRecovery rebuilds a raw log from the recovery stream
// (recovery_stream.h) that a push left behind and a complete log of the same hole.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "logfiles/file_io.h"
#include "logfiles/temp_stream_format.h"

namespace core {
class cRYN_ColorWaveform;
}

namespace modFileIO {

// The raw log extension of the log a recovery stream rebuilds: ".lif.raw.bin" for
// "*.lif.raw.bin.temp", ".clr.raw.bin" for a colour log's "*.clr.raw.bin.temp"; "" for any other
// name (an oxygen push keeps no stream, an HD push's record file is not one).
std::string RecoveryStreamLogExtension(const std::string& streamPath);

// What the operator is told of a stream read with its start damaged or lost, or with records left
// out: how many, and for each run of records left out the depths before and after it and the
// records' numbers. kept: the places of the records kept, depths: their depths, found: the records
// the stream had room for. "" when the stream was whole. Of the records left out, foreign are the
// places of another push's and notNumbers those of records whose values are not numbers; the rest
// were not written whole. Each kind is counted apart, and each run says what it holds.
std::string RecoveryStreamNotice(logfiles::TempStreamStart start, std::span<const std::int64_t> kept,
                                 std::span<const float> depths, std::int64_t found, bool metric,
                                 std::span<const std::int64_t> foreign = {},
                                 std::span<const std::int64_t> notNumbers = {});

// The quiet load of a raw log (path, quiet, empty export folder): 1 loaded.
using QuietLoader = std::function<int(const std::string& path)>;
struct OpenServices;
// The program's quiet load: modFileIO::LoadRawLog (LoadRawLog_Color for a colour log) with
// quiet set and an empty export folder.
QuietLoader QuietRawLogLoader(Context& ctx, OpenServices& svc);

// A log holds at most this many points; a longer stream is refused.
inline constexpr std::int64_t kMaxRecoveredRecords = 10001;

// How a recovery runs. Empty members: everything on the calling thread.
struct RecoveryServices {
    // Runs job (reading the complete log and the stream, rebuilding the log and writing it) to its
    // end on a thread of its own, the caller's thread going on meanwhile (its windows drawn).
    std::function<void(const std::function<void()>& job)> run;
    // From inside job: runs step (a message or question to the operator) on the caller's thread and
    // returns once it has run.
    std::function<void(const std::function<void()>& step)> onCaller;
    // The program's colour computation (its tables), copied for the Munsell texts of a recovered
    // colour log; none: that log has none.
    const core::cRYN_ColorWaveform* colour = nullptr;
};

// Rebuilds the points of a stream (tempPath, "*.lif.raw.bin.temp", or a colour
// log's "*.clr.raw.bin.temp") on the header, RE and background of a complete
// log of the same kind (completePath) into "<title>_Recovered.lif.raw.bin"
// (".clr.raw.bin") beside the stream, writes it once and opens it with `load`.
// The complete log is only read (its text export and every other file of it
// stay as they are); the program's log changes only when the recovered one is
// opened. Records that were not written whole (a power cut's zeros, a torn end,
// a lost block), records of another push (an earlier stream's bytes) and records
// whose values are not numbers are left out and the operator is told how many of
// each and between which depths. An error that ends the recovery (no memory, a
// file system error) is told as well. The recovered log carries the maxima of its
// points as recorded, and a colour log the Munsell texts of its spectra (kept
// with the program's tables, which its text export writes). Returns the written
// path, or "" with a message when nothing was written (the complete log does
// not read, the stream holds no whole record or more than 10,001, was recorded
// with another layout, the name is not a stream's, or a write fails).
std::string TempRecovery(Context& ctx, std::string& tempPath, std::string& completePath,
                         const QuietLoader& load, const RecoveryServices& services = {});

}  // namespace modFileIO
