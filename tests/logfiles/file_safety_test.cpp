// Hostile files and links in a log folder, and a full disk, while logs and
// their side files and streams are written.
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/file_system.h"
#include "core/ini_file.h"
#include "core/regional.h"
#include "logfiles/log_open.h"
#include "logfiles/raw_log_file.h"
#include "logfiles/recovery_stream.h"
#include "logfiles/temp_recovery.h"
#include "rawlog_fixture.h"
#include "support/child_process.h"
#include "support/state_wait.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using rawlogtest::Kind;
using rawlogtest::Session;
using rawlogtest::slurp;
using rawlogtest::spit;

long deadPid() {
    testsupport::ChildProcess child;
    if (!child.start({"true"})) return -1;
    child.waitForExit(60000);
    return static_cast<long>(child.pid());
}

// A file-size limit stands in for a full disk while it is in force.
class FullDisk {
  public:
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() { lift(); }
    void lift() {
        if (lifted_) return;
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
        lifted_ = true;
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
    bool lifted_ = false;
};

// Hooks that run a step of the test when the save shows its busy pointer
// (after the temporary file exists, before anything is written into it).
struct MeddlingHooks : rawlogtest::RecordingHooks {
    std::function<void()> onBusy;
    void busy(bool on) override {
        if (on && onBusy) onBusy();
    }
};

TEST(SafeWrites, LinkPutAtThePartNameNeverReceivesTheLog) {
    testsupport::TempDir dir;
    Session s;
    rawlogtest::fillLog(s, Kind::Standard, 4, 16);
    MeddlingHooks hooks;
    modFileIO::Context ctx{s.data, s.arrays, s.modes, s.settings, s.prompter, hooks};
    std::string path = dir.file("LINKED.lif.raw.bin");
    const std::string victim = dir.file("victim.txt");
    spit(victim, "someone else's file");
    hooks.onBusy = [&] {
        fs::remove(path + ".part");
        fs::create_symlink(victim, path + ".part");
    };
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(ctx, path)) << s.prompter.lastMessage();
    EXPECT_EQ(slurp(victim), "someone else's file");
    EXPECT_FALSE(fs::is_symlink(path));
    Session back;
    ASSERT_TRUE(rawlogtest::loadLog(back, path, Kind::Standard));
    rawlogtest::expectSameLog(s, back, Kind::Standard);
}

TEST(SafeWrites, LeftoversOfAKilledSaveGoAtTheNextSave) {
    testsupport::TempDir dir;
    Session s;
    rawlogtest::fillLog(s, Kind::Standard, 3, 8);
    std::string path = dir.file("KILLED.lif.raw.bin");
    const std::string part = path + ".part";
    const std::string hidden = core::modTools::HiddenTempName(part, deadPid(), 0);
    spit(part, "half a log");
    spit(hidden, "half a header");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(s.ctx, path));
    EXPECT_FALSE(fs::exists(part));
    EXPECT_FALSE(fs::exists(hidden));
    // Only the log is left, with the pressure and flow table it carries.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{"KILLED.lif.raw.bin", s.data.File_Title_NoExt() + ".PresFlow.txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// Leftovers of killed saves and recoveries go at the next save in their folder (or at start),
