// Side files written while a push is recorded: the GPS track, the oxygen
// readings and the dissipation test log; and the total flow of the pressure
// and flow module.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/file_system.h"
#include "core/regional.h"
#include "logfiles/file_io.h"
#include "logfiles/log_open.h"
#include "logfiles/raw_log_file.h"

namespace modFileIO {

namespace {

std::string fixed3(float v) {
    return core::regional::formatNumber(v, "#0.000");
}

// Opens a side file for writing without ever following a link at its name.
// A new file replaces whatever had the name (a link is removed, not followed;
// its target is neither truncated nor created). Appending continues an
// existing regular file only. Anything else at the name (a folder, a FIFO, a
// device) is refused. nullptr with errno set on failure.
std::FILE* openSideFile(const std::string& path, bool append) {
    int fd = -1;
    if (append) {
        // A link at the name is not the file to continue: it goes, and a file of our own starts.
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(path.c_str());
        do {
            fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
    } else {
        for (int attempt = 0; attempt < 8; ++attempt) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
            fd = core::modTools::CreateNewFile(path, 0666);
            if (fd >= 0 || errno != EEXIST) break;
        }
    }
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, append ? "ab" : "wb");
    if (f == nullptr) ::close(fd);
    return f;
}

// False when the line did not reach the file whole.
bool writeText(std::FILE* f, const std::string& line) {
    if (f == nullptr) return false;
    const bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    return std::fflush(f) == 0 && written;
}

// The whole of a regular file (never read through a link), or nullopt with why.
std::optional<std::string> readWhole(const std::string& path, std::string& why) {
    logfiles::BinaryFile f;
    if (!f.open(path, logfiles::BinaryFile::Mode::Read)) {
        why = logfiles::systemError(errno);
        return std::nullopt;
    }
    const std::int64_t length = f.length();
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length < 0 || (!text.empty() && !f.readAt(0, text.data(), text.size()))) {
        why = length < 0 ? logfiles::systemError(errno) : "it could not be read whole";
        return std::nullopt;
    }
    return text;
}

std::string gpsTrackPathOf(const std::string& logPath) { return DropTail(logPath, 7) + "gps.txt"; }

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

}  // namespace

bool GpsTxt_Open(Context& ctx) {
    GpsTxt_Close(ctx);
    ctx.gpsTrackPath = gpsTrackPathOf(ctx.data.File_FullPath());
    ctx.gpsTrack = "Depth\tSignal\tLat\tLong\t\r\n";
    ctx.gpsFile = openSideFile(ctx.gpsTrackPath, false);
    ctx.gpsTrackShort = !writeText(ctx.gpsFile, ctx.gpsTrack);
    return ctx.gpsFile != nullptr;
}

void GpsTxt_AppendLine(Context& ctx, float depth, float signal, float latitudeDec, float longitudeDec) {
    if (ctx.gpsTrackPath.empty()) return;
    const std::string line = fixed3(depth) + "\t" + fixed3(signal) + "\t" +
                             core::regional::formatGeneral(latitudeDec) + "\t" +
                             core::regional::formatGeneral(longitudeDec) + "\r\n";
    ctx.gpsTrack += line;
    if (!writeText(ctx.gpsFile, line)) ctx.gpsTrackShort = true;
}

std::string GpsTxt_Close(Context& ctx) {
    if (ctx.gpsFile != nullptr && std::fclose(ctx.gpsFile) != 0) ctx.gpsTrackShort = true;
    ctx.gpsFile = nullptr;
    // Lines the disk could not take during the push: the track is written again, whole, if the
    // disk takes it now; else the file keeps what it had, and the operator is told.
    std::string told;
    std::string why;
    if (ctx.gpsTrackShort && !ctx.gpsTrackPath.empty() && !WriteTextFile(ctx.gpsTrackPath, ctx.gpsTrack, why))
        told = "The GPS track could not be written whole:\r\n" + ctx.gpsTrackPath + "\r\n(" + why +
               ").\r\nThe file lacks some or all of the positions recorded during the push.";
    ctx.gpsTrackPath.clear();
    ctx.gpsTrack.clear();
    ctx.gpsTrackShort = false;
    return told;
}

