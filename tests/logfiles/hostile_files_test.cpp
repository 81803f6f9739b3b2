// Raw logs, links and side files that no writer of ours makes: damaged or
// hostile headers, folders, FIFOs and devices where a file is expected.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "logfiles/extra_plot.h"
#include "logfiles/plot_scheme.h"
#include "logfiles/presflow_plot.h"
#include "logfiles/raw_log_file.h"
#include "open_fixture.h"
#include "support/temp_dir.h"
#include "support/quiet_plot_file_hooks.h"

namespace {

using opentest::OpenSession;
using rawlogtest::Kind;
using rawlogtest::Session;
using rawlogtest::slurp;
using rawlogtest::spit;

// Replaces the value of the first line "key=..." of a log's text.
std::string withKey(std::string bytes, const std::string& key, const std::string& value) {
    const size_t at = bytes.find("\n" + key + "=");
    EXPECT_NE(at, std::string::npos) << key;
    const size_t from = at + 1 + key.size() + 1;
    bytes.replace(from, bytes.find("\r\n", from) - from, value);
    return bytes;
}

std::string writtenLog(const testsupport::TempDir& dir, Kind kind, const std::string& name,
                       std::int32_t points = 12, std::int32_t samples = 40) {
    Session w;
    rawlogtest::fillLog(w, kind, points, samples);
    std::string path = dir.file(name);
    EXPECT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path)) << w.ctx.lastError;
    return path;
}

