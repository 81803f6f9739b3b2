#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/options_file.h"
#include "logfiles/log_naming.h"
#include "rawlog_fixture.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "support/quiet_naming_hooks.h"

namespace {

using rawlogtest::Session;

TEST(Naming, ProposalAfterTheLastTitle) {
    core::Modes m;
    const std::pair<const char*, const char*> cases[] = {
        {"ZN_009", "ZN_010"},
        {"ZN_099", "ZN_100"},
        {"A_0099", "A_0100"},
        {"Site7", "Site8"},
        {"123", "124"},
        {"Hole", "Hole_01"},
        {"Hole_01", "Hole_02"},
        {"0000000009", "000000010"},  // at most seven zeros in front
        {"ZN_003 ", "ZN_003 _01"},    // the scan stops at the blank
        {"", "ZN_001"},
        {"   ", "ZN_001"},
        {"Log99999999999999999999", "Log100000000000000000000"},  // longer than any integer type
        // A stored title is a file name only: a path in it never moves the next log.
        {"../../elsewhere/LOG_05", "LOG_06"},
        {"/etc/ZN_004", "ZN_005"},
        {"..\\..\\Windows\\ZN_004", "ZN_005"},
        {"sub/", "ZN_001"},
        {"..", "ZN_001"},
    };
    for (const auto& [last, next] : cases) EXPECT_EQ(modFileIO::ProposeNextName(last, m), next) << last;

    m.gProcessMode = core::kProcessDravlin;
    EXPECT_EQ(modFileIO::ProposeNextName("", m), "DV_001");
    m.gColorMode = true;
    EXPECT_EQ(modFileIO::ProposeNextName("", m), "Clr_001");
    m.gO2Mode = true;  // oxygen wins over colour
    EXPECT_EQ(modFileIO::ProposeNextName("", m), "O2_001");
    EXPECT_EQ(modFileIO::RawLogExtension(m), ".o2.raw.bin");
}

TEST(Naming, GpsNames) {
    EXPECT_EQ(modFileIO::GpsLogName({2014, 3, 7, 14, 25, 30}, -1.5f, 52.25f),
              "20140307 142530 -1d50000 52d25000");
    EXPECT_EQ(modFileIO::GpsLogName({2014, 3, 7, 4, 5, 6}, 0.0f, 0.0f), "20140307 040506 0d00000 0d00000");
}

struct FixedHooks : testsupport::QuietNamingHooks {
    core::DateTime t{2014, 3, 7, 14, 25, 30};
    int captions = 0;
    core::DateTime now() override { return t; }
    float longitudeDec() override { return -1.5f; }
    float latitudeDec() override { return 52.25f; }
    void Caption_Set() override { ++captions; }
};

struct NamingSession : Session {
    modFileIO::NamingState state;
    std::string initDir, browseFolder;
    core::cInifile options;
    modFileIO::NamingFolders folders{initDir, browseFolder, options};
    FixedHooks hooks;
    modFileIO::ChosenLog chosen;
    // The naming of a start that goes on: the name chosen, then recorded.
    int name() {
        if (modFileIO::SaveRawLog_Dialog(ctx, state, folders, hooks, chosen) != modFileIO::kNamingDone)
            return modFileIO::kNamingCancelled;
        modFileIO::RecordLogName(ctx, state, folders, hooks, chosen);
        return modFileIO::kNamingDone;
    }
};

// Choosing a name records none of it: the log record, the next proposal's title and folder, the
// options file, the control panel's folder and the caption stay as they were until the start
// records the name (a start refused after the dialog leaves them so).
TEST(Naming, ChoosingANameRecordsNothingUntilTheStartRecordsIt) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("other"));
    for (const bool gps : {false, true}) {
        SCOPED_TRACE(gps ? "GPS naming" : "typed name");
        NamingSession s;
        s.settings.setChecked("Tab", "chkGPS_Filename", gps);
        s.state.gLastTitle = "WS2";
        s.initDir = s.browseFolder = dir.path().string();
        modIni::SetInitDir(s.options, s.initDir);
        modIni::SetInitFile(s.options, "WS2");
        s.settings.setText("Tab", "Dir1", s.initDir);
        s.data.File_FullPath(dir.file("WS2.lif.raw.bin"));
        s.data.File_Title("WS2.lif.raw.bin");
        s.data.File_Title_NoExt("WS2");

        s.prompter.answerText(dir.file("other/WS3.lif.raw.bin"));
        modFileIO::ChosenLog chosen;
        ASSERT_EQ(modFileIO::SaveRawLog_Dialog(s.ctx, s.state, s.folders, s.hooks, chosen),
                  modFileIO::kNamingDone);
        const std::string name = gps ? "20140307 142530 -1d50000 52d25000" : "WS3";
        EXPECT_EQ(chosen.path, dir.file("other/" + name + ".lif.raw.bin"));
        EXPECT_EQ(chosen.gps, gps);
        EXPECT_EQ(s.data.File_FullPath(), dir.file("WS2.lif.raw.bin"));
        EXPECT_EQ(s.data.File_Title(), "WS2.lif.raw.bin");
        EXPECT_EQ(s.data.File_Title_NoExt(), "WS2");
        EXPECT_EQ(s.state.gLastTitle, "WS2");
        EXPECT_EQ(s.initDir, dir.path().string());
        EXPECT_EQ(s.browseFolder, dir.path().string());
        EXPECT_EQ(s.settings.text("Tab", "Dir1"), dir.path().string());
        EXPECT_EQ(modIni::GetInitDir(s.options), dir.path().string());
        EXPECT_EQ(modIni::GetInitFile(s.options), "WS2");
        EXPECT_EQ(s.hooks.captions, 0);
        EXPECT_FALSE(s.state.gKeepLastTitle);

        // Recorded: all of it names the new log.
        modFileIO::RecordLogName(s.ctx, s.state, s.folders, s.hooks, chosen);
        EXPECT_EQ(s.data.File_FullPath(), chosen.path);
        EXPECT_EQ(s.data.File_Title_NoExt(), name);
        EXPECT_EQ(s.state.gLastTitle, name);
        EXPECT_EQ(s.initDir, dir.file("other"));
        EXPECT_EQ(modIni::GetInitDir(s.options), dir.file("other"));
        EXPECT_EQ(modIni::GetInitFile(s.options), name);
        EXPECT_EQ(s.hooks.captions, 1);
        EXPECT_EQ(s.state.gKeepLastTitle, gps);
    }
}

