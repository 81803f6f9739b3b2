/*
 * Finds folders, lists and tests files, and creates, locks, writes and removes temporary files
 * through POSIX calls. Searches split a path with SplitPath, read the folder through entries and
 * filter its names with WildcardMatch. Nothing is remembered in memory between calls; writers and
 * removers of temporary files meet on disk. A writer creates its file, then LockNewTemp takes an
 * exclusive flock, which makes the shared flock tried by HoldIfWriterGone fail. Where flock does
 * not work, the pid and host in the name decide, so WriterTempName and writerOfName must change
 * together.
 */
#include "core/file_system.h"
#include "core/sync_worker.h"
#include "core/ascii_text.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/prompter.h"

namespace core::modTools {
namespace {

// The limit itself still passes: 10001 names are returned, 10002 give an empty list.
constexpr size_t kMaxFoundFiles = 10001;

// An unset variable and one set to nothing both come back as "", so callers need one test for the
// two.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string home() {
    std::string h = env("HOME");
    // The user database is asked only when HOME is unset or empty. If it has no record either, the
    // result stays "" and callers build paths straight under "/".
    if (h.empty())
        if (const passwd* pw = ::getpwuid(::getuid())) h = pw->pw_dir;
    return h;
}

// Keeps at least one character, so "/" stays the root while "a//" becomes "a".
std::string stripTrailingSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string dataHome() {
    const std::string xdg = env("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return stripTrailingSlash(xdg);  // relative values are ignored
    return home() + "/.local/share";
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Entries of a folder matching a pattern: {name, is folder}. Empty when the folder cannot be read.
struct Entry {
    std::string name;
    bool folder;
};
// An empty folder means the current directory, and the paths given to stat then stay relative as
// well. Hidden names are included; callers that don't want them filter them out.
std::vector<Entry> entries(const std::string& folder, std::string_view pattern, bool* opened = nullptr) {
    std::vector<Entry> out;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    // The returned list is empty both for an empty folder and for one that cannot be read; this
    // flag tells the two apart.
    if (opened) *opened = dir != nullptr;
    if (!dir) return out;
    while (const dirent* e = ::readdir(dir)) {
        // Copied at once, because the next readdir may overwrite the record that d_name lives in.
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!WildcardMatch(pattern, name)) continue;
        struct stat st {};
        const std::string full = (folder.empty() ? std::string() : folder + "/") + name;
        // stat follows links, so a link to a folder counts as a folder, and a link whose target is
        // gone is dropped from the list.
        if (::stat(full.c_str(), &st) != 0) continue;
        out.push_back({name, S_ISDIR(st.st_mode)});
    }
    ::closedir(dir);
    // readdir gives no fixed order. This one compares bytes, so "B" comes before "a" although
    // matching ignores letter case.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return out;
}

// Names starting with "." are dropped after matching, so even the pattern ".*" finds nothing here.
std::vector<std::string> matchingFiles(const std::string& folder, std::string_view pattern) {
    std::vector<std::string> out;
    for (const auto& e : entries(folder, pattern))
        if (!e.folder && e.name.front() != '.') out.push_back(e.name);
    return out;
}

// Unlike matchingFiles, this keeps hidden folders, so a search with depth goes into them too.
std::vector<std::string> subfolders(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : entries(folder, "*"))
        if (e.folder) out.push_back(folder + "/" + e.name);
    return out;
}

}  // namespace

// Walks both strings once and goes back only to the latest "*". For "a*b" on "acbxb", the star
// first takes "c" and "b" matches at index 2, but "x" is left over; the star is then widened to
// "cbx" and the final "b" matches.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first stands for nothing. Its place and the current place in the name are
            // kept, so a later mismatch can widen it by one character.
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up here, so the pattern matches only if nothing but stars was left. An
    // empty pattern therefore matches only an empty name.
    return p == pattern.size();
}

std::string GetDataRoot(bool /*flag*/) {
    // Taken as it stands, even when relative, whereas dataHome ignores a relative XDG_DATA_HOME.
    const std::string root = env("RYN_DATA_ROOT");
    if (!root.empty()) return stripTrailingSlash(root);
    return dataHome() + "/RYN";
}

std::string GetSpecialFolder(int csidl) {
    switch (csidl) {
        case kCsidlAppData:
        case kCsidlLocalAppData:
        case kCsidlCommonAppData: return dataHome();
        case kCsidlPersonal:
        case kCsidlCommonDocuments: {
            const std::string docs = env("XDG_DOCUMENTS_DIR");
            return !docs.empty() && docs.front() == '/' ? stripTrailingSlash(docs) : home() + "/Documents";
        }
        case kCsidlDesktop:
        case kCsidlDesktopDirectory: return home() + "/Desktop";
        case kCsidlMyPictures: return home() + "/Pictures";
        case kCsidlProfile: return home();
        default: return "";
    }
}

