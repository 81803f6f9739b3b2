// Recording a wavelength series: the monochromator is stepped from a start to
// an end wavelength and one averaged oscilloscope waveform is stored per step.
// The log is an ordinary LIF log whose depth column holds the wavelength in nm
// (the depth source runs in emulation and is set to each wavelength); the
// common end writes it.
#include <QTimer>
#include <charconv>
#include <optional>
#include <cmath>
#include <cstdio>
#include <exception>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "core/log_record.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "instruments/acton/cryn_acton.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/io/event_wait.h"
#include "instruments/scope/cryn_scope.h"

namespace acq {

namespace {
const char* const kWtmFirstPush =
    "This is the first acquisition since the software has been loaded.\r\nCheck the info tab for accuracy.\r\n"
    "Cancel to edit the info, OK to proceed with acquisition.";
const char* const kWtmOldRe =
    "The current RE is at least one acquisition old.\r\nCancel to acquire a new RE, OK to proceed with acquisition.";
const char* const kWtmEnded = " The series has ended; the steps recorded so far are kept in the log.";

// A box's text as a number: spaces around it allowed, "." or "," as the decimal point.
std::optional<float> numberInBox(std::string text) {
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // std::from_chars takes only "." as the decimal point, whatever the locale, so "540,5" is read
    // as 540.5. There are no thousands separators: "1,000.5" turns into "1.000.5" and is refused.
    for (char& c : text)
        if (c == ',') c = '.';
    // std::from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+') text.erase(text.begin());
    if (text.empty()) return std::nullopt;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // The whole text has to be used up, so "540 nm" is refused instead of being read as 540. "inf"
    // and "nan" do parse and are caught by isfinite; the limit of 3.0e38 keeps the value inside
    // float's range for the cast.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) ||
        std::fabs(v) > 3.0e38)
        return std::nullopt;
    return static_cast<float>(v);
}

// "545 nm", "540.5 nm".
std::string nm(float wavelength) {
    // Two decimals are written and the zeros at the end removed: 500 goes from "500.00" to "500."
    // and then to "500". The loop halts at the decimal mark, so zeros of the whole number stay.
    // The mark may be a point or a comma, depending on the regional format.
    std::string text = core::regional::formatNumber(wavelength, "0.00");
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && (text.back() == '.' || text.back() == ',')) text.pop_back();
    return text + " nm";
}
}  // namespace

// The start calls this before it reads the series, so the boxes have their defaults by then.
void declareWtmControls(core::Settings& s) {
    s.declareDefault("WTM", 1, "txtWTM_Start", -1, "540");
    s.declareDefault("WTM", 2, "txtWTM_Stop", -1, "800");
    s.declareDefault("WTM", 3, "txtWTM_Step", -1, "5");
    s.declareDefault("WTM", 4, "txtWTM_Comm", -1, "8");
    s.declareDefault("WTM", 5, "txtWTM_GoTo", -1, "400");
}

// Reads the three boxes in order and stops at the first that is not a number. A non-empty error
// means the values must not be used, as some may already be filled. Only the form of the numbers
// is checked: an end below the start gives a series of one step, and a step of 0 or less runs
// until the tables are full.
WtmSeries wtmSeriesFrom(const core::Settings& settings) {
    WtmSeries series;
    const std::pair<const char*, const char*> boxes[] = {
        {"txtWTM_Start", "Start (nm)"}, {"txtWTM_Stop", "End (nm)"}, {"txtWTM_Step", "Step (nm)"}};
    // Same order as the boxes above; the index pairs each text with the member it fills.
    float* values[] = {&series.start, &series.end, &series.step};
    for (int i = 0; i < 3; ++i) {
        const std::string text = settings.text("WTM", boxes[i].first);
        const auto v = numberInBox(text);
        if (!v) {
            series.error = std::string("The wavelength series cannot start: ") + boxes[i].second + " \"" + text +
                           "\" is not a number.";
            return series;
        }
        *values[i] = *v;
    }
    return series;
}

// True means that the series is under way and its passes are queued; the steps themselves are
// taken after this call has returned.
bool Recorder::RecordLogWTM_Start() {
    if (busy()) return false;
    beginPushDisks();
    try {
        return wtmStartSteps();
    } catch (const std::exception& e) {
        wtmFail(e.what());
    } catch (...) {
        wtmFail("unknown error");
    }
    return false;
}

