// A disk that never answers a sync: the operator is told which folder's disk it is while the push
// goes on; the end stops waiting for it and asks for another folder, where the log is saved whole
// from memory; the recorder can go (the program end) while the disk still holds the sync. And the
// end's order: nothing of the loop runs while the end waits for the disk.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <thread>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/record_files.h"
#include "core/file_system.h"
#include "core/sync_worker.h"
#include "logfiles/file_io.h"
#include "record_rig.h"
#include "support/held_disk.h"
#include "support/held_io.h"

namespace {

using recordtest::Rig;

struct StuckUi : recordtest::TestUi {
    std::vector<std::string> notices;
    std::vector<bool> savingCalls;
    void recordingNotice(const std::string& text) override { notices.push_back(text); }
    void savingLog(bool on) override { savingCalls.push_back(on); }
};

using testsupport::HeldDisk;

// The tests' own limit for a disk that shows no progress: long enough that no disk that answers, on
// however busy a machine, is ever taken for one that does not. A window thread that waited for the
// disk would stand still for that long in one go.
constexpr int kLimitMs = 3000;
constexpr std::chrono::milliseconds kLimit{kLimitMs};

TEST(RecordStuckDisk, TheFolderIsNamedDuringThePushAndTheLogIsSavedWholeElsewhere) {
    Rig r;
    // Answers until it is stopped. Never freed: a thread the worker leaves to a held sync may still
    // be inside it when the test ends.
    HeldDisk& disk = *new HeldDisk(true, r.dir.file("field"));
    std::filesystem::create_directories(r.dir.file("field"));
    std::filesystem::create_directories(r.dir.file("stick"));
    const std::string elsewhere = r.dir.file("stick/STUCK.lif.raw.bin");
    {
        recordtest::OwnStreamPush<StuckUi> push(r, r.dir.file("field/STUCK.lif.raw.bin"));
        push.rec.notAnsweringMs = kLimitMs;
        push.rec.setSyncFunction([&disk](int fd, core::SyncKind kind) { return disk.sync(fd, kind); },
                                 disk.progressFunction());
        push.stream.setSyncInterval(0);  // every point is due on disk at once
        push.prompter.answerText(elsewhere);

        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
        disk.setOpen(false);
        // Told once, naming the folder, while the steps go on.
        ASSERT_TRUE(io::waitUntil([&] { return !push.ui.notices.empty(); }, 30000));
        const int storedAtNotice = push.ui.stored;
        EXPECT_TRUE(io::waitUntil([&] { return push.ui.stored >= storedAtNotice + 3; }, 30000));
        ASSERT_EQ(push.ui.notices.size(), 1u);
        const std::string& notice = push.ui.notices[0];
        EXPECT_TRUE(notice.starts_with(std::string(acq::kDiskNotAnswering) + r.dir.file("field") +
                                       acq::kDiskNotAnsweringIs))
            << notice;
        EXPECT_NE(notice.find("STUCK.lif.raw.bin.temp"), std::string::npos) << notice;
        EXPECT_NE(notice.find(acq::kStreamWriteGoesOn), std::string::npos) << notice;
        EXPECT_TRUE(push.ui.savingCalls.empty());

        // The end does not wait for good: it says which disk and asks for another folder.
        push.rec.RequestStop();
        ASSERT_TRUE(push.rec.waitForEnd());
        const std::int64_t points = r.hub.arrays.gDataIndex;
        ASSERT_GT(points, 3);
        EXPECT_EQ(push.ui.savingCalls, (std::vector<bool>{true, false}));
        EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        bool asked = false;
        for (const auto& rec : push.prompter.records())
            if (rec.text.starts_with(std::string(acq::kDiskNotAnswering) + r.dir.file("field") +
                                     acq::kDiskNotAnsweringIs) &&
                rec.text.find(std::to_string(points) + " points are kept in memory") != std::string::npos)
                asked = true;
        EXPECT_TRUE(asked) << push.prompter.lastMessage();
        EXPECT_EQ(push.ui.notices.size(), 1u);

        // Whole in the other folder.
        Rig::Readback back;
        ASSERT_TRUE(back.load(elsewhere)) << back.ctx.lastError;
        ASSERT_EQ(back.data.DataPoints() + 1, points);
        for (int p = 0; p < static_cast<int>(points); ++p) {
            EXPECT_NEAR(back.arrays.gDataTable(0, p), r.hub.arrays.gDataTable(0, p), recordtest::kDepthKept) << p;
            EXPECT_EQ(back.arrays.gWaveMatrix(5, p), r.hub.arrays.gWaveMatrix(5, p)) << p;
        }
        EXPECT_FALSE(std::filesystem::exists(r.dir.file("field/STUCK.lif.raw.bin")));

        // The recorder goes (the program ends) while the disk still holds its sync.
        EXPECT_GT(disk.waiting.load(), 0);
    }
    disk.setOpen(true);
}

// The longest time the window thread stood still between two ticks of a 5 ms timer, while it ran.
struct StallWatch {
    using Clock = std::chrono::steady_clock;
    QTimer ticker;
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
    std::function<void()> onTick;
    StallWatch() {
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            longest = std::max(longest, now - last);
            last = now;
            if (onTick) onTick();
        });
        ticker.start(5);
    }
};