TEST(Naming, DialogRecordsTheFileAndKeepsTheOldSchemeUntilSaved) {
    testsupport::TempDir dir;
    NamingSession s;
    s.state.gLastTitle = "ZN_002";
    s.initDir = dir.path().string();
    const std::string oldPlot = dir.file("ZN_003.lif.plt");
    rawlogtest::spit(oldPlot, "[PLOT_1]\r\n");

    s.prompter.answerText(dir.file("ZN_003.lif.raw.lif.raw.bin"));  // the doubled extension is repaired
    ASSERT_EQ(s.name(), modFileIO::kNamingDone);
    ASSERT_EQ(s.prompter.records().size(), 1u);
    EXPECT_EQ(s.prompter.records()[0].text, "Save raw log data as...");
    EXPECT_EQ(s.prompter.records()[0].initial, dir.file("ZN_003"));
    EXPECT_EQ(s.data.File_FullPath(), dir.file("ZN_003.lif.raw.bin"));
    EXPECT_EQ(s.data.File_Title(), "ZN_003.lif.raw.bin");
    EXPECT_EQ(s.data.File_Title_NoExt(), "ZN_003");
    EXPECT_EQ(s.state.gLastTitle, "ZN_003");
    EXPECT_EQ(s.browseFolder, dir.path().string());
    EXPECT_EQ(s.settings.text("Tab", "Dir1"), dir.path().string());
    EXPECT_EQ(modIni::GetInitDir(s.options), dir.path().string());
    EXPECT_EQ(modIni::GetInitFile(s.options), "ZN_003");
    EXPECT_EQ(s.hooks.captions, 1);

    // Naming alone keeps the old scheme; a failed save too; a real save removes it.
    EXPECT_TRUE(std::filesystem::exists(oldPlot));
    modFileIO::PlotScheme_RemoveStale(s.state, false);
    EXPECT_TRUE(std::filesystem::exists(oldPlot));
    s.prompter.answerText(dir.file("ZN_003.lif.raw.bin"));
    ASSERT_EQ(s.name(), modFileIO::kNamingDone);
    modFileIO::PlotScheme_RemoveStale(s.state, true);
    EXPECT_FALSE(std::filesystem::exists(oldPlot));

    // A stored title that names another folder: the dialog still opens in the log folder.
    s.state.gLastTitle = "../../elsewhere/LOG_05";
    s.prompter.answerText(std::nullopt);
    EXPECT_EQ(s.name(), modFileIO::kNamingCancelled);
    EXPECT_EQ(s.prompter.records().back().initial, dir.file("LOG_06"));
    s.state.gLastTitle = "ZN_003";

    // Cancel, or a name no longer than the extension: the log does not start.
    s.prompter.answerText(std::nullopt);
    EXPECT_EQ(s.name(), modFileIO::kNamingCancelled);
    s.prompter.answerText(dir.file(".lif.raw.bin"));
    EXPECT_EQ(s.name(), modFileIO::kNamingCancelled);
    EXPECT_EQ(s.state.gLastTitle, "ZN_003");
}

