// Recording of one log: start, the acquisition loop as a chain of passes on
// the event loop, the stop request and the end.
#include "acquisition/acquire.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "acquisition/emulate_logic.h"
#include "acquisition/fch.h"
#include "core/ascii_text.h"
#include "core/log_record.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/io/event_wait.h"
#include "instruments/scope/cryn_scope.h"
#include "logfiles/file_io.h"
#include "logfiles/log_naming.h"
#include "logfiles/recovery_stream.h"
#include "logfiles/reference_files.h"

namespace acq {

namespace {
const char* const kDepthNotOk = "Depth status is not ok, acquisition canceled, investigate problem";
const char* const kFirstPush =
    "This is the first acquisition since the software has been loaded.\r\nCheck the info tab for accuracy.\r\n"
    "Cancel to edit the info, OK to proceed with acquisition.";
const char* const kScatterRatio =
    "Scatter ratio is not 8 (range 7.5-8.5). Acquisition will be allowed to continue, but RE is suspect.\r\n"
    "Cancel to acquire a new RE, OK to proceed with acquisition.";
const char* const kOldRe =
    "The current RE is at least one acquisition old.\r\nCancel to acquire a new RE, OK to proceed with acquisition.";
const char* const kEndFailed = "An error occurred while ending the log: ";

// A box's number: its leading number with "." as the decimal point, 0 when there is
// none or it is beyond a Single.
float numberOf(const std::string& text) {
    const double v = core::leadingNumber(text);
    return std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v) : 0.0f;
}
}  // namespace

void declareRecordControls(core::Settings& s) {
    s.declareDefault("Tab", 900, "chkAutoEnd", -1, "0");
    s.declareDefault("Tab", 901, "txtAutoEnd", -1, "3.5");
    declareEmulateControls(s);
    s.declareDefault("Tab", 905, "chkConductivity", -1, "0");
    s.declareDefault("Tab", 906, "chkConductivity_NoLaser", -1, "0");
    s.declareDefault("Tab", 907, "optMode", 0, "True");
    s.declareDefault("Tab", 907, "optMode", 1, "False");
    s.declareDefault("Tab", 907, "optMode", 2, "False");
    s.declareDefault("Tab", 908, "chkPhosph", -1, "0");
    s.declareDefault("WaveMath", 900, "chkChannel", 0, "1");
    s.declareDefault("Tab", 909, "optGPStoInfo", 0, "True");
    s.declareDefault("Tab", 909, "optGPStoInfo", 1, "False");
    s.declareDefault("Tab", 909, "optGPStoInfo", 2, "False");
    s.declareDefault("Tab", 910, "chk_GPS_AutoElevation", -1, "1");
}

Recorder::Recorder(fCH& hub, modFileIO::Context& files, core::Settings& settings, core::Prompter& prompter,
                   HubUi& ui, RecordFiles& recordFiles, QObject* parent)
    : QObject(parent),
      hub_(hub),
      files_(files),
      settings_(settings),
      prompter_(prompter),
      ui_(ui),
      recordFiles_(recordFiles),
      syncWorker_([this](std::function<void()> result) {
          QMetaObject::invokeMethod(this, std::move(result), Qt::QueuedConnection);
      }) {
    declareRecordControls(settings_);
    streamSync_.setSingleShot(true);
    connect(&streamSync_, &QTimer::timeout, this, [this] { syncStreams(); });
    // The streams and side files of a push are put on disk by the worker, never by the window thread.
    files_.syncWorker = &syncWorker_;
    files_.streamSyncFailed = [this](const std::string& why) { streamSyncFailed(why); };
}

Recorder::~Recorder() {
    if (files_.syncWorker != &syncWorker_) return;
    files_.syncWorker = nullptr;
    files_.streamSyncFailed = nullptr;
    files_.hdStream.setSyncWorker(nullptr, {});
    for (auto* file : {&files_.gpsTrack, &files_.o2Readings, &files_.ppdtLog}) file->setSyncWorker(nullptr);
}

