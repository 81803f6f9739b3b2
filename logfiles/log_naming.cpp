// The name of the next raw log.
#include "logfiles/log_naming.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/number_text.h"
#include "core/options_file.h"
#include "core/sync_worker.h"

namespace modFileIO {

namespace {

// The decimal text of a run of digits plus one, without leading zeros.
std::string incremented(std::string digits) {
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0; --i) {
        if (digits[static_cast<size_t>(i)] == '9') {
            digits[static_cast<size_t>(i)] = '0';
        } else {
            ++digits[static_cast<size_t>(i)];
            break;
        }
    }
    if (i < 0) digits.insert(digits.begin(), '1');
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

constexpr const char* kSaveRawTitle = "Save raw log data as...";

std::string two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Why a new log cannot be written into folder ("" when it can): the recovery stream and the raw
// log go there, so the folder must exist and take a new file. Tried with a hidden file, removed at once.
std::string folderProblem(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // The nearest part of the path that is there says why: a file where a folder should be.
        for (fs::path p(folder); !p.empty(); p = p.parent_path()) {
            const auto type = fs::status(p, ec).type();
            if (type == fs::file_type::not_found) {
                if (p == p.parent_path()) break;
                continue;
            }
            if (type != fs::file_type::directory)
                return "The folder \"" + folder + "\" cannot be used: \"" + p.string() + "\" is a file, not a folder.";
            break;
        }
        return "The folder \"" + folder + "\" does not exist.";
    }
    const std::string probe = core::modTools::HiddenTempName(folder + "/RYN write check", ::getpid(), 0);
    const int fd = core::modTools::CreateNewFile(probe, 0600);
    if (fd < 0) {
        const int err = errno;
        if (err != EEXIST)
            return "The folder \"" + folder + "\" cannot be written: " + core::modTools::SystemErrorText(err) + ".";
    } else {
        ::close(fd);
        ::unlink(probe.c_str());
    }
    return {};
}

// "12.3 MB" (binary megabytes, one decimal, "." whatever the language).
std::string megabytes(std::uint64_t bytes) {
    const std::uint64_t tenths = (bytes * 10 + (std::uint64_t{1} << 19)) >> 20;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

// Why folder cannot take a new log of `bytes` (FolderRoomProblem's check). It touches nothing but
// the folder's disk and its own copies: it may run on a thread of its own.
std::string roomProblem(const std::string& folder, std::uint64_t bytes, const std::string& what);

}  // namespace

std::uint64_t LogSpaceNeeded(std::int32_t dataSets, std::int32_t wavePoints, bool presFlow, bool hd,
                             std::int64_t points) {
    const std::uint64_t row = static_cast<std::uint64_t>(std::max(dataSets, 0)) + 1 + (presFlow ? 5 : 0);
    const std::uint64_t record = 4 * (row + static_cast<std::uint64_t>(std::max(wavePoints, 0)) + 1);
    // The recovery stream and the raw log (written whole before the stream goes) hold a record each,
    // the log's text lists and its export about 32 characters a column; an HD log also carries the
    // board's records of each point twice (stream and log).
    const std::uint64_t perPoint = 2 * record + 32 * row * 2 + (hd ? kHdBytesPerPoint : 0);
    return static_cast<std::uint64_t>(std::max<std::int64_t>(points, 0)) * perPoint + kSideFilesBytes;
}

std::string FolderRoomProblem(const std::string& folder, std::uint64_t bytes, const std::string& what) {
    // Where a wait is set up on this thread (the start of a push, the end's question), the check
    // runs on its worker while this thread keeps its events going, and is given up once its disk
    // has shown no progress for the worker's limit: the probe then goes on on its own thread and
    // removes its file whenever the disk answers. Elsewhere it runs here.
    auto told = std::make_shared<std::string>();
    const int err = core::RunOnDisk(folder + "/RYN space check", [folder, bytes, what, told] {
        *told = roomProblem(folder, bytes, what);
        return 0;
    });
    if (err == ETIMEDOUT) {
        const std::string dead = core::NotAnsweringFolder(folder);
        if (dead == folder) return "The disk of the folder \"" + folder + "\" is not answering.";
        // The check never began: the program already waits on as many disks that do not answer as
        // it may, and this folder's disk may well be healthy.
        return "The folder \"" + folder + "\" could not be checked: too many disks are not answering, the disk of the folder \"" + dead + "\" among them.";
    }
    return *told;  // the worker's lock passed it here
}

namespace {

std::string roomProblem(const std::string& folder, std::uint64_t bytes, const std::string& what) {
    if (std::string problem = folderProblem(folder); !problem.empty()) return problem;
    if (bytes == 0) return {};
    const std::string need = " " + what + " needs about " + megabytes(bytes) + ".";
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) == 0) {
        const std::uint64_t free = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
        if (free < bytes) return "The folder \"" + folder + "\" has only " + megabytes(free) + " free." + need;
    }
    const auto cannotTake = [&](int err) {
        return "The folder \"" + folder +
               "\" cannot take a whole log: " + core::modTools::SystemErrorText(err) + "." + need;
    };
    // A file longer than this process may write (its file-size limit) is cut short.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < bytes)
        return cannotTake(EFBIG);
    // The space reported is not always what a file may take (quotas, limits): it is taken for real
    // once and given back. Not on a file system in memory: there the reservation would be memory
    // taken for a moment, and its free space is what it can take.
    struct statfs kind {};
    if (::statfs(folder.c_str(), &kind) == 0 && (kind.f_type == TMPFS_MAGIC || kind.f_type == RAMFS_MAGIC))
        return {};
    const std::string probe = core::modTools::HiddenTempName(folder + "/RYN space check", ::getpid(), 0);
    const int fd = core::modTools::CreateNewFile(probe, 0600);
    if (fd < 0) return {};  // the folder check above found it writable
    // The blocks are taken and the file keeps its size of 0: nothing is written. A reservation that
    // makes the file that long is emulated on FAT (vfat, exFAT) by writing the zeros through the page
    // cache, which the removal then waits for on a stick mounted with "flush": seconds at every start
    // and wear on the stick. A file system without reservations is taken at its free space.
    const int err = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) == 0 ? 0 : errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (err == 0 || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL) return {};
    return cannotTake(err);
}

}  // namespace

