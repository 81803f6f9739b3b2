// Side files written while a push is recorded: the GPS track, the oxygen
// readings and the dissipation test log; and the total flow of the pressure
// and flow module.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/regional.h"
#include "core/sync_worker.h"
#include "logfiles/file_io.h"
#include "logfiles/side_file_tails.h"

namespace modFileIO {

namespace {

std::string fixed3(float v) {
    return core::regional::formatNumber(v, "#0.000");
}

std::string gpsTrackPathOf(const std::string& logPath) {
    return DropTail(logPath, 7) + "gps.txt";
}

// Closes a side file (KeptTextFile::close). Its last lines go on disk on the context's sync worker
// while the context's thread goes on with its events (the windows drawn), within the worker's limit
// for a disk that does not answer. A wait already set up on this thread (the end of a push, with its
// own look at the disk) is kept, not hidden by one of its own.
// The wait of the context's thread, set up unless one is already.
std::optional<core::SyncWaitScope>& waitKept(Context& ctx, std::optional<core::SyncWaitScope>& waited) {
    if (ctx.syncWorker != nullptr && ctx.syncWait && core::SyncWaitScope::current() == nullptr)
        waited.emplace(*ctx.syncWorker, ctx.syncWait);
    return waited;
}

std::string closeWaited(Context& ctx, KeptTextFile& file) {
    std::optional<core::SyncWaitScope> waited;
    waitKept(ctx, waited);
    return file.close();
}

// Lines the disk could not take during the push: the file is written again, whole, if the disk
// takes it now; else it keeps its whole lines, and the operator is told which file lacks what.
std::string closeWhole(Context& ctx, KeptTextFile& file, const char* what, const char* lines) {
    const std::string path = file.path();
    const std::string why = closeWaited(ctx, file);
    if (why.empty()) return {};
    return std::string(what) + " could not be written whole:\r\n" + path + "\r\n(" + why +
           ").\r\nThe file lacks some or all of " + lines + " during the push.";
}

// Whole seconds from a to b (negative when b lies before a).
double secondsBetween(const core::DateTime& a, const core::DateTime& b) {
    return std::nearbyint((core::toSerialDate(b) - core::toSerialDate(a)) * 86400.0);
}

std::string twoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string timeStamp(const core::DateTime& t) {
    return twoDigits(t.hour) + "_" + twoDigits(t.minute) + "_" + twoDigits(t.second);
}

// The file at path cut back to its last whole line when a cut left its end torn, unless it is one
// being written (writing).
bool cutBackUnlessWritten(const std::string& path, const std::vector<std::string>& writing,
                          std::vector<std::string>& cut) {
    if (std::find(writing.begin(), writing.end(), path) != writing.end()) return false;
    if (!CutBackTornTail(path)) return false;
    cut.push_back(path);
    return true;
}

// The dissipation tests named after base ("<base> - <depth or time>.ppdt.txt").
void cutBackTests(const std::string& base, const std::vector<std::string>& writing,
                  std::vector<std::string>& cut) {
    namespace fs = std::filesystem;
    const fs::path b(base);
    const std::string prefix = b.filename().string() + " - ";
    const std::string ending = ".ppdt.txt";
    const fs::path folder = b.has_parent_path() ? b.parent_path() : fs::path(".");
    std::vector<std::string> tests;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > prefix.size() + ending.size() && name.starts_with(prefix) && name.ends_with(ending))
            tests.push_back(it->path().string());
    }
    std::sort(tests.begin(), tests.end());
    for (const std::string& test : tests) cutBackUnlessWritten(test, writing, cut);
}

// The base of the dissipation tests of a log: its path less "lif.raw.bin" (ZN_003. for ZN_003.lif.raw.bin).
std::string testBaseOf(const std::string& logPath) {
    return DropTail(logPath, 11);
}

// What the close of a side file still open says, when a new one of its kind is opened.
void tell(Context& ctx, const std::string& told) {
    if (!told.empty()) ctx.prompter.info(told, {}, core::MessageIcon::Exclamation);
}

}  // namespace

bool GpsTxt_Open(Context& ctx) {
    tell(ctx, GpsTxt_Close(ctx));
    ctx.gpsTrack.setSyncWorker(ctx.syncWorker);
    ctx.gpsTrack.setWriter(ctx.writer);  // the push's lines are written on its writer
    const bool opened = ctx.gpsTrack.open(gpsTrackPathOf(ctx.data.File_FullPath()), true);
    ctx.gpsTrack.append("Depth\tSignal\tLat\tLong\t\r\n");
    return opened;
}

