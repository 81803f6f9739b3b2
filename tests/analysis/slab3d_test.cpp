// 3-D export: golden CSVs of three borings over a matrix of options, the
// processing steps, the refusals, the time series and its script, the
// coordinate import and the project file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/slab3d/slab3d.h"
#include "analysis/slab3d/slab_project.h"
#include "core/ini_file.h"
#include "core/scripted_prompter.h"
#include "support/scoped_locale.h"
#include "support/temp_dir.h"

namespace {

// Binary mode keeps the "\r\n" line ends as they stand in the file, so a comparison with a golden
// text also checks them. A file that cannot be opened gives an empty string, so the comparison
// fails instead of throwing.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// The temporary stream is closed at the end of the statement, so the text is on disk before the
// next line runs. Parent folders are not made here: a path under "logs/" needs the folder that the
// Site constructor creates.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A fixed clock for the exports. It shows up as "3/15/2026 2:32:05 PM" in the CSV header and as
// "260315_1432" in the names of a time series, so changing it breaks the expected texts of both.
const core::DateTime kNow{2026, 3, 15, 14, 32, 5};

// Three borings: B1 from depth 0, B3 with nothing below its start depth of 1.
struct Site {
    testsupport::TempDir dir;
    slab3d::BoringSet set;
    slab3d::SlabOptions options;
    core::ScriptedPrompter prompter;

    Site() {
        std::filesystem::create_directories(dir.path() / "logs");
        // The empty line between 0.1 and 0.2 is deliberate: the golden rows hold all four depths,
        // so a reader that stopped at it would lose 0.2 and 0.3.
        writeFile(dir.file("logs/B1.lif.dat.txt"), "0.0\t1.0\r\n0.1\t5.0\r\n\r\n0.2\t20.0\r\n0.3\t2.0\r\n");
        writeFile(dir.file("logs/B2.lif.dat.txt"), "0.3\t3.0\r\n0.4\t4.0\r\n0.5\t6.0\r\n");
        writeFile(dir.file("logs/B3.lif.dat.txt"), "0.1\t9.0\r\n");
        // The names are given out of order on purpose. The coordinate lists below are matched to
        // the borings by index, so they must be written in the sorted order and not in the order
        // of this call.
        set.load(dir.file("logs"), {"B3.lif.dat.txt", "B1.lif.dat.txt", "B2.lif.dat.txt"});
        // After sorting: B1, B2, B3.
        set.gSlabEasting = {10.0, 50.0, 50.0};
        // B2 and B3 share the easting 50, so only the northing (300 against 100) can decide which
        // of them comes first in an export. That puts B3 ahead of B2.
        set.gSlabNorthing = {200.0, 300.0, 100.0};
        set.gSlabElevation = {10.5, 12.25, 0.0};
        set.gSlabStartDepth = {0.0, 0.0, 1.0};
        // Without the prompt the export takes its fixed name, 3Dslab.csv, and needs no scripted
        // answer.
        options.filenamePrompt = false;
        options.outputPath = dir.file("out");
    }
    // Runs the export with the arguments most tests share. The interval matters once average is
    // true; the options are read from the member, so a test changes them before the call.
    slab3d::SlabResult run(bool average = false, double interval = 0.2) {
        return slab3d::ExportSlabCSV(set, options, "", options.outputPath, false, 10, 1, false, average, interval,
                                     prompter, kNow);
    }
    // The full text expected before the data rows. The row count is part of it, so a wrong count
    // fails the golden comparison even when the rows themselves are right.
    std::string header(int rows) const {
        return "# Database Generated CSV File (3/15/2026 2:32:05 PM)\r\nX_Coord Y_Coord Depth @@Signal_(%RE)\r\n"
               "Depth ft\r\n" +
               std::to_string(rows) + ",1 %RE\r\n# DB Columns [logs]: X_Coord Y_Coord Depth Signal_(%RE) Boring_ID Top\r\n";
    }
};

}  // namespace