// While the log of a push is saved: the windows say so and take no command; every sync the end
// waits for runs on the worker while the events go on, so the windows stay drawn.
class Recorder::SavingLog {
  public:
    explicit SavingLog(Recorder& r)
        : r_(r), wait_(r.syncWorker_, [](const std::function<bool()>& done) {
              while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
          }) {
        if (r_.savingDepth_++ == 0) r_.ui_.savingLog(true);
    }
    ~SavingLog() {
        if (--r_.savingDepth_ == 0) r_.ui_.savingLog(false);
    }
    SavingLog(const SavingLog&) = delete;
    SavingLog& operator=(const SavingLog&) = delete;

  private:
    Recorder& r_;
    core::SyncWaitScope wait_;
};

void Recorder::RequestStop() {
    if (gStopRequested) return;
    gStopRequested = true;
    hub_.modes.gAcquiring = false;
    // A stop while the zero-depth question is open abandons the start.
    if (questionOpen_) {
        questionOpen_ = false;
        ui_.closeZeroDepth();
        abandonCurrent();  // takes the recording display down
        return;
    }
    // An oxygen loop waiting for the sensor's next reading ends now.
    if (kind_ == Kind::Oxygen && recording_) wakeO2();
}

void Recorder::abandonCurrent() {
    if (kind_ == Kind::Oxygen) {
        o2Abandon();
    } else if (kind_ == Kind::Wtm) {
        wtmAbandon();
    } else {
        abandonStart();
    }
}

void Recorder::abandonStart() {
    if (startShown_) {
        ui_.displayRecordStop();
        startShown_ = false;
    }
    if (!settings_.selected("Tab", "optGPStoInfo", 2)) ui_.clearPosition();
    ui_.setAcquireDateTime("", "");
    ui_.setRecordEnabled(true);
    if (settings_.checked("Tab", "chkPhosph")) {
        ui_.setPhosphEnabled(true);
        hub_.cScope().PhosphMode(false);
    }
    if (hdStreamOpened_) {
        modFileIO::HDStream_Close(files_);
        std::remove(files_.gHDPath.c_str());
        hdStreamOpened_ = false;
    }
    if (scopeLocked_) {
        hub_.cScope().Tek_Lock(false);
        scopeLocked_ = false;
    }
    if (hdStreamGoing_) {
        hub_.cHD().Stream_Stop();
        hdStreamGoing_ = false;
    }
    starting_ = false;
    hub_.modes.gAcquiring = false;
}

void Recorder::failStart(const std::string& why) {
    // The undoing itself talks to devices; whatever fails there is not allowed to hide the message.
    std::string trackTold;
    try {
        if (questionOpen_) {
            questionOpen_ = false;
            ui_.closeZeroDepth();
        }
        if (recording_) {
            recording_ = false;
            hub_.modes.gLoopRunning = false;
            recordFiles_.tempClose();
        }
        if (gGPSLog) trackTold = modFileIO::GpsTxt_Close(files_);
        abandonStart();
    } catch (...) {
        starting_ = recording_ = false;
        hub_.modes.gAcquiring = hub_.modes.gLoopRunning = false;
        ui_.setRecordEnabled(true);
    }
    prompter_.info(std::string(kStartFailedMessage) + why, "");
    if (!trackTold.empty()) prompter_.info(trackTold, "", core::MessageIcon::Exclamation);
}

std::string simulatedNote(const std::string& notes) {
    if (notes.starts_with(kSimulatedSpectrometerNote)) return notes;
    return notes.empty() ? std::string(kSimulatedSpectrometerNote) : kSimulatedSpectrometerNote + (" " + notes);
}

std::string recoveryKeptMessage(std::int64_t kept, std::int64_t points, const std::string& why) {
    if (kept < 0 || kept >= points) return kRecoveryKeptMessage;
    const std::string reason = why.empty() ? std::string() : " (" + why + ")";
    if (kept == 0)
        return "The log could not be written, and its recovery file could not be written either" + reason +
               ": none of its " + std::to_string(points) + " points is kept on disk.";
    return "The log could not be written. Its recovery file beside it (\".temp\") holds only " +
           std::to_string(kept) + " of its " + std::to_string(points) + " points; the others could not be written" +
           reason + ".";
}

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

