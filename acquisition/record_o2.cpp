// Recording an oxygen log: the start with its checks and questions, the passes
// woken by the oxygen sensor's readings, the row of one depth step and the end.
// The log has the layout of a LIF log (column 1 oxygen in %, column 2 its
// colour, a 101-sample decay trace per step) and is written by the common end.
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

#include "acquisition/acquire.h"
#include "acquisition/emulate_logic.h"
#include "acquisition/fch.h"
#include "core/log_record.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/io/event_wait.h"
#include "instruments/o2/cryn_o2.h"
#include "logfiles/file_io.h"

namespace acq {

namespace {
const char* const kO2DepthNotOk = "Depth status is not ok, acquisition cancelled, investigate problem";
const char* const kO2FirstPush =
    "This is the first acquisition since the software has been loaded.\r\nCheck the info tab for "
    "accuracy.\r\n"
    "Cancel to edit the info, OK to proceed with acquisition.";
// Upper index of the oxygen decay trace: 101 samples per step.
constexpr std::int16_t kO2WavePoints = 100;

// Text to float for the settings boxes. The range is tested before the cast because converting a
// double beyond float's range is undefined: 1e39 gives 0, and so does NaN, which fails the
// comparison.
float numberIn(const std::string& text) {
    const double v = core::leadingNumber(text);
    return std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v) : 0.0f;
}
}  // namespace

// Returns false when the start was refused, abandoned or failed. A true result may come while the
// zero-depth question is still open; recording proper begins in o2Continue.
bool Recorder::RecordLogO2_Start() {
    if (busy()) return false;
    beginPushDisks();
    try {
        return o2StartSteps();
    } catch (const std::exception& e) {
        o2Fail(e.what());
    } catch (...) {
        o2Fail("unknown error");
    }
    return false;
}

// Undoes a start from whatever stage it reached, told by questionOpen_ and recording_, and then
// reports the reason. questionOpen_ is cleared before the question is closed, so an answer
// arriving through the closing is ignored by the callback. If the clean-up itself throws, the
// flags and the button are set directly, so that the recorder is not left marked as starting.
void Recorder::o2Fail(const std::string& why) {
    try {
        if (questionOpen_) {
            questionOpen_ = false;
            ui_.closeZeroDepth();
        }
        if (recording_) {
            recording_ = false;
            hub_.modes.gLoopRunning = false;
            QObject::disconnect(o2Wake_);
        }
        o2Abandon();
    } catch (...) {
        starting_ = recording_ = false;
        hub_.modes.gAcquiring = hub_.modes.gLoopRunning = false;
        o2Buttons_->setRecordEnabled(true);
    }
    prompter_.info(std::string(kStartFailedMessage) + why, "");
}

// Exit steps of an abandoned start: the display back if it was switched, the Info fields emptied.
void Recorder::o2Abandon() {
    if (startShown_) {
        ui_.displayRecordStop();
        startShown_ = false;
    }
    if (gpsReopenAtEnd_) {
        gpsReopenAtEnd_ = false;
        // A GPS that cannot be restarted must not keep the rest of the clean-up from running.
        try {
            hub_.cGPS().Restart();
        } catch (...) {
        }
    }
    o2Buttons_->showRecording(false);
    o2ExitSteps();
    starting_ = false;
    hub_.modes.gAcquiring = false;
}

void Recorder::o2ExitSteps() {
    // With option 2 the position was typed by hand and is what o2Continue reads, so it stays for
    // the next log.
    if (!settings_.selected("Tab", "optGPStoInfo", 2)) ui_.clearPosition();
    ui_.setAcquireDateTime("", "");
    o2Buttons_->setRecordEnabled(true);
}

