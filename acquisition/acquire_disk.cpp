// A disk that does not answer: a sync of the log's streams or side files that has not come back
// after notAnsweringMs. During the push the operator is told which folder's disk it is, and the
// push goes on with every point in memory; the end stops waiting for it and asks for another folder.
#include <filesystem>
#include <string>
#include <utility>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "logfiles/file_io.h"

namespace acq {

std::unique_ptr<EventSyncWorker> Recorder::makeWorker() {
    auto worker = std::make_unique<EventSyncWorker>();
    worker->worker().setLeaveAfter(std::chrono::milliseconds(notAnsweringMs));
    worker->worker().setSyncFunction(syncFunction_);
    return worker;
}

void Recorder::setSyncFunction(core::SyncWorker::SyncFunction sync) {
    syncFunction_ = std::move(sync);
    syncWorker_.worker().setSyncFunction(syncFunction_);
}

void Recorder::startDiskWatch() {
    diskTold_ = false;
    diskWatch_.start();
}

void Recorder::watchDisk() {
    if (!busy()) {
        diskWatch_.stop();
        return;
    }
    // The end says it itself, with the question of another folder.
    if (diskTold_ || savingDepth_ > 0) return;
    const auto held = syncWorker_.worker().held(std::chrono::milliseconds(notAnsweringMs));
    if (!held) return;
    diskTold_ = true;
    std::string file = std::filesystem::path(held->path).filename().string();
    if (file.empty()) file = "what was written there";
    const auto seconds = std::to_string(held->heldFor.count() / 1000);
    ui_.recordingNotice(std::string(kDiskNotAnswering) + heldFolder(*held) + kDiskNotAnsweringIs + file +
                        " has waited " + seconds + " s to be put on disk" + kStreamWriteGoesOn);
}

std::string Recorder::heldFolder(const core::SyncWorker::Held& held) const {
    std::string path = held.path;
    // A file removed since its hand-over is named with the system's mark.
    if (const std::string deleted = " (deleted)"; path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    if (path.empty() || path.front() != '/') path = hub_.cData().File_FullPath();
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

std::string Recorder::notAnsweringAtEnd(std::int64_t points) const {
    return std::string(kDiskNotAnswering) + notAnswering_ + kDiskNotAnsweringIs +
           "the log could not be put on disk there. Its " + std::to_string(points) +
           (points == 1 ? " point is" : " points are") + " kept in memory until it is saved.";
}

}  // namespace acq
