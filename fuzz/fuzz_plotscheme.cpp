// Plot-scheme files beside an open log: its schemes, the choice list, the
// extra-plot links and the stored baseline read from any bytes.
#include <cstdint>

#include "fuzz_support.h"
#include "logfiles/example_log.h"
#include "logfiles/extra_plot.h"
#include "logfiles/plot_scheme.h"

namespace {
struct State {
    fuzzsupport::Session s;
    State() {
        modFileIO::FillExampleLog(s.ctx, s.wave, 12, 200);
        s.data.File_FullPath((fuzzsupport::scratch() / "Scheme_001.lif.raw.bin").string());
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static State st;
    fuzzsupport::put("Scheme_001.lif.plt", fuzzsupport::text(data, size));
    bool quiet = true;
    modFileIO::LoadPlotFile_LIF(st.s.ctx, st.s.plotHooks, quiet);
    (void)modFileIO::PlotChoiceEntries(st.s.ctx);
    for (std::int32_t n = 0; n < 3; ++n) {
        std::int32_t k = n;
        modFileIO::LoadPlotScheme(st.s.ctx, st.s.plotHooks, k);
    }
    (void)modFileIO::ExtraPlot_Enumerate(st.s.ctx);
    (void)modFileIO::ExtraPlot_NextLinkNumber(st.s.ctx);
    modFileIO::ExtraPlot_Reset(st.s.ctx);
    st.s.prompter.clear();
    return 0;
}
