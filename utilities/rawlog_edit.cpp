#include "utilities/rawlog_edit.h"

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
    if (path.empty() || !fs::is_regular_file(path, ec)) {
        error = "file not found";
        return BackupResult::Failed;
    }
    const std::string backup = BackupPath(path);
    if (fs::exists(fs::symlink_status(backup, ec))) {
        if (!prompter.yesNo("The backup file\n" + backup + "\nexists already. Replace it with a copy of the log?",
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

bool RawLog_FixTrailer(const std::string& path, std::string& error) {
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
    const auto block = logfiles::locateOrdinaryBlock(path, wavePoints, dataPoints);
    using S = logfiles::OrdinaryBlock::Status;
    switch (block.status) {
        case S::Ok:
            break;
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
                               const std::function<std::string()>& after) {
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return "file not found";
    if (core::modTools::IsFileLocked(path)) return "the file is locked or cannot be opened";
    {
        logfiles::BinaryFile f(path, logfiles::BinaryFile::Mode::Read);
        if (!f.isOpen()) return "the file cannot be opened";
        if (!logfiles::findTextEnd(f)) return "no \"DATA=Binary Appended\" line: not a raw log";
    }
    std::string error;
    if (RawLog_MakeBackup(path, prompter, error) != BackupResult::Made) return error;
    if (!writes.empty()) {
        core::cInifile ini;
        ini.setPath(path);
        ini.BeginUpdate();
        for (const auto& w : writes) {
            ini.setSection(w.section);
            ini.setKey(w.key);
            if (w.deleteFirst) ini.DeleteKey();
            ini.setValue(w.value);
        }
        if (!ini.EndUpdate()) return "the header could not be written (" + ini.LastError() + "); the backup is kept";
    }
    if (!RawLog_FixTrailer(path, error)) return error + "; the backup is kept";
    if (after) {
        const std::string why = after();
        if (!why.empty()) return why + "; the backup is kept";
    }
    if (!RawLog_RecycleBackup(path, desktop)) return "the backup could not be moved to the recycle bin";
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