std::string RawLogExtension(const core::Modes& m) {
    if (m.gO2Mode) return kO2Ext;
    if (m.gColorMode) return kColorExt;
    return kLifExt;
}

std::string PlotSchemeExtension(const core::Modes& m) {
    if (m.gO2Mode) return ".o2.plt";
    if (m.gColorMode) return ".clr.plt";
    return ".lif.plt";
}

std::string FirstLogName(const core::Modes& m) {
    if (m.gO2Mode) return "O2_001";
    if (m.gColorMode) return "Clr_001";
    return m.gProcessMode == core::kProcessDravlin ? "DV_001" : "ZN_001";
}

std::string ProposeNextName(const std::string& storedTitle, const core::Modes& modes) {
    // The stored title comes from the options file: only its file-name part
    // counts, so the next log stays in the log folder.
    const size_t slash = storedTitle.find_last_of("/\\");
    const std::string lastTitle = slash == std::string::npos ? storedTitle : storedTitle.substr(slash + 1);
    if (lastTitle.find_first_not_of(' ') == std::string::npos || lastTitle == "." || lastTitle == "..")
        return FirstLogName(modes);
    size_t start = lastTitle.size();
    while (start > 0 && lastTitle[start - 1] >= '0' && lastTitle[start - 1] <= '9') --start;
    if (start == lastTitle.size()) return lastTitle + "_01";
    const std::string run = lastTitle.substr(start);
    const std::string sum = incremented(run);
    std::string text = sum;
    if (sum.size() < run.size()) {
        const std::string padded = "0000000" + sum;
        text = padded.substr(padded.size() - std::min(padded.size(), run.size()));
    }
    return lastTitle.substr(0, start) + text;
}

