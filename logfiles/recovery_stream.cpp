// The recovery stream of the log being recorded: each stored point appended as it is stored.
#include "logfiles/recovery_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ascii_text.h"
#include "core/color_waveform.h"
#include "core/file_system.h"
#include "core/number_text.h"
#include "core/sync_worker.h"
#include "logfiles/log_naming.h"
#include "logfiles/log_open.h"

namespace modFileIO {

namespace {

// A free name for a stale stream: "<title>_Interrupted[n]<raw ext>.temp".
std::string asideName(const std::string& streamPath) {
    namespace fs = std::filesystem;
    std::string base = streamPath, tail;
    for (std::string_view ext : {".lif.raw.bin.temp", ".o2.raw.bin.temp", ".clr.raw.bin.temp"}) {
        if (core::asciiEndsWithNoCase(streamPath, ext)) {
            base = streamPath.substr(0, streamPath.size() - ext.size());
            tail = streamPath.substr(streamPath.size() - ext.size());
            break;
        }
    }
    if (tail.empty()) tail = ".interrupted";
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::string candidate = base + "_Interrupted" + (n > 1 ? std::to_string(n) : std::string()) + tail;
        if (!fs::exists(candidate, ec) && !fs::is_symlink(candidate, ec)) return candidate;
    }
}

// A number of this stream alone, so a record of another stream never passes its check.
std::uint32_t newStreamId() {
    std::random_device rd;
    return rd() ^ static_cast<std::uint32_t>(::getpid()) ^
           static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// A sync of the stream failed: what it held may never reach the disk, whatever a later one says.
void keepSyncFailure(Context& ctx, TempStream& stream, int err) {
    stream.syncFailed = true;
    ctx.lastError = "the recovery stream " + stream.path + " could not be put on disk: " +
                    core::modTools::SystemErrorText(err);
    if (stream.syncError.empty()) stream.syncError = ctx.lastError;
}

// The syncs of a stream just made (fd), and of its folder (folderFd, -1: none could be opened):
// on the context's worker where it has one, their results back to the stream while it is the one
// open.
void beginSyncs(Context& ctx, TempStream& stream, int folderFd) {
    Context* context = &ctx;
    TempStream* self = &stream;
    stream.sync.begin(
        stream.fd, core::SyncKind::Data, 0, ctx.syncWorker,
        [self](std::int64_t covered) {
            if (!self->syncFailed && covered > self->recordsOnDisk) self->recordsOnDisk = covered;
        },
        [self, context](int err) {
            keepSyncFailure(*context, *self, err);
            if (context->streamSyncFailed) context->streamSyncFailed(context->lastError);
        });
    // The new name (and the old stream's new one) on disk: a stream whose points were put on disk
    // is never lost with its folder entry. A failure the worker finds is told as a failed sync of
    // the stream; one found here with the next point.
    const std::string path = stream.path;
    const auto failed = [self, context, path](int err) {
        context->lastError = "the folder of the recovery stream " + path +
                             " could not be put on disk: " + core::modTools::SystemErrorText(err);
        if (context->syncWorker != nullptr && context->streamSyncFailed)
            context->streamSyncFailed(context->lastError);
        else
            self->folderProblem = context->lastError;
    };
    if (folderFd >= 0)
        stream.sync.syncFolder(folderFd, failed);
    else
        failed(errno != 0 ? errno : EIO);
}

// Puts what was appended on disk when it is due, here or on the worker; false (ctx.lastError says
// why) when a sync here failed.
bool syncStream(Context& ctx, TempStream& stream, bool append) {
    if (stream.fd < 0) return true;
    const int err = append ? stream.sync.appended(stream.records) : stream.sync.syncWhenDue();
    if (err == 0) return true;
    keepSyncFailure(ctx, stream, err);
    return false;
}

// How many points before `point` were never handed to the stream and can be taken from the log's
// tables: those after the last one handed, when the stream holds the log from its first point and the
// tables have the layout of the record being appended.
std::int64_t catchUpCount(const Context& ctx, const TempStream& stream, std::int64_t point) {
    const auto& a = ctx.arrays;
    if (!stream.everFailed || stream.handed >= point || stream.handed < 0) return 0;
    const bool presFlow = ctx.modes.gPresFlowOn;
    const bool layout =
        a.gDataTable.pointCount() >= point && a.gWaveMatrix.pointCount() >= point &&
        static_cast<size_t>(a.gDataTable.itemCount()) == a.gDataRow.size() &&
        static_cast<size_t>(a.gWaveMatrix.itemCount()) == a.gWave.size() &&
        (!presFlow || (a.gPresFlowTable.itemCount() == 5 && a.gPresFlowTable.pointCount() >= point));
    return layout ? point - stream.handed : 0;
}

}  // namespace

// The stream's file as its writer has it: touched only on the thread that writes it.
struct TempStreamDisk {
    std::string path;
    int fd = -1;
    std::int64_t wholeBytes = 0;   // where the last whole record ends
    bool torn = false;             // a failed append left bytes past wholeBytes that could not be cut yet
    std::string behind;            // records not yet in the file: they go first with the next ones
    std::int64_t behindRecords = 0;
    std::int64_t records = 0;      // whole records in the file
    std::string header;            // the stream's header, until it is on disk (before any record)
    ~TempStreamDisk() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// What one hand-over of the stream found, for the stream's own thread.
struct TempStreamResult {
    std::string why;         // of a failure
    bool made = false;       // the file was made by this hand-over
    int fd = -1;             // its descriptor (the disk's)
    int folderFd = -1;       // its folder, for the folder's sync (handed to the stream's thread)
    int folderErr = 0;       // why the folder could not be opened
    std::string movedAside;  // where a stale stream went
    std::int64_t records = 0;
};

// Makes the stream's file (moving a stale stream of the name aside first): 0 or the errno.
int makeStreamFile(TempStreamDisk& d, TempStreamResult& r) {
    std::error_code ec;
    // A stream of an earlier push of this path is kept for its own recovery
    // (a link at the name is moved aside as it is, never followed); one whose log is saved is none.
    if (std::filesystem::symlink_status(d.path, ec).type() != std::filesystem::file_type::not_found &&
        !DropStreamOfSavedLog(d.path)) {
        const std::string aside = asideName(d.path);
        std::filesystem::rename(d.path, aside, ec);
        if (ec) {
            r.why = "the earlier recovery stream " + d.path + " could not be moved aside: " + ec.message();
            return ec.value() != 0 ? ec.value() : EIO;
        }
        r.movedAside = aside;
    }
    const int fd = core::modTools::CreateNewFile(d.path, 0666);
    if (fd < 0) {
        const int err = errno;
        r.why = "the recovery stream " + d.path + " could not be created: " + core::modTools::SystemErrorText(err);
        return err;
    }
    // Appends only: every record goes to the end, also after a cut.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND);
    d.fd = fd;
    r.made = true;
    r.fd = fd;
    const std::string parent = std::filesystem::path(d.path).parent_path().string();
    r.folderFd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (r.folderFd < 0) r.folderErr = errno;
    return 0;
}

// Appends records (count of them, whole, in bytes) behind those the file could not take yet: 0 or
// the errno. The file ends with its last whole record whatever happens.
int appendToStream(TempStreamDisk& d, const std::string& header, const std::string& bytes, std::int64_t count,
                   TempStreamResult& r, const core::FileWriter::Sync& sync) {
    if (!header.empty()) d.header = header;
    d.behind += bytes;
    d.behindRecords += count;
    const auto done = [&](int err) {
        r.records = d.records;
        return err;
    };
    if (d.fd < 0)
        if (const int err = makeStreamFile(d, r); err != 0) return done(err);
    if (!d.header.empty()) {
        // The header is on disk before any record is written: whatever a power cut leaves of the
        // stream starts with its own header, which names its log, and never with another's bytes.
        if (d.wholeBytes == 0 && !core::modTools::WriteAll(d.fd, d.header.data(), d.header.size())) {
            const int err = errno;
            while (::ftruncate(d.fd, 0) != 0 && errno == EINTR) {
            }
            r.why = "the recovery stream " + d.path + " could not be written: " + core::modTools::SystemErrorText(err);
            return done(err);
        }
        d.wholeBytes = static_cast<std::int64_t>(d.header.size());
        if (const int err = sync(d.fd, core::SyncKind::Data); err != 0) {
            r.why = "the recovery stream " + d.path + " could not be put on disk: " +
                    (err == ETIMEDOUT ? std::string(kDiskNotAnsweringWhy) : core::modTools::SystemErrorText(err));
            return done(err);
        }
        d.header.clear();
    }
    // What a failed append left past the last whole record goes first.
    if (d.torn) {
        if (::ftruncate(d.fd, static_cast<off_t>(d.wholeBytes)) != 0) {
            const int err = errno;
            r.why = "the recovery stream " + d.path + " could not be cut back to its last whole point: " +
                    core::modTools::SystemErrorText(err);
            return done(err);
        }
        d.torn = false;
    }
    if (!core::modTools::WriteAll(d.fd, d.behind.data(), d.behind.size())) {
        const int err = errno;
        // A torn record would shift every later one: cut it off now, or before the next append.
        if (::ftruncate(d.fd, static_cast<off_t>(d.wholeBytes)) != 0) d.torn = true;
        r.why = "the recovery stream " + d.path + " could not be written: " + core::modTools::SystemErrorText(err);
        return done(err);
    }
    d.wholeBytes += static_cast<std::int64_t>(d.behind.size());
    d.records += d.behindRecords;
    d.behind.clear();
    d.behindRecords = 0;
    return done(0);
}

// A result of the stream's writer, on the stream's thread: false (ctx.lastError says why) when the
// records could not be written or put on disk.
bool appended(Context& ctx, TempStream& stream, TempStreamResult& r, int err) {
    if (r.made) {
        stream.fd = r.fd;
        stream.movedAside = r.movedAside;
        errno = r.folderErr;
        beginSyncs(ctx, stream, r.folderFd);
        if (r.folderFd >= 0) {
            // The sync took a copy; the descriptor is closed where the disk is written.
            if (stream.writer)
                stream.writer->submit(stream.path, [fd = r.folderFd](const core::FileWriter::Sync&) {
                    ::close(fd);
                    return 0;
                });
            else
                ::close(r.folderFd);
        }
    }
    stream.records = std::max(stream.records, r.records);
    if (err != 0) {
        stream.everFailed = true;
        ctx.lastError = r.why;
        if (stream.writeError.empty()) stream.writeError = r.why;
        return false;
    }
    if (!stream.movedAside.empty() && !stream.movedAsideTold) {
        stream.movedAsideTold = true;
        ctx.prompter.info(interruptedStreamMessage(stream.movedAside), {}, core::MessageIcon::Information);
    }
    // On disk at least once a second (or at every point): a push that goes on loses at most that;
    // the recording asks for the rest when the second has run out (TempStream_Sync).
    if (!syncStream(ctx, stream, true)) return false;
    // The points are in the stream; a folder that could not be put on disk is told once.
    if (!stream.folderProblem.empty()) {
        ctx.lastError = stream.folderProblem;
        stream.folderProblem.clear();
        return false;
    }
    return true;
}

// Lets the stream's file go: its descriptor is closed where it was written (nothing waits for it).
// False when it was closed here and the close failed.
bool releaseDisk(TempStream& stream) {
    bool ok = true;
    if (stream.disk) {
        if (stream.writer) {
            stream.writer->submit(stream.path, [disk = std::move(stream.disk)](const core::FileWriter::Sync&) mutable {
                disk.reset();
                return 0;
            });
        } else if (stream.disk->fd >= 0) {
            ok = ::close(stream.disk->fd) == 0;
            stream.disk->fd = -1;
        }
    }
    // A sync still out on the worker, or a result of the writer, finds the stream closed.
    stream.sync.end();
    stream.disk.reset();
    stream.alive.reset();
    stream.writer.reset();
    stream.fd = -1;
    stream.path.clear();
    return ok;
}

}  // namespace

TempStream::~TempStream() {
    // The program's end waits for no disk: what the writer still has is its own.
    if (writer) {
        releaseDisk(*this);
        return;
    }
    TempStream_Close(*this);
}

std::string interruptedStreamMessage(const std::string& keptAs) {
    return "A recovery file of an earlier, interrupted push of this log name was found. It was kept as:\r\n" +
           keptAs + "\r\nIts points can be recovered with Temp File Recovery.";
}

std::string TempStreamPath(const std::string& rawPath) {
    return rawPath + ".temp";
}

bool TempStream_Open(Context& ctx, TempStream& stream) {
    if (stream.disk) return true;
    const std::string path = TempStreamPath(ctx.data.File_FullPath());
    stream.folderProblem.clear();
    stream.movedAside.clear();
    stream.movedAsideTold = false;
    stream.disk = std::make_shared<TempStreamDisk>();
    stream.disk->path = path;
    stream.writer = ctx.writer;
    stream.alive = std::make_shared<const bool>(true);
    stream.fd = -1;
    stream.path = path;
    stream.records = 0;
    stream.handed = 0;
    stream.recordsOnDisk = 0;
    stream.syncFailed = false;
    stream.syncError.clear();
    stream.writeError.clear();
    stream.layout = {};
    stream.streamId = newStreamId();
    stream.sync.end();
    if (stream.writer) return true;
    // Without a writer the file is made here and now.
    auto result = std::make_shared<TempStreamResult>();
    const int err = makeStreamFile(*stream.disk, *result);
    if (err != 0) {
        ctx.lastError = result->why;
        stream.disk.reset();
        stream.alive.reset();
        stream.writer.reset();
        stream.path.clear();
        return false;
    }
    appended(ctx, stream, *result, 0);
    return true;
}

bool TempStream_Append(Context& ctx, TempStream& stream) {
    auto& a = ctx.arrays;
    const std::int64_t point = std::max<std::int64_t>(0, std::int64_t{a.gDataIndex} - 1);
    auto failed = [&](const std::string& why) {
        stream.everFailed = true;
        ctx.lastError = why;
        return false;
    };
    if (!TempStream_Open(ctx, stream)) return failed(ctx.lastError);
    if (ctx.modes.gPresFlowOn && a.gPresFlowRow.size() < 5)
        return failed("the pressure and flow row has fewer than five values");
    // Every record of a stream has the layout of its first one.
    const logfiles::TempStreamLayout layout{static_cast<std::uint32_t>(a.gDataRow.size()),
                                            ctx.modes.gPresFlowOn ? 5u : 0u,
                                            static_cast<std::uint32_t>(a.gWave.size())};
    const bool first = stream.handed == 0;
    if (first) {
        stream.layout = layout;
    } else if (!(layout == stream.layout)) {
        return failed("the point's values do not have the layout of the recovery stream's first point");
    }
    // The header, which names the log, goes to the file (and on disk) before the first record.
    std::string header, bytes;
    if (first)
        header = logfiles::tempStreamHeader(layout, stream.streamId,
                                            std::filesystem::path(stream.path).stem().string());
    // Points that were never handed over (an append failed before it reached the file) go first,
    // from the log's tables, so the stream holds every point in order again.
    const std::int64_t missed = catchUpCount(ctx, stream, point);
    const size_t perPoint = layout.values();
    bytes.reserve(bytes.size() + logfiles::tempRecordBytes(layout) * static_cast<size_t>(missed + 1));
    std::vector<float> values;
    values.reserve(perPoint);
    std::int64_t index = stream.handed;
    auto put = [&](std::span<const float> row, std::span<const float> pf, std::span<const float> wave) {
        values.assign(row.begin(), row.end());
        values.insert(values.end(), pf.begin(), pf.end());
        values.insert(values.end(), wave.begin(), wave.end());
        logfiles::appendTempRecord(bytes, stream.streamId, static_cast<std::uint32_t>(index++), values.data(),
                                   values.size());
    };
    for (std::int64_t k = point - missed; k < point; ++k) {
        const auto i = static_cast<std::int32_t>(k);
        put(a.gDataTable.point(i),
            ctx.modes.gPresFlowOn ? std::span<const float>(a.gPresFlowTable.point(i)) : std::span<const float>(),
            a.gWaveMatrix.point(i));
    }
    put(a.gDataRow,
        ctx.modes.gPresFlowOn ? std::span<const float>(a.gPresFlowRow.data(), 5) : std::span<const float>(),
        a.gWave);
    const std::int64_t count = missed + 1;
    stream.handed += count;

    // The bytes are the writer's from here on; the counts follow its result.
    auto result = std::make_shared<TempStreamResult>();
    core::FileWriter::Work work = [disk = stream.disk, header = std::move(header), bytes = std::move(bytes), count,
                                   result](const core::FileWriter::Sync& sync) {
        return appendToStream(*disk, header, bytes, count, *result, sync);
    };
    if (!stream.writer) return appended(ctx, stream, *result, work(core::syncDescriptor));
    Context* context = &ctx;
    TempStream* self = &stream;
    stream.writer->submit(stream.path, std::move(work),
                          [context, self, alive = std::weak_ptr<const bool>(stream.alive), result](int err) {
                              if (!alive.lock()) return;  // the stream was closed meanwhile
                              if (!appended(*context, *self, *result, err) && context->streamSyncFailed)
                                  context->streamSyncFailed(context->lastError);
                          });
    return true;
}

std::int64_t TempStream_SyncDueInMs(const TempStream& stream) {
    return stream.fd >= 0 ? stream.sync.dueInMs() : -1;
}

bool TempStream_Sync(Context& ctx, TempStream& stream) {
    return syncStream(ctx, stream, false);
}

std::int64_t TempStream_RecordsKept(const TempStream& stream) {
    return stream.syncFailed ? stream.recordsOnDisk : stream.records;
}

bool TempStream_Close(TempStream& stream) {
    if (!stream.disk) return releaseDisk(stream);
    int err = 0;
    // Every record handed over is in the file first (or its disk does not answer).
    if (stream.writer) err = stream.writer->waitIdle();
    if (err == 0 && stream.fd >= 0) err = core::SyncFile(stream.fd, core::SyncKind::Data);
    if (err != 0) {
        stream.syncFailed = true;
        if (stream.syncError.empty())
            stream.syncError = "the recovery stream " + stream.path + " could not be put on disk: " +
                               (err == ETIMEDOUT ? std::string(kDiskNotAnsweringWhy)
                                                 : core::modTools::SystemErrorText(err));
    }
    if (!stream.syncFailed) stream.recordsOnDisk = stream.records;
    const bool closed = releaseDisk(stream);
    return closed && err == 0;
}

bool TempStream_Close(Context& ctx, TempStream& stream) {
    if (stream.disk && stream.writer) {
        ctx.closedTempStream = stream.path;
        ctx.closedTempWriter = stream.writer;
    }
    return TempStream_Close(stream);
}

int TempStream_MarkAndRemove(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    // Its blocks, given to another file, never pass for that file's points.
    std::string unmarked;
    logfiles::markTempStreamDone(path, unmarked);
    return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

std::optional<int> TempStream_RemoveSaved(Context& ctx, const std::string& streamPath,
                                          std::function<void()> then) {
    if (streamPath.empty() || streamPath != ctx.closedTempStream || !ctx.closedTempWriter)
        return std::nullopt;
    const std::shared_ptr<core::FileWriter> writer = std::exchange(ctx.closedTempWriter, nullptr);
    ctx.closedTempStream.clear();
    // A writer that has written everything it was given never makes the stream again: the caller
    // removes it where it works (a removal held here would hold the files the writer still writes).
    if (writer->pending() == 0) return std::nullopt;
    auto removed = std::make_shared<int>(0);
    writer->submit(streamPath, [streamPath, removed, then = std::move(then)](const core::FileWriter::Sync&) {
        *removed = TempStream_MarkAndRemove(streamPath);
        if (then) then();
        return *removed;
    });
    const int err = writer->waitIdle();
    return err != 0 ? err : *removed;  // read once the writer has given it back
}

void TempStream_Delete(Context& ctx, TempStream& stream) {
    const std::string path = TempStreamPath(ctx.data.File_FullPath());
    const std::shared_ptr<core::FileWriter> writer = stream.writer ? stream.writer : ctx.writer;
    if (ctx.closedTempStream == path) {
        ctx.closedTempStream.clear();
        ctx.closedTempWriter.reset();
    }
    // Nothing of the stream is kept: what waits is not put on disk first.
    releaseDisk(stream);
    const auto remove = [path](const core::FileWriter::Sync&) {
        TempStream_MarkAndRemove(path);
        return 0;
    };
    if (!writer) {
        remove(core::syncDescriptor);
        return;
    }
    // On the writer, behind the stream's records; waited for as the writer waits.
    writer->submit(path, remove);
    writer->waitIdle();
}

}  // namespace modFileIO