bool anyStartsWith(const std::vector<std::string>& texts, const std::string& start) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(start); });
}

// The held disk's sync for a recorder, counting the syncs of the disk's folder that the window
// thread asked itself (a window thread that waits on the disk; the count is shared with the
// threads left to the disk).
std::function<int(int, core::SyncKind)> syncNotingWindow(HeldDisk& disk, const std::string& folder,
                                                       const std::shared_ptr<std::atomic<int>>& windowSyncs) {
    return [&disk, folder, windowSyncs, window = std::this_thread::get_id()](int fd, core::SyncKind kind) {
        if (std::this_thread::get_id() == window) {
            std::error_code ec;
            if (std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string().starts_with(folder))
                ++*windowSyncs;
        }
        return disk.sync(fd, kind);
    };
}

// A disk that takes what is written, but slowly (its syncs show progress and answer after many
// times the limit): the end waits for it with the windows going, says once that the disk is slow,
// tells no error, and the log is saved where it was named.
TEST(RecordStuckDisk, ASlowDiskIsWaitedForAndTheLogIsSavedWhereItWasNamed) {
    Rig r;
    const std::string field = r.dir.file("field");
    std::filesystem::create_directories(field);
    HeldDisk disk(true, field);
    disk.setSlow(true);
    {
        recordtest::OwnStreamPush<StuckUi> push(r, field + "/SLOW.lif.raw.bin");
        push.rec.notAnsweringMs = kLimitMs;
        const auto windowSyncs = std::make_shared<std::atomic<int>>(0);
        push.rec.setSyncFunction(syncNotingWindow(disk, field, windowSyncs),
                                 [&disk](std::uint64_t dev) { return disk.progress(dev); });
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));

        // The disk slows down at the stop, and answers once the end has told it slow and has waited
        // for it twice the limit.
        const std::string slow = std::string(acq::kDiskSlow) + field + acq::kDiskSlowIs;
        StallWatch watch;
        StallWatch::Clock::time_point heldTo{};
        disk.setOpen(false);
        watch.onTick = [&] {
            if (heldTo == StallWatch::Clock::time_point{} && anyStartsWith(push.ui.notices, slow) &&
                push.rec.syncWorker().held(2 * kLimit)) {
                heldTo = StallWatch::Clock::now();
                disk.setOpen(true);
            }
        };
        push.rec.RequestStop();
        ASSERT_TRUE(push.rec.waitForEnd());
        ASSERT_NE(heldTo, StallWatch::Clock::time_point{});
        EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        EXPECT_TRUE(std::filesystem::exists(field + "/SLOW.lif.raw.bin"));
        EXPECT_GT(disk.done.load(), 0);
        // Told slow once, never as an error or as not answering.
        EXPECT_EQ(std::count_if(push.ui.notices.begin(), push.ui.notices.end(),
                                [&](const std::string& n) { return n.starts_with(slow); }),
                  1);
        EXPECT_FALSE(anyStartsWith(push.ui.notices, acq::kDiskNotAnswering + field + acq::kDiskNotAnsweringIs));
        EXPECT_TRUE(push.prompter.messages().empty()) << push.prompter.lastMessage();
        // The window thread asked the disk for nothing itself: it kept its events going meanwhile.
        EXPECT_EQ(windowSyncs->load(), 0);
        Rig::Readback back;
        ASSERT_TRUE(back.load(field + "/SLOW.lif.raw.bin")) << back.ctx.lastError;
        EXPECT_EQ(back.data.DataPoints() + 1, r.hub.arrays.gDataIndex);
    }
}

