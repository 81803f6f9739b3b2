// The power goes while the probe stands for a rod change: what the operator saw before the pause
// is on disk. The push records into a folder whose power the test cuts (support/power_cut.h): a
// file system on a loop device (ext4, XFS) shut down as a power cut would, where one can be
// mounted, and always the in-process cut, which keeps only what the program synced (for a normal
// user it is the only one). Temp File Recovery (or the HD stream's reader) then finds every point
// stored before the pause.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "acquisition/record_files.h"
#include "logfiles/file_io.h"
#include "logfiles/log_naming.h"
#include "logfiles/raw_log_file.h"
#include "logfiles/recovery_stream.h"
#include "logfiles/temp_recovery.h"
#include "logfiles/temp_stream_format.h"
#include "record_rig.h"
#include "sim/hd_sim.h"
#include "support/power_cut.h"

namespace {

using recordtest::Rig;
using testsupport::PowerCutFolder;

struct CutUi : recordtest::TestUi {
    std::vector<std::string> notices;
    void recordingNotice(const std::string& text) override { notices.push_back(text); }
};

// A push on the rig whose recovery stream is the program's own.
using CutPush = recordtest::OwnStreamPush<CutUi>;

// The quiet load of the recovery: the sections and the block, as read from disk.
int readLog(modFileIO::Context& files, const std::string& p) {
    files.data.File_FullPath(p);
    files.gLogIni.setPath(p);
    modFileIO::ReadSection_INFO(files);
    modFileIO::ReadSection_STATS(files);
    return modFileIO::ReadSection_DATA_INFO(files) && modFileIO::ReadSection_DATA(files) ? 1 : 0;
}

constexpr int kShown = 12;  // points stored before the probe stops

// Runs `run(fs, way, onDisk)` for each file system on a disk where one can be mounted, then under
// the in-process cut; once only where no disk could be mounted (`onDisk` left false), as that run
// already was in-process.
template <typename Run>
void onEachCut(Run run) {
    for (const PowerCutFolder::Fs fs : {PowerCutFolder::Fs::Ext4, PowerCutFolder::Fs::Xfs}) {
        bool onDisk = false;
        run(fs, PowerCutFolder::Way::Disk, onDisk);
        if (onDisk) run(fs, PowerCutFolder::Way::InProcess, onDisk);
    }
}

// The points before the pause survive a power cut during it; a disk that fails during the pause is
// told while the push still stands.
TEST(RecordPowerCut, PointsShownBeforeAPauseAreOnDisk) {
    for (const bool cutFirst : {false, true}) {
        onEachCut([&](PowerCutFolder::Fs fs, PowerCutFolder::Way way, bool& onDisk) {
            Rig r;
            r.sim.dataStop = 400;
            // The complete log the recovery takes its header from.
            const std::string complete = r.dir.file("BOTTOM.lif.raw.bin");
            {
                CutPush first(r, complete);
                first.ui.stopAt = 5;
                ASSERT_TRUE(first.rec.RecordLog_Start()) << first.prompter.lastMessage();
                ASSERT_TRUE(first.rec.waitForEnd());
                ASSERT_TRUE(first.rec.lastWriteOk()) << first.prompter.lastMessage();
            }
            r.hub.cDepth().Emulate_Play();
            r.hub.cDepth().setDepth_Current_Ft(0.0f);
            PowerCutFolder disk(r.dir.file("disk"), fs, way);
            onDisk = disk.onDisk();
            SCOPED_TRACE(disk.name() + (cutFirst ? ", cut as the pause begins" : ", cut in the pause"));
            const std::string top = disk.file("TOP.lif.raw.bin");
            std::vector<float> depths;
            {
                CutPush push(r, top);
                bool paused = false;
                push.ui.onStored = [&](int n) {
                    depths.push_back(r.hub.arrays.gDataTable(0, n - 1));
                    // The probe stops with points still waiting for the disk.
                    if (paused || n < kShown || push.stream.tempSyncDueInMs() < 0) return;
                    r.hub.cDepth().Emulate_Pause();
                    paused = true;
                    if (cutFirst) {
                        ASSERT_TRUE(disk.cut()) << disk.why();
                    }
                };
                ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
                ASSERT_TRUE(io::waitUntil([&] { return paused; }, 30000));
                if (cutFirst) {
                    // The disk failed under points waiting for it: said while the probe stands.
                    ASSERT_TRUE(io::waitUntil([&] { return !push.ui.notices.empty(); }, 5000));
                    EXPECT_TRUE(push.ui.notices[0].starts_with(acq::kRecoveryWriteMessage))
                        << push.ui.notices[0];
                    // The push's writer may meet the cut with the last point's write or with its sync.
                    const std::string& notice = push.ui.notices[0];
                    const std::string eio = std::strerror(EIO);
                    EXPECT_TRUE(notice.find("could not be put on disk: " + eio) != std::string::npos ||
                                notice.find("could not be written: " + eio) != std::string::npos)
                        << notice;
                } else {
                    // Within about a second, with no further point, the stream has them all on disk.
                    EXPECT_TRUE(io::waitUntil([&] { return push.stream.tempSyncDueInMs() < 0; }, 5000));
                    EXPECT_EQ(push.stream.tempPointsKept(), static_cast<std::int64_t>(depths.size()));
                    EXPECT_TRUE(push.ui.notices.empty()) << push.ui.notices[0];
                    ASSERT_TRUE(disk.cut()) << disk.why();
                }
                // The recorder goes down with the machine: the log's end finds no disk and gives up.
                push.rec.RequestStop();
                ASSERT_TRUE(push.rec.waitForEnd());
                EXPECT_FALSE(push.rec.lastWriteOk());
            }
            if (cutFirst) return;
            // The next start finds the stream with every point shown before the pause.
            ASSERT_TRUE(disk.remount()) << disk.why();
            std::string temp = top + ".temp";
            ASSERT_TRUE(std::filesystem::exists(temp));
            std::string base = complete;
            const std::string recovered = modFileIO::TempRecovery(
                r.files, temp, base, [&](const std::string& p) { return readLog(r.files, p); });
            ASSERT_FALSE(recovered.empty()) << r.prompter.lastMessage();
            Rig::Readback back;
            ASSERT_TRUE(back.load(recovered)) << back.ctx.lastError;
            ASSERT_EQ(back.data.DataPoints() + 1, static_cast<std::int32_t>(depths.size()));
            for (size_t p = 0; p < depths.size(); ++p)
                EXPECT_FLOAT_EQ(back.arrays.gDataTable(0, static_cast<std::int32_t>(p)), depths[p]) << p;
        });
    }
}

// The HD record stream is put on disk by the same rule.
TEST(RecordPowerCut, HdRecordsBeforeAPauseAreOnDisk) {
    onEachCut([&](PowerCutFolder::Fs fs, PowerCutFolder::Way way, bool& onDisk) {
        Rig r(false);
        sim::HdSim board;
        useBoard(r, board, 10);
        PowerCutFolder disk(r.dir.file("disk"), fs, way);
        onDisk = disk.onDisk();
        SCOPED_TRACE(disk.name());
        const std::string path = disk.file("HD.lif.raw.bin");
        std::int64_t written = 0;
        {
            CutPush push(r, path);
            bool paused = false;
            push.ui.onStored = [&](int n) {
                if (paused || n < kShown || modFileIO::HDStream_SyncDueInMs(push.files) < 0) return;
                r.hub.cDepth().Emulate_Pause();
                paused = true;
            };
            ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
            ASSERT_TRUE(io::waitUntil([&] { return paused; }, 30000));
            EXPECT_TRUE(io::waitUntil([&] { return modFileIO::HDStream_SyncDueInMs(push.files) < 0; }, 5000));
            written = push.files.hdStreamRecords;
            EXPECT_TRUE(push.ui.notices.empty()) << push.ui.notices[0];
            ASSERT_TRUE(disk.cut()) << disk.why();
            push.rec.RequestStop();
            ASSERT_TRUE(push.rec.waitForEnd());
        }
        ASSERT_GT(written, 0);
        ASSERT_TRUE(disk.remount()) << disk.why();
        const logfiles::HdRecords kept = logfiles::readHdStream(modFileIO::HDStreamPath(path));
        EXPECT_EQ(kept.status, logfiles::HdRecords::Status::Ok);
        EXPECT_EQ(kept.records, written);
    });
}

// A stick whose data blocks may not reach it (FAT, exFAT, ext4 data=writeback): the stream of the
// next push comes back as long as it was, its unsynced blocks holding what the removed stream of
// the push before held there. The recovery takes the points of this push only.
TEST(RecordPowerCut, TheStreamOfTheNextPushTakesNoPointOfTheOneBefore) {
    Rig r;
    r.sim.dataStop = 400;
    PowerCutFolder disk(r.dir.file("disk"), PowerCutFolder::Fs::Ext4Writeback);
    SCOPED_TRACE(disk.name());
    const std::string complete = disk.file("FIRST.lif.raw.bin");
    {
        // The push before goes down from 50 ft; the next one starts at its zero.
        r.hub.cDepth().setDepth_Current_Ft(50.0f);
        CutPush first(r, complete);
        first.ui.zero = [](std::function<void(acq::ZeroAnswer)> answer) { answer(acq::ZeroAnswer::No); };
        first.ui.stopAt = 40;
        ASSERT_TRUE(first.rec.RecordLog_Start()) << first.prompter.lastMessage();
        ASSERT_TRUE(first.rec.waitForEnd());
        ASSERT_TRUE(first.rec.lastWriteOk()) << first.prompter.lastMessage();
    }
    ASSERT_FALSE(std::filesystem::exists(complete + ".temp"));
    r.hub.cDepth().Emulate_Play();
    const std::string next = disk.file("NEXT.lif.raw.bin");
    std::vector<float> depths;
    std::int64_t synced = 0;  // points of the push the disk was known to hold at the cut
    {
        CutPush push(r, next);
        bool cut = false;
        push.ui.onStored = [&](int n) {
            depths.push_back(r.hub.arrays.gDataTable(0, n - 1));
            // The power goes with points waiting for the disk, some of them on it.
            const std::int64_t onDisk = disk.syncedLength(next + ".temp");
            if (cut || n < 20 || push.stream.tempSyncDueInMs() < 0 || onDisk < 0) return;
            // The records' layout, as the stream's header gives it.
            std::uint32_t words[3] = {};
            {
                std::ifstream stream(next + ".temp", std::ios::binary);
                stream.seekg(12);
                stream.read(reinterpret_cast<char*>(words), sizeof words);
            }
            const auto record = static_cast<std::int64_t>(
                logfiles::tempRecordBytes(logfiles::TempStreamLayout{words[0], words[1], words[2]}));
            synced = (onDisk - static_cast<std::int64_t>(logfiles::kTempStreamHeaderBytes)) / record;
            if (synced < 1 || synced >= n) return;
            cut = true;
            ASSERT_TRUE(disk.cut()) << disk.why();
            push.rec.RequestStop();
        };
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(push.rec.waitForEnd());
    }
    ASSERT_TRUE(disk.remount()) << disk.why();
    std::string temp = next + ".temp";
    ASSERT_TRUE(std::filesystem::exists(temp));
    std::string base = complete;
    const std::string recovered = modFileIO::TempRecovery(
        r.files, temp, base, [&](const std::string& p) { return readLog(r.files, p); });
    // Every point of this push the disk was given is recovered, in order, and none of the push before
    // (its depths lie from 50 ft down, this push's from 0).
    ASSERT_FALSE(recovered.empty()) << r.prompter.lastMessage();
    ASSERT_GT(synced, 0);
    Rig::Readback back;
    ASSERT_TRUE(back.load(recovered)) << back.ctx.lastError;
    const std::int32_t n = back.data.DataPoints() + 1;
    ASSERT_GE(n, synced) << r.prompter.lastMessage();
    ASSERT_LE(n, static_cast<std::int32_t>(depths.size()));
    for (std::int32_t p = 0; p < n; ++p)
        EXPECT_FLOAT_EQ(back.arrays.gDataTable(0, p), depths[static_cast<size_t>(p)]) << p;
}

}  // namespace