// each by its exact pattern, and only while the log they belong to is complete or its recovery
// stream is kept: a leftover that may be the last copy of a point stays.
TEST(SafeWrites, LeftoversOfOurOwnGoOnlyWhileTheirPointsAreSafe) {
    testsupport::TempDir dir;
    const long dead = deadPid();
    const std::string liveHidden = core::modTools::HiddenTempName(dir.file("A.lif.raw.bin.part"), 1, 0);
    const struct {
        std::string name;
        bool gone;
    } files[] = {
        {"A.lif.raw.bin", false},  // complete: its leftovers may go
        {"A.lif.raw.bin.part", true},
        {"A.lif.dat.txt.part", true},
        {".A.lif.raw.bin.part.tmp" + std::to_string(dead) + "_0", true},
        {fs::path(liveHidden).filename().string(), false},  // its writer still runs
        {"B.lif.raw.bin.temp", false},                      // the stream of a log killed at its end
        {"B.lif.raw.bin.part", true},
        {"B.clr.dat.txt.part", true},
        {"C.lif.raw.bin.part", false},  // neither log nor stream: maybe the last copy
        {".C.lif.raw.bin.part.tmp" + std::to_string(dead) + "_0", false},
        {"D.lif.raw.bin.temp", false},  // the stream a killed recovery read
        {"D_Recovered.lif.raw.bin.part", true},
        {"E_Recovered.lif.raw.bin.part", false},
        {"notes.part", false},  // not ours
        {"A.lif.raw.bin.part.bak", false},
        {"A.lif.plt.part", false},
    };
    for (const auto& f : files) spit(dir.file(f.name), "x");
    Session s;
    rawlogtest::fillLog(s, Kind::Standard, 3, 8);
    std::string other = dir.file("OTHER.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(s.ctx, other));
    for (const auto& f : files) EXPECT_EQ(fs::exists(dir.file(f.name)), !f.gone) << f.name;

    // At start the same sweep runs over the data folder.
    spit(dir.file("A.lif.raw.bin.part"), "x");
    EXPECT_EQ(modFileIO::RemoveSaveLeftovers(dir.path().string()),
              std::vector<std::string>{dir.file("A.lif.raw.bin.part")});
}

// A ".part" a save is still writing is never a leftover, whoever writes it: a save of another
// thread of this program, or of another program on the same folder (a process of its own). The
// remover, at a save in the folder or at start, takes it only once its writer is gone; a save of
// the same name meanwhile writes a temporary of its own and leaves the live one as it is.
TEST(SafeWrites, APartStillBeingWrittenStaysUntilItsWriterIsGone) {
    if (const char* target = std::getenv("RYN_TEST_LIVE_PART")) {
        // The other program: its save writes and holds its ".part" until it is killed.
        logfiles::AtomicReplace save(target);
        if (!save.write("the other program's half log", 28)) ::_exit(2);
        std::printf("writing %s\n", save.tempPath().c_str());
        std::fflush(stdout);
        for (;;) ::pause();
    }
    testsupport::TempDir dir;
    // Logs whose streams are kept: a leftover of theirs would go.
    const std::string mine = dir.file("MINE.lif.raw.bin"), theirs = dir.file("THEIRS.lif.raw.bin");
    spit(mine + ".temp", "x");
    spit(theirs + ".temp", "x");
    // This program's save on another thread, still writing.
    std::optional<logfiles::AtomicReplace> live(std::in_place, mine);
    ASSERT_EQ(live->tempPath(), mine + ".part");
    ASSERT_TRUE(live->write("my half", 7));
    // The other program's.
    testsupport::ChildProcess other;
    ASSERT_TRUE(other.start({fs::read_symlink("/proc/self/exe").string(),
                             "--gtest_filter=SafeWrites.APartStillBeingWrittenStaysUntilItsWriterIsGone"},
                            {{"RYN_TEST_LIVE_PART", theirs}}, /*readOutput=*/true));
    std::string line;
    while (!line.starts_with("writing ")) {
        line = other.readLine(testsupport::kStateWaitMs);
        ASSERT_FALSE(line.empty()) << "the other program's save did not start";
    }
    ASSERT_EQ(line, "writing " + theirs + ".part");

    // The removers: at a save in the folder, on another thread, and at start.
    Session s;
    rawlogtest::fillLog(s, Kind::Standard, 3, 8);
    std::string saved = dir.file("OTHER.lif.raw.bin");
    std::thread([&] { EXPECT_TRUE(modFileIO::SaveRaw_LIF(s.ctx, saved)); }).join();
    EXPECT_TRUE(modFileIO::RemoveSaveLeftovers(dir.path().string()).empty());
    EXPECT_EQ(slurp(mine + ".part"), "my half");
    EXPECT_EQ(slurp(theirs + ".part"), "the other program's half log");

    // A save of the other program's name meanwhile lands, and leaves its live ".part" as it is.
    std::string again = theirs;
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(s.ctx, again));
    EXPECT_EQ(slurp(theirs + ".part"), "the other program's half log");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".part"); }), 2);

    // This program's save lands whole.
    ASSERT_TRUE(live->commit()) << live->error();
    live.reset();
    EXPECT_EQ(slurp(mine), "my half");
    EXPECT_FALSE(fs::exists(mine + ".part"));

    // The other program is killed: its ".part" is a leftover now, and goes (its log is saved).
    other.kill();
    EXPECT_EQ(modFileIO::RemoveSaveLeftovers(dir.path().string()), std::vector<std::string>{theirs + ".part"});
}

