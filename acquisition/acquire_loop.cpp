// The acquisition loop: a chain of passes on the event loop, one per averaged waveform; each new
// depth step is stored and appended to the stream beside the log.
#include "acquisition/acquire.h"

#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>

#include "acquisition/box_number.h"
#include "acquisition/fch.h"
#include "core/settings.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/io/event_wait.h"
#include "instruments/scope/cryn_scope.h"

namespace acq {

// Outside HD mode the displays are due on each stored or unstored pass. In HD mode they are held
// to one redraw per kHdRedrawMs, except after a slow pass. A negative msSinceRedraw means nothing
// has been drawn yet, so the first pass draws.
bool stepDisplaysDue(bool hdMode, bool slowPass, std::int64_t msSinceRedraw) {
    return !hdMode || slowPass || msSinceRedraw < 0 || msSinceRedraw >= kHdRedrawMs;
}

// Runs after pass() has raised gDataIndex and appended the step, so the step just stored sits at
// gDataIndex - 1 and that index cannot fall below zero.
void Recorder::stepStored() {
    auto& depth = hub_.cDepth();
    if (depth.DepthMode() == 0) {
        ++gEmuStep;
        ui_.emulationCount(std::to_string(gEmuStep));
        if (gEmuPauseOn && gEmuStep == gEmuPausePeriod) {
            gEmuStep = 0;
            // The emulation window's pause button, so its buttons follow the depth.
            ui_.pressEmulatePause([&depth] {
                if (depth.EmulatePause()) {
                    depth.Emulate_Play();
                } else {
                    depth.Emulate_Pause();
                }
            });
            ui_.beep();
        }
    } else if (depth.DepthMode() == 2) {
        const auto k = static_cast<std::size_t>(hub_.arrays.gDataIndex - 1);
        if (k < hub_.arrays.gCounterList.size()) hub_.arrays.gCounterList[k] = depth.RawDec();
    }
    // The tables are full: the log ends here and is written before the operator is told.
    if (hub_.arrays.gDataIndex >= core::kMaxLogPoints) stopWithNotice(kLogFullMessage);
}

bool Recorder::noLaser() const {
    return settings_.checked("Tab", "chkConductivity_NoLaser") && hub_.modes.gCondOn;
}

// hdSince_ restarts whenever records come, so its elapsed time is the length of the silence. A
// silence is told once; the next records clear hdStallTold_ and report how long it lasted.
void Recorder::watchHdStall(bool records) {
    auto& hd = hub_.cHD();
    if (records) {
        if (hdStallTold_) {
            hdStallTold_ = false;
            // The count taken when the stall was told is subtracted, leaving only the records that
            // arrived since.
            const std::int64_t came = hd.recordsTaken() - hdStallRecords_;
            const bool times = hd.DataStream() & 1;
            ui_.recordingNotice(std::string(kHdBack) + std::to_string(hdSince_.elapsed() / 1000) + " s: " +
                                std::to_string(came) + (came == 1 ? " record" : " records") +
                                " came at once." + (times ? kHdBackTimes : kHdBackPace));
        }
        // Restarted only after the notice above has read the length of the silence.
        hdSince_.start();
        return;
    }
    if (hdStallTold_) return;
    const double pace = hd.recordPace();
    // The limit stretches with the record pace but never drops below hdStallMs: a pace of 2.0
    // gives 20000 ms if hdStallMs is smaller.
    const std::int64_t limit = std::max<std::int64_t>(hdStallMs, static_cast<std::int64_t>(pace * 10000.0));
    if (hdSince_.elapsed() < limit) return;
    hdStallTold_ = true;
    hdStallRecords_ = hd.recordsTaken();
    const auto& depth = hub_.cDepth();
    const bool metric = hub_.modes.gMetric;
    char at[32];
    std::snprintf(at, sizeof at, "%.2f %s", static_cast<double>(metric ? depth.Depth_Current_M() : depth.Depth_Current_Ft()),
                  metric ? "m" : "ft");
    ui_.recordingNotice(std::string(kHdStalled) + std::to_string(hdSince_.elapsed() / 1000) + kHdStalledAt + at +
                        kHdStalledGoesOn);
}

// Resets the state of the previous push, primes the source and queues the first pass, then
// returns; the rest runs from the event loop.
void Recorder::AcquireLoop() {
    auto& depth = hub_.cDepth();
    // Read once per push, whereas pass() looks at the chkAutoEnd box each time.
    stopDepth_ = numberOf(settings_.text("Tab", "txtAutoEnd"));
    // Just under zero, so that a first depth of exactly 0 passes the "deeper than last" test. With
    // an offset of -5 ft the start becomes 4.99999, and a first depth of 5 is stored.
    lastDepth_ = -0.00001f;
    if (depth.Offset_Ft() < 0.0f) lastDepth_ = depth.Offset_Ft() * -1.0f - 0.00001f;
    hub_.modes.gLoopRunning = true;
    firstPassDone_ = false;
    lastRedrawMs_ = -1;
    hdWaiting_ = false;
    hdSince_.start();
    hdStallTold_ = false;
    hdAppendFailed_ = false;
    streamFailureTold_ = false;
    startDiskWatch();
    recordFiles_.tempOpen();
    // Priming wait; its result is not used.
    if (!noLaser()) {
        if (hub_.modes.gColorMode) {
            color_->Ocean_Wave_Acq();
        } else if (hub_.modes.gHDMode) {
            io::pauseMs(1000);
        } else {
            hub_.cScope().Tek_Wave_Acq(true, true);
        }
    }
    schedulePass();
}

// Each pass queues at most one successor, as its last act, so passes do not overlap and other
// events get their turn between them. With the recorder as context, a pending pass is dropped if
// the recorder is destroyed.
void Recorder::schedulePass(int delayMs) { QTimer::singleShot(delayMs, this, [this] { pass(); }); }

// A cleared gAcquiring is noticed only here, so a pass under way finishes its storing first.
// afterLoop() then closes the push and no further pass is queued.
void Recorder::pass() {
    auto& m = hub_.modes;
    if (!m.gAcquiring) {
        afterLoop();
        return;
    }
    auto& depth = hub_.cDepth();
    // 1. Wait for the source.
    if (noLaser()) {
        io::pauseMs(500);
    } else if (m.gColorMode) {
        if (color_->Ocean_Wave_Acq() == 2) {
            // With a stop already requested, the loss is not announced as the reason for the end.
            if (const std::string lost = color_->spectrometerLost(); !lost.empty() && !gStopRequested) {
                // No spectrum can come any more: the log ends with the points it has.
                stopWithNotice(lost + " " + kSpectrometerLostMessage);
            }
            schedulePass();
            return;
        }
    } else if (m.gHDMode) {
        watchHdStall(hub_.cHD().DataNew());
        if (!hub_.cHD().DataNew()) {
            if (!hdWaiting_) {
                hdWaiting_ = true;
                hdWait_.start();
            }
            // A board that stopped sending: the pass is skipped and the wait starts again.
            if (hdWait_.elapsed() > hdWaitTimeoutMs) hdWaiting_ = false;
            // The delay keeps the polling for records from spinning.
            schedulePass(10);
            return;
        }
        hdWaiting_ = false;
    } else if (hub_.cScope().Tek_Wave_Acq(true, true) == instruments::cRYN_Scope::kNoCurve) {
        // Skipped passes leave previousTime_ alone, so the next dt spans them too.
        schedulePass();
        return;
    }

    // 2. Time, from a monotonic clock.
    float rate = 1.0f;
    bool slow = false;
    // Log time starts with the first waveform, not with the loop: priming and waiting are left
    // out, and the first step has time 0.
    if (!firstPassDone_) {
        clock_.start();
        previousTime_ = 0.0f;
        hub_.cDisplay().Push_Begin();
        ui_.beep();
        firstPassDone_ = true;
    } else {
        const float tRelNow = static_cast<float>(static_cast<double>(clock_.nsecsElapsed()) / 1e9);
        float dt = tRelNow - previousTime_;
        // Avoids dividing by zero; the rate then reads 2.
        if (dt == 0.0f) dt = 0.5f;
        rate = 1.0f / dt;
        if (rate < 0.0f) rate = 1.0f;
        slow = dt > 0.8f;
        previousTime_ = tRelNow;
    }
    ui_.readoutDataRate(rate);
    const float tRel = previousTime_;
    io::pauseMs(0);

    // 4-5. Depth test and storage.
    const float current = depth.Depth_Current_Ft();
    // Only a depth beyond the last stored one makes a point: after 10.0, a 9.8 is not stored but a
    // 10.1 is. Continuous depth stores whatever the depth does.
    const bool newStep = lastDepth_ < current || m.gContinuousDepth;
    if (newStep && hub_.arrays.gDataIndex < core::kMaxLogPoints) {
        lastDepth_ = current;
        StoreStep(true, tRel);
        // Raised between storing and stepStored(), which looks for the new step one below the
        // index.
        ++hub_.arrays.gDataIndex;
        appendStep();
        stepStored();
    } else {
        StoreStep(false, 0.0f);
    }
    const std::int64_t nowMs = clock_.elapsed();
    if (stepDisplaysDue(m.gHDMode, slow, lastRedrawMs_ < 0 ? -1 : nowMs - lastRedrawMs_)) {
        lastRedrawMs_ = nowMs;
        UpdateStepDisplays();
        hub_.cDisplay().Push_Update();
    }
    // Moved on after storing, so the stored step belongs to the depth tested above; the auto-end
    // check below sees the advanced depth.
    if (depth.DepthMode() == 0) depth.Emulate_Increment();
    io::pauseMs(0);
    if (settings_.checked("Tab", "chkAutoEnd")) {
        // The limit is compared in the unit in use, metres or feet, and must be exceeded: at a
        // limit of 30, a depth of 30.0 goes on.
        const float d = m.gMetric ? depth.Depth_Current_M() : depth.Depth_Current_Ft();
        if (d > stopDepth_) RequestStop();
    }
    // Queued even after a stop request, since the ending is done by a later pass.
    schedulePass();
}

}  // namespace acq
