// The header editor's input: the log it edits. The first line of the input
// holds the admin values (offset, multiplier, shift amount and depth, separated
// by ";"), the rest is the log. Every edit is ticked; an edit that fails must
// leave the log byte for byte as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/desktop.h"
#include "fuzz_support.h"
#include "utilities/info_editor.h"

namespace {
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string field(const std::string& line, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n && at != std::string::npos; ++i) {
        at = line.find(';', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return {};
    return line.substr(at, line.find(';', at) == std::string::npos ? std::string::npos : line.find(';', at) - at);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzzsupport::text(data, size);
    const std::size_t nl = bytes.find('\n');
    const std::string values(bytes.substr(0, nl == std::string_view::npos ? 0 : nl));
    const std::string path =
        fuzzsupport::put("Edit_001.lif.raw.bin", nl == std::string_view::npos ? bytes : bytes.substr(nl + 1));
    std::remove((path + ".backup").c_str());
    const std::string before = slurp(path);

    core::ScriptedPrompter prompter;
    prompter.setDefaultBool(true);
    core::RecordingDesktop desktop;
    utilities::InfoEditServices services{prompter, desktop, nullptr, {}, {}};
    utilities::InfoEditValues v;
    v.keyNames[0] = "Site";
    v.values[0] = "Fuzz";
    v.modify[0] = true;
    v.keyNames[6] = "Elevation (ft)";
    v.values[6] = field(values, 4);
    v.modify[6] = true;
    v.depthOffset = true;
    v.offset = field(values, 0);
    v.depthMultiplier = true;
    v.multiplier = field(values, 1);
    v.depthShift = true;
    v.shiftAmount = field(values, 2);
    v.shiftBelow = field(values, 3);
    v.editDay = !values.empty() && values.back() == 'd';
    bool changed = false;
    const std::string why = utilities::InfoEdit_EditOne(path, v, services, nullptr, &changed);
    if (!why.empty() && !changed && slurp(path) != before) std::abort();
    return 0;
}