std::string ProgramFolder() {
    std::error_code ec;
    // On Linux this link leads to the running program's file. If it cannot be read, the working
    // directory is used, and "" if that fails as well.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

// "/x" and "x" both give the folder "", so callers that go on to open the folder must look at the
// path's first character again. "a/b/" gives the name "" and the folder "a/b".
void SplitPath(std::string_view path, std::string& fileName, std::string& folder) {
    const size_t at = path.find_last_of("/\\");
    if (at == std::string_view::npos) {
        fileName = std::string(path);
        folder.clear();
        return;
    }
    // Written before the folder is cut from path, so path must not be a view into either output
    // string.
    fileName = std::string(path.substr(at + 1));
    folder = std::string(path.substr(0, at));
}

std::string CleanFileName(std::string_view name, std::string_view replacement) {
    std::string out(name);
    // One pass per character, each over the result of the last. A replacement holding a listed
    // character is therefore replaced again when that character's turn comes.
    for (char bad : {':', '\\', '/', '?', '*', '<', '>', '|', '"'}) {
        std::string next;
        for (char c : out) {
            if (c == bad)
                next += replacement;
            else
                next.push_back(c);
        }
        out = std::move(next);
    }
    return out;
}

bool FileExists(std::string_view path) {
    if (path.empty()) return false;
    std::string name, folder;
    SplitPath(path, name, folder);
    if (!hasWildcard(name)) {
        struct stat st {};
        return ::stat(std::string(path).c_str(), &st) == 0;
    }
    if (folder.empty() && !path.empty() && (path.front() == '/' || path.front() == '\\')) folder = "/";
    // Folders and hidden names count here, though ListFiles leaves both out.
    return !entries(folder, name).empty();
}

// Tests both kinds of lock, since on Linux a flock and a POSIX lock on a local file do not see
// each other. The answer holds only for the moment of the test, as the probe's own lock is given
// up before returning.
bool IsFileLocked(const std::string& path) {
    // Opened without waiting (a FIFO would block until a writer came); anything
    // but a regular file cannot be replaced like one and counts as locked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A file that is missing or unreadable is reported as locked too.
    if (fd < 0) return true;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return true;
    }
    bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked) {
        // Zeroed, so start and length are 0, which means the whole file. F_GETLK takes no lock: it
        // writes a conflicting lock into probe, or F_UNLCK when there is none.
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) locked = true;
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return locked;
}

bool MakeDirIfMissing(std::string& path, Prompter& prompter) {
    auto attempt = [](const std::string& p) {
        if (p.empty()) return false;
        struct stat st {};
        // Anything that already has the name is accepted, without a look at whether it is a
        // folder.
        if (::stat(p.c_str(), &st) == 0) return true;
        return ::mkdir(p.c_str(), 0777) == 0;
    };
    if (attempt(path)) return true;
    // path belongs to the caller and is changed here, so the caller must go on with the new value,
    // even after a false result.
    path = GetDataRoot() + "/Temp";
    prompter.info("Err with path, path set to: " + path, {}, MessageIcon::None);
    std::error_code ec;
    // mkdir makes one level only, so the data root has to exist before "Temp" is tried. A failure
    // here shows up in the attempt that follows.
    std::filesystem::create_directories(GetDataRoot(), ec);
    return attempt(path);
}

std::vector<std::string> ListFiles(std::string_view pattern) {
    std::string name, folder;
    SplitPath(pattern, name, folder);
    if (folder.empty() && !pattern.empty() && (pattern.front() == '/' || pattern.front() == '\\')) folder = "/";
    std::vector<std::string> out = matchingFiles(folder, name);
    // Callers can read the first element without checking the size; "" there means nothing was
    // found.
    if (out.empty()) out.emplace_back();
    return out;
}

