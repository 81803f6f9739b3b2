#include "utilities/rawlog_edit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "core/file_system.h"
#include "core/ini_file.h"
#include "logfiles/raw_log_file.h"

namespace utilities {

namespace fs = std::filesystem;

std::string BackupPath(const std::string& path) { return path + ".backup"; }

BackupResult RawLog_MakeBackup(const std::string& path, core::Prompter& prompter, std::string& error) {
    std::error_code ec;
    if (!logfiles::PathIsWhole(path)) {
        error = "the name holds a NUL character";
        return BackupResult::Failed;
    }
    if (path.empty() || !fs::is_regular_file(path, ec)) {
        error = "file not found";
        return BackupResult::Failed;
    }
    const std::string backup = BackupPath(path);
    if (fs::exists(fs::symlink_status(backup, ec))) {
        // The backup there may be the only copy of the log as recorded: Enter keeps it.
        if (!prompter.yesNoDefaultNo("The backup file\n" + backup +
                                         "\nexists already. Replace it with a copy of the log?",
                                     "Backup", core::MessageIcon::Question)) {
            error = "an earlier backup was kept; the log was not edited";
            return BackupResult::Skipped;
        }
    }
    logfiles::AtomicReplace out(backup);
    if (!fs::copy_file(path, out.tempPath(), fs::copy_options::overwrite_existing, ec)) {
        error = "backup not made: " + (ec ? ec.message() : std::string("copy failed"));
        return BackupResult::Failed;
    }
    if (!out.commit()) {
        error = "backup not made: " + out.error();
        return BackupResult::Failed;
    }
    return BackupResult::Made;
}

namespace {

// Where the block of the log at path lies, by the counts of its header.
// False, with error saying why, when the counts, the block and the file's
// length do not agree.
bool locateByHeader(const std::string& path, logfiles::OrdinaryBlock& block, std::string& error) {
    core::cInifile ini;
    ini.setPath(path);
    ini.setSection("DATA_INFO");
    ini.setKey("Wave_Points");
    const std::int32_t wavePoints = core::cInifile::CLngDefault(ini.value(), -1);
    ini.setKey("Data_Points");
    const std::int32_t dataPoints = core::cInifile::CLngDefault(ini.value(), -1);
    if (wavePoints < 0 || dataPoints < 0) {
        error = "the header holds no point counts (DATA_INFO Wave_Points, Data_Points)";
        return false;
    }
    block = logfiles::locateOrdinaryBlock(path, wavePoints, dataPoints);
    using S = logfiles::OrdinaryBlock::Status;
    switch (block.status) {
        case S::Ok:
            return true;
        case S::CannotOpen:
            error = "the file cannot be opened";
            return false;
        case S::MarkerMissing:
            error = "no \"DATA=Binary Appended\" line";
            return false;
        case S::BadCounts:
            error = "impossible point counts in the header";
            return false;
        case S::LengthMismatch:
            error = "the waveform block does not fit the file's length";
            return false;
    }
    return false;
}

// Empty when the file at path can take a key edit: its header counts, block
// and length agree, and its text part ends at its first marker line (the key
// writer sees the text up to that line, so a second one would leave part of
// the header out of its reach). The trailer may be stale; it is set afterwards.
std::string editableLog(const std::string& path) {
    logfiles::OrdinaryBlock block;
    std::string error;
    if (!locateByHeader(path, block, error)) return error;
    logfiles::BinaryFile f(path, logfiles::BinaryFile::Mode::Read);
    const auto first = f.isOpen() ? logfiles::findTextEnd(f) : std::nullopt;
    if (!first || *first != block.textLength) return "more than one \"DATA=Binary Appended\" line in the header";
    // Nor may any earlier line read as that line to the key reader (another
    // case or spacing).
    std::string text(static_cast<std::size_t>(block.textLength), '\0');
    if (!f.readAt(0, text.data(), text.size())) return "the file cannot be read";
    if (core::IniDocument(text).text().size() != text.size())
        return "a line ahead of the end of the header reads as \"DATA=Binary Appended\"";
    return {};
}

}  // namespace

bool RawLog_FixTrailer(const std::string& path, std::string& error) {
    logfiles::OrdinaryBlock block;
    if (!locateByHeader(path, block, error)) return false;
    if (!block.trailerStale) return true;
    if (!logfiles::rewriteTrailer(path, block)) {
        error = "the length trailer could not be written";
        return false;
    }
    return true;
}

bool RawLog_RecycleBackup(const std::string& path, core::Desktop& desktop) {
    const std::string backup = BackupPath(path);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(backup, ec))) return true;
    return desktop.moveToRecycleBin(backup);
}

std::string RawLog_EditInPlace(const std::string& path, const std::vector<KeyWrite>& writes,
                               core::Prompter& prompter, core::Desktop& desktop,
                               const std::function<std::string()>& after, bool* changed) {
    if (changed) *changed = false;
    if (path.empty()) return "file not found";
    if (!logfiles::PathIsWhole(path)) return "the name holds a NUL character";
    std::error_code ec;
    // A link is followed: the file it points to is edited, backed up and
    // replaced where it lies, by every step alike.
    std::string target = path;
    if (fs::is_symlink(path, ec)) {
        const fs::path resolved = fs::canonical(path, ec);
        if (ec) return "the link points to no file";
        target = resolved.string();
    }
    if (!fs::exists(target, ec)) return "file not found";
    if (const std::string why = logfiles::regularFileProblem(target); !why.empty()) return why;
    if (core::modTools::IsFileLocked(target)) return "the file is locked or cannot be opened";
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || ::access(target.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)
        return "the file is read-only";
    if (const std::string why = editableLog(target); !why.empty()) return why;

    // The edit is made on a copy beside the log and checked there; the log is
    // replaced only by a copy that is whole, so a log is either edited
    // completely or not at all.
    logfiles::AtomicReplace work(target);
    if (!fs::copy_file(target, work.tempPath(), fs::copy_options::overwrite_existing, ec))
        return "no working copy could be made: " + (ec ? ec.message() : std::string("copy failed"));
    if (!writes.empty()) {
        core::cInifile ini;
        ini.setFollowLinks(false);
        ini.setPath(work.tempPath());
        ini.BeginUpdate();
        for (const auto& w : writes) {
            ini.setSection(w.section);
            ini.setKey(w.key);
            if (w.deleteFirst) ini.DeleteKey();
            ini.setValue(w.value);
        }
        if (!ini.EndUpdate()) return "the header could not be written (" + ini.LastError() + ")";
    }
    std::string error;
    if (!RawLog_FixTrailer(work.tempPath(), error)) return "the edit would break the log: " + error;
    if (const std::string why = editableLog(work.tempPath()); !why.empty())
        return "the edit would break the log: " + why;

    if (RawLog_MakeBackup(target, prompter, error) != BackupResult::Made) return error;
    if (!work.commit()) return "the log could not be replaced: " + work.error() + "; the backup is kept";
    if (changed) *changed = true;
    if (after) {
        const std::string why = after();
        if (!why.empty()) return why + "; the backup is kept";
    }
    if (!RawLog_RecycleBackup(target, desktop)) return "the backup could not be moved to the recycle bin";
    return {};
}

std::string RawLogTitle(const std::string& path) {
    std::string name, folder;
    core::modTools::SplitPath(path, name, folder);
    return name.size() >= 12 ? name.substr(0, name.size() - 12) : std::string();
}

std::vector<std::string> ListLines(const std::string& list) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < list.size()) {
        auto end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace utilities
