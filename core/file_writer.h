#pragma once
// Writes the files of one push (its recovery stream, its side files' lines) on a thread of its own,
// in the order they were handed over, so that the thread that draws the windows never stands
// still while a slow disk takes a write, or a disk that does not answer holds one for good.
//
// The caller hands over work that owns everything it touches (the bytes to write, the file's
// state, its descriptor): nothing the caller still uses. The work runs on the writer's thread after
// everything handed over before it; its result (0 or an errno) comes back on the caller's thread:
// the writer queues the result under its own lock and calls the waker, which carries nothing; the
// caller then runs deliver(), which takes the results under that lock and runs them. So whatever a
// result holds passes between the threads through the one lock, which ThreadSanitizer sees.
//
// One writer keeps one order: a write that does not come back holds everything behind it (in
// memory, for the push keeps its points anyway) until the disk answers; a push gets a fresh writer,
// so a later push is never queued behind a disk an earlier one lost. While a work runs, the device
// of its file is looked at (the sectors it has written, as SyncWorker does): held() says how long
// it has been out and how long its disk has been quiet, so that the operator can be told "slow"
// while the disk shows progress and "not answering" once it has been quiet for the limit. A late
// result is never dropped while the writer's asker is there.
//
// The writer's end waits for nothing: what is still queued is written by its thread, which ends
// once the system gives the last call back; its results are told to nobody.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/sync_worker.h"

namespace core {

class FileWriter {
  public:
    using Waker = std::function<void()>;
    using Held = SyncWorker::Held;
    // What a work puts a descriptor on disk with (the writer's sync function): 0 or an errno.
    using Sync = std::function<int(int fd, SyncKind kind)>;
    // A work on the writer's thread: 0 or an errno.
    using Work = std::function<int(const Sync& sync)>;
    // Its result, on the asker's thread (in deliver()).
    using Done = std::function<void(int err)>;

    explicit FileWriter(Waker wake = {});
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Hands work over, behind everything handed over before; path names the file it goes to (its
    // disk is watched while it runs, and named when it does not answer). done(err) runs in deliver().
    void submit(std::string path, Work work, Done done = {});
    // Runs the results that have arrived, on the calling thread; how many ran.
    std::size_t deliver();
    // Works handed over and not yet done.
    std::size_t pending() const;
    // From now on no result is told and the waker is not called (the asker goes); the works still
    // run.
    void retire();

    // Waits until everything handed over so far is done: 0, or ETIMEDOUT once the disk of the work
    // out has shown no progress for notAnsweringAfter() (that work goes on; its result still comes).
    // Where a SyncWaitScope is alive on the calling thread, its waiter waits (the windows drawn), and
    // its question, if it has one, is asked at the limit (the wait goes on when the operator says
    // so); elsewhere the calling thread sleeps.
    int waitIdle();
    // The work out now, when it has been out for at least `after`.
    std::optional<Held> held(std::chrono::milliseconds after = std::chrono::milliseconds(0)) const;
    // The work out now when its disk has been quiet for at least `quiet`.
    std::optional<Held> notAnswering(std::chrono::milliseconds quiet) const;

    void setNotAnsweringAfter(std::chrono::milliseconds quiet);
    std::chrono::milliseconds notAnsweringAfter() const;
    // What puts a descriptor on disk for the works (tests give one that waits); null: syncDescriptor.
    void setSyncFunction(Sync sync);
    // How far a device has got (SyncWorker::deviceProgress by default; null: never known).
    void setProgressFunction(SyncWorker::ProgressFunction progress);
    // Where the device shows no counters, a work's progress is the bytes its thread has moved
    // (SyncWorker::systemThreadStats by default, outside the work's syncs; a sync function of the
    // caller's own has none until one is given after it; null: never known).
    void setThreadStatsFunction(SyncWorker::ThreadStatsFunction stats);
    // A writer of its own for files of another disk, with this one's limit, sync and progress
    // functions (and no waker: its results come with its waitIdle and deliver).
    std::shared_ptr<FileWriter> sibling() const;

  private:
    struct State;
    static void run(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state_;
};

}  // namespace core
