// The end of a push: the loop's streams closed, the raw log written (or another folder asked for),
// the instruments and windows put back, and the operator told what became of the log.
#include "acquisition/acquire.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "acquisition/fch.h"
#include "core/file_system.h"
#include "core/log_record.h"
#include "core/regional.h"
#include "core/sync_worker.h"
#include "core/settings.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/scope/cryn_scope.h"
#include "logfiles/file_io.h"
#include "logfiles/log_ini.h"
#include "logfiles/log_naming.h"
#include "logfiles/recovery_stream.h"

namespace acq {

namespace {
const char* const kEndFailed = "An error occurred while ending the log: ";
}  // namespace

// While the log of a push is saved: the windows say so and take no command; every sync the end
// waits for runs on the worker while the events go on, so the windows stay drawn. A sync whose disk
// is slow (it shows progress) is waited for, and the operator is told once that the disk is slow; a
// disk that shows no progress for notAnsweringMs is not waited for: the sync counts as not answering
// (never as failed; it goes on on a thread of its own), its folder is noted, and the syncs after it go
// to a fresh thread of the same worker.
class Recorder::SavingLog {
  public:
    explicit SavingLog(Recorder& r) : r_(r), wait_(r.syncWorker_.worker(), waiter(r)) {
        r_.syncWorker_.worker().setNotAnsweringAfter(std::chrono::milliseconds(r_.notAnsweringMs));
        if (r_.writer_) r_.writer_->setNotAnsweringAfter(std::chrono::milliseconds(r_.notAnsweringMs));
        if (r_.savingDepth_++ == 0) r_.ui_.savingLog(true);
    }
    ~SavingLog() {
        if (--r_.savingDepth_ == 0) r_.ui_.savingLog(false);
    }
    SavingLog(const SavingLog&) = delete;
    SavingLog& operator=(const SavingLog&) = delete;

  private:
    static core::SyncWaitScope::Waiter waiter(Recorder& r) {
        return [&r](const std::function<bool()>& done) {
            QTimer look;  // wakes the wait to look at the disk
            look.start(100);
            const std::chrono::milliseconds limit(r.notAnsweringMs);
            // A write of the push's writer held counts as a sync held.
            while (!done()) {
                if (!r.slowTold_)
                    if (const auto held = r.diskHeld(limit)) r.tellSlow(*held);
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            if (const auto quiet = r.diskNotAnswering(limit); quiet && r.notAnswering_.empty())
                r.noteNotAnswering(*quiet);
        };
    }

    Recorder& r_;
    core::SyncWaitScope wait_;
};

std::string simulatedNote(const std::string& notes) {
    if (notes.starts_with(kSimulatedSpectrometerNote)) return notes;
    return notes.empty() ? std::string(kSimulatedSpectrometerNote) : kSimulatedSpectrometerNote + (" " + notes);
}

std::string answersTwiceNote(const std::string& notes, std::int32_t twice) {
    if (twice <= 0) return notes;
    const std::string said = "SPECTROMETER: " + std::to_string(twice) +
                             (twice == 1 ? " answer was" : " answers were") +
                             " sent twice during this log; each copy was dropped, no point is of it.";
    return notes.empty() ? said : notes + " " + said;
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

void Recorder::tellEndNotice() {
    std::string notice;
    notice.swap(endNotice_);
    if (notice.empty()) return;
    if (notice == kLogFullMessage && !lastWriteOk_) notice = kLogFullNotSavedMessage;
    // A log the spectrometer ended is said to be saved only when it was: with no point nothing was written.
    const std::string_view saved = kSpectrometerLostMessage;
    if (!lastWriteOk_ && notice.ends_with(saved)) {
        notice.resize(notice.size() - saved.size());
        notice += hub_.arrays.gDataIndex > 0 ? kSpectrometerLostNotSavedMessage
                                             : kSpectrometerLostNothingRecordedMessage;
    }
    prompter_.info(notice, "", endNoticeIcon_);
}

void Recorder::afterLoop() {
    // Nothing of the loop runs again while the end waits for the disk: no sync of the streams is
    // asked for while they close, and the board sends nothing more.
    streamSync_.stop();
    hub_.modes.gLoopRunning = false;
    notAnswering_.clear();
    SavingLog saving(*this);
    if (!hub_.modes.gHDMode) recordFiles_.tempClose();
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
            if (m.gColorMode && color_ != nullptr)
                data.Note(answersTwiceNote(data.Note(), color_->answersSentTwice() - answersTwiceAtStart_));
            std::string path = data.File_FullPath();
            lastWriteOk_ = m.gColorMode ? modFileIO::SaveRaw_Color(files_, path)
                                        : modFileIO::SaveRaw_LIF(files_, path);
            if (lastWriteOk_) noteSaved(path);
        });
        // A log that cannot be written where it was named goes to another folder the operator
        // chooses; given up, the stream beside it stays and the message says what it holds.
        if (lastWriteOk_) ui_.closeRecordingNotice();
        // A disk already known not to answer is not waited for again: the save named it.
        if (!lastWriteOk_ && files_.diskNotAnswering && notAnswering_.empty())
            if (const auto quiet = core::lastNotAnswering()) noteNotAnswering(*quiet);
        if (!lastWriteOk_) {
            step([&] { lastWriteOk_ = saveElsewhere(); });
            if (!lastWriteOk_) prompter_.info(givenUpMessage(points), "");
        }
    } else {
        recordFiles_.tempDelete();
    }
    if (m.gHDMode) modFileIO::HDStream_Forget(files_);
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
    notAnswering_.clear();
    ui_.busy(false);
    recording_ = false;
    if (!error.empty()) prompter_.info(std::string(kEndFailed) + error, "");
    // Only now, with the log on disk, is the operator told why it ended by itself.
    tellEndNotice();
    emit logEnded();
}

