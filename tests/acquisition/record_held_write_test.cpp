// A disk whose writes stop or slow down in the middle of a push: the window thread never writes
// there itself (the push's writer does), so it keeps running its events; the operator is told the
// disk is not answering (or only slow), the points go on being stored, and once the disk answers
// the recovery stream catches up whole, every point in order. The same disk held as an HD push
// starts: its record stream is made by the writer while the events go on, and a start whose disk
// does not answer is abandoned, told, never frozen.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/record_files.h"
#include "logfiles/recovery_stream.h"
#include "logfiles/temp_recovery.h"
#include "logfiles/temp_stream_format.h"
#include "record_rig.h"
#include "sim/hd_sim.h"
#include "support/held_io.h"
#include "support/state_wait.h"

namespace {

using recordtest::Rig;
using testsupport::HeldIo;
using testsupport::IoCall;

struct HeldUi : recordtest::TestUi {
    std::vector<std::string> notices;
    void recordingNotice(const std::string& text) override { notices.push_back(text); }
};

bool anyStartsWith(const std::vector<std::string>& texts, const std::string& start) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(start); });
}

// The stream as a recovery would read it now: its whole records, in order from the first point.
logfiles::TempStreamRead readStream(Rig& r, const std::string& path) {
    const logfiles::TempStreamLayout layout{static_cast<std::uint32_t>(r.hub.arrays.gDataRow.size()), 0u,
                                            static_cast<std::uint32_t>(r.hub.arrays.gWave.size())};
    return logfiles::readTempStream(path, {layout}, modFileIO::kMaxRecoveredRecords);
}

// The calls on the data folder that change it or wait for its disk.
constexpr auto kDiskCalls =
    IoCall::Open | IoCall::Write | IoCall::Sync | IoCall::Rename | IoCall::Unlink | IoCall::Truncate;

// The cases: a dead disk (no progress while held: told not answering) and a slow one (progress
// shown: told slow, never as an error).
struct HeldCase {
    const char* name;
    bool slow;
};

class RecordHeldWrite : public ::testing::TestWithParam<HeldCase> {};

TEST_P(RecordHeldWrite, TheWindowThreadGoesOnAndTheStreamCatchesUpWhole) {
    const HeldCase c = GetParam();
    Rig r;
    const std::string field = r.dir.file("field");
    std::filesystem::create_directories(field);
    HeldIo disk(field);
    const std::string log = field + "/HELD.lif.raw.bin";
    const std::string stream = log + ".temp";
    recordtest::OwnStreamPush<HeldUi> push(r, log);
    push.rec.notAnsweringMs = 300;
    push.rec.setSyncFunction({}, disk.progressFunction());
    push.stream.setSyncInterval(0);  // every point is due on disk at once
    const auto window = std::this_thread::get_id();

    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    ASSERT_TRUE(io::waitUntil([&] { return push.stream.tempPointsKept() >= 3; }, 30000));
    // What the start itself did on the window thread (its room check) is not the push's.
    const std::size_t startCalls = disk.callsOn(window, kDiskCalls).size();
    if (c.slow)
        disk.slow(IoCall::Write);
    else
        disk.hold(IoCall::Write);
    const int storedAtHold = push.ui.stored;
    const std::string notAnswering = std::string(acq::kDiskNotAnswering) + field + acq::kDiskNotAnsweringIs;
    const std::string slow = std::string(acq::kDiskSlow) + field + acq::kDiskSlowIs;

    // Told within the limit's time, while the steps go on being stored in memory.
    const std::string& told = c.slow ? slow : notAnswering;
    ASSERT_TRUE(io::waitUntil([&] { return anyStartsWith(push.ui.notices, told); }, 30000));
    ASSERT_TRUE(io::waitUntil([&] { return push.ui.stored >= storedAtHold + 5 && disk.heldNow() > 0; }, 30000));
    EXPECT_GT(disk.heldNow(), 0);
    const std::int64_t keptWhileHeld = push.stream.tempPointsKept();
    EXPECT_LT(keptWhileHeld, r.hub.arrays.gDataIndex);
    for (const std::string& n : push.ui.notices) {
        if (!n.starts_with(told)) continue;
        EXPECT_NE(n.find("HELD.lif.raw.bin.temp"), std::string::npos) << n;
        // What waits is a write, not a sync: the notice says only that it waits for the disk.
        EXPECT_NE(n.find(" s for the disk"), std::string::npos) << n;
        EXPECT_EQ(n.find("put on disk"), std::string::npos) << n;
    }
    if (c.slow) {
        EXPECT_FALSE(anyStartsWith(push.ui.notices, notAnswering));
        EXPECT_FALSE(anyStartsWith(push.ui.notices, acq::kRecoveryWriteMessage));
    }

    // The disk answers: the stream catches up, every point stored so far whole and in order.
    disk.answer();
    const std::int64_t storedAtAnswer = r.hub.arrays.gDataIndex;
    ASSERT_TRUE(io::waitUntil([&] { return push.stream.tempPointsKept() >= storedAtAnswer; }, 30000));
    const logfiles::TempStreamRead read = readStream(r, stream);
    ASSERT_TRUE(read.error.empty()) << read.error;
    // The push goes on while the stream is read: the record the writer appends at that moment may
    // be read torn, at the end only (every record before it is checked whole and in order below).
    EXPECT_LE(read.dropped, 1);
    ASSERT_GE(read.records(), storedAtAnswer);
    for (std::int64_t k = 0; k < read.records(); ++k) {
        ASSERT_EQ(read.kept[static_cast<std::size_t>(k)], k);
        EXPECT_FLOAT_EQ(read.values[static_cast<std::size_t>(k * read.layout.values())],
                        r.hub.arrays.gDataTable(0, static_cast<std::int32_t>(k)))
            << k;
    }
    // No error was told of the stream: nothing failed, it only waited.
    EXPECT_FALSE(anyStartsWith(push.ui.notices, acq::kRecoveryWriteMessage));

    // The window thread made no call on the data folder that writes or waits for its disk: the
    // push's writer and the sync worker did them all.
    const auto windowCalls = disk.callsOn(window, kDiskCalls);
    EXPECT_EQ(windowCalls.size(), startCalls) << windowCalls.back().function << " " << windowCalls.back().path;
    EXPECT_FALSE(disk.calls().empty());

    push.rec.RequestStop();
    ASSERT_TRUE(push.rec.waitForEnd());
    EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
}