// Takes a failed start back by the flags that say how far it came: recording begun, display
// switched, oscilloscope locked. It is also called directly for a record length out of range.
// Should the clean-up throw, the flags and the button are set by hand so that the recorder is not
// left marked as starting.
void Recorder::wtmFail(const std::string& why) {
    try {
        if (recording_) {
            recording_ = false;
            hub_.modes.gLoopRunning = false;
            recordFiles_.tempClose();
        }
        if (startShown_) {
            ui_.displayRecordStop();
            startShown_ = false;
        }
        // Unlocked only if this start did the locking; a scope the operator left unlocked is not
        // touched.
        if (scopeLocked_) {
            hub_.cScope().Tek_Lock(false);
            scopeLocked_ = false;
        }
        wtmButtons_->showRecording(false);
        wtmAbandon();
    } catch (...) {
        starting_ = recording_ = false;
        hub_.modes.gAcquiring = hub_.modes.gLoopRunning = false;
        wtmButtons_->setRecordEnabled(true);
    }
    prompter_.info(std::string(kStartFailedMessage) + why, "");
}

// The control panel's clean-up of a start, run or abandoned.
void Recorder::wtmCleanup() {
    if (!settings_.selected("Tab", "optGPStoInfo", 2)) ui_.clearPosition();
    ui_.setAcquireDateTime("", "");
    ui_.setRecordEnabled(true);
}

void Recorder::wtmAbandon() {
    wtmCleanup();
    wtmButtons_->setRecordEnabled(true);
    starting_ = false;
    hub_.modes.gAcquiring = false;
}