// The save's disk stops at the end, and the operator saves the log elsewhere; the disk then answers
// at last. The save left to it, given up once the log was saved elsewhere, ends by itself and puts
// no second copy at the name, nor leaves its temporary file: the log is whole where it went, and
// the window thread never stood still for the disk.
TEST(RecordStuckDisk, ASaveLeftToADeadDiskPutsNothingAtItsNameOnceTheLogIsSavedElsewhere) {
    Rig r;
    const std::string field = r.dir.file("field");
    const std::string stick = r.dir.file("stick");
    std::filesystem::create_directories(field);
    std::filesystem::create_directories(stick);
    HeldDisk disk(true, field);
    std::vector<std::string> held;  // the files whose sync the dead disk held, with the thread that asked
    std::mutex heldMutex;
    std::int64_t points = 0;
    {
        recordtest::OwnStreamPush<StuckUi> push(r, field + "/LATE.lif.raw.bin");
        push.rec.notAnsweringMs = kLimitMs;
        const auto windowThread = std::this_thread::get_id();
        push.rec.setSyncFunction(
            [&](int fd, core::SyncKind kind) {
                char link[64];
                std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
                std::error_code ec;
                const std::string file = std::filesystem::read_symlink(link, ec).string();
                {
                    std::lock_guard lock(heldMutex);
                    if (file.starts_with(field))
                        held.push_back(file + (std::this_thread::get_id() == windowThread ? " (window)" : ""));
                }
                return disk.sync(fd, kind);
            },
            [&disk](std::uint64_t dev) { return disk.progress(dev); });
        push.prompter.answerText(stick + "/LATE.lif.raw.bin");
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
        disk.setOpen(false);
        push.rec.RequestStop();
        ASSERT_TRUE(push.rec.waitForEnd());
        points = r.hub.arrays.gDataIndex;
        EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        const auto messages = push.prompter.messages();
        EXPECT_TRUE(anyStartsWith(messages, acq::kDiskNotAnswering + field + acq::kDiskNotAnsweringIs));
        EXPECT_FALSE(std::any_of(messages.begin(), messages.end(),
                                 [](const std::string& m) { return m.find("could not be saved") != std::string::npos; }))
            << push.prompter.lastMessage();
        {
            std::lock_guard lock(heldMutex);
            // The log's own temporary file was among what the dead disk held, asked by no window.
            EXPECT_TRUE(std::any_of(held.begin(), held.end(),
                                    [](const std::string& f) { return f.ends_with("LATE.lif.raw.bin.part"); }));
            for (const auto& f : held) EXPECT_FALSE(f.ends_with(" (window)")) << f;
        }
        EXPECT_FALSE(std::filesystem::exists(field + "/LATE.lif.raw.bin"));
        disk.setOpen(true);  // the disk answers, the recorder still there
        EXPECT_TRUE(io::waitUntil([&] { return push.rec.syncWorker().leftThreads() == 0; }, 30000));
        EXPECT_TRUE(io::waitUntil([&] { return core::diskWorkOut() == 0; }, 30000));
        EXPECT_FALSE(std::filesystem::exists(field + "/LATE.lif.raw.bin"));
    }
    for (const std::string& log : {stick + "/LATE.lif.raw.bin"}) {
        SCOPED_TRACE(log);
        Rig::Readback back;
        ASSERT_TRUE(back.load(log)) << back.ctx.lastError;
        ASSERT_EQ(back.data.DataPoints() + 1, points);
        for (int p = 0; p < static_cast<int>(points); ++p) {
            EXPECT_NEAR(back.arrays.gDataTable(0, p), r.hub.arrays.gDataTable(0, p), recordtest::kDepthKept) << p;
            EXPECT_EQ(back.arrays.gWaveMatrix(5, p), r.hub.arrays.gWaveMatrix(5, p)) << p;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(field + "/LATE.lif.raw.bin.part"));
}

// The end's box, whose busy pointer comes once the push's streams are closed: the disk stops then.
struct HoldAtBusyUi : StuckUi {
    std::function<void()> onBusy;
    void busy(bool on) override {
        if (on && onBusy) std::exchange(onBusy, nullptr)();
    }
};

// Every call of the save's disk stops at the end, once the push's streams are closed: its writes,
// creates, renames, removals and syncs. The window thread makes none of them (the log is built in memory and written by a job of the sync
// worker) and never stands still for the disk; the other folder is asked for within the limit and
// the log is saved there whole; once the disk answers, the job left to it ends without a second copy
// at the first name.
TEST(RecordStuckDisk, AllCallsOfTheDiskHeldAtTheEndNoneIsTheWindowThreadsAndTheLogIsSavedElsewhere) {
    Rig r;
    const std::string field = r.dir.file("field");
    const std::string stick = r.dir.file("stick");
    std::filesystem::create_directories(field);
    std::filesystem::create_directories(stick);
    testsupport::HeldIo disk(field);
    std::int64_t points = 0;
    {
        recordtest::OwnStreamPush<HoldAtBusyUi> push(r, field + "/HELD.lif.raw.bin");
        push.rec.notAnsweringMs = kLimitMs;
        push.rec.setSyncFunction(core::syncDescriptor, disk.progressFunction());
        push.prompter.answerText(stick + "/HELD.lif.raw.bin");
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
        const auto windowThread = std::this_thread::get_id();
        std::size_t before = 0;
        push.ui.onBusy = [&] {
            before = disk.callsOn(windowThread).size();
            disk.hold();
        };
        push.rec.RequestStop();
        ASSERT_TRUE(push.rec.waitForEnd());
        points = r.hub.arrays.gDataIndex;
        EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        EXPECT_TRUE(anyStartsWith(push.prompter.messages(), acq::kDiskNotAnswering + field + acq::kDiskNotAnsweringIs))
            << push.prompter.lastMessage();
        const auto mine = disk.callsOn(windowThread);
        for (std::size_t i = before; i < mine.size(); ++i)
            ADD_FAILURE() << "the window thread called " << mine[i].function << " on " << mine[i].path;
        EXPECT_GT(disk.heldNow(), 0);
        EXPECT_FALSE(std::filesystem::exists(field + "/HELD.lif.raw.bin"));
        disk.answer();
        EXPECT_TRUE(io::waitUntil([&] { return push.rec.syncWorker().leftThreads() == 0; }, 30000));
        EXPECT_TRUE(io::waitUntil([&] { return core::diskWorkOut() == 0; }, 30000));
        EXPECT_FALSE(std::filesystem::exists(field + "/HELD.lif.raw.bin"));
        EXPECT_FALSE(std::filesystem::exists(field + "/HELD.lif.raw.bin.part"));
    }
    for (const std::string& log : {stick + "/HELD.lif.raw.bin"}) {
        SCOPED_TRACE(log);
        Rig::Readback back;
        ASSERT_TRUE(back.load(log)) << back.ctx.lastError;
        ASSERT_EQ(back.data.DataPoints() + 1, points);
        for (int p = 0; p < static_cast<int>(points); ++p)
            EXPECT_EQ(back.arrays.gWaveMatrix(5, p), r.hub.arrays.gWaveMatrix(5, p)) << p;
    }
}

// The disk of the data root's log folder stops at the end, once the push's streams are closed: the
// log is saved where it was named, and the catalogue entry written after it waits for that disk on
// the sync worker, never on the window thread, which goes on running its events. At the limit the
// end goes on, saying that the entry could not be written since the disk is not answering and that
// the log itself is saved. Once the disk answers, the entry left to it is not written after all (the
// operator was told it was not) and leaves no temporary file.
TEST(RecordStuckDisk, ACatalogueFolderNotAnsweringAtTheEndLeavesTheEntryOutAndTheLogSaved) {
    Rig r;
    const std::string field = r.dir.file("field");
    std::filesystem::create_directories(field);
    const std::string catalogue = core::modTools::GetDataRoot() + "/log";
    std::filesystem::create_directories(catalogue);
    testsupport::HeldIo disk(catalogue);
    const std::string log = field + "/CATHELD.lif.raw.bin";
    std::int64_t points = 0;
    {
        recordtest::OwnStreamPush<HoldAtBusyUi> push(r, log);
        push.rec.notAnsweringMs = kLimitMs;
        push.rec.setSyncFunction(core::syncDescriptor, disk.progressFunction());
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
        const auto windowThread = std::this_thread::get_id();
        push.ui.onBusy = [&] { disk.hold(testsupport::IoCall::Open | testsupport::IoCall::Write | testsupport::IoCall::Rename); };
        // Were the entry written on the window thread, nothing there would ever answer the disk: it
        // then answers after a while, and the calls below tell.
        std::atomic<bool> ended{false};
        std::thread rescue([&] {
            for (int i = 0; i < 20000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!ended) disk.answer();
        });
        push.rec.RequestStop();
        const bool endedOk = push.rec.waitForEnd();
        ended = true;
        rescue.join();
        ASSERT_TRUE(endedOk);
        points = r.hub.arrays.gDataIndex;
        EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        EXPECT_GT(disk.heldNow(), 0);  // the entry's file is still held
        EXPECT_TRUE(disk.callsOn(windowThread).empty())
            << "the window thread called " << disk.callsOn(windowThread).front().function;
        const auto messages = push.prompter.messages();
        const auto told = std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
            return m.starts_with("The log catalogue entry could not be written:\r\n");
        });
        ASSERT_NE(told, messages.end()) << push.prompter.lastMessage();
        EXPECT_NE(told->find("\r\nthe disk of the folder " + catalogue + " is not answering\r\n"), std::string::npos)
            << *told;
        EXPECT_TRUE(told->ends_with("\r\nThe log itself is saved.")) << *told;
        // Nothing else was told: the log, its table and its side files are where they belong.
        EXPECT_EQ(messages.size(), 1u) << push.prompter.lastMessage();

        disk.answer();
        EXPECT_TRUE(io::waitUntil([&] { return push.rec.syncWorker().leftThreads() == 0; }, 30000));
    }
    Rig::Readback back;
    ASSERT_TRUE(back.load(log)) << back.ctx.lastError;
    EXPECT_EQ(back.data.DataPoints() + 1, points);
    for (const auto& entry : std::filesystem::directory_iterator(catalogue)) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.starts_with(".")) << name;  // no temporary file left
        if (!entry.is_regular_file()) continue;  // the notes' folder other pushes left
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("[CATHELD]"), std::string::npos) << name;
    }
}

