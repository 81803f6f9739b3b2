// Writing and reading a full-length raw log: 10,001 points of 500-sample
// waveforms (about 20 MB of waveform block and 6 comma lists of 10,001 values).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_support.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "logfiles/file_io.h"

namespace {

// Two benchmarks share one synthetic log: the write run fills a session once and saves it
// repeatedly to the same file, while the read run saves a file first and then loads it into a new
// session on each pass. Both derive their throughput from the size of the file on disk.
constexpr std::int32_t kPoints = 10001;
constexpr std::int32_t kSamples = 500;

// ctx is built from the members above it, so it must stay declared after them.
struct LogSession {
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    modFileIO::FileIOHooks hooks;
    modFileIO::Context ctx{data, arrays, modes, settings, prompter, hooks};
    LogSession() { modFileIO::declareFileIOControls(settings); }
};

// A Dravlin log with conductivity, as acquisition leaves it at log end.
void fill(LogSession& s) {
    auto& a = s.arrays;
    s.modes.gProcessMode = core::kProcessDravlin;
    s.modes.gCondOn = true;
    s.modes.gBlankStored = true;
    // Depends on the process mode set above; the resulting count sizes the tables and is also
    // stored in the record.
    const std::int32_t sets = core::dataSetsFor(s.modes.gProcessMode, true);
    a.allocateForRecording(sets, kSamples - 1, false, false);
    s.data.DataSets(sets);
    // Holds the last sample index, 499, just as DataPoints holds the last point index, 10000.
    s.data.WavePoints(kSamples - 1);
    s.data.DataPoints(kPoints - 1);
    s.data.Blow_Max(12.0f);
    s.data.Wave_DeltaX(2e-10f);
    s.data.mode("Dravlin");
    for (std::int32_t p = 0; p < kPoints; ++p) {
        a.gDataTable(0, p) = 100.0f + static_cast<float>(p) * 0.01f;
        a.gDataTable(3, p) = 0.8f + static_cast<float>(p % 13) * 0.01f;
        a.gDataTable(7, p) = static_cast<float>(p % 300) * 0.75f;
        // Runs from 0 to 11, below the Blow_Max of 12.
        a.gBlowTable(1, p) = static_cast<float>(p % 12);
        // Values run from -40 to 209.875 in steps of 0.125, which a float holds exactly; i = 1, p
        // = 1 gives 48 * 0.125 - 40 = -34.
        for (std::int32_t i = 0; i < kSamples; ++i)
            a.gWaveMatrix(i, p) = static_cast<float>((i * 37 + p * 11) % 2000) * 0.125f - 40.0f;
    }
    a.trimToDataPoints(kPoints - 1);
    a.gREWave.assign(kSamples, 12.5f);
    a.gBlankWave.assign(kSamples, 0.25f);
}

void BM_RawLogWrite(benchmark::State& state) {
    LogSession s;
    fill(s);
    const std::string target = (benchsupport::dataRoot("rawlog") / "BENCH_001.lif.raw.bin").string();
    for (auto _ : state) {
        // A new copy for each save, so a path changed by the call cannot affect the next pass.
        std::string path = target;
        if (!modFileIO::SaveRaw_LIF(s.ctx, path)) state.SkipWithError(s.ctx.lastError.c_str());
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(target)) / 1e6;
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(target)));
}
// Wall time is used because waiting for the disk does not show up as CPU time.
BENCHMARK(BM_RawLogWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawLogRead(benchmark::State& state) {
    const std::string path = (benchsupport::dataRoot("rawlog") / "BENCH_READ.lif.raw.bin").string();
    {
        // The block frees the writer's tables before the timed reads begin.
        LogSession w;
        fill(w);
        std::string p = path;
        if (!modFileIO::SaveRaw_LIF(w.ctx, p)) state.SkipWithError(w.ctx.lastError.c_str());
    }
    for (auto _ : state) {
        // A new session for each pass keeps earlier results out of the read; its construction is
        // part of the measured time.
        LogSession r;
        r.data.File_FullPath(path);
        r.ctx.gLogIni.setPath(path);
        modFileIO::ReadSection_INFO(r.ctx);
        modFileIO::ReadSection_STATS(r.ctx);
        modFileIO::ReadSection_GPS(r.ctx);
        // DATA is read only when DATA_INFO has succeeded, because the || stops at the first
        // failure.
        if (!modFileIO::ReadSection_DATA_INFO(r.ctx) || !modFileIO::ReadSection_DATA(r.ctx))
            state.SkipWithError(r.ctx.lastError.c_str());
        benchmark::DoNotOptimize(r.arrays.gWaveMatrix.data());
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_RawLogRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
