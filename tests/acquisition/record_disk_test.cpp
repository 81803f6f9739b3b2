// A push whose disk is full before it starts, fills in its middle, or cannot take the log at its
// end: the push goes on, the operator is told why without a box that holds the passes up, the
// recovery stream catches up once there is room, and every point reaches a folder the operator
// chooses. The disk is a small tmpfs where the test may mount one, else the file-size limit.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "acquisition/record_files.h"
#include "core/file_system.h"
#include "core/regional.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/io/serial_port.h"
#include "instruments/o2/cryn_o2.h"
#include "instruments/presflow/cls_pellarin.h"
#include "logfiles/file_io.h"
#include "logfiles/log_naming.h"
#include "logfiles/raw_log_file.h"
#include "logfiles/recovery_stream.h"
#include "record_rig.h"
#include "sim/gps_sim.h"
#include "sim/hd_sim.h"
#include "sim/o2_sim.h"
#include "support/absent_port.h"
#include "support/mount_rights.h"
#include "support/small_disk.h"
#include "support/state_wait.h"
#include "support/write_only_folder.h"

namespace {

using recordtest::Rig;

// The windows of the rig, with the notices that must not hold the passes up.
struct DiskUi : recordtest::TestUi {
    std::vector<std::string> notices;
    void recordingNotice(const std::string& text) override { notices.push_back(text); }
};

// The boxes, with a hook on each save dialog (the operator plugging in another disk, say).
struct DiskPrompter : recordtest::WatchedPrompter {
    int saves = 0;
    std::function<void(int)> onSave;
    std::optional<std::string> savePath(const std::string& title, const std::string& initial,
                                        const std::string& filter) override {
        ++saves;
        if (onSave) onSave(saves);
        return ScriptedPrompter::savePath(title, initial, filter);
    }
    int infos() const {
        return static_cast<int>(std::count_if(records().begin(), records().end(),
                                              [](const Record& r) { return r.kind == Kind::Info; }));
    }
};

// A push on the rig's devices whose files are the program's own (recovery stream, writer).
struct DiskPush {
    Rig& r;
    DiskUi ui;
    DiskPrompter prompter;
    modFileIO::Context files{r.hub.cData(), r.hub.arrays, r.hub.modes, r.settings, prompter, r.hooks};
    std::vector<std::string> chosen;  // the naming dialog's answers, in turn
    int named = 0;
    std::function<void(int)> onNamed;  // before the n-th name is taken
    acq::StreamRecordFiles stream{files, r.hub.cWave(), [this](modFileIO::ChosenLog& c) -> std::int32_t {
                                      if (named >= static_cast<int>(chosen.size())) return 2;
                                      if (onNamed) onNamed(named + 1);
                                      c.path = chosen[static_cast<size_t>(named++)];
                                      return 1;
                                  }};
    acq::Recorder rec{r.hub, files, r.settings, prompter, ui, stream};
    explicit DiskPush(Rig& rig, std::vector<std::string> paths) : r(rig), chosen(std::move(paths)) {
        rec.gFirstPushDone = rec.gREFresh = true;
        ui.rec = &rec;
        stream.setSyncInterval(0);
    }
    std::uintmax_t recordBytes() const {
        return logfiles::tempRecordBytes({static_cast<std::uint32_t>(r.hub.arrays.gDataRow.size()), 0,
                                          static_cast<std::uint32_t>(r.hub.arrays.gWave.size())});
    }
};

std::uintmax_t sizeOf(const std::string& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The written log holds exactly the points of the push, as recorded.
void expectLogHoldsThePush(Rig& r, const std::string& path, int points) {
    Rig::Readback back;
    ASSERT_TRUE(back.load(path)) << back.ctx.lastError;
    ASSERT_EQ(back.data.DataPoints() + 1, points);
    for (int p = 0; p < points; ++p) {
        EXPECT_NEAR(back.arrays.gDataTable(0, p), r.hub.arrays.gDataTable(0, p), recordtest::kDepthKept) << p;
        EXPECT_EQ(back.arrays.gWaveMatrix(5, p), r.hub.arrays.gWaveMatrix(5, p)) << p;
    }
}

constexpr std::size_t kDiskBytes = std::size_t{64} << 20;

TEST(RecordDisk, AFullDiskNeverHoldsThePushUpAndTheStreamCatchesUpWhenThereIsRoom) {
    Rig r;
    r.sim.dataStop = 400;
    disktest::SmallDisk disk(r.dir.file("stick"), kDiskBytes);
    const std::string path = disk.file("PUSH1.lif.raw.bin");
    DiskPush push(r, {path});
    push.ui.stopAt = 12;
    std::vector<std::uintmax_t> streamAt(13, 0);
    int infosDuringPush = 0;
    push.ui.onStored = [&](int n) {
        streamAt[static_cast<size_t>(n)] = sizeOf(path + ".temp");
        if (n == 3) disk.fill();
        if (n == 8) disk.free();
        infosDuringPush = push.prompter.infos();
    };
    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    ASSERT_TRUE(push.rec.waitForEnd());

    // No box during the push; one notice, with the reason.
    EXPECT_EQ(infosDuringPush, 0) << push.prompter.lastMessage();
    ASSERT_EQ(push.ui.notices.size(), 1u);
    EXPECT_TRUE(push.ui.notices[0].starts_with(acq::kRecoveryWriteMessage)) << push.ui.notices[0];
    EXPECT_NE(push.ui.notices[0].find(disk.reason() + ".\r\nThe push goes on"), std::string::npos)
        << push.ui.notices[0];
    // Every pass of the full disk stored its step; the stream stood still, then caught up.
    EXPECT_EQ(r.hub.arrays.gDataIndex, 12);
    const std::uintmax_t record = push.recordBytes();
    const std::uintmax_t header = logfiles::kTempStreamHeaderBytes;
    // The push's writer puts each point in the stream shortly after it was stored: seen at each
    // step, the stream always ends with a whole record and never runs ahead of the points; it stood
    // still while the disk was full (what the disk's last block still had room for took a point or
    // two more), and once there was room it caught up with every point, in order.
    for (std::size_t n = 1; n < streamAt.size(); ++n) {
        if (streamAt[n] == 0) continue;  // not made yet
        EXPECT_EQ((streamAt[n] - header) % record, 0u) << n;
        EXPECT_LE(streamAt[n], header + n * record) << n;
        EXPECT_LE(streamAt[n - 1], streamAt[n]) << n;
    }
    EXPECT_LT(streamAt[7], header + 7 * record);
    EXPECT_EQ(push.stream.tempPointsKept(), 12);
    // Room at the end: the log is where it was named, whole.
    ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
    expectLogHoldsThePush(r, path, 12);
    EXPECT_EQ(push.prompter.saves, 0);
}

TEST(RecordDisk, ALogTheDiskCannotTakeIsSavedWhereTheOperatorChoosesAtLast) {
    Rig r;
    r.sim.dataStop = 400;
    disktest::SmallDisk disk(r.dir.file("stick"), kDiskBytes);
    if (!disk.real()) GTEST_SKIP() << disk.why();
    const std::string path = disk.file("PUSH1.lif.raw.bin");
    const std::string elsewhere = r.dir.file("PUSH_ELSE");
    DiskPush push(r, {path});
    push.ui.stopAt = 6;
    push.ui.onStored = [&](int n) {
        if (n == 2) disk.fill();
    };
    // The operator tries the full stick again, cancels, says he does not give up, and takes another disk.
    push.prompter.answerText(disk.file("AGAIN.lif.raw.bin"));
    push.prompter.answerText(std::nullopt);
    push.prompter.answerBool(false);
    push.prompter.answerText(elsewhere);  // typed without the extension
    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    ASSERT_TRUE(push.rec.waitForEnd());

    EXPECT_EQ(push.prompter.saves, 3);
    ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
    const std::string written = elsewhere + ".lif.raw.bin";
    expectLogHoldsThePush(r, written, 6);
    EXPECT_EQ(r.hub.cData().File_FullPath(), written);
    EXPECT_EQ(r.hub.cData().File_Title_NoExt(), "PUSH_ELSE");
    // The stream beside the first name went once the log was whole elsewhere.
    EXPECT_FALSE(std::filesystem::exists(path + ".temp"));
    const std::string catalogue =
        slurp(modFileIO::LogCatalogPath(r.hub.cData().RYN_Unit(), core::localNow(), false));
    EXPECT_NE(catalogue.find("[PUSH_ELSE]"), std::string::npos) << catalogue;
    // Its entry names the folder that holds it, not the one first named.
    EXPECT_NE(catalogue.find("Folder=" + r.dir.path().string() + "\r\n"), std::string::npos) << catalogue;
    // The first place was said with the reason; the full stick chosen again was refused by the room
    // check of the start before anything was written there.
    int notSaved = 0, noRoom = 0;
    for (const auto& m : push.prompter.messages()) {
        if (m.starts_with("The log could not be saved")) {
            ++notSaved;
            EXPECT_NE(m.find(disk.reason()), std::string::npos) << m;
        }
        if (m.starts_with("The folder \"" + disk.folder() + "\" has only ")) {
            ++noRoom;
            EXPECT_NE(m.find(" free. The log of 6 points needs about "), std::string::npos) << m;
            EXPECT_TRUE(m.ends_with(acq::kChooseAnotherFolderForLog)) << m;
        }
    }
    EXPECT_EQ(notSaved, 1);
    EXPECT_EQ(noRoom, 1);
    EXPECT_FALSE(std::filesystem::exists(disk.file("AGAIN.lif.raw.bin")));
    EXPECT_FALSE(std::filesystem::exists(disk.file("AGAIN.lif.raw.bin.part")));
    EXPECT_FALSE(push.prompter.saw(acq::kRecoveryKeptMessage));
}

TEST(RecordDisk, TheGpsTrackFollowsALogSavedElsewhereFromAFullDisk) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    Rig r;
    sim::GpsSim rx;
    r.hub.setDeviceResolver([&](int n) { return n == 7 ? rx.slaveName() : testsupport::absentPort(); });
    r.hub.cGPS().Init(7);
    rx.sendSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    ASSERT_TRUE(io::waitUntil([&] { return r.hub.cGPS().StatusOK(); }, testsupport::kStateWaitMs));
    disktest::SmallDisk disk(r.dir.file("stick"), kDiskBytes);
    if (!disk.real()) GTEST_SKIP() << disk.why();
    const std::string path = disk.file("PUSH1.lif.raw.bin");
    DiskPush push(r, {path});
    push.rec.gGPSLog = true;
    push.ui.stopAt = 6;
    push.ui.onStored = [&](int n) {
        if (n == 2) disk.fill();
    };
    push.prompter.answerText(r.dir.file("PUSH_ELSE.lif.raw.bin"));
    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    ASSERT_TRUE(push.rec.waitForEnd());
    ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();

    // Beside the saved log: a line for every point; nothing left beside the first name.
    std::istringstream track(slurp(r.dir.file("PUSH_ELSE.lif.gps.txt")));
    std::vector<std::string> lines;
    for (std::string l; std::getline(track, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Depth\tSignal\tLat\tLong\t\r");
    for (int p = 0; p < 6; ++p) {
        const std::string& line = lines[static_cast<size_t>(p) + 1];
        const std::string depth = core::regional::formatNumber(r.hub.arrays.gDataTable(0, p), "#0.000");
        EXPECT_TRUE(line.starts_with(depth + "\t")) << p << ": " << line;
        EXPECT_NE(line.find("\t48.117"), std::string::npos) << line;
    }
    EXPECT_FALSE(std::filesystem::exists(disk.file("PUSH1.lif.gps.txt")));
    for (const auto& m : push.prompter.messages()) EXPECT_FALSE(m.starts_with("The GPS track")) << m;
}

// An oxygen push whose disk fills: the operator is told once, without a box, that the readings
// cannot be written; they are kept, and follow the log saved elsewhere whole, one line per reading.
TEST(RecordDisk, TheOxygenReadingsFollowALogSavedElsewhereFromAFullDisk) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    Rig r(false);
    sim::O2Sim sensor;
    r.hub.modes.gO2Mode = true;
    const QString device = sensor.slaveName();
    r.hub.cO2().port().setDeviceResolver([device](int) { return device; });
    ASSERT_TRUE(r.hub.cO2().O2_Init()) << r.hub.cO2().lastError();
    disktest::SmallDisk disk(r.dir.file("stick"), kDiskBytes);
    const std::string path = disk.file("O2_001.o2.raw.bin");
    const std::string elsewhere = r.dir.file("O2_ELSE.o2.raw.bin");
    DiskPush push(r, {path});
    push.rec.o2PassPauseMs = 0;
    // More readings after the fill than the file's last block has room for.
    push.ui.stopAt = 130;
    int infosDuringPush = 0;
    push.ui.onStored = [&](int n) {
        if (n == 2) disk.fill();
        infosDuringPush = push.prompter.infos();
    };
    push.prompter.answerText(elsewhere);
    push.prompter.onSave = [&](int) {
        if (!disk.real()) disk.free();  // the limit is the whole process's: the other disk needs it gone
    };
    ASSERT_TRUE(push.rec.RecordLogO2_Start()) << push.prompter.lastMessage();
    sensor.start(20);
    ASSERT_TRUE(push.rec.waitForEnd());
    sensor.stop();
    SCOPED_TRACE(disk.real() ? "tmpfs" : "file-size limit");
    ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();

    EXPECT_EQ(infosDuringPush, 0) << push.prompter.lastMessage();
    ASSERT_EQ(push.ui.notices.size(), 1u);
    EXPECT_TRUE(push.ui.notices[0].starts_with(std::string(acq::kO2ReadingsWriteMessage) + path +
                                               ".rt.txt\r\n(" + disk.reason() + ")"))
        << push.ui.notices[0];
    // Beside the saved log: every reading of the push, each a whole line, numbered in turn.
    std::istringstream readings(slurp(elsewhere + ".rt.txt"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(readings, l);) lines.push_back(l);
    ASSERT_EQ(static_cast<int>(lines.size()), push.rec.o2PassCount());
    for (std::size_t k = 0; k < lines.size(); ++k)
        EXPECT_TRUE(std::regex_match(
            lines[k],
            std::regex(
                "\"" + std::to_string(k) +
                "\",\"[0-9]+\\.[0-9]{2}\",\"[0-9]+\",\"[0-9]+\\.[0-9]{2}\",\"-?[0-9]+\\.[0-9]{3}\"\r")))
            << k << ": " << lines[k];
    EXPECT_FALSE(std::filesystem::exists(path + ".rt.txt"));
    for (const auto& m : push.prompter.messages()) EXPECT_FALSE(m.starts_with("The oxygen readings")) << m;
}

// The data table written beside the log at the end of a push: a table that cannot be written is told
// with its name and the reason; the log itself is saved.
TEST(RecordDisk, ADataTableThatCannotBeWrittenIsToldAndTheLogKept) {
    Rig r;
    r.sim.dataStop = 400;
    const std::string path = r.dir.file("PUSH1.lif.raw.bin");
    const std::string table = r.dir.file("PUSH1.lif.dat.txt");
    std::filesystem::create_directories(table + "/in the way");
    DiskPush push(r, {path});
    push.ui.stopAt = 3;
    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    ASSERT_TRUE(push.rec.waitForEnd());
    ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
    expectLogHoldsThePush(r, path, 3);
    const std::string told = push.prompter.lastMessage();
    EXPECT_TRUE(told.starts_with("The data table could not be written:\r\n" + table + "\r\n(")) << told;
    EXPECT_NE(told.find(std::strerror(EISDIR)), std::string::npos) << told;
    EXPECT_TRUE(told.ends_with(").\r\nThe log itself is saved.")) << told;
}

// The folder of the push turns read-only (a stick's lock switch, a file system remounted after an
// error): the log is saved elsewhere, and the recovery file and GPS track its folder will not let
// go are named with the folder and the reason, so that the recovery file found there later is not
// taken for an interrupted push.
TEST(RecordDisk, WhatAReadOnlyFolderKeepsOfALogSavedElsewhereIsNamed) {
    Rig r;
    sim::GpsSim rx;
    r.hub.setDeviceResolver([&](int n) { return n == 7 ? rx.slaveName() : testsupport::absentPort(); });
    r.hub.cGPS().Init(7);
    rx.sendSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    ASSERT_TRUE(io::waitUntil([&] { return r.hub.cGPS().StatusOK(); }, testsupport::kStateWaitMs));
    disktest::SmallDisk disk(r.dir.file("stick"), kDiskBytes);
    // Read-only: a read-only mount of the folder over it (the files the push holds open stay
    // writable, as on a disk whose lock switch was pushed), else (no mount here) a folder this user
    // may not write.
    const bool asUser = !disk.real() && ::geteuid() != 0;
    ASSERT_TRUE(disk.real() || asUser) << "neither a mount nor a user's folder can be made read-only here";
    const char* folder = disk.folder().c_str();
    int readOnlyError = 0;  // why the last turn failed, kept before the push's own calls overwrite errno
    const auto readOnly = [&](bool on) {
        const auto turn = [&] {
            if (!disk.real()) return ::chmod(folder, on ? 0555 : 0755) == 0;
            // A normal user mounts in the test program's own user namespace, with its rights raised.
            testsupport::MountRights rights;
            if (!on) return ::umount2(folder, MNT_DETACH) == 0;
            return ::mount(folder, folder, nullptr, MS_BIND, nullptr) == 0 &&
                   ::mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        };
        const bool done = turn();
        readOnlyError = done ? 0 : errno;
        return done;
    };
    const std::string path = disk.file("PUSH1.lif.raw.bin");
    DiskPush push(r, {path});
    push.rec.gGPSLog = true;
    push.ui.stopAt = 6;
    bool turned = false;
    push.ui.onStored = [&](int n) {
        if (n == 2) turned = readOnly(true);
    };
    const std::string elsewhere = r.dir.file("PUSH_ELSE.lif.raw.bin");
    push.prompter.answerText(elsewhere);
    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    ASSERT_TRUE(push.rec.waitForEnd());
    ASSERT_TRUE(turned) << "the folder could not be made read-only: " << std::strerror(readOnlyError);
    ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
    expectLogHoldsThePush(r, elsewhere, 6);
    EXPECT_TRUE(std::filesystem::exists(r.dir.file("PUSH_ELSE.lif.gps.txt")));

    const std::string temp = modFileIO::TempStreamPath(path);
    ASSERT_TRUE(std::filesystem::exists(temp));
    ASSERT_TRUE(std::filesystem::exists(disk.file("PUSH1.lif.gps.txt")));
    const std::string reason = std::strerror(disk.real() ? EROFS : EACCES);
    std::string told;
    for (const auto& m : push.prompter.messages())
        if (m.find("stay beside its first name") != std::string::npos) told = m;
    ASSERT_FALSE(told.empty()) << "nothing said what stayed where";
    EXPECT_NE(told.find(elsewhere), std::string::npos) << told;
    EXPECT_NE(told.find("(" + reason + "):\r\n" + disk.folder() + "\r\n"), std::string::npos) << told;
    EXPECT_NE(told.find("\r\nPUSH1.lif.raw.bin.temp\r\n"), std::string::npos) << told;
    EXPECT_NE(told.find("\r\nPUSH1.lif.gps.txt\r\n"), std::string::npos) << told;
    EXPECT_NE(told.find("no interrupted push"), std::string::npos) << told;
    EXPECT_TRUE(readOnly(false)) << "the read-only mount could not be taken away: " << std::strerror(readOnlyError);
}

TEST(RecordDisk, APushIntoAFolderThatCannotTakeALogIsRefusedBeforeItStarts) {
    Rig r;
    r.sim.dataStop = 400;
    disktest::SmallDisk disk(r.dir.file("stick"), std::size_t{1} << 20);
    if (!disk.real()) GTEST_SKIP() << disk.why();
    const std::string good = r.dir.file("PUSH2.lif.raw.bin");
    {
        // Refused, then another folder: the push records there.
        DiskPush push(r, {disk.file("PUSH1.lif.raw.bin")});
        push.ui.stopAt = 3;
        push.prompter.answerText(good);
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(push.rec.waitForEnd());
        ASSERT_FALSE(push.prompter.records().empty());
        const std::string told = push.prompter.records().front().text;
        EXPECT_NE(told.find("has only 1.0 MB free"), std::string::npos) << told;
        EXPECT_NE(told.find(acq::kChooseAnotherFolderForLog), std::string::npos) << told;
        EXPECT_EQ(push.prompter.saves, 1);
        EXPECT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        EXPECT_TRUE(std::filesystem::exists(good));
        EXPECT_FALSE(std::filesystem::exists(disk.file("PUSH1.lif.raw.bin.temp")));
    }
    {
        // Refused and cancelled: nothing starts, nothing is left in the folder.
        DiskPush push(r, {disk.file("PUSH3.lif.raw.bin")});
        EXPECT_FALSE(push.rec.RecordLog_Start());
        EXPECT_FALSE(push.rec.busy());
        EXPECT_TRUE(push.ui.recordEnabled);
        EXPECT_TRUE(std::filesystem::is_empty(disk.folder()));
    }
    disk.free();
    // A path through a file is told as such.
    std::ofstream(r.dir.file("notafolder")) << "x";
    const std::string problem = modFileIO::FolderRoomProblem(r.dir.file("notafolder") + "/sub", 1);
    EXPECT_NE(problem.find("\"" + r.dir.file("notafolder") + "\" is a file, not a folder"), std::string::npos)
        << problem;
    EXPECT_EQ(problem.find("does not exist"), std::string::npos) << problem;
}

// Every kind of push (LIF, oxygen, wavelength series) gets the same room check at its start and the
// same question; cancelled, nothing starts and nothing is left in the folder.
TEST(RecordDisk, EveryKindOfPushIsRefusedBeforeItStartsIntoAFolderThatCannotTakeIt) {
    enum class Kind { Lif, Oxygen, Series };
    for (const Kind kind : {Kind::Lif, Kind::Oxygen, Kind::Series}) {
        SCOPED_TRACE(kind == Kind::Lif ? "LIF" : kind == Kind::Oxygen ? "oxygen" : "wavelength series");
        Rig r;
        r.sim.dataStop = 400;
        r.hub.modes.gO2Mode = kind == Kind::Oxygen;
        disktest::SmallDisk disk(r.dir.file("stick"), std::size_t{1} << 20);
        if (!disk.real()) disk.fill();
        DiskPush push(r, {disk.file(kind == Kind::Oxygen ? "PUSH1.o2.raw.bin" : "PUSH1.lif.raw.bin")});
        push.prompter.answerText(std::nullopt);  // the question for another folder: cancelled
        const bool started = kind == Kind::Lif      ? push.rec.RecordLog_Start()
                             : kind == Kind::Oxygen ? push.rec.RecordLogO2_Start()
                                                    : push.rec.RecordLogWTM_Start();
        EXPECT_FALSE(started);
        EXPECT_FALSE(push.rec.busy());
        EXPECT_FALSE(r.hub.modes.gAcquiring);
        ASSERT_FALSE(push.prompter.records().empty());
        const std::string told = push.prompter.records().front().text;
        EXPECT_NE(told.find(disk.real() ? "has only 1.0 MB free" : disk.reason()), std::string::npos) << told;
        EXPECT_TRUE(told.ends_with(acq::kChooseAnotherFolderForLog)) << told;
        EXPECT_EQ(push.prompter.saves, 1);
        EXPECT_TRUE(std::filesystem::is_empty(disk.folder()));
        disk.free();
    }
}

TEST(RecordDisk, HdRecordsTheDiskCannotTakeAreKeptAndTheLogSavedElsewhere) {
    for (const bool giveUp : {false, true}) {
        SCOPED_TRACE(giveUp ? "given up" : "saved elsewhere");
        Rig r(false);
        sim::HdSim board;
        useBoard(r, board, 10);
        disktest::SmallDisk disk(r.dir.file("stick"), kDiskBytes);
        if (!disk.real()) GTEST_SKIP() << disk.why();
        const std::string path = disk.file("PUSH1.lif.raw.bin");
        const std::string elsewhere = r.dir.file("PUSH_HD.lif.raw.bin");
        DiskPush push(r, {path});
        std::int64_t total = 0;
        // The board's records are small: the disk's last block takes a few more before the stream
        // fails; the push goes on three steps after that.
        push.ui.onStored = [&](int n) {
            total += r.hub.arrays.gHDRecords.pointCount();
            if (n == 2) disk.fill();
            if (push.ui.stopAt < 0 && (!push.ui.notices.empty() || n >= 400)) push.ui.stopAt = n + 3;
        };
        if (!giveUp) push.prompter.answerText(elsewhere);
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(push.rec.waitForEnd());

        ASSERT_EQ(push.ui.notices.size(), 1u);
        EXPECT_TRUE(push.ui.notices[0].starts_with(acq::kHdStreamWriteMessage)) << push.ui.notices[0];
        EXPECT_NE(push.ui.notices[0].find(disk.reason()), std::string::npos) << push.ui.notices[0];
        if (giveUp) {
            EXPECT_FALSE(push.rec.lastWriteOk());
            const std::string end = push.prompter.lastMessage();
            EXPECT_TRUE(end.starts_with(acq::kHdStreamKeptMessage)) << end;
            EXPECT_NE(end.find(acq::kHdStreamNotALog), std::string::npos) << end;
            EXPECT_NE(end.find(disk.reason()), std::string::npos) << end;
            EXPECT_TRUE(std::filesystem::exists(modFileIO::HDStreamPath(path)));
            continue;
        }
        ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        Rig::Readback back;
        ASSERT_TRUE(back.load(elsewhere)) << back.ctx.lastError;
        EXPECT_TRUE(back.modes.gHDMode);
        EXPECT_EQ(back.data.DataPoints() + 1, total);
        EXPECT_FALSE(std::filesystem::exists(modFileIO::HDStreamPath(path)));
    }
}

// A folder that takes files but cannot be put on disk (a power cut could take the names made in it):
// every kind of push is told so once while it records on, as the recovery stream always did, and the
// log, which such a folder cannot keep safe, goes where the operator chooses; nothing the first
// save left beside the first name stays unnamed.
TEST(RecordDisk, AFolderThatCannotBePutOnDiskIsToldOnceAndThePushRecordsOn) {
    enum class Kind { Lif, PresFlow, Hd };
    for (const Kind kind : {Kind::Lif, Kind::PresFlow, Kind::Hd}) {
        SCOPED_TRACE(kind == Kind::Lif ? "LIF" : kind == Kind::PresFlow ? "pressure and flow" : "HD board");
        Rig r(kind != Kind::Hd);
        r.sim.dataStop = 400;
        sim::HdSim board;
        if (kind == Kind::Hd) useBoard(r, board, 10);
        if (kind == Kind::PresFlow) {
            r.hub.modes.gPresFlowOn = true;
            r.hub.cPellarin().OnComm_Int("U9800\rUA400\rUE000\r");
        }
        testsupport::WriteOnlyFolder folder(r.dir.file("dropbox"));
        ASSERT_TRUE(folder.holds());
        const std::string path = folder.file("PUSH1.lif.raw.bin");
        const std::string elsewhere = r.dir.file("PUSH_ELSE.lif.raw.bin");
        DiskPush push(r, {path});
        push.ui.stopAt = 4;
        std::int64_t records = 0;
        push.ui.onStored = [&](int) { records += r.hub.arrays.gHDRecords.pointCount(); };
        push.prompter.answerText(elsewhere);
        ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
        ASSERT_TRUE(push.rec.waitForEnd());

        const std::string reason = std::strerror(EACCES);
        ASSERT_EQ(push.ui.notices.size(), 1u);
        EXPECT_TRUE(push.ui.notices[0].starts_with(kind == Kind::Hd ? acq::kHdStreamWriteMessage
                                                                    : acq::kRecoveryWriteMessage))
            << push.ui.notices[0];
        EXPECT_NE(push.ui.notices[0].find("could not be put on disk: " + reason + acq::kStreamWriteGoesOn),
                  std::string::npos)
            << push.ui.notices[0];
        // The log in that folder is told as not safe, and saved where the operator chose.
        std::string told;
        for (const auto& m : push.prompter.messages())
            if (m.starts_with("The log could not be saved:\r\n" + path + "\r\n")) told = m;
        EXPECT_NE(told.find("cannot put the folder of " + path + " on disk: " + reason), std::string::npos)
            << told;
        EXPECT_NE(told.find("\r\nThe file of that name holds this log, but a power cut can still take it."),
                  std::string::npos)
            << told;
        EXPECT_EQ(push.prompter.saves, 1);
        ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
        if (kind == Kind::Hd) {
            Rig::Readback back;
            ASSERT_TRUE(back.load(elsewhere)) << back.ctx.lastError;
            EXPECT_TRUE(back.modes.gHDMode);
            EXPECT_EQ(back.data.DataPoints() + 1, records);
        } else {
            expectLogHoldsThePush(r, elsewhere, 4);
        }
        // Beside the first name: the stream and the first table went, the log's first copy stays.
        EXPECT_FALSE(std::filesystem::exists(modFileIO::TempStreamPath(path)));
        EXPECT_FALSE(std::filesystem::exists(modFileIO::HDStreamPath(path)));
        EXPECT_FALSE(std::filesystem::exists(folder.file("PUSH1.PresFlow.txt")));
        EXPECT_EQ(std::filesystem::exists(r.dir.file("PUSH_ELSE.PresFlow.txt")), kind == Kind::PresFlow);
        for (const auto& m : push.prompter.messages())
            EXPECT_EQ(m.find("stay beside its first name"), std::string::npos) << m;
    }
}

}  // namespace
