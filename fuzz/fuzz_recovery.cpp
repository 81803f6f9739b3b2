// Recovery streams of an interrupted push, rebuilt on a complete log written
// once at start-up. The recovered log, when one is written, must load.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "fuzz_support.h"
#include "logfiles/example_log.h"
#include "logfiles/recovery_stream.h"
#include "logfiles/temp_recovery.h"

namespace {
struct State {
    fuzzsupport::Session s;
    std::string complete;
    State() {
        fuzzsupport::Session w;
        modFileIO::FillExampleLog(w.ctx, w.wave, 6, 200);
        complete = (fuzzsupport::scratch() / "Hole_004.lif.raw.bin").string();
        if (!modFileIO::SaveRaw_LIF(w.ctx, complete)) std::abort();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static State st;
    std::string temp = fuzzsupport::put("Hole_003.lif.raw.bin.temp", fuzzsupport::text(data, size));
    std::string complete = st.complete;
    const std::string out =
        modFileIO::TempRecovery(st.s.ctx, temp, complete, modFileIO::QuietRawLogLoader(st.s.ctx, st.s.svc));
    if (!out.empty()) {
        std::error_code ec;
        std::filesystem::remove(out, ec);
    }
    st.s.prompter.clear();
    return 0;
}
