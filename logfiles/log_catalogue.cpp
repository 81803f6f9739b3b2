// The monthly catalogue of written logs, one file per unit and month.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/file_system.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "core/sync_worker.h"
#include "logfiles/file_io.h"
#include "logfiles/log_ini.h"

namespace modFileIO {

namespace {

// The unit name as part of a file name: separators, control characters and the
// characters Windows refuses in names become "_", so it stays in the log folder.
std::string cleanUnitName(const std::string& unit) {
    std::string s = core::modTools::CleanFileName(unit, "_");
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '_';
    if (s.find_first_not_of('.') == std::string::npos)
        for (char& c : s) c = '_';  // "." and ".." are folders, not names
    return s;
}

// The log title as a section name: cleaned as the unit name, and the brackets
// that would end the name or open another section become "_" too, so a title
// can never add sections or keys of its own.
std::string sectionName(const std::string& title) {
    std::string s = cleanUnitName(title);
    for (char& c : s)
        if (c == '[' || c == ']') c = '_';
    return s;
}

// The default text of a Single with the regional decimal sign.
std::string single(float v) {
    return core::regional::formatGeneral(v);
}

// One catalogue entry, built in memory and written as one work on the disk of the catalogue's folder:
// the folder made, the catalogue read, the entry's section replaced and the file written. The work
// owns all it touches (a disk that does not answer keeps it on a thread of its own after the caller
// has gone on).
struct CatalogueEntry {
    std::string path;                                       // the catalogue
    std::string section;                                    // the log's title
    std::vector<std::pair<std::string, std::string>> keys;  // in the file's order
    core::cInifile ini;
    std::shared_ptr<core::cInifile::WriteGate> gate = std::make_shared<core::cInifile::WriteGate>();
    std::string error;              // why the entry was not written ("" once it is)
    std::atomic<bool> done{false};  // error is set
};

int writeEntry(CatalogueEntry& e) {
    // The start makes the folder; one removed since is made again rather than skipped.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(e.path).parent_path(), ec);
    e.ini.setWriteGate(e.gate);
    ini::setPath(e.ini, e.path);
    ini::select(e.ini, e.section);
    e.ini.BeginUpdate();
    // The entry is replaced whole. A catalogue may hold a title more than once (edited by
    // hand, or from a version that split a title with a blank at an end into one section
    // per key); every one goes, so the new entry is the one that is read.
    while (e.ini.SectionExists()) ini::deleteSection(e.ini);
    for (const auto& [key, value] : e.keys) ini::put(e.ini, key, value);
    const bool ok = e.ini.EndUpdate();
    e.error = ok ? std::string() : e.ini.LastError();
    e.done.store(true);
    return ok ? 0 : EIO;
}

void writeCommon(Context& ctx, bool color) {
    core::cRYN_Data& d = ctx.data;
    const core::DateTime now = core::localNow();
    const std::string path = LogCatalogPath(d.RYN_Unit(), now, color);
    // The file just written (the INI object still points there): a log saved in another folder
    // than the one first named is found by its entry.
    const std::string saved = ini::path(ctx.gLogIni);
    const std::string folder = saved.empty() ? std::string() : std::filesystem::path(saved).parent_path().string();
    // The entry is a section named by the log's title, the raw log's file name without its
    // extension. A record without a title (a log never named) takes the name of the raw log just
    // written, where the INI object still points; with neither the entry cannot be made, which
    // the operator is told, since the file would refuse every key of it without a word.
    auto blank = [](const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; };
    std::string section = sectionName(d.File_Title_NoExt());
    if (blank(section)) {
        std::string name = std::filesystem::path(saved).filename().string();
        for (const char* ext : {".bin", ".raw", ".lif"})
            if (name.ends_with(ext)) name.resize(name.size() - 4);
        section = sectionName(name);
    }
    if (blank(section)) {
        ctx.prompter.info("The log catalogue entry could not be written:\r\n" + path +
                              "\r\nThe log has no title to enter it under.\r\nThe log itself is saved.",
                          {}, core::MessageIcon::Exclamation);
        return;
    }
    auto entry = std::make_shared<CatalogueEntry>();
    entry->path = path;
    entry->section = section;
    entry->ini.setFollowLinks(ctx.gLogIni.followLinks());
    auto put = [&entry](const char* key, std::string value) {
        entry->keys.emplace_back(key, std::move(value));
    };
    put("Time_Start", core::regional::formatGeneralDate(d.Time_Start()));
    put("Site", d.Site());
    put("Client", d.Client());
    put("Mode", d.mode());
    if (!color) {
        put("Emulate", d.Emulate() ? "True" : "False");
        put("Signal_MaxValue", single(d.Signal_MaxValue()));
        put("Signal_MaxDepth_Ft", single(d.Signal_MaxDepth_Ft()));
        put("Signal_MaxDepth_M", single(d.Signal_MaxDepth_M()));
    }
    put("Depth_Max_Ft", single(d.Depth_Max_Ft()));
    put("Depth_Max_M", single(d.Depth_Max_M()));
    if (!color) {
        put("RE_Area", single(d.RE_Area()));
        put("Background_Area", single(d.Blank_Area()));
    }
    put("Latitude", d.Latitude());
    put("Longitude", d.Longitude());
    put("CoordSystem", d.CoordSystem());
    put("Data_Points", std::to_string(d.DataPoints()));
    put("Folder", folder);

    // The INI object is left on the entry, as a write through it leaves it (its callers set it
    // back on the log they saved).
    ini::setPath(ctx.gLogIni, path);
    ini::select(ctx.gLogIni, section);

    core::RunOnDisk(path, [entry] { return writeEntry(*entry); });
    std::string why;
    if (entry->done.load()) {
        if (entry->error.empty()) return;
        why = entry->error;
    } else {
        // Its disk does not answer: the work goes on without anyone waiting for it, and never puts
        // its text over the catalogue once told it failed (a later entry would be lost).
        entry->gate->giveUp();
        why = core::DiskNotAnsweringText(std::filesystem::path(path).parent_path().string());
    }
    // The raw log is already written; an entry that cannot be written would leave the log out of
    // the catalogue statistics without a word, so the operator is told where and why.
    ctx.prompter.info("The log catalogue entry could not be written:\r\n" + path + "\r\n" + why +
                          "\r\nThe log itself is saved.",
                          {}, core::MessageIcon::Exclamation);
}

}  // namespace

std::string LogCatalogPath(const std::string& unitName, const core::DateTime& now, bool color) {
    char month[16];
    std::snprintf(month, sizeof month, "%04d_%02d", now.year, now.month);
    return core::modTools::GetDataRoot() + "/log/" + cleanUnitName(unitName) + "_" + month +
           (color ? ".clr.log" : ".lif.log");
}

std::vector<std::string> CreateDataFolders(const std::string& dataRoot) {
    std::vector<std::string> failed;
    for (const char* name : kDataFolders) {
        const std::string folder = dataRoot + "/" + name;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!ec && !std::filesystem::is_directory(folder, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
        if (ec) failed.push_back(folder + ": " + ec.message());
    }
    return failed;
}

void WriteLogCatalog_LIF(Context& ctx) {
    writeCommon(ctx, false);
}
void WriteLogCatalog_Color(Context& ctx) {
    writeCommon(ctx, true);
}

}  // namespace modFileIO