// Each case changes the options of a fresh site and compares the whole file. In the default case
// B1's end signals 1.0 and 2.0 become 0, as do B2's 3.0 and 6.0, which leaves 4 + 3 = 7 rows. A
// boring's first depth is written 0.001 deeper: 0.0 as 0.001 and 0.3 as 0.301.
TEST(Slab3D, GoldenCsvOverAnOptionMatrix) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; whatever a case
        // needs must come in through the options.
        void (*set)(slab3d::SlabOptions&);
        bool average;
        int rows;
        std::string body;
    };
    const std::vector<Case> cases{
        {"first and last zero (default)", [](slab3d::SlabOptions&) {}, false, 7,
         "10,200,0.001,0.000,\"B1\",10.5\r\n10,200,0.100,5.000,\"B1\",10.5\r\n10,200,0.200,20.000,\"B1\",10.5\r\n"
         "10,200,0.300,0.000,\"B1\",10.5\r\n50,300,0.301,0.000,\"B2\",12.25\r\n50,300,0.400,4.000,\"B2\",12.25\r\n"
         "50,300,0.500,0.000,\"B2\",12.25\r\n"},
        {"depth range and extension rows outside it",
         [](slab3d::SlabOptions& o) {
             // The range 0.15 to 0.35 keeps 0.2 and 0.3 of B1 and only 0.3 of B2. The zero rows at
             // 0.5 and 1.0 lie beyond the range and must still be there, so the range may limit
             // the measured rows but not the extension: (2 + 2) + (1 + 2) = 7 rows.
             o.reZero = false;
             o.depthRangeOn = true;
             o.depthRange[0] = "0.15";
             o.depthRange[1] = "0.35";
             o.extendOn = true;
             o.extendDepth = "1";
             o.densityMin = "0.25";
         },
         false, 7,
         "10,200,0.200,20.000,\"B1\",10.5\r\n10,200,0.300,2.000,\"B1\",10.5\r\n10,200,0.500,0.000,\"B1\",10.5\r\n"
         "10,200,1.000,0.000,\"B1\",10.5\r\n50,300,0.301,3.000,\"B2\",12.25\r\n50,300,0.500,0.000,\"B2\",12.25\r\n"
         "50,300,1.000,0.000,\"B2\",12.25\r\n"},
        {"two levels, post cap, first and last zero",
         [](slab3d::SlabOptions& o) {
             // Between the zeroed ends, signals 5 and 20 go to the high level and 4 goes to 0.
             // Neither 5 nor 20 reaches the cap of 50, yet both are written as 50.000, so the
             // value comes from the level and not from the measured signal.
             o.binaryOn = true;
             o.capOn = true;
             o.capPost = true;
             o.cap = "50";
         },
         false, 7,
         "10,200,0.001,0.000,\"B1\",10.5\r\n10,200,0.100,50.000,\"B1\",10.5\r\n10,200,0.200,50.000,\"B1\",10.5\r\n"
         "10,200,0.300,0.000,\"B1\",10.5\r\n50,300,0.301,0.000,\"B2\",12.25\r\n50,300,0.400,0.000,\"B2\",12.25\r\n"
         "50,300,0.500,0.000,\"B2\",12.25\r\n"},
        {"pre cap", [](slab3d::SlabOptions& o) {
             // Zeroing is off so that the end values show the cap too: 5, 20 and 6 come down to
             // 4.5, while 1, 2, 3 and 4 lie below it and stay as measured.
             o.reZero = false;
             o.capOn = true;
             o.cap = "4.5";
         },
         false, 7,
         "10,200,0.001,1.000,\"B1\",10.5\r\n10,200,0.100,4.500,\"B1\",10.5\r\n10,200,0.200,4.500,\"B1\",10.5\r\n"
         "10,200,0.300,2.000,\"B1\",10.5\r\n50,300,0.301,3.000,\"B2\",12.25\r\n50,300,0.400,4.000,\"B2\",12.25\r\n"
         "50,300,0.500,4.500,\"B2\",12.25\r\n"},
        {"interval averages: 0.1 falls in the second bin", [](slab3d::SlabOptions& o) { o.reZero = false; }, true, 6,
         // B2 starts past its first bin, which carries 0; the open last bin is not closed.
         "10,200,0.001,1.000,\"B1\",10.5\r\n10,200,0.200,12.500,\"B1\",10.5\r\n10,200,0.400,2.000,\"B1\",10.5\r\n"
         "50,300,0.000,0.000,\"B2\",12.25\r\n50,300,0.200,3.000,\"B2\",12.25\r\n50,300,0.400,4.000,\"B2\",12.25\r\n"},
    };
    for (const auto& c : cases) {
        Site site;
        c.set(site.options);
        // Only the last case averages, with run()'s interval of 0.2. B1's 5.0 at depth 0.1 and
        // 20.0 at 0.2 share a bin, hence (5 + 20) / 2 = 12.500 in the row for 0.200.
        const auto r = site.run(c.average);
        ASSERT_TRUE(r.written) << c.what;
        EXPECT_EQ(r.rows, c.rows) << c.what;
        EXPECT_EQ(r.finalPath, site.dir.file("out/3Dslab.csv"));
        EXPECT_EQ(readAll(r.finalPath), site.header(c.rows) + c.body) << c.what;
        // The ".temp" file must be gone once the export has succeeded, leaving just the finished
        // CSV.
        EXPECT_FALSE(std::filesystem::exists(site.dir.file("out/3Dslab.csv.temp"))) << c.what;
        EXPECT_EQ(r.skipped, std::vector<std::string>{"B3.lif.dat.txt"}) << c.what;
        // A skipped boring does not stop the export: the file is written from the others, and the
        // skipped name is both returned and shown to the user.
        EXPECT_EQ(site.prompter.lastMessage(), "Skipped files:\r\nB3.lif.dat.txt\r\n") << c.what;
    }
}