// The saves an end left to disks that did not answer, watched while another place is asked for:
// the first of them to end with the log whole takes back the question standing then.
class Recorder::LeftSaves {
  public:
    explicit LeftSaves(Recorder& r) : r_(r) { r_.watchingLeft_ = true; }
    ~LeftSaves() {
        r_.watchingLeft_ = false;
        for (const auto& s : saves_) {
            std::lock_guard lock(s->m);
            s->ended = nullptr;
        }
    }
    LeftSaves(const LeftSaves&) = delete;
    LeftSaves& operator=(const LeftSaves&) = delete;

    void add(std::shared_ptr<modFileIO::LeftSave> save) {
        if (!save) return;
        std::lock_guard lock(save->m);
        // Its end wakes this thread (the recorder outlives the watch: the hook goes with it).
        Recorder* r = &r_;
        save->ended = [r] { QMetaObject::invokeMethod(r, "leftSaveEnded", Qt::QueuedConnection); };
        saves_.push_back(std::move(save));
    }
    // The log is saved elsewhere: a left save whose disk answers from now on puts nothing at its
    // name (one that already has keeps it).
    void abandon() {
        for (const auto& s : saves_) s->abandoned = true;
    }
    // Where a left save has put the log whole ("" while none has).
    std::string landed() const {
        for (const auto& s : saves_) {
            std::lock_guard lock(s->m);
            if (s->done && s->ok) return s->path;
        }
        return {};
    }

  private:
    Recorder& r_;
    std::vector<std::shared_ptr<modFileIO::LeftSave>> saves_;
};

void Recorder::leftSaveEnded() {
    if (watchingLeft_) prompter_.withdraw();
}

