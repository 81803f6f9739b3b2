// Log pages against `cjpeg -quality 80` of the same pixels, in interleaved
// rounds so that other work on the machine falls on both sides alike:
// - one JPG page of a full-length log (draw on the page picture, image buffer,
//   JPEG file) against one cjpeg run on that page's pixels;
// - the batch pages of 100, 500 and 2,000 logs (each log opened and its page
//   written as a JPG), and one PDF of 200 logs, against as many cjpeg runs.
// Counters: wall and CPU time of both sides (CPU of every thread here, of the
// cjpeg processes there), their ratios, and for the batches the peak resident
// memory of each run (reset before it), which should not grow with the number
// of logs. cjpeg (libjpeg-turbo-progs) must be installed.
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
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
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

template <class F>
Cost timed(F&& f) {
    const double cpu = benchsupport::processCpuSeconds();
    const auto wall = std::chrono::steady_clock::now();
    f();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
            benchsupport::processCpuSeconds() - cpu};
}

void report(benchmark::State& state, const std::vector<Cost>& ours, const std::vector<Cost>& theirs) {
    std::vector<double> ow, oc, tw, tc;
    for (const Cost& c : ours) ow.push_back(c.wall), oc.push_back(c.cpu);
    for (const Cost& c : theirs) tw.push_back(c.wall), tc.push_back(c.cpu);
    using benchsupport::median;
    state.counters["ryn_ms"] = 1e3 * median(ow);
    state.counters["cjpeg_ms"] = 1e3 * median(tw);
    state.counters["ryn/cjpeg_wall"] = median(ow) / median(tw);
    state.counters["ryn_cpu_ms"] = 1e3 * median(oc);
    state.counters["cjpeg_cpu_ms"] = 1e3 * median(tc);
    state.counters["ryn/cjpeg_cpu"] = median(oc) / median(tc);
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

void BM_JpgPageAgainstCjpeg(benchmark::State& state) {
    static Pages pages;
    modFileIO::FillExampleLog(pages.session.ctx, pages.session.wave, 10001, 200);
    pages.session.data.File_FullPath((pages.root / "X.lif.raw.bin").string());
    pages.session.data.File_Title_NoExt("X");
    const std::string jpg = (pages.root / "X.jpg").string();
    const auto page = [&] {
        std::string name = jpg;
        if (!pages.out->JPG_Save(name, false, 0, 0, false, false)) state.SkipWithError("the page was not written");
    };
    page();
    const std::string ppm = pages.lastPagePpm();
    std::vector<Cost> ours, theirs;
    for (auto _ : state) {
        ours.push_back(timed(page));
        const auto peer = cjpegRuns(1, ppm, (pages.root / "cjpeg.jpg").string());
        if (!peer) {
            state.SkipWithError("cjpeg cannot be run (libjpeg-turbo-progs)");
            break;
        }
        theirs.push_back(*peer);
    }
    report(state, ours, theirs);
    state.SetLabel("10,001-point log, 11 x 8.5 in page");
}
BENCHMARK(BM_JpgPageAgainstCjpeg)->Unit(benchmark::kMillisecond)->Iterations(30);

// Logs of the batches: 100 different ones, listed over and over for the larger batches.
const std::vector<std::string>& batchLogs(Pages& pages) {
    static const std::vector<std::string> logs = [&] {
        std::vector<std::string> v;
        fs::create_directories(pages.root / "logs");
        for (int i = 0; i < 100; ++i) {
            v.push_back((pages.root / "logs" / ("B" + std::to_string(1000 + i) + ".lif.raw.bin")).string());
            utiltest::writeLog(v.back(), utiltest::LogSpec{}.pts(1001).samplesOf(300).by(0.02f));
        }
        return v;
    }();
    return logs;
}

// One batch in rounds of 100 logs, each round followed by 100 cjpeg runs.
void batchAgainstCjpeg(benchmark::State& state, utilities::BatchMode mode) {
    static Pages pages;
    const auto& logs = batchLogs(pages);
    const int count = static_cast<int>(state.range(0));
    utilities::BatchOptions options;
    options.mode = mode;
    options.date = "20261214";
    const std::string pdf = (pages.root / "20261214 Group.pdf").string();
    // The pixels of a batch page for cjpeg.
    {
        const std::string first = (pages.root / "first.jpg").string();
        utilities::Batch_JpgPdf({logs[0]}, utilities::BatchOptions{}, pages.services);
        std::string name = first;
        pages.out->JPG_Save(name, false, 0, 0, false, false);
    }
    const std::string ppm = pages.lastPagePpm();
    const std::string cjpegOut = (pages.root / "cjpeg.jpg").string();
    double peak = 0;
    for (auto _ : state) {
        benchsupport::resetPeakRss();
        Cost ours, theirs;
        if (mode == utilities::BatchMode::SinglePdf) {
            std::vector<std::string> list;
            for (int i = 0; i < count; ++i) list.push_back(logs[static_cast<size_t>(i) % logs.size()]);
            pages.session.prompter.answerText(pdf);
            const Cost c = timed([&] {
                const auto r = utilities::Batch_JpgPdf(list, options, pages.services);
                if (r.written.size() != 1) state.SkipWithError("the PDF was not written");
            });
            const auto peer = cjpegRuns(count, ppm, cjpegOut);
            if (!peer) {
                state.SkipWithError("cjpeg cannot be run (libjpeg-turbo-progs)");
                break;
            }
            ours = c;
            theirs = *peer;
        } else {
            for (int done = 0; done < count; done += static_cast<int>(logs.size())) {
                const int n = std::min<int>(static_cast<int>(logs.size()), count - done);
                const std::vector<std::string> list(logs.begin(), logs.begin() + n);
                const Cost c = timed([&] {
                    const auto r = utilities::Batch_JpgPdf(list, options, pages.services);
                    if (static_cast<int>(r.written.size()) != n) state.SkipWithError("pages missing");
                });
                const auto peer = cjpegRuns(n, ppm, cjpegOut);
                if (!peer) {
                    state.SkipWithError("cjpeg cannot be run (libjpeg-turbo-progs)");
                    break;
                }
                ours.wall += c.wall, ours.cpu += c.cpu;
                theirs.wall += peer->wall, theirs.cpu += peer->cpu;
            }
        }
        peak = std::max(peak, benchsupport::peakRssMb());
        state.SetIterationTime(ours.wall);
        report(state, {ours}, {theirs});
    }
    state.counters["logs"] = count;
    state.counters["peak_rss_MB"] = peak;
}

void BM_BatchJpgPagesAgainstCjpeg(benchmark::State& state) {
    batchAgainstCjpeg(state, utilities::BatchMode::BatchJpg);
}
BENCHMARK(BM_BatchJpgPagesAgainstCjpeg)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_Pdf200LogsAgainstCjpeg(benchmark::State& state) { batchAgainstCjpeg(state, utilities::BatchMode::SinglePdf); }
BENCHMARK(BM_Pdf200LogsAgainstCjpeg)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
