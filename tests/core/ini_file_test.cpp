#include "core/ini_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "core/codepage.h"
#include "core/file_system.h"
#include "core/sync_worker.h"
#include "support/child_process.h"
#include "support/held_io.h"
#include "support/temp_dir.h"

namespace {

using core::cInifile;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A raw-log-shaped file: text part ending with the DATA line, a binary block and a trailer.
std::string rawLogText() {
    return "[INFO]\r\nSite=Old Site\r\nNotes= \r\n[STATS]\r\nMax_Depth=12.5\r\n"
           "[DATA_INFO]\r\nWave_Points=3\r\n[DATA]\r\nRE=1.00,2.00\r\nDATA=Binary Appended\r\n";
}

std::string binaryTail(size_t n) {
    std::mt19937 rng(7);
    std::string tail(n, '\0');
    for (char& c : tail) c = static_cast<char>(rng());
    // Things that look like INI text must stay binary too.
    tail.replace(100, 24, "\r\n[INFO]\r\nSite=Binary\r\n");
    return tail;
}

struct IniFixture : ::testing::Test {
    testsupport::TempDir dir;
    cInifile ini;
    std::string path = dir.file("test.ini");
    void put(const std::string& section, const std::string& key, const std::string& value) {
        ini.setSection(section);
        ini.setKey(key);
        ini.setValue(value);
        ASSERT_TRUE(ini.Success()) << section << "/" << key;
    }
    std::string get(const std::string& section, const std::string& key) {
        ini.setSection(section);
        ini.setKey(key);
        return ini.value();
    }
};

TEST_F(IniFixture, KeyEditKeepsTheBinaryTailByteExact) {
    const std::string text = rawLogText();
    const std::string tail = binaryTail(1 << 20);
    writeFile(path, text + tail);
    ini.setPath(path);
    EXPECT_EQ(get("info", "SITE"), "Old Site");
    put("INFO", "Site", "A much longer site name than before");
    put("INFO", "Operator", "new key");
    put("DATA", "DEPTH", "0.000,0.100");
    put("GPS", "Lat", "45.5");

    const std::string after = readFile(path);
    const std::string expectedText =
        "[INFO]\r\nSite=A much longer site name than before\r\nNotes= \r\nOperator=new key\r\n"
        "[STATS]\r\nMax_Depth=12.5\r\n[DATA_INFO]\r\nWave_Points=3\r\n[GPS]\r\nLat=45.5\r\n"
        "[DATA]\r\nRE=1.00,2.00\r\nDEPTH=0.000,0.100\r\nDATA=Binary Appended\r\n";
    ASSERT_EQ(after.size(), expectedText.size() + tail.size());
    EXPECT_EQ(after.substr(0, expectedText.size()), expectedText);
    EXPECT_TRUE(after.compare(expectedText.size(), std::string::npos, tail) == 0) << "binary tail changed";
    // The text that looks like a section inside the tail is never read.
    cInifile fresh;
    fresh.setPath(path);
    fresh.setSection("INFO");
    fresh.setKey("Site");
    EXPECT_EQ(fresh.value(), "A much longer site name than before");
}

TEST_F(IniFixture, ValueEncodingRoundTrips) {
    ini.setPath(path);
    put("S", "Empty", "");
    put("S", "Lines", "a\r\nb\rc");
    put("S", "LoneLF", "a\nb");
    put("S", "Nul", std::string("x\0y", 3));
    const std::string file = readFile(path);
    EXPECT_NE(file.find("Empty= \r\n"), std::string::npos);
    EXPECT_NE(file.find("Lines=a\x03" "b\x03" "c\r\n"), std::string::npos);
    EXPECT_EQ(get("S", "Empty"), "");
    EXPECT_EQ(get("S", "Lines"), "a\r\nb\r\nc");
    EXPECT_EQ(get("S", "LoneLF"), "ab");
    EXPECT_EQ(get("S", "Nul"), "xy");
}

TEST_F(IniFixture, LongValuesReadWholeAndNonAsciiRoundTrips) {
    ini.setPath(path);
    std::string longValue;
    for (int i = 0; longValue.size() < 100000; ++i) longValue += std::to_string(i % 10) + ".000,";
    longValue.resize(100000);
    put("DATA", "DEPTH", longValue);
    ini.setBigGetString(false);
    EXPECT_EQ(get("DATA", "DEPTH"), longValue);
    put("INFO", "Site", "Champ de blé – Zürich");
    const std::string file = readFile(path);
    EXPECT_NE(file.find("Site=Champ de bl\xE9 \x96 Z\xFCrich\r\n"), std::string::npos);  // Windows-1252 on disk
    cInifile other;
    other.setPath(path);
    other.setSection("INFO");
    other.setKey("Site");
    EXPECT_EQ(other.value(), "Champ de blé – Zürich");
    put("INFO", "Site", "snow ☃");
    EXPECT_EQ(get("INFO", "Site"), "snow ?");
}

TEST_F(IniFixture, ReadingRulesOfTheProfileFunctions) {
    writeFile(path,
              "Orphan=1\r\n[First]\r\n  Key A =  \"quoted value\"  \r\nkey a=second\r\nB='x'\r\n"
              ";Comment=no\r\nC=\"unbalanced\r\n[first]\r\nD=dup\r\n[Other]\nE=lf only\n");
    ini.setPath(path);
    EXPECT_EQ(get("FIRST", "key a"), "quoted value");
    EXPECT_EQ(get("First", "B"), "x");
    EXPECT_EQ(get("First", "C"), "\"unbalanced");
    EXPECT_EQ(get("First", "D"), "");  // only the first section of a name counts
    EXPECT_EQ(get("Other", "E"), "lf only");
    EXPECT_EQ(get("First", "Comment"), "");
    EXPECT_EQ(get("Missing", "x"), "");
    ini.setDefault("x");
    EXPECT_EQ(get("First", "absent"), "x");
    ini.setDefault("");
    ini.setSection("First");
    EXPECT_EQ(ini.EnumerateCurrentSection(), (std::vector<std::string>{"Key A", "key a", "B", "C"}));
    EXPECT_EQ(ini.INISection(), std::string("Key A\0key a\0B\0C\0", 16));
    EXPECT_EQ(ini.EnumerateAllSections(), (std::vector<std::string>{"First", "Other"}));
    ini.setSection("Missing");
    EXPECT_TRUE(ini.EnumerateCurrentSection().empty());
    ini.setPath(dir.file("absent.ini"));
    EXPECT_TRUE(ini.EnumerateAllSections().empty());
    EXPECT_EQ(get("First", "B"), "");
}

TEST_F(IniFixture, WritesChangeOnlyTheirLines) {
    const std::string original = "; header comment\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n";
    writeFile(path, original);
    ini.setPath(path);
    put("a", "X", "10");  // existing key: name spelling kept
    put("A", "z", "3");   // new key after the last line of its section, ahead of the blank line
    put("C", "w", "4");   // new section at the end
    EXPECT_EQ(readFile(path), "; header comment\r\n[A]\r\nx=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[C]\r\nw=4\r\n");
    ini.setSection("A");
    ini.setKey("x");
    ini.DeleteKey();
    EXPECT_TRUE(ini.Success());
    ini.setSection("B");
    ini.DeleteSection();
    EXPECT_EQ(readFile(path), "; header comment\r\n[A]\r\nz=3\r\n\r\n[C]\r\nw=4\r\n");
    ini.setSection("C");
    ini.setINISection("ignored");
    EXPECT_EQ(readFile(path), "; header comment\r\n[A]\r\nz=3\r\n\r\n");
    // Once the DATA line is written, later keys of its section and new sections go ahead of it.
    const std::string raw = dir.file("new.lif.raw.bin");
    ini.setPath(raw);
    ini.BeginUpdate();
    put("INFO", "Site", "s");
    put("DATA", "RE", "1.00");
    put("DATA", "DATA", "Binary Appended");
    put("DATA", "RATE", "0.50");
    put("DATA_INFO", "BASELINE", "0.00");
    ASSERT_TRUE(ini.EndUpdate());
    EXPECT_EQ(readFile(raw),
              "[INFO]\r\nSite=s\r\n[DATA_INFO]\r\nBASELINE=0.00\r\n[DATA]\r\nRE=1.00\r\nRATE=0.50\r\n"
              "DATA=Binary Appended\r\n");
    ini.setPath(path);
    // A file without a final line break gets one before the new line.
    writeFile(path, "[A]\r\nx=1");
    put("A", "y", "2");
    EXPECT_EQ(readFile(path), "[A]\r\nx=1\r\ny=2\r\n");
}

// A name is what a read takes from its line, so a write under a name with blanks at an end
// finds the section and key it wrote before; a name no line can hold back is refused.
TEST_F(IniFixture, NamesAreLookedUpAsTheyReadBack) {
    ini.setPath(path);
    for (int pass = 0; pass < 2; ++pass) {
        put("PUSH07 ", "Site", "a");
        put(" PUSH07", " Client ", "b");
        put("\tpush07\t", "Mode", "c");
    }
    EXPECT_EQ(readFile(path), "[PUSH07]\r\nSite=a\r\nClient=b\r\nMode=c\r\n");
    EXPECT_EQ(get("PUSH07", "Client"), "b");
    ini.setSection("PUSH07  ");
    EXPECT_TRUE(ini.SectionExists());
    ini.DeleteSection();
    EXPECT_FALSE(ini.SectionExists());
    EXPECT_EQ(readFile(path), "");
    // Written by hand (or by another program): blanks inside the brackets and around the key.
    writeFile(path, "[ Old ]\r\n Key =1\r\n");
    EXPECT_EQ(get("Old ", " Key"), "1");
    put(" Old", "Key ", "2");
    EXPECT_EQ(readFile(path), "[ Old ]\r\nKey=2\r\n");

    // Names that would read back as something else, or not at all.
    const std::string before = readFile(path);
    const std::pair<const char*, const char*> refused[] = {
        {"a]b", "k"}, {"  ", "k"}, {"a\nb", "k"}, {"a\rb", "k"}, {"S", "a=b"}, {"S", "[k"},
        {"S", ";k"},  {"S", " "},   {"S", "k\n"}, {"", "k"},     {"S", ""}};
    for (const auto& [section, key] : refused) {
        ini.setSection(section);
        ini.setKey(key);
        ini.setValue("x");
        EXPECT_FALSE(ini.Success()) << section << "/" << key;
        EXPECT_FALSE(core::IniDocument::canHold(section, key)) << section << "/" << key;
    }
    EXPECT_EQ(readFile(path), before);
    // What a name may hold besides: "=", ";", "[" inside a section name, "]" in a key.
    for (const auto& [section, key] : {std::pair{"a=b;c[d", "k]"}, std::pair{";x", "x;y"}, std::pair{"[y", "v[1]"}})
        put(section, key, section);
    for (const auto& [section, key] : {std::pair{"a=b;c[d", "k]"}, std::pair{";x", "x;y"}, std::pair{"[y", "v[1]"}}) {
        EXPECT_EQ(get(section, key), section);
        cInifile fresh;
        fresh.setPath(path);
        fresh.setSection(section);
        EXPECT_EQ(fresh.EnumerateCurrentSection(), std::vector<std::string>{key}) << section;
    }
}

TEST_F(IniFixture, FailedWritesLeaveTheFileAndReportZero) {
    ini.setPath(dir.file("no/such/folder/x.ini"));
    ini.setSection("A");
    ini.setKey("k");
    ini.setValue("v");
    EXPECT_FALSE(ini.Success());
    EXPECT_EQ(ini.LastReturnCode(), 0);

    writeFile(path, "[A]\r\nk=old\r\n");
    ::chmod(path.c_str(), 0444);
    ini.setPath(path);
    ini.setValue("new");
    EXPECT_FALSE(ini.Success());
    EXPECT_EQ(readFile(path), "[A]\r\nk=old\r\n");
    EXPECT_EQ(ini.value(), "old");
    ::chmod(path.c_str(), 0644);
}

TEST_F(IniFixture, ExternalChangesAreSeenAndBatchesWriteTheSameBytes) {
    writeFile(path, "[A]\r\nk=1\r\n");
    ini.setPath(path);
    EXPECT_EQ(get("A", "k"), "1");
    writeFile(path, "[A]\r\nk=22\r\n");  // another program edits the file
    EXPECT_EQ(get("A", "k"), "22");

    const std::string raw = rawLogText() + binaryTail(4096);
    const std::string one = dir.file("one.bin"), batch = dir.file("batch.bin");
    writeFile(one, raw);
    writeFile(batch, raw);
    auto edits = [&](cInifile& f) {
        for (int i = 0; i < 20; ++i) {
            f.setSection(i % 2 ? "INFO" : "NEW");
            f.setKey("K" + std::to_string(i));
            f.setValue(std::string(static_cast<size_t>(i), 'v'));
        }
        f.setSection("INFO");
        f.setKey("Site");
        f.DeleteKey();
    };
    cInifile a, b;
    a.setPath(one);
    edits(a);
    b.setPath(batch);
    b.BeginUpdate();
    edits(b);
    b.setKey("K1");
    EXPECT_EQ(b.value(), "v");  // reads see the collected writes
    EXPECT_EQ(readFile(batch), raw);
    EXPECT_TRUE(b.EndUpdate());
    EXPECT_EQ(readFile(one), readFile(batch));
}

// A reader that checks the file itself (the log loader) holds the text part:
// every key comes from the one version read first, however the file changes
// meanwhile, and the file is looked at again once the hold ends.
TEST_F(IniFixture, AHeldReaderReadsEveryKeyFromOneVersion) {
    writeFile(path, "[A]\r\nk=1\r\nm=one\r\n");
    const std::string other = dir.file("other.ini");
    writeFile(other, "[A]\r\nk=9\r\n");
    ini.setPath(path);
    ini.setHeld(true);
    EXPECT_EQ(get("A", "k"), "1");
    writeFile(path, "[A]\r\nk=22\r\nm=two\r\n");
    EXPECT_EQ(get("A", "m"), "one");
    ini.setPath(other);  // another file is read, held in turn
    EXPECT_EQ(get("A", "k"), "9");
    ini.setPath(path);
    EXPECT_EQ(get("A", "m"), "two");
    writeFile(path, "[A]\r\nk=333\r\nm=three\r\n");
    EXPECT_EQ(get("A", "k"), "22");
    ini.setHeld(false);
    EXPECT_EQ(get("A", "k"), "333");
}

struct FakeWindow : core::IniWindow {
    int state = 0;
    std::int32_t l = 100, t = 200, w = 5000, h = 4000;
    int moves = 0;
    int windowState() const override { return state; }
    void setWindowState(int s) override { state = s; }
    std::int32_t left() const override { return l; }
    std::int32_t top() const override { return t; }
    std::int32_t width() const override { return w; }
    std::int32_t height() const override { return h; }
    void move(std::int32_t L, std::int32_t T, std::int32_t W, std::int32_t H) override {
        l = L, t = T, w = W, h = H;
        ++moves;
    }
};

TEST_F(IniFixture, WindowPositions) {
    const core::IniScreen screen{15360, 11520, 15, 15};  // 1024 x 768 pixels
    ini.setPath(path);
    ini.setSection("frmWave");
    ini.setKey("Keep");
    FakeWindow win;
    win.l = 10;
    win.w = 20000;                      // wider than the screen
    ini.LoadFormPosition(win, screen);  // nothing saved: own rectangle, clamped to the margins
    EXPECT_EQ(win.moves, 1);
    EXPECT_EQ(win.l, 60);
    EXPECT_EQ(win.t, 200);
    EXPECT_EQ(win.w, 15360 - 120);
    put("frmWave", "Width", "100");
    ini.setKey("Keep");
    ini.LoadFormPosition(win, screen);
    EXPECT_EQ(win.w, 3000);
    EXPECT_EQ(ini.Key(), "Keep");
    EXPECT_EQ(ini.Default(), "");

    FakeWindow maxed;
    maxed.state = 2;
    std::remove(path.c_str());
    ini.SaveFormPosition(maxed);
    EXPECT_EQ(readFile(path), "[frmWave]\r\nMaximised=1\r\n");
    FakeWindow restored;
    ini.LoadFormPosition(restored, screen);
    EXPECT_EQ(restored.state, 2);
}

TEST(CLngDefault, ConvertsOrFallsBack) {
    EXPECT_EQ(cInifile::CLngDefault("1200"), 1200);
    EXPECT_EQ(cInifile::CLngDefault(""), 0);
    EXPECT_EQ(cInifile::CLngDefault("abc", 7), 7);
    EXPECT_EQ(cInifile::CLngDefault("FAIL", 42), 42);
    EXPECT_EQ(cInifile::CLngDefault("2.5"), 2);
    EXPECT_EQ(cInifile::CLngDefault("3,5"), 4);
    EXPECT_EQ(cInifile::CLngDefault("1e12", -1), -1);
}

TEST(Codepage, Windows1252RoundTrip) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(core::utf8ToCp1252(core::cp1252ToUtf8(all)), all);
    EXPECT_EQ(core::cp1252ToUtf8("\x80"), "€");
    EXPECT_EQ(core::utf8ToCp1252("€ ✓"), "\x80 ?");
}

}  // namespace