TEST(Naming, ColourPathWithTheDoubledColourExtensionIsKept) {
    testsupport::TempDir dir;
    NamingSession s;
    s.modes.gColorMode = true;
    s.initDir = dir.path().string();
    s.prompter.answerText(dir.file("A.clr.raw.clr.raw.bin"));
    ASSERT_EQ(s.name(), modFileIO::kNamingDone);
    EXPECT_EQ(s.state.gLastTitle, "A.clr.raw");
}

TEST(Naming, GpsNamingAsksOnceThenNamesWithoutADialog) {
    testsupport::TempDir dir;
    NamingSession s;
    s.initDir = dir.path().string();
    s.settings.setChecked("Tab", "chkGPS_Filename", true);
    s.prompter.answerText(dir.file("whatever.lif.raw.bin"));
    ASSERT_EQ(s.name(), modFileIO::kNamingDone);
    ASSERT_EQ(s.prompter.records().size(), 2u);
    EXPECT_EQ(
        s.prompter.records()[0].text,
        "You have chosen to auto-name based on GPS. Select a folder in the following dialog. Filename does "
        "not matter.");
    EXPECT_EQ(s.prompter.records()[1].initial, s.initDir + "/GPS auto");
    EXPECT_EQ(s.data.File_FullPath(), dir.file("20140307 142530 -1d50000 52d25000.lif.raw.bin"));
    EXPECT_TRUE(s.state.gKeepLastTitle);

    // The next one, a second later, needs no dialog and no note.
    s.prompter.clear();
    s.hooks.t.second = 31;
    ASSERT_EQ(s.name(), modFileIO::kNamingDone);
    EXPECT_TRUE(s.prompter.records().empty());
    EXPECT_EQ(s.data.File_Title_NoExt(), "20140307 142531 -1d50000 52d25000");

    // Within the same second, onto a file that exists: refused.
    rawlogtest::spit(s.data.File_FullPath(), "log");
    EXPECT_EQ(s.name(), modFileIO::kNamingCancelled);
    EXPECT_EQ(s.prompter.lastMessage(), "File exists, record cancelled");
}