// A dead disk at the end, with the GPS track and the oxygen readings open on it, and the operator
// giving the log up: each close stops waiting for the disk at the limit, says so, and the end ends,
// the dead disk's syncs left to threads of their own.
TEST(RecordStuckDisk, SideFilesOfADeadDiskCloseAtTheLimit) {
    Rig r;
    const std::string field = r.dir.file("field");
    std::filesystem::create_directories(field);
    // Never freed: a thread the writer leaves to a held sync may still be inside it when the test ends.
    HeldDisk& disk = *new HeldDisk(true, field);
    {
        recordtest::OwnStreamPush<StuckUi> push(r, field + "/DEAD.lif.raw.bin");
        push.rec.notAnsweringMs = kLimitMs;
        push.rec.gGPSLog = true;  // the GPS track is written beside the stream
        const auto windowSyncs = std::make_shared<std::atomic<int>>(0);
        push.rec.setSyncFunction(syncNotingWindow(disk, field, windowSyncs),
                                 [&disk](std::uint64_t dev) { return disk.progress(dev); });
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(push.files.gpsTrack.isOpen());
        push.files.o2Readings.setSyncWorker(&push.rec.syncWorker());
        ASSERT_TRUE(push.files.o2Readings.open(field + "/DEAD.o2.rt.txt", true));
        ASSERT_TRUE(push.files.o2Readings.append("1\t2\r\n"));
        ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
        disk.setOpen(false);
        // The other folder is refused (the dialog cancelled), and the log given up.
        push.prompter.answerText(std::nullopt);
        push.prompter.answerBool(true);
        push.rec.RequestStop();
        ASSERT_TRUE(push.rec.waitForEnd());
        EXPECT_FALSE(push.rec.lastWriteOk());
        EXPECT_FALSE(push.files.gpsTrack.isOpen());
        EXPECT_FALSE(push.files.o2Readings.isOpen());
        const auto messages = push.prompter.messages();
        for (const char* what : {".gps.txt", "DEAD.o2.rt.txt"}) {
            EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
                return m.find(what) != std::string::npos && m.find(modFileIO::kDiskNotAnsweringWhy) != std::string::npos;
            })) << what << ": " << push.prompter.lastMessage();
        }
        EXPECT_TRUE(anyStartsWith(messages, acq::kDiskNotAnswering + field + acq::kDiskNotAnsweringIs));
        EXPECT_FALSE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
            return m.find("Input/output error") != std::string::npos;
        }));
        EXPECT_GT(disk.waiting.load(), 0);  // the dead disk still holds its syncs
        EXPECT_GE(push.rec.syncWorker().leftThreads(), 1u);
        EXPECT_EQ(windowSyncs->load(), 0);  // the window thread asked the dead disk for nothing itself
    }
    disk.setOpen(true);
    for (int i = 0; i < 10000 && disk.waiting > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The streams close with the events going: their sync timer is stopped before, so nothing asks a
// stream that is closing to sync.
struct ClosingFiles : recordtest::TestFiles {
    bool closing = false;
    int syncsWhileClosing = 0, syncs = 0;
    std::int64_t tempSyncDueInMs() const override { return 0; }
    bool tempSync() override {
        ++syncs;
        if (closing) ++syncsWhileClosing;
        return true;
    }
    void tempClose() override {
        closing = true;
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();  // as a close waiting for the disk
        closing = false;
        TestFiles::tempClose();
    }
};

TEST(RecordStuckDisk, NoStreamSyncIsAskedForWhileTheStreamsClose) {
    Rig r;
    ClosingFiles files;
    files.hub = &r.hub;
    files.path = r.dir.file("ORDER.lif.raw.bin");
    recordtest::TestUi ui;
    acq::Recorder rec{r.hub, r.files, r.settings, r.prompter, ui, files};
    rec.gFirstPushDone = rec.gREFresh = true;
    ui.rec = &rec;
    ui.stopAt = 5;
    ASSERT_TRUE(rec.RecordLog_Start()) << r.prompter.lastMessage();
    ASSERT_TRUE(rec.waitForEnd());
    EXPECT_TRUE(rec.lastWriteOk()) << r.prompter.lastMessage();
    EXPECT_GT(files.syncs, 0);  // the timer did run during the push
    EXPECT_EQ(files.syncsWhileClosing, 0);
}

}  // namespace