std::string GpsLogName(const core::DateTime& t, float longitudeDec, float latitudeDec) {
    auto number = [](float v) {
        std::string s = core::formatNumber(v, "#0.00000");
        std::replace(s.begin(), s.end(), '.', 'd');
        std::replace(s.begin(), s.end(), ',', 'd');
        return s;
    };
    return std::to_string(t.year) + two(t.month) + two(t.day) + " " + two(t.hour) + two(t.minute) +
           two(t.second) + " " + number(longitudeDec) + " " + number(latitudeDec);
}

std::string ChooseAnotherFolderText(const std::string& what) {
    return " Choose another folder for " + what + ".";
}

std::optional<std::string> AskForPlace(core::Prompter& prompter, const PlaceRequest& request,
                                       const std::string& path, std::string problem) {
    // Each time the dialog proposes the place first meant, whose folder was the last good one.
    const auto needed = [&] { return !request.stillNeeded || request.stillNeeded(); };
    for (;;) {
        if (!needed()) return std::nullopt;
        if (!problem.empty())
            prompter.info(problem + ChooseAnotherFolderText(request.what), "",
                          core::MessageIcon::Exclamation);
        if (!needed()) return std::nullopt;
        const auto chosen = prompter.savePath(request.title, path, request.filter);
        if (!chosen || chosen->empty() || !needed()) return std::nullopt;
        std::string chosenPath = *chosen;
        if (chosenPath.ends_with(".lif.raw.lif.raw.bin"))
            chosenPath = chosenPath.substr(0, chosenPath.size() - 12) + ".bin";
        // The dialog's default extension, for a name typed without it.
        if (!core::asciiEndsWithNoCase(chosenPath, request.ext)) chosenPath += request.ext;
        std::string fileName, folder;
        core::modTools::SplitPath(chosenPath, fileName, folder);
        if (folder.empty()) return std::nullopt;
        problem = FolderRoomProblem(folder, request.need, request.room);
        if (problem.empty()) return chosenPath;
    }
}

namespace {

// The path chosen as a log's name, with GPS naming named gpsName in its folder whatever was typed;
// nullopt for a path without a folder or a file name no longer than the extension.
std::optional<std::string> logPath(std::string path, const std::string& gpsName, const std::string& ext) {
    std::string fileName, folder;
    core::modTools::SplitPath(path, fileName, folder);
    if (folder.empty()) return std::nullopt;
    if (!gpsName.empty()) {
        fileName = gpsName + ext;
        path = folder + "/" + fileName;
    }
    if (fileName.size() <= ext.size()) return std::nullopt;
    return path;
}

}  // namespace

void RecordLogName(Context& ctx, NamingState& state, NamingFolders& folders, NamingHooks& hooks,
                   const ChosenLog& chosen) {
    const std::string ext = RawLogExtension(ctx.modes);
    const std::string& path = chosen.path;
    std::string fileName, folder;
    core::modTools::SplitPath(path, fileName, folder);
    folders.gInitDir = folder;
    folders.gBrowseFolder = folders.gInitDir;
    modIni::SetInitDir(folders.gOptionsIni, folders.gInitDir);
    ctx.settings.setText("Tab", "Dir1", folders.gInitDir);
    ctx.settings.setText("Tab", "drvList", modIni::DriveOf(folders.gInitDir));

    ctx.data.File_FullPath(path);
    ctx.data.File_Title(fileName);
    const std::string title = fileName.substr(0, fileName.size() - std::min(ext.size(), fileName.size()));
    state.gLastTitle = title;
    ctx.data.File_Title_NoExt(title);
    modIni::SetInitFile(folders.gOptionsIni, title);

    // Kept until the new log is on disk.
    state.stalePlotScheme = path.substr(0, path.size() - std::min(ext.size(), path.size())) +
                            PlotSchemeExtension(ctx.modes);

    hooks.Caption_Set();
    state.namedOnce = true;
    if (chosen.gps) state.gKeepLastTitle = true;
}