void Recorder::noteSaved(const std::string& path) {
    std::string name, folder;
    core::modTools::SplitPath(path, name, folder);
    lastSavedFolder_ = folder;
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
    // A folder whose disk did not answer is not proposed (the dialog would open on it): the last
    // folder a log of this run was saved in, else the data root's log folder, with the log's name.
    std::string fileName, firstFolder;
    core::modTools::SplitPath(firstPath, fileName, firstFolder);
    std::string proposal =
        notAnswering_.empty() ? firstPath
                              : (lastSavedFolder_.empty() || lastSavedFolder_ == firstFolder
                                     ? core::modTools::GetDataRoot() + "/log"
                                     : lastSavedFolder_) +
                                    "/" + fileName;
    // Why the log is not where it was named, when its disk does not answer (said once).
    std::string problem = notAnswering_.empty() ? std::string() : notAnsweringAtEnd(points);
    // The saves left to disks that did not answer (the first one's, and those of folders chosen
    // since): one that ends with the log whole ends the question, and the operator is told where
    // the log is.
    LeftSaves left(*this);
    left.add(std::exchange(files_.leftSave, nullptr));
    modFileIO::PlaceRequest ask = place;
    ask.stillNeeded = [&left] { return left.landed().empty(); };
    for (;;) {
        if (const std::string landed = left.landed(); !landed.empty()) {
            modFileIO::SetLogPath(files_, landed, ext);
            modFileIO::ini::setPath(files_.gLogIni, landed);
            if (color)
                modFileIO::WriteLogCatalog_Color(files_);
            else
                modFileIO::WriteLogCatalog_LIF(files_);
            ui_.closeRecordingNotice();
            std::string folder, name;
            core::modTools::SplitPath(landed, name, folder);
            prompter_.info(std::string(kDiskNotAnswering) + folder + kLeftSaveLanded + landed, "");
            noteSaved(landed);
            return true;
        }
        const auto chosen = modFileIO::AskForPlace(prompter_, ask, proposal, std::exchange(problem, {}));
        if (!chosen && !left.landed().empty()) continue;
        if (!chosen) {
            std::string question = std::string(kGiveUpQuestion) + "\r\nIts " + std::to_string(points) +
                                   " points are then lost when the program closes or the next log starts.";
            if (hub_.modes.gHDMode) question += std::string("\r\n") + kHdStreamNotALog;
            const bool givenUp = prompter_.yesNoDefaultNo(question, kSaveElsewhereTitle, core::MessageIcon::Exclamation);
            if (!left.landed().empty()) continue;
            if (givenUp) {
                // Given up: the log record names the place it was meant for again.
                modFileIO::SetLogPath(files_, firstPath, ext);
                return false;
            }
            continue;
        }
        std::string path = *chosen;
        modFileIO::SetLogPath(files_, path, ext);
        const bool written = color ? modFileIO::SaveRaw_Color(files_, path) : modFileIO::SaveRaw_LIF(files_, path);
        if (!written) {
            if (files_.diskNotAnswering) {
                // That disk did not answer either: said, and the folder proposed stays the last
                // one that answered. The save goes on there and may still land.
                left.add(std::exchange(files_.leftSave, nullptr));
                std::string folder, name;
                core::modTools::SplitPath(path, name, folder);
                problem = std::string(kDiskNotAnswering) + folder + kDiskNotAnsweringIs +
                          "the log could not be put on disk there.";
            } else {
                proposal = path;  // the writer said why; the dialog comes again
            }
            continue;
        }
        left.abandon();
        noteSaved(path);
        ui_.closeRecordingNotice();
        // The log is whole in its new place: the streams beside the first name are not needed, and
        // the side files recorded with it (GPS track, oxygen readings) go where it went.
        // What the folder of the first name will not let go (turned read-only) is named, so that its
        // recovery file is not later taken for an interrupted push.
        if (path != firstPath) {
            const std::string track = files_.gpsTrack.path();
            const std::string readings = files_.o2Readings.path();
            std::string told = modFileIO::SideFiles_Follow(files_, firstPath, path);
            // (The push's own HD record stream went with the save, on the writer that wrote it.)
            std::vector<std::string> left;
            // Side files now written beside the saved log, whose first copy the folder may have kept
            // (their staying for want of room at the new place is told above).
            if (!track.empty() && files_.gpsTrack.path() != track) left.push_back(track);
            if (!readings.empty() && files_.o2Readings.path() != readings) left.push_back(readings);
            // The saved log wrote its own table beside it.
            if (!firstTable.empty() && modFileIO::PresFlowTxtPath(files_, path) != firstTable)
                left.push_back(firstTable);
            // Should the program end before that disk answers, the stream it keeps is found by
            // the next push of the name with the note of where its log went (data root).
            const std::uint32_t streamId = recordFiles_.tempStreamId();
            bool noted = false;
            if (!notAnswering_.empty() && streamId != 0) {
                auto note = std::make_shared<bool>(false);
                const std::string where = core::modTools::GetDataRoot() + "/log/saved-elsewhere/note";
                const int noteRc = core::RunOnDisk(where, [note, firstPath, streamId, path] {
                    std::string why;
                    *note = modFileIO::NoteSavedElsewhere(firstPath, streamId, path, why);
                    return 0;
                });
                noted = noteRc == 0 && *note;
            }
            // So too the HD record stream whose removal is left to its writer: the note goes behind
            // that removal, on the same writer, once the stream is gone.
            if (!notAnswering_.empty() && hub_.modes.gHDMode && !files_.gHDPath.empty() && files_.writer) {
                auto note = std::make_shared<bool>(false);
                const std::string stream = files_.gHDPath;
                const std::string where = core::modTools::GetDataRoot() + "/log/saved-elsewhere/note";
                const int noteRc = core::RunOnDisk(where, [note, stream, path] {
                    std::string why;
                    *note = modFileIO::NoteHdSavedElsewhere(stream, path, why);
                    return 0;
                });
                if (noteRc == 0 && *note)
                    files_.writer->submit(stream, [stream](const core::FileWriter::Sync&) {
                        struct stat st {};
                        if (::lstat(stream.c_str(), &st) != 0 && errno == ENOENT) modFileIO::ForgetHdSavedElsewhere(stream);
                        return 0;
                    });
            }
            // The note goes once the stream it is about is gone.
            const std::string firstStream = modFileIO::TempStreamPath(firstPath);
            const auto forget = [noted, firstPath, firstStream, streamId] {
                struct stat st {};
                if (noted && ::lstat(firstStream.c_str(), &st) != 0 && errno == ENOENT)
                    modFileIO::ForgetSavedElsewhere(firstPath, streamId);
            };
            // The push's recovery stream goes on the writer that made it, behind the records its
            // disk may still hold, so that it never comes back after it went. Left to that disk, it
            // goes whenever the disk answers. One the writer could not remove (its work is all done
            // then) is tried again with the others, which name it if it stays.
            const std::optional<int> streamGone =
                modFileIO::TempStream_RemoveSaved(files_, firstStream, forget);
            const bool streamHere = !streamGone || (*streamGone != 0 && *streamGone != ETIMEDOUT);
            if (streamHere) left.push_back(firstStream);
            // Removed on the sync worker: the first folder's disk may be the one that did not
            // answer. Left to it, they go whenever it answers (the saved log holds all they hold).
            auto stayed = std::make_shared<std::string>();
            const int rc = core::RunOnDisk(firstPath, [stayed, path, left, forget, streamHere] {
                *stayed = modFileIO::RemoveLeftBehind(path, left);
                if (streamHere) forget();
                return 0;
            });
            if (rc == 0 && !stayed->empty()) told += (told.empty() ? "" : "\r\n\r\n") + *stayed;
            if (!told.empty()) prompter_.info(told, "", core::MessageIcon::Exclamation);
        }
        return true;
    }
}

