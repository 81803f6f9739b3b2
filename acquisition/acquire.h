#pragma once
// modAcquire: the recording of one log (one push). The start checks and
// prepares, the acquisition loop runs as a chain of passes on the event loop
// (one pass per averaged waveform), each new depth step is stored into the log
// arrays and appended to the recovery stream, and the end writes the raw log
// and puts the instruments and windows back.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "acquisition/color_devices.h"
#include "acquisition/event_sync_worker.h"
#include "acquisition/hub_ui.h"
#include "acquisition/series_ui.h"
#include "core/file_writer.h"
#include "core/log_arrays.h"
#include "core/prompter.h"
#include "core/sync_worker.h"

class fCH;
namespace core {
class Settings;
}  // namespace core
namespace modFileIO {
struct Context;
}

namespace acq {

// Declares the control-panel and option settings the recording reads, where no window did.
void declareRecordControls(core::Settings& settings);

// Told once a log that has no room for another point has ended and been written (with the end's
// other messages, when the write failed).
inline constexpr const char* kLogFullMessage =
    "The log is full (10001 points). Recording has ended and the log has been saved.";
inline constexpr const char* kLogFullNotSavedMessage = "The log is full (10001 points). Recording has ended.";

// Message shown when the raw log could not be written at the end of a push.
inline constexpr const char* kRecoveryKeptMessage =
    "The log could not be written. Its points are kept in the recovery file beside it (\".temp\") "
    "and can be recovered from there.";

// HD mode: the board's record stream (".hd") is what the raw log is written from.
inline constexpr const char* kHdStreamKeptMessage =
    "The log could not be written. Its records are kept in the HD record file beside it (\".hd\").";
// What that file is good for: it is the log's data block, not a log.
inline constexpr const char* kHdStreamNotALog =
    "The HD record file is not a log: neither the program nor Temp File Recovery can open it, so a log "
    "cannot be got back from it. The log can be written only from the points the program holds: "
    "choose a folder on another disk (a USB stick) or free space on this one and save it there.";
// Told once, without stopping the push, when a stream beside the log cannot be written (the reason
// follows the first part, the second part ends the message).
inline constexpr const char* kRecoveryWriteMessage = "The recovery file cannot be written: ";
inline constexpr const char* kHdStreamWriteMessage = "The HD record file cannot be written: ";
inline constexpr const char* kStreamWriteGoesOn =
    ".\r\nThe push goes on: every point is kept in memory and the log is written at its end "
    "(in another folder if this one cannot take it).";

// Told once, without stopping an oxygen push, when its readings file (".rt.txt") cannot take a reading
// (the file and the reason follow the first part).
inline constexpr const char* kO2ReadingsWriteMessage = "The oxygen readings cannot be written to\r\n";
inline constexpr const char* kO2ReadingsGoOn =
    ".\r\nThe push goes on: every reading is kept in memory and the file is written whole at its end "
    "(beside the log wherever it is saved).";

// A disk that has not answered a sync for a while: said during the push without stopping it (the
// folder follows the first part, then the second, then what waits), and at its end before another
// folder is asked for.
inline constexpr const char* kDiskNotAnswering = "The disk of the folder ";
inline constexpr const char* kDiskNotAnsweringIs = " is not answering: ";
// That disk answered at last while another folder was asked for: the log is whole where it was
// named (the folder follows kDiskNotAnswering, then this, then the log's path).
inline constexpr const char* kLeftSaveLanded = " has answered: the log is saved where it was named:\r\n";
// A disk that takes what is written, slowly: said once a push (the folder follows the first part,
// then the second with the seconds waited so far); nothing is given up for it.
inline constexpr const char* kDiskSlow = "The disk of the folder ";
inline constexpr const char* kDiskSlowIs = " is slow: ";
// A disk whose progress the system does not show (a network or FUSE folder): a long wait is told as
// a wait, never as a disk that does not answer (the folder follows the first part, then the
// seconds waited so far and the second part).
inline constexpr const char* kDiskWaiting = "The program is waiting for the disk of the folder ";
inline constexpr const char* kDiskWaitingSeconds = " s): ";

// The end: the log could not be written where it was named; another place is asked for until it is
// written or the operator gives it up.
inline constexpr const char* kSaveElsewhereTitle = "Save the log in another folder";
// The question when the operator cancels the save dialog (what is lost and what is on disk follows).
inline constexpr const char* kGiveUpQuestion = "Give up saving this log?";

// Said after why the log's folder cannot take a whole log; the file dialog follows (the naming's
// question, modFileIO::AskForPlace).
inline constexpr const char* kChooseAnotherFolderForLog = " Choose another folder for the log.";

// Message of a start that failed (the reason follows); everything the start had set up is undone.
inline constexpr const char* kStartFailedMessage = "The log could not be started: ";

// The longest waveform a log can record: the waveform table of kMaxLogPoints
// points stays within 1 GiB.
inline constexpr std::int32_t kMaxRecordWavePoints =
    static_cast<std::int32_t>((std::int64_t{1} << 30) / (4 * std::int64_t{core::kMaxLogPoints})) - 1;

// The end's message when the raw log could not be written: what the recovery
// stream really holds of the log's points (kept < 0: not known, the stream is
// taken to hold them all). why: the stream's first failure.
std::string recoveryKeptMessage(std::int64_t kept, std::int64_t points, const std::string& why);

// Message of an HD-board log refused at its start: the depth is read from the string pot on the
// board's Analog 1, and the data-stream word set leaves that field out, so no depth would be recorded.
inline constexpr const char* kHdNoAnalog1Message =
    "The HD board's data stream leaves out \"Analog 1\", which carries the depth: the log would "
    "record no depth and has not been started.\r\nTick \"Analog 1\" under \"Data Stream\" in HD "
    "Control, press \"Set DS\" and record again.";

// Said during an HD push when the board's records stop arriving (the seconds, then the depth and
// its unit follow), and when they come again (the seconds of the stall, then what came).
inline constexpr const char* kHdStalled = "The HD board's records have stopped arriving: none for ";
inline constexpr const char* kHdStalledAt = " s, at the depth ";
inline constexpr const char* kHdStalledGoesOn =
    ". The push goes on when they come again; until then the depth and the rate shown stand still.";
inline constexpr const char* kHdBack = "The HD board's records arrive again, after ";
inline constexpr const char* kHdBackTimes =
    " The rate is taken from the records' own times, not from when they came.";
inline constexpr const char* kHdBackPace =
    " Their records hold no time: the rate places them at the board's pace before the stop, not at "
    "when they came.";

// Message shown when a colour log is started without a spectrometer bound.
inline constexpr const char* kNoSpectrometerMessage =
    "No spectrometer is connected: a color log cannot be recorded.";

// Said (after the reason) when the spectrometer is unplugged during a colour log, once the log is
// written; when it has no point (nothing is written); when it could not be written (the end's other
// messages said what is kept).
inline constexpr const char* kSpectrometerLostMessage =
    "The log ends here and is saved with the points recorded so far.";
inline constexpr const char* kSpectrometerLostNothingRecordedMessage =
    "The log ends before its first point: nothing was recorded and no log was written.";
inline constexpr const char* kSpectrometerLostNotSavedMessage = "The log ends here.";

// The header notes of a colour log recorded from the simulated spectrometer: the mark first, so that
// it is seen however long the operator's notes are.
inline constexpr const char* kSimulatedSpectrometerNote =
    "SIMULATED SPECTROMETER: these spectra are made up, not measured.";
std::string simulatedNote(const std::string& notes);
// The header notes of a colour log during which the spectrometer sent `twice` answers twice: said at
// their end (each copy was dropped, no point took it).
std::string answersTwiceNote(const std::string& notes, std::int32_t twice);

// HD mode: the read-outs and plots are redrawn when the last redraw is at least this old, not on
// every pass (the board can send tens of records a second).
inline constexpr std::int64_t kHdRedrawMs = 800;

// Whether a pass of the acquisition loop redraws the read-outs and plots: every pass outside HD mode;
// in HD mode a slow pass (over 0.8 s), the first pass (msSinceRedraw < 0: none yet) and any pass
// once kHdRedrawMs have gone by since the last redraw.
bool stepDisplaysDue(bool hdMode, bool slowPass, std::int64_t msSinceRedraw);

class Recorder : public QObject {
    Q_OBJECT
  public:
    Recorder(fCH& hub, modFileIO::Context& files, core::Settings& settings, core::Prompter& prompter,
             HubUi& ui, RecordFiles& recordFiles, QObject* parent = nullptr);
    ~Recorder() override;