void Recorder::stopWithNotice(std::string notice, core::MessageIcon icon) {
    if (endNotice_.empty()) {
        endNotice_ = std::move(notice);
        endNoticeIcon_ = icon;
    }
    RequestStop();
}

void Recorder::tellEndNotice() {
    std::string notice;
    notice.swap(endNotice_);
    if (notice.empty()) return;
    if (notice == kLogFullMessage && !lastWriteOk_) notice = kLogFullNotSavedMessage;
    prompter_.info(notice, "", endNoticeIcon_);
}

bool Recorder::RecordLog_Start() {
    if (busy()) return false;
    try {
        return startSteps();
    } catch (const std::exception& e) {
        failStart(e.what());
    } catch (...) {
        failStart("unknown error");
    }
    return false;
}

bool Recorder::startSteps() {
    auto& m = hub_.modes;
    auto& depth = hub_.cDepth();
    auto& data = hub_.cData();
    auto& wave = hub_.cWave();
    starting_ = true;
    endNotice_.clear();
    kind_ = Kind::Lif;
    hdStreamOpened_ = scopeLocked_ = startShown_ = hdStreamGoing_ = false;

    ui_.setContinuousCounter(gContinuousLog);
    ui_.setRecordEnabled(false);
    if (!m.gHDMode && !depth.StatusOK()) {
        prompter_.info(kDepthNotOk, "");
        abandonStart();
        return false;
    }
    if (!gFirstPushDone && !gContinuousLog) {
        ui_.showInfoTab();
        if (!prompter_.okCancel(kFirstPush, "First Push")) {
            abandonStart();
            return false;
        }
    }
    if (!gContinuousLog && m.gProcessMode == 1) {
        const float ratio = wave.RE_Ratio();
        if (!(ratio >= 7.5f && ratio <= 8.5f) && !prompter_.okCancel(kScatterRatio, "Scatter Ratio")) {
            abandonStart();
            return false;
        }
    }
    ui_.depthUnitsApply();
    if (m.gColorMode) {
        // Without an opened spectrometer every pass would store nothing but zeros.
        if (color_ == nullptr || !color_->StatusOK()) {
            prompter_.info(kNoSpectrometerMessage, "");
            abandonStart();
            return false;
        }
        if (const std::string tables = color_->colorTablesError(); !tables.empty()) {
            prompter_.info(tables + " A color log cannot be recorded.", "");
            abandonStart();
            return false;
        }
        auto& a = hub_.arrays;
        const std::pair<std::int16_t, std::vector<float>*> refs[] = {
            {0, &a.gColorRefCal}, {1, &a.gColorRefCalWhite}, {2, &a.gColorRefBlack},
            {3, &a.gColorRefWhite}, {5, &a.gColorRefMid}};
        for (auto [index, spectrum] : refs) modFileIO::LoadColorReference(files_, index, *spectrum);
        if (!a.gColorRefMid.empty()) {
            color_->Process_Tweak(a.gColorRefMid);
        } else {
            color_->Nudge_Zero();
        }
    } else {
        if (!gREFresh && !gContinuousLog &&
            !prompter_.okCancel(kOldRe, "Old RE")) {
            abandonStart();
            return false;
        }
        if (!gBlankFresh) {
            data.Blank_Area(0.0f);
            hub_.arrays.gBlankWave.clear();
            ui_.enablePlotREorBlank(1, false);
            ui_.enablePlotREorBlank(3, false);
        }
        gREFresh = gBlankFresh = false;
    }
    if (recordFiles_.chooseRawLog() == 2) {
        abandonStart();
        return false;
    }
    gStopRequested = false;

    if (settings_.selected("Tab", "optMode", 0)) {
        m.gProcessMode = 0;
    } else if (settings_.selected("Tab", "optMode", 1)) {
        m.gProcessMode = settings_.checked("WaveMath", "chkChannel", 0) ? 1 : 0;
    }

    // Emulation settings.
    gEmuPausePeriod = emulatePausePeriod(settings_);
    gEmuPauseOn = settings_.checked("Tab", "chkEmulate_Fixed");
    depth.setEmulate_DepthDelta_Ft(numberOf(settings_.text("Tab", "txtEmulate_Increment")));
    if (depth.Emulate_DepthDelta_Ft() == 0.0f) depth.setEmulate_DepthDelta_Ft(0.1f);
    gEmuStep = 0;
    ui_.emulationLabels(emulateFixedLabel(settings_), "0");

    std::int32_t dataSets = 3;
    auto& scope = hub_.cScope();
    if (m.gColorMode) {
        color_->Ocean_GetInfo();
        wave.Wave_DeltaX(color_->Wave_DeltaX());
    } else {
        if (m.gProcessMode == 1) dataSets = 6;
        wave.NormalizeByScatter(m.gProcessMode == 1);
        wave.ScatterMin(m.gProcessMode == 1);
    }
    if (m.gColorMode) {
        // The spectrometer is the source; the oscilloscope is left alone.
    } else if (m.gHDMode) {
        wave.Wave_DeltaX(1.0f);
        data.Wave_DeltaX(1.0f);
    } else {
        scope.Tek_ChOn("REF1", false);
        scope.Tek_ChOn("REF2", false);
        if (!gScopeUnlock) {
            scope.Tek_Lock(true);
            scopeLocked_ = true;
        }
        scope.Tek_Average(gScopeAverages);
        scope.Tek_Wave_Info();
        wave.Wave_DeltaX(scope.Wave_DeltaX());
        scope.Tek_StopAfter(true);
        if (settings_.checked("Tab", "chkPhosph")) {
            ui_.setPhosphEnabled(false);
            scope.PhosphMode(true);
        }
    }
    m.gCondOn = settings_.checked("Tab", "chkConductivity");
    if (m.gCondOn) ++dataSets;
    hub_.arrays.gDataSets = dataSets;
    const std::int32_t length = m.gColorMode ? color_->RecordLength() : (m.gHDMode ? 3 : scope.RecordLength());
    // The tables are sized from the record length: whatever the source reported, it is held to
    // what a log can record before anything is allocated.
    const std::int32_t shortest = (m.gColorMode || m.gHDMode) ? 1 : instruments::cRYN_Scope::kMinRecordLength;
    if (length < shortest || length > kMaxRecordWavePoints) {
        failStart("the record length " + std::to_string(length) + " is outside " + std::to_string(shortest) +
                  " to " + std::to_string(kMaxRecordWavePoints) + " points");
        return false;
    }
    if (!roomForLog(dataSets, length, m.gPresFlowOn, m.gHDMode)) {
        abandonStart();
        return false;
    }
    if (m.gHDMode) {
        // The board's records are the log: without their stream nothing could be written (it told why).
        hdStreamOpened_ = modFileIO::HDStream_Open(files_);
        if (!hdStreamOpened_) {
            abandonStart();
            return false;
        }
    }
    hub_.arrays.allocateForRecording(dataSets, length, m.gPresFlowOn, m.gColorMode);
    hub_.arrays.gIntervalAvg.assign(2, 1);
    data.ZeroData();
    data.DataSets(dataSets);
    data.WavePoints(length);
    hub_.arrays.gDataIndex = 0;
    core::SystemLogClock clock;
    data.Fill_Info_Start(m, hub_.depthReadout(), clock);
    hub_.cDisplay().setHoleName(data.File_Title_NoExt());

    ui_.displayRecordStart();
    startShown_ = true;
    ui_.secondaryPlotsInit();
    hub_.cDisplay().Push_Ready();

    if (depth.DepthMode() != 0) {
        questionOpen_ = true;
        ui_.askZeroDepth(m.gPresFlowOn, [this](ZeroAnswer a) {
            if (!questionOpen_) return;  // answered after a stop abandoned the start
            questionOpen_ = false;
            ui_.closeZeroDepth();
            continueStart(a);
        });
        return busy();  // waiting for the answer, or answered at once and recording
    }
    continueStart(ZeroAnswer::Yes);
    return busy();  // false when the rest of the start failed
}

