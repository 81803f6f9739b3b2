// The GPS import table: the first byte picks the columns and the header
// switch, the rest is the table. The loaded table is shown and applied to the
// logs of its folder (one real log, rewritten from its bytes for every input):
// whatever the names, that log is edited or left, never lost, and nothing but
// its backup is added to the folder.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/desktop.h"
#include "fuzz_support.h"
#include "logfiles/example_log.h"
#include "utilities/gps_import.h"

namespace fs = std::filesystem;

namespace {
struct State {
    fs::path folder = fuzzsupport::scratch() / "gps";
    std::string logBytes;
    State() {
        fs::create_directories(folder);
        fuzzsupport::Session w;
        modFileIO::FillExampleLog(w.ctx, w.wave, 4, 200);
        std::string path = (folder / "LIF_1.lif.raw.bin").string();
        if (!modFileIO::SaveRaw_LIF(w.ctx, path)) std::abort();
        std::ifstream in(path, std::ios::binary);
        logBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static State st;
    if (size == 0) return 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(st.folder, ec)) fs::remove_all(e.path(), ec);
    const std::string log = (st.folder / "LIF_1.lif.raw.bin").string();
    {
        std::ofstream out(log, std::ios::binary | std::ios::trunc);
        out << st.logBytes;
    }
    const unsigned pick = data[0];
    const std::array<std::string, 4> boxes{std::to_string(1 + (pick & 1)), std::to_string(2 + ((pick >> 1) & 1)),
                                           std::to_string(3 - ((pick >> 1) & 1)),
                                           (pick & 4) ? std::string("4") : std::string("0")};
    const std::string table = (st.folder / "gps.txt").string();
    {
        std::ofstream out(table, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    utilities::GpsTable t;
    std::string error;
    if (utilities::GPS_LoadTable(table, utilities::GpsColumnsFrom(boxes), (pick & 8) != 0, t, error) !=
        utilities::GpsLoad::Loaded)
        return 0;
    (void)utilities::GPS_ShowData(t);
    for (std::size_t i = 0; i < t.names.size(); ++i) (void)utilities::GpsRowKeys(t, i, {(pick & 16) != 0, "", false});
    if (t.names.size() > 64) return 0;  // the apply is slow; its checks do not depend on the row count
    core::ScriptedPrompter prompter;
    prompter.setDefaultBool(true);
    core::RecordingDesktop desktop;
    const auto lines = utilities::GPS_Apply(t, {(pick & 16) != 0, "", false}, prompter, desktop);
    if (lines.size() != t.names.size()) std::abort();
    // The log is edited or left; it is never lost, and nothing but its backup is added.
    if (!fs::is_regular_file(log) || fs::file_size(log) < st.logBytes.size() / 2) std::abort();
    for (const auto& e : fs::directory_iterator(st.folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name != "LIF_1.lif.raw.bin" && name != "LIF_1.lif.raw.bin.backup" && name != "gps.txt") std::abort();
    }
    return 0;
}
