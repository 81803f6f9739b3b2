// Opening a full-length log: 10,001 points of 500-sample waveforms read,
// reprocessed and handed over, with decay fitting off and on, against the
// time it takes just to read the file's bytes (one read call on one thread, and
// in pieces on the worker pool).
// Opening copies the block and sums the waveforms on the caller's thread; only
// the decay fits use the worker pool. Times are wall-clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/channel_fits.h"
#include "analysis/decay_fit_service.h"
#include "bench_support.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "logfiles/example_log.h"
#include "logfiles/log_open.h"
#include "logfiles/raw_log_file.h"
#include "open_session.h"

namespace {

constexpr std::int32_t kPoints = 10001;
constexpr std::int32_t kSamples = 500;

const std::string& benchLog() {
    static const std::string path = [] {
        std::string p = (benchsupport::dataRoot("open") / "Bench_001.lif.raw.bin").string();
        OpenSession w;
        modFileIO::FillExampleLog(w.ctx, w.wave, kPoints, kSamples);
        if (!modFileIO::SaveRaw_LIF(w.ctx, p)) std::abort();
        return p;
    }();
    return path;
}

void BM_ReadFileBytes(benchmark::State& state) {
    const std::string& path = benchLog();
    const auto size = std::filesystem::file_size(path);
    std::vector<char> buffer(size);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        in.read(buffer.data(), static_cast<std::streamsize>(size));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The block's bytes read in pieces on the worker pool (as the stitching of
// logs reads them). CPU of every thread.
void BM_ReadFileBytesOnThePool(benchmark::State& state) {
    const std::string& path = benchLog();
    const auto size = std::filesystem::file_size(path);
    std::vector<char> buffer(size);
    for (auto _ : state) {
        logfiles::BinaryFile file(path, logfiles::BinaryFile::Mode::Read);
        if (!file.readAtInPieces(0, buffer.data(), size)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_ReadFileBytesOnThePool)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The same read into two buffers in turn, as opening does: a load reads into
// the spare block while the open log keeps its own, so the two alternate.
void BM_ReadFileBytesTwoBuffers(benchmark::State& state) {
    const std::string& path = benchLog();
    const auto size = std::filesystem::file_size(path);
    std::vector<char> buffers[2] = {std::vector<char>(size), std::vector<char>(size)};
    int turn = 0;
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        in.read(buffers[turn].data(), static_cast<std::streamsize>(size));
        benchmark::DoNotOptimize(buffers[turn].data());
        turn ^= 1;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_ReadFileBytesTwoBuffers)->Unit(benchmark::kMillisecond)->UseRealTime();

bool openLog(OpenSession& s, const std::string& path) {
    std::string p = path;
    bool quiet = false, plan = false;
    std::string exportPath;
    return modFileIO::LoadRawLog(s.ctx, s.svc, p, quiet, exportPath, plan) == modFileIO::kLoadDone;
}

void BM_OpenLog(benchmark::State& state) {
    const std::string& path = benchLog();
    benchsupport::programApp();
    OpenSession s;
    s.modes.gLifetimeOn = state.range(0) != 0;
    // The session's first two loads map the memory of the open log's waveform
    // block and of the spare one that the next load reads into; the repeated
    // opens measured here, like the byte read above, start with it in place.
    if (state.range(0) == 0 && (!openLog(s, path) || !openLog(s, path))) state.SkipWithError("load failed");
    for (auto _ : state) {
        if (!openLog(s, path)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(s.arrays.gDataTable.data());
    }
    state.SetLabel(s.modes.gLifetimeOn ? "decay fitting on" : "decay fitting off");
}
// The reprocessing pass alone (fitting off), on a log already in memory.
void BM_ReprocessOnly(benchmark::State& state) {
    OpenSession s;
    if (!openLog(s, benchLog())) state.SkipWithError("load failed");
    for (auto _ : state) modFileIO::Reprocess_AllWaves(s.ctx, s.svc);
}
BENCHMARK(BM_ReprocessOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The repeated open (fitting off) against one read() of the same file into
// memory that is mapped already (the floor), in interleaved rounds, CPU of
// every thread on each side: the open where the file can be leased, and the
// open where no lease can be had (as through FUSE, for another user's file or
// while another program holds it open), which reads again the bytes it took.
void BM_OpenAgainstOneRead(benchmark::State& state) {
    const std::string& path = benchLog();
    benchsupport::programApp();
    OpenSession s;
    OpenSession unleased;
    unleased.svc.watch.lease = false;
    for (OpenSession* session : {&s, &unleased})
        if (!openLog(*session, path) || !openLog(*session, path)) state.SkipWithError("load failed");
    const auto size = std::filesystem::file_size(path);
    std::vector<char> buffer(size, 1);
    std::vector<double> open, read, openWall, readWall, bare, bareWall;
    const auto timed = [](std::vector<double>& cpu, std::vector<double>& wall, auto&& work) {
        const double c = benchsupport::processCpuSeconds();
        const auto w = std::chrono::steady_clock::now();
        work();
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - w).count());
        cpu.push_back(benchsupport::processCpuSeconds() - c);
    };
    for (auto _ : state) {
        timed(open, openWall, [&] {
            if (!openLog(s, path)) state.SkipWithError("load failed");
        });
        timed(bare, bareWall, [&] {
            if (!openLog(unleased, path)) state.SkipWithError("load failed");
        });
        timed(read, readWall, [&] {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            if (f == nullptr || ::read(::fileno(f), buffer.data(), size) != static_cast<ssize_t>(size))
                state.SkipWithError("read failed");
            if (f != nullptr) std::fclose(f);
            benchmark::DoNotOptimize(buffer.data());
        });
        state.SetIterationTime(openWall.back());
    }
    using benchsupport::median;
    state.counters["open_cpu_ms"] = 1e3 * median(open);
    state.counters["read_cpu_ms"] = 1e3 * median(read);
    state.counters["open/read_cpu"] = median(open) / median(read);
    state.counters["open/read_wall"] = median(openWall) / median(readWall);
    state.counters["nolease_cpu_ms"] = 1e3 * median(bare);
    state.counters["nolease/read_cpu"] = median(bare) / median(read);
    state.counters["nolease/read_wall"] = median(bareWall) / median(readWall);
}
BENCHMARK(BM_OpenAgainstOneRead)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_OpenLog)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_OpenLog)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
