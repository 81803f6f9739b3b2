// The recovery stream of the log being recorded and the recovery of an
// interrupted push from it.
#include "logfiles/recovery_stream.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <filesystem>
#include <vector>

#include "core/file_system.h"
#include "logfiles/log_open.h"

namespace modFileIO {

static_assert(std::endian::native == std::endian::little, "the stream holds little-endian floats");

namespace {

constexpr std::string_view kStreamTail = ".lif.raw.bin.temp";

// A free name for a stale stream: "<title>_Interrupted[n]<raw ext>.temp".
std::string asideName(const std::string& streamPath) {
    namespace fs = std::filesystem;
    std::string base = streamPath, tail;
    for (std::string_view ext : {".lif.raw.bin.temp", ".o2.raw.bin.temp", ".clr.raw.bin.temp"}) {
        if (core::modTools::EndsWithNoCase(streamPath, ext)) {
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

bool writeFloats(std::FILE* f, const std::vector<float>& v, size_t count) {
    if (count == 0) return true;
    return std::fwrite(v.data(), sizeof(float), count, f) == count;
}

class BusyPointer {
  public:
    explicit BusyPointer(FileIOHooks& hooks) : hooks_(hooks) { hooks_.busy(true); }
    ~BusyPointer() { hooks_.busy(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

  private:
    FileIOHooks& hooks_;
};

}  // namespace

TempStream::~TempStream() {
    TempStream_Close(*this);
}

QuietLoader QuietRawLogLoader(Context& ctx, OpenServices& svc) {
    return [&ctx, &svc](const std::string& path) {
        std::string p = path, exportPath;
        bool quiet = true, planFlag = false;
        return LoadRawLog(ctx, svc, p, quiet, exportPath, planFlag);
    };
}

std::string TempStreamPath(const std::string& rawPath) {
    return rawPath + ".temp";
}

bool TempStream_Open(Context& ctx, TempStream& stream) {
    if (stream.file) return true;
    const std::string path = TempStreamPath(ctx.data.File_FullPath());
    std::error_code ec;
    stream.movedAside.clear();
    // A stream of an earlier push of this path is kept for its own recovery.
    if (std::filesystem::exists(path, ec)) {
        const std::string aside = asideName(path);
        std::filesystem::rename(path, aside, ec);
        if (ec) {
            ctx.lastError =
                "the earlier recovery stream " + path + " could not be moved aside: " + ec.message();
            return false;
        }
        stream.movedAside = aside;
    }
    stream.file = std::fopen(path.c_str(), "ab");
    if (!stream.file) {
        ctx.lastError = "the recovery stream " + path + " could not be created";
        return false;
    }
    stream.path = path;
    return true;
}

bool TempStream_Append(Context& ctx, TempStream& stream) {
    auto& a = ctx.arrays;
    if (!TempStream_Open(ctx, stream)) return false;
    if (ctx.modes.gPresFlowOn && a.gPresFlowRow.size() < 5) {
        ctx.lastError = "the pressure and flow row has fewer than five values";
        return false;
    }
    bool ok = writeFloats(stream.file, a.gDataRow, a.gDataRow.size());
    if (ok && ctx.modes.gPresFlowOn) ok = writeFloats(stream.file, a.gPresFlowRow, 5);
    if (ok) ok = writeFloats(stream.file, a.gWave, a.gWave.size());
    // On disk at every point: a crash loses at most the point being stored.
    if (ok) ok = std::fflush(stream.file) == 0;
    if (!ok) ctx.lastError = "the recovery stream " + stream.path + " could not be written";
    return ok;
}

void TempStream_Close(TempStream& stream) {
    if (stream.file) std::fclose(stream.file);
    stream.file = nullptr;
    stream.path.clear();
}

void TempStream_Delete(Context& ctx, TempStream& stream) {
    const std::string path = TempStreamPath(ctx.data.File_FullPath());
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        TempStream_Close(stream);
        std::filesystem::remove(path, ec);
    }
    TempStream_Close(stream);
}

std::string TempRecovery(Context& ctx, std::string& tempPath, std::string& completePath,
                         const QuietLoader& load) {
    auto fail = [&](const std::string& why) {
        ctx.lastError = why;
        ctx.prompter.info(why + "\r\nNothing was recovered.", {}, core::MessageIcon::Exclamation);
        return std::string();
    };
    if (!core::modTools::EndsWithNoCase(tempPath, kStreamTail))
        return fail("The file is not a recovery stream (*.lif.raw.bin.temp):\r\n" + tempPath);

    BusyPointer busy(ctx.hooks);
    if (load(completePath) != 1) return fail("The complete log could not be loaded:\r\n" + completePath);

    auto& a = ctx.arrays;
    auto& d = ctx.data;
    const std::int32_t dataSets = d.DataSets();
    const std::int32_t wavePoints = d.WavePoints();
    const bool presFlow = d.PresFlow();
    if (dataSets < 0 || wavePoints < 0)
        return fail("The complete log gives no record layout for the stream:\r\n" + completePath);
    const std::int64_t rowCount = dataSets + 1, waveCount = std::int64_t{wavePoints} + 1;
    const std::int64_t recordFloats = rowCount + (presFlow ? 5 : 0) + waveCount;
    const std::int64_t recordBytes = recordFloats * 4;

    std::error_code ec;
    const auto size = std::filesystem::file_size(tempPath, ec);
    if (ec) return fail("The recovery stream could not be read:\r\n" + tempPath);
    const std::int64_t records = static_cast<std::int64_t>(size) / recordBytes;
    if (records == 0) return fail("The recovery stream holds no complete point:\r\n" + tempPath);
    if (records > kMaxRecoveredRecords)
        return fail("The recovery stream holds " + std::to_string(records) +
                    " points, more than the 10,001 a log can hold:\r\n" + tempPath);
    const auto r = static_cast<std::int32_t>(records);

    std::vector<float> buffer(static_cast<size_t>(records * recordFloats));
    {
        std::FILE* f = std::fopen(tempPath.c_str(), "rb");
        if (!f) return fail("The recovery stream could not be read:\r\n" + tempPath);
        const size_t got = std::fread(buffer.data(), sizeof(float), buffer.size(), f);
        std::fclose(f);
        if (got != buffer.size()) return fail("The recovery stream could not be read:\r\n" + tempPath);
    }

    a.gDataTable.assign(static_cast<std::int32_t>(rowCount), r);
    a.gWaveMatrix.assign(static_cast<std::int32_t>(waveCount), r);
    a.gPointCut.assign(static_cast<size_t>(r), false);
    if (presFlow) a.gPresFlowTable.assign(5, r);
    for (std::int32_t k = 0; k < r; ++k) {
        const float* rec = buffer.data() + static_cast<size_t>(k) * static_cast<size_t>(recordFloats);
        std::copy(rec, rec + rowCount, a.gDataTable.point(k).begin());
        rec += rowCount;
        if (presFlow) {
            std::copy(rec, rec + 5, a.gPresFlowTable.point(k).begin());
            rec += 5;
        }
        std::copy(rec, rec + waveCount, a.gWaveMatrix.point(k).begin());
    }
    // Lists of the complete log that follow the point count are padded, so the
    // writer never reads past their end.
    if (!a.gBlowTable.empty() && a.gBlowTable.pointCount() < r) a.gBlowTable.resizePoints(r);
    if (!a.gCounterList.empty() && a.gCounterList.size() < static_cast<size_t>(r)) a.gCounterList.resize(r);
    if (!presFlow && !a.gPresFlowTable.empty() && a.gPresFlowTable.pointCount() < r)
        a.gPresFlowTable.resizePoints(r);

    d.GPS_Clear();
    d.DataPoints(r - 1);

    std::string out = tempPath.substr(0, tempPath.size() - kStreamTail.size()) + "_Recovered.lif.raw.bin";
    // The record names the recovered log from here on, so its save writes the
    // recovered log's catalogue entry, never over the complete log's.
    {
        std::string fileName, folder;
        core::modTools::SplitPath(out, fileName, folder);
        d.File_FullPath(out);
        d.File_Title(fileName);
        d.File_Title_NoExt(fileName.substr(0, fileName.size() - std::string_view(".lif.raw.bin").size()));
    }
    if (!SaveRaw_LIF(ctx, out)) return {};  // the writer has said why
    if (load(out) != 1) return fail("The recovered log could not be loaded again:\r\n" + out);

    // The maximum signal and its depth over the reprocessed points.
    const std::int32_t last = std::min(d.DataPoints(), a.gDataTable.pointCount() - 1);
    float maxSignal = 0.0f, maxDepth = 0.0f;
    for (std::int32_t k = 0; k <= last; ++k) {
        if (a.gDataTable(core::kColSignal, k) > maxSignal) {
            maxSignal = a.gDataTable(core::kColSignal, k);
            maxDepth = a.gDataTable(core::kColDepth, k);
        }
    }
    const float deepest = last >= 0 ? a.gDataTable(core::kColDepth, last) : 0.0f;
    if (d.Metric()) {
        d.Depth_Max_M(deepest);
        d.Signal_MaxDepth_M(maxDepth);
    } else {
        d.Depth_Max_Ft(deepest);
        d.Signal_MaxDepth_Ft(maxDepth);
    }
    d.Signal_MaxValue(maxSignal);

    if (!SaveRaw_LIF(ctx, out)) return {};
    if (load(out) != 1) return fail("The recovered log could not be loaded again:\r\n" + out);
    return out;
}

}  // namespace modFileIO
