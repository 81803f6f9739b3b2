// Recording: the time our code spends per stored step (processing of a
// 400-sample waveform, storage into the log tables, the recovery-stream
// append), over pushes of 2,000 steps with emulated depth, no device waits
// and no redraw. The argument is how often the recovery stream is put on disk
// (fdatasync), in ms: 0 at every point, 1000 the recording's default, an hour
// for the cost of the step without any sync.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "acquisition/record_files.h"
#include "bench_support.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "instruments/depth/cryn_depth.h"
#include "tests/support/quiet_hub_ui.h"

namespace {

constexpr int kSteps = 2000;
constexpr std::int32_t kSamples = 399;

void BM_RecordStoredStep(benchmark::State& state) {
    benchsupport::qtApp();
    const auto folder = benchsupport::dataRoot("record");

    core::Settings settings;
    core::ScriptedPrompter prompter;
    fCH hub{settings, prompter};
    modFileIO::ProcessorHooks hooks{hub.cWave()};
    modFileIO::Context files{hub.cData(), hub.arrays, hub.modes, settings, prompter, hooks};
    testsupport::QuietHubUi ui;
    acq::StreamRecordFiles recFiles(files, hub.cWave(), nullptr);
    recFiles.setSyncInterval(static_cast<int>(state.range(0)));
    acq::Recorder rec{hub, files, settings, prompter, ui, recFiles};
    hub.cDepth().Init_Emulate(false);
    hub.cDepth().Emulate_Play();
    hub.cWave().Wave_DeltaX(4e-10f);

    for (auto _ : state) {
        state.PauseTiming();
        hub.arrays.allocateForRecording(3, kSamples, false, false);
        hub.cData().ZeroData();
        hub.cData().File_FullPath((folder / "BENCH.lif.raw.bin").string());
        std::filesystem::remove(folder / "BENCH.lif.raw.bin.temp");
        recFiles.tempOpen();
        hub.cDepth().Push_Begin(true);
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) {
            hub.cDepth().Emulate_Increment();
            rec.StoreStep(true, static_cast<float>(i));
            ++hub.arrays.gDataIndex;
            recFiles.tempAppend();
        }
        state.PauseTiming();
        recFiles.tempDelete();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

}  // namespace

BENCHMARK(BM_RecordStoredStep)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1000)->Arg(3600000);
