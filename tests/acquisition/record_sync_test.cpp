// The disk never holds the window thread during a push: the streams and side files are put on disk
// by the sync worker, so while a sync is held (a slow disk) the events go on and steps are stored;
// a sync that fails is told during the push; at the end the windows say the log is being saved,
// are still served while the end waits for the disk, and refuse a new start meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <cerrno>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/ppdt_test.h"
#include "acquisition/record_files.h"
#include "core/sync_worker.h"
#include "logfiles/file_io.h"
#include "logfiles/log_naming.h"
#include "record_rig.h"
#include "support/held_disk.h"

namespace {

using recordtest::Rig;

struct SavingUi : recordtest::TestUi {
    std::vector<std::string> notices;
    std::vector<bool> savingCalls;
    bool saving = false;
    void recordingNotice(const std::string& text) override { notices.push_back(text); }
    void savingLog(bool on) override {
        saving = on;
        savingCalls.push_back(on);
    }
};

// A push whose recovery stream is the program's own, with a GPS track written beside it.
struct HeldPush : recordtest::OwnStreamPush<SavingUi> {
    HeldPush(Rig& rig, std::string p) : OwnStreamPush(rig, std::move(p)) {
        rec.gGPSLog = true;  // the GPS track is written beside the stream
    }
};

using testsupport::HeldDisk;

TEST(RecordSync, TheWindowThreadGoesOnWhileTheDiskHoldsASyncAndTheEndSaysItSaves) {
    Rig r;
    r.sim.dataStop = 400;
    HeldDisk disk(false);
    {
        HeldPush push(r, r.dir.file("HELD.lif.raw.bin"));
        push.rec.syncWorker().setSyncFunction([&disk](int fd, core::SyncKind kind) { return disk.sync(fd, kind); });
        push.stream.setSyncInterval(0);  // every point is due on disk at once
        int ticks = 0;
        QTimer ticker;  // a window's timer
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(5);

        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        // The first point's sync is held by the disk ...
        ASSERT_TRUE(io::waitUntil([&] { return disk.waiting > 0; }, 30000));
        const int storedAtHold = push.ui.stored;
        const int ticksAtHold = ticks;
        // ... while the timers fire and further steps are stored.
        EXPECT_TRUE(io::waitUntil([&] { return push.ui.stored >= storedAtHold + 5 && ticks >= ticksAtHold + 5; }, 30000));
        EXPECT_GT(disk.waiting.load(), 0);
        EXPECT_EQ(disk.done.load(), 0);
        // The disk fails the syncs: said while the push goes on.
        disk.setOpen(true, EIO);
        ASSERT_TRUE(io::waitUntil([&] { return !push.ui.notices.empty(); }, 10000));
        EXPECT_TRUE(push.ui.notices[0].starts_with(acq::kRecoveryWriteMessage)) << push.ui.notices[0];
        EXPECT_NE(push.ui.notices[0].find("could not be put on disk: " + std::string(std::strerror(EIO))),
                  std::string::npos)
            << push.ui.notices[0];
        EXPECT_TRUE(push.rec.busy());
        EXPECT_TRUE(push.ui.savingCalls.empty());

        // The end waits for a disk that holds its syncs again: the windows are told the log is
        // being saved, their timers go on, and a new start is refused until the save has ended.
        disk.setOpen(false);
        int ticksWhileSaving = 0;
        bool startRefused = true;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!push.ui.saving || disk.waiting == 0) return;
            ++ticksWhileSaving;
            if (push.rec.RecordLog_Start()) startRefused = false;
            if (ticksWhileSaving == 5) disk.setOpen(true);
        });
        push.rec.RequestStop();
        ASSERT_TRUE(push.rec.waitForEnd());
        EXPECT_GE(ticksWhileSaving, 5);
        EXPECT_TRUE(startRefused);
        EXPECT_EQ(push.ui.savingCalls, (std::vector<bool>{true, false}));
        EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        EXPECT_TRUE(std::filesystem::exists(push.path));
        EXPECT_TRUE(push.files.gpsTrack.path().empty());  // closed
    }
}

