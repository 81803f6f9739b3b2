// What interrupted saves of our own leave in a log folder, and when it may go; what a log saved
// elsewhere leaves beside its first name.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_system.h"
#include "logfiles/file_io.h"
#include "logfiles/recovery_stream.h"

namespace modFileIO {

namespace {

constexpr std::array<std::string_view, 3> kLogEndings{".lif.raw.bin", ".clr.raw.bin", ".o2.raw.bin"};
constexpr std::array<std::string_view, 2> kExportEndings{".lif.dat.txt", ".clr.dat.txt"};
constexpr std::string_view kPart = ".part";
constexpr std::string_view kRecovered = "_Recovered";

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() > tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The title of a file our savers write ("<title>.lif.raw.bin", "<title>.lif.dat.txt", ...,
// also under its ".part" name); false for any other name.
bool titleOf(std::string_view name, std::string& title) {
    if (endsWith(name, kPart)) name.remove_suffix(kPart.size());
    for (auto group : {std::span<const std::string_view>(kLogEndings), std::span<const std::string_view>(kExportEndings)})
        for (std::string_view ending : group)
            if (endsWith(name, ending)) {
                title = std::string(name.substr(0, name.size() - ending.size()));
                return true;
            }
    return false;
}

bool regularWithData(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The log of a title is complete in the folder, or the recovery stream of its points is kept
// (for a recovery's output: the stream it is rebuilt from).
bool pointsSafe(const std::string& folder, const std::string& title) {
    for (std::string_view ending : kLogEndings) {
        const std::string log = folder + "/" + title + std::string(ending);
        if (regularWithData(log) || present(TempStreamPath(log))) return true;
    }
    if (endsWith(title, kRecovered)) {
        const std::string source = title.substr(0, title.size() - kRecovered.size());
        for (std::string_view ending : kLogEndings)
            if (present(TempStreamPath(folder + "/" + source + std::string(ending)))) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> RemoveSaveLeftovers(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> removed;
    if (folder.empty()) return removed;
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    for (const std::string& name : names) {
        std::string title;
        const std::string path = folder + "/" + name;
        if (name.front() != '.' && endsWith(name, kPart)) {
            if (!titleOf(name, title) || !pointsSafe(folder, title)) continue;
            if (::unlink(path.c_str()) == 0) removed.push_back(path);  // a link goes, never its target
            continue;
        }
        // ".<target>.tmp<pid>_<n>": the INI writer's; its own check keeps those of running processes.
        const size_t tmp = name.rfind(".tmp");
        if (name.size() < 2 || name.front() != '.' || tmp == std::string::npos || tmp < 2) continue;
        const std::string target = name.substr(1, tmp - 1);
        if (!titleOf(target, title) || !pointsSafe(folder, title)) continue;
        core::modTools::RemoveStaleTempFiles(folder + "/" + target);
        if (!present(path)) removed.push_back(path);
    }
    return removed;
}

std::string LeftBehindMessage(const std::string& savedPath, const std::string& folder,
                              const std::string& reason, const std::vector<std::string>& names) {
    std::string text = "The log is saved whole as\r\n" + savedPath +
                       "\r\nThese files of the push stay beside its first name, as the folder would not "
                       "let them go (" +
                       reason + "):\r\n" + folder;
    for (const std::string& name : names) text += "\r\n" + name;
    return text +
           "\r\nThey hold nothing the saved log lacks, and the recovery file among them is no "
           "interrupted push: delete them once the folder can be written again.";
}

std::string RemoveLeftBehind(const std::string& savedPath, const std::vector<std::string>& paths) {
    std::string folder, reason;
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        if (path.empty() || !present(path)) continue;
        if (path.ends_with(".temp")) {
            std::string unmarked;
            logfiles::markTempStreamDone(path, unmarked);  // its blocks never pass for another file's points
        }
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) continue;
        const std::string why = std::strerror(errno);
        const std::filesystem::path p(path);
        if (folder.empty()) folder = p.parent_path().string();
        if (reason.empty()) reason = why;
        names.push_back(p.filename().string() + (why == reason ? "" : " (" + why + ")"));
    }
    return names.empty() ? std::string() : LeftBehindMessage(savedPath, folder, reason, names);
}

}  // namespace modFileIO