bool Recorder::roomForLog(std::int32_t dataSets, std::int32_t length, bool presFlow, bool hd) {
    const std::uint64_t need = modFileIO::LogSpaceNeeded(dataSets, length, presFlow, hd);
    const std::string folder = std::filesystem::path(recordFiles_.chosenRawLog()).parent_path().string();
    const std::string problem = modFileIO::FolderRoomProblem(folder.empty() ? "." : folder, need);
    // The question checks each folder chosen the same way until one can take the log.
    if (!problem.empty() && recordFiles_.chooseAnotherFolder(need, problem) == 2) return false;
    // Only now is the name the new log's: a start given up before leaves the shown log as it was.
    recordFiles_.keepRawLog();
    return true;
}

void Recorder::continueStart(ZeroAnswer answer) {
    try {
        continueSteps(answer);
    } catch (const std::exception& e) {
        failStart(e.what());
    } catch (...) {
        failStart("unknown error");
    }
}

void Recorder::continueSteps(ZeroAnswer answer) {
    auto& m = hub_.modes;
    auto& depth = hub_.cDepth();
    if (answer == ZeroAnswer::Cancel) {
        abandonStart();  // takes the recording display down
        return;
    }
    const bool zero = answer == ZeroAnswer::Yes;
    if (m.gHDMode) {
        hdStreamGoing_ = true;
        hub_.cHD().Stream_Go();
        io::pauseMs(1000);
    }
    if (depth.DepthMode() == 0) ui_.showEmulation();
    const core::DateTime now = core::localNow();
    char date[16], time[8];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
    std::snprintf(time, sizeof time, "%02d:%02d", now.hour, now.minute);
    ui_.setAcquireDateTime(date, time);
    if (gGPSLog) {
        modFileIO::GpsTxt_Open(files_);
    } else {
        hub_.cGPS().setPortOpen(false);
    }
    positionToHeader();
    ui_.setRecordEnabled(true);
    depth.Push_Begin(zero);
    m.gLogPresFlow = m.gPresFlowOn;
    // A stop requested while the start waited for the board ends the log at once (a later one would be ignored).
    m.gAcquiring = !gStopRequested;
    recording_ = true;
    AcquireLoop();
    // The loop runs: from here on its end undoes the start.
    starting_ = false;
    startShown_ = hdStreamGoing_ = false;
}