std::int32_t SaveRawLog_Dialog(Context& ctx, NamingState& state, NamingFolders& folders, NamingHooks& hooks,
                               ChosenLog& chosen) {
    std::string proposal = ProposeNextName(state.gLastTitle, ctx.modes);
    const bool gps = ctx.settings.checkState("Tab", "chkGPS_Filename") == 1;
    std::string gpsName;
    if (gps) {
        if (!state.namedOnce)
            ctx.prompter.info(
                "You have chosen to auto-name based on GPS. Select a folder in the following dialog. "
                "Filename "
                "does not matter.");
        gpsName = GpsLogName(hooks.now(), hooks.longitudeDec(), hooks.latitudeDec());
        proposal = state.gKeepLastTitle ? gpsName : "GPS auto";
    }

    std::error_code ec;
    if (folders.gInitDir.empty()) folders.gInitDir = folders.gBrowseFolder;
    if (folders.gInitDir.empty()) folders.gInitDir = std::filesystem::current_path(ec).string();

    const RawFileDialog dialog = SetupRawFileDialog(ctx);
    const std::string& ext = dialog.extension;
    std::string path = folders.gInitDir + "/" + proposal + ext;
    std::string problem;
    if (state.gKeepLastTitle) {
        // Repeated GPS naming asks nothing, unless the folder of the earlier logs cannot take a file now.
        problem = FolderRoomProblem(folders.gInitDir, 0);
        if (problem.empty() && std::filesystem::exists(path, ec)) {
            ctx.prompter.info("File exists, record cancelled");
            return kNamingCancelled;
        }
    }
    // A push never starts into a folder it cannot write: the dialog is shown again until the
    // operator chooses one that takes the log, or cancels.
    if (!state.gKeepLastTitle || !problem.empty()) {
        const auto asked = AskForPlace(ctx.prompter, {kSaveRawTitle, dialog.filter, ext, "the log", 0},
                                       folders.gInitDir + "/" + proposal, problem);
        if (!asked) return kNamingCancelled;
        path = *asked;
    }
    const auto named = logPath(path, gpsName, ext);
    if (!named) return kNamingCancelled;
    chosen = {*named, gps};
    return kNamingDone;
}

std::int32_t SaveRawLog_Elsewhere(Context& ctx, ChosenLog& chosen, std::uint64_t need, const std::string& problem) {
    const RawFileDialog dialog = SetupRawFileDialog(ctx);
    const auto asked = AskForPlace(ctx.prompter, {kSaveRawTitle, dialog.filter, dialog.extension, "the log", need},
                                   chosen.path, problem);
    if (!asked) return kNamingCancelled;
    // A GPS-named log keeps its name in its new folder.
    std::string gpsName;
    if (chosen.gps) {
        std::string fileName, folder;
        core::modTools::SplitPath(chosen.path, fileName, folder);
        gpsName = fileName.substr(0, fileName.size() - std::min(dialog.extension.size(), fileName.size()));
    }
    const auto named = logPath(*asked, gpsName, dialog.extension);
    if (!named) return kNamingCancelled;
    chosen.path = *named;
    return kNamingDone;
}

void PlotScheme_RemoveStale(NamingState& state, bool saved) {
    if (saved && !state.stalePlotScheme.empty()) {
        std::error_code ec;
        std::filesystem::remove(state.stalePlotScheme, ec);
    }
    state.stalePlotScheme.clear();
}

void declareNamingControls(core::Settings& settings) {
    settings.declareDefault("Tab", 0, "chkGPS_Filename", -1, "0");
}

}  // namespace modFileIO
