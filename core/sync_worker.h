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
// A disk may also be slow (a USB stick taking a long log at 1 MB/s) or never answer (a stick pulled
// halfway, a network disk gone). The two are told apart by progress: while a sync is out, the
// device of its file is looked at (the sectors it has written, where the system counts them; where
// it counts none, as a FUSE, network or memory file system, the bytes the work's own thread has
// moved while it writes), and a sync whose disk has shown no progress for notAnsweringAfter()
// counts as not answering. A work that shows progress is waited for however long it takes. held()
// tells the asker how long the sync in hand has been out, how long its disk has been quiet, and
// which file it is, so that the operator can be told ("slow" while it goes on, "not answering" once
// it is quiet). A thread whose sync is not answering is left to it and another thread takes the
// syncs queued behind it, so that one dead disk never holds the syncs of another folder, of the next
// push, or of a page; the left thread still brings its result back if the disk answers at last (a
// late success is never lost), then ends. The worker's end leaves such a sync to its thread (see
// ~SyncWorker), so that a disk that does not answer never holds the program's end.
//
// A sync the caller must wait for (the close of a file) goes through SyncFile:
// done directly, or, while a SyncWaitScope is alive on the calling thread, on the scope's worker
// while the scope's waiter keeps the thread's other work going (the windows drawn). Such a wait
// ends when the result is in, or when the sync's disk has been quiet for the worker's limit: the
// scope's question (if it has one) then lets the operator wait on for another limit; otherwise the
// sync is not answering (ETIMEDOUT), never failed; it goes on on its own thread.
//
// Work that writes a whole file there (the save of a log: its temporary file created, written,
// synced and renamed over its target) goes through RunOnDisk in the same way: it runs on the
// scope's worker, counts as out on the disk of the file it names, and is waited for under the same
// rule. Work left to a disk that does not answer owns everything it touches (copies of its bytes and
// names), so it may end whenever the disk answers; its result is then simply not waited for.
#include <atomic>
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
#include <string_view>
#include <thread>
#include <vector>

namespace core {

enum class SyncKind {
    Data,  // fdatasync: the data and what is needed to read it back
    Full,  // fsync: also every other attribute (a folder's entries)
};

// Syncs fd now on the calling thread (an interrupted call is repeated): 0, or the errno.
int syncDescriptor(int fd, SyncKind kind);

class SyncWaitScope;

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
    // whose disk has been quiet for leaveAfter() (one already left: at once) is left to its thread,
    // which ends by itself once the system gives it back (its result, and those of the syncs queued
    // behind it, never come; their descriptors are closed).
    ~SyncWorker();
    SyncWorker(const SyncWorker&) = delete;
    SyncWorker& operator=(const SyncWorker&) = delete;

    // Hands fd over, to be synced once delayMs have passed; done(err) runs in the asker's deliver().
    // starting, if given, runs on the worker just before the sync (it may touch nothing
    // but atomics: it notes how much the sync covers). False (errno set, done never called) when
    // the descriptor cannot be duplicated.
    bool submit(int fd, SyncKind kind, Done done, std::int64_t delayMs = 0, std::function<void()> starting = {});
    // Runs work on the worker's thread behind what is queued (the removal of a temporary file of a
    // disk that may not answer): nothing is told of it.
    void post(std::function<void()> work);
    // Wakes the asking thread as a result does (its waker), from any thread: a wait through a
    // SyncWaitScope on this worker looks at its test again at once.
    void wakeAsker();
    // Runs the results that have arrived, on the calling thread (the one that handed them over); how
    // many ran.
    std::size_t deliver();
    // Syncs handed over and not yet done.
    std::size_t pending() const;
    void setSyncFunction(SyncFunction sync);