// The part of the start up to the zero-depth question. The checks and questions come before the
// tables are allocated and the display is switched, so an early refusal has little to undo.
bool Recorder::o2StartSteps() {
    auto& m = hub_.modes;
    auto& depth = hub_.cDepth();
    auto& data = hub_.cData();
    auto& wave = hub_.cWave();
    auto& o2 = hub_.cO2();
    starting_ = true;
    endNotice_.clear();
    kind_ = Kind::Oxygen;
    // Both flags tell o2Abandon what to take back; they are reset so that it undoes this start and
    // not an earlier one.
    startShown_ = false;
    gpsReopenAtEnd_ = false;

    o2Buttons_->setRecordEnabled(false);
    if (!depth.StatusOK()) {
        prompter_.info(kO2DepthNotOk, "", core::MessageIcon::Critical);
        o2Abandon();
        return false;
    }
    if (!gFirstPushDone) {
        ui_.showInfoTab();
        if (!prompter_.okCancel(kO2FirstPush, "First Push", core::MessageIcon::Question)) {
            o2Abandon();
            return false;
        }
    }
    if (nameLog() == 2) {
        o2Abandon();
        return false;
    }
    gStopRequested = false;
    if (settings_.selected("Tab", "optMode", 0)) m.gProcessMode = 0;
    if (settings_.selected("Tab", "optMode", 1)) m.gProcessMode = 1;

    gEmuPausePeriod = emulatePausePeriod(settings_);
    gEmuPauseOn = settings_.checked("Tab", "chkEmulate_Fixed");
    depth.setEmulate_DepthDelta_Ft(numberIn(settings_.text("Tab", "txtEmulate_Increment")));
    // A new row needs a depth greater than the last one stored, which an emulated depth standing
    // still would not give; a zero increment therefore becomes 0.1 ft.
    if (depth.Emulate_DepthDelta_Ft() == 0.0f) depth.setEmulate_DepthDelta_Ft(0.1f);
    gEmuStep = 0;
    ui_.emulationLabels(emulateFixedLabel(settings_), "0");

    // Columns beside the depth: oxygen, colour and rate. Conductivity, when checked, makes a
    // fourth, and StoreStepO2 puts it in row[4].
    std::int32_t dataSets = 3;
    wave.NormalizeByScatter(false);
    wave.Wave_DeltaX(1.0f);
    o2.setWavePoints(kO2WavePoints);
    m.gCondOn = settings_.checked("Tab", "chkConductivity");
    if (m.gCondOn) ++dataSets;
    hub_.arrays.gDataSets = dataSets;
    if (!roomForLog(dataSets, o2.WavePoints(), false, false)) {
        o2Abandon();
        return false;
    }
    hub_.arrays.allocateForRecording(dataSets, o2.WavePoints(), false, false);
    data.ZeroData();
    data.DataSets(dataSets);
    data.WavePoints(o2.WavePoints());
    hub_.arrays.gDataIndex = 0;
    core::SystemLogClock clock;
    data.Fill_Info_Start(m, hub_.depthReadout(), clock);
    hub_.cDisplay().setHoleName(data.File_Title_NoExt());

    ui_.displayRecordStart();
    startShown_ = true;
    ui_.secondaryPlotsInit();
    hub_.cDisplay().Push_Ready();

    // The zero-depth question is asked in every depth mode, emulation included.
    questionOpen_ = true;
    // The start goes on in this callback, which may run long after this method has returned.
    // Exceptions are caught here as well, since the handlers in RecordLogO2_Start no longer
    // surround a late answer.
    ui_.askZeroDepth(false, [this](ZeroAnswer a) {
        if (!questionOpen_) return;  // answered after a stop abandoned the start
        questionOpen_ = false;
        ui_.closeZeroDepth();
        try {
            o2Continue(a);
        } catch (const std::exception& e) {
            o2Fail(e.what());
        } catch (...) {
            o2Fail("unknown error");
        }
    });
    // Not simply true: an answer given inside the call above may already have abandoned the start.
    return busy();
}