TEST(SafeWrites, FullDiskSaveSaysTheSystemsReasonAndKeepsTheOldLog) {
    testsupport::TempDir dir;
    Session s;
    rawlogtest::fillLog(s, Kind::Standard, 50, 400);
    std::string path = dir.file("FULL.lif.raw.bin");
    spit(path, "the old log");
    for (rlim_t limit : {rlim_t{200}, rlim_t{40000}}) {  // the header, then the block, does not fit
        {
            FullDisk full(limit);
            EXPECT_FALSE(modFileIO::SaveRaw_LIF(s.ctx, path));
        }
        EXPECT_NE(s.prompter.lastMessage().find(std::strerror(EFBIG)), std::string::npos)
            << limit << ": " << s.prompter.lastMessage();
        EXPECT_EQ(slurp(path), "the old log");
        EXPECT_FALSE(fs::exists(path + ".part"));
    }
}

// The message of a failed save says what is on disk: the earlier file or none, and the recovery
// stream only where there is one.
TEST(SafeWrites, AFailedSaveSaysWhatIsOnDisk) {
    testsupport::TempDir dir;
    Session s;
    rawlogtest::fillLog(s, Kind::Standard, 50, 400);
    const std::string earlier = dir.file("OLD.lif.raw.bin"), fresh = dir.file("NEW.lif.raw.bin");
    spit(earlier, "the old log");
    const struct {
        std::string path;
        bool stream;
        const char* tail;
    } cases[] = {
        {fresh, false, "\r\nNo file of that name is on disk."},
        {earlier, false, "\r\nThe earlier file of that name is kept unchanged."},
        {fresh, true, "\r\nNo file of that name is on disk. The recovery file beside it (\".temp\") is kept as it is."},
    };
    for (const auto& c : cases) {
        if (c.stream) spit(c.path + ".temp", "points");
        std::string path = c.path;
        {
            FullDisk full(200);
            EXPECT_FALSE(modFileIO::SaveRaw_LIF(s.ctx, path));
        }
        const std::string message = s.prompter.lastMessage();
        ASSERT_GE(message.size(), std::string(c.tail).size());
        EXPECT_EQ(message.substr(message.size() - std::string(c.tail).size()), c.tail) << message;
        EXPECT_EQ(fs::exists(c.path), c.path == earlier);
    }
}

TEST(SafeWrites, SideFilesAndTheHdStreamNeverWriteThroughALink) {
    testsupport::TempDir dir;
    Session s;
    s.data.File_FullPath(dir.file("SIDE.lif.raw.bin"));
    const std::string victim = dir.file("victim.txt");
    spit(victim, "someone else's file");
    const std::string nowhere = dir.file("created-through-a-link");
    struct Case {
        std::string name;
        std::function<bool()> write;
    };
    const Case cases[] = {
        {"SIDE.lif.gps.txt", [&] {
             const bool ok = modFileIO::GpsTxt_Open(s.ctx);
             modFileIO::GpsTxt_Close(s.ctx);
             return ok;
         }},
        {"SIDE.lif.raw.bin.rt.txt", [&] {
             const bool ok = modFileIO::AppendO2RealTimeText(s.ctx, 1, 20.9f, 1000.0f, 45.0f);
             return modFileIO::O2RealTimeText_Close(s.ctx).empty() && ok;
         }},
        {"SIDE.lif.raw.hd", [&] { return modFileIO::HDStream_Open(s.ctx) && (modFileIO::HDStream_Close(s.ctx), true); }},
        {"SIDE.lif.raw.bin.temp", [&] {
             modFileIO::TempStream t;
             s.arrays.gDataRow = {1.0f, 2.0f};
             s.arrays.gWave = {3.0f};
             return modFileIO::TempStream_Append(s.ctx, t);
         }},
    };
    for (const Case& c : cases) {
        for (const std::string& target : {victim, nowhere}) {
            const std::string at = dir.file(c.name);
            fs::remove(at);
            fs::create_symlink(target, at);
            EXPECT_TRUE(c.write()) << c.name << " " << s.prompter.lastMessage();
            EXPECT_EQ(slurp(victim), "someone else's file") << c.name;
            EXPECT_FALSE(fs::exists(nowhere)) << c.name;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at))) << c.name;
            EXPECT_GT(fs::file_size(at), 0u) << c.name;
        }
    }
    // The dissipation test log likewise.
    const std::string ppdt = dir.file("SIDE. - 12_35.ppdt.txt");
    fs::create_symlink(nowhere, ppdt);
    ASSERT_TRUE(modFileIO::PPDT_OpenLog(s.ctx, "12.35"));
    modFileIO::PPDT_CloseLog(s.ctx);
    EXPECT_FALSE(fs::exists(nowhere));
}

