// Writing raw logs: the whole file of a LIF, oxygen or colour log, the DATA
// section with the waveform block and trailer, and the HD record stream.
#include <cerrno>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/number_text.h"
#include "core/sync_worker.h"
#include "logfiles/file_io.h"
#include "logfiles/log_ini.h"
#include "logfiles/log_open.h"
#include "logfiles/log_naming.h"
#include "logfiles/recovery_stream.h"

namespace modFileIO {

namespace {

// A failed header write: the first one's reason, as the system gives it, is kept.
void headerFailed(Context& ctx) {
    if (ctx.lastError.empty()) {
        const std::string& why = ctx.gLogIni.LastError();
        ctx.lastError = "the header could not be written" + (why.empty() ? std::string() : ": " + why);
    }
    ctx.writeFailed = true;
}

void put(Context& ctx, const std::string& key, const std::string& value) {
    if (!ini::put(ctx.gLogIni, key, value)) headerFailed(ctx);
}

bool endHeaderWrites(Context& ctx) {
    if (ctx.gLogIni.EndUpdate()) return true;
    headerFailed(ctx);
    return false;
}

// A comma list of one column (fixed first index) of a table, points 0..last.
std::string columnList(const core::PointTable<float>& table, std::int32_t column, std::int32_t last,
                       int decimals) {
    if (table.empty()) return {};
    const auto src = core::ArraySource<float>::twoDim(table.data(), table.itemCount(), table.pointCount());
    return core::modTools::FormatSliceSingle(src, column, core::modTools::kNone, last, decimals);
}

std::string vectorList(const std::vector<float>& v, std::int32_t last, int decimals) {
    if (v.empty()) return {};
    const auto src = core::ArraySource<float>::oneDim(v);
    return core::modTools::FormatSliceSingle(src, core::modTools::kNone, core::modTools::kNone, last,
                                             decimals);
}

std::string wholeList(const std::vector<float>& v, int decimals) {
    return vectorList(v, core::modTools::kNone, decimals);
}

// The raw log that the DATA writer works on: the target of a save in progress,
// else the file gLogIni names.
std::string rawLogPath(const Context& ctx) {
    return ctx.savingTarget.empty() ? ini::path(ctx.gLogIni) : ctx.savingTarget;
}

// The log's bytes so far: its header text, complete once the DATA section is written.
void takeHeader(Context& ctx) {
    ctx.savingBytes = ctx.gLogIni.memoryText();
}

// Appends the ordinary waveform block and trailer to the text part just written.
bool appendBlock(Context& ctx) {
    const std::int64_t samples = static_cast<std::int64_t>(ctx.data.WavePoints()) + 1;
    const std::int64_t points = static_cast<std::int64_t>(ctx.data.DataPoints()) + 1;
    const auto& m = ctx.arrays.gWaveMatrix;
    if (samples <= 0 || points <= 0 || m.itemCount() != samples || m.pointCount() < points) {
        ctx.lastError = "the waveform table (" + std::to_string(m.itemCount()) + " x " +
                        std::to_string(m.pointCount()) + ") does not match the header counts (" +
                        std::to_string(samples) + " x " + std::to_string(points) + ")";
        return false;
    }
    takeHeader(ctx);
    // The trailer holds the header's length in 32 bits: a longer header is refused before the
    // block is built (nothing else stops its building).
    if (ctx.savingBytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        ctx.lastError = "header too long in " + rawLogPath(ctx);
        return false;
    }
    // Built once the header is whole (saveRaw): off the window thread where a wait is in force.
    const float* values = m.data();
    const auto count = static_cast<size_t>(samples * points);
    ctx.savingBlock = [values, count](std::string& bytes) {
        std::string error;
        if (!logfiles::appendOrdinaryBlock(bytes, values, count, &error)) throw std::length_error(error);
    };
    return true;
}

// The HD record stream whose records a save in HD mode puts into the log: the stream of the push being
// recorded, whatever name the log is saved under; else the stream beside the raw log.
std::string hdStreamOfSave(const Context& ctx) {
    return ctx.gHDPath.empty() ? HDStreamPath(rawLogPath(ctx)) : ctx.gHDPath;
}

// The log's HD block comes from the records kept in memory while they are valid; else from the
// record stream on disk, which the save reads where it writes (never on this thread).
bool hdBlockInMemory(const Context& ctx) {
    return ctx.hdKeptValid && ctx.hdKept.records > 0;
}

bool appendHdRecords(Context& ctx) {
    ctx.hdStream.close();
    takeHeader(ctx);
    // The records of the log being recorded are in memory, whatever the stream could take.
    if (hdBlockInMemory(ctx)) {
        const logfiles::HdRecords* kept = &ctx.hdKept;
        ctx.savingBlock = [kept](std::string& bytes) { logfiles::appendHdBlock(bytes, *kept); };
    }
    return true;
}

// Appends the data block noted by the DATA writer to the header text: a long pass over the log's
// arrays (hundreds of megabytes for a full log), run off the window thread while the save's wait keeps
// the windows going. What it throws (no memory for the bytes) fails the save as any other error.
bool buildBlock(Context& ctx) {
    try {
        ctx.savingBuiltOn = core::RunOffThread([&ctx] { ctx.savingBlock(ctx.savingBytes); });
        return true;
    } catch (const std::exception& e) {
        ctx.lastError = std::string("the log's data could not be put together in memory (") + e.what() + ") for " +
                        rawLogPath(ctx);
    }
    ctx.savingBytes.clear();
    ctx.savingBytes.shrink_to_fit();
    return false;
}

// What the save of a log puts on disk, on a thread of its own: copies of everything it needs, so
// that a save left to a disk that does not answer never touches the program's memory again.
struct SaveJob {
    std::string target;
    std::string bytes;              // the whole log
    std::string presFlowPath;       // the pressure and flow table beside it ("": none)
    std::string presFlowText;
    std::string hdStream;           // the record stream the log took its HD block from ("": none)
    bool hdFromStream = false;      // the HD block is read from hdStream and appended to bytes here
    bool dropHdStream = false;      // hdStream goes once the log is saved (not the push's own: its writer's)
    // The writer of the push whose recovery stream is the one beside target (null: none): the stream
    // goes on it, behind the records it still holds, never here.
    std::shared_ptr<core::FileWriter> tempWriter;
    std::shared_ptr<int> tempRemoved = std::make_shared<int>(0);  // that removal's errno, once done
    bool write = true;              // false: the log could not be built; only what is on disk is looked at
};

// What it found, read by the saver once the job has returned (never before).
struct SaveOutcome {
    bool ok = false;
    bool replaced = false;      // the file of the name holds the log, though its folder was not synced
    bool targetThere = false;   // a failed save: a file of the name is on disk
    bool streamThere = false;   // a failed save: the recovery stream beside it is
    std::string error;
    std::string presFlowError;  // the table could not be written ("": it was, or none)
};

// Writes the log "<target>.part" (created exclusively), puts it on disk, renames it over its target
// and puts the folder on disk; then the streams that could have rebuilt it go. What killed saves
// left in the folder goes first (never the last copy of a point).
void runSave(SaveJob& job, SaveOutcome& out, const std::atomic<bool>& abandoned) {
    std::error_code ec;
    const std::string stream = TempStreamPath(job.target);
    const auto onDisk = [&] {
        out.targetThere = std::filesystem::exists(job.target, ec);
        out.streamThere = std::filesystem::exists(stream, ec);
    };
    if (!job.write) return onDisk();
    if (job.hdFromStream) {
        const logfiles::HdRecords records = logfiles::readHdStream(job.hdStream);
        if (records.status == logfiles::HdRecords::Status::CannotOpen ||
            records.status == logfiles::HdRecords::Status::NoHeader) {
            out.error = "the HD record stream " + job.hdStream + " is missing or empty";
            return onDisk();
        }
        // A header without fields or without a whole record still goes in: the
        // reader then reports the block as unreadable, and nothing was there to lose.
        logfiles::appendHdBlock(job.bytes, records);
    }
    const std::string folder = std::filesystem::path(job.target).parent_path().string();
    RemoveSaveLeftovers(folder.empty() ? std::string(".") : folder);
    logfiles::AtomicReplace file(job.target);
    // Saved elsewhere while this disk did not answer: nothing comes to this name.
    file.setWanted([&abandoned] { return !abandoned.load(); });
    // What killed writers of the temporary file's header left (those of running processes stay).
    core::modTools::RemoveStaleTempFiles(file.tempPath());
    const bool tableWritten = !job.presFlowPath.empty() && !abandoned.load();
    if (tableWritten) {
        std::string why;
        if (!WriteTextFile(job.presFlowPath, job.presFlowText, why)) out.presFlowError = why;
    }
    out.ok = file.write(job.bytes.data(), job.bytes.size()) && file.commit();
    if (!out.ok) out.error = file.error();
    out.replaced = file.replaced();
    if (!out.ok) file.discard();
    if (file.abandoned()) {
        // The log and its table are in the other folder: nothing of this save stays here.
        if (tableWritten) std::filesystem::remove(job.presFlowPath, ec);
        return;
    }
    if (out.ok) {
        // The new log is complete: only now go the streams that could have rebuilt it.
        // Marked as done first: its blocks, given to another file, never pass for that file's points.
        if (job.tempWriter)
            job.tempWriter->submit(stream, [stream, removed = job.tempRemoved](const core::FileWriter::Sync&) {
                *removed = TempStream_MarkAndRemove(stream);
                return *removed;
            });
        else
            TempStream_MarkAndRemove(stream);
        if (job.dropHdStream && !job.hdStream.empty()) std::filesystem::remove(job.hdStream, ec);
        return;
    }
    onDisk();
}

// The pressure and flow table beside the log: what the operator is told of a table that could not be
// written, once the log is saved.
std::string presFlowNotWritten(const Context& ctx, const std::string& path, const std::string& why) {
    return "The pressure and flow table could not be written:\r\n" + PresFlowTxtPath(ctx, path) + "\r\n(" +
           why + ").\r\nThe log itself is saved without it.";
}

// The common frame of both savers. The log is built whole in memory here (header text, data block),
// then put on disk by runSave, on the sync worker of the wait in force (the windows kept drawn) or
// here where none is. A disk that does not answer within the worker's limit leaves the save to its
// thread: the caller is told (diskNotAnswering) and asks for another place; the save still ends
// there if the disk answers at last.
bool saveRaw(Context& ctx, std::string& path, const char* extension, bool color) {
    if (!path.ends_with(extension)) path += extension;
    ctx.lastError.clear();
    ctx.writeFailed = false;
    ctx.diskNotAnswering = false;

    // The stream's last records on disk. Where the log takes its records from memory the save does
    // not wait for that: the stream's writer does it behind its writes, and a stream whose disk
    // does not answer holds the save up no longer than the save's own wait there.
    if (!color && ctx.modes.gHDMode) {
        if (hdBlockInMemory(ctx))
            ctx.hdStream.closeBehind();
        else
            ctx.hdStream.close();
    }

    ctx.savingTarget = path;
    ctx.savingBytes.clear();
    ctx.savingBlock = nullptr;
    ctx.savingBuiltOn = std::this_thread::get_id();
    auto job = std::make_shared<SaveJob>();
    job->target = path;
    // The record stream the log takes its HD block from: the one file that may go once it is saved.
    // The stream the push wrote goes on its own writer, behind the push's writes to it and judged
    // by its own disk, whatever folder the log is saved in (below).
    if (!color && ctx.modes.gHDMode && !ctx.saveKeepsHdStream) job->hdStream = hdStreamOfSave(ctx);
    const bool pushStream = !job->hdStream.empty() && job->hdStream == ctx.gHDPath &&
                            ctx.hdStream.lastPath() == ctx.gHDPath;
    job->dropHdStream = !job->hdStream.empty() && !pushStream;
    // So too the push's recovery stream while its writer still holds work: on that writer, behind
    // its records, so that a record still held by its disk never makes it again after it went (also
    // where the save is left to a disk that does not answer and lands later).
    if (ctx.closedTempWriter && ctx.closedTempStream == TempStreamPath(path) &&
        ctx.closedTempWriter->pending() > 0)
        job->tempWriter = ctx.closedTempWriter;
    ctx.gLogIni.beginMemory(path);
    ctx.hooks.busy(true);

    bool ok = true;
    ctx.gLogIni.BeginUpdate();  // the header sections go in at once
    WriteSection_INFO(ctx);
    if (color) {
        WriteSection_STATS_Color(ctx);
        WriteSection_GPS(ctx);
        WriteSection_DATA_INFO_Color(ctx);
        endHeaderWrites(ctx);
        ok = WriteSection_DATA_Color(ctx);
    } else {
        WriteSection_STATS(ctx);
        WriteSection_GPS(ctx);
        WriteSection_DATA_INFO(ctx);
        endHeaderWrites(ctx);
        if (ctx.modes.gPresFlowOn) {
            job->presFlowPath = PresFlowTxtPath(ctx, path);
            job->presFlowText = PresFlowTxtText(ctx);
        }
        ok = WriteSection_DATA(ctx);
    }
    ctx.gLogIni.endMemory();
    if (ok && ctx.writeFailed) {
        ok = false;
        if (ctx.lastError.empty()) ctx.lastError = "a header key could not be written";
    }
    if (ok && ctx.savingBlock) ok = buildBlock(ctx);
    ctx.savingBlock = nullptr;
    job->bytes = std::move(ctx.savingBytes);
    ctx.savingBytes.clear();
    job->hdFromStream = ok && !color && ctx.modes.gHDMode && !hdBlockInMemory(ctx);

    SaveOutcome outcome;
    job->write = ok;
    {
        auto shared = std::make_shared<SaveOutcome>();
        auto left = std::make_shared<LeftSave>();
        left->path = path;
        // The job holds its own copies; the outcome is read only once it has returned. Left to its
        // disk, it says when it ends.
        const int rc = core::RunOnDisk(path + ".part", [job, shared, left] {
            runSave(*job, *shared, left->abandoned);
            std::lock_guard lock(left->m);
            left->done = true;
            left->ok = shared->ok;
            if (left->ended) left->ended();
            return 0;
        });
        if (rc == ETIMEDOUT) {
            ctx.diskNotAnswering = true;
            ctx.leftSave = left;
            if (ok) ctx.lastError = core::DiskNotAnsweringText(std::filesystem::path(path).parent_path().string());
            ok = false;
        } else {
            outcome = *shared;
            if (ok) {
                ok = outcome.ok;
                if (!ok) ctx.lastError = outcome.error;
            }
        }
    }
    ctx.savingTarget.clear();
    ini::setPath(ctx.gLogIni, path);

    if (ok) {
        if (color)
            WriteLogCatalog_Color(ctx);
        else
            WriteLogCatalog_LIF(ctx);
        ini::setPath(ctx.gLogIni, path);
    }
    // The push's record stream goes now that a log holding its records is on disk. Its disk not
    // answering holds nothing up here: the removal is done whenever that disk answers.
    std::string streamStayed;
    const auto stayed = [&](const std::string& file, int err) {
        if (err == 0 || err == ETIMEDOUT || !streamStayed.empty()) return;
        const std::filesystem::path stream(file);
        streamStayed = LeftBehindMessage(path, stream.parent_path().string(), logfiles::systemError(err),
                                         {stream.filename().string()});
    };
    if (ok && pushStream) stayed(job->hdStream, ctx.hdStream.removeFile());
    if (ok && job->tempWriter) {
        // Waited for as the writer waits: a disk that does not answer leaves it to the writer.
        ctx.closedTempStream.clear();
        ctx.closedTempWriter.reset();
        const int err = job->tempWriter->waitIdle();
        // (Its result is read once the writer has given it back.)
        stayed(TempStreamPath(path), err != 0 ? err : *job->tempRemoved);
    }
    ctx.hooks.busy(false);
    if (!streamStayed.empty()) ctx.prompter.info(streamStayed, {}, core::MessageIcon::Exclamation);
    // A log that could not be saved says so itself (its table is written again with it).
    if (ok && !outcome.presFlowError.empty())
        ctx.prompter.info(presFlowNotWritten(ctx, path, outcome.presFlowError), {}, core::MessageIcon::Exclamation);

    if (!ok && !ctx.diskNotAnswering) {
        // Say only what is really on disk: the folder may hold no earlier file and no stream.
        std::string onDisk = outcome.replaced ? "\r\nThe file of that name holds this log, but a power cut can still take it."
                             : outcome.targetThere ? "\r\nThe earlier file of that name is kept unchanged."
                                                   : "\r\nNo file of that name is on disk.";
        if (outcome.streamThere) onDisk += " The recovery file beside it (\".temp\") is kept as it is.";
        ctx.prompter.info("The log could not be saved:\r\n" + path + "\r\n" + ctx.lastError + onDisk, {},
                          core::MessageIcon::Critical);
    }
    return ok;
}

}  // namespace

std::string NumToText(float value) {
    return core::formatGeneral(value);
}
std::string NumToText(double value) {
    return core::formatGeneral(value);
}
std::string NumToText(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}

RawFileDialog SetupRawFileDialog(const Context& ctx) {
    RawFileDialog d;
    d.extension = RawLogExtension(ctx.modes);
    d.defaultExt = "*" + d.extension;
    d.filter = "Raw Data (*" + d.extension + ")";
    d.filterIndex = 1;
    return d;
}

std::string HDStreamPath(const std::string& rawPath) {
    if (rawPath.ends_with("bin")) return rawPath.substr(0, rawPath.size() - 3) + "hd";
    return rawPath + ".hd";
}

bool SaveRaw_LIF(Context& ctx, std::string& path) {
    return saveRaw(ctx, path, ctx.modes.gO2Mode ? kO2Ext : kLifExt, false);
}

void SetLogPath(Context& ctx, const std::string& path, const std::string& ext) {
    std::string fileName, folder;
    core::modTools::SplitPath(path, fileName, folder);
    ctx.data.File_FullPath(path);
    ctx.data.File_Title(fileName);
    ctx.data.File_Title_NoExt(fileName.size() > ext.size() && core::asciiEndsWithNoCase(fileName, ext)
                                  ? fileName.substr(0, fileName.size() - ext.size())
                                  : fileName);
}

bool SaveRaw_Color(Context& ctx, std::string& path) {
    return saveRaw(ctx, path, kColorExt, true);
}

bool WriteSection_DATA(Context& ctx) {
    auto& a = ctx.arrays;
    const auto& m = ctx.modes;
    const std::int32_t last = ctx.data.DataPoints();

    ini::select(ctx.gLogIni, "DATA");
    ctx.gLogIni.BeginUpdate();
    ini::deleteSection(ctx.gLogIni);
    put(ctx, "RE", wholeList(a.gREWave, 2));
    put(ctx, "BLANK", "");
    if (!a.gBlankWave.empty() && m.gBlankStored) put(ctx, "BLANK", wholeList(a.gBlankWave, 2));
    if (ctx.settings.checked("WaveMath", "chkBaseline") && m.gBaselineOn) {
        Baseline_Save(ctx, "");
        ini::select(ctx.gLogIni, "DATA");
    }
    put(ctx, "RATE", columnList(a.gDataTable, core::kColRate, last, 2));
    if (!m.gHDMode) {
        put(ctx, "DEPTH", columnList(a.gDataTable, core::kColDepth, last, 3));
        if (m.gCondOn) put(ctx, "COND", columnList(a.gDataTable, m.dravlin() ? 7 : 4, last, 2));
        if (ctx.data.Blow_Max() != 0.0f) put(ctx, "BLOWCOUNTS", columnList(a.gBlowTable, 1, last, 2));
        if (ctx.hooks.depthMode() == 2) put(ctx, "COUNTER", vectorList(a.gCounterList, last, 0));
        if (m.gO2Mode) put(ctx, "O2", columnList(a.gDataTable, core::kColSignal, last, 2));
    }
    if (m.gLogPresFlow) {
        put(ctx, "TIME", columnList(a.gPresFlowTable, 1, last, 3));
        put(ctx, "PRES_UP", columnList(a.gPresFlowTable, 2, last, 3));
        put(ctx, "PRES_DOWN", columnList(a.gPresFlowTable, 3, last, 3));
        put(ctx, "FLOW_UP", columnList(a.gPresFlowTable, 4, last, 3));
    }
    put(ctx, "DATA", "Binary Appended");
    endHeaderWrites(ctx);
    if (ctx.writeFailed) {
        if (ctx.lastError.empty()) ctx.lastError = "the header could not be written";
        return false;
    }
    return m.gHDMode ? appendHdRecords(ctx) : appendBlock(ctx);
}

bool WriteSection_DATA_Color(Context& ctx) {
    auto& a = ctx.arrays;
    const auto& m = ctx.modes;
    const std::int32_t last = ctx.data.DataPoints();

    ini::select(ctx.gLogIni, "DATA");
    ctx.gLogIni.BeginUpdate();
    ini::deleteSection(ctx.gLogIni);
    put(ctx, "Cal_Spec", wholeList(a.gColorRefCal, 2));
    put(ctx, "Cal_White", wholeList(a.gColorRefCalWhite, 2));
    put(ctx, "Ref_White", wholeList(a.gColorRefWhite, 2));
    put(ctx, "Ref_Black", wholeList(a.gColorRefBlack, 2));
    put(ctx, "Ref_Mid", wholeList(a.gColorRefMid, 2));
    put(ctx, "DEPTH", columnList(a.gDataTable, core::kColDepth, last, 3));
    put(ctx, "RATE", columnList(a.gDataTable, core::kColRate, last, 2));
    if (m.gCondOn) put(ctx, "COND", columnList(a.gDataTable, m.dravlin() ? 7 : 4, last, 2));
    if (ctx.data.Blow_Max() != 0.0f) put(ctx, "BLOWCOUNTS", columnList(a.gBlowTable, 1, last, 2));
    put(ctx, "DATA", "Binary Appended");
    endHeaderWrites(ctx);
    if (ctx.writeFailed) {
        if (ctx.lastError.empty()) ctx.lastError = "the header could not be written";
        return false;
    }
    return appendBlock(ctx);
}

bool HDStream_Open(Context& ctx) {
    std::int32_t header = static_cast<std::int32_t>(ctx.hooks.hdDataStream());  // widened with its sign
    if (ctx.hooks.hdStat() > 0) header += 16384;
    ctx.gHDPath = HDStreamPath(ctx.data.File_FullPath());
    std::string error;
    ctx.hdKept = logfiles::HdRecords{};
    ctx.hdKept.header = header;
    ctx.hdKept.fields = logfiles::hdFieldCount(header);
    ctx.hdKept.status = logfiles::HdRecords::Status::NoRecord;
    ctx.hdKeptValid = ctx.hdKept.fields > 0;
    ctx.hdStreamError.clear();
    ctx.hdStreamRecords = 0;
    ctx.hdStream.setWriter(ctx.writer);  // the push's stream is made and written on its writer
    // A sync the worker could not do stops the stream as a failed append does.
    ctx.hdStream.setSyncWorker(ctx.syncWorker, [&ctx](int err) {
        if (!ctx.hdStreamError.empty()) return;
        ctx.hdStreamError = "the HD record file " + ctx.gHDPath + " could not be put on disk: " +
                            logfiles::systemError(err);
        // Its close syncs once more: on the worker, within its limit, never on this thread.
        std::optional<core::SyncWaitScope> waited;
        if (ctx.syncWorker != nullptr && ctx.syncWait && core::SyncWaitScope::current() == nullptr)
            waited.emplace(*ctx.syncWorker, ctx.syncWait);
        ctx.hdStream.close();
        if (ctx.streamSyncFailed) ctx.streamSyncFailed(ctx.hdStreamError);
    });
    bool opened;
    {
        // Made on the writer: the windows are kept going while it is waited for.
        std::optional<core::SyncWaitScope> waited;
        if (ctx.writer && ctx.syncWorker != nullptr && ctx.syncWait && core::SyncWaitScope::current() == nullptr)
            waited.emplace(*ctx.syncWorker, ctx.syncWait);
        opened = ctx.hdStream.open(ctx.gHDPath, header, &error);
    }
    if (!opened) {
        // A disk that does not answer is asked nothing more now: the push is not started.
        if (ctx.hdStream.notAnswering())
            error += ".\r\nThe push is not started; nothing recorded is lost. Choose another folder, or start "
                     "again once the disk answers.";
        ctx.lastError = error;
        ctx.prompter.info("The HD record stream could not be started:\r\n" + error, {},
                          core::MessageIcon::Critical);
        return false;
    }
    // What an earlier, interrupted push of this name left is kept where recovery takes it: said now.
    if (!ctx.hdStream.movedAside().empty())
        ctx.prompter.info(interruptedHdStreamMessage(ctx.hdStream.movedAside()), {}, core::MessageIcon::Information);
    return true;
}

std::string interruptedHdStreamMessage(const std::string& keptAs) {
    // With the ".part" of its cut end, one path a line.
    const bool two = keptAs.find('\n') != std::string::npos;
    return std::string("An HD record file of an earlier, interrupted push of this log name was found") +
           (two ? ", with the unfinished log of its end. They were kept as:\r\n" : ". It was kept as:\r\n") +
           keptAs + "\r\nIts records can be recovered with Temp File Recovery.";
}

bool HDStream_PutRecord(Context& ctx) {
    const auto& r = ctx.arrays.gHDRecords;
    if (ctx.hdKeptValid) {
        if (r.itemCount() == ctx.hdKept.fields) {
            ctx.hdKept.values.insert(ctx.hdKept.values.end(), r.data(), r.data() + r.size());
            ctx.hdKept.records += r.pointCount();
            if (ctx.hdKept.records > 0) ctx.hdKept.status = logfiles::HdRecords::Status::Ok;
        } else {
            ctx.hdKeptValid = false;  // not the stream's layout: the stream on disk is the log
        }
    }
    if (!ctx.hdStreamError.empty()) return false;
    errno = 0;
    // With the push's writer the records are counted once they are in the file; one that fails
    // stops the stream (the records are kept in memory all the same) and is told.
    const std::int64_t records = r.pointCount();
    const auto written = [&ctx, records](int err) {
        if (!ctx.hdStreamError.empty()) return;
        if (err == 0) {
            ctx.hdStreamRecords += records;
            return;
        }
        ctx.hdStreamError = "the HD record file " + ctx.gHDPath + " could not be written: " + logfiles::systemError(err);
        if (ctx.streamSyncFailed) ctx.streamSyncFailed(ctx.hdStreamError);
    };
    if (ctx.hdStream.append(r.data(), r.size(), written)) {
        if (!ctx.hdStream.handsOver()) ctx.hdStreamRecords += records;
        // The records are in the stream; a folder that could not be put on disk is told once.
        if (std::string problem = ctx.hdStream.takeFolderProblem(); !problem.empty()) {
            ctx.lastError = std::move(problem);
            return false;
        }
        return true;
    }
    const int err = errno;
    ctx.hdStreamError = "the HD record file " + ctx.gHDPath + " could not be written: " +
                        (err != 0 ? logfiles::systemError(err) : std::string("the stream is not open"));
    ctx.hdStream.close();
    return false;
}

std::int64_t HDStream_SyncDueInMs(const Context& ctx) {
    return ctx.hdStreamError.empty() ? ctx.hdStream.syncDueInMs() : -1;
}

bool HDStream_Sync(Context& ctx) {
    if (!ctx.hdStreamError.empty()) return false;
    if (ctx.hdStream.sync()) return true;
    ctx.hdStreamError = "the HD record file " + ctx.gHDPath + " could not be put on disk: " +
                        logfiles::systemError(errno);
    ctx.hdStream.close();
    return false;
}

void HDStream_Close(Context& ctx) {
    ctx.hdStream.close();
}

void HDStream_Discard(Context& ctx) {
    ctx.hdStream.discard();
}

void HDStream_Forget(Context& ctx) {
    ctx.hdKept = logfiles::HdRecords{};
    ctx.hdKeptValid = false;
    // The push is over: a later save takes no records of its stream.
    ctx.gHDPath.clear();
}

}  // namespace modFileIO