// The second half of the start, run with the operator's answer: it settles position and altitude,
// begins the push and hands over to the pass loop.
void Recorder::o2Continue(ZeroAnswer answer) {
    auto& m = hub_.modes;
    auto& depth = hub_.cDepth();
    auto& data = hub_.cData();
    if (answer == ZeroAnswer::Cancel) {
        o2Abandon();  // takes the recording display down
        return;
    }
    if (depth.DepthMode() == 0) ui_.showEmulation();
    const core::DateTime now = core::localNow();
    char date[16], time[8];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
    std::snprintf(time, sizeof time, "%02d:%02d", now.hour, now.minute);
    ui_.setAcquireDateTime(date, time);

    // The GPS port is closed for the push (no GPS side file here); the end opens it again.
    gpsReopenAtEnd_ = true;
    // A port that does not close is no reason to give up the recording.
    try {
        hub_.cGPS().setPortOpen(false);
    } catch (...) {
    }
    const float elevation = numberIn(settings_.text("Tab", "txtInfo_Elevation"));
    // The elevation box is taken to be in the log's own unit, so the number goes unconverted to
    // the metre or the feet setter.
    auto setAltitude = [&] {
        if (m.gMetric) {
            data.Altitude_M(elevation);
        } else {
            data.Altitude_Ft(elevation);
        }
    };
    // With option 0 the position comes from the GPS read-out, and the typed elevation replaces its
    // altitude unless automatic elevation is checked. With option 2 the GPS values are cleared
    // first, so that what was typed stands alone.
    if (settings_.selected("Tab", "optGPStoInfo", 0)) {
        core::SystemLogClock clock;
        data.GPS_Fill(hub_.gpsReadout(), clock);
        if (!settings_.checked("Tab", "chk_GPS_AutoElevation")) setAltitude();
        ui_.gpsTransferToHeader();
    }
    if (settings_.selected("Tab", "optGPStoInfo", 2)) {
        data.GPS_Clear();
        data.Latitude(settings_.text("Tab", "txtInfo_Latitude"));
        data.Longitude(settings_.text("Tab", "txtInfo_Longitude"));
        setAltitude();
    }
    o2Buttons_->showRecording(true);
    depth.Push_Begin(answer == ZeroAnswer::Yes);
    // A stop requested during the start is honoured here: the loop still begins, but its first
    // pass finds gAcquiring false and goes straight to the end.
    m.gAcquiring = !gStopRequested;
    recording_ = true;
    starting_ = false;
    startShown_ = false;
    AcquireLoopO2();
}

// Sets the loop up and returns; the passes then run from the event loop, one queued at a time.
void Recorder::AcquireLoopO2() {
    startDiskWatch();
    auto& depth = hub_.cDepth();
    auto& o2 = hub_.cO2();
    // Just below zero, so that a first depth of exactly 0 passes the "deeper than the last" test.
    // With a negative offset the threshold moves down the hole: -1.5 ft gives 1.49999, and the
    // first row is stored from 1.5 ft on.
    lastDepth_ = -0.00001f;
    if (depth.Offset_Ft() < 0.0f) lastDepth_ = depth.Offset_Ft() * -1.0f - 0.00001f;
    hub_.modes.gLoopRunning = true;
    o2.O2_Capture();
    clock_.start();
    previousTime_ = 0.0f;
    firstPassDone_ = false;
    o2Pass_ = 0;
    o2PassQueued_ = o2InPass_ = o2ReadingsTold_ = false;
    // Each reading of the sensor wakes the loop; between readings it only waits on the event loop.
    QObject::disconnect(o2Wake_);
    o2Wake_ = connect(&o2, &cRYN_O2::NewReading, this, [this] { wakeO2(); });
    wakeO2();
}

// Queues at most one pass, however many readings arrive before it runs.
void Recorder::wakeO2() {
    // A pass in progress looks for the next reading itself when it ends.
    if (o2PassQueued_ || o2InPass_) return;
    // While acquiring, a pass needs a new reading. Once acquisition is off it is queued without
    // one, because the pass is also what ends the log.
    if (!hub_.cO2().gO2NewReading && hub_.modes.gAcquiring) return;
    o2PassQueued_ = true;
    // The zero delay runs the pass from the event loop, not inside the sensor's signal.
    QTimer::singleShot(0, this, [this] { passO2(); });
}

