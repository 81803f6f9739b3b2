/*
 * Checks how the options of declared controls travel from a core::Settings store to the options
 * file and back. A test declares controls, changes some values, saves them, and then either
 * inspects the raw bytes on disk or loads them into a second store. Loading is done in two passes,
 * chosen by the bool given to LoadOptions; a test runs the pass its sections need, or the true
 * pass followed by the false one. The later tests turn to the file itself: its mode bits, links at
 * its path, a full disk, and sections that no control declares. They all use the one path that
 * OptionsPath gives, so the fixture clears it around each test.
 */
#include "core/options_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include "core/file_system.h"
#include "support/small_disk.h"

namespace {

// Reads in binary so that CR LF pairs and single bytes such as \x03 compare exactly as stored. A
// file that cannot be opened gives an empty string, which satisfies any check that some text is
// absent, so pair such checks with one that the file exists or holds something.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Makes the parent folders first, because an ofstream does not create them. The stream is a
// temporary that closes at the end of its statement, so the bytes are in the file before the
// caller goes on. Earlier content is replaced.
void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A small window of each kind of control, as a window would declare it.
void declareWindows(core::Settings& s) {
    // The number and name form the key in the file, as in "3,txtA". An index of -1 marks a control
    // that stands alone, and its key has no index part.
    s.declare("Generic", 3, "txtA", -1, "");
    s.declare("Generic", 4, "optB", 0, "True");
    s.declare("Generic", 5, "optB", 1, "False");
    s.declare("Generic", 6, "chkC", -1, "0");
    s.declare("Generic", 7, "cmbD", -1, "0");
    s.declare("Generic", 8, "cboE", -1, "Mean");
    s.declare("Generic", 9, "lblF", -1, "caption");
    s.declare("Generic", 10, "fraG", -1, "");
    s.declare("Generic", 11, "cmdH", -1, "");
    s.declare("Generic", 12, "labTime", -1, "x");
    s.declare("Generic", 13, "Timer1", -1, "False");
    // The three elements share number 20 and a name, so only the index tells their keys apart:
    // "20,optMode,0" to "20,optMode,2".
    s.declare("Tab", 20, "optMode", 0, "True");
    s.declare("Tab", 20, "optMode", 1, "False");
    s.declare("Tab", 20, "optMode", 2, "False");
    s.declare("Tab", 21, "txtNotes", -1, "");
    s.declare("Tab", 22, "txtGPS_UTC", -1, "");
    s.declare("Tab", 23, "chkGPS_Log", -1, "0");
    s.declare("FTP", 0, "txtHost", -1, "");
    s.declare("FTP", 1, "txtUserName", -1, "");
    s.declare("FTP", 2, "txtPassword", -1, "");
    s.declare("FTP", 3, "chkFTP", -1, "0");
    s.declare("WaveMath", 0, "chkLifetime", -1, "0");
    for (int i = 0; i < 4; ++i) s.declare("WaveMath", 1, "chkChannel", i, "1");
    s.declare("AdvOptions", 0, "chkReplay", -1, "0");
    s.declare("AdvOptions", 1, "txtQuality", -1, "8");
    s.declare("AdvOptions", 2, "optDepth_Secondary", 0, "True");
    s.declare("AdvOptions", 2, "optDepth_Secondary", 1, "False");
}

// GoogleTest builds a new fixture for each test, so ini, hooks and defaults never carry over; the
// file on disk would, which is why it is removed both before and after.
class OptionsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        path = modIni::OptionsPath();
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    void TearDown() override {
        std::error_code ec;
        // Removing a symbolic link takes the link and not its target, so a test that makes a
        // target has to remove it itself. The error_code form keeps a failed removal from
        // throwing.
        std::filesystem::remove(path, ec);
    }
    std::string path;
    core::cInifile ini;
    modIni::OptionsHooks hooks;
    modIni::FileDefaults defaults;
};