    // The sync out on the worker now, when it has been out for at least `after`: the file it puts
    // on disk (as the system names it; "" where it cannot) and how long it has been out.
    // Of the syncs out now (more than one where a thread was left to a disk that does not answer),
    // the one out longest.
    struct Held {
        std::string path;
        std::chrono::milliseconds heldFor{0};   // out for
        std::chrono::milliseconds quietFor{0};  // since its disk last showed progress (or since it began)
        // Whether its disk's progress can be seen at all: where it cannot, a long wait is only a
        // wait (the disk may be slow), never known as a disk that does not answer.
        bool progressKnown = true;
    };
    std::optional<Held> held(std::chrono::milliseconds after = std::chrono::milliseconds(0)) const;
    // The sync out now whose disk has been quiet for at least `quiet` (the quietest).
    std::optional<Held> notAnswering(std::chrono::milliseconds quiet) const;
    // How long the end waits for a sync that has not returned before it leaves it (3 s).
    void setLeaveAfter(std::chrono::milliseconds wait);
    // How long a sync's disk may show no progress before it counts as not answering (5 s): a waited
    // sync stops being waited for, and its thread is left to it.
    void setNotAnsweringAfter(std::chrono::milliseconds quiet);
    std::chrono::milliseconds notAnsweringAfter() const;
    // How far the disk that holds a device has got: a figure that grows while it takes data, or
    // nothing where it cannot be known (tests give one; null: never known). The default reads the
    // device's written sectors from the system's block device statistics; a sync function of the
    // caller's own (setSyncFunction) has none until one is given after it.
    using ProgressFunction = std::function<std::optional<std::uint64_t>(std::uint64_t device)>;
    void setProgressFunction(ProgressFunction progress);
    static std::optional<std::uint64_t> deviceProgress(std::uint64_t device);
    // The counters the system keeps of the block device that holds a file system (`device`, its
    // st_dev), as one line of /sys/dev/block/<major>:<minor>/stat; where st_dev is no block device
    // (btrfs, ...), the device the mount table names as the file system's source; nothing where
    // there is none (FUSE, a network disk, tmpfs, overlay).
    using DeviceStatsFunction = std::function<std::optional<std::string>(std::uint64_t device)>;
    static std::optional<std::string> systemDeviceStats(std::uint64_t device);
    // Progress read from a device's counters: the sectors it has written. A flush (counted as a write
    // with no sectors, one for each fdatasync) moves nothing and is no progress.
    static ProgressFunction progressOf(DeviceStatsFunction stats);
    static std::optional<std::uint64_t> sectorsWritten(std::string_view stats);
    // The block device (its st_rdev) that the mount table (/proc/self/mountinfo text) names as the
    // source of the file system whose st_dev is `device`; deviceOf gives a source's st_rdev when it is
    // a block device.
    static std::optional<std::uint64_t> blockDeviceOfMount(
        std::uint64_t device, std::string_view mountInfo,
        const std::function<std::optional<std::uint64_t>(const std::string& source)>& deviceOf);
    // Where the device shows no counters (a FUSE, network or memory file system), the progress of a
    // work that writes files (RunOnDisk) is its own thread's: the bytes it has moved through the
    // system's read and write calls, as the system counts them for that thread (the rchar and wchar
    // of /proc/self/task/<thread>/io). While that work syncs, its thread moves nothing, and its
    // disk's progress is not known. A plain sync (SyncFile) has no such measure. The default reads
    // the system's figures; a sync function of the caller's own (setSyncFunction) has none until
    // one is given after it (tests give one; null: never known).
    using ThreadStatsFunction = std::function<std::optional<std::string>(std::int64_t thread)>;
    void setThreadStatsFunction(ThreadStatsFunction stats);
    static std::optional<std::string> systemThreadStats(std::int64_t thread);
    // The bytes a thread has read and written, from the text of its io statistics.
    static std::optional<std::uint64_t> bytesMoved(std::string_view ioStats);
    // The calling thread's id as the system numbers it (the one systemThreadStats takes).
    static std::int64_t currentThread();
    // Threads left to syncs that have not returned (and not yet ended).
    std::size_t leftThreads() const;
    // The syncs out now are no longer told by held() and notAnswering() (a new push starts: a disk
    // an earlier push lost is not this one's); their results still come. The one the taking thread
    // runs is left to it first, so that what is handed over from now on never waits behind it.
    void forgetLeft();

    // Waits on the calling thread for a hand-over made by submit: one that SyncFile makes.
    struct Ticket;

