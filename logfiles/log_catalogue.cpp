// The monthly catalogue of written logs, one file per unit and month.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/file_system.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/regional.h"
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

void put(Context& ctx, const std::string& key, const std::string& value) {
    ini::put(ctx.gLogIni, key, value);
}

// The default text of a Single with the regional decimal sign.
std::string single(float v) {
    return core::regional::formatGeneral(v);
}

void writeCommon(Context& ctx, bool color) {
    core::cRYN_Data& d = ctx.data;
    const core::DateTime now = core::localNow();
    const std::string path = LogCatalogPath(d.RYN_Unit(), now, color);
    // The file just written (the INI object still points there): a log saved in another folder
    // than the one first named is found by its entry.
    const std::string saved = ini::path(ctx.gLogIni);
    const std::string folder = saved.empty() ? std::string() : std::filesystem::path(saved).parent_path().string();
    // The start makes the folder; one removed since is made again rather than skipped.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // The entry is a section named by the log's title, the raw log's file name without its
    // extension. A record without a title (a log never named) takes the name of the raw log just
    // written, where the INI object still points; with neither the entry cannot be made, which
    // the operator is told, since the file would refuse every key of it without a word.
    auto blank = [](const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; };
    std::string section = sectionName(d.File_Title_NoExt());
    if (blank(section)) {
        std::string name = std::filesystem::path(ini::path(ctx.gLogIni)).filename().string();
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
    ini::setPath(ctx.gLogIni, path);
    ini::select(ctx.gLogIni, section);
    ctx.gLogIni.BeginUpdate();
    // The entry is replaced whole. A catalogue may hold a title more than once (edited by
    // hand, or from a version that split a title with a blank at an end into one section
    // per key); every one goes, so the new entry is the one that is read.
    while (ctx.gLogIni.SectionExists()) ini::deleteSection(ctx.gLogIni);
    put(ctx, "Time_Start", core::regional::formatGeneralDate(d.Time_Start()));
    put(ctx, "Site", d.Site());
    put(ctx, "Client", d.Client());
    put(ctx, "Mode", d.mode());
    if (!color) {
        put(ctx, "Emulate", d.Emulate() ? "True" : "False");
        put(ctx, "Signal_MaxValue", single(d.Signal_MaxValue()));
        put(ctx, "Signal_MaxDepth_Ft", single(d.Signal_MaxDepth_Ft()));
        put(ctx, "Signal_MaxDepth_M", single(d.Signal_MaxDepth_M()));
    }
    put(ctx, "Depth_Max_Ft", single(d.Depth_Max_Ft()));
    put(ctx, "Depth_Max_M", single(d.Depth_Max_M()));
    if (!color) {
        put(ctx, "RE_Area", single(d.RE_Area()));
        put(ctx, "Background_Area", single(d.Blank_Area()));
    }
    put(ctx, "Latitude", d.Latitude());
    put(ctx, "Longitude", d.Longitude());
    put(ctx, "CoordSystem", d.CoordSystem());
    put(ctx, "Data_Points", std::to_string(d.DataPoints()));
    put(ctx, "Folder", folder);
    // The raw log is already written; an entry that cannot be written would leave the log out of
    // the catalogue statistics without a word, so the operator is told where and why.
    if (!ctx.gLogIni.EndUpdate())
        ctx.prompter.info("The log catalogue entry could not be written:\r\n" + path + "\r\n" +
                              ctx.gLogIni.LastError() + "\r\nThe log itself is saved.",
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