TEST(Slab3D, NameAndRefusals) {
    {   // The name asked for: prefix + answer; an empty answer touches nothing and names the run "X".
        Site site;
        site.options.filenamePrompt = true;
        site.options.outputFilename = "p_";
        site.prompter.answerText(std::string("north"));
        const auto r = slab3d::ExportSlabCSV(site.set, site.options, "p_", site.options.outputPath, false, 10, 1, false,
                                             false, 0, site.prompter, kNow);
        EXPECT_EQ(r.finalPath, site.dir.file("out/p_north.csv"));
        EXPECT_EQ(site.set.gSlabRunName, "p_north");
        // The second run uses the same set, so the name "p_north" left by the first must be
        // replaced by "X" and not kept.
        site.prompter.answerText(std::string());
        const auto none = slab3d::ExportSlabCSV(site.set, site.options, "q_", site.options.outputPath, false, 10, 1,
                                                false, false, 0, site.prompter, kNow);
        EXPECT_FALSE(none.written);
        EXPECT_EQ(site.set.gSlabRunName, "X");
    }
    struct Case {
        const char* what;
        // The setup gets the whole site, since the refusals come from the set, the options and the
        // disk alike.
        void (*setup)(Site&);
        const char* message;
    };
    const std::vector<Case> cases{
        {"no boring", [](Site& s) { s.set = slab3d::BoringSet{}; }, "No borings are loaded"},
        {"extension step 0",
         [](Site& s) {
             // The extension adds rows down to a given depth, and a spacing of 0 would never get
             // there, so the export has to refuse it before writing.
             s.options.extendOn = true;
             s.options.densityMin = "0";
         },
         "minimum spacing above 0"},
        {"output folder cannot be made", [](Site& s) {
             // A plain file stands where the parent folder would have to be, so creating
             // "blocker/out" fails whatever rights the test runs with.
             writeFile(s.dir.file("blocker"), "x");
             s.options.outputPath = s.dir.file("blocker/out");
         },
         "output folder cannot be created"},
    };
    for (const auto& c : cases) {
        Site site;
        c.setup(site);
        const auto r = site.run();
        EXPECT_FALSE(r.written) << c.what;
        EXPECT_NE(site.prompter.lastMessage().find(c.message), std::string::npos) << c.what << ": " << site.prompter.lastMessage();
        EXPECT_FALSE(std::filesystem::exists(site.dir.file("out/3Dslab.csv"))) << c.what;
    }
    // A missing file and a row without the signal field: skipped and named.
    Site site;
    site.options.dataType = 2;
    // Columns are counted from 1, so "3" is the field under B. The second row of B2 ends after two
    // fields and therefore has no signal.
    site.options.mipCol = "3";
    site.set.gSlabUnkColumns = true;
    writeFile(site.dir.file("logs/B1.lif.dat.txt"), "Depth\tA\tB\r\n0.0\t1\t2\r\n0.5\t1\t3\r\n");
    writeFile(site.dir.file("logs/B2.lif.dat.txt"), "Depth\tA\tB\r\n0.0\t1\t2\r\n0.5\t1\r\n");
    // The file is removed after the set was loaded, so the set still lists B3 and the export
    // itself has to notice that it is missing.
    std::filesystem::remove(site.dir.file("logs/B3.lif.dat.txt"));
    // With its usual start depth of 1, B3 would be skipped anyway; 0 makes the missing file the
    // only reason.
    site.set.gSlabStartDepth[2] = 0.0;
    const auto r = site.run();
    ASSERT_TRUE(r.written);
    // Both rows are B1's. The good first row of B2 is not written either: one bad row drops the
    // boring as a whole.
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.skipped, (std::vector<std::string>{"B3.lif.dat.txt", "B2.lif.dat.txt"}));  // easting, then northing
    EXPECT_NE(readAll(r.finalPath).find("@@Signal_(Sig)"), std::string::npos);
}

