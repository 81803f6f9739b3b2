// The 3-D export window's logic without the window: Load Logs and a log that
// cannot be read at run time, coordinate tables refused line by line, Run
// without borings, the project dialogs cancelled or refused, and the options
// section restored with the boxes that always start empty.
#include "analysis/slab3d/slab3d_logic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/ini_file.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace {

// Section name under which the tests set and read the window's boxes; a control array is addressed
// by the same name plus an index, such as optDataType 0 to 2.
constexpr const char* kSection = "3Dslab";

// Members are built in declaration order, so prompter, settings, ini and set must stay above
// logic, which is constructed from them. The temporary folder comes first and is therefore
// destroyed last, after whatever was working in it.
struct Rig {
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    core::Settings settings;
    core::cInifile ini;
    slab3d::BoringSet set;
    slab3d::Slab3DLogic logic{prompter, settings, ini, set};
    Rig() {
        ini.setPath(dir.file("RYN.ini"));
        // A fixed time, so that nothing the logic dates depends on when the test runs.
        logic.clock = [] { return core::DateTime{2024, 3, 5, 14, 7, 9}; };
        // Three rows here and two in B2: the line count of 5 expected after a run is their sum.
        write("B1.lif.dat.txt", "0.5\t3\r\n1.0\t4\r\n1.5\t2\r\n");
        write("B2.lif.dat.txt", "0.5\t1\r\n1.0\t9\r\n");
    }
    // Binary mode keeps each \r\n as written on every platform. The temporary stream is closed at
    // the end of the statement, so the file is complete before the logic opens it.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir.file(name), std::ios::binary) << text;
    }
    // Picks the information messages out of everything the prompter recorded, in order. Records
    // pile up over a test, so a count taken late includes the earlier steps unless clear() came
    // between.
    std::vector<std::string> infos() const {
        std::vector<std::string> out;
        for (const auto& r : prompter.records())
            if (r.kind == core::ScriptedPrompter::Kind::Info) out.push_back(r.text);
        return out;
    }
    // The names are handed over in reverse, yet after loading index 0 is B1 and index 1 is B2; the
    // tests rely on that when they index the set's arrays. The function has to return void for
    // ASSERT_TRUE to compile in it.
    void loadBoth() {
        prompter.answerPaths({dir.file("B2.lif.dat.txt"), dir.file("B1.lif.dat.txt")});
        ASSERT_TRUE(logic.LoadLogs());
    }
};

TEST(Slab3DLogic, LoadLogsSortsTheNamesAndARunSkipsAndNamesALogThatDoesNotOpen) {
    Rig rig;
    rig.write("B0.lif.dat.txt", "0.5\t7\r\n");
    // The dialog's order is not the list's order.
    rig.prompter.answerPaths({rig.dir.file("B2.lif.dat.txt"), rig.dir.file("B0.lif.dat.txt"),
                              rig.dir.file("B1.lif.dat.txt")});
    ASSERT_TRUE(rig.logic.LoadLogs());
    EXPECT_EQ(rig.logic.list(), (std::vector<std::string>{"B0.lif.dat.txt", "B1.lif.dat.txt", "B2.lif.dat.txt"}));
    EXPECT_EQ(rig.set.gSlabBoringIDs, (std::vector<std::string>{"B0", "B1", "B2"}));
    // A load selects the first boring of the sorted list and fills its boxes, hence B0 below
    // although the dialog named B2 first.
    EXPECT_EQ(rig.logic.selected(), 0);
    EXPECT_EQ(rig.settings.text(kSection, "txtBoringID"), "B0");
    EXPECT_EQ(rig.settings.text(kSection, "txtPath"), rig.dir.path().string());
    const std::string out = rig.dir.file("3D LIF Output");
    EXPECT_EQ(rig.settings.text(kSection, "txtOutput_Path"), out);

    std::filesystem::remove(rig.dir.file("B0.lif.dat.txt"));  // gone before the run
    // Run asks for a name; this one answer becomes the stem of both the table and the project file
    // checked below.
    rig.prompter.answerText(std::string("site"));
    const auto r = rig.logic.Run();
    EXPECT_TRUE(r.completed);
    EXPECT_TRUE(r.projectWritten);
    EXPECT_EQ(r.rows, 5);  // B1 and B2 only
    EXPECT_EQ(rig.settings.text(kSection, "lblLineCount"), "5");
    const auto infos = rig.infos();
    ASSERT_EQ(infos.size(), 1u);
    // rfind with position 0 tests for a prefix: the message must begin with the heading and B0,
    // and whatever follows is left open.
    EXPECT_EQ(infos[0].rfind("Skipped files:\r\nB0.lif.dat.txt", 0), 0u) << infos[0];
    EXPECT_TRUE(std::filesystem::exists(out + "/site.csv"));
    EXPECT_TRUE(std::filesystem::exists(out + "/site.lif.evsprj.txt"));
    EXPECT_EQ(rig.logic.runName(), "site");
}