// The text exports write their temporary file through the descriptor that created it exclusively:
// the ".part" name is opened once, at its creation, and never again (so a link put at it in between
// is never followed).
TEST(SafeWrites, TextExportsWriteThroughTheDescriptorThatCreatedTheirTemporaryFile) {
    testsupport::TempDir dir;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes are watched too, so that two opens in a row are not merged into one event.
    ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_OPEN | IN_CLOSE), 0);
    std::string error;
    ASSERT_TRUE(modFileIO::WriteTextFile(dir.file("T.lif.dat.txt"), "1.000\t2.000\r\n", error)) << error;
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
        for (char* p = events; p < events + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if ((e->mask & IN_OPEN) != 0 && e->len > 0 && std::string(e->name) == "T.lif.dat.txt.part") ++opens;
            p += sizeof(inotify_event) + e->len;
        }
    ::close(watch);
    EXPECT_EQ(opens, 1) << "the temporary file was opened again by name";
    EXPECT_EQ(slurp(dir.file("T.lif.dat.txt")), "1.000\t2.000\r\n");
}

// The monthly catalogue files of a unit. The file is chosen by the clock when an entry is
// written, so a month may end between two entries: readers look in all of them.
std::vector<std::string> catalogueFiles(const std::string& unit) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(core::modTools::GetDataRoot() + "/log", ec))
        if (e.path().filename().string().rfind(unit + "_", 0) == 0) files.push_back(e.path().string());
    return files;
}

std::string catalogueValue(const std::string& unit, const std::string& section, const std::string& key) {
    for (const std::string& file : catalogueFiles(unit)) {
        core::cInifile ini;
        ini.setPath(file);
        const auto sections = ini.EnumerateAllSections();
        if (std::find(sections.begin(), sections.end(), section) == sections.end()) continue;
        ini.setSection(section);
        ini.setKey(key);
        return ini.value();
    }
    return "(no entry)";
}

void removeCatalogues(const std::string& unit) {
    for (const std::string& file : catalogueFiles(unit)) fs::remove(file);
}

TEST(SafeWrites, CatalogueSectionCannotBeInjectedByTheTitle) {
    testsupport::TempDir dir;
    Session s;
    rawlogtest::fillLog(s, Kind::Standard, 2, 8);
    s.data.RYN_Unit("UNIT7");
    s.data.File_Title_NoExt("EVIL]\r\n[Injected]\r\nData_Points=99999\r\n[x");
    fs::create_directories(core::modTools::GetDataRoot() + "/log");
    std::string path = dir.file("EVIL.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(s.ctx, path));
    const std::vector<std::string> files = catalogueFiles("UNIT7");
    ASSERT_EQ(files.size(), 1u);
    core::cInifile ini;
    ini.setPath(files[0]);
    const std::vector<std::string> sections = ini.EnumerateAllSections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].find_first_of("[]\r\n"), std::string::npos) << sections[0];
    ini.setSection(sections[0]);
    ini.setKey("Data_Points");
    EXPECT_EQ(ini.value(), "1");
    removeCatalogues("UNIT7");
}