void Recorder::positionToHeader() {
    auto& data = hub_.cData();
    const bool manual = settings_.selected("Tab", "optGPStoInfo", 2);
    if (!manual && !settings_.selected("Tab", "optGPStoInfo", 0)) return;  // manual transfer
    if (manual) {
        data.GPS_Clear();
        data.Latitude(settings_.text("Tab", "txtInfo_Latitude"));
        data.Longitude(settings_.text("Tab", "txtInfo_Longitude"));
        data.CoordSystem(settings_.text("Tab", "txtInfo_CoordSystem"));
    } else {
        core::SystemLogClock clock;
        data.GPS_Fill(hub_.gpsReadout(), clock);
    }
    // The elevation typed on the Info tab, unless the receiver's is taken.
    if (manual || !settings_.checked("Tab", "chk_GPS_AutoElevation")) {
        const float elevation = numberOf(settings_.text("Tab", "txtInfo_Elevation"));
        if (hub_.modes.gMetric) {
            data.Altitude_M(elevation);
        } else {
            data.Altitude_Ft(elevation);
        }
    }
    if (!manual) ui_.gpsTransferToHeader();
}

bool Recorder::noLaser() const {
    return settings_.checked("Tab", "chkConductivity_NoLaser") && hub_.modes.gCondOn;
}

