// The file tools on a full-size log (10,001 points of 400 samples): a header
// edit with every admin option (key rows, notes, day shift, depth shift,
// offset, multiplier; once more with the depth cutoff, which opens, cuts,
// writes and exports the log), and a stitch of two logs of 5,000 points, which
// together fill the most a log holds. Counters: the
// process's peak resident memory after the run (run one benchmark alone for a
// figure of its own) and, for the stitch, the bytes of the two blocks it holds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>

#include "bench/bench_support.h"
#include "bench/open_session.h"
#include "core/desktop.h"
#include "logfiles/example_log.h"
#include "utilities/current_log.h"
#include "utilities/info_editor.h"
#include "utilities/stitch.h"

namespace {

namespace fs = std::filesystem;

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

constexpr std::int32_t kPoints = 10001;
constexpr std::int32_t kSamples = 400;

// A log of `points` points written once per run.
std::string writeLog(const char* name, std::int32_t points) {
    const std::string p = (benchsupport::dataRoot("utilities") / name).string();
    OpenSession s;
    modFileIO::FillExampleLog(s.ctx, s.wave, points, kSamples);
    // The example's stop time runs past the hour for so many points: a real one.
    s.data.Time_Stop(core::DateTime{2026, 4, 21, 10, 38, 20});
    std::string target = p;
    if (!modFileIO::SaveRaw_LIF(s.ctx, target)) std::abort();
    return p;
}

const std::string& pristineLog() {
    static const std::string path = writeLog("pristine.lif.raw.bin", kPoints);
    return path;
}

utilities::InfoEditValues everyOption(bool cutoff) {
    utilities::InfoEditValues v;
    std::string error;
    utilities::InfoEdit_LoadTemplate(pristineLog(), v, error);
    v.values[0] = "Benchmark site, a longer name than before";
    v.modify[0] = true;
    v.values[6] = "123.4";
    v.modify[6] = true;
    v.notes = "Edited by the benchmark";
    v.modifyNotes = true;
    v.editDay = true;
    v.depthShift = true;
    v.depthOffset = true;
    v.offset = "0.5";
    v.depthMultiplier = true;
    v.multiplier = "1.01";
    v.depthCutoff = cutoff;
    v.cutoff = "250";
    return v;
}

void headerEdit(benchmark::State& state, bool cutoff) {
    benchsupport::qtApp();
    const std::string& pristine = pristineLog();
    const std::string target = (fs::path(pristine).parent_path() / "edit.lif.raw.bin").string();
    const auto values = everyOption(cutoff);
    OpenSession session;
    utilities::CurrentLog log(session.ctx, session.svc);
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    utilities::InfoEditServices services{prompter, desktop, &log, {}, {}};
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(pristine, target, fs::copy_options::overwrite_existing);
        fs::remove(target + ".backup");
        state.ResumeTiming();
        const std::string why = utilities::InfoEdit_EditOne(target, values, services);
        if (!why.empty()) state.SkipWithError(why.c_str());
    }
    state.counters["log_MB"] = static_cast<double>(fs::file_size(pristine)) / 1e6;
    state.counters["peak_rss_MB"] = peakRssMb();
}

void BM_HeaderEditEveryAdminOption(benchmark::State& state) { headerEdit(state, false); }
void BM_HeaderEditEveryAdminOptionWithCutoff(benchmark::State& state) { headerEdit(state, true); }

// The joined log holds both parts' points, so two halves of a full log are the most a stitch takes.
void BM_StitchTwoHalfLogs(benchmark::State& state) {
    benchsupport::qtApp();
    constexpr std::int32_t kHalf = (kPoints - 1) / 2;
    static const std::string half = writeLog("half.lif.raw.bin", kHalf);
    const fs::path dir = fs::path(half).parent_path() / "stitch";
    fs::create_directories(dir);
    const std::string a = (dir / "A.lif.raw.bin").string(), b = (dir / "B.lif.raw.bin").string();
    fs::copy_file(half, a, fs::copy_options::overwrite_existing);
    fs::copy_file(half, b, fs::copy_options::overwrite_existing);
    for (auto _ : state) {
        const auto r = utilities::StitchLogs(a, b, "0");
        if (!r.ok) state.SkipWithError(r.message.c_str());
    }
    state.counters["blocks_MB"] = 2.0 * kHalf * (kSamples) * 4.0 / 1e6;
    state.counters["peak_rss_MB"] = peakRssMb();
}

}  // namespace

BENCHMARK(BM_HeaderEditEveryAdminOption)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HeaderEditEveryAdminOptionWithCutoff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StitchTwoHalfLogs)->Unit(benchmark::kMillisecond)->Iterations(5);
