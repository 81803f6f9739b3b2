#pragma once
// Files and folders: the data root, path splitting, file-name cleaning, file and
// lock tests, folder creation, wildcard file lists and a depth-limited search.
//
// Paths use "/"; a path written on Windows also splits at "\". Wildcards are
// "*" and "?", matched without regard to letter case, in the last path part only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class Prompter;
}

namespace core::modTools {

// Shell folder numbers understood by GetSpecialFolder.
enum Csidl : int {
    kCsidlDesktop = 0,
    kCsidlPersonal = 5,  // documents
    kCsidlDesktopDirectory = 16,
    kCsidlAppData = 26,
    kCsidlLocalAppData = 28,
    kCsidlCommonAppData = 35,
    kCsidlMyPictures = 39,
    kCsidlProfile = 40,
    kCsidlCommonDocuments = 46,
};

// The data root, without a trailing "/": $RYN_DATA_ROOT when set, else
// $XDG_DATA_HOME/RYN, else ~/.local/share/RYN. (The flag is kept for callers.)
std::string GetDataRoot(bool flag = false);

// The folder for a shell folder number (XDG folders: application data is
// $XDG_DATA_HOME or ~/.local/share; documents $XDG_DOCUMENTS_DIR or ~/Documents;
// desktop ~/Desktop; pictures ~/Pictures; profile $HOME). "" for other numbers.
std::string GetSpecialFolder(int csidl);

// The folder of the running executable (without a trailing "/").
std::string ProgramFolder();

// Splits at the last "/" or "\": "a/b/c.bin" gives "c.bin" and "a/b". Without a
// separator the name is the whole path and the folder "". "" gives two "".
void SplitPath(std::string_view path, std::string& fileName, std::string& folder);

// Replaces each of : \ / ? * < > | " by replacement.
std::string CleanFileName(std::string_view name, std::string_view replacement);

// True when a file or folder matches (wildcards allowed in the last part).
bool FileExists(std::string_view path);

// True when the file cannot be opened with an exclusive lock: missing, unreadable,
// or locked by another open (flock or a POSIX write lock).
bool IsFileLocked(const std::string& path);

// Creates the folder when nothing of that name exists (its parent must exist).
// On failure the path becomes the data root's "Temp" folder, the prompter shows
// "Err with path, path set to: " + the new path, and creation is tried once more.
// Returns false when that fails too.
bool MakeDirIfMissing(std::string& path, Prompter& prompter);

// The names (without folder) of the regular, non-hidden files matching the
// pattern, sorted by name. Nothing matching (or no such folder) gives one "".
std::vector<std::string> ListFiles(std::string_view pattern);

// Full paths of the files matching pattern in folder and, with depth 1, its
// subfolders, with depth 2 also theirs (pre-order, subfolders by name). depth is
// clamped into 0..2 (written back). An unreadable folder, no match, or more than
// 10001 matches give an empty list.
std::vector<std::string> FindFilesToDepth(std::string_view folder, std::int16_t& depth, std::string_view pattern);

// The folder picker: the chosen folder, "" on Cancel.
std::string BrowseForFolder(Prompter& prompter, const std::string& title);

// Wildcard match of a name ("*", "?", letter case ignored).
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Creates a new file for writing with the given permission bits (less the
// umask): never over an existing name and never through a link placed at it.
// Returns the descriptor (close-on-exec), or -1 with errno set (EEXIST when
// anything, a link included, already has the name).
int CreateNewFile(const std::string& path, unsigned mode);

// Writes all size bytes to fd, at its position or at offset, going on after an interruption or a
// short write. False with errno set when the file does not take them all (ENOSPC where a write
// takes nothing).
// Written in calls of at most kWritePieceBytes: where a disk shows no counters of its own (a FUSE or
// network folder), each call that returns is the progress its thread shows, so a large file on a
// slow disk is seen moving, never taken for a disk that does not answer.
inline constexpr std::size_t kWritePieceBytes = std::size_t{256} << 10;
bool WriteAll(int fd, const void* data, std::size_t size);
bool WriteAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset);

// The hidden temporary name of the INI writer for a target:
// "<folder>/.<name>.tmp<pid>_<n>".
std::string HiddenTempName(const std::string& target, long pid, unsigned n);

// Removes the hidden temporary files of a target (HiddenTempName) that a
// process which no longer runs left behind (a kill or a power cut in the
// middle of a write). Files of running processes are left alone.
void RemoveStaleTempFiles(const std::string& target);

// Temporary files that a writer makes and later renames into place (the ".part" of a save) are
// locked while written: the writer holds a lock (flock, on its open file) from the file's making
// until it is renamed or removed, which every thread and process of the machine sees, and another
// machine too where the share passes locks on. A remover takes such a file only where no writer
// holds it. Where the file system takes no lock at all, the file is made under a name that names
// its writer instead (WriterTempName), and a remover takes it only where that writer is known to
// have ended (a process of this machine that no longer runs).
enum class TempLock {
    Locked,   // the file at path is fd's, locked
    Taken,    // path names fd's file no more (a remover took it before the lock): make it again
    Refused,  // the file system takes no lock (errno says why)
};
// Locks fd, just made at path by its writer, for as long as fd (or a copy of it) stays open.
TempLock LockNewTemp(int fd, const std::string& path);
// "<base>.<pid>-<n>@<host><ending>" for path "<base><ending>": the name of a temporary file that
// says which writer makes it (this process, its n-th such name, this machine's name with letters,
// digits and '-' only).
std::string WriterTempName(const std::string& path, std::string_view ending, unsigned n);
// The name a temporary file stands for: name less ending, and less the writer WriterTempName put
// in it; "" where name does not end with ending.
std::string TempBaseName(std::string_view name, std::string_view ending);
// Opens the temporary file at path while its writer is gone (it holds no lock; where the file
// system takes none, the writer its name names is a process of this machine that has ended, and a
// name that names none is a writer's probe, never its data), holding a shared lock that keeps a
// writer from taking it meanwhile: the descriptor (close it once done with the file), or -1 (a
// writer is there, that cannot be known, or there is no regular file at path).
int HoldIfWriterGone(const std::string& path);
// Removes the temporary file at path while its writer is gone (under that lock); anything but a
// regular file (a link: never its target) is removed as it is, being no writer's. True when removed.
bool RemoveIfWriterGone(const std::string& path);

// Puts a folder's entries on disk, so a rename into it survives a power cut.
bool SyncFolder(const std::string& folder);

// The system's text for an errno value; for ETIMEDOUT (what a disk work that did not answer comes
// back with) kDiskDidNotAnswer.
inline constexpr const char* kDiskDidNotAnswer = "the disk did not answer";
std::string SystemErrorText(int err);

}  // namespace core::modTools