// A push never starts into a folder it cannot write: a missing folder, a file in a folder's place, a
// folder that takes no files (/proc, even for the superuser) is refused with a box naming it, and the
// dialog asks again from the last good folder; nothing of the log's name is recorded meanwhile.
TEST(Naming, AFolderThatCannotTakeTheLogIsRefusedAndAnotherAskedFor) {
    testsupport::TempDir dir;
    rawlogtest::spit(dir.file("notes.txt"), "x");
    const std::pair<std::string, std::string> bad[] = {
        {dir.file("no such folder"), "does not exist"},
        {dir.file("notes.txt"), "is a file, not a folder"},
        {"/proc", "cannot be written"},
    };
    for (const auto& [folder, why] : bad) {
        SCOPED_TRACE(folder);
        NamingSession s;
        s.state.gLastTitle = "ND-00";
        s.initDir = dir.path().string();
        s.data.File_FullPath("unchanged");
        const std::string storedDir = modIni::GetInitDir(s.options);

        // The bad folder, then Cancel: the log does not start and nothing is recorded.
        s.prompter.answerText(folder + "/ND-01.lif.raw.bin");
        s.prompter.answerText(std::nullopt);
        EXPECT_EQ(s.name(), modFileIO::kNamingCancelled);
        const auto& rec = s.prompter.records();
        ASSERT_EQ(rec.size(), 3u);
        EXPECT_EQ(rec[1].kind, core::ScriptedPrompter::Kind::Info);
        EXPECT_NE(rec[1].text.find("\"" + folder + "\" " + why), std::string::npos) << rec[1].text;
        EXPECT_NE(rec[1].text.find(" Choose another folder for the log."), std::string::npos) << rec[1].text;
        EXPECT_EQ(rec[2].kind, core::ScriptedPrompter::Kind::SavePath);
        EXPECT_EQ(rec[2].initial, dir.file("ND-01"));
        EXPECT_EQ(s.initDir, dir.path().string());
        EXPECT_EQ(s.state.gLastTitle, "ND-00");
        EXPECT_EQ(s.data.File_FullPath(), "unchanged");
        EXPECT_EQ(modIni::GetInitDir(s.options), storedDir);

        // The bad folder, then a good one: the log is named there.
        s.prompter.clear();
        s.prompter.answerText(folder + "/ND-01.lif.raw.bin");
        s.prompter.answerText(dir.file("ND-01.lif.raw.bin"));
        ASSERT_EQ(s.name(), modFileIO::kNamingDone);
        EXPECT_EQ(s.prompter.records().size(), 3u);
        EXPECT_EQ(s.data.File_FullPath(), dir.file("ND-01.lif.raw.bin"));
        EXPECT_EQ(s.state.gLastTitle, "ND-01");
    }
    // The write check leaves nothing behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(Naming, RepeatedGpsNamingAsksAgainWhenItsFolderIsGone) {
    testsupport::TempDir dir;
    const std::string gone = dir.file("site A");
    std::filesystem::create_directories(gone);
    NamingSession s;
    s.initDir = gone;
    s.settings.setChecked("Tab", "chkGPS_Filename", true);
    s.prompter.answerText(gone + "/whatever.lif.raw.bin");
    ASSERT_EQ(s.name(), modFileIO::kNamingDone);
    ASSERT_TRUE(s.state.gKeepLastTitle);
    std::filesystem::remove_all(gone);

    s.prompter.clear();
    s.hooks.t.second = 31;
    s.prompter.answerText(dir.file("x.lif.raw.bin"));
    ASSERT_EQ(s.name(), modFileIO::kNamingDone);
    ASSERT_EQ(s.prompter.records().size(), 2u);
    EXPECT_NE(s.prompter.records()[0].text.find("\"" + gone + "\" does not exist"), std::string::npos);
    EXPECT_EQ(s.data.File_FullPath(), dir.file("20140307 142531 -1d50000 52d25000.lif.raw.bin"));
}

