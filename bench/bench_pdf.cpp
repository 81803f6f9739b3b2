// Writing a batch PDF: 200 pages, each one 1417 x 1833 JPEG page picture placed
// full page (8.5 x 11 in at about 167 dpi), the way the page output does it:
// write the picture, place it, delete it. Counters: the JPEG and file sizes and
// the process's peak resident memory before and after, and the growth of the
// peak it caused (run with --benchmark_filter=Pdf alone for a figure that
// belongs to this benchmark only).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/scripted_prompter.h"
#include "output/pdf/kqz_pdf.h"
#include "tests/output/pdf_test_support.h"

namespace {

namespace fs = std::filesystem;

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kB
}

void BM_PdfWrite200JpegPages(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "ryn-bench-pdf";
    fs::create_directories(dir);
    const std::vector<unsigned char> jpeg = pdftest::encodeJpeg(1417, 1833, 3, 85);
    const std::string pdfPath = (dir / "batch.pdf").string();
    const std::string jpgPath = (dir / "temp.jpg").string();
    const double rssBefore = peakRssMb();
    for (auto _ : state) {
        core::ScriptedPrompter prompter;
        output::kqzPDF pdf(prompter);
        pdf.PDFSetLayoutMode(3);
        pdf.PDFSetUnit(3);
        pdf.PDFFormatPage(3);
        pdf.PDFOrientation(1);
        pdf.PDFTitle("LIF Log");
        pdf.PDFUseOutlines(true);
        pdf.PDFFileName(pdfPath);
        pdf.PDFBeginDoc();
        pdf.PDFSetBookmark("DATA", 0, 0);
        for (int page = 0; page < 200; ++page) {
            if (page > 0) {
                pdf.PDFEndPage();
                pdf.PDFNewPage();
            }
            pdftest::writeBytes(jpgPath, jpeg);
            double x = 0, y = 0, w = 8.5, h = 11;
            pdf.PDFImage(jpgPath, x, y, w, h, "");
            fs::remove(jpgPath);
            pdf.PDFSetBookmark("Log " + std::to_string(page + 1), 1, 0);
        }
        pdf.PDFEndDoc();
    }
    state.counters["jpeg_kB"] = static_cast<double>(jpeg.size()) / 1024.0;
    state.counters["file_MB"] = static_cast<double>(fs::file_size(pdfPath)) / (1024.0 * 1024.0);
    state.counters["peak_rss_before_MB"] = rssBefore;
    state.counters["peak_rss_MB"] = peakRssMb();
    // What this benchmark added to the process's peak (0 when an earlier one peaked higher).
    state.counters["peak_rss_growth_MB"] = peakRssMb() - rssBefore;
    fs::remove_all(dir);
}
BENCHMARK(BM_PdfWrite200JpegPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