TEST(Slab3D, DensityFilterKeepsHighSignalAndThinsTheRest) {
    // Depths 0 to 10 in steps of 0.5, with a single high signal at depth 5. Halves are exact in
    // binary, so the depths can be compared with == below.
    slab3d::Columns cols;
    for (int i = 0; i <= 20; ++i) {
        cols.depth.push_back(0.5 * i);
        cols.signal.push_back(i == 10 ? 50.0 : 1.0);
    }
    slab3d::SlabOptions o;
    o.densityPad = "1";
    double start = 0.0;
    // The columns are thinned in place. Around the signal of 50, above the limit of 10, every
    // depth within the pad of 1 stays: 4, 4.5, 5, 5.5, 6. Elsewhere the spacing of 2 leaves 0, 2,
    // 8 and 10.
    slab3d::DensityFilter(cols, 10.0, 2.0, start, o);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(cols.depth, (std::vector<double>{0, 2, 4, 4.5, 5, 5.5, 6, 8, 10}));
    o.densitySetZero = true;
    slab3d::Columns one{{1.0}, {5.0}};
    slab3d::DensityFilter(one, 10.0, 2.0, start, o);
    // The start argument doubles as the failure report: it comes back as -1 on failure and
    // unchanged on success, so a caller must check it after the call.
    EXPECT_EQ(start, -1.0);  // a single point fails and the boring is skipped
}

TEST(Slab3D, TimeSeriesInRecordingOrderWithItsScript) {
    Site site;
    site.set.gSlabStartDepth[2] = 0.0;  // B3 has a row now
    site.set.gSlabEasting[0] = 1234567.125;
    // The start times run against the alphabetical order, B2 at 9:00, B3 at 10:00 and B1 at 11:00,
    // so the series cannot pass by keeping the set's own order.
    writeFile(site.dir.file("logs/B1.lif.raw.bin"), "[INFO]\r\nTime_Start=2024-03-15 11:00:00\r\n");
    writeFile(site.dir.file("logs/B2.lif.raw.bin"), "[INFO]\r\nTime_Start=2024-03-15 09:00:00\r\n");
    writeFile(site.dir.file("logs/B3.lif.raw.bin"), "[INFO]\r\nTime_Start=2024-03-15 10:00:00\r\n");
    site.options.timeScript = true;
    // The middle text is repeated for each CSV and the last one is written once at the end. A
    // start of "2" leaves the first CSV out of the script, though the file itself is still
    // exported.
    site.options.script[1] = "read @F\r\nplot";
    site.options.script[2] = "end";
    site.options.scriptStart = "2";
    site.options.outputPath = site.dir.file("out");
    std::filesystem::create_directories(site.options.outputPath);
    const auto r = slab3d::ExportTimeSeries(site.set, site.options, site.prompter, kNow);
    ASSERT_TRUE(r.done);
    ASSERT_EQ(r.csvPaths.size(), 3u);
    EXPECT_EQ(r.csvPaths[0], site.dir.file("out/260315_1432_000.csv"));
    // The set itself is left in recording order, and its other lists must move along with the IDs:
    // B1's easting is now at index 2.
    EXPECT_EQ(site.set.gSlabBoringIDs, (std::vector<std::string>{"B2", "B3", "B1"}));
    EXPECT_EQ(site.set.gSlabEasting[2], 1234567.125);  // doubles stay doubles
    // The first file holds only the boring recorded first, B2, with its three rows.
    EXPECT_NE(readAll(r.csvPaths[0]).find("\r\n3,1 %RE\r\n"), std::string::npos);
    EXPECT_NE(readAll(r.csvPaths[2]).find("1234567.125,200,"), std::string::npos);
    EXPECT_EQ(site.set.gSlabRunName, "260315_1432_002");
    EXPECT_EQ(readAll(site.dir.file("out/260315_1432_script.v")),
              "read \"" + r.csvPaths[1] + "\";\r\nplot\r\nread \"" + r.csvPaths[2] + "\";\r\nplot\r\nend\r\n");

    // A boring without a readable start time stops the series, set unchanged.
    Site bad;
    writeFile(bad.dir.file("logs/B1.lif.raw.bin"), "[INFO]\r\nTime_Start=2024-03-15 11:00:00\r\n");
    writeFile(bad.dir.file("logs/B2.lif.raw.bin"), "[INFO]\r\nTime_Start=soon\r\n");
    const auto before = bad.set.gSlabFiles;
    EXPECT_FALSE(slab3d::ExportTimeSeries(bad.set, bad.options, bad.prompter, kNow).done);
    // B3 has no raw file here either, but B2 is the one named: the check goes through the borings
    // in order and reports the first that fails.
    EXPECT_NE(bad.prompter.lastMessage().find("B2.lif.raw.bin is missing or has no readable Time_Start"), std::string::npos);
    EXPECT_EQ(bad.set.gSlabFiles, before);
}

