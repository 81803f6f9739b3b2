// Test acquisitions and the whole-second wait.
#include "acquisition/test_acquire.h"

#include <exception>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "core/prompter.h"
#include "core/waveform.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/hd/hd_clock.h"
#include "instruments/io/event_wait.h"
#include "instruments/scope/cryn_scope.h"

namespace acq {

namespace {
constexpr const char* kTestFailed = "The test waveform could not be processed: ";
// Look at the clock this often while waiting.
constexpr int kWaitPollMs = 10;
}  // namespace

TestAcquisition::TestAcquisition(fCH& hub, Recorder& recorder, core::Prompter& prompter, HubUi& ui)
    : hub_(hub), rec_(recorder), prompter_(prompter), ui_(ui) {}

// Works on hub_.arrays.gWave, which both acquire methods fill just before calling. An exception
// from the processing is shown to the user and turned into false, so the row, the plot and the
// read-out keep their previous contents.
bool TestAcquisition::show() {
    auto& wave = hub_.cWave();
    try {
        // A waveform the current boundaries do not fit is refused before anything changes.
        wave.Process_Wave(hub_.arrays.gWave);
    } catch (const std::exception& e) {
        prompter_.info(std::string(kTestFailed) + e.what(), core::cRYN_Waveform::kProgramTitle,
                       core::MessageIcon::Exclamation);
        return false;
    }
    // Comes after the processing because the row and the read-out take their figures from the
    // processed waveform.
    rec_.FillRowFromWave();
    ui_.wavePlot(false);
    ui_.readoutSignal(wave.Wave_Signal());
    return true;
}

bool TestAcquisition::AcquireTestWave() {
    auto& scope = hub_.cScope();
    scope.Tek_Wave_Info();
    // Any result but a new curve returns here, before the hub's sample interval and samples are
    // overwritten.
    if (scope.Tek_Wave_Acq(false, false) != instruments::cRYN_Scope::kNewCurve) return false;
    hub_.cWave().Wave_DeltaX(scope.Wave_DeltaX());
    hub_.arrays.gWave = scope.Waveform();
    return show();
}

bool TestAcquisition::AcquireTestWaveHD() {
    auto& hd = hub_.cHD();
    if (!hd.Stream_One(9)) return false;
    hub_.arrays.gWave = hd.IntG(false);
    return show();
}

// Counts changes of the clock's second, not elapsed time: with n = 1, a call at 12:00:00.9 returns
// shortly after 12:00:01, about 0.1 s later.
void WaitSeconds(const std::int16_t& n, const std::function<QDateTime()>& now) {
    if (n <= 0) return;
    auto clock = [&now] { return now ? now() : QDateTime::currentDateTime(); };
    const QDateTime start = clock();
    while (instruments::secondBoundaries(start, clock()) < n) io::pauseMs(kWaitPollMs);
}

}  // namespace acq
