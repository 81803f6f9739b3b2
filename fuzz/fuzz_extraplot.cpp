// Extra-plot text files loaded beside an open log: the first line of the
// input is the column list ("1,2"; a trailing "h" asks for a Munsell load),
// the rest is the file. Every slot keeps a table of the log's length.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "logfiles/example_log.h"
#include "logfiles/extra_plot.h"

namespace {
struct State {
    fuzzsupport::Session s;
    State() {
        modFileIO::FillExampleLog(s.ctx, s.wave, 12, 200);
        s.data.File_FullPath((fuzzsupport::scratch() / "Plot_001.lif.raw.bin").string());
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static State st;
    const auto bytes = fuzzsupport::text(data, size);
    const std::size_t nl = bytes.find('\n');
    std::string cols(bytes.substr(0, nl == std::string_view::npos ? 0 : nl));
    bool hvc = !cols.empty() && cols.back() == 'h';
    if (hvc) cols.pop_back();
    std::string file = fuzzsupport::put("extra.txt", nl == std::string_view::npos ? bytes : bytes.substr(nl + 1));
    std::string title = "Fuzz";
    if (cols.empty()) cols = "1,2";
    modFileIO::ExtraPlot_Load(st.s.ctx, st.s.plotHooks, file, cols, title, hvc);
    const auto& a = st.s.arrays;
    if (a.gExtraPlotCount > 0 && a.gExtraPlotData.pointCount() != 0 &&
        a.gExtraPlotData.pointCount() < a.gDataTable.pointCount())
        std::abort();
    modFileIO::ExtraPlot_Reset(st.s.ctx);
    st.s.prompter.clear();
    return 0;
}