INSTANTIATE_TEST_SUITE_P(Disks, RecordHeldWrite,
                         ::testing::Values(HeldCase{"dead", false}, HeldCase{"slow", true}),
                         [](const ::testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

// A disk that takes data slowly and then stops, while a write waits for it: it is told as not
// answering once it has been quiet for the limit, never first as slow (it was taking data no
// longer when the write had waited the limit out).
TEST(RecordHeldWrite, ADiskThatStopsAfterTakingDataIsToldNotAnsweringNotSlow) {
    Rig r;
    const std::string field = r.dir.file("field");
    std::filesystem::create_directories(field);
    HeldIo disk(field);
    recordtest::OwnStreamPush<HeldUi> push(r, field + "/STOPS.lif.raw.bin");
    constexpr int kLimitMs = 4000;
    push.rec.notAnsweringMs = kLimitMs;
    push.rec.setSyncFunction({}, disk.progressFunction());
    push.stream.setSyncInterval(0);
    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    ASSERT_TRUE(io::waitUntil([&] { return push.stream.tempPointsKept() >= 3; }, 30000));
    disk.slow(IoCall::Write);
    // Slow for a quarter of the limit (the disk watch, looking twice a second, sees it take data at
    // least once), then dead: when the write has waited the limit, the disk has been quiet for more
    // than half of it.
    ASSERT_TRUE(io::waitUntil([&] { return disk.longestHeld() >= std::chrono::milliseconds(kLimitMs / 4); }, 30000));
    disk.hold(IoCall::Write);
    const std::string notAnswering = std::string(acq::kDiskNotAnswering) + field + acq::kDiskNotAnsweringIs;
    ASSERT_TRUE(io::waitUntil([&] { return anyStartsWith(push.ui.notices, notAnswering); }, 30000));
    EXPECT_FALSE(anyStartsWith(push.ui.notices, std::string(acq::kDiskSlow) + field + acq::kDiskSlowIs))
        << push.ui.notices.front();
    disk.answer();
    push.rec.RequestStop();
    ASSERT_TRUE(push.rec.waitForEnd());
    EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
}

// The HD record stream is made on the push's writer, its disk held from the moment the start has
// taken the log's name (its folder checked). The window thread makes none of the calls and keeps
// running its events while one is held. A dead disk abandons the start once the limit has passed,
// the operator told that the folder's disk is not answering; what the writer makes when the disk
// answers at last goes again. A slow one is waited for and the push records. Then, either way, a
// push into the folder records as before with none of its disk calls on the window thread.
class RecordHeldHdStart : public ::testing::TestWithParam<HeldCase> {};

TEST_P(RecordHeldHdStart, TheStreamIsMadeOffTheWindowThreadAndADeadDiskAbandonsTheStart) {
    const HeldCase c = GetParam();
    Rig r(false);
    sim::HdSim board;
    recordtest::useBoard(r, board, 10);
    const std::string field = r.dir.file("field");
    std::filesystem::create_directories(field);
    HeldIo disk(field);
    r.recFiles.path = field + "/HDHELD.lif.raw.bin";
    const std::string hd = modFileIO::HDStreamPath(r.recFiles.path);
    r.rec.notAnsweringMs = 300;
    r.rec.setSyncFunction({}, disk.progressFunction());
    const auto window = std::this_thread::get_id();
    // The program's calls on the window thread (the rig's stand-in recovery stream writes there itself).
    const auto windowCalls = [&] {
        auto calls = disk.callsOn(window, kDiskCalls);
        std::erase_if(calls, [&](const HeldIo::Call& call) { return call.path == r.recFiles.path + ".temp"; });
        return calls;
    };

    // The window thread's events, counted while a call of the disk is held; a slow disk answers
    // after a hundred of them (more than three limits).
    int ticksWhileHeld = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (disk.heldNow() == 0) return;
        if (++ticksWhileHeld == 100 && c.slow) disk.answer();
    });
    tick.start(10);
    std::size_t callsAtKeep = 0;
    r.recFiles.onKeep = [&] {
        callsAtKeep = windowCalls().size();
        if (c.slow)
            disk.slow(IoCall::Open | IoCall::Write);
        else
            disk.hold(IoCall::Open | IoCall::Write);
    };
    r.ui.stopAt = 3;
    // Should the window thread itself wait on the held disk, the disk answers after a while: the
    // test then fails on what that thread did rather than hang.
    std::promise<void> returned;
    std::thread rescue([&disk, over = returned.get_future()] {
        if (over.wait_for(std::chrono::milliseconds(testsupport::kStateWaitMs)) == std::future_status::timeout)
            disk.answer();
    });
    const bool started = r.rec.RecordLog_Start();
    returned.set_value();
    rescue.join();
    EXPECT_GT(ticksWhileHeld, 0);
    EXPECT_EQ(windowCalls().size(), callsAtKeep);

    if (!c.slow) {
        EXPECT_FALSE(started);
        const std::string told = r.prompter.lastMessage();
        EXPECT_TRUE(told.starts_with("The HD record stream could not be started:\r\n")) << told;
        EXPECT_NE(told.find("the disk of the folder " + field + " is not answering"), std::string::npos) << told;
        EXPECT_NE(told.find("The push is not started; nothing recorded is lost."), std::string::npos) << told;
        EXPECT_FALSE(r.rec.busy());
        EXPECT_FALSE(r.hub.modes.gAcquiring);
        EXPECT_TRUE(r.ui.recordEnabled);
        EXPECT_EQ(r.hub.arrays.gDataIndex, 0);
        EXPECT_GT(disk.heldNow(), 0) << "the making of the stream is the writer's until the disk answers";
        EXPECT_FALSE(board.streaming());

        // The disk answers at last: the stream the writer made goes again, there.
        disk.answer();
        const auto removed = [&] {
            for (const auto& call : disk.calls())
                if (call.kind == IoCall::Unlink && call.path == hd && call.thread != window) return true;
            return false;
        };
        ASSERT_TRUE(io::waitUntil(removed, testsupport::kStateWaitMs));
        EXPECT_FALSE(std::filesystem::exists(hd));
        EXPECT_EQ(windowCalls().size(), callsAtKeep);

        // Started again, the push records.
        r.recFiles.onKeep = [&] { callsAtKeep = windowCalls().size(); };
        r.prompter.clear();
        ASSERT_TRUE(r.rec.RecordLog_Start()) << r.prompter.lastMessage();
    } else {
        ASSERT_TRUE(started) << r.prompter.lastMessage();
    }
    ASSERT_TRUE(r.rec.waitForEnd());
    ASSERT_TRUE(r.rec.lastWriteOk()) << r.prompter.lastMessage();
    for (const auto& m : r.prompter.records()) EXPECT_EQ(m.text.find("not answering"), std::string::npos) << m.text;
    // The push, from its stream's making to its log's save, made no call there on the window thread.
    const auto calls = windowCalls();
    EXPECT_EQ(calls.size(), callsAtKeep) << calls.back().function << " " << calls.back().path;
    Rig::Readback back;
    ASSERT_TRUE(back.load(r.recFiles.path)) << back.ctx.lastError;
    EXPECT_TRUE(back.modes.gHDMode);
    EXPECT_GE(back.data.DataPoints() + 1, 3);
    EXPECT_FALSE(std::filesystem::exists(hd)) << "the stream goes with the log saved";
    EXPECT_TRUE(io::waitUntil([&] { return !board.streaming(); }, testsupport::kStateWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Disks, RecordHeldHdStart,
                         ::testing::Values(HeldCase{"dead", false}, HeldCase{"slow", true}),
                         [](const ::testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

}  // namespace
