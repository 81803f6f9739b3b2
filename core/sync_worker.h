#pragma once
// Puts files on disk (fsync, fdatasync) on a thread of its own, so that the thread that draws the
// windows never stands still while a slow disk (a USB stick, a busy disk) takes what was written.
//
// The caller hands over a descriptor and later gets the result back on its own thread: the worker
// queues each result under its own lock and calls the waker, which carries nothing (the window
// thread's wake-up posts an empty event there); the asking thread then runs deliver(), which takes
// the results from the queue under that lock and runs them. So everything a result holds passes
// from the worker to the asker through the one lock, which ThreadSanitizer sees. The descriptor
// is duplicated at the hand-over, so the caller may close or rename its file at once: the sync
// still covers everything written before the hand-over. A hand-over may name a delay: the sync
// runs once it has passed (a file written line by line is put on disk about a second after a
// line, whether or not another line follows). Nothing on the worker touches anything but the
// duplicated descriptor.
//
// A disk may also never answer (a USB stick pulled halfway, a network disk gone): its sync does not
// return. held() tells the asker how long the sync in hand has been out and which file it is, so
// that the operator can be told; the worker's end leaves such a sync to its thread (see
// ~SyncWorker), so that a disk that does not answer never holds the program's end.
//
// A sync the caller must wait for (the close of a file, the save of a log) goes through SyncFile:
// done directly, or, while a SyncWaitScope is alive on the calling thread, on the scope's worker
// while the scope's waiter keeps the thread's other work going (the windows drawn).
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
#include <thread>

namespace core {

enum class SyncKind {
    Data,  // fdatasync: the data and what is needed to read it back
    Full,  // fsync: also every other attribute (a folder's entries)
};

// Syncs fd now on the calling thread (an interrupted call is repeated): 0, or the errno.
int syncDescriptor(int fd, SyncKind kind);

class SyncWorker {
  public:
    // Tells the asking thread that results wait for deliver(). Called on the worker's thread, with
    // the worker's lock held (so never after the worker is gone): it must only wake that thread.
    using Waker = std::function<void()>;
    // What puts a descriptor on disk: 0 or an errno (tests give one that waits).
    using SyncFunction = std::function<int(int fd, SyncKind kind)>;
    // The result of one hand-over: 0 or the errno of the failed sync.
    using Done = std::function<void(int err)>;

    explicit SyncWorker(Waker wake = {});
    // Finishes every sync handed over (at once, without their delays), then ends the thread. A sync
    // that has been out for leaveAfter() and has not returned is left to the thread, which ends by
    // itself once the system gives it back (its result, and those of the syncs queued behind it,
    // never come; their descriptors are closed).
    ~SyncWorker();
    SyncWorker(const SyncWorker&) = delete;
    SyncWorker& operator=(const SyncWorker&) = delete;

    // Hands fd over, to be synced once delayMs have passed; done(err) runs in the asker's deliver().
    // starting, if given, runs on the worker just before the sync (it may touch nothing
    // but atomics: it notes how much the sync covers). False (errno set, done never called) when
    // the descriptor cannot be duplicated.
    bool submit(int fd, SyncKind kind, Done done, std::int64_t delayMs = 0, std::function<void()> starting = {});
    // Runs the results that have arrived, on the calling thread (the one that handed them over); how
    // many ran.
    std::size_t deliver();
    // Syncs handed over and not yet done.
    std::size_t pending() const;
    void setSyncFunction(SyncFunction sync);

    // The sync out on the worker now, when it has been out for at least `after`: the file it puts
    // on disk (as the system names it; "" where it cannot) and how long it has been out.
    struct Held {
        std::string path;
        std::chrono::milliseconds heldFor{0};
    };
    std::optional<Held> held(std::chrono::milliseconds after = std::chrono::milliseconds(0)) const;
    // How long the end waits for a sync that has not returned before it leaves it (3 s).
    void setLeaveAfter(std::chrono::milliseconds wait);

  private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        int fd;
        SyncKind kind;
        Done done;
        Clock::time_point due;
        std::function<void()> starting;
    };
    // Everything the thread uses, shared with it: a thread left to a sync that never returns
    // outlives the worker.
    struct State {
        Waker waker;
        bool woken = false;  // the asker has been woken for the results queued and not yet delivered
        SyncFunction sync;
        mutable std::mutex mutex;
        std::condition_variable wake;
        std::deque<Job> jobs;
        std::deque<std::function<void()>> results;
        std::size_t pending = 0;
        bool stopping = false;
        bool left = false;  // the worker is gone: nothing more is run, posted or kept
        // The sync out now: since when, and its file.
        bool running = false;
        Clock::time_point runningSince{};
        std::string runningPath;
        std::chrono::milliseconds leaveAfter{3000};
    };
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

// While alive on a thread, SyncFile on that thread hands its sync to `worker` and calls `wait`
// with a test that turns true once the result is in; the waiter returns then (it keeps the
// thread's events going meanwhile). Scopes nest; the innermost holds.
class SyncWaitScope {
  public:
    using Waiter = std::function<void(const std::function<bool()>& done)>;
    SyncWaitScope(SyncWorker& worker, Waiter wait);
    ~SyncWaitScope();
    SyncWaitScope(const SyncWaitScope&) = delete;
    SyncWaitScope& operator=(const SyncWaitScope&) = delete;

  private:
    friend int SyncFile(int fd, SyncKind kind);
    SyncWorker& worker_;
    Waiter wait_;
    SyncWaitScope* outer_;
};

// Puts fd on disk and returns when it is there: 0, or the errno.
int SyncFile(int fd, SyncKind kind);

}  // namespace core
