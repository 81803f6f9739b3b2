#include "logfiles/paced_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "core/file_system.h"

namespace logfiles {

struct PacedSync::State {
    PacedSync* owner = nullptr;  // null once the file is no longer synced by it
    int fd = -1;
    core::SyncKind kind = core::SyncKind::Data;
    core::SyncWorker* worker = nullptr;
    Synced synced;
    Failed failed;
    std::int64_t count = 0;    // in the file
    std::int64_t onDisk = 0;   // known on disk
    std::int64_t startMs = 0;  // when the last sync began (or, handed over, is to begin)
    bool waiting = false;      // appended since the last sync began
    bool handedOver = false;   // a sync is out on the worker
    // The count for the worker, and what the sync out found there when it began.
    std::atomic<std::int64_t> written{0};
    std::atomic<std::int64_t> covered{0};
};

PacedSync::~PacedSync() {
    end();
}

std::int64_t PacedSync::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PacedSync::begin(int fd, core::SyncKind kind, std::int64_t count, core::SyncWorker* worker, Synced synced,
                      Failed failed) {
    end();
    state_ = std::make_shared<State>();
    State& s = *state_;
    s.owner = this;
    s.fd = fd;
    s.kind = kind;
    s.worker = worker;
    s.synced = std::move(synced);
    s.failed = std::move(failed);
    s.count = s.onDisk = count;
    s.written.store(count);
    s.covered.store(count);
    s.startMs = nowMs();
}

void PacedSync::end() {
    if (state_) state_->owner = nullptr;
    state_.reset();
}

std::int64_t PacedSync::dueInMs() const {
    if (!state_) return -1;
    // A sync out on the worker: asked about again once it is due to begin, then every 50 ms (its
    // result hands over what waits; the asking finds it still out, or everything on disk).
    if (state_->handedOver) return std::max<std::int64_t>(50, state_->startMs - nowMs());
    if (!state_->waiting) return -1;
    if (intervalMs_ <= 0) return 0;
    return std::max<std::int64_t>(0, state_->startMs + intervalMs_ - nowMs());
}

bool PacedSync::handedOver() const {
    return state_ && state_->handedOver;
}

std::int64_t PacedSync::onDisk() const {
    return state_ ? state_->onDisk : 0;
}

int PacedSync::appended(std::int64_t count) {
    if (!state_) return 0;
    state_->count = count;
    state_->written.store(count);
    state_->waiting = true;
    return syncWhenDue();
}

int PacedSync::syncWhenDue() {
    if (!state_ || !state_->waiting || state_->handedOver) return 0;
    const std::int64_t due = dueInMs();
    if (state_->worker != nullptr) {
        handOver(due);
        if (state_->handedOver) return 0;  // else the worker could not take it: here, as without one
    }
    return due == 0 ? runHere() : 0;
}

void PacedSync::handOver(std::int64_t delayMs) {
    const std::shared_ptr<State> st = state_;
    const std::weak_ptr<State> weak = st;
    st->handedOver = true;
    st->waiting = false;
    st->startMs = nowMs() + delayMs;
    const bool handed = st->worker->submit(
        st->fd, st->kind,
        [weak](int err) {
            const auto s = weak.lock();
            if (!s) return;
            s->handedOver = false;
            if (s->owner != nullptr) s->owner->resultOf(s->covered.load(), err);
        },
        delayMs, [st] { st->covered.store(st->written.load()); });
    if (!handed) {
        st->handedOver = false;
        st->waiting = true;
    }
}

int PacedSync::runHere() {
    State& s = *state_;
    s.waiting = false;
    s.startMs = nowMs();
    const std::int64_t count = s.count;
    const int err = core::SyncFile(s.fd, s.kind);
    if (err == 0 && state_) {
        state_->onDisk = std::max(state_->onDisk, count);
        if (state_->synced) state_->synced(count);
    }
    return err;
}

void PacedSync::resultOf(std::int64_t covered, int err) {
    const std::shared_ptr<State> st = state_;
    if (err != 0) {
        if (st->failed) st->failed(err);  // may end the file
        return;
    }
    st->onDisk = std::max(st->onDisk, covered);
    if (st->synced) st->synced(covered);
    // What was appended since the sync began goes a second after it began.
    if (state_ == st && st->count > covered) {
        st->waiting = true;
        syncWhenDue();
    }
}

void PacedSync::syncedHere(std::int64_t count) {
    if (!state_) return;
    state_->onDisk = std::max(state_->onDisk, count);
    state_->waiting = false;
    state_->startMs = nowMs();
}

void PacedSync::syncFolder(int folderFd, const Failed& failed) {
    if (state_ && state_->worker != nullptr) {
        const std::weak_ptr<State> weak = state_;
        const bool handed = state_->worker->submit(folderFd, core::SyncKind::Full, [weak, failed](int err) {
            const auto s = weak.lock();
            if (s && s->owner != nullptr && err != 0 && err != EINVAL && failed) failed(err);
        });
        if (handed) return;
    }
    const int err = core::SyncFile(folderFd, core::SyncKind::Full);
    if (err != 0 && err != EINVAL && failed) failed(err);
}

void PacedSync::syncFolderOf(const std::string& path, const Failed& failed) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    const std::string folder = parent.empty() ? std::string(".") : parent;
    if (state_ && state_->worker != nullptr) {
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            const std::weak_ptr<State> weak = state_;
            const bool handed = state_->worker->submit(dir, core::SyncKind::Full, [weak, failed](int err) {
                const auto s = weak.lock();
                if (s && s->owner != nullptr && err != 0 && err != EINVAL && failed) failed(err);
            });
            ::close(dir);
            if (handed) return;
        }
    }
    if (!core::modTools::SyncFolder(folder) && failed) failed(errno);
}

}  // namespace logfiles