TEST(Slab3DLogic, LoadLogsCancelledKeepsTheSetAndTheDataTypeChoosesTheOutputFolder) {
    Rig rig;
    rig.loadBoth();
    // A marker on B2: a set that was rebuilt, even from the same files, would not hold 4.0.
    rig.set.gSlabStartDepth[1] = 4.0;
    // Cancel at the question, then at the dialog: the set stays; the column
    // kind follows the data type already when the dialog is cancelled.
    rig.prompter.answerBool(false);
    EXPECT_FALSE(rig.logic.LoadLogs());
    // Exactly one of the three options is "True". Index 2 stands for the unknown-column tables,
    // index 0 for LIF.
    for (int i = 0; i < 3; ++i) rig.settings.setText(kSection, "optDataType", i, i == 2 ? "True" : "False");
    EXPECT_FALSE(rig.logic.LoadLogs());
    EXPECT_TRUE(rig.set.gSlabUnkColumns);
    EXPECT_EQ(rig.set.count(), 2);
    EXPECT_EQ(rig.set.gSlabStartDepth[1], 4.0);
    EXPECT_EQ(rig.logic.list().size(), 2u);

    rig.write("U1.lif.NNLS.txt", "Depth\tA\r\n0.5\t3\r\n");
    rig.prompter.answerPaths({rig.dir.file("U1.lif.NNLS.txt")});
    ASSERT_TRUE(rig.logic.LoadLogs());
    EXPECT_EQ(rig.settings.text(kSection, "txtOutput_Path"), rig.dir.file("3D Unk Output"));
    for (int i = 0; i < 3; ++i) rig.settings.setText(kSection, "optDataType", i, i == 0 ? "True" : "False");
    // Going back to option 0 shows that the column flag and the output folder are set anew by a
    // load in both directions, not just switched on once.
    rig.loadBoth();
    EXPECT_FALSE(rig.set.gSlabUnkColumns);
    EXPECT_EQ(rig.settings.text(kSection, "txtOutput_Path"), rig.dir.file("3D LIF Output"));
}

// A name typed into the dialog may be of another kind: a raw log is named as no boring table and
// left out; with nothing left the set stays as it was.
TEST(Slab3DLogic, LoadLogsLeavesOutAFileThatIsNoBoringTable) {
    Rig rig;
    rig.write("B3.lif.raw.bin", "[INFO]\r\nSite=x\r\nDATA=Binary Appended\r\n");
    // An upper-case ending is accepted as a boring table too, and the list keeps the name's own
    // spelling.
    rig.write("B4.LIF.DAT.TXT", "0.5\t3\r\n");
    rig.prompter.answerPaths(
        {rig.dir.file("B3.lif.raw.bin"), rig.dir.file("B1.lif.dat.txt"), rig.dir.file("B4.LIF.DAT.TXT")});
    ASSERT_TRUE(rig.logic.LoadLogs());
    EXPECT_EQ(rig.logic.list(), (std::vector<std::string>{"B1.lif.dat.txt", "B4.LIF.DAT.TXT"}));
    EXPECT_EQ(rig.infos(),
              (std::vector<std::string>{"Not a boring table (*.lif.dat.txt), left out:\r\nB3.lif.raw.bin"}));

    // Starts the records afresh, so the single message counted below belongs to the second load.
    rig.prompter.clear();
    rig.prompter.answerPaths({rig.dir.file("B3.lif.raw.bin")});
    EXPECT_FALSE(rig.logic.LoadLogs());
    EXPECT_EQ(rig.infos().size(), 1u);
    EXPECT_EQ(rig.logic.list().size(), 2u);
    EXPECT_EQ(rig.set.count(), 2);
}