void Recorder::AcquireLoop() {
    auto& depth = hub_.cDepth();
    stopDepth_ = numberOf(settings_.text("Tab", "txtAutoEnd"));
    lastDepth_ = -0.00001f;
    if (depth.Offset_Ft() < 0.0f) lastDepth_ = depth.Offset_Ft() * -1.0f - 0.00001f;
    hub_.modes.gLoopRunning = true;
    firstPassDone_ = false;
    hdWaiting_ = false;
    hdAppendFailed_ = false;
    streamFailureTold_ = false;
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

void Recorder::schedulePass(int delayMs) { QTimer::singleShot(delayMs, this, [this] { pass(); }); }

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
            if (const std::string lost = color_->spectrometerLost(); !lost.empty() && !gStopRequested) {
                // No spectrum can come any more: the log ends with the points it has.
                stopWithNotice(lost + " " + kSpectrometerLostMessage);
            }
            schedulePass();
            return;
        }
    } else if (m.gHDMode) {
        if (!hub_.cHD().DataNew()) {
            if (!hdWaiting_) {
                hdWaiting_ = true;
                hdWait_.start();
            }
            // A board that stopped sending: the pass is skipped and the wait starts again.
            if (hdWait_.elapsed() > hdWaitTimeoutMs) hdWaiting_ = false;
            schedulePass(10);
            return;
        }
        hdWaiting_ = false;
    } else if (hub_.cScope().Tek_Wave_Acq(true, true) == instruments::cRYN_Scope::kNoCurve) {
        schedulePass();
        return;
    }

    // 2. Time, from a monotonic clock.
    float rate = 1.0f;
    bool slow = false;
    if (!firstPassDone_) {
        clock_.start();
        previousTime_ = 0.0f;
        hub_.cDisplay().Push_Begin();
        ui_.beep();
        firstPassDone_ = true;
    } else {
        const float tRelNow = static_cast<float>(static_cast<double>(clock_.nsecsElapsed()) / 1e9);
        float dt = tRelNow - previousTime_;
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
    const bool newStep = lastDepth_ < current || m.gContinuousDepth;
    if (newStep && hub_.arrays.gDataIndex < core::kMaxLogPoints) {
        lastDepth_ = current;
        StoreStep(true, tRel);
        ++hub_.arrays.gDataIndex;
        appendStep();
        stepStored();
    } else {
        StoreStep(false, 0.0f);
    }
    if (slow || !m.gHDMode) {
        UpdateStepDisplays();
        hub_.cDisplay().Push_Update();
    }
    if (depth.DepthMode() == 0) depth.Emulate_Increment();
    io::pauseMs(0);
    if (settings_.checked("Tab", "chkAutoEnd")) {
        const float d = m.gMetric ? depth.Depth_Current_M() : depth.Depth_Current_Ft();
        if (d > stopDepth_) RequestStop();
    }
    schedulePass();
}

void Recorder::afterLoop() {
    SavingLog saving(*this);
    if (!hub_.modes.gHDMode) recordFiles_.tempClose();
    streamSync_.stop();
    hub_.modes.gLoopRunning = false;
    hub_.cHD().Stream_Stop();
    RecordLog_End();
}

