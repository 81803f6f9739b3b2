// The start of a log: the checks and questions before it, the instruments and tables set up, the
// zero-depth question, and the undoing of a start that is abandoned or fails.
#include "acquisition/acquire.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

#include "acquisition/box_number.h"
#include "acquisition/emulate_logic.h"
#include "acquisition/fch.h"
#include "core/log_record.h"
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
#include "logfiles/hd_record_layout.h"
#include "logfiles/log_naming.h"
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
}  // namespace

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
        modFileIO::HDStream_Discard(files_);  // nothing was recorded into it; no disk is waited for
        modFileIO::HDStream_Forget(files_);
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

bool Recorder::RecordLog_Start() {
    if (busy()) return false;
    beginPushDisks();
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
    // With the string pot the depth of each record is its Analog 1 field. (A board that was never
    // given a word, 0, has no layout to judge.)
    if (m.gHDMode && depth.DepthMode() == 1) {
        const auto& hd = hub_.cHD();
        if (hd.DataStream() != 0 &&
            !logfiles::HdRecordLayout::of(hd.DataStream(), hd.Stat() > 0).has(logfiles::kHdAnalog1)) {
            prompter_.info(kHdNoAnalog1Message, "");
            abandonStart();
            return false;
        }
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
    if (nameLog() == 2) {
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
        answersTwiceAtStart_ = color_->answersSentTwice();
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

std::int32_t Recorder::nameLog() {
    // Each folder the naming looks at (the earlier logs' folder for repeated GPS naming, each one
    // chosen in the dialog) gets a trial file made and removed: on the sync worker, while the windows
    // go on. A disk with no progress for notAnsweringMs is told as not answering and the dialog
    // comes again; a slow one is waited for.
    syncWorker_.worker().setNotAnsweringAfter(std::chrono::milliseconds(notAnsweringMs));
    const core::SyncWaitScope probing(syncWorker_.worker(), EventSyncWorker::waitKeepingWindows);
    return recordFiles_.chooseRawLog();
}

bool Recorder::roomForLog(std::int32_t dataSets, std::int32_t length, bool presFlow, bool hd) {
    const std::uint64_t need = modFileIO::LogSpaceNeeded(dataSets, length, presFlow, hd);
    const std::string folder = std::filesystem::path(recordFiles_.chosenRawLog()).parent_path().string();
    // The check of the folder named, and of each one the question below chooses, probes the disk
    // on the sync worker while the windows go on; a disk with no progress for notAnsweringMs is told
    // as not answering and another folder asked for. A slow one is waited for.
    syncWorker_.worker().setNotAnsweringAfter(std::chrono::milliseconds(notAnsweringMs));
    const core::SyncWaitScope probing(syncWorker_.worker(), EventSyncWorker::waitKeepingWindows);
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

}  // namespace acq