namespace {

// The log a test reads back as bytes.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// An HD push whose end was cut (its ".part" and its whole record file left) and one killed during
// the push (its record file ending in a torn record): the next push of the name tells the operator
// where the earlier push's files went, and Temp File Recovery rebuilds each log with the records
// the board sent: from a cut end, the very log the end would have written.
TEST(RecordPowerCut, AKilledOrCutHdPushIsRecoveredWithItsRecordsAsSent) {
    Rig r(false);
    sim::HdSim board;
    useBoard(r, board, 10);
    const std::string path = r.dir.file("HD.lif.raw.bin");
    const std::string hd = modFileIO::HDStreamPath(path);
    const std::string kept = r.dir.file("kept");
    logfiles::HdRecords sent;
    {
        CutPush push(r, path);
        push.ui.stopAt = 12;
        // A second name of the record file keeps its bytes once the end has removed it.
        bool linked = false;
        push.ui.onStored = [&](int) {
            if (!linked) linked = ::link(hd.c_str(), kept.c_str()) == 0;
        };
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(push.rec.waitForEnd());
        ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        ASSERT_TRUE(linked);
    }
    const std::string log = bytesOf(path);
    const std::string stream = bytesOf(kept);
    // The log saved serves as the complete log of the hole; its block holds the records as the board
    // sent them.
    const std::string complete = r.dir.file("BOTTOM.lif.raw.bin");
    std::filesystem::rename(path, complete);
    logfiles::BinaryFile logFile(complete, logfiles::BinaryFile::Mode::Read);
    const std::int64_t textEnd = logfiles::findTextEnd(logFile).value_or(-1);
    logFile.close();
    ASSERT_GT(textEnd, 0);
    sent = logfiles::readHdRecords(complete, textEnd);
    ASSERT_EQ(sent.status, logfiles::HdRecords::Status::Ok);
    ASSERT_GE(sent.records, 12);
    ASSERT_EQ(stream.size(), 4 + sent.values.size() * sizeof(float));

    // Cut in its end: the ".part" holds the header and part of the block, the record file is whole.
    writeBytes(path + ".part", log.substr(0, static_cast<size_t>(textEnd) + 100));
    writeBytes(hd, stream);
    r.hub.cDepth().Emulate_Play();
    {
        // The next push of the name: told where the earlier push's files are kept, before any record.
        CutPush next(r, path);
        next.ui.stopAt = 3;
        ASSERT_TRUE(next.rec.RecordLog_Start()) << next.prompter.lastMessage();
        ASSERT_TRUE(next.rec.waitForEnd());
        const std::string aside = r.dir.file("HD_Interrupted.lif.raw.hd");
        EXPECT_TRUE(next.prompter.saw(modFileIO::interruptedHdStreamMessage(
            aside + "\r\n" + r.dir.file("HD_Interrupted.lif.raw.bin.part"))))
            << next.prompter.lastMessage();
        EXPECT_EQ(bytesOf(aside), stream);
    }
    std::string temp = r.dir.file("HD_Interrupted.lif.raw.hd");
    std::string base = complete;
    r.prompter.clear();
    const std::string recovered =
        modFileIO::TempRecovery(r.files, temp, base, [&](const std::string& p) { return readLog(r.files, p); });
    ASSERT_EQ(recovered, r.dir.file("HD_Interrupted_Recovered.lif.raw.bin")) << r.prompter.lastMessage();
    EXPECT_EQ(bytesOf(recovered), log);
    EXPECT_EQ(bytesOf(temp), stream);  // the record file is kept as it was

    // Killed during the push: no ".part", the last record torn. The header, RE and background come
    // from the complete log, the points from every whole record.
    const auto fieldBytes = static_cast<size_t>(sent.fields) * sizeof(float);
    const std::string killed = r.dir.file("KILLED.lif.raw.hd");
    writeBytes(killed, stream.substr(0, stream.size() - fieldBytes / 2));
    temp = killed;
    base = complete;
    r.prompter.clear();
    const std::string rebuilt =
        modFileIO::TempRecovery(r.files, temp, base, [&](const std::string& p) { return readLog(r.files, p); });
    ASSERT_EQ(rebuilt, r.dir.file("KILLED_Recovered.lif.raw.bin")) << r.prompter.lastMessage();
    EXPECT_TRUE(r.prompter.lastMessage().find("The last record of the HD record file was not written whole") !=
                std::string::npos)
        << r.prompter.lastMessage();
    logfiles::BinaryFile rebuiltFile(rebuilt, logfiles::BinaryFile::Mode::Read);
    const std::int64_t rebuiltEnd = logfiles::findTextEnd(rebuiltFile).value_or(-1);
    rebuiltFile.close();
    const logfiles::HdRecords back = logfiles::readHdRecords(rebuilt, rebuiltEnd);
    ASSERT_EQ(back.status, logfiles::HdRecords::Status::Ok);
    EXPECT_EQ(back.header, sent.header);
    ASSERT_EQ(back.records, sent.records - 1);
    EXPECT_TRUE(std::equal(back.values.begin(), back.values.end(), sent.values.begin()));
    Rig::Readback readBack;
    ASSERT_TRUE(readBack.load(rebuilt)) << readBack.ctx.lastError;
    EXPECT_EQ(readBack.data.DataPoints() + 1, sent.records - 1);
}

// The power goes in the first second of a push, on a stick whose unsynced blocks come back holding
// what the removed stream of the push before held there. The stream's header, which names its log,
// is on disk before any of its records: what comes back is never taken for this push's points
// unless it is this push's, in order; none of the push before is taken.
TEST(RecordPowerCut, APowerCutInTheFirstSecondLeavesNoPointOfAnotherPush) {
    Rig r;
    r.sim.dataStop = 400;
    PowerCutFolder disk(r.dir.file("disk"), PowerCutFolder::Fs::Ext4Writeback);
    SCOPED_TRACE(disk.name());
    const std::string complete = disk.file("FIRST.lif.raw.bin");
    {
        // The push before goes down from 50 ft; the next one starts at its zero.
        r.hub.cDepth().setDepth_Current_Ft(50.0f);
        CutPush first(r, complete);
        first.ui.zero = [](std::function<void(acq::ZeroAnswer)> answer) { answer(acq::ZeroAnswer::No); };
        first.ui.stopAt = 40;
        ASSERT_TRUE(first.rec.RecordLog_Start()) << first.prompter.lastMessage();
        ASSERT_TRUE(first.rec.waitForEnd());
        ASSERT_TRUE(first.rec.lastWriteOk()) << first.prompter.lastMessage();
    }
    r.hub.cDepth().Emulate_Play();
    const std::string next = disk.file("NEXT.lif.raw.bin");
    std::vector<float> depths;
    std::int64_t onDiskAtCut = -1;
    {
        CutPush push(r, next);
        bool cut = false;
        push.ui.onStored = [&](int n) {
            depths.push_back(r.hub.arrays.gDataTable(0, n - 1));
            if (cut) return;
            // The power goes as soon as the stream's start is on disk.
            onDiskAtCut = disk.syncedLength(next + ".temp");
            if (onDiskAtCut < 0 && n < 40) return;
            cut = true;
            ASSERT_TRUE(disk.cut()) << disk.why();
            push.rec.RequestStop();
        };
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(push.rec.waitForEnd());
    }
    ASSERT_TRUE(disk.remount()) << disk.why();
    // The header went to the disk before the first record.
    ASSERT_GE(onDiskAtCut, static_cast<std::int64_t>(logfiles::kTempStreamHeaderBytes));
    std::string temp = next + ".temp";
    if (!std::filesystem::exists(temp)) return;  // its name never reached the disk: nothing to take
    {
        std::ifstream stream(temp, std::ios::binary);
        char mark[8] = {};
        stream.read(mark, sizeof mark);
        EXPECT_EQ(std::string(mark, 8), std::string("RY\xFF\xFF" "TEMP", 8));
    }
    std::string base = complete;
    r.prompter.clear();
    const std::string recovered = modFileIO::TempRecovery(
        r.files, temp, base, [&](const std::string& p) { return readLog(r.files, p); });
    if (recovered.empty()) {
        EXPECT_TRUE(r.prompter.lastMessage().starts_with("The recovery stream holds no complete point"))
            << r.prompter.lastMessage();
        return;
    }
    // What is taken is this push's points from its first, in order.
    Rig::Readback back;
    ASSERT_TRUE(back.load(recovered)) << back.ctx.lastError;
    const std::int32_t n = back.data.DataPoints() + 1;
    ASSERT_LE(n, static_cast<std::int32_t>(depths.size()));
    for (std::int32_t p = 0; p < n; ++p)
        EXPECT_FLOAT_EQ(back.arrays.gDataTable(0, p), depths[static_cast<size_t>(p)]) << p;
}
