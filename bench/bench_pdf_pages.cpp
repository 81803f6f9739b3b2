// A many-page PDF of the example log's page, the way the batch output builds
// one: per page the page rendered on the page picture, written as the temporary
// JPG, placed by PDF_AddPage (which removes the JPG), then PDFEndDoc. Reports
// the time and the peak resident memory of the run (reset before each run), which
// should not grow with the number of pages.
#include "bench_support.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/draw/draw_layer.h"
#include "display/plots/log_plot.h"
#include "logfiles/example_log.h"
#include "output/dispatch/output_dispatcher.h"
#include "output/page/log_page.h"
#include "output/pdf/kqz_pdf.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct PdfPages {
    std::filesystem::path root = benchsupport::dataRoot("pdf_pages");
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Data data;
    core::LogArrays log;
    core::Modes modes;
    modFileIO::FileIOHooks hooks;
    modFileIO::Context files{data, log, modes, settings, prompter, hooks};
    core::cRYN_Waveform wave{modes, log, settings, prompter};
    display::DrawLayer layer{&settings};
    display::LogPlotState plotState;
    output::page::LogPageExtras extras;
    std::unique_ptr<output::OutputDispatcher> out;

    PdfPages() {
        benchsupport::qtApp();
        modFileIO::FillExampleLog(files, wave, 441, 300);
        data.File_FullPath((root / "X.lif.raw.bin").string());
        data.File_Title_NoExt("X");
        output::OutputContext c(data, log, modes, settings, prompter, layer, plotState, extras);
        c.wave = &wave;
        out = std::make_unique<output::OutputDispatcher>(c);
        out->Output_PreparePage();
    }

    void write(int pages) {
        output::kqzPDF writer(prompter, out->context().programDataFolder);
        out->PDF_Setup(writer);
        writer.PDFUseOutlines(true);
        writer.PDFFileName((root / "pages.pdf").string());
        writer.PDFBeginDoc();
        for (int p = 0; p < pages; ++p) {
            std::string jpg = output::temporaryJpgPath();
            out->JPG_Save(jpg, false, 0, 0, false, false);
            out->PDF_AddPage(writer, static_cast<int16_t>(p), jpg, "Page " + std::to_string(p + 1), false, false);
        }
        writer.PDFEndDoc();
    }
};

void bench_pdf_pages(benchmark::State& state) {
    static PdfPages bench;
    const int pages = static_cast<int>(state.range(0));
    double peak = 0;
    for (auto _ : state) {
        benchsupport::resetPeakRss();
        bench.write(pages);
        peak = std::max(peak, benchsupport::peakRssMb());
    }
    state.counters["pages"] = pages;
    state.counters["peak_rss_MB"] = peak;
    std::error_code ec;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(bench.root / "pages.pdf", ec)) / 1e6;
}
BENCHMARK(bench_pdf_pages)->Arg(50)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
