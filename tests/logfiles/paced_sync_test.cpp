// The syncs of the files a push writes as it goes (the recovery stream, the HD record stream, the
// side files): each is handed to the sync worker, timed from when the sync before began, and the
// folder of each new name goes on disk on the worker by one rule, its failure told by its owner.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/sync_worker.h"
#include "logfiles/file_io.h"
#include "logfiles/kept_text_file.h"
#include "logfiles/raw_log_file.h"
#include "logfiles/recovery_stream.h"
#include "rawlog_fixture.h"
#include "support/power_cut.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

bool isFolder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs the worker's results on this thread until test() holds (at most ~10 s).
bool deliverUntil(core::SyncWorker& worker, const std::function<bool()>& test) {
    for (int i = 0; i < 10000 && !test(); ++i) {
        worker.deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return test();
}

// A line written while the sync before runs goes on disk about a second after that sync began,
// however long the disk takes to answer it (not a second after its answer came back).
TEST(PacedSync, ALineWrittenWhileASyncRunsGoesASecondAfterThatSyncBegan) {
    testsupport::TempDir dir;
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    std::vector<Clock::time_point> began;  // of the file's syncs
    core::SyncWorker worker;
    worker.setSyncFunction([&](int fd, core::SyncKind kind) {
        if (isFolder(fd)) return core::syncDescriptor(fd, kind);
        std::unique_lock lock(m);
        began.push_back(Clock::now());
        cv.notify_all();
        if (began.size() == 1) cv.wait(lock, [&] { return released; });  // the disk holds the first
        return core::syncDescriptor(fd, kind);
    });
    modFileIO::KeptTextFile file;
    file.setSyncWorker(&worker);
    ASSERT_TRUE(file.open(dir.file("T.ppdt.txt"), true));
    ASSERT_TRUE(file.append("0\t1.000\r\n"));
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return !began.empty(); }));
    }
    // The first sync has begun: this line is not in it.
    ASSERT_TRUE(file.append("5\t1.250\r\n"));
    const auto written = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(900));  // the disk answers late
    {
        std::lock_guard lock(m);
        released = true;
    }
    cv.notify_all();
    ASSERT_TRUE(deliverUntil(worker, [&] { return file.bytesOnDisk() == file.text().size(); }));
    std::lock_guard lock(m);
    ASSERT_EQ(began.size(), 2u);
    EXPECT_LT(began[1] - began[0], std::chrono::milliseconds(1500));
    EXPECT_LT(began[1] - written, std::chrono::milliseconds(1500));
    EXPECT_TRUE(file.close().empty());
}

// Each file the push makes puts its new name on disk with the worker's sync of its folder, never
// on the asking thread; a folder the disk does not take is told by the file's owner.
TEST(PacedSync, EachNewNamesFolderGoesOnDiskOnTheWorkerAndItsFailureIsTold) {
    struct Case {
        const char* what;
        // Makes the file with the worker; told() says the failure has been told.
        std::function<void(rawlogtest::Session&, const std::string& folder)> make;
        std::function<bool(rawlogtest::Session&)> told;
    };
    logfiles::HdStreamWriter hd;
    modFileIO::TempStream stream;
    std::string streamTold;
    const std::vector<Case> cases = {
        {"side file",
         [](rawlogtest::Session& s, const std::string& folder) {
             s.ctx.gpsTrack.setSyncWorker(s.ctx.syncWorker);
             s.ctx.gpsTrack.open(folder + "/S.lif.gps.txt", true);
         },
         [](rawlogtest::Session& s) { return !s.ctx.gpsTrack.whole() && !s.ctx.gpsTrack.why().empty(); }},
        {"recovery stream",
         [&](rawlogtest::Session& s, const std::string& folder) {
             s.ctx.streamSyncFailed = [&](const std::string& why) { streamTold = why; };
             s.data.File_FullPath(folder + "/S.lif.raw.bin");
             ASSERT_TRUE(modFileIO::TempStream_Open(s.ctx, stream)) << s.ctx.lastError;
         },
         [&](rawlogtest::Session&) {
             return streamTold.find("the folder of the recovery stream") != std::string::npos;
         }},
        {"HD record stream",
         [&](rawlogtest::Session& s, const std::string& folder) {
             hd.setSyncWorker(s.ctx.syncWorker, {});
             std::string error;
             ASSERT_TRUE(hd.open(folder + "/S.lif.raw.hd", 3, &error)) << error;
         },
         [&](rawlogtest::Session&) {
             return hd.takeFolderProblem().find("the folder of the HD record file") != std::string::npos;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        rawlogtest::Session s;
        const std::thread::id asker = std::this_thread::get_id();
        // Every sync the system is asked for under the folder, whatever calls it, is seen here: none
        // may run on the asking thread.
        testsupport::InProcessCut disk(dir.path().string(), testsupport::UnsyncedTail::Gone);
        ASSERT_TRUE(disk.ok()) << disk.why();
        std::atomic<int> folders{0}, syncsHere{0};
        disk.whileSyncing([&] {
            if (std::this_thread::get_id() == asker) ++syncsHere;
        });
        core::SyncWorker worker;
        worker.setSyncFunction([&](int fd, core::SyncKind kind) {
            if (!isFolder(fd)) return core::syncDescriptor(fd, kind);
            ++folders;
            return EIO;
        });
        s.ctx.syncWorker = &worker;
        c.make(s, dir.path().string());
        bool told = false;
        EXPECT_TRUE(deliverUntil(worker, [&] { return told = told || c.told(s); }));
        EXPECT_EQ(folders.load(), 1);
        EXPECT_EQ(syncsHere.load(), 0);
        s.ctx.gpsTrack.forget();
        modFileIO::TempStream_Close(stream);
        hd.close();
    }
}

}  // namespace
