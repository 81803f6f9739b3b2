// A disk that shows no counters of its own (a FUSE stick, a network share, a memory file system) is
// judged by what the work's own thread moves: a work that writes slowly is waited for however long
// it takes and its file lands; one whose call does not come back is not answering, and a wait with
// a question lets the operator wait on until the disk answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/file_system.h"
#include "core/file_writer.h"
#include "core/ini_file.h"
#include "core/options_file.h"
#include "core/settings.h"
#include "core/sync_worker.h"
#include "support/held_io.h"
#include "support/state_wait.h"
#include "support/temp_dir.h"

namespace {

using core::SyncKind;
using core::SyncWorker;
using testsupport::HeldIo;
using testsupport::IoCall;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A file written as the program's saves write one: a temporary name, the bytes, its sync, the rename.
int writeWhole(const std::string& path, const std::string& bytes) {
    const std::string tmp = path + ".part";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int err = core::modTools::WriteAll(fd, bytes.data(), bytes.size()) ? 0 : errno;
    if (err == 0) err = core::SyncFile(fd, SyncKind::Data);
    ::close(fd);
    if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    return err;
}

// The held disk answers at last: what is left goes to the real disk, which is given no limit (its
// syncs show no progress where it has no counters).
void answerAtLast(HeldIo& disk, SyncWorker& worker) {
    worker.setNotAnsweringAfter(std::chrono::milliseconds(testsupport::kStateWaitMs));
    disk.answer();
}

// A disk without counters, whose progress a worker reads from the work's own bytes (the fixture's).
void withoutCounters(HeldIo& disk, SyncWorker& worker) {
    disk.setCounters(HeldIo::Counters::None);
    worker.setProgressFunction(SyncWorker::progressOf(disk.deviceStatsFunction()));
    worker.setThreadStatsFunction(disk.threadStatsFunction());
}

TEST(SlowDiskWait, AThreadsBytesAreReadFromItsIoStatisticsAndGrowOnlyWhileItMovesThem) {
    EXPECT_EQ(SyncWorker::bytesMoved("rchar: 6976\nwchar: 24\nsyscr: 10\nsyscw: 1\n"), 7000u);
    EXPECT_EQ(SyncWorker::bytesMoved("wchar: 5\nrchar: 0\n"), 5u);
    EXPECT_FALSE(SyncWorker::bytesMoved("rchar: 12\n"));
    EXPECT_FALSE(SyncWorker::bytesMoved("rchar: x\nwchar: 1\n"));
    EXPECT_FALSE(SyncWorker::bytesMoved(""));

    // The system's own figures: a thread that writes shows them grow; a thread that waits on
    // nothing but a lock moves nothing.
    testsupport::TempDir dir;
    std::mutex m;
    std::condition_variable cv;
    int step = 0;
    std::int64_t id = 0;
    std::thread t([&] {
        std::unique_lock lock(m);
        id = SyncWorker::currentThread();
        step = 1;
        cv.notify_all();
        cv.wait(lock, [&] { return step == 2; });
        const int fd = ::open(dir.file("moved.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const std::string bytes(64 << 10, 'x');
        const bool wrote = fd >= 0 && core::modTools::WriteAll(fd, bytes.data(), bytes.size());
        if (fd >= 0) ::close(fd);
        step = wrote ? 3 : -1;
        cv.notify_all();
        cv.wait(lock, [&] { return step == 4; });
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return step == 1; });
    const auto stats = [&] {
        const auto text = SyncWorker::systemThreadStats(id);
        return text ? SyncWorker::bytesMoved(*text) : std::nullopt;
    };
    const auto before = stats();
    ASSERT_TRUE(before) << "the system counts no bytes of a thread";
    EXPECT_EQ(stats(), before) << "a thread held on a lock moves nothing";
    step = 2;
    cv.notify_all();
    cv.wait(lock, [&] { return step != 2; });
    ASSERT_EQ(step, 3);
    const auto after = stats();
    ASSERT_TRUE(after);
    EXPECT_GE(*after - *before, std::uint64_t{64 << 10});
    step = 4;
    cv.notify_all();
    lock.unlock();
    t.join();
}

// On a disk without counters: a work whose writes are slow is waited for past many limits and its
// file lands whole; one whose write does not come back is not answering (its progress known: it
// moved nothing); one whose sync does not come back has waited with its disk's progress unknown.
TEST(SlowDiskWait, AWorkOnADiskWithoutCountersIsJudgedByTheBytesItsThreadMoves) {
    struct Case {
        const char* what;
        IoCall held;
        bool slow;
        int expected;
        bool progressKnown;
    };
    for (const Case c : {Case{"slow writes", IoCall::Write, true, 0, true},
                         Case{"a write that does not come back", IoCall::Write, false, ETIMEDOUT, true},
                         Case{"a sync that does not come back", IoCall::Sync, false, ETIMEDOUT, false}}) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string folder = dir.file("share");
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/PAGE.jpg";
        const std::string bytes(1 << 20, 'p');  // four writes of the program's pieces
        HeldIo disk(folder);
        SyncWorker worker;
        withoutCounters(disk, worker);
        worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
        // The slow disk answers once the work has been out for several limits (the real disk then
        // takes the rest, with no limit); a wait that does not end by itself is ended by the disk
        // answering after a long while (and fails below).
        const auto waiter = [&](const std::function<bool()>& done) {
            for (int i = 0; !done(); ++i) {
                if (c.slow && worker.held(std::chrono::milliseconds(500))) answerAtLast(disk, worker);
                if (i == 30000) disk.answer();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        if (c.slow)
            disk.slow(c.held);
        else
            disk.hold(c.held);
        int err = -1;
        {
            core::SyncWaitScope scope(worker, waiter);
            err = core::RunOnDisk(file, [file, bytes] { return writeWhole(file, bytes); });
        }
        EXPECT_EQ(err, c.expected);
        if (c.expected == 0) {
            EXPECT_GT(disk.letGo(), 0);
            EXPECT_EQ(slurp(file), bytes);
        } else {
            const auto quiet = core::lastNotAnswering();
            ASSERT_TRUE(quiet);
            EXPECT_EQ(quiet->progressKnown, c.progressKnown);
            EXPECT_EQ(disk.heldNow(), 1);  // ended at the limit, the disk still holding the call
        }
        disk.answer();
        for (int i = 0; i < 30000 && (worker.leftThreads() > 0 || worker.pending() > 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(slurp(file), bytes) << "the work left to its disk lands once the disk answers";
    }
}

// With a question, the limit asks the operator: told to wait on, the wait goes on for another
// limit as often as it is told, and the file lands where it was asked for once the disk answers;
// told not to, the wait ends there (not answering).
TEST(SlowDiskWait, TheOperatorMayWaitOnForADiskThatDoesNotAnswer) {
    for (const bool waitOn : {true, false}) {
        SCOPED_TRACE(waitOn ? "wait on" : "stop waiting");
        testsupport::TempDir dir;
        const std::string folder = dir.file("share");
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/Scheme.lif.plt";
        const std::string bytes(300 << 10, 's');
        HeldIo disk(folder);
        SyncWorker worker;
        withoutCounters(disk, worker);
        worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
        std::vector<SyncWorker::Held> asked;
        std::vector<std::string> folders;
        const auto question = [&](const SyncWorker::Held& held, const std::string& where) {
            asked.push_back(held);
            folders.push_back(where);
            if (!waitOn) return false;
            if (asked.size() == 3) answerAtLast(disk, worker);  // the disk answers while the operator waits on
            return true;
        };
        const auto waiter = [&](const std::function<bool()>& done) {
            for (int i = 0; !done(); ++i) {
                if (i == 30000) disk.answer();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        disk.hold(IoCall::Write);
        int err = -1;
        {
            core::SyncWaitScope scope(worker, waiter, question);
            err = core::RunOnDisk(file, [file, bytes] { return writeWhole(file, bytes); });
        }
        if (waitOn) {
            EXPECT_EQ(err, 0);
            EXPECT_EQ(asked.size(), 3u);
            EXPECT_EQ(slurp(file), bytes);
        } else {
            EXPECT_EQ(err, ETIMEDOUT);
            EXPECT_EQ(asked.size(), 1u);
        }
        ASSERT_FALSE(asked.empty());
        EXPECT_TRUE(asked[0].progressKnown);
        EXPECT_EQ(folders[0], folder);
        const std::string text = core::DiskWaitQuestionText(asked[0], folders[0]);
        EXPECT_EQ(text.rfind("The disk of the folder\r\n" + folder + "\r\nis not answering: Scheme.lif.plt has waited ",
                             0),
                  0u)
            << text;
        disk.answer();
        for (int i = 0; i < 30000 && (worker.leftThreads() > 0 || worker.pending() > 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The options file on a share that takes it slowly is waited for and written whole; the same for a
// push's writer's work.
TEST(SlowDiskWait, TheOptionsFileAndAWritersWorkOnASlowShareAreWaitedForAndLand) {
    const std::string path = modIni::OptionsPath();
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::filesystem::create_directories(folder);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    core::Settings settings;
    settings.declare("Tab", 21, "txtNotes", -1, "");
    settings.setText("Tab", "txtNotes", "slow share");
    HeldIo disk(folder);
    SyncWorker worker;
    withoutCounters(disk, worker);
    worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
    int told = 0;
    const auto waiter = [&](const std::function<bool()>& done) {
        for (int i = 0; !done(); ++i) {
            if (worker.held(std::chrono::milliseconds(500)) || i == 30000) answerAtLast(disk, worker);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    disk.slow(IoCall::Write);
    std::string why = "not run";
    {
        core::SyncWaitScope scope(worker, waiter, [&](const SyncWorker::Held&, const std::string&) {
            ++told;
            return false;
        });
        core::cInifile ini;
        why = modIni::SaveOptions(ini, settings);
    }
    EXPECT_EQ(why, "");
    EXPECT_EQ(told, 0);
    EXPECT_GT(disk.letGo(), 0);
    EXPECT_NE(slurp(path).find("slow share"), std::string::npos);
    std::filesystem::remove(path, ec);

    // A writer's work, waited for without a scope's events.
    core::FileWriter writer;
    writer.setProgressFunction(SyncWorker::progressOf(disk.deviceStatsFunction()));
    writer.setThreadStatsFunction(disk.threadStatsFunction());
    writer.setNotAnsweringAfter(std::chrono::milliseconds(100));
    const std::string stream = folder + "/STREAM.temp";
    const std::string bytes(1 << 20, 't');
    disk.slow(IoCall::Write);
    writer.submit(stream, [stream, bytes](const core::FileWriter::Sync& sync) {
        const int fd = ::open(stream.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return errno;
        int err = core::modTools::WriteAll(fd, bytes.data(), bytes.size()) ? 0 : errno;
        if (err == 0) err = sync(fd, SyncKind::Data);
        ::close(fd);
        return err;
    });
    std::thread answer([&] {
        for (int i = 0; i < 30000 && !writer.held(std::chrono::milliseconds(500)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        writer.setNotAnsweringAfter(std::chrono::milliseconds(testsupport::kStateWaitMs));
        disk.answer();
    });
    const int err = writer.waitIdle();
    answer.join();
    EXPECT_EQ(err, 0);
    EXPECT_EQ(slurp(stream), bytes);
    std::filesystem::remove(stream, ec);
}

}  // namespace