std::vector<std::string> FindFilesToDepth(std::string_view folder, std::int16_t& depth, std::string_view pattern) {
    // Written back to the caller: 5 becomes 2 and -3 becomes 0.
    depth = std::clamp<std::int16_t>(depth, 0, 2);
    std::string root = stripTrailingSlash(std::string(folder));
    bool opened = false;
    // Read only to learn whether the root opens. An unreadable subfolder, by contrast, just adds
    // no files.
    entries(root, "*", &opened);
    if (!opened) return {};
    std::vector<std::string> found;
    auto add = [&](const std::string& dir) {
        for (const auto& n : matchingFiles(dir, pattern)) found.push_back(dir + "/" + n);
    };
    add(root);
    if (depth >= 1)
        for (const auto& sub : subfolders(root)) {
            add(sub);
            if (depth == 2)
                for (const auto& subsub : subfolders(sub)) add(subsub);
            // Checked after each subfolder, so a huge tree ends the search early. The result is
            // then empty, never a cut-off list that looks complete.
            if (found.size() > kMaxFoundFiles) return {};
        }
    if (found.size() > kMaxFoundFiles) return {};
    return found;
}

int CreateNewFile(const std::string& path, unsigned mode) {
    int fd;
    do {
        // O_EXCL makes the test for the name and the creation one step, so two processes cannot
        // both create the file.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

namespace {
// Without an offset it writes at the descriptor's own position; with one, pwrite leaves that
// position alone. 600 KiB go out as 256, 256 and 88 KiB if no write falls short. After a false
// result, part of the data may already be in the file.
bool writeAllFrom(int fd, const void* data, std::size_t size, const std::uint64_t* offset) {
    const char* p = static_cast<const char*>(data);
    std::uint64_t at = offset != nullptr ? *offset : 0;
    while (size > 0) {
        // In pieces: each call that returns shows the thread's progress on a disk without counters.
        const std::size_t piece = std::min(size, kWritePieceBytes);
        const ssize_t n =
            offset != nullptr ? ::pwrite(fd, p, piece, static_cast<off_t>(at)) : ::write(fd, p, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of nothing sets no errno, and trying again could loop forever, so it is
            // turned into an error the caller can read.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        at += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

bool WriteAll(int fd, const void* data, std::size_t size) {
    return writeAllFrom(fd, data, size, nullptr);
}

bool WriteAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    return writeAllFrom(fd, data, size, &offset);
}

// The file sits in the target's own folder, so a rename onto the target stays within one folder.
// "/a/b.ini" with 12 and 3 gives "/a/.b.ini.tmp12_3"; RemoveStaleTempFiles parses this form and
// must change with it.
std::string HiddenTempName(const std::string& target, long pid, unsigned n) {
    const std::filesystem::path t(target);
    return (t.parent_path() / ("." + t.filename().string() + ".tmp" + std::to_string(pid) + "_" + std::to_string(n)))
        .string();
}

void RemoveStaleTempFiles(const std::string& target) {
    const std::filesystem::path t(target);
    const std::string folder = t.parent_path().empty() ? std::string(".") : t.parent_path().string();
    const std::string head = "." + t.filename().string() + ".tmp";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    // Names are collected first and unlinked after the scan, so the folder does not change while
    // readdir walks it.
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.size() <= head.size() || name.substr(0, head.size()) != head) continue;
        // "<pid>_<n>", digits only.
        const std::string_view rest = name.substr(head.size());
        const size_t bar = rest.find('_');
        // For ".b.ini.tmp12_3" the rest is "12_3" and bar is 2. At most nine digits are taken for
        // the pid, so it fits a 32-bit pid_t.
        if (bar == 0 || bar == std::string_view::npos || bar > 9 || bar + 1 == rest.size()) continue;
        const auto digits = [](std::string_view s) {
            return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (!digits(rest.substr(0, bar)) || !digits(rest.substr(bar + 1))) continue;
        const long pid = std::strtol(std::string(rest.substr(0, bar)).c_str(), nullptr, 10);
        // Zero must not reach kill, where it means the whole process group. This process's own
        // files may still be in use.
        if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running (or not ours to ask)
        stale.emplace_back(name);
    }
    ::closedir(dir);
    for (const auto& name : stale) ::unlink((folder + "/" + name).c_str());  // a link goes, never its target
}

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    // An inode number is unique only within one file system, so the device must match too.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// This machine's name as a temporary's name carries it: letters, digits and '-'.
std::string hostTag() {
    // Zero-filled and passed one byte short, so the text ends in a zero even if gethostname cuts
    // it.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "host";
    std::string tag;
    // Dots and "@" become "-", which keeps them free as separators in writerOfName: "pc_1.lan"
    // gives "pc-1-lan".
    for (const char* c = host; *c != '\0' && tag.size() < 63; ++c)
        tag += std::isalnum(static_cast<unsigned char>(*c)) != 0 || *c == '-' ? *c : '-';
    return tag;
}

bool allDigits(std::string_view s) {
    return !s.empty() && s.size() <= 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The writer a name of WriterTempName names ("<pid>-<n>@<host>" before its ending): pid and host;
// false where the name names none.
bool writerOfName(std::string_view name, long& pid, std::string& host) {
    // Expects the ending to be cut off already. In "save.12-3@pc-1" the tag is "12-3@pc-1", giving
    // pid 12 and host "pc-1"; the first "-" is the separator, so the host may hold more of them.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view tag = name.substr(dot + 1);
    const size_t bar = tag.find('-'), at = tag.find('@');
    if (bar == std::string_view::npos || at == std::string_view::npos || bar > at || at + 1 == tag.size())
        return false;
    if (!allDigits(tag.substr(0, bar)) || !allDigits(tag.substr(bar + 1, at - bar - 1))) return false;
    const std::string_view h = tag.substr(at + 1);
    const auto hostChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; };
    if (!std::all_of(h.begin(), h.end(), hostChar)) return false;
    pid = std::strtol(std::string(tag.substr(0, bar)).c_str(), nullptr, 10);
    host = std::string(h);
    return pid > 0;
}

}  // namespace

TempLock LockNewTemp(int fd, const std::string& path) {
    // Waits only while a remover holds its shared lock to look at a file of the name.
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return TempLock::Refused;
    struct stat mine {}, named {};
    // Between creating the file and locking it, a remover may have unlinked it. A lock on a file
    // without its name protects nothing, so the name must still lead to the same inode. The caller
    // keeps fd in every case and has to close it.
    if (::fstat(fd, &mine) != 0 || ::lstat(path.c_str(), &named) != 0 || !sameFile(mine, named))
        return TempLock::Taken;
    return TempLock::Locked;
}

std::string WriterTempName(const std::string& path, std::string_view ending, unsigned n) {
    std::string base = path;
    if (base.ends_with(ending)) base.resize(base.size() - ending.size());
    return base + "." + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(n) + "@" +
           hostTag() + std::string(ending);
}

std::string TempBaseName(std::string_view name, std::string_view ending) {
    if (name.size() <= ending.size() || !name.ends_with(ending)) return {};
    name.remove_suffix(ending.size());
    long pid = 0;
    std::string host;
    // Cut only when the last part really names a writer: "save.json.12-3@pc" becomes "save.json",
    // while a plain "save.json" keeps its "json".
    if (writerOfName(name, pid, host)) name = name.substr(0, name.rfind('.'));
    return std::string(name);
}

int HoldIfWriterGone(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);  // a FIFO never waits
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    int rc;
    do {
        // Shared, so several removers can look at once, while a writer's exclusive lock makes it
        // fail without waiting.
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    bool gone = rc == 0;
    // EWOULDBLOCK means a writer holds the file, so gone stays false. Other errors mean that
    // locking itself failed.
    if (rc != 0 && errno != EWOULDBLOCK) {
        // No lock on this file system: the name tells the writer, where it names one.
        long pid = 0;
        std::string host;
        const std::string name = std::filesystem::path(path).filename().string();
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && writerOfName(std::string_view(name).substr(0, dot), pid, host))
            gone = host == hostTag() && pid != static_cast<long>(::getpid()) &&
                   ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        else
            gone = true;  // a probe for the lock, made and removed at once: never a writer's data
    }
    // Still the file of the name (a writer may have made another there meanwhile).
    struct stat named {};
    if (!gone || ::lstat(path.c_str(), &named) != 0 || !sameFile(st, named)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool RemoveIfWriterGone(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) return ::unlink(path.c_str()) == 0;  // a link goes, never its target
    const int fd = HoldIfWriterGone(path);
    if (fd < 0) return false;
    // Unlinked while the shared lock is held: a writer waiting in LockNewTemp gets its lock only
    // after the close, finds the name gone and returns Taken.
    const bool removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const int err = SyncFile(fd, SyncKind::Full);
    ::close(fd);
    // close may change errno, so the result of the sync is put back for the caller.
    errno = err;
    return err == 0 || err == EINVAL;  // some file systems cannot sync a folder
}

std::string SystemErrorText(int err) {
    // A disk work that is not answering comes back timed out: that is the disk's silence, never a
    // connection's.
    if (err == ETIMEDOUT) return kDiskDidNotAnswer;
    // Copied into a string at once, as strerror may reuse its buffer on the next call.
    return std::strerror(err);
}

std::string BrowseForFolder(Prompter& prompter, const std::string& title) {
    const auto chosen = prompter.pickFolder(title, {});
    return chosen ? stripTrailingSlash(*chosen) : std::string();
}

}  // namespace core::modTools