void GpsTxt_AppendLine(Context& ctx, float depth, float signal, float latitudeDec, float longitudeDec) {
    ctx.gpsTrack.append(fixed3(depth) + "\t" + fixed3(signal) + "\t" +
                        core::regional::formatGeneral(latitudeDec) + "\t" +
                        core::regional::formatGeneral(longitudeDec) + "\r\n");
}

std::string GpsTxt_Close(Context& ctx) {
    return closeWhole(ctx, ctx.gpsTrack, "The GPS track", "the positions recorded");
}

std::vector<std::string> SideFiles_Writing(const Context& ctx) {
    std::vector<std::string> paths;
    for (const KeptTextFile* file : {&ctx.gpsTrack, &ctx.o2Readings, &ctx.ppdtLog})
        if (file->isOpen()) paths.push_back(file->path());
    return paths;
}

std::vector<std::string> SideFiles_CutBack(const std::string& logPath,
                                           const std::vector<std::string>& writing) {
    std::vector<std::string> cut;
    if (logPath.size() <= 11) return cut;
    cutBackUnlessWritten(gpsTrackPathOf(logPath), writing, cut);
    cutBackUnlessWritten(logPath + ".rt.txt", writing, cut);
    cutBackTests(testBaseOf(logPath), writing, cut);
    return cut;
}

std::string SideFiles_Follow(Context& ctx, const std::string& logPath, const std::string& newLogPath) {
    if (logPath == newLogPath) return {};
    std::string told;
    // Each from the lines kept in memory: whole even where the old disk lacks some.
    auto follow = [&told](KeptTextFile& file, const char* what, const std::string& from,
                          const std::string& to) {
        if (!file.isOpen() || file.path() != from || from == to) return;
        std::string why;
        if (file.moveTo(to, why)) return;
        if (!told.empty()) told += "\r\n\r\n";
        told += std::string(what) + " could not be put beside the log as\r\n" + to + "\r\n(" + why +
                ").\r\nIt stays beside the log's first name:\r\n" + from;
    };
    follow(ctx.gpsTrack, "The GPS track", gpsTrackPathOf(logPath), gpsTrackPathOf(newLogPath));
    follow(ctx.o2Readings, "The oxygen readings", logPath + ".rt.txt", newLogPath + ".rt.txt");
    return told;
}

bool AppendO2RealTimeText(Context& ctx, std::int32_t counter, float oxygen, float amplitude, float phase) {
    // The readings of an earlier log of the same path are continued.
    const std::string path = ctx.data.File_FullPath() + ".rt.txt";
    if (ctx.o2Readings.path() != path) {
        tell(ctx, O2RealTimeText_Close(ctx));
        ctx.o2Readings.setSyncWorker(ctx.syncWorker);
        ctx.o2Readings.setWriter(ctx.writer);
        ctx.o2Readings.open(path, false);
    }
    const float depth = ctx.arrays.gDataRow.empty() ? 0.0f : ctx.arrays.gDataRow[0];
    auto q = [](const std::string& s) { return "\"" + s + "\""; };
    const std::string line = q(core::regional::formatNumber(static_cast<double>(counter), "#0")) + "," +
                             q(core::regional::formatNumber(oxygen, "#0.00")) + "," +
                             q(core::regional::formatNumber(amplitude, "#0")) + "," +
                             q(core::regional::formatNumber(phase, "#0.00")) + "," + q(fixed3(depth)) +
                             "\r\n";
    return ctx.o2Readings.append(line);
}

std::string O2RealTimeText_Why(const Context& ctx) {
    return ctx.o2Readings.why();
}

std::string O2RealTimeText_Close(Context& ctx) {
    return closeWhole(ctx, ctx.o2Readings, "The oxygen readings", "the readings taken");
}

float TotalFlow_FromTable(Context& ctx, std::int16_t row, std::int32_t lastPoint) {
    const auto& t = ctx.arrays.gPresFlowTable;
    if (t.empty() || row < 0 || row >= t.itemCount()) return 0.0f;
    std::int32_t n = lastPoint == 0 ? t.pointCount() - 1 : std::min(lastPoint, t.pointCount() - 1);
    if (n < 0) return 0.0f;
    double sum = 0.0;
    for (std::int32_t p = 0; p <= n; ++p) sum += t(row, p);
    const double mean = sum / (n + 1);
    const core::DateTime end = ctx.modes.gLoopRunning ? core::localNow() : ctx.data.Time_Stop();
    return static_cast<float>(mean * secondsBetween(ctx.data.Time_Start(), end) / 60.0);
}