    // The worker that puts the streams and side files of the log files' context on disk; its
    // results come back as events of this object. Tests give it a sync that waits.
    core::SyncWorker& syncWorker() { return syncWorker_.worker(); }
    // What puts a file on disk, for the push's worker (tests give a disk that holds its syncs), and
    // how far that disk has got (null: not known; see SyncWorker::setProgressFunction).
    void setSyncFunction(core::SyncWorker::SyncFunction sync, core::SyncWorker::ProgressFunction progress = {});
    // The writer of the push being recorded (or of the last one): its stream's records and side
    // files' lines go to disk on it; a push gets a fresh one. Null before the first push.
    core::FileWriter* fileWriter() { return writer_.get(); }
    // Runs the writer's results that have arrived (its wake-up calls it, queued).
    Q_INVOKABLE void deliverWrites();

    // --- program-wide state of the recording ---
    bool gStopRequested = false;
    bool gFirstPushDone = false;
    bool gREFresh = false;
    bool gBlankFresh = false;
    bool gContinuousLog = false;
    bool gGPSLog = false;
    bool gScopeUnlock = false;
    std::int32_t gScopeAverages = 64;
    std::int32_t gREVScale = 50;
    std::int16_t gEmuPausePeriod = 0;
    bool gEmuPauseOn = false;
    std::int16_t gEmuStep = 0;
    float gCurrentRate = 0.0f;
    float gCurrentBlows = 0.0f;
    float gSessionFootage = 0.0f;
    // Longest wait for the HD board's next records before the pass is skipped, in ms.
    int hdWaitTimeoutMs = 10000;
    // How long no record of the HD board may come during a push before the operator is told, in ms
    // (at least ten of the board's intervals between records).
    int hdStallMs = 2000;
    // What the HD board's driver tells of its data stream (bytes left out to read it in step, or a
    // stream lost): during a push a notice beside the windows, a lost stream ends the log; otherwise
    // a message. The recorder takes the driver's notices from its creation.
    void hdStreamNotice(const std::string& text, bool lost);
    // How long a sync's disk may show no progress before it counts as not answering, in ms: the
    // operator is told during the push, and the end of a push waits no longer for it (the log goes
    // elsewhere). A sync out that long whose disk shows progress is told as slow and waited for.
    int notAnsweringMs = 5000;