std::string SideFiles_Follow(Context& ctx, const std::string& logPath, const std::string& newLogPath) {
    if (logPath == newLogPath) return {};
    std::string told;
    auto stays = [&told](const char* what, const std::string& from, const std::string& to, const std::string& why) {
        if (!told.empty()) told += "\r\n\r\n";
        told += std::string(what) + " could not be put beside the log as\r\n" + to + "\r\n(" + why +
                ").\r\nIt stays beside the log's first name:\r\n" + from;
    };
    std::error_code ec;
    // The GPS track, from the lines kept in memory: whole even where the old disk lacks some.
    if (!ctx.gpsTrackPath.empty() && ctx.gpsTrackPath == gpsTrackPathOf(logPath) &&
        ctx.gpsTrackPath != gpsTrackPathOf(newLogPath)) {
        if (ctx.gpsFile != nullptr && std::fclose(ctx.gpsFile) != 0) ctx.gpsTrackShort = true;
        ctx.gpsFile = nullptr;
        const std::string from = ctx.gpsTrackPath;
        const std::string to = gpsTrackPathOf(newLogPath);
        std::string why;
        if (WriteTextFile(to, ctx.gpsTrack, why)) {
            std::filesystem::remove(from, ec);
            ctx.gpsTrackPath = to;
            ctx.gpsTrackShort = false;
        } else {
            stays("The GPS track", from, to, why);
        }
    }
    // The oxygen readings of an oxygen log, as they are on disk.
    const std::string from = logPath + ".rt.txt";
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(from, ec))) {
        const std::string to = newLogPath + ".rt.txt";
        std::string why;
        const std::optional<std::string> readings = readWhole(from, why);
        if (readings && WriteTextFile(to, *readings, why)) {
            std::filesystem::remove(from, ec);
        } else {
            stays("The oxygen readings", from, to, why);
        }
    }
    return told;
}

bool AppendO2RealTimeText(Context& ctx, std::int32_t counter, float oxygen, float amplitude, float phase) {
    const std::string path = ctx.data.File_FullPath() + ".rt.txt";
    std::FILE* f = openSideFile(path, true);
    if (f == nullptr) return false;
    const float depth = ctx.arrays.gDataRow.empty() ? 0.0f : ctx.arrays.gDataRow[0];
    auto q = [](const std::string& s) { return "\"" + s + "\""; };
    const std::string line = q(core::regional::formatNumber(static_cast<double>(counter), "#0")) + "," +
                             q(core::regional::formatNumber(oxygen, "#0.00")) + "," +
                             q(core::regional::formatNumber(amplitude, "#0")) + "," +
                             q(core::regional::formatNumber(phase, "#0.00")) + "," + q(fixed3(depth)) +
                             "\r\n";
    const bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    return std::fclose(f) == 0 && ok;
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

bool PPDT_OpenLog(Context& ctx, const std::string& currentDepthText) {
    PPDT_CloseLog(ctx);
    ctx.gPPDTPressure.assign(10001, 0.0f);
    const core::DateTime now = core::localNow();
    std::string base;
    if (!ctx.data.File_FullPath().empty()) {
        base = DropTail(ctx.data.File_FullPath(), 11);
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
    ctx.ppdtFile = openSideFile(ctx.gPPDTPath, false);
    if (ctx.ppdtFile == nullptr) return false;
    ctx.gPPDTStart = now;
    writeText(ctx.ppdtFile, "Time\tPressure\tLog: " + ctx.data.File_Title_NoExt() +
                                "\tDepth: " + currentDepthText + "\r\n");
    return true;
}

void PPDT_AppendLine(Context& ctx, std::int32_t seconds, float pressure) {
    writeText(ctx.ppdtFile, std::to_string(seconds) + "\t" + fixed3(pressure) + "\r\n");
}

void PPDT_CloseLog(Context& ctx) {
    if (ctx.ppdtFile != nullptr) std::fclose(ctx.ppdtFile);
    ctx.ppdtFile = nullptr;
}

}  // namespace modFileIO
