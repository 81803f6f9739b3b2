// Recording end to end: pushes of 2,000 emulated depth steps through the
// acquisition loop against the oscilloscope simulator on 127.0.0.1, with the
// instrument's poll pauses taken out (the simulator answers at once) and the
// redraw hooks empty. The time per stored step covers the whole pass: the
// curve transfer over the local socket and the simulator's side of it, the
// processing, the storage and the recovery stream; the step alone is measured
// by BM_RecordStoredStep. BM_FirstPushOfALongRecord sets the first push of a
// program with a long record beside its next one.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
#include "tests/support/quiet_hub_ui.h"

namespace {

constexpr int kSteps = 2000;

// The oscilloscope's waits without their pauses: pending events still run.
class NoPauseClock final : public instruments::ScopeClock {
  public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void pause(int) override { QCoreApplication::processEvents(); }
};

struct StopAfter : testsupport::QuietHubUi {
    acq::Recorder* rec = nullptr;
    int steps = kSteps;
    void emulationCount(const std::string& count) override {
        if (std::stoi(count) >= steps && rec) rec->RequestStop();
    }
};

// One program ready to push against the oscilloscope simulator, its records of
// `samples` points, each push stopped after `steps` stored steps.
struct PushRig {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    fCH hub{settings, prompter};
    acq::HubFileHooks hooks{hub};
    modFileIO::Context files{hub.cData(), hub.arrays, hub.modes, settings, prompter, hooks};
    StopAfter ui;
    std::filesystem::path log;
    acq::StreamRecordFiles recFiles;
    acq::Recorder rec{hub, files, settings, prompter, ui, recFiles};
    sim::ScopeSim sim;
    NoPauseClock clock;
    std::string why;

    PushRig(const std::filesystem::path& folder, int samples, int steps)
        : log(folder / "PUSH.lif.raw.bin"), recFiles(files, hub.cWave(), [this](modFileIO::ChosenLog& c) {
              c.path = log.string();
              return std::int32_t{1};
          }) {
        hub.setDeviceResolver([](int) { return testsupport::absentPort(); });
        ui.rec = &rec;
        ui.steps = steps;
        sim.curve = sim::ScopeSim::syntheticPulseTrain();
        if (samples != static_cast<int>(sim.curve.size())) {
            // The pulse train repeated to the record's length.
            std::vector<std::int16_t> longer(static_cast<std::size_t>(samples));
            for (std::size_t i = 0; i < longer.size(); ++i) longer[i] = sim.curve[i % sim.curve.size()];
            sim.curve = std::move(longer);
            sim.dataStop = sim.dataStart + samples - 1;
        }
        hub.cScope().setClock(&clock);
        std::string resource = sim.resource();
        hub.cScope().Init(resource);
        hub.cDepth().Init_Emulate(false);
        rec.gFirstPushDone = true;
        rec.gREFresh = true;
    }

    // Readies a push; the caller times what it wants of push() from here.
    void ready() {
        std::filesystem::remove(log);
        rec.gREFresh = true;  // each push on a fresh RE: no "Old RE" question
        hub.cDepth().Emulate_Play();  // the end of the previous push paused the emulated depth
    }
    // The push command: true once recording (the start has returned with the loop going).
    bool start() { return rec.RecordLog_Start(); }
    // Lets the push record its steps and end; false (with why) when it did not record them.
    bool finish(bool started) {
        if (started) rec.waitForEnd();
        if (!started || hub.arrays.gDataIndex < ui.steps || !std::filesystem::exists(log)) {
            why = "started " + std::to_string(started) + ", points " + std::to_string(hub.arrays.gDataIndex) +
                  ", file " + std::to_string(std::filesystem::exists(log)) + ", " + prompter.lastMessage();
            return false;
        }
        return true;
    }
};

void BM_RecordPushAgainstScopeSim(benchmark::State& state) {
    benchsupport::qtApp();
    PushRig rig(benchsupport::dataRoot("push"), 400, kSteps);
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        rig.ready();
        state.ResumeTiming();
        const bool started = rig.start();
        const bool recorded = rig.finish(started);
        state.PauseTiming();
        ok = ok && recorded;
        state.ResumeTiming();
    }
    if (!ok) state.SkipWithError(("the push did not record: " + rig.why).c_str());
    state.SetItemsProcessed(state.iterations() * kSteps);
}

// The first push of a program with a long record (10,000 samples: a waveform
// table of 400 MB for the longest log) against the next push of the same
// program: the time from the push command to recording. Each round starts a
// fresh program and pushes twice, so first and later pushes alternate under
// the same load. Wall time, and the CPU of every thread.
void BM_FirstPushOfALongRecord(benchmark::State& state) {
    benchsupport::qtApp();
    const auto folder = benchsupport::dataRoot("first-push");
    constexpr int kLongRecord = 10000;
    constexpr int kPushSteps = 3;
    std::vector<double> firstWall, laterWall, firstCpu, laterCpu;
    bool ok = true;
    std::string why;
    for (auto _ : state) {
        auto rig = std::make_unique<PushRig>(folder, kLongRecord, kPushSteps);
        for (int push = 0; push < 2; ++push) {
            rig->ready();
            const double cpu = benchsupport::processCpuSeconds();
            const auto wall = std::chrono::steady_clock::now();
            const bool started = rig->start();
            const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
            const double c = benchsupport::processCpuSeconds() - cpu;
            (push == 0 ? firstWall : laterWall).push_back(w);
            (push == 0 ? firstCpu : laterCpu).push_back(c);
            if (push == 0) state.SetIterationTime(w);
            if (!rig->finish(started)) {
                ok = false;
                why = rig->why;
            }
        }
    }
    if (!ok) state.SkipWithError(("the push did not record: " + why).c_str());
    using benchsupport::median;
    state.counters["first_ms"] = 1e3 * median(firstWall);
    state.counters["later_ms"] = 1e3 * median(laterWall);
    state.counters["first-later_ms"] = 1e3 * (median(firstWall) - median(laterWall));
    state.counters["first_cpu_ms"] = 1e3 * median(firstCpu);
    state.counters["later_cpu_ms"] = 1e3 * median(laterCpu);
}

}  // namespace

BENCHMARK(BM_RecordPushAgainstScopeSim)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstPushOfALongRecord)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();
