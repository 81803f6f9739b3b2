#pragma once
// The recovery stream: every stored point of the log being recorded is
// appended to "<raw log path>.temp" (data-table row, the pressure and flow row
// when that module is on, the waveform; the bytes are in temp_stream_format.h),
// so an interrupted push can be rebuilt into a raw log later (TempRecovery, temp_recovery.h).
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
#include <optional>
#include <string>

#include "core/file_writer.h"
#include "logfiles/file_io.h"
#include "logfiles/paced_sync.h"
#include "logfiles/temp_stream_format.h"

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
// The same for the push's stream: the stream and its writer are kept in the context
// (closedTempStream) until its log is saved, whose save removes it on that writer.
bool TempStream_Close(Context& ctx, TempStream& stream);
// The stream at streamPath goes, its log being saved whole: marked done, then removed. Where it is
// the push's closed stream, on the writer that wrote it, behind the records that writer still
// holds (with `then` run there once the stream is gone), and waited for as the writer waits: 0,
// ETIMEDOUT (left to the writer, which removes it once its disk answers) or the errno of the
// removal. Nothing where it is no push's stream, or where its writer has done all it was given
// (it never writes the stream again): the caller removes it where it works.
std::optional<int> TempStream_RemoveSaved(Context& ctx, const std::string& streamPath,
                                          std::function<void()> then = {});
// Marks the stream at path done and removes it, here: 0 (also where there was none) or the errno.
int TempStream_MarkAndRemove(const std::string& path);
// Closes and deletes the stream of File_FullPath; harmless when there is none.
void TempStream_Delete(Context& ctx, TempStream& stream);

}  // namespace modFileIO