// The point p of a push (row of four, pressure and flow row, waveform of kSamples).
constexpr std::int32_t kSamples = 8;
void storePoint(Session& s, std::int32_t p) {
    s.modes.gPresFlowOn = true;
    s.arrays.gDataRow = {5.0f + static_cast<float>(p) * 0.5f, 0.0f, 255.0f, 1.25f};
    s.arrays.gPresFlowRow = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    s.arrays.gWave.assign(kSamples, 0.0f);
    for (std::int32_t i = 0; i < kSamples; ++i) s.arrays.gWave[static_cast<size_t>(i)] = static_cast<float>(i + p * 10);
}
constexpr std::uintmax_t kRecord = logfiles::tempRecordBytes({4, 5, kSamples});
// The bytes of a stream of n records.
constexpr std::uintmax_t streamBytes(std::uintmax_t n) { return logfiles::kTempStreamHeaderBytes + n * kRecord; }

int quietLoad(Session& s, const std::string& path) { return rawlogtest::loadLog(s, path, Kind::Standard) ? 1 : 0; }

TEST(RecoveryStreamSafety, FullDiskCutsTheTornRecordAndLaterPointsStayAligned) {
    testsupport::TempDir dir;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, kSamples, 20.0f);
    std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));

    Session rec;
    rec.data.File_FullPath(dir.file("TOP.lif.raw.bin"));
    const std::string stream = dir.file("TOP.lif.raw.bin.temp");
    modFileIO::TempStream ts;
    for (std::int32_t p = 0; p < 2; ++p) {
        storePoint(rec, p);
        ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
    }
    {
        // Half a record of room: points 2 and 3 do not fit.
        FullDisk full(streamBytes(2) + kRecord / 2);
        for (std::int32_t p = 2; p < 4; ++p) {
            storePoint(rec, p);
            EXPECT_FALSE(modFileIO::TempStream_Append(rec.ctx, ts));
            EXPECT_NE(rec.ctx.lastError.find(std::strerror(EFBIG)), std::string::npos) << rec.ctx.lastError;
            EXPECT_EQ(fs::file_size(stream), streamBytes(2));
        }
    }
    // Space is back: the points the disk could not take go first, then point 4, all whole and in
    // order.
    storePoint(rec, 4);
    ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
    EXPECT_EQ(ts.records, 5);
    modFileIO::TempStream_Close(ts);
    EXPECT_EQ(fs::file_size(stream), streamBytes(5));

    std::string tempPath = stream;
    Session s;
    ASSERT_NE(modFileIO::TempRecovery(s.ctx, tempPath, completePath, [&](const std::string& p) { return quietLoad(s, p); }),
              "");
    ASSERT_EQ(s.data.DataPoints(), 4) << s.prompter.lastMessage();
    for (std::int32_t k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColDepth, k), 5.0f + static_cast<float>(k) * 0.5f);
        EXPECT_FLOAT_EQ(s.arrays.gWaveMatrix(kSamples - 1, k), static_cast<float>(kSamples - 1 + k * 10));
    }
}

// A record whose depth is not a number is left out and told; the points after it are recovered, and
// the recovered log's catalogue entry is its own.
TEST(RecoveryStreamSafety, ARecordNotOfNumbersIsLeftOutAndTheCompleteLogsEntryStays) {
    testsupport::TempDir dir;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, kSamples, 20.0f);
    complete.data.RYN_Unit("UNIT9");
    complete.data.File_Title_NoExt("BOTTOM");
    fs::create_directories(core::modTools::GetDataRoot() + "/log");
    std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));
    ASSERT_EQ(catalogueValue("UNIT9", "BOTTOM", "Data_Points"), "5");

    // Three points, then one whose depth is not a number, then one more.
    Session rec;
    rec.data.File_FullPath(dir.file("TOP.lif.raw.bin"));
    modFileIO::TempStream ts;
    for (std::int32_t p = 0; p < 5; ++p) {
        storePoint(rec, p);
        if (p == 3) rec.arrays.gDataRow[0] = std::numeric_limits<float>::quiet_NaN();
        ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
    }
    modFileIO::TempStream_Close(ts);

    std::string tempPath = dir.file("TOP.lif.raw.bin.temp");
    Session s;
    s.data.RYN_Unit("UNIT9");
    const std::string out = modFileIO::TempRecovery(s.ctx, tempPath, completePath,
                                                    [&](const std::string& p) { return quietLoad(s, p); });
    ASSERT_EQ(out, dir.file("TOP_Recovered.lif.raw.bin"));
    ASSERT_EQ(s.data.DataPoints(), 3);
    const float depths[] = {5.0f, 5.5f, 6.0f, 7.0f};
    for (std::int32_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColDepth, k), depths[k]);
    EXPECT_NE(
        s.prompter.lastMessage().find("1 of the 5 records in the recovery stream holds values that are not "
                                      "numbers and is left out; the 4 whole points are recovered."),
        std::string::npos)
        << s.prompter.lastMessage();

    EXPECT_EQ(catalogueValue("UNIT9", "BOTTOM", "Data_Points"), "5");
    EXPECT_EQ(catalogueValue("UNIT9", "TOP_Recovered", "Data_Points"), "3");
    removeCatalogues("UNIT9");
}