std::string Recorder::givenUpMessage(std::int64_t points) const {
    if (!hub_.modes.gHDMode && !notAnswering_.empty()) {
        // The stream stays on a disk that did not answer: what it holds is not known to be lost,
        // only not yet confirmed by that disk.
        const std::int64_t kept = recordFiles_.tempPointsKept();
        std::string text = "The log could not be written. Its recovery file beside it (\".temp\") is kept in " +
                           notAnswering_ +
                           (notAnsweringKnown_ ? ", whose disk is not answering: " : ", whose disk has not answered yet: ");
        if (kept >= points) return text + "all of its " + std::to_string(points) + " points were on disk before.";
        return text + std::to_string(std::max<std::int64_t>(kept, 0)) + " of its " + std::to_string(points) +
               " points are known to be on disk; the others were handed to that disk, which has not said whether "
               "it holds them.";
    }
    if (!hub_.modes.gHDMode) return recoveryKeptMessage(recordFiles_.tempPointsKept(), points, recordFiles_.tempFailure());
    std::string text = kHdStreamKeptMessage;
    if (!files_.hdStreamError.empty())
        text += " It holds only the board's first " + std::to_string(files_.hdStreamRecords) +
                " records; the others could not be written (" + files_.hdStreamError + ").";
    return text + "\r\n" + kHdStreamNotALog;
}

}  // namespace acq
