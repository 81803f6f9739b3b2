// Recording end to end: pushes of 2,000 emulated depth steps through the
// acquisition loop against the oscilloscope simulator on 127.0.0.1, with the
// instrument's poll pauses taken out (the simulator answers at once) and the
// redraw hooks empty. The time per stored step covers the whole pass: the
// curve transfer over the local socket and the simulator's side of it, the
// processing, the storage and the recovery stream; the step alone is measured
// by BM_RecordStoredStep.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <filesystem>
#include <string>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "acquisition/record_files.h"
#include "bench_support.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/scope/cryn_scope.h"
#include "instruments/scope/scope_clock.h"
#include "logfiles/file_io.h"
#include "sim/scope_sim.h"
#include "tests/support/absent_port.h"

namespace {

constexpr int kSteps = 2000;

// The oscilloscope's waits without their pauses: pending events still run.
class NoPauseClock final : public instruments::ScopeClock {
  public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void pause(int) override { QCoreApplication::processEvents(); }
};

struct StopAfter : acq::HubUi {
    acq::Recorder* rec = nullptr;
    void emulationCount(const std::string& count) override {
        if (std::stoi(count) >= kSteps && rec) rec->RequestStop();
    }
};

void BM_RecordPushAgainstScopeSim(benchmark::State& state) {
    benchsupport::qtApp();
    const auto folder = benchsupport::dataRoot("push");

    core::Settings settings;
    core::ScriptedPrompter prompter;
    fCH hub{settings, prompter};
    hub.setDeviceResolver([](int) { return testsupport::absentPort(); });
    acq::HubFileHooks hooks{hub};
    modFileIO::Context files{hub.cData(), hub.arrays, hub.modes, settings, prompter, hooks};
    StopAfter ui;
    const auto log = folder / "PUSH.lif.raw.bin";
    acq::StreamRecordFiles recFiles(files, hub.cWave(), [&hub, &log] {
        hub.cData().File_FullPath(log.string());
        return std::int32_t{1};
    });
    acq::Recorder rec{hub, files, settings, prompter, ui, recFiles};
    ui.rec = &rec;

    sim::ScopeSim sim;
    sim.curve = sim::ScopeSim::syntheticPulseTrain();
    NoPauseClock clock;
    hub.cScope().setClock(&clock);
    std::string resource = sim.resource();
    hub.cScope().Init(resource);
    hub.cDepth().Init_Emulate(false);
    rec.gFirstPushDone = true;
    rec.gREFresh = true;

    bool ok = true;
    std::string why;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(log);
        rec.gREFresh = true;  // each push on a fresh RE: no "Old RE" question
        hub.cDepth().Emulate_Play();  // the end of the previous push paused the emulated depth
        state.ResumeTiming();
        const bool started = rec.RecordLog_Start();
        if (started) rec.waitForEnd();
        state.PauseTiming();
        if (!started || hub.arrays.gDataIndex < kSteps || !std::filesystem::exists(log)) {
            why = "started " + std::to_string(started) + ", points " + std::to_string(hub.arrays.gDataIndex) +
                  ", file " + std::to_string(std::filesystem::exists(log)) + ", " + prompter.lastMessage();
            ok = false;
        }
        state.ResumeTiming();
    }
    if (!ok) state.SkipWithError(("the push did not record: " + why).c_str());
    state.SetItemsProcessed(state.iterations() * kSteps);
}

}  // namespace

BENCHMARK(BM_RecordPushAgainstScopeSim)->Unit(benchmark::kMillisecond)->Iterations(3);