  private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        int fd;  // -1: work only
        SyncKind kind;
        Done done;
        Clock::time_point due;
        std::function<void()> starting;
        std::function<void()> work;
        std::shared_ptr<Ticket> ticket;
        std::function<int()> diskWork;  // RunOnDisk's: its result is the ticket's
        std::string diskPath;          // the file diskWork writes
    };
    // One thread and the sync it runs now.
    struct Runner {
        bool running = false;
        bool left = false;  // left to a sync that does not answer: it ends after it
        bool forgotten = false;  // left, and no longer told
        Clock::time_point since{};
        Clock::time_point lastProgress{};
        std::optional<std::uint64_t> lastFigure;
        std::uint64_t device = 0;
        bool deviceKnown = false;
        // A work's own thread, whose bytes tell its progress where the device shows none.
        bool ownBytes = false;
        std::int64_t thread = 0;
        std::optional<std::uint64_t> lastBytes;
        bool bytesShown = false;           // the last look read them, outside a sync
        std::atomic<bool> syncing{false};  // the work is in a sync: its bytes tell nothing
        std::string path;
        std::shared_ptr<Ticket> ticket;
    };
    // Everything the threads use, shared with them: a thread left to a sync that never returns
    // outlives the worker.
    struct State : std::enable_shared_from_this<State> {
        Waker waker;
        bool woken = false;  // the asker has been woken for the results queued and not yet delivered
        SyncFunction sync;
        ProgressFunction progress;
        ThreadStatsFunction threadStats;
        mutable std::mutex mutex;
        std::condition_variable wake;
        std::deque<Job> jobs;
        std::deque<std::function<void()>> results;
        std::size_t pending = 0;
        bool stopping = false;
        bool gone = false;  // the worker is gone: nothing more is run, posted or kept
        std::shared_ptr<Runner> active;  // the thread that takes the queue
        std::vector<std::shared_ptr<Runner>> runners;  // every thread not yet ended
        std::chrono::milliseconds leaveAfter{3000};
        std::chrono::milliseconds notAnsweringAfter{5000};
    };
    static void run(const std::shared_ptr<State>& state, const std::shared_ptr<Runner>& me);
    // Under the lock: looks at the disks of the syncs out (their progress), leaves the taking
    // thread when its disk does not answer and starts another one where syncs wait.
    static void look(State& s, std::unique_lock<std::mutex>& lock);
    // Under the lock: leaves the taking thread to the sync it runs and starts another one (unless
    // too many are left already).
    static void leaveTaker(State& s);
    // Threads left to disks that do not answer.
    static std::size_t leftCount(const State& s);
    static Held heldOf(const Runner& r, Clock::time_point now);
    static void startRunner(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;  // the first taking thread

    // Waits with the scope's waiter until the ticket is done or its disk has been quiet for the
    // limit: the ticket's result, or ETIMEDOUT. Where the scope has a question, it is asked at the
    // limit, and the wait goes on for another limit when the operator says so.
    static int waitFor(SyncWaitScope& scope, const std::shared_ptr<Ticket>& ticket, const std::string& folder);
    // A thread left to a disk that does not answer holds a file of `folder`, its disk quiet for the
    // limit: that disk is not asked again (ETIMEDOUT, noted as SyncFile notes it).
    bool folderNotAnswering(const std::string& folder);

    friend int SyncFile(int fd, SyncKind kind);
    friend int RunOnDisk(const std::string& path, std::function<int()> work);
    friend class SyncWaitScope;
};

class Prompter;

// What the operator is asked, on the waiting thread, when a work or sync waited for has shown no
// progress for the limit (or its disk shows none at all and it has waited that long): true to wait
// for it on (another limit), false to stop waiting (ETIMEDOUT then; the work goes on on its own
// thread). The folder is that of the file the work writes.
using DiskWaitQuestion = std::function<bool(const SyncWorker::Held& held, const std::string& folder)>;
// The question's text: what waits, in which folder, since when, and the choice.
std::string DiskWaitQuestionText(const SyncWorker::Held& held, const std::string& folder);
// The question asked with a Yes/No box of `prompter` (Yes: wait on).
DiskWaitQuestion AskToWaitFor(Prompter& prompter);

// While alive on a thread, SyncFile on that thread hands its sync to `worker` and calls `wait`
// with a test that turns true once the result is in, or once the sync's disk has been quiet for the
// worker's limit; the waiter returns then (it keeps the thread's events going meanwhile, and must
// look at the test again now and then even when no event comes). Scopes nest; the innermost holds.
class SyncWaitScope {
  public:
    using Waiter = std::function<void(const std::function<bool()>& done)>;
    // With a question, a wait that reaches the limit asks it and waits on when told to; without
    // one it ends there (ETIMEDOUT).
    SyncWaitScope(SyncWorker& worker, Waiter wait, DiskWaitQuestion ask = {});
    ~SyncWaitScope();
    SyncWaitScope(const SyncWaitScope&) = delete;
    SyncWaitScope& operator=(const SyncWaitScope&) = delete;
    // The scope active on the calling thread (null: none).
    static SyncWaitScope* current();
    SyncWorker& worker() { return worker_; }
    // Waits with the scope's waiter until done() holds (the waiter must look at it now and then even
    // when no event comes); false, without waiting, where the scope has no waiter.
    bool wait(const std::function<bool()>& done) const;
    // Whether the scope has a waiter (wait() keeps the thread's events going).
    bool waits() const { return static_cast<bool>(wait_); }
    // Asks the scope's question (false where it has none).
    bool askToWait(const SyncWorker::Held& held, const std::string& folder) const {
        return ask_ && ask_(held, folder);
    }

