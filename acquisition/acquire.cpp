// Recording of one log: the recorder itself, the stop request and the wait for the end. The start
// (acquire_start.cpp), the loop's passes (acquire_loop.cpp), the streams beside the log
// (record_streams.cpp) and the end (acquire_end.cpp) each have their own file.
#include "acquisition/acquire.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <utility>

#include "acquisition/emulate_logic.h"
#include "acquisition/fch.h"
#include "core/settings.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/io/event_wait.h"
#include "logfiles/file_io.h"

namespace acq {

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
      recordFiles_(recordFiles) {
    declareRecordControls(settings_);
    streamSync_.setSingleShot(true);
    connect(&streamSync_, &QTimer::timeout, this, [this] { syncStreams(); });
    // The streams and side files of a push are put on disk by the worker, never by the window thread.
    files_.syncWorker = &syncWorker_.worker();
    files_.syncWait = EventSyncWorker::waitKeepingWindows;
    files_.streamSyncFailed = [this](const std::string& why) { streamSyncFailed(why); };
    diskWatch_.setInterval(500);
    connect(&diskWatch_, &QTimer::timeout, this, [this] { watchDisk(); });
    // What the HD board's driver finds in its data stream is told here (the driver outlives nothing
    // of this object: a recorder gone tells nothing).
    hub_.cHD().setStreamNotice([self = QPointer<Recorder>(this)](const std::string& text, bool lost) {
        if (self) self->hdStreamNotice(text, lost);
    });
}

Recorder::~Recorder() {
    // The program's end waits for a sync only while its disk shows progress: a disk that does not
    // answer (or whose progress cannot be seen) is left to its thread at once.
    syncWorker_.worker().setLeaveAfter(std::chrono::milliseconds(std::min(notAnsweringMs, 250)));
    // The push's writer tells this object nothing more; what it still has it writes on its own.
    if (writer_) writer_->retire();
    if (files_.writer == writer_) files_.writer = nullptr;
    if (files_.syncWorker != &syncWorker_.worker()) return;
    files_.syncWorker = nullptr;
    files_.syncWait = nullptr;
    files_.streamSyncFailed = nullptr;
    files_.hdStream.setSyncWorker(nullptr, {});
    for (auto* file : {&files_.gpsTrack, &files_.o2Readings, &files_.ppdtLog}) file->setSyncWorker(nullptr);
}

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

void Recorder::stopWithNotice(std::string notice, core::MessageIcon icon) {
    if (endNotice_.empty()) {
        endNotice_ = std::move(notice);
        endNoticeIcon_ = icon;
    }
    RequestStop();
}

void Recorder::hdStreamNotice(const std::string& text, bool lost) {
    if (!busy()) {
        prompter_.info(text, "", core::MessageIcon::Exclamation);
        return;
    }
    // A lost stream gives the push nothing more: the log ends with what it has.
    if (lost)
        stopWithNotice(text + " " + kSpectrometerLostMessage, core::MessageIcon::Exclamation);
    else
        ui_.recordingNotice(text);
}

bool Recorder::waitForEnd(int timeoutMs) {
    return io::waitUntil([this] { return !busy(); }, timeoutMs, 10);
}

}  // namespace acq