float TotalFlow_FromExtraPlot(Context& ctx, std::int16_t column) {
    const auto& t = ctx.arrays.gExtraPlotData;
    if (t.empty() || column < 0 || column >= t.itemCount() || t.pointCount() == 0) return 0.0f;
    double sum = 0.0;
    for (std::int32_t p = 0; p < t.pointCount(); ++p) sum += t(column, p);
    const double mean = sum / t.pointCount();
    return static_cast<float>(mean * secondsBetween(ctx.data.Time_Start(), ctx.data.Time_Stop()) / 60.0);
}

bool PPDT_OpenLog(Context& ctx, const std::string& currentDepthText, std::shared_ptr<core::FileWriter> writer) {
    tell(ctx, PPDT_CloseLog(ctx));
    ctx.gPPDTPressure.assign(10001, 0.0f);
    const core::DateTime now = core::localNow();
    std::string base;
    if (!ctx.data.File_FullPath().empty()) {
        base = testBaseOf(ctx.data.File_FullPath());
    } else {
        // The Windows program's C:\Data is the home folder's Data here.
        const char* home = std::getenv("HOME");
        char day[16];
        std::snprintf(day, sizeof day, "%04d-%02d-%02d", now.year, now.month, now.day);
        const std::filesystem::path folder = std::filesystem::path(home ? home : ".") / "Data" / day;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        base = (folder / "PPDT Test").string();
    }
    // Earlier tests of this base that a cut left torn go on from their last whole line (where the
    // test's writer writes: the look may wait for the disk).
    if (writer) {
        writer->submit(base, [base, writing = SideFiles_Writing(ctx)](const core::FileWriter::Sync&) {
            std::vector<std::string> cut;
            cutBackTests(base, writing, cut);
            return 0;
        });
    } else {
        std::vector<std::string> cut;
        cutBackTests(base, SideFiles_Writing(ctx), cut);
    }
    // The depth read-out shows the operator's decimal sign; the name takes
    // "_" for either sign, so a test at depth 0 is named by its time.
    std::string name = currentDepthText;
    for (char& c : name)
        if (c == '.' || c == ',') c = '_';
    if (name == "0_00") name = timeStamp(now);
    ctx.gPPDTPath = base + " - " + name + ".ppdt.txt";
    std::error_code ec;
    if (std::filesystem::exists(ctx.gPPDTPath, ec))
        ctx.gPPDTPath = base + " - " + name + timeStamp(now) + ".ppdt.txt";
    ctx.ppdtLog.setSyncWorker(ctx.syncWorker);
    ctx.ppdtLog.setWriter(writer);
    bool opened = ctx.ppdtLog.open(ctx.gPPDTPath, true);
    if (opened && writer) {
        // The file is made on the writer: a file that cannot be made refuses the test as here; one
        // whose disk does not answer keeps the test's lines in memory until the close.
        std::optional<core::SyncWaitScope> waited;
        waitKept(ctx, waited);
        opened = writer->waitIdle() == ETIMEDOUT || ctx.ppdtLog.why().empty();
    }
    if (!opened) {
        ctx.lastError = ctx.ppdtLog.why();
        ctx.ppdtLog.forget();
        return false;
    }
    ctx.gPPDTStart = now;
    ctx.ppdtLog.append("Time\tPressure\tLog: " + ctx.data.File_Title_NoExt() +
                       "\tDepth: " + currentDepthText + "\r\n");
    return true;
}

bool PPDT_AppendLine(Context& ctx, std::int32_t seconds, float pressure) {
    return ctx.ppdtLog.append(std::to_string(seconds) + "\t" + fixed3(pressure) + "\r\n");
}

std::string PPDT_Why(const Context& ctx) {
    return ctx.ppdtLog.isOpen() ? ctx.ppdtLog.why() : ctx.lastError;
}

std::string PPDT_CloseLog(Context& ctx) {
    const std::string path = ctx.ppdtLog.path();
    const std::string why = closeWaited(ctx, ctx.ppdtLog);
    ctx.ppdtLog.setWriter(nullptr);  // the test's writer is let go with it
    if (why.empty()) return {};
    return "The pore pressure test file could not be written whole:\r\n" + path + "\r\n(" + why +
           ").\r\nThe file lacks some or all of the pressures of the test.";
}

}  // namespace modFileIO
