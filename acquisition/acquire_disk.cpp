// A disk that does not answer: a sync of the log's streams or side files whose disk has shown no
// progress for notAnsweringMs. During the push the operator is told which folder's disk it is, and
// the push goes on with every point in memory; the end stops waiting for it and asks for another
// folder. A disk that is only slow (it shows progress) is told as slow and waited for.
#include <QMetaObject>
#include <filesystem>
#include <string>
#include <utility>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "logfiles/file_io.h"

namespace acq {

void Recorder::setSyncFunction(core::SyncWorker::SyncFunction sync, core::SyncWorker::ProgressFunction progress) {
    syncWorker_.worker().setSyncFunction(sync);
    if (progress) syncWorker_.worker().setProgressFunction(progress);
    // The writers of the pushes to come put their files on disk the same way.
    writerSync_ = std::move(sync);
    writerProgress_ = std::move(progress);
    if (writer_) {
        writer_->setSyncFunction(writerSync_);
        if (writerSync_ || writerProgress_) writer_->setProgressFunction(writerProgress_);
    }
}

void Recorder::beginPushDisks() {
    // The watch of the push before may still tick (it stops at its first tick once nothing is
    // busy): from here the start is busy, and a tick would tell what the disk of the push before
    // holds as this push's. It starts again, afresh, once this push records.
    diskWatch_.stop();
    diskTold_ = false;
    slowTold_ = false;
    // The sync worker's thread may still run work of the push before on a disk that does not
    // answer (yet to be quiet for the limit): it is left to it, so that the start's checks of its
    // own folder go to a fresh thread; what is left is no longer told.
    syncWorker_.worker().forgetLeft();
    // The writer of the push before is let go: what a disk that does not answer still holds of it
    // is its own, and its results are told to nobody. This push's files are never queued behind it.
    if (writer_) writer_->retire();
    writer_ = std::make_shared<core::FileWriter>(
        [this] { QMetaObject::invokeMethod(this, "deliverWrites", Qt::QueuedConnection); });
    writer_->setNotAnsweringAfter(std::chrono::milliseconds(notAnsweringMs));
    if (writerSync_) writer_->setSyncFunction(writerSync_);
    // A sync function of the test's own has no progress unless it gives one.
    if (writerSync_ || writerProgress_) writer_->setProgressFunction(writerProgress_);
    files_.writer = writer_;
}

void Recorder::deliverWrites() {
    if (writer_) writer_->deliver();
}

std::optional<core::SyncWorker::Held> Recorder::diskHeld(std::chrono::milliseconds after) {
    auto held = syncWorker_.worker().held(after);
    if (writer_)
        if (const auto w = writer_->held(after); w && (!held || w->heldFor > held->heldFor)) held = w;
    return held;
}

std::optional<core::SyncWorker::Held> Recorder::diskNotAnswering(std::chrono::milliseconds quiet) {
    auto held = syncWorker_.worker().notAnswering(quiet);
    if (writer_)
        if (const auto w = writer_->notAnswering(quiet); w && (!held || w->quietFor > held->quietFor)) held = w;
    return held;
}

void Recorder::startDiskWatch() {
    diskTold_ = false;
    slowTold_ = false;
    const std::chrono::milliseconds limit(notAnsweringMs);
    syncWorker_.worker().setNotAnsweringAfter(limit);
    syncWorker_.worker().setLeaveAfter(limit);
    syncWorker_.worker().forgetLeft();  // a disk an earlier push lost is not told as this one's
    if (writer_) writer_->setNotAnsweringAfter(limit);
    diskWatch_.start();
}

void Recorder::tellSlow(const core::SyncWorker::Held& held) {
    // Once its disk was told as not answering (with the choice of another folder), "slow, nothing
    // is lost" would contradict it: what that disk takes now is said when it has answered.
    if (slowTold_ || diskTold_ || !notAnswering_.empty()) return;
    // A slow disk is taking data now. One whose last progress is half the limit ago may have just
    // stopped: it is told as not answering if it stays quiet, never first as slow.
    if (held.quietFor * 2 >= std::chrono::milliseconds(notAnsweringMs)) return;
    slowTold_ = true;
    std::string file = std::filesystem::path(held.path).filename().string();
    if (file.empty()) file = "what was written there";
    ui_.recordingNotice(std::string(kDiskSlow) + heldFolder(held) + kDiskSlowIs + file + " has waited " +
                        std::to_string(held.heldFor.count() / 1000) +
                        " s for the disk, and the disk is still taking it. Nothing is lost: "
                        "the program waits for it.");
}

void Recorder::watchDisk() {
    if (!busy()) {
        diskWatch_.stop();
        return;
    }
    // The end says it itself, with the question of another folder.
    if (diskTold_ || savingDepth_ > 0) return;
    const std::chrono::milliseconds limit(notAnsweringMs);
    // A write held counts as a sync held: either is the disk's.
    const auto held = diskNotAnswering(limit);
    if (!held) {
        if (const auto slow = diskHeld(limit)) tellSlow(*slow);
        return;
    }
    diskTold_ = true;
    std::string file = std::filesystem::path(held->path).filename().string();
    if (file.empty()) file = "what was written there";
    const auto seconds = std::to_string(held->heldFor.count() / 1000);
    if (!held->progressKnown) {
        ui_.recordingNotice(diskNotAnsweringStart(heldFolder(*held), false, held->heldFor) + file +
                            " is not on disk yet, and the disk does not show whether it is still taking it" +
                            kStreamWriteGoesOn);
        return;
    }
    ui_.recordingNotice(std::string(kDiskNotAnswering) + heldFolder(*held) + kDiskNotAnsweringIs + file +
                        " has waited " + seconds + " s for the disk" + kStreamWriteGoesOn);
}

std::string Recorder::heldFolder(const core::SyncWorker::Held& held) const {
    std::string path = held.path;
    // A file removed since its hand-over is named with the system's mark.
    if (const std::string deleted = " (deleted)"; path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    if (path.empty() || path.front() != '/') path = hub_.cData().File_FullPath();
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

void Recorder::noteNotAnswering(const core::SyncWorker::Held& held) {
    notAnswering_ = heldFolder(held);
    notAnsweringKnown_ = held.progressKnown;
    notAnsweringFor_ = held.heldFor;
}

std::string Recorder::diskNotAnsweringStart(const std::string& folder, bool progressKnown,
                                            std::chrono::milliseconds waited) const {
    if (progressKnown) return std::string(kDiskNotAnswering) + folder + kDiskNotAnsweringIs;
    return std::string(kDiskWaiting) + folder + " (" + std::to_string(waited.count() / 1000) + kDiskWaitingSeconds;
}

std::string Recorder::notAnsweringAtEnd(std::int64_t points) const {
    const std::string kept = "Its " + std::to_string(points) + (points == 1 ? " point is" : " points are") +
                             " kept in memory until it is saved.";
    if (!notAnsweringKnown_)
        return diskNotAnsweringStart(notAnswering_, false, notAnsweringFor_) +
               "the log is not on disk there yet, and that disk does not show whether it is still taking it. " +
               kept + " It may be saved in another folder.";
    return std::string(kDiskNotAnswering) + notAnswering_ + kDiskNotAnsweringIs +
           "the log could not be put on disk there. " + kept;
}

}  // namespace acq