// End Test of a dissipation test (also the one the program's close makes) waits for the disk on
// the sync worker: the window thread's timers go on while the disk holds the file's last sync, and
// the operator's keys and clicks wait until the file is closed.
TEST(RecordSync, EndTestOfADissipationTestWaitsForTheDiskOffTheWindowThread) {
    Rig r(false);
    HeldDisk disk(false);
    disk.setOpen(true);
    r.rec.syncWorker().setSyncFunction([&disk](int fd, core::SyncKind kind) { return disk.sync(fd, kind); });
    r.hub.cData().File_FullPath(r.dir.file("MW-01.lif.raw.bin"));
    acq::PpdtTest test{r.files, r.prompter, [] { return std::string("12.35"); }};
    test.diskSync = [&disk](int fd, core::SyncKind kind) { return disk.sync(fd, kind); };
    test.Form_Load();
    ASSERT_TRUE(test.start(42.5f)) << r.prompter.lastMessage();
    ASSERT_TRUE(io::waitUntil([&] { return r.rec.syncWorker().pending() == 0; }, 10000));
    const std::string path = test.filePath();

    disk.setOpen(false);
    int ticksWhileHeld = 0;
    QTimer ticker;  // a window's timer
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (disk.waiting == 0) return;
        if (++ticksWhileHeld == 5) disk.setOpen(true);
    });
    ticker.start(5);
    test.cmdEnd_Click();
    EXPECT_GE(ticksWhileHeld, 5);
    EXPECT_FALSE(test.running());
    EXPECT_FALSE(r.files.ppdtLog.isOpen());
    EXPECT_GE(disk.done.load(), 1);
    EXPECT_TRUE(r.prompter.messages().empty()) << r.prompter.lastMessage();
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(text.starts_with("Time\tPressure\tLog: ")) << text;
    EXPECT_TRUE(text.ends_with("0\t42.500\r\n") || text.ends_with("0\t42,500\r\n")) << text;
}

}  // namespace

namespace {

// End Test of a dissipation test in one folder while the disk of another folder holds a sync that
// never comes back (an earlier push's stream on a stick that died): the test's file is made,
// written and put on disk by a writer of the test's own, never behind the worker's dead thread, so
// End Test ends with the file whole, and the dead disk's sync is still out.
TEST(RecordSync, EndTestIsNotQueuedBehindADeadDisk) {
    Rig r(false);
    const std::string field = r.dir.file("field");
    std::filesystem::create_directories(field);
    HeldDisk disk(true, field);
    r.rec.setSyncFunction([&disk](int fd, core::SyncKind kind) { return disk.sync(fd, kind); },
                          [&disk](std::uint64_t dev) { return disk.progress(dev); });
    r.rec.syncWorker().setNotAnsweringAfter(std::chrono::milliseconds(300));
    disk.setOpen(false);
    const int dead = ::open((field + "/OLD.lif.raw.temp").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(dead, 0);
    ASSERT_TRUE(r.rec.syncWorker().submit(dead, core::SyncKind::Data, {}));
    ::close(dead);
    ASSERT_TRUE(io::waitUntil([&] { return disk.waiting > 0; }, 10000));

    r.hub.cData().File_FullPath(r.dir.file("MW-02.lif.raw.bin"));
    acq::PpdtTest test{r.files, r.prompter, [] { return std::string("12.35"); }};
    test.Form_Load();
    ASSERT_TRUE(test.start(7.5f)) << r.prompter.lastMessage();
    const std::string path = test.filePath();
    test.cmdEnd_Click();
    EXPECT_FALSE(test.running());
    EXPECT_FALSE(r.files.ppdtLog.isOpen());
    EXPECT_TRUE(r.prompter.messages().empty()) << r.prompter.lastMessage();
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(text.ends_with("0\t7.500\r\n") || text.ends_with("0\t7,500\r\n")) << text;
    EXPECT_GT(disk.waiting.load(), 0);
    disk.setOpen(true);
    ASSERT_TRUE(io::waitUntil([&] { return r.rec.syncWorker().pending() == 0; }, 10000));
}

// The end of a push builds the log's bytes (its waveform block) on a thread of its own while the
// windows' timers go on, and the file holds byte for byte what a save built on the calling thread
// (no wait in force) writes from the same log.
TEST(RecordSync, TheEndBuildsTheLogsBytesOffTheWindowThreadAndTheyAreTheSame) {
    Rig r;
    recordtest::OwnStreamPush<SavingUi> push(r, r.dir.file("BYTES.lif.raw.bin"));
    push.ui.stopAt = 80;
    int ticksWhileSaving = 0;
    QTimer ticker;  // a window's timer
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (push.ui.saving) ++ticksWhileSaving;
    });
    ticker.start(0);
    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    ASSERT_TRUE(push.rec.waitForEnd());
    ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
    ASSERT_EQ(r.hub.arrays.gDataIndex, 80);
    EXPECT_NE(push.files.savingBuiltOn, std::thread::id());
    EXPECT_NE(push.files.savingBuiltOn, std::this_thread::get_id());
    EXPECT_GT(ticksWhileSaving, 0);
    ticker.stop();

    const auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const std::string pushed = bytesOf(push.path);
    const auto samples = static_cast<std::size_t>(r.hub.cData().WavePoints()) + 1;
    ASSERT_GT(pushed.size(), 80 * samples * sizeof(float));
    std::string again = push.path;
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(push.files, again)) << push.prompter.lastMessage();
    EXPECT_EQ(push.files.savingBuiltOn, std::this_thread::get_id());
    EXPECT_TRUE(bytesOf(again) == pushed);
}

}  // namespace