TEST(Slab3D, SeriesNamesAndScriptTexts) {
    // The name is date, time and a three-digit index counted from 0; a last argument of 1 adds
    // "ec".
    EXPECT_EQ(slab3d::SeriesName({2024, 3, 15, 14, 32, 0}, 0, 1), "240315_1432_000ec");
    EXPECT_EQ(slab3d::SeriesName({2024, 3, 15, 9, 5, 0}, 12, 0), "240315_0905_012");
    const std::vector<std::string> paths{"C:\\a\\1.csv", "C:\\a\\2.csv", "C:\\a\\3.csv"};
    slab3d::SlabOptions o;
    // Two markers in one line show that only the first is replaced, by the quoted path and a
    // semicolon. Backslashes in the path are doubled in the script.
    o.script[1] = "f @F x @F";
    struct Case {
        const char* start;
        std::string text;
    };
    for (const auto& c : std::vector<Case>{
             {"1", "f \"C:\\\\a\\\\1.csv\"; x @F\r\nf \"C:\\\\a\\\\2.csv\"; x @F\r\nf \"C:\\\\a\\\\3.csv\"; x @F\r\n"},
             {"9", "f \"C:\\\\a\\\\3.csv\"; x @F\r\n"},
             {"0", "f \"C:\\\\a\\\\1.csv\"; x @F\r\nf \"C:\\\\a\\\\2.csv\"; x @F\r\nf \"C:\\\\a\\\\3.csv\"; x @F\r\n"},
             {"-3", "f \"C:\\\\a\\\\1.csv\"; x @F\r\nf \"C:\\\\a\\\\2.csv\"; x @F\r\nf \"C:\\\\a\\\\3.csv\"; x @F\r\n"},
         }) {
        // The start counts from 1 and is brought into range: "9" becomes 3, the last path, while
        // "0" and "-3" become 1 and give all three.
        o.scriptStart = c.start;
        EXPECT_EQ(slab3d::ScriptText(paths, o), c.text) << c.start;
    }
    o.script[0] = "head";
    o.script[1] = "no marker";
    // Starting at the last path leaves one repetition, so the text without a marker appears once,
    // unchanged, after the head.
    o.scriptStart = "3";
    EXPECT_EQ(slab3d::ScriptText(paths, o), "head\r\nno marker\r\n");
}

