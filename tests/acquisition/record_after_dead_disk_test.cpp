// The push after a push whose disk died: whatever the dead disk still holds of the push before is
// left to threads of its own, and the next push, in a folder of a healthy disk, records and puts its
// stream on disk as any push does, its notices naming only its own folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "acquisition/record_files.h"
#include "core/sync_worker.h"
#include "logfiles/file_io.h"
#include "record_rig.h"
#include "support/held_io.h"

namespace {

using recordtest::Rig;
using testsupport::HeldIo;
using testsupport::IoCall;

struct NoticeUi : recordtest::TestUi {
    std::vector<std::string> notices;
    void recordingNotice(const std::string& text) override { notices.push_back(text); }
};

// The syncs of the stream in `folder` that went through.
int streamSyncs(const HeldIo& disk) {
    const auto calls = disk.calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const HeldIo::Call& c) {
        return c.kind == IoCall::Sync && c.err == 0 && c.path.ends_with(".lif.raw.bin.temp");
    }));
}

// How the disk of the push before dies: during that push (its end then saves the log elsewhere), or
// just after its end, with the last sync of its stream still to come.
enum class Died { DuringThePush, AfterItsEnd };

void pushAfterADeadDisk(Died died) {
    Rig r;
    const std::string field = r.dir.file("field");
    const std::string stick = r.dir.file("stick");
    const std::string next = r.dir.file("next");
    for (const auto& f : {field, stick, next}) std::filesystem::create_directories(f);
    HeldIo dead(field);
    HeldIo healthy(next);  // answers: watched only
    const auto window = std::this_thread::get_id();

    recordtest::OwnStreamPush<NoticeUi> push(r, field + "/DEAD.lif.raw.bin");
    push.rec.notAnsweringMs = 1000;
    push.rec.syncWorker().setProgressFunction(dead.progressFunction());
    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    if (died == Died::DuringThePush) {
        ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
        dead.hold(IoCall::Sync);
        ASSERT_TRUE(io::waitUntil([&] { return !push.ui.notices.empty(); }, 30000));
        push.prompter.answerText(stick + "/DEAD.lif.raw.bin");
        push.rec.RequestStop();
        ASSERT_TRUE(push.rec.waitForEnd());
    } else {
        // The stream's syncs a long while apart: the one after the last point is still to come when
        // the push has ended, and it is what the disk holds as it dies.
        push.stream.setSyncInterval(2000);
        ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
        push.rec.RequestStop();
        ASSERT_TRUE(push.rec.waitForEnd());
        dead.hold(IoCall::Sync);
        push.stream.setSyncInterval(1000);
    }
    ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
    ASSERT_TRUE(io::waitUntil([&] { return dead.heldNow() > 0; }, 30000)) << "the dead disk holds nothing";

    // The next push, on a healthy disk, at once.
    const auto toldBefore = push.ui.notices.size();
    push.path = next + "/NEXT.lif.raw.bin";
    push.ui.stored = 0;
    push.rec.gREFresh = true;  // a fresh reference, as the operator takes between pushes
    r.hub.cDepth().Emulate_Play();
    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    // Its stream goes on disk while it records: syncs come back with points after them.
    ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 5; }, 30000));
    EXPECT_TRUE(io::waitUntil([&] { return streamSyncs(healthy) >= 2; }, 30000)) << streamSyncs(healthy);
    // Long enough for a disk the push waited on to be told.
    const int storedThen = push.ui.stored;
    EXPECT_TRUE(io::waitUntil([&] { return push.ui.stored >= storedThen + 5; }, 30000));
    io::waitUntil([] { return false; }, 2 * push.rec.notAnsweringMs);
    push.rec.RequestStop();
    ASSERT_TRUE(push.rec.waitForEnd());
    EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
    EXPECT_TRUE(std::filesystem::exists(next + "/NEXT.lif.raw.bin"));
    // Nothing the push before left on the dead disk is told as this push's.
    for (auto i = toldBefore; i < push.ui.notices.size(); ++i) ADD_FAILURE() << push.ui.notices[i];
    // The window thread put nothing on disk itself.
    EXPECT_TRUE(healthy.callsOn(window, IoCall::Sync).empty());
    EXPECT_GT(dead.heldNow(), 0);  // the dead disk still holds the push before's sync
    dead.answer();
}

TEST(RecordAfterDeadDisk, ThePushAfterOneWhoseDiskDiedRecordsAndSyncsInItsOwnFolder) {
    pushAfterADeadDisk(Died::DuringThePush);
}

TEST(RecordAfterDeadDisk, ASyncOfThePushBeforeHeldAtTheStartIsNotThisPushs) {
    pushAfterADeadDisk(Died::AfterItsEnd);
}

struct EndUi : NoticeUi {
    std::function<void()> onBusy;
    void busy(bool on) override {
        if (on && onBusy) std::exchange(onBusy, nullptr)();
    }
};

// What the operator was told that names `folder` or a disk waited for, from message `from` on.
std::vector<std::string> toldOfDisks(const std::vector<std::string>& texts, std::size_t from, const std::string& folder) {
    std::vector<std::string> told;
    for (auto i = from; i < texts.size(); ++i)
        if (texts[i].find(folder) != std::string::npos || texts[i].find("not answering") != std::string::npos ||
            texts[i].find(acq::kDiskWaiting) != std::string::npos)
            told.push_back(texts[i]);
    return told;
}