// A GPS-named log whose folder cannot take it: the same question as the naming dialog's asks for
// another folder (a folder that cannot take it either is told the same way), and the log keeps its
// GPS name there; the next log is proposed in that folder.
TEST(Naming, ALogItsFolderCannotTakeIsPlacedElsewhereByTheSameQuestion) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("site A"));
    std::filesystem::create_directories(dir.file("stick"));
    NamingSession s;
    s.initDir = dir.file("site A");
    s.settings.setChecked("Tab", "chkGPS_Filename", true);
    s.state.gKeepLastTitle = s.state.namedOnce = true;
    ASSERT_EQ(s.name(), modFileIO::kNamingDone);  // repeated GPS naming: no dialog
    ASSERT_TRUE(s.prompter.records().empty());
    const std::string gpsName = "20140307 142530 -1d50000 52d25000";
    const std::string named = dir.file("site A/" + gpsName + ".lif.raw.bin");
    ASSERT_EQ(s.data.File_FullPath(), named);

    s.prompter.answerText("/proc/anything.lif.raw.bin");
    s.prompter.answerText(dir.file("stick/typed"));
    modFileIO::ChosenLog chosen{named, true};
    ASSERT_EQ(modFileIO::SaveRawLog_Elsewhere(s.ctx, chosen, 1 << 20,
                                              "The folder \"" + dir.file("site A") + "\" has only 0.5 MB free."),
              modFileIO::kNamingDone);
    EXPECT_EQ(s.data.File_FullPath(), named) << "recorded before the start went on";
    modFileIO::RecordLogName(s.ctx, s.state, s.folders, s.hooks, chosen);
    const auto& rec = s.prompter.records();
    ASSERT_EQ(rec.size(), 4u);
    EXPECT_TRUE(rec[0].text.ends_with("has only 0.5 MB free. Choose another folder for the log."))
        << rec[0].text;
    EXPECT_EQ(rec[1].kind, core::ScriptedPrompter::Kind::SavePath);
    EXPECT_EQ(rec[1].initial, named);
    EXPECT_NE(rec[2].text.find("\"/proc\" cannot be written"), std::string::npos) << rec[2].text;
    EXPECT_TRUE(rec[2].text.ends_with(" Choose another folder for the log.")) << rec[2].text;
    EXPECT_EQ(s.data.File_FullPath(), dir.file("stick/" + gpsName + ".lif.raw.bin"));
    EXPECT_EQ(s.initDir, dir.file("stick"));
    // Cancelled: the log does not start.
    s.prompter.clear();
    s.prompter.answerText(std::nullopt);
    EXPECT_EQ(modFileIO::SaveRawLog_Elsewhere(s.ctx, chosen, 1 << 20, "full."), modFileIO::kNamingCancelled);
    EXPECT_EQ(chosen.path, dir.file("stick/" + gpsName + ".lif.raw.bin"));
}

}  // namespace

namespace {

// The names in the events an inotify descriptor has gathered for a folder, with their masks.
std::vector<std::pair<std::string, std::uint32_t>> folderEvents(int watch) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            out.emplace_back(e->len > 0 ? std::string(e->name) : std::string(), e->mask);
            p += sizeof(inotify_event) + e->len;
        }
    return out;
}

}  // namespace

// On a file system in memory a reservation of a whole log would be memory taken for a moment: there
// the room check takes the free space alone and reserves nothing.
TEST(Naming, OnAFileSystemInMemoryTheRoomCheckReservesNothing) {
    testsupport::TempDir dir;
    disktest::SmallDisk disk(dir.file("ram"), std::size_t{1} << 30);
    // Where no file system can be mounted, a folder of the test's own in the shared memory one.
    std::string shm = "/dev/shm/ryn-test-XXXXXX";
    if (!disk.real()) {
        ASSERT_NE(::mkdtemp(shm.data()), nullptr);
    }
    const std::string folder = disk.real() ? disk.folder() : shm;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MODIFY), 0);
    EXPECT_EQ(modFileIO::FolderRoomProblem(folder, std::uint64_t{256} << 20), "");
    const auto events = folderEvents(watch);
    ::close(watch);
    for (const auto& [name, mask] : events) {
        EXPECT_EQ(mask & IN_MODIFY, 0u) << name << ": space taken for real";
        EXPECT_EQ(name.find("space check"), std::string::npos) << name;
    }
    if (!disk.real()) std::filesystem::remove_all(shm);
    // Too little free space is still told.
    if (disk.real()) {
        EXPECT_NE(modFileIO::FolderRoomProblem(folder, std::uint64_t{2} << 30).find("has only"),
                  std::string::npos);
    }
}
