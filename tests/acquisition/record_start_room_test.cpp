// The room check at a push's start on a disk that stops or slows: the probe (its file made, the
// log's room reserved, the file removed) runs on the sync worker while the window thread keeps
// its events going. A disk that does not answer within the limit is told as such, with the question
// for another folder; a folder chosen there is checked the same way; the probe left to the dead
// disk removes its file once the disk answers. A slow disk is waited for, and the push starts where
// it was named.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "record_rig.h"
#include "support/held_io.h"

namespace {

using recordtest::Rig;
using testsupport::HeldIo;
using testsupport::IoCall;

// Long enough that a folder whose disk answers is never taken for a dead one while another folder's
// dead disk stops the progress every disk shows here, however busy the machine.
constexpr int kLimitMs = 3000;

using Kind = core::ScriptedPrompter::Kind;

// The messages told, and how often the operator was asked for a place.
std::vector<std::string> told(const core::ScriptedPrompter& p, Kind kind) {
    std::vector<std::string> out;
    for (const auto& rec : p.records())
        if (rec.kind == kind) out.push_back(rec.text);
    return out;
}

std::string notAnswering(const std::string& folder) {
    return "The disk of the folder \"" + folder + "\" is not answering." + acq::kChooseAnotherFolderForLog;
}

// Counts the window thread's timer events while a disk holds a call.
struct EventsWhileHeld {
    QTimer tick;
    int count = 0;
    explicit EventsWhileHeld(const std::vector<const HeldIo*>& disks) {
        QObject::connect(&tick, &QTimer::timeout, [this, disks] {
            for (const HeldIo* d : disks)
                if (d->heldNow() > 0) {
                    ++count;
                    return;
                }
        });
        tick.start(10);
    }
};

TEST(RecordStartRoom, ADeadDiskIsToldAndAnotherFolderAskedForWithoutTheWindowThreadTouchingIt) {
    Rig r;
    r.sim.dataStop = 400;
    const std::string field = r.dir.file("field"), stick = r.dir.file("stick"), good = r.dir.file("good");
    for (const auto& f : {field, stick, good}) std::filesystem::create_directories(f);
    HeldIo fieldDisk(field), stickDisk(stick);
    recordtest::OwnStreamPush<recordtest::TestUi> push(r, field + "/ROOM.lif.raw.bin");
    push.rec.notAnsweringMs = kLimitMs;
    push.rec.setSyncFunction({}, fieldDisk.progressFunction());
    push.ui.stopAt = 3;
    // The first folder chosen instead is on a dead disk too; the second takes the log.
    push.prompter.answerText(stick + "/ROOM.lif.raw.bin");
    push.prompter.answerText(good + "/ROOM.lif.raw.bin");
    fieldDisk.hold(IoCall::Open | IoCall::Unlink);
    stickDisk.hold(IoCall::Open | IoCall::Unlink);
    const auto window = std::this_thread::get_id();
    EventsWhileHeld events({&fieldDisk, &stickDisk});

    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    ASSERT_TRUE(push.rec.waitForEnd());
    EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
    EXPECT_TRUE(std::filesystem::exists(good + "/ROOM.lif.raw.bin"));

    // Each dead disk was told in its own words, with the question; the operator chose twice.
    const auto infos = told(push.prompter, Kind::Info);
    ASSERT_GE(infos.size(), 2u);
    EXPECT_EQ(infos[0], notAnswering(field));
    EXPECT_EQ(infos[1], notAnswering(stick));
    EXPECT_EQ(told(push.prompter, Kind::SavePath).size(), 2u);
    // The probes waited on the worker, never on the window thread, which went on with its events.
    for (const HeldIo* disk : {&fieldDisk, &stickDisk}) {
        SCOPED_TRACE(disk->folder());
        EXPECT_TRUE(disk->callsOn(window).empty()) << disk->callsOn(window).front().function;
        ASSERT_FALSE(disk->calls().empty());
        EXPECT_EQ(disk->calls().front().kind, IoCall::Open);
        EXPECT_GT(disk->heldNow(), 0);
    }
    EXPECT_GT(events.count, 2);

    // The disks answer: the probes left to them go on and remove their files.
    fieldDisk.answer();
    stickDisk.answer();
    EXPECT_TRUE(io::waitUntil(
        [&] {
            return fieldDisk.heldNow() == 0 && stickDisk.heldNow() == 0 && std::filesystem::is_empty(field) &&
                   std::filesystem::is_empty(stick);
        },
        30000));
    EXPECT_TRUE(fieldDisk.callsOn(window).empty());
}

TEST(RecordStartRoom, ASlowDiskIsWaitedForAndThePushStartsWhereItWasNamed) {
    Rig r;
    r.sim.dataStop = 400;
    const std::string field = r.dir.file("field");
    std::filesystem::create_directories(field);
    HeldIo disk(field);
    const std::string log = field + "/SLOW.lif.raw.bin";
    recordtest::OwnStreamPush<recordtest::TestUi> push(r, log);
    push.rec.notAnsweringMs = kLimitMs;
    push.rec.setSyncFunction({}, disk.progressFunction());
    push.ui.stopAt = 3;
    disk.slow(IoCall::Open | IoCall::Unlink);
    const auto window = std::this_thread::get_id();
    // The probe is let go once it has waited twice the limit, its disk taking data all along.
    std::size_t windowCallsWhileSlow = 0;
    bool answered = false;
    QTimer letGo;
    QObject::connect(&letGo, &QTimer::timeout, [&] {
        if (answered || disk.longestHeld() < std::chrono::milliseconds(2 * kLimitMs)) return;
        windowCallsWhileSlow = disk.callsOn(window).size();
        answered = true;
        disk.answer();
    });
    letGo.start(10);
    EventsWhileHeld events({&disk});

    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    EXPECT_TRUE(answered);
    ASSERT_TRUE(push.rec.waitForEnd());
    EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
    EXPECT_TRUE(std::filesystem::exists(log));
    // No question, no error: the slow disk was only waited for.
    EXPECT_TRUE(told(push.prompter, Kind::SavePath).empty());
    for (const auto& m : push.prompter.records()) EXPECT_EQ(m.text.find("not answering"), std::string::npos) << m.text;
    EXPECT_EQ(windowCallsWhileSlow, 0u);
    EXPECT_GT(events.count, 2);
}

}  // namespace