void makeFifo(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

TEST(HostileHeader, CountsNoLogHasAreRefusedBeforeAnythingIsSized) {
    testsupport::TempDir dir;
    const std::string standard = slurp(writtenLog(dir, Kind::Standard, "s.lif.raw.bin"));
    const std::string dravlin = slurp(writtenLog(dir, Kind::DravlinCond, "d.lif.raw.bin"));
    struct Case {
        const std::string* log;
        const char* key;
        const char* value;
        const char* why;  // the end of lastError
    };
    const Case cases[] = {
        // Fewer columns than the mode writes into: 0-2 in a standard log, 3-5 in a Dravlin one.
        {&standard, "Data_Cols", "0", "a standard, colour or oxygen log has at least 3"},
        {&standard, "Data_Cols", "2", "a standard, colour or oxygen log has at least 3"},
        {&dravlin, "Data_Cols", "3", "a Dravlin log has at least 6"},
        {&dravlin, "Data_Cols", "5", "a Dravlin log has at least 6"},
        // More than any mode writes: the tables would be sized from them.
        {&standard, "Data_Cols", "8", "no log has more than 7"},
        {&standard, "Data_Cols", "63", "no log has more than 7"},
        {&standard, "Data_Points", "10001", "a log holds at most 10001 points"},
        {&standard, "Wave_Points", "8388608", "no log has more than 8388607"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const std::string bad = withKey(*c.log, c.key, c.value);
        const std::string path = dir.file("bad.lif.raw.bin");
        spit(path, bad);

        OpenSession s;
        ASSERT_EQ(s.load(dir.file("s.lif.raw.bin")), modFileIO::kLoadDone);
        const auto before = s.arrays.gDataTable.values();
        s.prompter.clear();
        EXPECT_EQ(s.load(path), modFileIO::kLoadRefused);
        const std::string expected =
            std::string("the header key \"") + c.key + "\" is " + c.value + ": " + c.why;
        EXPECT_EQ(s.pctx.lastError, expected);
        EXPECT_EQ(s.prompter.lastMessage(), "The log cannot be opened:\r\n" + path + "\r\n" + expected);
        EXPECT_EQ(s.arrays.gDataTable.values(), before);
        EXPECT_EQ(slurp(path), bad);

        // The quiet load of a batch tool: refused, no text table written.
        OpenSession q;
        EXPECT_EQ(q.load(path, true, dir.path().string()), modFileIO::kLoadRefused);
        EXPECT_EQ(q.pctx.lastError, expected);
        EXPECT_FALSE(std::filesystem::exists(dir.file("bad.lif.dat.txt")));
    }
    // The counts the writers make still load: a Dravlin log with and without conductivity.
    for (const char* cols : {"6", "7"}) {
        spit(dir.file("ok.lif.raw.bin"), withKey(dravlin, "Data_Cols", cols));
        Session r;
        EXPECT_TRUE(rawlogtest::loadLog(r, dir.file("ok.lif.raw.bin"), Kind::DravlinCond)) << r.ctx.lastError;
    }
}

TEST(HostileHeader, OxygenLogWithTooFewColumnsIsRefused) {
    // The oxygen reader writes the colour into column 2.
    testsupport::TempDir dir;
    const std::string path = writtenLog(dir, Kind::O2, "o.o2.raw.bin");
    spit(path, withKey(slurp(path), "Data_Cols", "1"));
    Session r;
    EXPECT_FALSE(rawlogtest::loadLog(r, path, Kind::O2));
    EXPECT_EQ(r.ctx.lastError,
              "the header key \"Data_Cols\" is 1: a standard, colour or oxygen log has at least 3");
}

TEST(HostileHeader, HdRecordStreamBeyondWhatALogHoldsIsRefused) {
    // 1,000,001 one-field records (header word bit 0): 4 MB of file that would
    // size tables of 20 times that.
    testsupport::TempDir dir;
    Session w;
    rawlogtest::fillLog(w, Kind::HD, 2, 4);
    w.data.File_FullPath(dir.file("big.lif.raw.bin"));
    w.hooks.dataStream = 0x1;
    ASSERT_TRUE(modFileIO::HDStream_Open(w.ctx));
    w.arrays.gHDRecords.assign(1, 1);
    ASSERT_TRUE(modFileIO::HDStream_PutRecord(w.ctx));
    std::string path = dir.file("big.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path));
    spit(path, slurp(path) + std::string(4 * (modFileIO::kMaxHdRecords - 1), '\0'));

    spit(path, slurp(path) + std::string(4, '\0'));
    Session t;
    EXPECT_FALSE(rawlogtest::loadLog(t, path, Kind::HD));
    EXPECT_EQ(t.ctx.lastError,
              "The HD record stream holds 1000001 records; an HD-board log holds at most 1000000.");
}

TEST(HostileHeader, HdBlowCounterThatIsNotANumberCountsAsNoBlows) {
    Session s;
    s.data.DataSets(3);
    s.data.WavePoints(3);
    logfiles::HdRecords rec;
    rec.header = 1439;  // fields 0..7: blows field 5, depth field 6
    rec.fields = logfiles::hdFieldCount(rec.header);
    const float counter[] = {0.0f,
                             4.0f,
                             std::numeric_limits<float>::quiet_NaN(),
                             9.0f,
                             std::numeric_limits<float>::infinity(),
                             12.0f,
                             -std::numeric_limits<float>::infinity()};
    rec.records = std::size(counter);
    rec.values.assign(static_cast<size_t>(rec.records * rec.fields), 0.0f);
    for (size_t r = 0; r < std::size(counter); ++r) rec.values[r * 8 + 5] = counter[r];
    modFileIO::Load_AppendedStream(s.ctx, rec, nullptr);
    // Point 1 gets the counter, later points its step; a step from or to a
    // value that is not a number is none.
    const float expected[] = {0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const std::int32_t white = 255 + 255 * 256 + 255 * 65536;
    for (std::int32_t p = 0; p < 7; ++p) {
        EXPECT_EQ(s.arrays.gBlowTable(1, p), expected[p]) << p;
        EXPECT_EQ(s.arrays.gBlowTable(2, p),
                  static_cast<float>(p == 1 ? modFileIO::BlowColor(4.0f, false) : white))
            << p;
    }
    EXPECT_EQ(s.data.Blow_Max(), 4.0f);
    EXPECT_EQ(modFileIO::BlowColor(std::numeric_limits<float>::quiet_NaN(), true), white);
}

TEST(HostileHeader, QuietLoadReportsDataValuesThatAreNotNumbers) {
    testsupport::TempDir dir;
    const std::string path = dir.file("L.lif.raw.bin");
    opentest::writeExampleLog(path, 6, 200);
    const std::string good = slurp(path);
    const std::string depths = good.substr(good.find("\nDEPTH=") + 7);
    const std::string list = depths.substr(0, depths.find("\r\n"));
    const std::string first = list.substr(0, list.find(','));
    const std::string warning =
        "Some values of the DATA section could not be read and were set to 0:\r\n" + path;
    for (const std::string& piece :
         {std::string("abc"), std::string("1e999"), std::string("nan"), std::string("--3"),
          std::string("0x10"), std::string(""), std::string(400, '7')}) {
        SCOPED_TRACE(piece);
        spit(path, withKey(good, "DEPTH", piece + list.substr(first.size())));
        OpenSession loud;
        ASSERT_EQ(loud.load(path), modFileIO::kLoadDone);
        EXPECT_TRUE(loud.prompter.saw(warning)) << loud.prompter.lastMessage();
        EXPECT_EQ(loud.arrays.gDataTable(core::kColDepth, 0), 0.0f);

        OpenSession quiet;
        ASSERT_EQ(quiet.load(path, true, dir.path().string()), modFileIO::kLoadDone);
        EXPECT_FALSE(quiet.prompter.saw(warning));
        EXPECT_EQ(quiet.pctx.lastError, warning);
    }
    // A clean log leaves lastError empty, also after a load that warned.
    spit(path, good);
    OpenSession q;
    q.pctx.lastError = "left over";
    ASSERT_EQ(q.load(path, true, dir.path().string()), modFileIO::kLoadDone);
    EXPECT_EQ(q.pctx.lastError, "");
}

TEST(HostileHeader, MarkerLineInsideTheHeaderText) {
    // A "DATA=Binary Appended" line ahead of the real one (in INFO here): the
    // header is read up to the line the block was found behind.
    testsupport::TempDir dir;
    const std::string path = dir.file("n.lif.raw.bin");
    opentest::writeExampleLog(path, 9, 200);
    OpenSession w;
    ASSERT_EQ(w.load(path), modFileIO::kLoadDone);
    const std::string original = slurp(path);
    std::string bytes;
    // Typed into the INFO section, before the counts; in DATA, after them; and
    // after long notes that put the counts far from the start of the file.
    for (const auto& [after, notes] : {std::pair<std::string, std::string>{"\nNotes=", ""},
                                       {"\n[DATA]", ""},
                                       {"\nNotes=", std::string(40000, 'n')}}) {
        SCOPED_TRACE(after + " after notes of " + std::to_string(notes.size()));
        bytes = original;
        const size_t lineEnd = bytes.find("\r\n", bytes.find(after));
        bytes.insert(lineEnd + 2, "DATA=Binary Appended\r\n");
        bytes.insert(lineEnd, notes);
        // The trailer still holds the old text length: the loader mends it.
        spit(path, bytes);

        OpenSession s;
        ASSERT_EQ(s.load(path), modFileIO::kLoadDone) << s.prompter.lastMessage();
        EXPECT_EQ(s.data.DataPoints(), 8);
        EXPECT_EQ(s.arrays.gWaveMatrix.values(), w.arrays.gWaveMatrix.values());
        EXPECT_EQ(s.arrays.gDataTable.values(), w.arrays.gDataTable.values());
        EXPECT_EQ(s.arrays.gREWave, w.arrays.gREWave);
        EXPECT_EQ(s.data.Site(), w.data.Site());
        EXPECT_EQ(s.pctx.lastError, "");
        // Only the trailer is mended.
        EXPECT_EQ(slurp(path).substr(0, bytes.size() - 4), bytes.substr(0, bytes.size() - 4));
    }

    std::string p;
    // The same in an HD-board log, whose records follow the last marker line.
    Session h;
    rawlogtest::fillLog(h, Kind::HD, 3, 4);
    const std::string hdPath = dir.file("h.lif.raw.bin");
    h.data.File_FullPath(hdPath);
    ASSERT_TRUE(modFileIO::HDStream_Open(h.ctx));
    for (std::int32_t k = 0; k < 3; ++k) {
        h.arrays.gHDRecords.assign(11, 1);
        h.arrays.gHDRecords(8, 0) = 2.0f + static_cast<float>(k);  // analog 1 of the word 0x7FF
        ASSERT_TRUE(modFileIO::HDStream_PutRecord(h.ctx));
    }
    p = hdPath;
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(h.ctx, p));
    bytes = slurp(hdPath);
    bytes.insert(bytes.find("[STATS]"), "DATA=Binary Appended\r\n");
    spit(hdPath, bytes);
    OpenSession hr;
    ASSERT_EQ(hr.load(hdPath), modFileIO::kLoadDone) << hr.prompter.lastMessage();
    EXPECT_EQ(hr.data.DataPoints(), 2);
    EXPECT_EQ(hr.arrays.gDataTable(core::kColDepth, 2), 4.0f);
}

TEST(HostileHeader, FolderOrFifoGivenAsALogIsNotARegularFile) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.file("folder.lif.raw.bin"));
    makeFifo(dir.file("fifo.lif.raw.bin"));
    std::filesystem::create_symlink(dir.file("fifo.lif.raw.bin"), dir.file("link.lif.raw.bin"));
    for (const std::string name : {"folder.lif.raw.bin", "fifo.lif.raw.bin", "link.lif.raw.bin"}) {
        SCOPED_TRACE(name);
        OpenSession s;
        EXPECT_EQ(s.load(dir.file(name)), modFileIO::kLoadRefused);
        EXPECT_EQ(s.prompter.lastMessage(),
                  "The log cannot be opened:\r\n" + dir.file(name) + "\r\nnot a regular file");
        EXPECT_EQ(s.pctx.lastError, "not a regular file");
        EXPECT_FALSE(s.modes.gLoading);
    }
    OpenSession s;
    EXPECT_EQ(s.load(dir.file("none.lif.raw.bin")), modFileIO::kLoadRefused);
    EXPECT_EQ(s.prompter.lastMessage(), "File does not exist:\r\n" + dir.file("none.lif.raw.bin"));
}

// A name cut at a NUL names another file: no such name is opened, created or
// removed, and no read waits on a FIFO. Names taken from a file's contents are
// joined to their folder only when they are plain file names.
TEST(HostileNames, NulNamesAndFifosReachNoSystemCall) {
    testsupport::TempDir dir;
    const std::string log = writtenLog(dir, Kind::Standard, "L.lif.raw.bin");
    const std::string before = slurp(log);
    const std::string cut(log + std::string("\0x", 2));
    for (const auto mode : {logfiles::BinaryFile::Mode::Read, logfiles::BinaryFile::Mode::ReadWrite,
                            logfiles::BinaryFile::Mode::Create, logfiles::BinaryFile::Mode::Append}) {
        logfiles::BinaryFile f(cut, mode);
        EXPECT_FALSE(f.isOpen());
    }
    {
        logfiles::AtomicReplace replace(cut);  // its clean-up would otherwise remove the log
        EXPECT_FALSE(replace.commit());
    }
    EXPECT_EQ(slurp(log), before);

    makeFifo(dir.file("fifo.lif.raw.bin"));
    logfiles::BinaryFile fifo(dir.file("fifo.lif.raw.bin"), logfiles::BinaryFile::Mode::Read);
    EXPECT_FALSE(fifo.isOpen());
    EXPECT_EQ(logfiles::regularFileProblem(dir.file("fifo.lif.raw.bin")), "not a regular file");
    EXPECT_EQ(logfiles::regularFileProblem(dir.path().string()), "a folder, not a regular file");
    EXPECT_EQ(logfiles::regularFileProblem(cut), "the name holds a NUL character");
    EXPECT_EQ(logfiles::regularFileProblem(log), "");

    EXPECT_EQ(logfiles::JoinFolderName("/d", "L.lif.raw.bin"), std::optional<std::string>("/d/L.lif.raw.bin"));
    for (const std::string& bad : {std::string("L\0x", 3), std::string("L\x1b"), std::string("L\x7f"), std::string("a/b"),
                                  std::string("a\\b"), std::string(".."), std::string()})
        EXPECT_FALSE(logfiles::JoinFolderName("/d", bad)) << bad;
    EXPECT_FALSE(logfiles::JoinFolderName(std::string("/d\0", 3), "L"));
}

// Extra plots and the pressure and flow side file from links that name no
// regular file: each gives the loader's message and the others still load.
struct LinkHooks : testsupport::QuietPlotFileHooks {
    int beeps = 0;
    void beep() override { ++beeps; }
};

TEST(HostileLinks, ExtraPlotLinksToFoldersFifosAndDevices) {
    testsupport::TempDir dir;
    Session s;
    s.data.File_FullPath(dir.file("L.lif.raw.bin"));
    s.arrays.gDataTable.assign(4, 3);
    for (std::int32_t p = 0; p < 3; ++p) s.arrays.gDataTable(0, p) = 1.0f + static_cast<float>(p);
    s.data.DataPoints(2);

    const std::string good = dir.file("good.txt");
    spit(good, "1,5\n2,6\n3,7\n");
    std::filesystem::create_directory(dir.file("folder.txt"));
    makeFifo(dir.file("fifo.txt"));
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.txt"));
    std::filesystem::create_symlink(dir.file("fifo.txt"), dir.file("fifolink.txt"));
    // Larger than any extra-plot file may be (sparse: costs no disk).
    std::filesystem::resize_file((spit(dir.file("huge.txt"), "1,5\n"), dir.file("huge.txt")),
                                 modFileIO::kMaxPlotTextBytes + 1);
    const std::vector<std::string> bad = {dir.file("folder.txt"), dir.file("fifo.txt"), dir.file("zero.txt"),
                                          dir.file("fifolink.txt"), dir.file("huge.txt")};
    std::string links = "[ExtraPlots]\r\n";
    int n = 0;
    for (const std::string& f : bad) {
        const std::string k = std::to_string(++n);
        links +=
            "Title_" + k + "=b\r\nFile_" + k + "=" + f + "\r\nCols_" + k + "=1,2\r\nHVC_" + k + "=False\r\n";
    }
    links += "Title_9=g\r\nFile_9=" + good + "\r\nCols_9=1,2\r\nHVC_9=False\r\n";
    spit(dir.file("L.lif.plt"), links);

    LinkHooks hooks;
    bool plan = true;
    modFileIO::LoadPlotFile_LIF(s.ctx, hooks, plan);
    std::vector<std::string> messages;
    for (const std::string& f : bad) messages.push_back("Error loading extra plot file: " + f);
    std::vector<std::string> shown;
    for (const auto& r : s.prompter.records())
        if (r.text.rfind("Error loading", 0) == 0) shown.push_back(r.text);
    EXPECT_EQ(shown, messages);
    EXPECT_EQ(hooks.beeps, 5);
    ASSERT_EQ(s.arrays.gExtraPlotCount, 1);
    EXPECT_EQ(s.arrays.gExtraPlotTitle[0], "g");
    EXPECT_EQ(s.arrays.gExtraPlotData(1, 2), 7.0f);
}

TEST(HostileLinks, PlotSchemeAndPressureFlowSideFileThatAreNoRegularFiles) {
    for (const std::string target : {"fifo", "/dev/zero", "folder"}) {
        SCOPED_TRACE(target);
        testsupport::TempDir dir;
        Session s;
        s.data.File_FullPath(dir.file("P.lif.raw.bin"));
        s.data.PresFlow(true);
        s.data.DataPoints(1);
        s.arrays.gDataTable.assign(4, 2);
        std::string real = target;
        if (target == "fifo") makeFifo(real = dir.file("fifo"));
        if (target == "folder") std::filesystem::create_directory(real = dir.file("folder"));
        std::filesystem::create_symlink(real, dir.file("P.PresFlow.txt"));
        std::filesystem::create_symlink(real, dir.file("P.lif.plt"));

        LinkHooks hooks;
        EXPECT_FALSE(modFileIO::PresFlow_ImportSideFile(s.ctx, hooks));
        EXPECT_EQ(s.prompter.lastMessage(), "Error loading extra plot file: " + dir.file("P.PresFlow.txt"));
        EXPECT_TRUE(s.arrays.gPresFlowTable.empty());
        EXPECT_EQ(s.arrays.gExtraPlotCount, 0);

        // The plot-scheme file behind the same link reads as one without schemes.
        s.prompter.clear();
        bool plan = true;
        modFileIO::LoadPlotFile_LIF(s.ctx, hooks, plan);
        EXPECT_EQ(s.arrays.gExtraPlotCount, 0);
    }
}

}  // namespace