  private:
    friend int SyncFile(int fd, SyncKind kind);
    friend int RunOnDisk(const std::string& path, std::function<int()> work);
    friend std::thread::id RunOffThread(const std::function<void()>& work);
    friend class SyncWorker;
    SyncWorker& worker_;
    Waiter wait_;
    DiskWaitQuestion ask_;
    SyncWaitScope* outer_;
};

// Puts fd on disk and returns when it is there: 0, or the errno; ETIMEDOUT when its disk did not
// answer within the worker's limit (the sync goes on on its own thread; lastNotAnswering() names it).
int SyncFile(int fd, SyncKind kind);
// Runs work (it writes, syncs and renames files beside `path`, and returns 0 or an errno) and returns
// its result. While a SyncWaitScope is alive on the calling thread, work runs on the scope's worker
// (its syncs through SyncFile use the worker's sync function there) and is waited for as SyncFile
// waits for a sync: until it returns, or until the disk of `path` has shown no progress for the
// worker's limit, when ETIMEDOUT comes back at once (lastNotAnswering() names it) and work goes on on
// its own thread; it must then touch nothing but what it owns. Where a sync of the folder of `path`
// was already left to its disk and that disk has been quiet for the limit, work is not waited for at
// all: ETIMEDOUT at once, work on a thread of its own. Without a scope it runs here.
int RunOnDisk(const std::string& path, std::function<int()> work);
// The sync the last SyncFile on this thread stopped waiting for, its disk not answering.
std::optional<SyncWorker::Held> lastNotAnswering();
// The folder whose disk did not answer when the last SyncFile or RunOnDisk on this thread for work in
// `folder` came back ETIMEDOUT: `folder` itself, or, where that work was never begun (as many
// threads are left to disks that do not answer as may be, and the one that would take it is held
// by another disk), the folder of that other disk.
std::string NotAnsweringFolder(const std::string& folder);
// The same for the work `held` that did not answer.
std::string NotAnsweringFolderOf(const SyncWorker::Held& held, const std::string& folder);
// Why work in `folder` did not end, after ETIMEDOUT from SyncFile or RunOnDisk on this thread: "the
// disk of the folder <folder> is not answering", naming the disk that did not answer where it is
// another folder's (NotAnsweringFolder).
std::string DiskNotAnsweringText(const std::string& folder);
// How many SyncFile calls on this thread have stopped waiting so far (a caller compares the count
// before and after a save made of many files to learn whether a disk did not answer).
std::uint64_t notAnsweringCount();
// Runs work (a long pass over memory that nobody changes meanwhile, such as building a log's bytes:
// no disk, no window) and returns once it has ended, with the id of the thread it ran on. While a
// SyncWaitScope with a waiter is alive on the calling thread, work runs on a thread of its own while
// the scope's waiter keeps this thread's events going (the windows drawn); its end wakes the waiter
// at once through the scope's worker. Without such a scope (or where no thread can be started) it
// runs here. What work throws is thrown again here.
std::thread::id RunOffThread(const std::function<void()>& work);
// Runs work (closing or removing a file of a disk that does not answer) on a thread of its own that
// nobody waits for.
void LeaveToThread(std::function<void()> work);

// Whether path is a folder, looked up on a thread of its own: false when it is not, or when its disk
// has not answered within `limit` (the look is then left to its thread, and nobody waits for it).
bool IsFolderWithin(const std::string& path, std::chrono::milliseconds limit);
// Work handed to a disk's thread and not yet back, in the whole process: syncs, saves and removals
// of the sync workers, the queues of the file writers, the work left to threads of its own. The
// program's end does not wait for it (EndProcess).
std::size_t diskWorkOut();
// While alive: one work out on a disk (taken as soon as it is made, given back when it goes).
class DiskWorkMark {
  public:
    DiskWorkMark();
    ~DiskWorkMark();
    DiskWorkMark(const DiskWorkMark&) = delete;
    DiskWorkMark& operator=(const DiskWorkMark&) = delete;
};
namespace detail {
void diskWorkBegins();
void diskWorkEnds();
}  // namespace detail

}  // namespace core