    // The spectrometer and colour computation of colour mode (none: colour logs cannot start).
    void setColorDevices(ColorDevices* devices) { color_ = devices; }

    // --- step storage ---
    // Processes the newest waveform into the current row; with newStep stores it as point gDataIndex.
    // Returns false (storing nothing) when newStep is set and the log has no room left.
    bool StoreStep(bool newStep, float elapsed);
    void FillRowFromWave();
    void UpdateStepDisplays();
    // Blow colour (GDI value) of a blow count per inch.
    static std::int32_t blowColor(float blowsIn);

    // --- recording ---
    // Starts a log; the loop then runs on the event loop. Returns false when the start was abandoned
    // (at once or later at the zero-depth question: see starting()).
    bool RecordLog_Start();
    void RequestStop();
    // A start is waiting for the zero-depth answer, or a log is being recorded or written.
    bool busy() const { return starting_ || recording_; }
    bool starting() const { return starting_; }
    // The end of a push is saving its log (the windows take no command meanwhile).
    bool savingLog() const { return savingDepth_ > 0; }
    // Runs the event loop until the running log has ended (tests and tools), at most timeoutMs;
    // false when it has not ended by then.
    bool waitForEnd(int timeoutMs = 60000);
    // One pass of the loop (the chain calls it; public for the benchmark).
    void pass();
    // The raw log was written by the last end.
    bool lastWriteOk() const { return lastWriteOk_; }

    // --- oxygen logs (record_o2.cpp) ---
    // The oxygen window's Record and End buttons (none bound: nothing is shown).
    void setOxygenButtons(RecordButtons* buttons) { o2Buttons_ = buttons != nullptr ? buttons : &noButtons_; }
    // Starts an oxygen log; the passes then run as the oxygen sensor's readings arrive. Returns false
    // when the start was abandoned (at once, or later at the zero-depth question: see starting()).
    bool RecordLogO2_Start();
    // One row of an oxygen log from the captured reading; with newStep stored as point gDataIndex.
    bool StoreStepO2(bool newStep);
    // Shortest time between two oxygen passes that come within a second, in ms.
    int o2PassPauseMs = 100;
    // Passes of the running oxygen log so far (the real-time text's line number of the next one).
    std::int32_t o2PassCount() const { return o2Pass_; }