void Recorder::RecordLog_End() {
    auto& m = hub_.modes;
    auto& data = hub_.cData();
    auto& depth = hub_.cDepth();
    auto& scope = hub_.cScope();
    const bool scopeMode = !m.gColorMode && !m.gHDMode;
    lastWriteOk_ = false;
    ui_.busy(true);
    std::optional<SavingLog> saving(std::in_place, *this);
    // Each step runs even when an earlier one failed; the first error is reported at the end.
    std::string error;
    auto step = [&error](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            if (error.empty()) error = e.what();
        } catch (...) {
            if (error.empty()) error = "unknown error";
        }
    };
    step([&] { depth.setUpAcquire(false); });
    step([&] { data.Time_Stop(core::localNow()); });
    if (scopeMode) step([&] { scope.Tek_Lock(false); });
    scopeLocked_ = false;
    const std::int64_t points = hub_.arrays.gDataIndex;
    if (points > 0) {
        step([&] {
            hub_.arrays.trimToDataPoints(data.DataPoints());
            core::ProgramVersion version;
            data.Fill_Info(m, settings_, hub_.cWave(), hub_.scopeReadout(), version);
            if (m.gColorMode && color_ != nullptr && color_->simulated()) data.Note(simulatedNote(data.Note()));
            std::string path = data.File_FullPath();
            lastWriteOk_ = m.gColorMode ? modFileIO::SaveRaw_Color(files_, path)
                                        : modFileIO::SaveRaw_LIF(files_, path);
        });
        // A log that cannot be written where it was named goes to another folder the operator
        // chooses; given up, the stream beside it stays and the message says what it holds.
        if (lastWriteOk_) ui_.closeRecordingNotice();
        if (!lastWriteOk_) {
            step([&] { lastWriteOk_ = saveElsewhere(); });
            if (!lastWriteOk_) prompter_.info(givenUpMessage(points), "");
        }
        if (m.gHDMode) modFileIO::HDStream_Forget(files_);
    } else {
        recordFiles_.tempDelete();
    }
    step([&] { depth.Push_End(); });
    ui_.beep();
    gSessionFootage += depth.Depth_Current_Ft();
    // The side files of the push (GPS track, oxygen readings): whole, or the operator is told which is not.
    for (auto closeFile : {modFileIO::GpsTxt_Close, modFileIO::O2RealTimeText_Close}) {
        std::string told;
        step([&] { told = closeFile(files_); });
        if (!told.empty()) prompter_.info(told, "");
    }
    // The GPS port closed by the start is opened again (an oxygen start closes it whatever the side file).
    if (!gGPSLog || gpsReopenAtEnd_) step([&] { hub_.cGPS().Restart(); });
    gpsReopenAtEnd_ = false;
    ui_.displayRecordStop();
    step([&] { hub_.cDisplay().Push_End(); });
    if (scopeMode) {
        if (settings_.checked("Tab", "chkPhosph")) {
            ui_.setPhosphEnabled(true);
            step([&] { scope.PhosphMode(false); });
        }
        step([&] { scope.Tek_VertScale("CH2", static_cast<float>(gREVScale) / 1000.0f); });
        step([&] { scope.Tek_StopAfter(false); });
        step([&] { scope.Tek_State_Run(); });
    }
    if (m.gHDMode) step([&] { modFileIO::HDStream_Close(files_); });
    if (!m.gColorMode) {
        step([&] { recordFiles_.intervalAverages(); });
        ui_.displayRefresh();
    }
    gFirstPushDone = true;
    std::string tableNotWritten;
    if (lastWriteOk_) step([&] { tableNotWritten = recordFiles_.exportDatTxt(); });
    if (!tableNotWritten.empty()) prompter_.info(tableNotWritten, "", core::MessageIcon::Exclamation);
    // With the pressure and flow module the written log is opened again from disk.
    if (m.gPresFlowOn && lastWriteOk_) {
        step([&] { recordFiles_.reopenLog(data.File_FullPath()); });
        // Opened again, the log is shown as any loaded one, which leaves the background button
        // disabled; after a recorded log both reference buttons are usable.
        if (!m.gColorMode)
            for (const int index : {0, 1}) ui_.setAcquireWaveEnabled(index, true);
    }
    saving.reset();
    ui_.busy(false);
    recording_ = false;
    if (!error.empty()) prompter_.info(std::string(kEndFailed) + error, "");
    // Only now, with the log on disk, is the operator told why it ended by itself.
    tellEndNotice();
    emit logEnded();
}