void Recorder::passO2() {
    o2PassQueued_ = false;
    // A queued pass can outlive its recording, for example when a failure ended it; such a pass
    // does nothing.
    if (!recording_ || kind_ != Kind::Oxygen || o2InPass_) return;
    auto& m = hub_.modes;
    auto& o2 = hub_.cO2();
    auto& depth = hub_.cDepth();
    if (!m.gAcquiring) {
        // Disconnected before the end runs, so that further readings do not queue passes.
        QObject::disconnect(o2Wake_);
        m.gLoopRunning = false;
        RecordLogO2_End();
        return;
    }
    if (!o2.gO2NewReading) return;  // woken again by the next reading
    o2InPass_ = true;
    // Cleared before the capture: a reading that arrives during the pass sets it again and is
    // found by the wakeO2 call at the end.
    o2.gO2NewReading = false;
    // Without a laser nothing is captured; the pass waits half a second and goes on with the
    // values the sensor object already holds.
    if (noLaser()) {
        io::pauseMs(500);
    } else {
        o2.O2_Capture();
        o2Buttons_->readingCaptured(o2);
    }
    if (!firstPassDone_) {
        hub_.cDisplay().Push_Begin();
        ui_.beep();
        firstPassDone_ = true;
    }
    // Passes within a second of each other are held to about ten a second.
    const auto sinceStart = [&] {
        // Seconds since the previous pass. The division is done in double, as a float cannot hold
        // a large nanosecond count exactly.
        return static_cast<float>(static_cast<double>(clock_.nsecsElapsed()) / 1e9) - previousTime_;
    };
    if (sinceStart() < 1.0f) io::pauseMs(o2PassPauseMs);
    // Measured again because the pause above has lengthened the interval. A dt of 0.25 s shows as
    // 4 passes a second; a dt of 0 counts as 0.5 s, which avoids a division by zero.
    float dt = sinceStart();
    if (dt == 0.0f) dt = 0.5f;
    float rate = 1.0f / dt;
    if (rate < 0.0f) rate = 1.0f;
    previousTime_ += dt;
    ui_.readoutDataRate(rate);
    io::pauseMs(0);

    const float current = depth.Depth_Current_Ft();
    // A row is stored only below the deepest one so far. After a row at 10.00 ft, readings at 9.98
    // or 10.00 ft just refresh the read-outs, and 10.02 ft makes the next row. Pulling the probe
    // up thus adds nothing to the log.
    if (lastDepth_ < current && hub_.arrays.gDataIndex < core::kMaxLogPoints) {
        lastDepth_ = current;
        StoreStepO2(true);
        ++hub_.arrays.gDataIndex;
        stepStored();
    } else {
        StoreStepO2(false);
    }
    UpdateStepDisplays();
    hub_.cDisplay().Push_Update();
    // The emulated depth moves on after the row has been stored and shown, so the next pass is the
    // first to see it.
    if (depth.DepthMode() == 0) depth.Emulate_Increment();
    io::pauseMs(0);
    // Written on each pass, whether or not a row was stored, so this text can hold many more
    // readings than the log has steps.
    if (!modFileIO::AppendO2RealTimeText(files_, o2Pass_, o2.Oxygen_Temp(),
                                         static_cast<float>(o2.Amplitude_Temp()), o2.Phase_Temp()) &&
        !o2ReadingsTold_) {
        // Told once, without holding the push up: the readings are kept and written at the end.
        o2ReadingsTold_ = true;
        ui_.recordingNotice(std::string(kO2ReadingsWriteMessage) + files_.o2Readings.path() + "\r\n(" +
                            modFileIO::O2RealTimeText_Why(files_) + ")" + kO2ReadingsGoOn);
    }
    ++o2Pass_;
    // Must be cleared before wakeO2, which returns at once while a pass is marked as running.
    o2InPass_ = false;
    // A reading that came during the pass, or a stop, is taken up at once.
    wakeO2();
}

