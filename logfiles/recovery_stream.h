#pragma once
// The recovery stream: every stored point of the log being recorded is
// appended to "<raw log path>.temp" (data-table row, the pressure and flow row
// when that module is on, the waveform; the bytes are in temp_stream_format.h),
// so an interrupted push can be rebuilt into a raw log later (TempRecovery).
//
// Each point goes to the file as it is stored; the file is put on disk
// (fdatasync) at an append a second or more after the last time, and the
// recording asks for it once that second has run out with points waiting
// (TempStream_SyncDueInMs, TempStream_Sync), so a pause loses nothing shown.
// A stream left by an earlier push of the same path is moved aside at the
// first append of a new log (renamed "<title>_Interrupted<n><ext>.temp"),
// never appended to; the folder is put on disk after both.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/file_writer.h"
#include "logfiles/file_io.h"
#include "logfiles/paced_sync.h"
#include "logfiles/temp_stream_format.h"

namespace core {
class cRYN_ColorWaveform;
}

namespace modFileIO {

// The file of a stream as the thread that writes it has it (defined with the stream's writing).
struct TempStreamDisk;

// The open stream of the log being recorded (gTempFileNo).
//
// Its records go to the file on the context's writer (core::FileWriter) where it has one, in the
// order they were stored, and the counts here follow the writer's results as they come back; without
// a writer each record is written at once on the calling thread. A record the file could not take
// (a full disk, a folder that does not let the stream be made) is kept by the writer and goes first
// with the next one, so the stream holds every point in order again once the disk takes them.
struct TempStream {
    std::shared_ptr<TempStreamDisk> disk;      // the file being written (null: none open)
    std::shared_ptr<core::FileWriter> writer;  // that writes it (null: the calling thread)
    std::shared_ptr<const bool> alive;         // a result of the writer finds the stream it belongs to
    int fd = -1;             // its descriptor once made (the writer's; the syncs take copies of it)
    std::string path;        // the stream open
    std::string movedAside;  // where a stale stream was moved at the first append, if any
    std::string folderProblem;  // the folder could not be put on disk after the stream was made: told once
    bool movedAsideTold = false;  // the operator has been told where it went
    std::int64_t records = 0;      // whole records known to be in the stream
    std::int64_t handed = 0;       // records handed over to be written
    bool everFailed = false;       // an append of this log failed (a point is missing from the stream)
    std::string writeError;        // why the first append the writer could not make failed
    logfiles::TempStreamLayout layout;  // of its records, fixed by the first one
    std::uint32_t streamId = 0;
    // Appends are put on disk (fdatasync) about a second (the interval; 0: every point) after
    // the sync before began, on the context's sync worker where it has one, and at close.
    logfiles::PacedSync sync;
    std::int64_t recordsOnDisk = 0;  // whole records the last good fdatasync put on disk
    bool syncFailed = false;         // an fdatasync failed: what followed it may not be on disk
    std::string syncError;           // why the first fdatasync failed
    bool isOpen() const { return disk != nullptr; }
    ~TempStream();
    TempStream() = default;
    TempStream(const TempStream&) = delete;
    TempStream& operator=(const TempStream&) = delete;
};

// The notice of a stream of an earlier, interrupted push moved aside to keptAs.
std::string interruptedStreamMessage(const std::string& keptAs);

// The stream of a raw log path.
std::string TempStreamPath(const std::string& rawPath);

// Opens the stream of File_FullPath for appending; a stream already there (an
// earlier push of this path) is moved aside first. True when open. With a writer the file is made
// by the writer, before the first record goes to it.
bool TempStream_Open(Context& ctx, TempStream& stream);
// Appends one record (gDataRow, gPresFlowRow when gPresFlowOn, gWave) to the
// stream of File_FullPath. The record goes to the file in one write; a write
// that fails part-way (a full disk) is cut back to the last whole record, so
// records appended once space is back follow on whole records. False
// (ctx.lastError gives the system's reason) when the stream cannot be opened
// or written; the recording loop decides. Opens the stream first when it is
// not open. When an earlier stream was moved aside, the operator is told once,
// after the first point of the new log is in its own stream.
bool TempStream_Append(Context& ctx, TempStream& stream);
// Milliseconds until the points waiting are due on disk (0: now), -1 when none waits (and no
// sync of the worker is still out).
std::int64_t TempStream_SyncDueInMs(const TempStream& stream);
// Puts the points waiting on disk now, or hands them to the sync worker. False (ctx.lastError
// says why) when the system could not; a failure the worker finds is told through
// ctx.streamSyncFailed.
bool TempStream_Sync(Context& ctx, TempStream& stream);
// The records known to be on disk (all of them unless an fdatasync failed).
std::int64_t TempStream_RecordsKept(const TempStream& stream);
// Puts the stream on disk and closes it without deleting it (the raw log
// writer removes it once the new log is safely on disk). False when the
// last points could not be put on disk. With a writer it first waits (as the writer waits: at most
// until the disk has been quiet for its limit) for the records handed over; a disk that does not
// answer fails the close (syncError says so) and is asked nothing more here.
bool TempStream_Close(TempStream& stream);
// Closes and deletes the stream of File_FullPath; harmless when there is none.
void TempStream_Delete(Context& ctx, TempStream& stream);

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