bool Recorder::wtmStartSteps() {
    auto& m = hub_.modes;
    auto& depth = hub_.cDepth();
    auto& data = hub_.cData();
    auto& wave = hub_.cWave();
    auto& scope = hub_.cScope();
    starting_ = true;
    endNotice_.clear();
    kind_ = Kind::Wtm;
    scopeLocked_ = startShown_ = false;
    declareWtmControls(settings_);

    wtmButtons_->setRecordEnabled(false);
    // Read before any question is asked, so a mistyped box is reported at once.
    const WtmSeries series = wtmSeriesFrom(settings_);
    if (!series.error.empty()) {
        prompter_.info(series.error, "", core::MessageIcon::Exclamation);
        wtmAbandon();
        return false;
    }
    // The wavelength is passed on as a depth in feet and must reach the depth column unconverted.
    // In metric mode 545 nm would come out as about 166.1.
    m.gMetric = false;
    m.gColorMode = false;
    if (!gFirstPushDone) {
        // The GPS read-outs are copied to the info boxes before that tab is shown, so that the
        // operator confirms the position the log will be offered.
        settings_.setText("Tab", "txtInfo_Latitude", settings_.text("Tab", "txtGPS_Latitude"));
        settings_.setText("Tab", "txtInfo_Longitude", settings_.text("Tab", "txtGPS_Longitude"));
        settings_.setText("Tab", "txtInfo_Elevation", settings_.text("Tab", "txtGPS_Alt"));
        const core::DateTime now = core::localNow();
        char date[16], time[8];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
        std::snprintf(time, sizeof time, "%02d:%02d", now.hour, now.minute);
        ui_.setAcquireDateTime(date, time);
        ui_.showInfoTab();
        if (!prompter_.okCancel(kWtmFirstPush, "First Push", core::MessageIcon::Question)) {
            wtmAbandon();
            return false;
        }
    }
    // The question is asked only when no new RE has been taken since the last start.
    if (!gREFresh && !prompter_.okCancel(kWtmOldRe, "Old RE", core::MessageIcon::Question)) {
        wtmAbandon();
        return false;
    }
    // Used up from here on, even if the naming below is cancelled: the next start then asks about
    // the RE again.
    gREFresh = gBlankFresh = false;
    if (nameLog() == 2) {
        wtmAbandon();
        return false;
    }
    gStopRequested = false;
    // The depth source is switched to emulation before the push begins, because the series sets
    // its depth itself, step by step. No zero-depth question is asked in this kind of recording.
    depth.Init_Emulate(false);
    depth.Push_Begin(true);
    if (settings_.selected("Tab", "optMode", 0)) m.gProcessMode = 0;
    if (settings_.selected("Tab", "optMode", 1)) m.gProcessMode = 1;

    scope.Tek_ChOn("REF1", false);
    scope.Tek_ChOn("REF2", false);
    if (!gScopeUnlock) {
        scope.Tek_Lock(true);
        // Remembered so that a start failing further down releases the scope again.
        scopeLocked_ = true;
    }
    std::int32_t averages = 64;
    scope.Tek_Average(averages);
    // Process mode 1 stores six columns beside the depth, else three; conductivity adds one, for a
    // total of 7 or 4.
    std::int32_t dataSets = m.gProcessMode == 1 ? 6 : 3;
    wave.NormalizeByScatter(m.gProcessMode == 1);
    // A non-zero setting replaces the 64 averages set above.
    if (gScopeAverages != 0) scope.Tek_Average(gScopeAverages);
    scope.Tek_Wave_Info();
    wave.Wave_DeltaX(scope.Wave_DeltaX());
    scope.Tek_StopAfter(true);
    m.gCondOn = settings_.checked("Tab", "chkConductivity");
    if (m.gCondOn) ++dataSets;
    hub_.arrays.gDataSets = dataSets;
    const std::int32_t length = scope.RecordLength();
    // The length sizes the waveform row of each step, so one outside the limits is refused before
    // the tables are allocated.
    if (length < instruments::cRYN_Scope::kMinRecordLength || length > kMaxRecordWavePoints) {
        wtmFail("the record length " + std::to_string(length) + " is outside " +
                std::to_string(instruments::cRYN_Scope::kMinRecordLength) + " to " +
                std::to_string(kMaxRecordWavePoints) + " points");
        return false;
    }
    if (!roomForLog(dataSets, length, false, false)) {
        // No folder that can take the series: nothing starts.
        if (scopeLocked_) {
            scope.Tek_Lock(false);
            scopeLocked_ = false;
        }
        wtmAbandon();
        return false;
    }
    hub_.arrays.allocateForRecording(dataSets, length, false, false);
    data.ZeroData();
    data.DataSets(dataSets);
    data.WavePoints(length);
    hub_.arrays.gDataIndex = 0;
    core::SystemLogClock clock;
    data.Fill_Info_Start(m, hub_.depthReadout(), clock);
    hub_.cDisplay().setHoleName(data.File_Title_NoExt());

    ui_.displayRecordStart();
    startShown_ = true;
    wtmButtons_->showRecording(true);
    ui_.secondaryPlotsInit();
    wtmCleanup();
    m.gAcquiring = true;
    recording_ = true;
    starting_ = false;
    startShown_ = false;
    // Kept in members because the passes run from timers, after the local series is gone.
    wtmWavelength_ = series.start;
    wtmEnd_ = series.end;
    wtmStep_ = series.step;
    AcquireLoopWTM();
    return busy();
}

// Moves the monochromator to the start wavelength, opens the recovery stream and queues the first
// pass.
void Recorder::AcquireLoopWTM() {
    auto& depth = hub_.cDepth();
    auto& acton = hub_.cActon();
    std::int16_t result = 0;
    acton.Acton_Goto(wtmWavelength_, result);  // clamps the start in place
    // The depth is set after the move, from the wavelength as Acton_Goto left it, so the first row
    // carries the clamped value and not the typed one.
    depth.setEmulate_DepthDelta_Ft(wtmStep_);
    depth.setDepth_Current_Ft(wtmWavelength_);
    hub_.modes.gLoopRunning = true;
    firstPassDone_ = false;
    streamFailureTold_ = false;
    // Opened before the result of the move is looked at: a series that stops at once still goes
    // through passWTM, whose end deals with the stream.
    recordFiles_.tempOpen();
    if (result != 1) {
        // Nothing may be stored at a wavelength the monochromator has not reached.
        wtmStopWith("The monochromator did not reach " + nm(wtmWavelength_) + ".");
    } else {
        hub_.cScope().Tek_Wave_Acq(true, true);  // priming acquisition
    }
    // Started after the priming acquisition, so neither it nor the travel to the start counts in
    // the first data rate.
    clock_.start();
    previousTime_ = 0.0f;
    // Queued after a failed move as well, because the pass is what carries out the end.
    QTimer::singleShot(0, this, [this] { passWTM(); });
}

