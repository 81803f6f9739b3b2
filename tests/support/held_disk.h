// A disk whose syncs a test holds and lets go, set as a sync worker's sync function. With a
// folder, only the syncs of files in that folder are held: the files of other folders are on
// other disks that always answer. A held disk is dead (it shows no progress) unless the test makes
// it slow: its progress figure, set as the worker's progress function, then grows each time it is
// looked at while a sync is held (a disk that takes the data, slowly).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <cstdint>
#include <string>
#include <system_error>

#include "core/sync_worker.h"

namespace testsupport {

class HeldDisk {
public:
    explicit HeldDisk(bool open = true, std::string folder = {}) : folder_(std::move(folder)), open_(open) {}

    int sync(int fd, core::SyncKind kind) {
        if (!folder_.empty() && !inFolder(fd)) return core::syncDescriptor(fd, kind);
        std::unique_lock lock(m_);
        ++waiting;
        cv_.wait(lock, [&] { return open_; });
        --waiting;
        ++done;
        const int fail = failWith_;
        lock.unlock();
        return fail != 0 ? fail : core::syncDescriptor(fd, kind);
    }

    // Opens or stops the disk; an opened disk fails each sync it lets go with fail when not 0.
    void setOpen(bool open, int fail = 0) {
        {
            std::lock_guard lock(m_);
            open_ = open;
            failWith_ = fail;
        }
        cv_.notify_all();
    }

    // Slow: the held syncs show progress (the disk answers at last); dead: none. A disk that holds
    // nothing takes what it is given and shows progress, however long a busy machine takes to run
    // the work: only a held sync can make it look dead.
    void setSlow(bool slow) { slow_ = slow; }
    std::optional<std::uint64_t> progress(std::uint64_t /*device*/) {
        if (slow_ || waiting == 0) ++ticks_;
        return ticks_.load();
    }
    std::function<std::optional<std::uint64_t>(std::uint64_t)> progressFunction() {
        return [this](std::uint64_t device) { return progress(device); };
    }
    // The sync and progress functions of this disk for a worker (or a recorder).
    void attach(core::SyncWorker& worker) {
        worker.setSyncFunction([this](int fd, core::SyncKind kind) { return sync(fd, kind); });
        worker.setProgressFunction([this](std::uint64_t device) { return progress(device); });
    }

    std::atomic<int> waiting{0};  // syncs held now
    std::atomic<int> done{0};     // held syncs let go

private:
    bool inFolder(int fd) const {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        std::error_code ec;
        return std::filesystem::read_symlink(link, ec).string().starts_with(folder_);
    }

    const std::string folder_;
    std::atomic<bool> slow_{false};
    std::atomic<std::uint64_t> ticks_{0};
    std::mutex m_;
    std::condition_variable cv_;
    bool open_;
    int failWith_ = 0;
};

}  // namespace testsupport