TEST(Slab3DLogic, ImportCoordinatesUpdatesMatchesAndNamesTheBoringsWithoutARow) {
    Rig rig;
    rig.loadBoth();
    // Selects B2, the boring the table will change; its boxes can then show whether the import
    // refreshes them.
    rig.logic.Select(1);
    // The ID is quoted and carries a raw log's ending, yet it has to match boring B2. B9 matches
    // no loaded boring and is passed over without failing the import.
    rig.write("coords.csv", "ID,E,N,Z,S\r\n\"B2.lif.raw.bin\",512345.25,4123456.5,101.5,2.5\r\nB9,1,2,3,4\r\n");
    rig.prompter.answerText(rig.dir.file("coords.csv"));
    ASSERT_TRUE(rig.logic.ImportCoordinates());
    EXPECT_EQ(rig.set.gSlabEasting[1], 512345.25);
    EXPECT_EQ(rig.set.gSlabNorthing[1], 4123456.5);
    EXPECT_EQ(rig.set.gSlabElevation[1], 101.5);
    EXPECT_EQ(rig.set.gSlabStartDepth[1], 2.5);
    EXPECT_EQ(rig.set.gSlabEasting[0], 0.0);
    EXPECT_EQ(rig.settings.text(kSection, "txtEasting"), "512345.25");  // the selected boring shown again
    EXPECT_EQ(rig.settings.text(kSection, "txtStartDepth_Boring"), "2.5");
    EXPECT_EQ(rig.prompter.lastMessage(), "Following logs had no import:\r\n\r\nB1");
}

TEST(Slab3DLogic, ACoordinateTableWithAShortOrGarbledLineIsRefusedNamingTheLine) {
    struct Case {
        const char* table;
        const char* message;
    };
    const Case cases[] = {
        // Elevation and start depth present by the second line; the third ends early.
        {"ID,E,N,Z,S\r\nB1,1,2,3,4\r\nB2,5,6,7\r\n", "Line 3 of the coordinate table ends before column 5"},
        {"ID,E,N\r\nB1,1,2\r\nB2,x5,6\r\n", "Line 3 of the coordinate table holds a value that is not a number"},
        {"ID\tE\tN\r\nB1\t1\t\r\n", "Line 2 of the coordinate table holds a value that is not a number"},
        {"B1,1,2\r\n", "The coordinate table needs at least two lines"},
    };
    for (const auto& c : cases) {
        // A new rig for each table, so the one message and the zero eastings cannot come from the
        // case before.
        Rig rig;
        rig.loadBoth();
        rig.write("coords.txt", c.table);
        rig.prompter.answerText(rig.dir.file("coords.txt"));
        EXPECT_FALSE(rig.logic.ImportCoordinates()) << c.table;
        const auto infos = rig.infos();
        ASSERT_EQ(infos.size(), 1u) << c.table;
        EXPECT_EQ(infos[0].rfind(c.message, 0), 0u) << infos[0];
        // In the first two tables B1's line is good and gives easting 1, but B2's is refused. B1
        // still reads 0.0, so a bad line later in the table also holds back the good ones before
        // it.
        EXPECT_EQ(rig.set.gSlabEasting, (std::vector<double>{0.0, 0.0})) << c.table;  // nothing imported
    }
}