// Builds the current row from the sensor and the depth source. With newStep the row is also copied
// into the tables at gDataIndex and the maxima are updated; without it only the display values
// change. The caller advances the index. Returns false, with nothing touched, when a new step has
// no place in the tables.
bool Recorder::StoreStepO2(bool newStep) {
    auto& a = hub_.arrays;
    auto& m = hub_.modes;
    auto& data = hub_.cData();
    auto& depth = hub_.cDepth();
    auto& o2 = hub_.cO2();
    const std::int32_t i = a.gDataIndex;
    if (newStep && (i < 0 || i >= a.gDataTable.pointCount() || i >= a.gWaveMatrix.pointCount())) return false;
    auto& row = a.gDataRow;
    // The assignments below write indexes 0 to 3, so the row must have at least four entries
    // whatever size it was left with.
    if (row.size() < 4) row.resize(4, 0.0f);
    a.gWave = o2.Waveform();
    row[1] = o2.Oxygen();
    row[2] = static_cast<float>(o2.WaveColor());
    // An oxygen log has no channel signals; zeros keep an earlier recording's values out of the
    // channel table.
    a.gChannelRow.assign(4, 0.0f);
    if (m.gMetric) {
        row[0] = depth.Depth_Current_M();
        row[3] = depth.Rate_Cm();
        gCurrentBlows = depth.Blows_Cm();
    } else {
        row[0] = depth.Depth_Current_Ft();
        row[3] = depth.Rate_In();
        gCurrentBlows = depth.Blows_In();
    }
    // The rate read-out shows the push rate of the row.
    gCurrentRate = row[3];
    if (m.gCondOn && row.size() > 4) row[4] = depth.Conductivity();

    if (newStep) {
        auto wp = a.gWaveMatrix.point(i);
        // Zeroed first, so that a trace shorter than the table row leaves zeros behind it: 90
        // samples in a row of 101 leave the last 11 at 0. A longer trace is cut by the min below.
        std::fill(wp.begin(), wp.end(), 0.0f);
        std::copy_n(a.gWave.begin(), std::min(a.gWave.size(), wp.size()), wp.begin());
        auto dp = a.gDataTable.point(i);
        std::copy_n(row.begin(), std::min(row.size(), dp.size()), dp.begin());
        auto cp = a.gChannelTable.point(i);
        std::copy(a.gChannelRow.begin(), a.gChannelRow.end(), cp.begin());
        a.gBlowTable(0, i) = row[0] + data.Blow_Offset();
        a.gBlowTable(1, i) = gCurrentBlows;
        // The colour is taken from the blows per inch in both unit systems, so the same ground
        // gets the same colour in a metric log.
        a.gBlowTable(2, i) = static_cast<float>(blowColor(depth.Blows_In()));
        if (a.gBlowTable(1, i) > data.Blow_Max()) data.Blow_Max(a.gBlowTable(1, i));
        // Kept in feet even in a metric log, as is the depth of the signal maximum below; the rate
        // and blow maxima follow the log's unit.
        if (depth.Depth_Max_Ft() > data.Depth_Max_Ft()) data.Depth_Max_Ft(depth.Depth_Max_Ft());
        if (row[1] > data.Signal_MaxValue()) {
            data.Signal_MaxValue(row[1]);
            data.Signal_MaxDepth_Ft(depth.Depth_Current_Ft());
        }
        if (row[3] > data.Rate_Max()) data.Rate_Max(row[3]);
        if (m.gCondOn && row.size() > 4 && row[4] > data.Cond_Max()) data.Cond_Max(row[4]);
        // Holds the index of the last row, not the number of rows: after the first step it is 0.
        data.DataPoints(i);
    }

    auto& display = hub_.cDisplay();
    display.setDepth(row[0]);
    display.setRate(row[3]);
    display.setSignal_Current(row[1]);
    display.setUnits_Metric(m.gMetric);
    return true;
}

// The info fields are emptied after the common end, so they keep their contents while it runs.
void Recorder::RecordLogO2_End() {
    o2Buttons_->showRecording(false);
    o2Buttons_->setRecordEnabled(true);
    RecordLog_End();
    o2ExitSteps();
}

}  // namespace acq
