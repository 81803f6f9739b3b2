// The push after a push whose disk died: whatever the dead disk still holds of the push before is
// left to threads of its own, and the next push, in a folder of a healthy disk, records and puts its
// stream on disk as any push does, its notices naming only its own folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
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

}  // namespace