// The instruments' addresses: read with the first pass (before any instrument is reached), their
// defaults where the file names none, and written back at exit.
TEST_F(OptionsFile, NetworkAddressesAreReadInTheFirstPassAndKept) {
    auto declareNetwork = [](core::Settings& s) {
        s.declare("Network", 0, "ScopeResource", -1, "TCPIP::192.168.250.252::INSTR");
        s.declare("Network", 10, "HDHost", -1, "192.168.250.253");
    };
    // Only ScopeResource is in the file, so one load shows both cases: a value read from the file
    // and a default left standing for HDHost.
    writeFile(path, "[Network]\r\n0,ScopeResource=TCPIP::127.0.0.1::4000::SOCKET\r\n");
    core::Settings a;
    declareNetwork(a);
    modIni::LoadOptions(ini, a, true, defaults, hooks);
    EXPECT_EQ(a.text("Network", "ScopeResource"), "TCPIP::127.0.0.1::4000::SOCKET");
    EXPECT_EQ(a.text("Network", "HDHost"), "192.168.250.253");

    a.setText("Network", "HDHost", "127.0.0.1");
    modIni::SaveOptions(ini, a);
    core::Settings b;
    declareNetwork(b);
    modIni::LoadOptions(ini, b, true, defaults, hooks);
    EXPECT_EQ(b.text("Network", "ScopeResource"), "TCPIP::127.0.0.1::4000::SOCKET");
    EXPECT_EQ(b.text("Network", "HDHost"), "127.0.0.1");
}

TEST_F(OptionsFile, PathIsInTheDataRootsIniFolder) {
    EXPECT_EQ(path, core::modTools::GetDataRoot() + "/ini/RYN_Options.ini");
    EXPECT_EQ(modIni::SectionOf("frmTab"), "Tab");
    EXPECT_EQ(modIni::SectionOf("frm3Dslab"), "3Dslab");
}

