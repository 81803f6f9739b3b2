#pragma once
// How a file that grows by appends while it is recorded (the recovery stream, the HD record stream,
// the side files) is put on disk: about a second after an append, timed from the start of the sync
// before (so a line written while a sync runs goes with the next one, a second after that one
// began, however long the first took to come back), on the sync worker where there is one.
//
// With a worker, an append that finds no sync out hands one over at once, to run when its second
// is out; the sync covers what the file holds when it begins, and its result, back on the owner's
// thread, hands over what was appended since. So the owner never asks again, and no sync ever
// runs on its thread (the owner's asking, dueInMs and syncWhenDue, finds nothing to do but wait).
// Without one, the sync runs on the owner's thread at an append that is due, or when the owner asks
// once the second is out.
//
// The folder of a name made new is put on disk once by the same rule (syncFolderOf): on the
// worker, or here without one; a file system that cannot sync a folder (EINVAL) is no failure.
//
// Results come back only while the file they belong to is the one begun last: end() (or a new
// begin()) lets a sync still out find nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/sync_worker.h"

namespace logfiles {

class PacedSync {
  public:
    // What the sync covered (the count the file had when it began) is on disk.
    using Synced = std::function<void(std::int64_t covered)>;
    // A sync on the worker failed (errno); the owner may end() in it.
    using Failed = std::function<void(int err)>;

    explicit PacedSync(int intervalMs = 1000) : intervalMs_(intervalMs) {}
    ~PacedSync();
    PacedSync(const PacedSync&) = delete;
    PacedSync& operator=(const PacedSync&) = delete;

    // 0 or less: every append is due at once.
    void setInterval(int ms) { intervalMs_ = ms; }
    int interval() const { return intervalMs_; }

    // Syncs of fd (the owner's; the worker syncs a copy of it) from now on, of `count` already on
    // disk; null worker: they run on this thread. Results of the file before find nothing.
    void begin(int fd, core::SyncKind kind, std::int64_t count, core::SyncWorker* worker, Synced synced,
               Failed failed);
    // The file is no longer synced here: a result still out finds nothing.
    void end();
    bool begun() const { return state_ != nullptr; }

    // The file now holds count. Its sync is handed over, or (no worker) run here when due: 0, or
    // the errno of the sync that ran here and failed (synced is called for one that went).
    int appended(std::int64_t count);
    // What waits, once due: handed over, or run here (the result as for appended).
    int syncWhenDue();
    // Milliseconds until the owner should ask again (syncWhenDue): what waits is due (0: now), or
    // a sync is out on the worker (50 at least); -1 when all that was appended is on disk (as far as
    // the syncs that came back said) and none is out.
    std::int64_t dueInMs() const;
    // A sync is out on the worker.
    bool handedOver() const;
    // The count known on disk.
    std::int64_t onDisk() const;
    // The owner synced everything itself (its close): count is on disk, nothing waits.
    void syncedHere(std::int64_t count);

    // Puts the folder of path on disk (path's name is new there): on the worker, or here. failed(err)
    // (here, or with the result later) when it could not, unless the file system cannot sync a folder.
    void syncFolderOf(const std::string& path, const Failed& failed);
    // The same, of a folder whose descriptor the caller opened (it stays the caller's).
    void syncFolder(int folderFd, const Failed& failed);

  private:
    struct State;
    static std::int64_t nowMs();
    void handOver(std::int64_t delayMs);
    int runHere();
    void resultOf(std::int64_t covered, int err);

    int intervalMs_;
    std::shared_ptr<State> state_;
};

}  // namespace logfiles