TEST(Slab3D, CoordinateImport) {
    Site site;
    // B1 is found although its ID is quoted and carries the log's file ending. The row for B3 is
    // valid but follows an empty line, which ends the table, so B3 is reported as missing.
    writeFile(site.dir.file("coords.csv"),
              "ID,E,N,Z,Clear\r\n\"B1.lif.raw.bin\",1000.5,2000.25,33.5,1.5\r\nB2,1001,2001,34,0\r\n\r\nB3,1,1,1,1\r\n");
    std::vector<std::string> missing;
    std::string error;
    ASSERT_TRUE(slab3d::ImportBoringInfo(site.set, site.dir.file("coords.csv"), {}, missing, error)) << error;
    EXPECT_EQ(site.set.gSlabEasting[0], 1000.5);
    EXPECT_EQ(site.set.gSlabNorthing[0], 2000.25);
    EXPECT_EQ(site.set.gSlabElevation[0], 33.5);
    EXPECT_EQ(site.set.gSlabStartDepth[0], 1.5);
    EXPECT_EQ(site.set.gSlabEasting[1], 1001.0);
    EXPECT_EQ(missing, std::vector<std::string>{"B3"});  // after the empty line

    // Bad tables are refused with nothing changed.
    const auto before = site.set.gSlabEasting;
    // One table has a header but no rows, one has a word for the easting, and the tab-separated
    // one is read with a column number of 5, which none of its lines reaches.
    for (const std::string& table : std::vector<std::string>{"ID,E,N\r\n", "ID,E,N\r\nB1,east,2\r\n", "ID\tE\r\nB1\t1\t2\r\n"}) {
        writeFile(site.dir.file("bad.csv"), table);
        slab3d::ImportColumns cols;
        cols.col[1] = "5";
        EXPECT_FALSE(slab3d::ImportBoringInfo(site.set, site.dir.file("bad.csv"), table.find('\t') != std::string::npos ? cols : slab3d::ImportColumns{}, missing, error)) << table;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(site.set.gSlabEasting, before);
    }
}

TEST(Slab3DProject, RoundTripAndMissingKeyDefaults) {
    Site site;
    // More decimals than the project file keeps: coordinates are saved with five and start depths
    // with two, so 1234567.123456 comes back as 1234567.12346 and 1.234 as 1.23.
    site.set.gSlabEasting = {1234567.123456, 2.5, -3.0};
    site.set.gSlabStartDepth = {1.234, 0.0, 2.5};
    site.set.gSlabSiteStartDepth = 1.5;
    site.options.capOn = true;
    site.options.capPost = true;
    site.options.dataType = 1;
    site.options.densityPad = "4";
    const std::string path = site.dir.file("run.lif.evsprj.txt");
    std::string error;
    ASSERT_TRUE(slab3d::Save3DSlabProject(path, site.set, site.options, error)) << error;
    ASSERT_TRUE(slab3d::Save3DSlabProject(path, site.set, site.options, error)) << error;  // one copy of each key
    const std::string text = readAll(path);
    // The first and last places found are the same, so the second save replaced the key instead of
    // adding another copy.
    EXPECT_EQ(text.find("Easting=1234567.12346,2.50000,-3.00000\r\n"), text.rfind("Easting="));
    EXPECT_NE(text.find("StartDepth_Boring=1.23,0.00,2.50\r\n"), std::string::npos);

    slab3d::BoringSet set;
    slab3d::SlabOptions o;
    slab3d::ProjectTexts t;
    ASSERT_TRUE(slab3d::Load3DSlabProject(path, set, o, t, error)) << error;
    EXPECT_EQ(set.gSlabFiles, site.set.gSlabFiles);
    EXPECT_EQ(set.gSlabEasting, (std::vector<double>{1234567.12346, 2.5, -3.0}));
    EXPECT_EQ(set.gSlabStartDepth, (std::vector<double>{1.23, 0.0, 2.5}));
    EXPECT_EQ(set.gSlabSiteStartDepth, 1.5);
    EXPECT_EQ(t.startDepthSite, "1.5");
    EXPECT_TRUE(o.capOn);
    EXPECT_TRUE(o.capPost);
    EXPECT_EQ(o.dataType, 1);
    EXPECT_EQ(o.densityPad, "4");

    // Keys missing: Elevation_Site written as 0; extension and despike off; extension depth kept.
    core::cInifile ini;
    ini.setPath(path);
    ini.setSection("OPTIONS");
    for (const char* key : {"Elevation_Site", "chkExtendDepth", "txtExtendDepth", "chkSpikeFilter"}) {
        ini.setKey(key);
        ini.DeleteKey();
    }
    // These values differ from what a missing key should give, so the checks can tell a value that
    // was reset from one that was left alone.
    o.extendOn = true;
    o.spikeFilter = true;
    o.extendDepth = "77";
    ASSERT_TRUE(slab3d::Load3DSlabProject(path, set, o, t, error)) << error;
    EXPECT_FALSE(o.extendOn);
    EXPECT_FALSE(o.spikeFilter);
    EXPECT_EQ(o.extendDepth, "77");
    EXPECT_EQ(t.elevationSite, "0");
    // Loading writes to the project file as well: the default for the missing key is stored there,
    // not just returned.
    EXPECT_NE(readAll(path).find("Elevation_Site=0"), std::string::npos);
}