    // --- wavelength series (record_wtm.cpp) ---
    // The series window's Record and End buttons (none bound: nothing is shown).
    void setWtmButtons(RecordButtons* buttons) { wtmButtons_ = buttons != nullptr ? buttons : &noButtons_; }
    // Starts a series from the window's Start, End and Step (settings "WTM"); the passes then run on
    // the event loop. Returns false when the start was refused or abandoned.
    bool RecordLogWTM_Start();

  signals:
    void logEnded();

  private slots:
    // A save left to a disk that did not answer has ended: the question of another place standing
    // now, if any, is taken back (posted by that save's thread).
    void leftSaveEnded();

  private:
    enum class Kind { Lif, Oxygen, Wtm };
    // Undoes a start of the kind running (a stop during the zero-depth question).
    void abandonCurrent();
    // Oxygen log.
    bool o2StartSteps();
    void o2Continue(ZeroAnswer answer);
    void o2Abandon();
    void o2Fail(const std::string& why);
    void o2ExitSteps();
    void AcquireLoopO2();
    void wakeO2();
    void passO2();
    void RecordLogO2_End();
    // Wavelength series.
    bool wtmStartSteps();
    void wtmCleanup();
    void wtmAbandon();
    void wtmFail(const std::string& why);
    void AcquireLoopWTM();
    void passWTM();
    // Ends the series with a message (steps so far are written).
    void wtmStopWith(const std::string& message);
    void RecordLogWTM_End();
    void abandonStart();
    // Ends a start that failed with the start's message, everything undone.
    void failStart(const std::string& why);
    // After a new row is stored at gDataIndex - 1: the emulation count and its pause, the counter
    // list of a counter-board depth, and the end of a log whose tables are full.
    void stepStored();
    bool startSteps();
    void continueStart(ZeroAnswer answer);
    void continueSteps(ZeroAnswer answer);
    void AcquireLoop();
    void schedulePass(int delayMs = 0);
    void afterLoop();
    // The log's position into the header at the start, as the control panel's transfer option says.
    void positionToHeader();
    void RecordLog_End();
    // Appends the stored step to the recovery stream (or the HD stream in HD mode); the first
    // failure is told without stopping the push.
    void appendStep();
    // The stream's points not yet on disk go there within about a second of their append, also
    // when no further step comes (the probe stands for a rod change): a single-shot timer asks
    // the stream for it once its second has run out. A failure is told as an append's.
    void armStreamSync();
    void syncStreams();
    void putStreams(bool append);
    void tellStreamFailure(const std::string& why);
    // A sync the worker could not do: told as a failed append of the stream.
    void streamSyncFailed(const std::string& why);
    // The end of a push: the windows say the log is being saved while the end waits for the disk
    // with the events going (the windows drawn, every command refused meanwhile).
    class SavingLog;
    // The chosen log's folder can take a whole log of this layout; otherwise the operator is told why
    // (with the free space) and asked for another folder until one can, or the start is cancelled
    // (false). True: the chosen name is now the log's (recorded as the naming records it).
    bool roomForLog(std::int32_t dataSets, std::int32_t length, bool presFlow, bool hd);
    // The operator names the log (chooseRawLog); each folder named is checked for a new file on the
    // sync worker while the windows go on, within notAnsweringMs. 2: the start is given up.
    std::int32_t nameLog();
    // The log could not be written where it was named: the save dialog, again and again, until it
    // is written or the operator confirms giving it up. True when it was written.
    bool saveElsewhere();
    class LeftSaves;
    // A log of this run is whole at path: its folder is the one proposed when a disk does not answer.
    void noteSaved(const std::string& path);
    // A disk that does not answer: told once a push, while it goes on (the watch runs while busy()).
    void startDiskWatch();
    void watchDisk();
    // The first thing a start does: a writer of the push's own (the one before is left to what it
    // still writes), and nothing a disk of the push before still holds is told as this push's or
    // queues this push's work behind it.
    void beginPushDisks();
    // Of the syncs and writes out now (the worker's and the writer's), the one out longest for at
    // least `after`, and the one whose disk has been quiet for at least `quiet`.
    std::optional<core::SyncWorker::Held> diskHeld(std::chrono::milliseconds after);
    std::optional<core::SyncWorker::Held> diskNotAnswering(std::chrono::milliseconds quiet);
    // The folder whose disk holds a sync (the log's folder where the system cannot name the file).
    std::string heldFolder(const core::SyncWorker::Held& held) const;
    // What the end says before it asks for another folder, when the log's disk did not answer.
    std::string notAnsweringAtEnd(std::int64_t points) const;
    // A sync out for notAnsweringMs whose disk still shows progress: told once a push.
    void tellSlow(const core::SyncWorker::Held& held);
    // What is on disk of a log given up, and how to get it back.
    std::string givenUpMessage(std::int64_t points) const;
    // The log ends at once; why it ended is told only once it has been written (tellEndNotice).
    void stopWithNotice(std::string notice, core::MessageIcon icon = core::MessageIcon::Information);
    void tellEndNotice();
    bool noLaser() const;