namespace {

TEST(IniDocument, GarbledInputNeverBreaksReadsOrEdits) {
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(static_cast<size_t>(rng() % 600), '\0');
        const char alphabet[] = "[]=\r\n \t;\"'AbDATA\x03\x80\xff";
        for (char& c : bytes) c = alphabet[rng() % (sizeof alphabet - 1)];
        if (round % 3 == 0) bytes.insert(rng() % (bytes.size() + 1), "\r\nDATA=Binary Appended\r\n");
        core::IniDocument doc(bytes);
        const std::string text = doc.text();
        ASSERT_EQ(bytes.compare(0, text.size(), text), 0);  // the text part is a prefix, unchanged
        for (const auto& s : doc.sectionNames()) (void)doc.keyNames(s);
        doc.setValue("Sec", "Key", "v");
        EXPECT_EQ(doc.value("sec", "KEY"), "v");
        EXPECT_EQ(doc.terminated(), core::IniDocument(doc.text()).terminated());
    }
}

}  // namespace

namespace {

// The pid of a process that has ended.
long deadPid() {
    testsupport::ChildProcess child;
    if (!child.start({"true"})) return -1;
    child.waitForExit(60000);
    return static_cast<long>(child.pid());
}

TEST_F(IniFixture, TemporaryNamesAreExclusiveAndNeverFollowLinks) {
    writeFile(path, "[A]\r\nk=old\r\n");
    ini.setPath(path);
    // Every name the writer may try next is taken: links to a victim file, and a
    // pre-created file. None of them may receive the text or block the write.
    const std::string victim = dir.file("victim");
    writeFile(victim, "untouched");
    const long pid = static_cast<long>(::getpid());
    for (unsigned n = 0; n < 40; ++n) {
        const std::string name = core::modTools::HiddenTempName(path, pid, n);
        if (n % 2 == 0)
            std::filesystem::create_symlink(victim, name);
        else
            writeFile(name, "pre-created");
    }
    std::filesystem::create_symlink(dir.file("no-such-target"), core::modTools::HiddenTempName(path, pid, 40));
    for (int i = 0; i < 3; ++i) put("A", "k", "new" + std::to_string(i));
    EXPECT_EQ(readFile(path), "[A]\r\nk=new2\r\n");
    EXPECT_EQ(readFile(victim), "untouched");
    EXPECT_FALSE(std::filesystem::exists(dir.file("no-such-target")));
}

TEST_F(IniFixture, StaleTemporaryFilesOfEndedRunsAreRemoved) {
    writeFile(path, "[A]\r\nk=1\r\n");
    const std::string victim = dir.file("victim");
    writeFile(victim, "untouched");
    const std::string stale = core::modTools::HiddenTempName(path, deadPid(), 3);
    const std::string staleLink = core::modTools::HiddenTempName(path, deadPid(), 0);
    const std::string running = core::modTools::HiddenTempName(path, static_cast<long>(::getppid()), 1);
    const std::string other = core::modTools::HiddenTempName(dir.file("other.ini"), deadPid(), 0);
    writeFile(stale, "half a file");
    std::filesystem::create_symlink(victim, staleLink);
    writeFile(running, "being written");
    writeFile(other, "another target's");
    ini.setPath(path);
    put("A", "k", "2");
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::is_symlink(staleLink));
    EXPECT_EQ(readFile(victim), "untouched");
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(IniFixture, LinkNotFollowedWhenTheCallerSaysSo) {
    const std::string victim = dir.file("victim.ini");
    writeFile(victim, "[A]\r\nk=theirs\r\n");
    std::filesystem::create_symlink(victim, path);
    ini.setFollowLinks(false);
    ini.setPath(path);
    EXPECT_EQ(get("A", "k"), "");  // a link reads as no file
    put("A", "k", "ours");
    EXPECT_EQ(readFile(victim), "[A]\r\nk=theirs\r\n");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(readFile(path), "[A]\r\nk=ours\r\n");
}

TEST_F(IniFixture, FullDiskGivesTheSystemsReason) {
    writeFile(path, "[A]\r\nk=1\r\n");
    ini.setPath(path);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ini.setSection("A");
    ini.setKey("k");
    ini.setValue(std::string(4000, 'x'));
    const bool ok = ini.Success();
    const std::string why = ini.LastError();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(why, std::strerror(EFBIG));
    EXPECT_EQ(readFile(path), "[A]\r\nk=1\r\n");
    // Nothing of the failed write is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(IniFixture, LoneCarriageReturnEndsTheLastLine) {
    struct Case {
        const char* before;
        const char* section;
        const char* after;
    };
    for (const Case& c : {Case{"[S]\r\nA=1\r", "S", "[S]\r\nA=1\r\nB=2\r\n"},
                          Case{"[S]\r\nA=1\r", "T", "[S]\r\nA=1\r\n[T]\r\nB=2\r\n"},
                          Case{"[S]\r\nA=1", "S", "[S]\r\nA=1\r\nB=2\r\n"}}) {
        writeFile(path, c.before);
        ini.setPath(path);
        put(c.section, "B", "2");
        EXPECT_EQ(readFile(path), c.after) << c.before;
        EXPECT_EQ(get("S", "A"), "1");
    }
    // An edit of the last line keeps its lone CR.
    writeFile(path, "[S]\r\nA=1\r");
    put("S", "A", "3");
    EXPECT_EQ(readFile(path), "[S]\r\nA=3\r");
}

// Written in a wait (the end of a push, a page kept), the file goes to disk on the sync worker: the
// waiting thread opens, writes, syncs and renames nothing there. A slow disk (it shows progress) is
// waited for past the limit, and the write lands whole, its binary tail copied, with no error told.
TEST_F(IniFixture, InAWaitASlowDiskIsWaitedForOnTheWorkerAndTheWriteLandsWhole) {
    const std::string tail = binaryTail(1 << 16);
    writeFile(path, rawLogText() + tail);
    ini.setPath(path);
    EXPECT_EQ(get("INFO", "Site"), "Old Site");  // read before the disk slows
    testsupport::HeldIo disk(dir.path().string());
    core::SyncWorker worker;
    worker.setSyncFunction(core::syncDescriptor);
    worker.setProgressFunction(disk.progressFunction());
    worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
    // The disk answers once a call has been held for many times the limit.
    const auto waiter = [&](const std::function<bool()>& done) {
        while (!done()) {
            if (disk.heldNow() > 0 && disk.longestHeld() > std::chrono::milliseconds(600)) disk.answer();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    disk.slow();
    // A write made on this thread would never reach the waiter: the disk then answers after a while.
    std::atomic<bool> ended{false};
    std::thread rescue([&] {
        for (int i = 0; i < 20000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        disk.answer();
    });
    bool written = false;
    {
        core::SyncWaitScope scope(worker, waiter);
        ini.BeginUpdate();
        put("INFO", "Site", "New Site");
        put("GPS", "Lat", "45.5");
        written = ini.EndUpdate();
    }
    ended = true;
    rescue.join();
    EXPECT_TRUE(written) << ini.LastError();
    EXPECT_TRUE(ini.Success());
    EXPECT_EQ(ini.LastError(), "");
    EXPECT_GE(disk.letGo(), 1);  // it did wait for the disk
    EXPECT_TRUE(disk.callsOn(std::this_thread::get_id()).empty())
        << disk.callsOn(std::this_thread::get_id()).front().function;
    const auto calls = disk.calls();
    for (const testsupport::IoCall kind :
         {testsupport::IoCall::Open, testsupport::IoCall::Write, testsupport::IoCall::Sync, testsupport::IoCall::Rename})
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const auto& c) { return c.kind == kind; }));
    const std::string text =
        "[INFO]\r\nSite=New Site\r\nNotes= \r\n[STATS]\r\nMax_Depth=12.5\r\n[DATA_INFO]\r\nWave_Points=3\r\n"
        "[GPS]\r\nLat=45.5\r\n[DATA]\r\nRE=1.00,2.00\r\nDATA=Binary Appended\r\n";
    EXPECT_TRUE(readFile(path) == text + tail) << "the file differs";
    // Read back from what this object wrote, not taken for a file changed by another.
    EXPECT_EQ(get("GPS", "Lat"), "45.5");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A disk that does not answer within the limit: the write is told failed, saying so, at the limit.
// The write left to the disk never lands once it answers (a later write of the file, made since, is
// kept), and its temporary file goes.
TEST_F(IniFixture, InAWaitADeadDiskFailsTheWriteAndALaterWriteIsNeverReplacedByIt) {
    writeFile(path, "[A]\r\nk=1\r\n");
    ini.setPath(path);
    EXPECT_EQ(get("A", "k"), "1");
    testsupport::HeldIo disk(dir.path().string());
    // The disk's first sync waits until the test lets it go.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> held{0};
    auto hold = std::make_shared<std::atomic<bool>>(true);
    core::SyncWorker worker;
    worker.setSyncFunction([&, hold](int fd, core::SyncKind kind) {
        if (hold->exchange(false)) {
            ++held;
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return open; });
        }
        return core::syncDescriptor(fd, kind);
    });
    worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
    const auto waiter = [](const std::function<bool()>& done) {
        while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    {
        core::SyncWaitScope scope(worker, waiter);
        ini.setSection("A");
        ini.setKey("k");
        ini.setValue("old");
    }
    EXPECT_FALSE(ini.Success());
    EXPECT_EQ(ini.LastError(), "the disk of the folder " + dir.path().string() + " is not answering");
    EXPECT_EQ(held.load(), 1);
    EXPECT_TRUE(disk.callsOn(std::this_thread::get_id()).empty());
    EXPECT_EQ(readFile(path), "[A]\r\nk=1\r\n");

    // A later write (no wait in force: here, at once) lands; then the disk answers the first one.
    cInifile later;
    later.setPath(path);
    later.setSection("A");
    later.setKey("k");
    later.setValue("new");
    ASSERT_TRUE(later.Success()) << later.LastError();
    {
        std::lock_guard lock(m);
        open = true;
    }
    cv.notify_all();
    for (int i = 0; i < 10000 && worker.leftThreads() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(worker.leftThreads(), 0u);
    EXPECT_EQ(readFile(path), "[A]\r\nk=new\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary file
    // The object told of the failure reads the file as it is now.
    EXPECT_EQ(get("A", "k"), "new");
}

}  // namespace
