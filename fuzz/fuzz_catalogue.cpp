// The log catalogue entry: whatever the log's name holds and whatever the month's
// catalogue already holds, a push leaves one section for the log, with every key,
// and a second push of the same name replaces it.
// Input: the log's name, a zero byte, then the catalogue's earlier text.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascii_text.h"
#include "core/codepage.h"
#include "core/ini_file.h"
#include "fuzz_support.h"
#include "logfiles/example_log.h"

namespace {

const std::vector<std::string> kKeys = {
    "Time_Start",        "Site",         "Client",      "Mode",    "Emulate",         "Signal_MaxValue",
    "Signal_MaxDepth_Ft", "Signal_MaxDepth_M", "Depth_Max_Ft", "Depth_Max_M", "RE_Area", "Background_Area",
    "Latitude",          "Longitude",    "CoordSystem", "Data_Points"};

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Section lines of the text part whose name is `name` in any letter case.
int headersNamed(const std::string& text, const std::string& name) {
    const std::string want = core::asciiLower(core::utf8ToCp1252(name));
    int n = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimBlanks(line);
        if (!line.empty() && line.front() == '[') {
            const size_t close = line.find(']');
            const std::string_view got = trimBlanks(line.substr(1, close == std::string_view::npos ? close : close - 1));
            n += core::asciiLower(std::string(got)) == want;
        }
        pos = end + 1;
    }
    return n;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzzsupport::text(data, size);
    const size_t nul = bytes.find('\0');
    const std::string title(bytes.substr(0, std::min<size_t>(nul, 256)));
    const std::string earlier(nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1));
    // A line that ends the text part of a raw log; a catalogue never holds one.
    if (earlier.find("Binary Appended") != std::string::npos) return 0;

    static fuzzsupport::Session s;
    static const bool filled = [] {
        modFileIO::FillExampleLog(s.ctx, s.wave, 3, 200);
        s.data.RYN_Unit("FZ");
        return true;
    }();
    (void)filled;
    s.prompter.clear();
    s.ctx.gLogIni.setPath("");
    s.data.File_Title_NoExt(title);
    const std::string path = modFileIO::LogCatalogPath("FZ", core::localNow(), false);

    // On an empty catalogue: the one section the name is entered under.
    std::filesystem::remove(path);
    s.data.Site("first");
    modFileIO::WriteLogCatalog_LIF(s.ctx);
    if (!s.prompter.records().empty()) return 0;  // a name with nothing to enter it under: told
    const core::IniDocument fresh(slurp(path));
    const std::vector<std::string> names = fresh.sectionNames();
    if (names.size() != 1 || fresh.keyNames(names[0]) != kKeys) std::abort();
    const std::string name = names[0];

    // Over whatever the catalogue held, twice: one section, the later entry's.
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(earlier.data(), static_cast<std::streamsize>(earlier.size()));
    }
    for (const char* site : {"second", "third"}) {
        s.data.Site(site);
        s.ctx.gLogIni.setPath("");
        modFileIO::WriteLogCatalog_LIF(s.ctx);
        if (!s.prompter.records().empty()) std::abort();
    }
    const std::string text = slurp(path);
    const core::IniDocument doc(text);
    if (headersNamed(doc.text(), name) != 1) std::abort();
    if (doc.keyNames(name) != kKeys || doc.value(name, "Site") != "third") std::abort();
    return 0;
}
