// A disk that never answers a sync: the operator is told which folder's disk it is while the push
// goes on; the end stops waiting for it and asks for another folder, where the log is saved whole
// from memory; the recorder can go (the program end) while the disk still holds the sync. And the
// end's order: nothing of the loop runs while the end waits for the disk.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/record_files.h"
#include "core/sync_worker.h"
#include "logfiles/file_io.h"
#include "record_rig.h"
#include "support/held_disk.h"

namespace {

using recordtest::Rig;

struct StuckUi : recordtest::TestUi {
    std::vector<std::string> notices;
    std::vector<bool> savingCalls;
    void recordingNotice(const std::string& text) override { notices.push_back(text); }
    void savingLog(bool on) override { savingCalls.push_back(on); }
};

using testsupport::HeldDisk;

TEST(RecordStuckDisk, TheFolderIsNamedDuringThePushAndTheLogIsSavedWholeElsewhere) {
    Rig r;
    HeldDisk disk(true, r.dir.file("field"));  // answers until it is stopped
    std::filesystem::create_directories(r.dir.file("field"));
    std::filesystem::create_directories(r.dir.file("stick"));
    const std::string elsewhere = r.dir.file("stick/STUCK.lif.raw.bin");
    {
        recordtest::OwnStreamPush<StuckUi> push(r, r.dir.file("field/STUCK.lif.raw.bin"));
        push.rec.notAnsweringMs = 300;
        push.rec.setSyncFunction([&disk](int fd, core::SyncKind kind) { return disk.sync(fd, kind); });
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
            EXPECT_FLOAT_EQ(back.arrays.gDataTable(0, p), r.hub.arrays.gDataTable(0, p)) << p;
            EXPECT_EQ(back.arrays.gWaveMatrix(5, p), r.hub.arrays.gWaveMatrix(5, p)) << p;
        }
        EXPECT_FALSE(std::filesystem::exists(r.dir.file("field/STUCK.lif.raw.bin")));

        // The recorder goes (the program ends) while the disk still holds its sync.
        EXPECT_GT(disk.waiting.load(), 0);
    }
    disk.setOpen(true);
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