bool Recorder::saveElsewhere() {
    auto& data = hub_.cData();
    const bool color = hub_.modes.gColorMode;
    const std::string firstPath = data.File_FullPath();
    // The pressure and flow table the first save wrote beside the first name (its title's).
    const std::string firstTable = hub_.modes.gPresFlowOn ? modFileIO::PresFlowTxtPath(files_, firstPath) : "";
    const modFileIO::RawFileDialog dialog = modFileIO::SetupRawFileDialog(files_);
    const std::string& ext = dialog.extension;
    const std::int64_t points = hub_.arrays.gDataIndex;
    // Each folder chosen gets the room check of the start before anything is written there.
    const modFileIO::PlaceRequest place{
        kSaveElsewhereTitle, dialog.filter, ext, "the log",
        modFileIO::LogSpaceNeeded(data.DataSets(), data.WavePoints(), hub_.modes.gPresFlowOn, hub_.modes.gHDMode,
                                  points),
        "The log of " + std::to_string(points) + (points == 1 ? " point" : " points")};
    std::string proposal = firstPath;
    for (;;) {
        const auto chosen = modFileIO::AskForPlace(prompter_, place, proposal, {});
        if (!chosen) {
            std::string question = std::string(kGiveUpQuestion) + "\r\nIts " + std::to_string(points) +
                                   " points are then lost when the program closes or the next log starts.";
            if (hub_.modes.gHDMode) question += std::string("\r\n") + kHdStreamNotALog;
            if (prompter_.yesNoDefaultNo(question, kSaveElsewhereTitle, core::MessageIcon::Exclamation)) {
                // Given up: the log record names the place it was meant for again.
                modFileIO::SetLogPath(files_, firstPath, ext);
                return false;
            }
            continue;
        }
        std::string path = *chosen;
        proposal = path;
        modFileIO::SetLogPath(files_, path, ext);
        const bool written = color ? modFileIO::SaveRaw_Color(files_, path) : modFileIO::SaveRaw_LIF(files_, path);
        if (!written) continue;  // the writer said why; the dialog comes again
        ui_.closeRecordingNotice();
        // The log is whole in its new place: the streams beside the first name are not needed, and
        // the side files recorded with it (GPS track, oxygen readings) go where it went.
        // What the folder of the first name will not let go (turned read-only) is named, so that its
        // recovery file is not later taken for an interrupted push.
        if (path != firstPath) {
            const std::string track = files_.gpsTrack.path();
            const std::string readings = files_.o2Readings.path();
            std::string told = modFileIO::SideFiles_Follow(files_, firstPath, path);
            std::vector<std::string> left{modFileIO::TempStreamPath(firstPath)};
            if (hub_.modes.gHDMode && !color) left.push_back(modFileIO::HDStreamPath(firstPath));
            // Side files now written beside the saved log, whose first copy the folder may have kept
            // (their staying for want of room at the new place is told above).
            if (!track.empty() && files_.gpsTrack.path() != track) left.push_back(track);
            if (!readings.empty() && files_.o2Readings.path() != readings) left.push_back(readings);
            // The saved log wrote its own table beside it.
            if (!firstTable.empty() && modFileIO::PresFlowTxtPath(files_, path) != firstTable)
                left.push_back(firstTable);
            const std::string stayed = modFileIO::RemoveLeftBehind(path, left);
            if (!stayed.empty()) told += (told.empty() ? "" : "\r\n\r\n") + stayed;
            if (!told.empty()) prompter_.info(told, "", core::MessageIcon::Exclamation);
        }
        return true;
    }
}

std::string Recorder::givenUpMessage(std::int64_t points) const {
    if (!hub_.modes.gHDMode) return recoveryKeptMessage(recordFiles_.tempPointsKept(), points, recordFiles_.tempFailure());
    std::string text = kHdStreamKeptMessage;
    if (!files_.hdStreamError.empty())
        text += " It holds only the board's first " + std::to_string(files_.hdStreamRecords) +
                " records; the others could not be written (" + files_.hdStreamError + ").";
    return text + "\r\n" + kHdStreamNotALog;
}

bool Recorder::waitForEnd(int timeoutMs) {
    return io::waitUntil([this] { return !busy(); }, timeoutMs, 10);
}

}  // namespace acq