TEST(Slab3DLogic, RunWithoutBoringsSaysSoAndLeavesNoProject) {
    Rig rig;
    const std::string out = rig.dir.file("out");
    rig.settings.setText(kSection, "txtOutput_Path", out);
    // A count left from an earlier run: Run must reset it to 0 even when it stops for want of
    // borings.
    rig.settings.setText(kSection, "lblLineCount", "12");
    const auto r = rig.logic.Run();
    EXPECT_FALSE(r.completed);
    EXPECT_FALSE(r.projectWritten);
    EXPECT_EQ(rig.settings.text(kSection, "lblLineCount"), "0");
    EXPECT_EQ(rig.prompter.lastMessage(),
              "No borings are loaded: load the boring files (Load Logs) or a project first.");
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(Slab3DLogic, ProjectDialogsCancelledChangeNothingAndACommaIsRefusedAtSave) {
    Rig rig;
    rig.loadBoth();
    const std::string project = rig.dir.file("p.lif.evsprj.txt");
    // No value is a cancelled dialog, an empty string one confirmed without a name. Both end the
    // save silently, without a message or a file.
    rig.prompter.answerText(std::nullopt);
    EXPECT_FALSE(rig.logic.ProjectSave());
    rig.prompter.answerText(std::string());
    EXPECT_FALSE(rig.logic.ProjectSave());
    EXPECT_TRUE(rig.infos().empty());
    for (const auto& entry : std::filesystem::directory_iterator(rig.dir.path()))
        EXPECT_EQ(entry.path().string().find(".lif.evsprj.txt"), std::string::npos) << entry.path();

    // The project file keeps its IDs as a comma-separated list, as the BoringIDs line further down
    // shows, so "B1,north" would read back as two borings.
    rig.set.gSlabBoringIDs[0] = "B1,north";
    rig.prompter.answerText(project);
    EXPECT_FALSE(rig.logic.ProjectSave());
    EXPECT_EQ(rig.infos().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(project));

    rig.set.gSlabBoringIDs[0] = "B1";
    rig.set.gSlabStartDepth[0] = 1.234;
    rig.prompter.answerText(project);
    ASSERT_TRUE(rig.logic.ProjectSave());
    // Cancelled and refused loads leave the set as it is.
    rig.set.gSlabStartDepth[0] = 9.0;
    rig.prompter.answerText(std::nullopt);
    EXPECT_FALSE(rig.logic.ProjectLoad());
    // The lists disagree: Files holds a folder and two logs, BoringIDs a single ID.
    rig.write("bad.lif.evsprj.txt", "[DATA]\r\nFiles=/x,a.lif.dat.txt,b.lif.dat.txt\r\nBoringIDs=a\r\n");
    rig.prompter.answerText(rig.dir.file("bad.lif.evsprj.txt"));
    EXPECT_FALSE(rig.logic.ProjectLoad());
    // One message from the refused save and one from the refused load; the cancelled load adds
    // none.
    EXPECT_EQ(rig.infos().size(), 2u);
    EXPECT_EQ(rig.set.count(), 2);
    EXPECT_EQ(rig.set.gSlabStartDepth[0], 9.0);
    rig.prompter.answerText(project);
    ASSERT_TRUE(rig.logic.ProjectLoad());
    EXPECT_DOUBLE_EQ(rig.set.gSlabStartDepth[0], 1.23);  // two decimals in the file
    EXPECT_EQ(rig.settings.text(kSection, "txtStartDepth_Boring"), "1.23");
}

TEST(Slab3DLogic, OpeningRestoresTheSectionButTheBoxesThatAlwaysStartEmpty) {
    Rig rig;
    rig.loadBoth();
    rig.set.gSlabStartDepth[0] = 2.5;
    // The window as it was closed: boring boxes filled, scripts typed, a run counted.
    const std::pair<const char*, const char*> stored[] = {
        {"txtBoringID", "B7"}, {"txtEasting", "11"}, {"txtNorthing", "12"}, {"txtElevation_Boring", "13"},
        {"txtStartDepth_Boring", "0"}, {"txtPath", "/old"}, {"txtOutput_Path", "/old/out"}, {"lblLineCount", "77"},
        {"chkSaveProject", "1"}, {"chkFilename", "0"}, {"txtStartDepth_Site", "1.25"}, {"txtDensity_Min", "0.5"},
        {"chkAverage", "1"}, {"chkImportHeader", "0"}, {"txtScript_Start", "6"}, {"txtOutput_Filename", "run_"},
        {"chkTimeSeries", "1"},
    };
    for (const auto& [name, value] : stored) rig.settings.setText(kSection, name, value);
    rig.settings.setText(kSection, "txtScript", 0, "head");
    rig.settings.setText(kSection, "txtScript", 1, "body");
    rig.settings.setText(kSection, "optDataType", 0, "False");
    rig.settings.setText(kSection, "optDataType", 2, "True");
    rig.settings.setText(kSection, "chkOutput", 0, "0");
    rig.settings.setText(kSection, "txtImportCol", 3, "0");
    rig.logic.Save3DSlabSettings();
    // Cleared after the save, so the 1.25 expected later can have come only from loading the
    // section.
    rig.set.gSlabSiteStartDepth = 0.0;

    // Reopening is played by a second logic with empty settings on the same options file and the
    // same boring set: box values can arrive only through the file, while the borings live on in
    // the set.
    core::Settings fresh;
    slab3d::Slab3DLogic opened(rig.prompter, fresh, rig.ini, rig.set);
    opened.Load3DSlabSettings();
    const std::pair<const char*, const char*> overridden[] = {
        {"txtBoringID", ""}, {"txtEasting", ""}, {"txtNorthing", ""}, {"txtElevation_Boring", ""},
        {"txtStartDepth_Boring", ""}, {"txtPath", ""}, {"txtOutput_Path", ""}, {"lblLineCount", "0"},
        {"chkSaveProject", "0"}, {"chkFilename", "1"},
    };
    for (const auto& [name, value] : overridden) EXPECT_EQ(fresh.text(kSection, name), value) << name;
    EXPECT_EQ(fresh.text(kSection, "txtScript", 0), "");
    EXPECT_EQ(fresh.text(kSection, "txtScript", 1), "");
    EXPECT_EQ(fresh.text(kSection, "optDataType", 0), "True");
    EXPECT_EQ(fresh.text(kSection, "optDataType", 2), "False");
    EXPECT_EQ(fresh.text(kSection, "chkOutput", 0), "1");
    const std::pair<const char*, const char*> kept[] = {
        {"txtStartDepth_Site", "1.25"}, {"txtDensity_Min", "0.5"}, {"chkAverage", "1"}, {"chkImportHeader", "0"},
        {"txtScript_Start", "6"}, {"txtOutput_Filename", "run_"}, {"chkTimeSeries", "1"},
    };
    for (const auto& [name, value] : kept) EXPECT_EQ(fresh.text(kSection, name), value) << name;
    EXPECT_EQ(fresh.text(kSection, "txtImportCol", 3), "0");
    // Loading also carries the site start depth from its box into the set, as a number.
    EXPECT_EQ(rig.set.gSlabSiteStartDepth, 1.25);
    EXPECT_EQ(rig.set.gSlabStartDepth[0], 2.5);  // emptying the boring box is not typing
    // The set still holds two borings, but a new opening neither lists nor selects them; hence the
    // typed depth below has no boring to go to.
    EXPECT_TRUE(opened.list().empty());
    EXPECT_EQ(opened.selected(), -1);
    opened.StartDepthBoringTyped("3");  // no boring selected: ignored
    EXPECT_EQ(rig.set.gSlabStartDepth, (std::vector<double>{2.5, 0.0}));
}

// Settings the options file's disk cannot take are told with the file and the reason at the close.
TEST(Slab3DLogic, SettingsTheDiskCannotTakeAreToldAtTheClose) {
    Rig rig;
    // A disk of 1 MiB (1 shifted left by 20, 1,048,576 bytes) that the test can fill. The options
    // path is moved onto it after the logic was built, and the save follows the new path.
    disktest::SmallDisk disk(rig.dir.file("stick"), std::size_t{1} << 20);
    rig.ini.setPath(disk.file("RYN.ini"));
    rig.settings.setText(kSection, "txtOutput_Filename", "run_");
    // The disk must be full before the save, so that writing the options file is what fails.
    disk.fill();
    rig.logic.Save3DSlabSettings();
    disk.free();
    ASSERT_EQ(rig.infos().size(), 1u);
    EXPECT_EQ(rig.infos()[0], "The 3-D export settings could not be saved:\r\n" + disk.file("RYN.ini") + "\r\n(" +
                                  disk.reason() + ").\r\nThe window opens with its earlier settings next time.");
}

}  // namespace