void Recorder::wtmStopWith(const std::string& message) {
    stopWithNotice(message + kWtmEnded, core::MessageIcon::Exclamation);
}

// One pass stores one wavelength, moves to the next and queues its successor. Since a pass is
// queued only as its predecessor finishes, two never overlap. The chain stops when a pass finds
// the recording over or acquisition off.
void Recorder::passWTM() {
    auto& m = hub_.modes;
    if (!recording_ || kind_ != Kind::Wtm) return;
    if (!m.gAcquiring) {
        recordFiles_.tempDelete();
        m.gLoopRunning = false;
        RecordLogWTM_End();
        return;
    }
    auto& scope = hub_.cScope();
    auto& depth = hub_.cDepth();
    // Two acquisitions; the second is stored. A stored one that fails is tried once more; a second
    // failure ends the series rather than store the previous curve again.
    scope.Tek_Wave_Acq(true, true);
    // The && makes the third acquisition run only if the second gave no new curve, so a pass
    // normally takes two and at most three.
    if (scope.Tek_Wave_Acq(true, true) != instruments::cRYN_Scope::kNewCurve &&
        scope.Tek_Wave_Acq(true, true) != instruments::cRYN_Scope::kNewCurve) {
        wtmStopWith("The oscilloscope gave no waveform at " + nm(wtmWavelength_) + ", twice.");
        // The stop takes effect in a further pass, which runs the end.
        QTimer::singleShot(0, this, [this] { passWTM(); });
        return;
    }
    if (!firstPassDone_) {
        ui_.beep();
        firstPassDone_ = true;
    }
    const float now = static_cast<float>(static_cast<double>(clock_.nsecsElapsed()) / 1e9);
    // Time since the previous pass: 4 s shows as 0.25 steps a second. A dt of 0 counts as 0.5 s to
    // avoid dividing by zero.
    float dt = now - previousTime_;
    if (dt == 0.0f) dt = 0.5f;
    float rate = 1.0f / dt;
    if (rate < 0.0f) rate = 1.0f;
    previousTime_ = now;
    ui_.readoutDataRate(rate);
    io::pauseMs(0);

    // The index advances and the step goes to the recovery stream only if StoreStep took it, so a
    // refused step leaves no empty row.
    if (hub_.arrays.gDataIndex < core::kMaxLogPoints && StoreStep(true, 0.0f)) {
        ++hub_.arrays.gDataIndex;
        appendStep();
    }
    UpdateStepDisplays();
    io::pauseMs(0);
    if (hub_.arrays.gDataIndex >= core::kMaxLogPoints) {
        // The tables are full (a step of 0 or less never reaches the end): the log ends and is written.
        stopWithNotice(kLogFullMessage);
    } else if (m.gAcquiring) {
        // Reached only if no stop came in during the pass. The end wavelength is included: 540 to
        // 800 in steps of 5 stores 53 steps, and the sum of 805 then ends the series.
        wtmWavelength_ += wtmStep_;
        if (wtmWavelength_ > wtmEnd_) {
            // A finished series sets the same two flags as a requested stop and ends through the
            // same branch of the next pass.
            gStopRequested = true;
            m.gAcquiring = false;
        } else {
            std::int16_t result = 0;
            // A copy, so that wtmStep_ stays as it is whatever the call does with its argument.
            float step = wtmStep_;
            hub_.cActon().Acton_Step(step, result);
            if (result != 1) {
                wtmStopWith("The monochromator did not reach " + nm(wtmWavelength_) + ".");
            } else {
                // Set only once the move has succeeded, so no row is labelled with a wavelength
                // that was not reached.
                depth.setDepth_Current_Ft(wtmWavelength_);
            }
        }
    }
    QTimer::singleShot(0, this, [this] { passWTM(); });
}

// The info fields are not emptied here as in the oxygen end: wtmCleanup already did that during
// the start.
void Recorder::RecordLogWTM_End() {
    wtmButtons_->showRecording(false);
    wtmButtons_->setRecordEnabled(true);
    RecordLog_End();
}

}  // namespace acq
