#include "utilities/rawlog_edit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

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

// The samples per waveform of an HD-board log: its records follow the text part in place of a
// waveform block, and no trailer ends the file.
constexpr std::int32_t kHdWavePoints = 3;

// What follows the text part of a log.
struct LogShape {
    bool hd = false;
    logfiles::OrdinaryBlock block;  // an ordinary log's waveform block and trailer
    std::int64_t textLength = 0;    // where the block (or the HD records) starts
    std::int64_t fileLength = 0;
};

std::string hdBlockProblem(logfiles::HdRecords::Status status) {
    using S = logfiles::HdRecords::Status;
    switch (status) {
        case S::CannotOpen:
            return "the file cannot be read";
        case S::NoHeader:
            return "the HD records after the header are missing";
        case S::NoFields:
            return "the HD records' header word selects no fields";
        case S::NoRecord:
            return "the HD block holds no whole record";
        case S::Ok:
            break;
    }
    return {};
}

// Where the block of the log at path lies, by the counts of its header; for an HD-board log, where
// its records start and that they read as records. False, with error saying why, when the counts,
// the block and the file's length do not agree.
bool locateByHeader(const std::string& path, LogShape& shape, std::string& error) {
    core::cInifile ini;
    ini.setPath(path);
    ini.setSection("DATA_INFO");
    ini.setKey("Wave_Points");
    const std::int32_t wavePoints = core::cInifile::CLngDefault(ini.value(), -1);
    ini.setKey("Data_Points");
    const std::int32_t dataPoints = core::cInifile::CLngDefault(ini.value(), -1);
    shape = {};
    if (wavePoints == kHdWavePoints) {
        // The records' count is their own; the header's point count is not theirs to check.
        shape.hd = true;
        logfiles::BinaryFile f(path, logfiles::BinaryFile::Mode::Read);
        if (!f.isOpen() || (shape.fileLength = f.length()) < 0) {
            error = "the file cannot be opened";
            return false;
        }
        const auto end = logfiles::findTextEnd(f);
        f.close();
        if (!end) {
            error = "no \"DATA=Binary Appended\" line";
            return false;
        }
        shape.textLength = *end;
        const logfiles::HdRecords records = logfiles::readHdRecords(path, *end);
        if (records.status != logfiles::HdRecords::Status::Ok) {
            error = hdBlockProblem(records.status);
            return false;
        }
        return true;
    }
    if (wavePoints < 0 || dataPoints < 0) {
        error = "the header holds no point counts (DATA_INFO Wave_Points, Data_Points)";
        return false;
    }
    logfiles::OrdinaryBlock& block = shape.block;
    block = logfiles::locateOrdinaryBlock(path, wavePoints, dataPoints);
    shape.textLength = block.textLength;
    shape.fileLength = block.fileLength;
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
// and length agree (an HD-board log: its records read), and its text part ends
// at its first marker line (the key writer sees the text up to that line, so a
// second one would leave part of the header out of its reach). The trailer may
// be stale; it is set afterwards. shape: what follows the text part.
std::string editableLog(const std::string& path, LogShape& shape) {
    std::string error;
    if (!locateByHeader(path, shape, error)) return error;
    logfiles::BinaryFile f(path, logfiles::BinaryFile::Mode::Read);
    const auto first = f.isOpen() ? logfiles::findTextEnd(f) : std::nullopt;
    if (!first || *first != shape.textLength) return "more than one \"DATA=Binary Appended\" line in the header";
    // Nor may any earlier line read as that line to the key reader (another
    // case or spacing).
    std::string text(static_cast<std::size_t>(shape.textLength), '\0');
    if (!f.readAt(0, text.data(), text.size())) return "the file cannot be read";
    if (core::IniDocument(text).text().size() != text.size())
        return "a line ahead of the end of the header reads as \"DATA=Binary Appended\"";
    return {};
}

// Empty when the edited copy's block is the log's, moved by the change of the text part: an
// HD-board log's records (which no trailer follows) are compared byte for byte.
std::string sameBlock(const std::string& log, const LogShape& before, const std::string& copy,
                      const LogShape& after) {
    if (before.hd != after.hd) return "the edit would change the kind of log";
    if (!before.hd) return {};
    const std::int64_t bytes = before.fileLength - before.textLength;
    const char* const changed = "the edit would change the HD records";
    if (after.fileLength - after.textLength != bytes) return changed;
    logfiles::BinaryFile a(log, logfiles::BinaryFile::Mode::Read);
    logfiles::BinaryFile b(copy, logfiles::BinaryFile::Mode::Read);
    if (!a.isOpen() || !b.isOpen()) return "the file cannot be read";
    constexpr std::int64_t kPiece = std::int64_t{1} << 20;
    std::vector<char> x(static_cast<std::size_t>(std::min(bytes, kPiece)));
    std::vector<char> y(x.size());
    for (std::int64_t at = 0; at < bytes; at += kPiece) {
        const auto n = static_cast<std::size_t>(std::min(kPiece, bytes - at));
        if (!a.readAt(before.textLength + at, x.data(), n) || !b.readAt(after.textLength + at, y.data(), n))
            return "the file cannot be read";
        if (std::memcmp(x.data(), y.data(), n) != 0) return changed;
    }
    return {};
}

}  // namespace

bool RawLog_FixTrailer(const std::string& path, std::string& error) {
    LogShape shape;
    if (!locateByHeader(path, shape, error)) return false;
    // An HD-board log ends with its last record: there is no trailer to set.
    if (shape.hd || !shape.block.trailerStale) return true;
    if (!logfiles::rewriteTrailer(path, shape.block)) {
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
    LogShape before;
    if (const std::string why = editableLog(target, before); !why.empty()) return why;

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
    LogShape edited;
    if (const std::string why = editableLog(work.tempPath(), edited); !why.empty())
        return "the edit would break the log: " + why;
    if (const std::string why = sameBlock(target, before, work.tempPath(), edited); !why.empty()) return why;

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