TEST_F(OptionsFile, WrittenReadBackAndComparedKeyByKey) {
    core::Settings a;
    declareWindows(a);
    // The line break would split the entry in two, so it is stored as the single byte \x03 and
    // becomes CR LF again on loading.
    a.setText("Generic", "txtA", "first line\r\nsecond line");
    // Selecting element 1 also turns element 0 to False, and both are written.
    a.select("Generic", "optB", 1);
    a.setCheckState("Generic", "chkC", 2);
    a.setText("Generic", "cmbD", "3");
    a.setText("Generic", "cboE", "Median");
    a.setText("Generic", "lblF", "new caption");
    a.setText("Generic", "labTime", "changed");
    a.setText("Generic", "Timer1", "True");
    for (int i = 0; i < 3; ++i) a.setText("Tab", "optMode", i, "False");  // no selection
    a.setText("Tab", "txtNotes", "Site é");
    a.setText("Tab", "txtGPS_UTC", "12:00");
    a.setText("FTP", "txtHost", "ftp.example.invalid");
    a.setText("FTP", "txtPassword", "s3cret");
    modIni::SaveOptions(ini, a);

    const std::string bytes = readFile(path);
    // Key format, order within the section and the values by name prefix.
    const std::string generic =
        "[Generic]\r\n3,txtA=first line\x03second line\r\n4,optB,0=False\r\n5,optB,1=True\r\n"
        "6,chkC=2\r\n7,cmbD=3\r\n8,cboE=Median\r\n9,lblF=new caption\r\n"
        "12,labTime=changed\r\n13,Timer1=True\r\n";
    // The section is searched for as one piece, which proves the order and also that nothing lies
    // between the entries. Numbers 10 and 11, fraG and cmdH, would fall between lblF and labTime.
    EXPECT_NE(bytes.find(generic), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("20,optMode,0=False\r\n20,optMode,1=False\r\n20,optMode,2=False\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("21,txtNotes=Site \xE9\r\n"), std::string::npos);  // Windows-1252 on disk
    // txtGPS_UTC and txtPassword were given values above, so their absence shows that the save
    // leaves them out, not that they were empty. The password is looked for by key and by value.
    for (const char* absent : {"fraG", "cmdH", "txtGPS_UTC", "txtPassword", "s3cret", "[Misc]"})
        EXPECT_EQ(bytes.find(absent), std::string::npos) << absent;
    EXPECT_NE(bytes.find("0,txtHost=ftp.example.invalid"), std::string::npos);

    // A second store (the next run) with one control added between runs.
    core::Settings b;
    declareWindows(b);
    b.declare("Generic", 1, "txtNew", -1, "fresh");
    // These two values differ from those in the file, so the result shows whether loading touched
    // them: labTime stays "kept" although the file says "changed", while Timer1 goes from False to
    // True.
    b.setText("Generic", "labTime", "kept");
    b.setText("Generic", "Timer1", "False");
    modIni::LoadOptions(ini, b, true, defaults, hooks);
    modIni::LoadOptions(ini, b, false, defaults, hooks);

    const std::vector<std::tuple<const char*, const char*, int, const char*>> expected = {
        {"Generic", "txtA", -1, "first line\r\nsecond line"},
        {"Generic", "optB", 0, "False"},
        {"Generic", "optB", 1, "True"},
        {"Generic", "chkC", -1, "2"},
        {"Generic", "cmbD", -1, "3"},
        {"Generic", "cboE", -1, "Median"},
        {"Generic", "lblF", -1, "new caption"},
        {"Generic", "labTime", -1, "kept"},  // never restored
        {"Generic", "Timer1", -1, "True"},   // "Tim..." is restored
        {"Generic", "txtNew", -1, "fresh"},  // added between runs: keeps its default
        {"Tab", "optMode", 0, "True"},       // no selection: element 0 selected at start
        {"Tab", "optMode", 1, "False"},
        {"Tab", "txtNotes", -1, "Site é"},
        {"FTP", "txtHost", -1, "ftp.example.invalid"},
        {"FTP", "txtPassword", -1, ""},
    };
    for (const auto& [section, name, index, value] : expected)
        EXPECT_EQ(b.text(section, name, index), value) << section << "/" << name << "," << index;
}

TEST_F(OptionsFile, RestoringNotifiesListenersInKeyOrder) {
    // The number in a key need not match the declared one: "2,chkC=1" reaches chkC, declared as 6.
    // Entries take effect in the order of the file, so optB at 5 is heard before txtA at 3.
    writeFile(path,
              "[Generic]\r\n5,optB,1=True\r\n3,txtA=x\r\nabc,chkC=1\r\n6,chkC=7\r\n4,optB,7=True\r\n"
              "99,txtMissing=y\r\n2,chkC=1\r\n");
    core::Settings s;
    declareWindows(s);
    std::vector<std::string> heard;
    // Subscribed after the declarations, so that the list holds what loading changes. The index is
    // added only for array elements, giving "optB,1=True" but "txtA=x".
    s.subscribe([&](const std::string&, const std::string& name, int index, const std::string& value) {
        heard.push_back(name + (index >= 0 ? "," + std::to_string(index) : "") + "=" + value);
    });
    // The section loader is called directly here, so the test has to give ini its path first.
    ini.setPath(path);
    modIni::LoadFormControls(ini, s, "Generic");
    // Selecting element 1 clears element 0 first; the key without a numeric
    // position, the refused check value, the missing element and the unknown
    // control are skipped.
    EXPECT_EQ(heard, (std::vector<std::string>{"optB,0=False", "optB,1=True", "txtA=x", "chkC=1"}));
}

TEST_F(OptionsFile, FixedValuesAtExitAndStartValuesAtStart) {
    core::Settings a;
    declareWindows(a);
    // Each value set here differs from what the file or the next start should hold. For example,
    // chkLifetime is switched on yet written as 0, and element 1 of optDepth_Secondary is selected
    // yet element 0 is written as True.
    a.setChecked("WaveMath", "chkLifetime", true);
    a.setCheckState("WaveMath", "chkChannel", 0, 2);
    a.setChecked("Tab", "chkGPS_Log", true);
    a.select("AdvOptions", "optDepth_Secondary", 1);
    a.setChecked("AdvOptions", "chkReplay", true);
    a.setText("AdvOptions", "txtQuality", "3");
    a.setChecked("FTP", "chkFTP", true);
    modIni::SaveOptions(ini, a);
    const std::string bytes = readFile(path);
    EXPECT_NE(bytes.find("0,chkLifetime=0"), std::string::npos);
    EXPECT_NE(bytes.find("1,chkChannel,2=1"), std::string::npos);
    EXPECT_NE(bytes.find("23,chkGPS_Log=0"), std::string::npos);
    EXPECT_NE(bytes.find("2,optDepth_Secondary,0=True"), std::string::npos);

    core::Settings b;
    declareWindows(b);
    modIni::LoadOptions(ini, b, true, defaults, hooks);
    modIni::LoadOptions(ini, b, false, defaults, hooks);
    // These are looked at after both passes rather than in the bytes: whatever the save wrote for
    // them, the next run begins with replay and FTP off and the quality at 8, not 3.
    EXPECT_FALSE(b.checked("AdvOptions", "chkReplay"));
    EXPECT_EQ(b.text("AdvOptions", "txtQuality"), "8");
    EXPECT_FALSE(b.checked("FTP", "chkFTP"));
}

TEST_F(OptionsFile, MissingFileStillSetsStartValuesAndKeepsUndeclaredSections) {
    core::Settings s;
    declareWindows(s);
    // Set away from the start values, 5 instead of 8 and no option selected, so that the checks
    // below can pass only if loading sets them without a file.
    s.setText("AdvOptions", "txtQuality", "5");
    for (int i = 0; i < 3; ++i) s.setText("Tab", "optMode", i, "False");
    struct Hooks : modIni::OptionsHooks {
        // Starts as "unset" so that a call with an empty folder can be told from no call at all.
        std::string folder = "unset";
        void FileBrowser_SetFolder(const std::string& f) override { folder = f; }
    } h;
    modIni::LoadOptions(ini, s, false, defaults, h);
    EXPECT_EQ(s.text("AdvOptions", "txtQuality"), "8");
    EXPECT_TRUE(s.selected("Tab", "optMode", 0));
    EXPECT_EQ(h.folder, "");

    // Sections of windows that have no declared controls (3Dslab, FileUtilities) survive a save.
    writeFile(path, "[3Dslab]\r\n0,txtZ=1\r\n[Misc]\r\nx=1\r\n[FileUtilities]\r\nLast=/data\r\n");
    // A new cInifile, so nothing held from the load without a file can play a part; the kept
    // sections must come from the file just written.
    core::cInifile fresh;
    modIni::SaveOptions(fresh, s);
    const std::string bytes = readFile(path);
    EXPECT_NE(bytes.find("[3Dslab]\r\n0,txtZ=1\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("[FileUtilities]\r\nLast=/data\r\n"), std::string::npos);
    // Misc is undeclared like the other two sections, yet the save drops it.
    EXPECT_EQ(bytes.find("[Misc]"), std::string::npos);
}

TEST_F(OptionsFile, FileIsOwnerReadableOnly) {
    core::Settings s;
    declareWindows(s);
    modIni::SaveOptions(ini, s);
    // The word struct is needed because the function stat has the same name as the type.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask 077 picks the group and other bits: 0600 leaves 0, while the 0644 set below would
    // leave 044.
    EXPECT_EQ(st.st_mode & 077, 0u);

    // An older file readable by others is narrowed; a password stored by an
    // older version is neither restored nor written back.
    writeFile(path, "[FTP]\r\n2,txtPassword=old\r\n0,txtHost=h\r\n");
    ::chmod(path.c_str(), 0644);
    core::Settings b;
    declareWindows(b);
    modIni::LoadOptions(ini, b, false, defaults, hooks);
    EXPECT_EQ(b.text("FTP", "txtPassword"), "");
    EXPECT_EQ(b.text("FTP", "txtHost"), "h");
    modIni::SaveOptions(ini, b);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(readFile(path).find("old"), std::string::npos);
}

TEST_F(OptionsFile, FileDefaultsOfTheRynSection) {
    // Two steps up from <root>/ini/RYN_Options.ini give the data root.
    const std::string folder = std::filesystem::path(path).parent_path().parent_path().string();
    modIni::SetInitDir(ini, folder);
    modIni::SetInitFile(ini, "ZN_007");
    EXPECT_EQ(modIni::GetInitFile(ini), "ZN_007");
    core::Settings s;
    declareWindows(s);
    modIni::Init_FileDefaults(ini, s, defaults);
    EXPECT_EQ(defaults.gInitDir, folder);
    // Both gInitDir and gInitFile receive the folder; the stored file name goes to gLastTitle.
    EXPECT_EQ(defaults.gInitFile, folder);
    EXPECT_EQ(defaults.gLastTitle, "ZN_007");
    // declareWindows declares neither Dir1 nor drvList, so their values come from
    // Init_FileDefaults.
    EXPECT_EQ(s.text("Tab", "Dir1"), folder);
    EXPECT_EQ(s.text("Tab", "drvList"), "/");

    // A window save keeps the RYN section.
    modIni::SaveOptions(ini, s);
    EXPECT_EQ(modIni::GetInitDir(ini), folder);
}

}  // namespace

namespace {

TEST_F(OptionsFile, DanglingLinkGivesAPrivateFileAndNoPasswordSurvives) {
    // A link to nowhere at the options path: the save makes a 0600 file of its
    // own and creates nothing at the link's target.
    const std::string target = path + ".elsewhere";
    // create_symlink does not make missing parent folders, and SetUp does not either.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::create_symlink(target, path);
    core::Settings s;
    declareWindows(s);
    modIni::SaveOptions(ini, s);
    struct stat st {};
    // lstat looks at the path itself where stat would follow a link, so a regular file here means
    // that the link was replaced.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(target));

    // A password key of an older file goes even when no FTP window declares its
    // controls (the section is then otherwise kept as it stands).
    for (const char* key : {"2,txtPassword", "7,TXTPASSWORD,0", "txtPassword"}) {
        writeFile(path, std::string("[FTP]\r\n0,txtHost=h\r\n") + key + "=secret\r\n");
        core::Settings bare;
        modIni::SaveOptions(ini, bare);
        const std::string bytes = readFile(path);
        EXPECT_EQ(bytes.find("secret"), std::string::npos) << key;
        EXPECT_NE(bytes.find("0,txtHost=h"), std::string::npos) << key;
    }
}

// A save at exit that the disk does not take says which file and why, and leaves the file as it was;
// with room again it goes in.
TEST_F(OptionsFile, ASaveTheDiskCannotTakeSaysWhyAndKeepsTheFile) {
    disktest::SmallDisk disk(std::filesystem::path(path).parent_path().string(), std::size_t{1} << 20);
    // Written before the disk is filled, so there is a complete file for the failed save to leave
    // alone.
    writeFile(path, "[RYN]\r\nInitFile=A\r\n");
    core::Settings s;
    declareWindows(s);
    disk.fill();
    // SaveOptions reports through its return value: a message naming the file and the reason on
    // failure, and an empty string on success, as the second save shows.
    const std::string told = modIni::SaveOptions(ini, s);
    EXPECT_TRUE(told.starts_with("The options could not be saved:\r\n" + path + "\r\n(")) << told;
    EXPECT_NE(told.find(disk.reason()), std::string::npos) << told;
    EXPECT_EQ(readFile(path), "[RYN]\r\nInitFile=A\r\n");
    disk.free();
    EXPECT_EQ(modIni::SaveOptions(ini, s), "");
    EXPECT_NE(readFile(path).find("InitFile=A"), std::string::npos);
}

TEST_F(OptionsFile, LinkedOnPurposeIsWrittenWhereItLies) {
    const std::string real = path + ".real";
    writeFile(real, "[RYN]\r\nInitFile=A\r\n");
    ::chmod(real.c_str(), 0644);
    std::filesystem::create_symlink(real, path);
    // SetInitFile writes to disk at once; no SaveOptions follows before the bytes are read.
    modIni::SetInitFile(ini, "B");
    // Unlike the dangling link above, a link whose target exists stays a link, and the target gets
    // both the new content and the narrower mode.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(readFile(real), "[RYN]\r\nInitFile=B\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    // TearDown removes only the link at path, so the target has to go here.
    std::filesystem::remove(real);
}

}  // namespace
