// Raw logs as the open dialog hands them over: the same bytes loaded quietly
// as a LIF log and as a colour log into one long-lived session, so that a
// refused file must also leave the log opened before it intact.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"

namespace {

struct State {
    fuzzsupport::Session s;
    std::string lif, clr;
    State() {
        lif = (fuzzsupport::scratch() / "Fuzz_001.lif.raw.bin").string();
        clr = (fuzzsupport::scratch() / "Fuzz_001.clr.raw.bin").string();
    }
};

int load(State& st, const std::string& path, bool color) {
    std::string p = path;
    std::string exportPath = (fuzzsupport::scratch() / "export").string();
    bool quiet = true, plan = false;
    return color ? modFileIO::LoadRawLog_Color(st.s.ctx, st.s.svc, p, quiet, exportPath, plan)
                 : modFileIO::LoadRawLog(st.s.ctx, st.s.svc, p, quiet, exportPath, plan);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static State st;
    const auto bytes = fuzzsupport::text(data, size);
    fuzzsupport::put("Fuzz_001.lif.raw.bin", bytes);
    fuzzsupport::put("Fuzz_001.clr.raw.bin", bytes);
    load(st, st.lif, false);
    load(st, st.clr, true);
    // What a load leaves must be consistent with its own counts.
    const auto& a = st.s.arrays;
    if (!a.gWaveMatrix.empty() && a.gWaveMatrix.size() != static_cast<std::size_t>(a.gWaveMatrix.itemCount()) *
                                                              static_cast<std::size_t>(a.gWaveMatrix.pointCount()))
        std::abort();
    st.s.prompter.clear();
    return 0;
}