// Key names are read in any letter case, also under a Turkish locale, where "I" is not "i".
TEST(Slab3DProject, KeysInAnotherLetterCase) {
    Site site;
    site.options.densityPad = "4";
    const std::string path = site.dir.file("run.lif.evsprj.txt");
    std::string error;
    ASSERT_TRUE(slab3d::Save3DSlabProject(path, site.set, site.options, error)) << error;
    std::string text = readAll(path);
    const auto at = text.find("Density_Pad=");
    ASSERT_NE(at, std::string::npos);
    // Both spellings are 12 characters long, so the replacement leaves the rest of the file as it
    // was. The "i" in the name is the letter whose case rule differs in Turkish.
    text.replace(at, 12, "DENSITY_PAD=");
    writeFile(path, text);

    // Set only after the save, so that the load alone runs under the Turkish case rules.
    testsupport::ScopedCaseLocale ctype(testsupport::kTurkish);
    ASSERT_TRUE(ctype.active());
    slab3d::BoringSet set;
    slab3d::SlabOptions o;
    slab3d::ProjectTexts t;
    ASSERT_TRUE(slab3d::Load3DSlabProject(path, set, o, t, error)) << error;
    EXPECT_EQ(o.densityPad, "4");
}

TEST(Slab3DProject, RefusedSetsAndFiles) {
    Site site;
    std::string error;
    // Lists are stored with commas between the entries, so this ID would read back as two and no
    // longer match the number of borings. The save must refuse it before creating a file.
    site.set.gSlabBoringIDs[1] = "B,2";
    EXPECT_FALSE(slab3d::Save3DSlabProject(site.dir.file("a.lif.evsprj.txt"), site.set, site.options, error));
    EXPECT_NE(error.find("\"B,2\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(site.dir.file("a.lif.evsprj.txt")));

    site.set.gSlabBoringIDs[1] = "B2";
    const std::string path = site.dir.file("b.lif.evsprj.txt");
    ASSERT_TRUE(slab3d::Save3DSlabProject(path, site.set, site.options, error));
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Lists of two and four entries for three borings, a word among numbers, two switches with
    // unreadable values, and a missing key. Unlike Elevation_Site, StartDepth_Site gets no default
    // when absent.
    for (const auto& c : std::vector<Case>{{"DATA", "Easting", "1,2"},
                                           {"DATA", "BoringIDs", "a,b,c,d"},
                                           {"DATA", "Northing", "1,x,3"},
                                           {"OPTIONS", "chkBinary", "yes"},
                                           {"OPTIONS", "optCap1", "maybe"},
                                           {"OPTIONS", "StartDepth_Site", ""}}) {
        // Saved afresh in each round, so the file has exactly one broken key and the refusal
        // cannot come from an earlier case.
        ASSERT_TRUE(slab3d::Save3DSlabProject(path, site.set, site.options, error));
        core::cInifile ini;
        ini.setPath(path);
        ini.setSection(c.section);
        ini.setKey(c.key);
        // An empty value in the table stands for a key that is absent, not for one present with no
        // text.
        if (*c.value == 0) ini.DeleteKey();
        else ini.setValue(c.value);
        slab3d::BoringSet set;
        // Marker values that are not in the file. The load must check everything before it assigns
        // anything, or a late error such as one in OPTIONS would leave the set already overwritten
        // from DATA.
        set.gSlabFiles = {"/keep"};
        slab3d::SlabOptions o;
        o.binaryOn = true;
        slab3d::ProjectTexts t;
        EXPECT_FALSE(slab3d::Load3DSlabProject(path, set, o, t, error)) << c.key;
        EXPECT_NE(error.find("Nothing was changed"), std::string::npos);
        EXPECT_EQ(set.gSlabFiles, std::vector<std::string>{"/keep"}) << c.key;
        EXPECT_TRUE(o.binaryOn) << c.key;
    }
}