// The disk of the push's folder stops at its end, once its streams are closed, and the log is saved
// in another folder. The next push starts at once, in the folder that took the log or in a third
// one, while that disk stays dead: it records, is told nothing of that disk, and its end saves its
// log in its own folder. Once the disk answers again, a push in its folder goes as any other.
TEST(RecordAfterDeadDisk, TheNextPushAfterADeadDiskEndIsToldNothingOfThatDisk) {
    for (const bool inTheSaveFolder : {true, false}) {
        SCOPED_TRACE(inTheSaveFolder ? "the next push in the folder that took the log" : "in a third folder");
        Rig r;
        const std::string field = r.dir.file("field");
        const std::string stick = r.dir.file("stick");
        const std::string third = r.dir.file("third");
        for (const auto& f : {field, stick, third}) std::filesystem::create_directories(f);
        HeldIo dead(field);
        recordtest::OwnStreamPush<EndUi> push(r, field + "/FIRST.lif.raw.bin");
        push.rec.notAnsweringMs = 3000;  // no disk that answers, however busy the machine, reaches it
        push.rec.setSyncFunction(core::syncDescriptor, dead.progressFunction());
        push.prompter.answerText(stick + "/FIRST.lif.raw.bin");
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= 3; }, 30000));
        push.ui.onBusy = [&] { dead.hold(); };
        push.rec.RequestStop();
        ASSERT_TRUE(push.rec.waitForEnd());
        ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        ASSERT_TRUE(std::filesystem::exists(stick + "/FIRST.lif.raw.bin"));
        ASSERT_GT(dead.heldNow(), 0);

        const auto nextPush = [&](const std::string& path, int steps) {
            const auto messagesBefore = push.prompter.messages().size();
            const auto noticesBefore = push.ui.notices.size();
            // The operator takes a moment over the name: the windows go on meanwhile (the disk
            // watch's ticks among them), as they do while the naming dialog is open.
            push.onChoose = [] { io::waitUntil([] { return false; }, 1500); };
            push.path = path;
            push.ui.stored = 0;
            push.rec.gREFresh = true;  // a fresh reference, as the operator takes between pushes
            r.hub.cDepth().Emulate_Play();
            ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
            EXPECT_TRUE(io::waitUntil([&] { return push.ui.stored >= steps; }, 30000)) << push.ui.stored;
            push.rec.RequestStop();
            ASSERT_TRUE(push.rec.waitForEnd());
            EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
            EXPECT_TRUE(std::filesystem::exists(path));
            for (const auto& t : toldOfDisks(push.prompter.messages(), messagesBefore, field)) ADD_FAILURE() << t;
            for (const auto& t : toldOfDisks(push.ui.notices, noticesBefore, field)) ADD_FAILURE() << t;
        };
        nextPush((inTheSaveFolder ? stick : third) + "/SECOND.lif.raw.bin", 5);
        EXPECT_GT(dead.heldNow(), 0);  // the disk stayed dead all along

        dead.answer();
        EXPECT_TRUE(io::waitUntil([&] { return push.rec.syncWorker().leftThreads() == 0; }, 30000));
        nextPush(field + "/THIRD.lif.raw.bin", 3);
    }
}

// As many threads as the sync worker may leave are left to dead disks, one folder each: the next
// push, in a folder of a healthy disk, is taken by the thread that remains. It records, is told
// nothing of those disks, and its end saves its log in its own folder.
TEST(RecordAfterDeadDisk, APushAfterTheBoundOfThreadsLeftToDeadDisksRecordsAndSaves) {
    constexpr int kLeft = 64;  // the worker's bound
    Rig r;
    const std::string deadRoot = r.dir.file("dead");
    const std::string next = r.dir.file("next");
    std::filesystem::create_directories(next);
    for (int i = 0; i < kLeft; ++i) std::filesystem::create_directories(deadRoot + "/" + std::to_string(i));
    HeldIo dead(deadRoot);
    recordtest::OwnStreamPush<NoticeUi> push(r, next + "/NEXT.lif.raw.bin");
    push.rec.notAnsweringMs = 3000;  // no disk that answers, however busy the machine, reaches it
    push.rec.setSyncFunction(core::syncDescriptor, dead.progressFunction());
    core::SyncWorker& worker = push.rec.syncWorker();
    // The dead disks are found out quickly: each sync left to its thread in turn.
    worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
    dead.hold(IoCall::Sync);
    std::vector<int> files;
    for (int i = 0; i < kLeft; ++i) {
        const int fd = ::open((deadRoot + "/" + std::to_string(i) + "/X.lif.raw.bin.temp").c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        files.push_back(fd);
        ASSERT_TRUE(worker.submit(fd, core::SyncKind::Data, {}));
    }
    ASSERT_TRUE(io::waitUntil([&] { return worker.held().has_value() && worker.leftThreads() == kLeft; }, 60000))
        << worker.leftThreads();
    EXPECT_EQ(dead.heldNow(), kLeft);

    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    EXPECT_TRUE(io::waitUntil([&] { return push.ui.stored >= 5; }, 30000)) << push.ui.stored;
    push.rec.RequestStop();
    ASSERT_TRUE(push.rec.waitForEnd());
    EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
    EXPECT_TRUE(std::filesystem::exists(next + "/NEXT.lif.raw.bin"));
    for (const auto& t : toldOfDisks(push.prompter.messages(), 0, deadRoot)) ADD_FAILURE() << t;
    for (const auto& t : toldOfDisks(push.ui.notices, 0, deadRoot)) ADD_FAILURE() << t;
    EXPECT_EQ(dead.heldNow(), kLeft);  // the dead disks held theirs all along

    dead.answer();
    EXPECT_TRUE(io::waitUntil([&] { return worker.leftThreads() == 0; }, 30000)) << worker.leftThreads();
    for (const int fd : files) ::close(fd);
}

}  // namespace
