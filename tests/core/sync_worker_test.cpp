// The sync worker: what it is handed is put on disk on its own thread, also when the file is closed
// or renamed meanwhile; results come back to the thread that asked; a sync that must be waited for
// keeps the waiting thread's other work going.
#include "core/sync_worker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ini_file.h"
#include "support/held_io.h"
#include "support/temp_dir.h"

namespace {

using core::SyncKind;
using core::SyncWorker;

// Runs deliver() until test() holds (a bound no loaded machine reaches: it only ends a broken test).
template <class Test>
bool deliverUntil(SyncWorker& worker, Test test) {
    for (int i = 0; i < 120000 && !test(); ++i) {
        worker.deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return test();
}

ino_t inodeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

// A disk whose syncs the test holds. A dead one shows no progress; a slow one shows progress each
// time it is looked at (also before its sync has reached it: however long a busy machine takes to
// get there, only a held dead disk is quiet). What the worker's threads touch is shared with them,
// so that a thread left to a held sync may come back after the test; the disk is let go when the
// test's object goes, on every path out.
struct TestDisk {
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        std::atomic<bool> slow{false};
        std::atomic<int> waiting{0};
        std::atomic<std::uint64_t> ticks{0};
        std::vector<std::thread::id> threads;  // the thread of each sync, in order
        int sync(int, SyncKind) {
            std::unique_lock lock(m);
            threads.push_back(std::this_thread::get_id());
            ++waiting;
            cv.wait(lock, [&] { return open; });
            --waiting;
            return 0;
        }
        void release() {
            {
                std::lock_guard lock(m);
                open = true;
            }
            cv.notify_all();
        }
        std::size_t syncs() {
            std::lock_guard lock(m);
            return threads.size();
        }
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    TestDisk() = default;
    ~TestDisk() { state->release(); }
    TestDisk(const TestDisk&) = delete;
    TestDisk& operator=(const TestDisk&) = delete;
    State* operator->() const { return state.get(); }
    // The disk's sync, for a sync function of the test's own (it keeps the disk's state).
    std::function<int(int, SyncKind)> syncFunction() const {
        return [s = state](int fd, SyncKind kind) { return s->sync(fd, kind); };
    }
    void attach(SyncWorker& worker) const {
        worker.setSyncFunction(syncFunction());
        worker.setProgressFunction([s = state](std::uint64_t) -> std::optional<std::uint64_t> {
            if (s->slow) ++s->ticks;
            return s->ticks.load();
        });
    }
    // Waits until the threads left to the disk are out of it.
    void waitOut() const {
        for (int i = 0; i < 120000 && state->waiting > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(state->m);
    }
};


// A file closed and renamed while its sync waits is synced all the same (the worker holds its own
// descriptor of it); a failed sync comes back with its errno; results come back only through
// deliver(), on the asking thread.
TEST(SyncWorker, ASyncOutlivesTheCloseAndRenameOfItsFileAndBringsItsResultBack) {
    testsupport::TempDir dir;
    const std::string path = dir.file("LINES.txt");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "a\r\n", 3), 3);
    const ino_t inode = inodeOf(fd);

    std::vector<ino_t> synced;
    std::vector<SyncKind> kinds;
    std::atomic<int> calls{0};
    SyncWorker worker;
    TestDisk disk;  // goes before the worker: on every path out, the worker's end finds it open
    worker.setSyncFunction([&, held = disk.syncFunction()](int f, SyncKind kind) {
        held(f, kind);
        synced.push_back(inodeOf(f));
        kinds.push_back(kind);
        return ++calls == 2 ? EIO : 0;
    });
    const std::thread::id asker = std::this_thread::get_id();
    std::vector<int> results;
    auto done = [&](int err) {
        EXPECT_EQ(std::this_thread::get_id(), asker);
        results.push_back(err);
    };
    ASSERT_TRUE(worker.submit(fd, SyncKind::Data, done));
    ASSERT_TRUE(worker.submit(fd, SyncKind::Full, done));
    ::close(fd);
    ASSERT_EQ(std::rename(path.c_str(), dir.file("MOVED.txt").c_str()), 0);
    EXPECT_EQ(worker.pending(), 2u);
    disk->release();
    ASSERT_TRUE(deliverUntil(worker, [&] { return results.size() == 2; }));
    EXPECT_EQ(results, (std::vector<int>{0, EIO}));
    EXPECT_EQ(synced, (std::vector<ino_t>{inode, inode}));
    EXPECT_EQ(kinds, (std::vector<SyncKind>{SyncKind::Data, SyncKind::Full}));
    EXPECT_EQ(worker.pending(), 0u);
    // A descriptor that is not open is refused at the hand-over.
    EXPECT_FALSE(worker.submit(fd, SyncKind::Data, done));
    EXPECT_EQ(errno, EBADF);
}

// Results wait in the worker's own queue: the waker, called on the worker's thread, carries nothing
// and is called once for the results that queue up before the asker takes them; they run only in
// the asker's deliver(). Once the worker is gone the waker is never called again.
TEST(SyncWorker, ResultsWaitInTheWorkersQueueAndTheAskerIsWokenOnceForThem) {
    testsupport::TempDir dir;
    const int fd = ::open(dir.file("W.txt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::atomic<int> wakes{0};
    std::atomic<bool> wokenOnWorker{true};
    const std::thread::id asker = std::this_thread::get_id();
    std::vector<int> results;
    {
        SyncWorker worker([&] {
            ++wakes;
            if (std::this_thread::get_id() == asker) wokenOnWorker = false;
        });
        std::atomic<int> synced{0};
        worker.setSyncFunction([&](int, SyncKind) {
            ++synced;
            return 0;
        });
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(worker.submit(fd, SyncKind::Data, [&, i](int) { results.push_back(i); }));
        for (int i = 0; i < 10000 && worker.pending() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(worker.pending(), 0u);
        EXPECT_TRUE(results.empty());  // nothing ran on the worker's thread
        EXPECT_EQ(wakes.load(), 1);
        EXPECT_EQ(worker.deliver(), 3u);
        EXPECT_EQ(results, (std::vector<int>{0, 1, 2}));
        // A result after the delivery wakes the asker again.
        ASSERT_TRUE(worker.submit(fd, SyncKind::Data, [&](int) { results.push_back(3); }));
        ASSERT_TRUE(deliverUntil(worker, [&] { return results.size() == 4; }));
        EXPECT_EQ(wakes.load(), 2);
        // The worker ends with a sync still to do: it is done, but nobody is woken for it.
        ASSERT_TRUE(worker.submit(fd, SyncKind::Data, [&](int) { results.push_back(4); }, 60000));
    }
    EXPECT_EQ(wakes.load(), 2);
    EXPECT_TRUE(wokenOnWorker.load());
    EXPECT_EQ(results.size(), 4u);
    ::close(fd);
}

// A hand-over with a delay waits for it; one without goes first. The worker's end does what is
// still waiting at once.
TEST(SyncWorker, ADelayedSyncRunsAfterItsDelayAndTheEndRunsWhatWaits) {
    testsupport::TempDir dir;
    const int fd = ::open(dir.file("A.txt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::vector<std::string> order;
    std::vector<std::string> ran;
    {
        SyncWorker worker;
        worker.setSyncFunction([&](int, SyncKind) { return 0; });
        const auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration late{};
        ASSERT_TRUE(worker.submit(fd, SyncKind::Data, [&](int) {
            late = std::chrono::steady_clock::now() - start;
            order.push_back("delayed");
        }, 300));
        ASSERT_TRUE(worker.submit(fd, SyncKind::Data, [&](int) { order.push_back("now"); }));
        // Handed over before the first was due (a busy machine may have taken longer than its delay).
        const bool beforeDue = std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300);
        ASSERT_TRUE(deliverUntil(worker, [&] { return order.size() == 2; }));
        if (beforeDue) {
            EXPECT_EQ(order, (std::vector<std::string>{"now", "delayed"}));
        }
        EXPECT_GE(late, std::chrono::milliseconds(300));
        ASSERT_TRUE(worker.submit(fd, SyncKind::Data, [&](int) { ran.push_back("left"); }, 60000));
    }
    ::close(fd);
    EXPECT_TRUE(ran.empty());  // never delivered: its asker let the worker go
}

// A sync that must be waited for, under a wait scope, runs on the worker while the waiting thread
// goes on with its other work; outside a scope it runs on the caller's thread.
TEST(SyncWorker, AWaitedSyncLetsTheWaitingThreadWorkWhileTheDiskHoldsIt) {
    testsupport::TempDir dir;
    const int fd = ::open(dir.file("B.txt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const auto syncing = std::make_shared<std::atomic<bool>>(false);
    SyncWorker worker;
    worker.setNotAnsweringAfter(std::chrono::hours(1));  // the disk is let go by the test, never given up
    TestDisk disk;  // goes before the worker: on every path out, the worker's end finds it open
    worker.setSyncFunction([syncing, held = disk.syncFunction()](int fd, SyncKind kind) {
        *syncing = true;
        held(fd, kind);
        return EIO;
    });
    int workDone = 0;
    bool released = false;
    {
        core::SyncWaitScope scope(worker, [&](const std::function<bool()>& done) {
            while (!done()) {
                worker.deliver();
                if (*syncing) ++workDone;  // the thread's own work, while the disk holds the sync
                if (workDone == 20 && !released) {
                    released = true;
                    disk->release();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        EXPECT_EQ(core::SyncFile(fd, SyncKind::Full), EIO);
    }
    EXPECT_GE(workDone, 20);
    // No scope: the caller's own thread syncs, the worker is not asked.
    EXPECT_EQ(core::SyncFile(fd, SyncKind::Data), 0);
    EXPECT_EQ(worker.pending(), 0u);
    ::close(fd);
}

}  // namespace

namespace {

// A sync that does not return (a disk that never answers) is told with its file while it is out,
// and the worker's end leaves it, and the syncs queued behind it, to the thread instead of waiting
// for good; the thread ends by itself once the system gives the sync back, telling nobody.
TEST(SyncWorker, ASyncThatNeverReturnsIsToldAndDoesNotHoldTheEnd) {
    testsupport::TempDir dir;
    const std::string path = dir.file("STUCK.txt");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::promise<void> release;
    std::shared_future<void> disk = release.get_future().share();
    auto returned = std::make_shared<std::atomic<bool>>(false);
    auto told = std::make_shared<std::atomic<int>>(0);
    auto worker = std::make_unique<SyncWorker>();
    worker->setLeaveAfter(std::chrono::milliseconds(50));
    worker->setSyncFunction([disk, returned](int, SyncKind) {
        disk.wait();
        *returned = true;
        return 0;
    });
    EXPECT_FALSE(worker->held());
    ASSERT_TRUE(worker->submit(fd, SyncKind::Data, [told](int) { ++*told; }));
    ASSERT_TRUE(worker->submit(fd, SyncKind::Full, [told](int) { ++*told; }));  // queued behind it
    ::close(fd);
    for (int i = 0; i < 10000 && !worker->held(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto held = worker->held();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->path, std::filesystem::canonical(path).string());
    EXPECT_FALSE(worker->held(std::chrono::hours(1)));

    auto end = std::async(std::launch::async, [&worker] { worker.reset(); });
    const bool ended = end.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    release.set_value();
    end.wait();
    EXPECT_TRUE(ended);
    for (int i = 0; i < 10000 && !*returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(*returned);
    EXPECT_EQ(*told, 0);
}

}  // namespace

namespace {

// A waiter that looks at its test every millisecond, delivering results meanwhile; it counts its
// looks, and releases the disk once it has looked `releaseAfter` times past the point at which
// `ready` turned true.
struct CountingWaiter {
    SyncWorker& worker;
    TestDisk& disk;
    std::function<bool()> ready;
    int looksWhileReady = 0;
    int releaseAfter = -1;
    void operator()(const std::function<bool()>& done) {
        while (!done()) {
            worker.deliver();
            if (ready && ready() && ++looksWhileReady == releaseAfter) disk->release();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// Each dead folder keeps a thread of its own; at the bound of threads left to dead disks, work for
// any folder (a healthy one too) is told as not answering at once, while the dead disks still hold
// what they were given, never queued for good behind the last of them. Once they answer, every
// work handed over ends.
TEST(SyncWorker, AtTheBoundOfThreadsLeftToDeadDisksNewWorkIsNotAnsweringNotQueuedForGood) {
    testsupport::TempDir dir;
    TestDisk disk;
    SyncWorker worker;
    worker.setSyncFunction([sync = disk.syncFunction()](int fd, SyncKind kind) {
        const auto file = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd));
        return file.parent_path().filename().string().starts_with("dead") ? sync(fd, kind) : 0;
    });
    worker.setProgressFunction([](std::uint64_t) -> std::optional<std::uint64_t> { return 7; });
    worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
    CountingWaiter waiter{worker, disk, {}};
    // Shared with the works: a work left to a dead disk ends whenever it answers.
    const auto ended = std::make_shared<std::atomic<int>>(0);
    const auto syncedFile = [ended](std::string path) {
        return [path, ended] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) return errno;
            const int err = core::SyncFile(fd, SyncKind::Full);
            ::close(fd);
            ++*ended;
            return err;
        };
    };
    constexpr int kDead = 65;
    for (int i = 0; i < kDead; ++i) {
        const std::string folder = dir.file("dead" + std::to_string(i));
        std::filesystem::create_directories(folder);
        core::SyncWaitScope scope(worker, std::ref(waiter));
        EXPECT_EQ(core::RunOnDisk(folder + "/x.part", syncedFile(folder + "/x.part")), ETIMEDOUT) << i;
        EXPECT_EQ(core::NotAnsweringFolder(folder + "/"), folder + "/") << i;
    }
    ASSERT_TRUE(deliverUntil(worker, [&] { return disk->waiting.load() == kDead; }));
    // Were the healthy folder's work queued behind the last dead disk for good, nothing would end
    // the wait: the disks then answer after a long while, and the checks below tell.
    std::promise<void> returned;
    std::thread rescue([d = disk.state, over = returned.get_future()] {
        if (over.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) d->release();
    });
    std::filesystem::create_directories(dir.file("healthy"));
    int healthy = -1;
    {
        core::SyncWaitScope scope(worker, std::ref(waiter));
        healthy = core::RunOnDisk(dir.file("healthy/y.part"), syncedFile(dir.file("healthy/y.part")));
    }
    const int stillHeld = disk->waiting.load();
    returned.set_value();
    rescue.join();
    EXPECT_EQ(healthy, ETIMEDOUT);
    EXPECT_EQ(stillHeld, kDead) << "the wait ended only once the dead disks answered";
    // What did not answer is told as a dead disk's, never the healthy folder's.
    const std::string named = core::NotAnsweringFolder(dir.file("healthy"));
    EXPECT_TRUE(std::filesystem::path(named).filename().string().starts_with("dead")) << named;
    disk->release();
    EXPECT_TRUE(deliverUntil(worker, [&] { return ended->load() == kDead + 1 && worker.leftThreads() == 0; }));
    disk.waitOut();
}

// A slow disk (it shows progress) is waited for however long its sync takes, and what it answers
// is what the caller gets; a dead one (no progress for the limit) ends the wait with ETIMEDOUT,
// never an I/O error, and the sync goes on on a thread left to it: its late success comes back.
TEST(SyncWorker, ASlowDiskIsWaitedForAndADeadOneIsNotAnsweringNeverFailed) {
    testsupport::TempDir dir;
    const int fd = ::open(dir.file("S.txt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    struct Case {
        bool slow;
        int expected;
    };
    for (const Case c : {Case{true, 0}, Case{false, ETIMEDOUT}}) {
        SCOPED_TRACE(c.slow ? "slow" : "dead");
        TestDisk disk;
        disk->slow = c.slow;
        SyncWorker worker;
        disk.attach(worker);
        worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
        // The slow disk is let go only once its sync has been out for several limits.
        CountingWaiter waiter{worker, disk, [&] {
                                  const auto h = worker.held(std::chrono::milliseconds(400));
                                  return h.has_value();
                              }};
        waiter.releaseAfter = c.slow ? 5 : -1;
        int err = -1;
        {
            core::SyncWaitScope scope(worker, std::ref(waiter));
            err = core::SyncFile(fd, SyncKind::Full);
        }
        EXPECT_EQ(err, c.expected);
        if (!c.slow) {
            const auto quiet = core::lastNotAnswering();
            ASSERT_TRUE(quiet);
            EXPECT_GE(quiet->quietFor, std::chrono::milliseconds(100));
            EXPECT_EQ(worker.leftThreads(), 1u);
            // The dead disk answers at last: its result comes back, late.
            int late = -1;
            ASSERT_TRUE(worker.submit(fd, SyncKind::Data, [&](int e) { late = e; }));
            disk->release();
            ASSERT_TRUE(deliverUntil(worker, [&] { return late == 0 && worker.pending() == 0; }));
        } else {
            EXPECT_FALSE(core::lastNotAnswering());
            EXPECT_EQ(worker.leftThreads(), 0u);
        }
    }
    ::close(fd);
}

// A thread held by a disk that does not answer is left to it: the syncs of another folder, handed
// over behind it, are done by another thread meanwhile, and held() names the held file.
TEST(SyncWorker, ASyncBehindADeadDiskGoesToAnotherThread) {
    testsupport::TempDir dir;
    const std::string deadPath = dir.file("DEAD.txt");
    const int dead = ::open(deadPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const int other = ::open(dir.file("OTHER.txt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(dead, 0);
    ASSERT_GE(other, 0);
    TestDisk disk;
    // What the sync function notes, shared with the threads (one of them is left to the dead disk).
    struct Other {
        std::mutex m;
        std::optional<std::thread::id> thread;
    };
    const auto other_ = std::make_shared<Other>();
    {
        SyncWorker worker;
        worker.setNotAnsweringAfter(std::chrono::milliseconds(50));
        worker.setLeaveAfter(std::chrono::milliseconds(50));
        worker.setSyncFunction([sync = disk.syncFunction(), other_](int fd, SyncKind kind) {
            if (fd >= 0 && std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).filename() == "DEAD.txt")
                return sync(fd, kind);
            std::lock_guard lock(other_->m);
            other_->thread = std::this_thread::get_id();
            return 0;
        });
        worker.setProgressFunction([](std::uint64_t) -> std::optional<std::uint64_t> { return 7; });
        std::vector<int> results;
        ASSERT_TRUE(worker.submit(dead, SyncKind::Data, [&](int e) { results.push_back(e); }));
        ASSERT_TRUE(worker.submit(other, SyncKind::Data, [&](int e) { results.push_back(100 + e); }));
        ASSERT_TRUE(deliverUntil(worker, [&] { return results.size() == 1; }));
        EXPECT_EQ(results, (std::vector<int>{100}));
        // The dead disk holds the first thread (a busy machine may bring it there only now); a
        // thread that took the other sync and was itself slow to get to it ends once it is done.
        ASSERT_TRUE(deliverUntil(worker, [&] { return disk->waiting.load() == 1 && worker.leftThreads() == 1; }));
        {
            std::lock_guard lock(other_->m);
            ASSERT_TRUE(other_->thread);
            std::lock_guard diskLock(disk->m);
            ASSERT_EQ(disk->threads.size(), 1u);
            EXPECT_NE(disk->threads[0], *other_->thread);
        }
        const auto held = worker.notAnswering(std::chrono::milliseconds(50));
        ASSERT_TRUE(held);
        EXPECT_EQ(held->path, std::filesystem::canonical(deadPath).string());
    }  // the worker ends while the dead disk still holds its sync
    disk->release();
    disk.waitOut();
    ::close(dead);
    ::close(other);
}

}  // namespace

namespace {

// A folder's own sync (its entries) held by a disk that does not answer names that folder, not the
// one it lies in: in what the worker tells, in the folder a wait names, and in the folders not asked
// again (a file of it, the folder itself).
TEST(SyncWorker, AFoldersOwnSyncThatIsNotAnsweredNamesThatFolder) {
    testsupport::TempDir dir;
    const std::string folder = std::filesystem::canonical(dir.path()).string() + "/field";
    std::filesystem::create_directories(folder);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fileFd = ::open((folder + "/A.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(folderFd, 0);
    ASSERT_GE(fileFd, 0);
    TestDisk disk;
    SyncWorker worker;
    disk.attach(worker);
    worker.setNotAnsweringAfter(std::chrono::milliseconds(100));  // the disk is held: it is reached
    CountingWaiter waiter{worker, disk, {}};
    {
        core::SyncWaitScope scope(worker, std::ref(waiter));
        EXPECT_EQ(core::SyncFile(folderFd, SyncKind::Full), ETIMEDOUT);
        ASSERT_TRUE(core::lastNotAnswering());
        EXPECT_EQ(core::lastNotAnswering()->path, folder + "/");
        EXPECT_EQ(core::NotAnsweringFolder(folder), folder);
        EXPECT_EQ(core::DiskNotAnsweringText(folder), "the disk of the folder " + folder + " is not answering");
        const auto held = worker.notAnswering(std::chrono::milliseconds(100));
        ASSERT_TRUE(held);
        EXPECT_EQ(held->path, folder + "/");
        // Neither a file of the folder nor the folder itself is asked again.
        const auto syncs = disk->syncs();
        EXPECT_EQ(core::SyncFile(fileFd, SyncKind::Data), ETIMEDOUT);
        EXPECT_EQ(core::NotAnsweringFolder(folder), folder);
        EXPECT_EQ(core::SyncFile(folderFd, SyncKind::Full), ETIMEDOUT);
        EXPECT_EQ(disk->syncs(), syncs);
    }
    disk->release();
    EXPECT_TRUE(deliverUntil(worker, [&] { return worker.leftThreads() == 0 && worker.pending() == 0; }));
    ::close(folderFd);
    ::close(fileFd);
}

// The late result of a thread left to a disk that did not answer passes to the asker through the
// worker's lock alone: what the sync wrote on that thread (plain memory) is read by the result, on
// the asker's thread. The asker looks for it only by delivering, the way a result comes to it (no
// wake-up of its own, no flag of that thread's), so that a result handed over any other way would
// be a race ThreadSanitizer sees at every run.
TEST(SyncWorker, ALateResultOfALeftThreadComesToTheAskerThroughTheWorkersLock) {
    testsupport::TempDir dir;
    const int fd = ::open(dir.file("LATE.txt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    struct Written {
        std::string text;  // plain: only the hand-over orders it
    };
    const auto written = std::make_shared<Written>();
    TestDisk disk;
    SyncWorker worker;
    worker.setNotAnsweringAfter(std::chrono::milliseconds(100));  // reached by the held disk only
    worker.setProgressFunction([](std::uint64_t) -> std::optional<std::uint64_t> { return 7; });
    worker.setSyncFunction([held = disk.syncFunction(), written](int f, SyncKind kind) {
        held(f, kind);
        written->text = "on disk at last";
        return 0;
    });
    const std::thread::id asker = std::this_thread::get_id();
    std::string seen;
    std::thread::id seenOn;
    bool delivered = false;
    ASSERT_TRUE(worker.submit(fd, SyncKind::Data, [&, written](int err) {
        EXPECT_EQ(err, 0);
        seen = written->text;
        seenOn = std::this_thread::get_id();
        delivered = true;
    }));
    ::close(fd);
    ASSERT_TRUE(deliverUntil(worker, [&] { return worker.leftThreads() == 1; }));
    disk->release();
    ASSERT_TRUE(deliverUntil(worker, [&] { return delivered; }));
    EXPECT_EQ(seen, "on disk at last");
    EXPECT_EQ(seenOn, asker);
}

// A new push leaves the sync the worker runs for the push before to its thread, whatever its disk:
// the folder of that sync is not taken for one whose disk does not answer before that disk has been
// quiet for the limit. Work for it runs on a fresh thread and its own result comes back, while the
// left sync is still out.
TEST(SyncWorker, ASyncLeftAtANewPushIsNotANotAnsweringFolderBeforeItsLimit) {
    testsupport::TempDir dir;
    TestDisk disk;
    SyncWorker worker;
    disk.attach(worker);
    worker.setNotAnsweringAfter(std::chrono::milliseconds(30000));  // no busy machine reaches it
    const int fd = ::open(dir.file("BEFORE.txt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(worker.submit(fd, SyncKind::Data, {}));
    ASSERT_TRUE(deliverUntil(worker, [&] { return disk->waiting.load() == 1; }));
    worker.forgetLeft();
    EXPECT_EQ(worker.leftThreads(), 1u);
    CountingWaiter waiter{worker, disk, {}};
    {
        core::SyncWaitScope scope(worker, std::ref(waiter));
        EXPECT_EQ(core::RunOnDisk(dir.file("check"), [] { return 0; }), 0);
        EXPECT_FALSE(core::lastNotAnswering());
    }
    EXPECT_EQ(disk->waiting.load(), 1);  // the sync of the push before is still out
    disk->release();
    ASSERT_TRUE(deliverUntil(worker, [&] { return worker.leftThreads() == 0; }));
    ::close(fd);
}

// A file written whole by a work of its own (as the save of a log): in a wait, on the worker, its
// syncs through the worker's sync function, and waited for under the same rule as a sync. A dead
// disk ends the wait with ETIMEDOUT; the work, holding its own copies, ends whenever the disk
// answers, its file whole. A second work for a folder whose disk is known dead is not waited for at
// all, and still ends once the disk answers.
TEST(SyncWorker, WorkOnADeadDiskIsLeftToItAndEndsWholeWhenTheDiskAnswers) {
    testsupport::TempDir dir;
    TestDisk disk;
    SyncWorker worker;
    disk.attach(worker);
    worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
    CountingWaiter waiter{worker, disk, {}};
    // Writes `bytes` under `name`, synced through SyncFile, then renamed: what a save does.
    const auto writeWhole = [](std::string target, std::string bytes) {
        return [target, bytes] {
            const std::string part = target + ".part";
            const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) return errno;
            const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            const int err = core::SyncFile(fd, SyncKind::Full);
            ::close(fd);
            if (!written || err != 0) return written ? err : EIO;
            return ::rename(part.c_str(), target.c_str()) == 0 ? 0 : errno;
        };
    };
    const auto here = std::this_thread::get_id();
    int first = -1, second = -1;
    {
        core::SyncWaitScope scope(worker, std::ref(waiter));
        first = core::RunOnDisk(dir.file("A.bin.part"), writeWhole(dir.file("A.bin"), std::string(4096, 'a')));
        ASSERT_TRUE(core::lastNotAnswering());
        EXPECT_EQ(core::lastNotAnswering()->path, dir.file("A.bin.part"));
        second = core::RunOnDisk(dir.file("B.bin.part"), writeWhole(dir.file("B.bin"), "b"));
    }
    EXPECT_EQ(first, ETIMEDOUT);
    EXPECT_EQ(second, ETIMEDOUT);
    EXPECT_FALSE(std::filesystem::exists(dir.file("A.bin")));
    ASSERT_TRUE(deliverUntil(worker, [&] { return disk->waiting.load() == 2; }));
    {
        std::lock_guard lock(disk->m);
        for (const auto& t : disk->threads) EXPECT_NE(t, here);
    }
    disk->release();
    ASSERT_TRUE(deliverUntil(worker, [&] {
        return std::filesystem::exists(dir.file("A.bin")) && std::filesystem::exists(dir.file("B.bin")) &&
               worker.leftThreads() == 0;
    }));
    EXPECT_EQ(std::filesystem::file_size(dir.file("A.bin")), 4096u);
    EXPECT_EQ(std::filesystem::file_size(dir.file("B.bin")), 1u);
    { std::lock_guard lock(disk->m); }  // the thread left to B is out of the disk (seen through its lock)

    // A slow disk: waited for, the work's own result comes back.
    TestDisk slow;
    slow->slow = true;
    SyncWorker other;
    slow.attach(other);
    other.setNotAnsweringAfter(std::chrono::milliseconds(100));
    CountingWaiter slowWaiter{other, slow, [&] { return other.held(std::chrono::milliseconds(400)).has_value(); }};
    slowWaiter.releaseAfter = 5;
    core::SyncWaitScope scope(other, std::ref(slowWaiter));
    EXPECT_EQ(core::RunOnDisk(dir.file("C.bin.part"), writeWhole(dir.file("C.bin"), "c")), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("C.bin")));
    EXPECT_EQ(core::RunOnDisk(dir.file("D.bin.part"), [] { return ENOSPC; }), ENOSPC);
}

}  // namespace

namespace {

// An INI file written in a wait whose disk does not answer its sync: the write fails at the limit,
// and its temporary file is closed and removed by a thread left to the disk, never by the waiting
// thread; once the disk answers it is gone and the file was never replaced.
TEST(SyncWorker, AnIniWriteWhoseSyncIsNotAnsweredLeavesItsTemporaryFileToAThread) {
    testsupport::TempDir dir;
    const std::string folder = dir.file("field");
    std::filesystem::create_directories(folder);
    testsupport::HeldIo disk(folder);
    SyncWorker worker;
    worker.setSyncFunction(core::syncDescriptor);
    worker.setProgressFunction(disk.progressFunction());
    worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
    const auto waiter = [&](const std::function<bool()>& done) {
        while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    core::cInifile ini;
    ini.setPath(folder + "/A.ini");
    ini.setSection("S");
    ini.setKey("K");
    disk.hold(testsupport::IoCall::Sync | testsupport::IoCall::Unlink);
    {
        core::SyncWaitScope scope(worker, waiter);
        ini.setValue("v");
    }
    EXPECT_FALSE(ini.Success());
    EXPECT_TRUE(disk.callsOn(std::this_thread::get_id(), testsupport::IoCall::Unlink).empty());
    EXPECT_FALSE(std::filesystem::exists(folder + "/A.ini"));
    disk.answer();
    const auto folderEmpty = [&] { return std::filesystem::is_empty(folder); };
    for (int i = 0; i < 10000 && !folderEmpty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(folderEmpty());
}

}  // namespace

namespace {

// A disk is judged by the sectors it writes: one that takes data slowly is waited for; one that
// only counts flushes (a write with no sectors for each sync sent to a stopped disk) is not
// answering; one whose counters cannot be seen at all is waited for up to the limit too, but is not
// known as not answering (its progress is not known).
TEST(SyncWorker, ADiskIsJudgedByTheSectorsItWritesAFlushIsNoProgress) {
    struct Case {
        const char* what;
        testsupport::HeldIo::Counters counters;
        bool slow;
        int expected;
        bool progressKnown;
    };
    using C = testsupport::HeldIo::Counters;
    for (const Case c : {Case{"sectors, slow", C::Sectors, true, 0, true},
                         Case{"flushes only", C::Flushes, false, ETIMEDOUT, true},
                         Case{"no counters", C::None, false, ETIMEDOUT, false}}) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string folder = dir.file("field");
        std::filesystem::create_directories(folder);
        const int fd = ::open((folder + "/S.txt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        testsupport::HeldIo disk(folder);
        disk.setCounters(c.counters);
        SyncWorker worker;
        worker.setSyncFunction(core::syncDescriptor);
        worker.setProgressFunction(SyncWorker::progressOf(disk.deviceStatsFunction()));
        worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
        // The slow disk answers once its sync has been out for several limits; a wait that does not
        // end by itself is ended by the disk answering after a long while (and then fails below).
        const auto waiter = [&](const std::function<bool()>& done) {
            for (int i = 0; !done(); ++i) {
                if ((c.slow && worker.held(std::chrono::milliseconds(400))) || i == 30000) disk.answer();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        if (c.slow)
            disk.slow(testsupport::IoCall::Sync);
        else
            disk.hold(testsupport::IoCall::Sync);
        int err = -1;
        {
            core::SyncWaitScope scope(worker, waiter);
            err = core::SyncFile(fd, SyncKind::Data);
        }
        EXPECT_EQ(err, c.expected);
        if (c.expected == ETIMEDOUT) {
            const auto quiet = core::lastNotAnswering();
            ASSERT_TRUE(quiet);
            EXPECT_EQ(quiet->progressKnown, c.progressKnown);
            EXPECT_EQ(disk.heldNow(), 1);  // ended at the limit, the disk still holding the sync
        }
        disk.answer();
        ASSERT_TRUE(deliverUntil(worker, [&] { return worker.pending() == 0; }));
        ::close(fd);
    }
}

TEST(SyncWorker, TheSectorsWrittenAreReadFromABlockDevicesCounters) {
    EXPECT_EQ(SyncWorker::sectorsWritten("   41  2  960  12   7301  90  181576  5310  0  6000  5400\n"), 181576u);
    EXPECT_EQ(SyncWorker::sectorsWritten("1 2 3 4 5 6 7"), 7u);
    EXPECT_FALSE(SyncWorker::sectorsWritten("1 2 3 4 5 6"));
    EXPECT_FALSE(SyncWorker::sectorsWritten(""));
    EXPECT_FALSE(SyncWorker::sectorsWritten("1 2 3 x 5 6 7"));
}

// The program's own measure of a disk's progress, on the disk of the tests' temporary folder: the
// sectors it has written grow once a file written there is put on disk.
TEST(SyncWorker, TheDisksOwnCountersGrowWhenAFileIsPutOnIt) {
    testsupport::TempDir dir;
    struct stat st {};
    ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
    const auto device = static_cast<std::uint64_t>(st.st_dev);
    const auto before = SyncWorker::deviceProgress(device);
    if (!before) GTEST_SKIP() << "the temporary folder's file system shows no block device's counters";
    const int fd = ::open(dir.file("PUT.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(1 << 20, 'p');
    const bool written = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    const int err = core::syncDescriptor(fd, SyncKind::Data);
    ::close(fd);
    ASSERT_TRUE(written);
    ASSERT_EQ(err, 0);
    const auto after = SyncWorker::deviceProgress(device);
    ASSERT_TRUE(after);
    // A megabyte is 2048 sectors of 512 bytes (the counters' unit, whatever the disk's own).
    EXPECT_GE(*after, *before + 2048);
}

// A file system whose st_dev is no block device's (btrfs) is found through the mount table: its
// source, when a device node, is the device whose counters tell its progress; a FUSE, network,
// tmpfs or overlay source names none.
TEST(SyncWorker, AFileSystemWithoutABlockDeviceOfItsOwnIsFoundThroughTheMountTable) {
    const std::string table =
        "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
        "35 1 0:32 / /data rw,relatime shared:1 - btrfs /dev/sdb2 rw,space_cache\n"
        "36 1 0:40 / /net rw - fuse.sshfs user@host:/logs rw\n"
        "37 1 0:41 / /tmp rw - tmpfs tmpfs rw\n"
        "38 1 0:42 / / rw - overlay overlay rw,lowerdir=/a\n";
    const auto deviceOf = [](const std::string& source) -> std::optional<std::uint64_t> {
        if (source == "/dev/sdb2") return makedev(8, 18);
        return std::nullopt;
    };
    EXPECT_EQ(SyncWorker::blockDeviceOfMount(makedev(0, 32), table, deviceOf), std::optional<std::uint64_t>(makedev(8, 18)));
    for (const unsigned minorNumber : {21u, 40u, 41u, 42u, 99u}) {
        SCOPED_TRACE(minorNumber);
        EXPECT_FALSE(SyncWorker::blockDeviceOfMount(makedev(0, minorNumber), table, deviceOf));
    }
}

}  // namespace

namespace {

// A long pass over memory runs on a thread of its own while a wait keeps the asking thread's
// events going: the pass below cannot end before the waiting thread has run its own work, and the
// waiter wakes only when the worker's waker calls (no timer), so the pass's end must wake it. What
// the pass throws comes back to the asker; with no wait in force the pass runs on the asker.
TEST(SyncWorker, APassRunsOffTheWaitingThreadWakesItAtItsEndAndBringsBackWhatItThrew) {
    std::mutex m;
    std::condition_variable cv;
    int wakes = 0;
    SyncWorker worker([&] {
        std::lock_guard lock(m);
        ++wakes;
        cv.notify_all();
    });
    std::atomic<int> eventsRun{0};
    int waits = 0;
    const auto waiter = [&](const std::function<bool()>& done) {
        ++waits;
        std::unique_lock lock(m);
        int seen = wakes;
        while (!done()) {
            ++eventsRun;  // the thread's own events
            // Only a wake-up ends this sleep (the limit is a safety net no loaded machine reaches).
            if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return wakes != seen; })) return;
            seen = wakes;
            lock.unlock();
            worker.deliver();
            lock.lock();
        }
    };
    const auto asker = std::this_thread::get_id();
    {
        core::SyncWaitScope scope(worker, waiter);
        std::thread::id ranOn;
        bool sawEvents = false;
        const auto id = core::RunOffThread([&] {
            ranOn = std::this_thread::get_id();
            // Ends only once the waiting thread has run an event meanwhile.
            for (int i = 0; i < 30000 && eventsRun.load() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawEvents = eventsRun.load() > 0;
        });
        EXPECT_NE(id, asker);
        EXPECT_EQ(id, ranOn);  // the pass's own writes are the asker's once it returns
        EXPECT_TRUE(sawEvents);
        EXPECT_EQ(waits, 1);
        {
            std::lock_guard lock(m);
            EXPECT_GE(wakes, 1);
        }

        try {
            core::RunOffThread([] { throw std::length_error("too long"); });
            ADD_FAILURE() << "nothing was thrown";
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "too long");
        }
    }
    // No wait in force: the pass runs here and the waiter is not asked.
    std::thread::id ranOn;
    EXPECT_EQ(core::RunOffThread([&] { ranOn = std::this_thread::get_id(); }), asker);
    EXPECT_EQ(ranOn, asker);
    EXPECT_EQ(waits, 2);
}

}  // namespace

namespace {

// A work on the disk that ends wakes the thread waiting for it: the wait ends on that wake-up, not
// at its next look at the disk.
TEST(SyncWorker, AWorkOnTheDiskWakesItsAskerWhenItEnds) {
    testsupport::TempDir dir;
    std::mutex m;
    std::condition_variable cv;
    int wakes = 0;
    SyncWorker worker([&] {
        std::lock_guard lock(m);
        ++wakes;
        cv.notify_all();
    });
    bool unwoken = false;
    const auto waiter = [&](const std::function<bool()>& done) {
        int seen = 0;
        {
            std::lock_guard lock(m);
            seen = wakes;
        }
        // The worker wakes under its own lock, so its state is looked at with this one let go.
        while (!done()) {
            std::unique_lock lock(m);
            // Only a wake-up ends this sleep (the limit is a safety net no loaded machine reaches).
            if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return wakes != seen; })) {
                unwoken = true;
                return;
            }
            seen = wakes;
            lock.unlock();
            worker.deliver();
        }
        // A work that ended before this wait looked woke it already: what it posted is delivered,
        // as the thread's event loop would, so that the next work wakes it again.
        worker.deliver();
    };
    core::SyncWaitScope scope(worker, waiter);
    for (const int result : {0, ENOSPC}) {
        unwoken = false;
        EXPECT_EQ(core::RunOnDisk(dir.file("E.bin.part"), [result] { return result; }), result);
        EXPECT_FALSE(unwoken) << "the work ended without waking the thread that waited for it";
    }
}

}  // namespace
