// Log pages against the bare encoder: libjpeg-turbo compressing the same pixels
// in this process at quality 80 into an output buffer that is kept from one
// picture to the next (and, as a reference users know, `cjpeg -quality 80` of
// the page as a whole process). In interleaved rounds, so that other work on
// the machine falls on both sides alike:
// - one JPG page of a full-length log (draw on the page picture, JPEG file)
//   against one encode of that page's pixels (and one cjpeg run);
// - the batch pages of 100, 500 and 2,000 distinct logs in one call (each log
//   opened and its page written as a JPG), and one PDF of 200 logs, against as
//   many encodes of a batch page's pixels.
// Counters: wall and CPU time of both sides (CPU of this process), their
// ratios, and for the batches the peak resident memory of each run (reset
// before it), which should not grow with the number of logs. cjpeg
// (libjpeg-turbo-progs) must be installed for the page's reference.
#include "bench_support.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "display/plots/log_plot.h"
#include "logfiles/example_log.h"
#include "output/dispatch/output_dispatcher.h"
#include "output/page/log_page.h"
#include "tests/utilities/util_fixture.h"
#include "utilities/batch_pages.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Cost {
    double wall = 0, cpu = 0;
};

double childrenCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// `cjpeg -quality 80 -outfile jpg ppm`, n times one after the other; nothing
// when cjpeg cannot be run.
std::optional<Cost> cjpegRuns(int n, const std::string& ppm, const std::string& jpg) {
    const double cpu = childrenCpuSeconds();
    const auto wall = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        std::string a0 = "cjpeg", a1 = "-quality", a2 = "80", a3 = "-outfile";
        std::string a4 = jpg, a5 = ppm;
        char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), nullptr};
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "cjpeg", nullptr, nullptr, argv, environ) != 0) return std::nullopt;
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    }
    return Cost{std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
                childrenCpuSeconds() - cpu};
}

// The bare encoder: the pixels of a picture as 24-bit rows (the form cjpeg
// reads), compressed by libjpeg-turbo at quality 80 into memory. The output
// buffer is kept between pictures (grown when one does not fit).
class BareEncoder {
  public:
    explicit BareEncoder(const QImage& picture)
        : rgb_(picture.convertToFormat(QImage::Format_RGB888)), out_(std::size_t{1} << 20) {}