// From its one write on (a power cut, a kill right after it), the recovered log and its catalogue entry
// carry the maxima of their own points, never the complete log's.
TEST(RecoveryStreamSafety, FromItsWriteOnTheRecoveredLogCarriesItsOwnMaxima) {
    testsupport::TempDir dir;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, kSamples, 20.0f);
    complete.data.RYN_Unit("UNIT8");
    complete.data.File_Title_NoExt("BOTTOM");
    complete.data.Signal_MaxValue(304.29f);
    complete.data.Signal_MaxDepth_Ft(1.9f);
    complete.data.Depth_Max_Ft(40.0f);
    fs::create_directories(core::modTools::GetDataRoot() + "/log");
    std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));

    // The top part: signals 3, 9, 4, 1 at 5.0 to 6.5 ft.
    Session rec;
    rec.data.File_FullPath(dir.file("TOP.lif.raw.bin"));
    modFileIO::TempStream ts;
    const float signals[] = {3.0f, 9.0f, 4.0f, 1.0f};
    for (std::int32_t p = 0; p < 4; ++p) {
        storePoint(rec, p);
        rec.arrays.gDataRow[core::kColSignal] = signals[p];
        ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
    }
    modFileIO::TempStream_Close(ts);

    std::string tempPath = dir.file("TOP.lif.raw.bin.temp");
    const std::string out = dir.file("TOP_Recovered.lif.raw.bin");
    Session s;
    s.data.RYN_Unit("UNIT8");
    int loads = 0;
    bool looked = false;
    const auto load = [&](const std::string& p) {
        if (++loads == 1) {
            // The log is on disk, not yet opened: what a cut here leaves.
            Session onDisk;
            EXPECT_TRUE(rawlogtest::loadLog(onDisk, out, Kind::Standard));
            core::cInifile ini;
            ini.setPath(out);
            ini.setSection("STATS");
            ini.setKey("Signal_MaxValue");
            EXPECT_EQ(ini.value(), "9");
            EXPECT_FLOAT_EQ(onDisk.data.Signal_MaxDepth_Ft(), 5.5f);
            EXPECT_FLOAT_EQ(onDisk.data.Depth_Max_Ft(), 6.5f);
            // (The catalogue writes regional figures.)
            EXPECT_EQ(catalogueValue("UNIT8", "TOP_Recovered", "Signal_MaxValue"), core::regional::formatGeneral(9.0f));
            EXPECT_EQ(catalogueValue("UNIT8", "TOP_Recovered", "Signal_MaxDepth_Ft"),
                      core::regional::formatGeneral(5.5f));
            EXPECT_EQ(catalogueValue("UNIT8", "TOP_Recovered", "Depth_Max_Ft"), core::regional::formatGeneral(6.5f));
            looked = true;
        }
        return quietLoad(s, p);
    };
    ASSERT_EQ(modFileIO::TempRecovery(s.ctx, tempPath, completePath, load), out) << s.prompter.lastMessage();
    EXPECT_TRUE(looked);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(catalogueValue("UNIT8", "BOTTOM", "Signal_MaxValue"), core::regional::formatGeneral(304.29f));
    removeCatalogues("UNIT8");
}

}  // namespace
