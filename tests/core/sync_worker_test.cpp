// The sync worker: what it is handed is put on disk on its own thread, also when the file is closed
// or renamed meanwhile; results come back to the thread that asked; a sync that must be waited for
// keeps the waiting thread's other work going.
#include "core/sync_worker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {

using core::SyncKind;
using core::SyncWorker;

// Runs deliver() until test() holds (at most ~10 s).
template <class Test>
bool deliverUntil(SyncWorker& worker, Test test) {
    for (int i = 0; i < 10000 && !test(); ++i) {
        worker.deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return test();
}

ino_t inodeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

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

    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    std::vector<ino_t> synced;
    std::vector<SyncKind> kinds;
    std::atomic<int> calls{0};
    SyncWorker worker;
    worker.setSyncFunction([&](int f, SyncKind kind) {
        held.wait();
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
    release.set_value();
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
        ASSERT_TRUE(deliverUntil(worker, [&] { return order.size() == 2; }));
        EXPECT_EQ(order, (std::vector<std::string>{"now", "delayed"}));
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
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    std::atomic<bool> syncing{false};
    SyncWorker worker;
    worker.setSyncFunction([&](int, SyncKind) {
        syncing = true;
        held.wait();
        return EIO;
    });
    int workDone = 0;
    bool released = false;
    {
        core::SyncWaitScope scope(worker, [&](const std::function<bool()>& done) {
            while (!done()) {
                worker.deliver();
                if (syncing) ++workDone;  // the thread's own work, while the disk holds the sync
                if (workDone == 20 && !released) {
                    released = true;
                    release.set_value();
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