    std::size_t encode() {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = out_.data();
        unsigned long size = out_.size();
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = static_cast<JDIMENSION>(rgb_.width());
        cinfo.image_height = static_cast<JDIMENSION>(rgb_.height());
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 80, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(rgb_.constScanLine(static_cast<int>(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        if (buffer != out_.data()) {  // grown by libjpeg: keep that size for the next picture
            out_.assign(buffer, buffer + size);
            out_.resize(2 * size);
            std::free(buffer);
        }
        return size;
    }

  private:
    QImage rgb_;
    std::vector<unsigned char> out_;
};

template <class F>
Cost timed(F&& f) {
    const double cpu = benchsupport::processCpuSeconds();
    const auto wall = std::chrono::steady_clock::now();
    f();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
            benchsupport::processCpuSeconds() - cpu};
}

void report(benchmark::State& state, const char* peer, const std::vector<Cost>& ours, const std::vector<Cost>& theirs) {
    std::vector<double> ow, oc, tw, tc;
    for (const Cost& c : ours) ow.push_back(c.wall), oc.push_back(c.cpu);
    for (const Cost& c : theirs) tw.push_back(c.wall), tc.push_back(c.cpu);
    using benchsupport::median;
    const std::string p = peer;
    state.counters["ryn_ms"] = 1e3 * median(ow);
    state.counters["ryn_cpu_ms"] = 1e3 * median(oc);
    state.counters[p + "_ms"] = 1e3 * median(tw);
    state.counters[p + "_cpu_ms"] = 1e3 * median(tc);
    state.counters["ryn/" + p + "_wall"] = median(ow) / median(tw);
    state.counters["ryn/" + p + "_cpu"] = median(oc) / median(tc);
}

// The program's current log and its page output, headless, in a data root of its own.
struct Pages {
    fs::path root = benchsupport::dataRoot("pages_cjpeg");
    utiltest::Session session;
    display::DrawLayer layer{&session.settings};
    display::LogPlotState plotState;
    output::page::LogPageExtras extras;
    std::unique_ptr<output::OutputDispatcher> out;
    utilities::BatchPageServices services;

    Pages()
        : services{session.log, *make(), session.prompter, {}, {}, {}, {}} {}

    output::OutputDispatcher* make() {
        benchsupport::qtApp();
        output::OutputContext c(session.data, session.arrays, session.modes, session.settings, session.prompter,
                                layer, plotState, extras);
        c.wave = &session.wave;
        out = std::make_unique<output::OutputDispatcher>(c);
        out->Output_PreparePage();
        return out.get();
    }

    // Writes the page pixels of the last picture as a PPM for cjpeg.
    std::string lastPagePpm() {
        const std::string ppm = (root / "page.ppm").string();
        out->paper().image().convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(ppm), "PPM");
        return ppm;
    }
};

void BM_JpgPageAgainstLibjpeg(benchmark::State& state) {
    static Pages pages;
    modFileIO::FillExampleLog(pages.session.ctx, pages.session.wave, 10001, 200);
    pages.session.data.File_FullPath((pages.root / "X.lif.raw.bin").string());
    pages.session.data.File_Title_NoExt("X");
    // The page of the log now loaded: its depth and value windows, as the output road sets them
    // before every page. Made before the log was filled, the page would carry no curve.
    pages.out->Output_PreparePage();
    const std::string jpg = (pages.root / "X.jpg").string();
    const auto page = [&] {
        std::string name = jpg;
        if (!pages.out->JPG_Save(name, false, 0, 0, false, false)) state.SkipWithError("the page was not written");
    };
    page();
    BareEncoder bare(pages.out->paper().image());
    const std::string ppm = pages.lastPagePpm();
    std::vector<Cost> ours, theirs, cjpeg;
    for (auto _ : state) {
        ours.push_back(timed(page));
        theirs.push_back(timed([&] { benchmark::DoNotOptimize(bare.encode()); }));
        const auto peer = cjpegRuns(1, ppm, (pages.root / "cjpeg.jpg").string());
        if (!peer) {
            state.SkipWithError("cjpeg cannot be run (libjpeg-turbo-progs)");
            break;
        }
        cjpeg.push_back(*peer);
    }
    report(state, "libjpeg", ours, theirs);
    std::vector<double> cc;
    for (const Cost& c : cjpeg) cc.push_back(c.cpu);
    std::vector<double> oc;
    for (const Cost& c : ours) oc.push_back(c.cpu);
    state.counters["ryn/cjpeg_cpu"] = benchsupport::median(oc) / benchsupport::median(cc);
    state.SetLabel("10,001-point log, 11 x 8.5 in page");
}
BENCHMARK(BM_JpgPageAgainstLibjpeg)->Unit(benchmark::kMillisecond)->Iterations(30);

// Distinct logs for the batches: 100 made, copied under new names up to 2,000.
const std::vector<std::string>& batchLogs(Pages& pages) {
    static const std::vector<std::string> logs = [&] {
        std::vector<std::string> v;
        fs::create_directories(pages.root / "logs");
        for (int i = 0; i < 2000; ++i) {
            v.push_back((pages.root / "logs" / ("B" + std::to_string(1000 + i) + ".lif.raw.bin")).string());
            if (i < 100)
                utiltest::writeLog(v.back(), utiltest::LogSpec{}.pts(1001).samplesOf(200).by(0.02f));
            else
                fs::copy_file(v[static_cast<size_t>(i % 100)], v.back(), fs::copy_options::overwrite_existing);
        }
        return v;
    }();
    return logs;
}

// One batch over `count` distinct logs in one call, then as many bare encodes
// of a batch page's pixels.
void batchAgainstLibjpeg(benchmark::State& state, utilities::BatchMode mode) {
    static Pages pages;
    const auto& logs = batchLogs(pages);
    const int count = static_cast<int>(state.range(0));
    utilities::BatchOptions options;
    options.mode = mode;
    options.date = "20261214";
    const std::string pdf = (pages.root / "20261214 Group.pdf").string();
    // The pixels of a batch page for the encoder.
    {
        const std::string first = (pages.root / "first.jpg").string();
        utilities::Batch_JpgPdf({logs[0]}, utilities::BatchOptions{}, pages.services);
        std::string name = first;
        pages.out->JPG_Save(name, false, 0, 0, false, false);
    }
    BareEncoder bare(pages.out->paper().image());
    const std::vector<std::string> list(logs.begin(), logs.begin() + count);
    double peak = 0;
    for (auto _ : state) {
        benchsupport::resetPeakRss();
        if (mode == utilities::BatchMode::SinglePdf) pages.session.prompter.answerText(pdf);
        const Cost ours = timed([&] {
            const auto r = utilities::Batch_JpgPdf(list, options, pages.services);
            const size_t expected = mode == utilities::BatchMode::SinglePdf ? 1 : static_cast<size_t>(count);
            if (r.written.size() != expected) state.SkipWithError("pages missing");
        });
        peak = std::max(peak, benchsupport::peakRssMb());
        const Cost theirs = timed([&] {
            for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(bare.encode());
        });
        state.SetIterationTime(ours.wall);
        report(state, "libjpeg", {ours}, {theirs});
    }
    state.counters["logs"] = count;
    state.counters["peak_rss_MB"] = peak;
}

void BM_BatchJpgPagesAgainstLibjpeg(benchmark::State& state) {
    batchAgainstLibjpeg(state, utilities::BatchMode::BatchJpg);
}
BENCHMARK(BM_BatchJpgPagesAgainstLibjpeg)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_Pdf200LogsAgainstLibjpeg(benchmark::State& state) {
    batchAgainstLibjpeg(state, utilities::BatchMode::SinglePdf);
}
BENCHMARK(BM_Pdf200LogsAgainstLibjpeg)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