    fCH& hub_;
    modFileIO::Context& files_;
    core::Settings& settings_;
    core::Prompter& prompter_;
    HubUi& ui_;
    RecordFiles& recordFiles_;
    ColorDevices* color_ = nullptr;
    std::int32_t answersTwiceAtStart_ = 0;  // the spectrometer's answers sent twice before this log

    bool starting_ = false, recording_ = false, questionOpen_ = false;
    bool hdStreamOpened_ = false, scopeLocked_ = false, startShown_ = false, hdStreamGoing_ = false;
    bool lastWriteOk_ = false;
    bool watchingLeft_ = false;    // a question for another place stands while left saves are watched
    std::string lastSavedFolder_;  // where the last log of this run was saved
    // Why the running log ended by itself: told after it has been written.
    std::string endNotice_;
    core::MessageIcon endNoticeIcon_ = core::MessageIcon::Information;
    // Loop state.
    float stopDepth_ = 0.0f, lastDepth_ = 0.0f, previousTime_ = 0.0f;
    bool firstPassDone_ = false;
    QElapsedTimer clock_;
    std::int64_t lastRedrawMs_ = -1;  // clock_ at the pass that last redrew (-1: none yet)
    QElapsedTimer hdWait_;
    bool hdWaiting_ = false;
    // Since the last records of the HD board were taken; whether their stop has been told, and the
    // driver's count of records then.
    QElapsedTimer hdSince_;
    bool hdStallTold_ = false;
    std::int64_t hdStallRecords_ = 0;
    // Tells a stop of the HD board's records and their return.
    void watchHdStall(bool records);
    bool hdAppendFailed_ = false;
    bool streamFailureTold_ = false;
    QTimer streamSync_;
    EventSyncWorker syncWorker_;
    std::shared_ptr<core::FileWriter> writer_;
    core::SyncWorker::SyncFunction writerSync_;             // for each push's writer (tests: a disk that holds)
    core::SyncWorker::ProgressFunction writerProgress_;
    int savingDepth_ = 0;
    QTimer diskWatch_;
    bool diskTold_ = false;
    // The folder of the disk the running end stopped waiting for ("" while every disk answered), and
    // whether that disk showed no progress (false: its progress cannot be seen; it was waited for
    // notAnsweringFor_).
    std::string notAnswering_;
    bool notAnsweringKnown_ = true;
    std::chrono::milliseconds notAnsweringFor_{0};
    void noteNotAnswering(const core::SyncWorker::Held& held);
    // The start of what is told of a disk the wait stopped for: "not answering", or, where its
    // progress cannot be seen, how long the program has waited for it.
    std::string diskNotAnsweringStart(const std::string& folder, bool progressKnown,
                                      std::chrono::milliseconds waited) const;
    bool slowTold_ = false;
    // The kind of the log being started or recorded.
    Kind kind_ = Kind::Lif;
    // The start closed the GPS port: the end opens it again whatever the GPS side file.
    bool gpsReopenAtEnd_ = false;
    // Oxygen loop.
    RecordButtons noButtons_;
    RecordButtons* o2Buttons_ = &noButtons_;
    QMetaObject::Connection o2Wake_;
    bool o2PassQueued_ = false, o2InPass_ = false, o2ReadingsTold_ = false;
    std::int32_t o2Pass_ = 0;
    // Wavelength-series loop.
    RecordButtons* wtmButtons_ = &noButtons_;
    float wtmWavelength_ = 0.0f, wtmEnd_ = 0.0f, wtmStep_ = 0.0f;
};

// Start, End and Step of the wavelength-series window (settings "WTM"), as numbers; a text that is
// not a number gives the message that refuses the start.
struct WtmSeries {
    float start = 0.0f, end = 0.0f, step = 0.0f;
    std::string error;  // empty when all three are numbers
};
WtmSeries wtmSeriesFrom(const core::Settings& settings);
// Declares the window's stored controls with their design values.
void declareWtmControls(core::Settings& settings);

}  // namespace acq
