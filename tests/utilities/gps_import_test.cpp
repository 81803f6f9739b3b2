/*
 * Checks the path a GPS table takes from a text file into the logs. Column numbers typed as text
 * become indexes, GPS_LoadTable fills parallel lists of names, latitudes, longitudes and
 * elevations, GPS_ShowData prints them for review, and GPS_Apply writes GPS keys into the logs it
 * finds beside the table. Tables and logs are real files in a temporary folder, while a scripted
 * prompter answers the questions and a recording desktop notes which backups were recycled. A load
 * has to succeed before an apply has rows to work on.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/gps_import.h"

namespace {

using utilities::GpsColumns;
using utilities::GpsLoad;
using utilities::GpsTable;

// The texts are one-based column numbers for log name, latitude, longitude and elevation, with 0
// for not used. They become the indexes 0, 2, 1 and -1, so latitude is read from the third column
// and longitude from the second, whatever the header line calls them.
GpsColumns defaults() { return utilities::GpsColumnsFrom({"1", "3", "2", "0"}); }

// The last place of the width is kept for a mark: a space when the text fits in width - 1
// characters, a tilde when it was cut. LIF_16 has exactly 6 characters and still becomes LIF_1~.
// Width counts characters, not UTF-8 bytes: Höhe takes 5 bytes but gets two spaces to reach 6.
TEST(GpsImport, FixWidth) {
    struct Case {
        const char* text;
        int width;
        const char* shown;
    } cases[] = {
        {"LIF_1", 6, "LIF_1 "},       {"LIF_16", 6, "LIF_1~"},      {"LIF_160", 6, "LIF_1~"},
        {"", 6, "      "},            {"N41.8723456", 11, "N41.872345~"}, {"N41.872345", 11, "N41.872345 "},
        {"Höhe", 6, "Höhe  "},        {"Ünterstraße", 6, "Ünter~"},
    };
    for (const auto& k : cases) EXPECT_EQ(utilities::FixWidth(k.text, k.width), k.shown) << k.text;
}

TEST(GpsImport, ColumnSetUp) {
    EXPECT_EQ(defaults(), (GpsColumns{0, 2, 1, -1}));
    // Entries are read leniently: 2.6 rounds to column 3, index 2, and 4x counts as 4, index 3. An
    // empty or negative entry gives -1, the same as an unused column.
    EXPECT_EQ(utilities::GpsColumnsFrom({" 2.6", "", "-3", "4x"}), (GpsColumns{2, -1, -1, 3}));
    EXPECT_EQ(utilities::GpsColumnsFrom({"abc", "1", "1", "1"}).log, -1);
}

// Each load overwrites the same gps.txt and passes the same table, so a test can load twice and
// see what the second call did to the first result.
struct TableRig {
    testsupport::TempDir dir;
    GpsTable table;
    std::string error;
    GpsLoad load(const std::string& text, const GpsColumns& c, bool header = true) {
        const auto path = dir.file("gps.txt");
        utiltest::spit(path, text);
        return utilities::GPS_LoadTable(path, c, header, table, error);
    }
};

TEST(GpsImport, LoadTabOrComma) {
    TableRig rig;
    // A TAB in the first line: TABs only, the commas stay in the cells.
    ASSERT_EQ(rig.load("File\tLat\tLong\r\nLIF_01\tN41,5\tW87,6\r\nLIF_02\tN41,7\tW87,8\r\n", defaults()),
              GpsLoad::Loaded);
    EXPECT_EQ(rig.table.names, (std::vector<std::string>{"LIF_01", "LIF_02"}));
    // With defaults() the second column goes to longitude and the third to latitude, which is why
    // the N values are expected here.
    EXPECT_EQ(rig.table.longitude, (std::vector<std::string>{"N41,5", "N41,7"}));
    EXPECT_EQ(rig.table.latitude, (std::vector<std::string>{"W87,6", "W87,8"}));
    // An unused column still gets one empty cell per row, so the four lists keep the same length
    // and one index serves them all.
    EXPECT_EQ(rig.table.elevation, (std::vector<std::string>{"", ""}));
    // Commas otherwise; quotes are not special, cells are not trimmed; CR and LF end lines too.
    ASSERT_EQ(rig.load("\"LIF_01\", 41.5 ,-87.6,400\rLIF_02,41.7,-87.8,398\n", utilities::GpsColumnsFrom({"1", "3", "2", "4"}),
                       false),
              GpsLoad::Loaded);
    EXPECT_EQ(rig.table.names, (std::vector<std::string>{"\"LIF_01\"", "LIF_02"}));
    EXPECT_EQ(rig.table.longitude[0], " 41.5 ");
    EXPECT_EQ(rig.table.elevation[1], "398");
}

TEST(GpsImport, ShortLinesLeaveEmptyRowsAtTheEnd) {
    TableRig rig;
    const auto four = utilities::GpsColumnsFrom({"1", "3", "2", "4"});
    // Line 3 has three fields for four used columns; line 4 has four fields but
    // column 5 is used.
    ASSERT_EQ(rig.load("h\tx\ty\tz\r\nA\t1\t2\t3\r\nB\t1\t2\r\nC\t4\t5\t6\r\n", four), GpsLoad::Loaded);
    // Three lines follow the header, so three rows are made. The short line B is skipped and C
    // moves up into its place, which leaves the spare row at the end. Code that walks the table
    // must expect rows without a name.
    EXPECT_EQ(rig.table.names, (std::vector<std::string>{"A", "C", ""}));
    EXPECT_EQ(rig.table.elevation, (std::vector<std::string>{"3", "6", ""}));
    // Only three columns are used and the line has four fields, but index 4 does not exist in it,
    // so the highest used column decides and the row stays empty.
    ASSERT_EQ(rig.load("h\tx\r\nA\t1\t2\t3\r\n", utilities::GpsColumnsFrom({"1", "5", "2", "0"})), GpsLoad::Loaded);
    EXPECT_EQ(rig.table.names, (std::vector<std::string>{""}));
    // Cells are 11 characters wide with two spaces between them, and CR LF stands between lines
    // but not after the last. An empty row therefore prints as 4 * 11 + 3 * 2 = 50 spaces.
    EXPECT_EQ(utilities::GPS_ShowData(rig.table), "Log          X            Y            Elev       \r\n" +
                                                       std::string(11, ' ') + "  " + std::string(11, ' ') + "  " +
                                                       std::string(11, ' ') + "  " + std::string(11, ' '));
}

TEST(GpsImport, RejectedTablesKeepThePreviousOne) {
    TableRig rig;
    ASSERT_EQ(rig.load("File\tLat\tLong\r\nLIF_01\t1\t2\r\n", defaults()), GpsLoad::Loaded);
    const std::string path = rig.table.path;
    // An empty first line, a header with no data after it and an empty file give the same result.
    // The table may be replaced only once the new one is accepted, or a bad file would wipe the
    // rows already loaded.
    for (const char* text : {"\r\nLIF_01\t1\t2\r\n", "File\tLat\tLong\r\n", ""})
        EXPECT_EQ(rig.load(text, defaults()), GpsLoad::NotEnoughColumns) << text;
    EXPECT_EQ(rig.table.path, path);
    EXPECT_EQ(rig.table.names, (std::vector<std::string>{"LIF_01"}));
    EXPECT_EQ(utilities::GPS_LoadTable(rig.dir.file("none.txt"), defaults(), true, rig.table, rig.error),
              GpsLoad::Unreadable);
}

TEST(GpsImport, ReviewBox) {
    TableRig rig;
    ASSERT_EQ(rig.load("File\tLat\tLong\tElev\r\nLIF_16\tN41.8723456\tW87.634\t400\r\n",
                       utilities::GpsColumnsFrom({"1", "2", "3", "4"})),
              GpsLoad::Loaded);
    // X shows longitude and Y latitude, so the two swap places against the file's column order.
    // N41.8723456 has 11 characters, one more than fit beside the mark, and loses its last digit
    // to the tilde.
    EXPECT_EQ(utilities::GPS_ShowData(rig.table),
              "Log          X            Y            Elev       \r\n"
              "LIF_16       W87.634      N41.872345~  400        ");
}

TEST(GpsImport, ElevationKeys) {
    GpsTable t;
    t.path = "/x/gps.txt";
    t.columns = utilities::GpsColumnsFrom({"1", "3", "2", "4"});
    t.names = {"LIF_01"};
    t.latitude = {""};
    t.longitude = {"W87.6"};
    t.elevation = {"12.5 m"};
    using K = std::vector<std::pair<std::string, std::string>>;
    auto keys = [&](const utilities::GpsApplyOptions& o) {
        K out;
        for (const auto& k : utilities::GpsRowKeys(t, 0, o)) out.emplace_back(k.key, k.value);
        return out;
    };
    // Only the leading number of the elevation is kept. By default it counts as feet, whatever
    // unit the cell names, and its twin is 12.5 * 0.3048 = 3.81 metres. The empty latitude still
    // yields a key.
    EXPECT_EQ(keys({}), (K{{"Latitude", ""}, {"Longitude", "W87.6"}, {"Altitude_Ft", "12.5"}, {"Altitude_M", "3.81"}}));
    // With the first option set the same 12.5 counts as metres, giving 12.5 / 0.3048 = 41.0105
    // feet. The entered unit comes first in the list.
    EXPECT_EQ(keys({true, "UTM 16N", false}), (K{{"Latitude", ""},
                                                  {"Longitude", "W87.6"},
                                                  {"Altitude_M", "12.5"},
                                                  {"Altitude_Ft", "41.0105"},
                                                  {"CoordSystem", "UTM 16N"}}));
    t.columns = defaults();  // no elevation column: no altitude key
    EXPECT_EQ(keys({}), (K{{"Latitude", ""}, {"Longitude", "W87.6"}}));
}

TEST(GpsImport, StatusLinesAndExample) {
    // The row number is padded with zeros to at least three digits, the name is fixed to 6
    // characters, and two spaces lead to a 6-character result. Row 1234 keeps all its digits, so
    // its line is one character longer.
    EXPECT_EQ(utilities::GpsStatusLine(1, "LIF_16", true), "001:LIF_1~    OK  ");
    EXPECT_EQ(utilities::GpsStatusLine(2, "HOLE9", false), "002:HOLE9   *FAIL*");
    EXPECT_EQ(utilities::GpsStatusLine(1234, "", false), "1234:        *FAIL*");
    const std::string ex = utilities::GpsExampleTable();
    EXPECT_EQ(ex.rfind("File  \tLat    \tLong   \tElev\r\nLIF_16\t", 0), 0u);
    EXPECT_NE(ex.find("\r\nLIF_02\t"), std::string::npos);
    EXPECT_NE(ex.find("\t398\r\nLIF_08\t"), std::string::npos);
    EXPECT_EQ(ex.substr(ex.size() - 4), "\t402");
}

struct ApplyRig {
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    GpsTable table;
    std::string error;
    ApplyRig() {
        utiltest::writeLog(dir.file("LIF_01.lif.raw.bin"));
        utiltest::writeLog(dir.file("LIF_02.lif.raw.bin"));
        // LIF_03 is header text that never reaches the marker line. The log in the subfolder is a
        // whole one, so a row naming it by path cannot fail merely because the file is missing.
        utiltest::spit(dir.file("LIF_03.lif.raw.bin"), "[INFO]\r\nSite=no marker\r\n");
        std::filesystem::create_directories(dir.path() / "sub");
        utiltest::writeLog(dir.file("sub/LIF_04.lif.raw.bin"));
    }
};

TEST(GpsImport, ApplyWritesEachFoundLog) {
    ApplyRig rig;
    utiltest::spit(rig.dir.file("gps.txt"),
                   "File\tLat\tLong\tElev\r\n"
                   "LIF_01\tN41.872\tW87.634\t12.5\r\n"
                   "LIF_02.lif.raw.bin\t\tW87.636\t398\r\n"
                   "LIF_02.LIF.RAW.BIN\tN1\tW1\t1\r\n"
                   "HOLE9\tN1\tW1\t1\r\n"
                   "LIF_03\tN1\tW1\t1\r\n"
                   "sub/LIF_04\tN1\tW1\t1\r\n"
                   "..\\x\tN1\tW1\t1\r\n");
    ASSERT_EQ(utilities::GPS_LoadTable(rig.dir.file("gps.txt"), utilities::GpsColumnsFrom({"1", "2", "3", "4"}), true,
                                       rig.table, rig.error),
              GpsLoad::Loaded);
    const std::string marker = utiltest::slurp(rig.dir.file("LIF_03.lif.raw.bin"));
    rig.prompter.setDefaultBool(true);
    std::vector<std::string> seen;
    const auto lines = utilities::GPS_Apply(rig.table, {false, "WGS84", false}, rig.prompter, rig.desktop,
                                            [&](const std::string& l, int i, int n) {
                                                seen.push_back(l + " " + std::to_string(i) + "/" + std::to_string(n));
                                            });
    // Lines come back in table order and a failed row does not stop the later ones. Row 2 shows
    // that a name may already carry the full file ending.
    EXPECT_EQ(lines, (std::vector<std::string>{"001:LIF_0~    OK  ", "002:LIF_0~    OK  ", "003:LIF_0~  *FAIL*",
                                               "004:HOLE9   *FAIL*", "005:LIF_0~  *FAIL*", "006:sub/L~  *FAIL*",
                                               "007:..\\x    *FAIL*"}));
    EXPECT_EQ(seen.back(), "007:..\\x    *FAIL* 7/7");
    EXPECT_TRUE(rig.prompter.saw(utilities::kGpsApplyQuestion));
    EXPECT_EQ(rig.prompter.lastMessage(), utilities::kGpsOperationComplete);

    const auto one = rig.dir.file("LIF_01.lif.raw.bin"), two = rig.dir.file("LIF_02.lif.raw.bin");
    EXPECT_EQ(utiltest::key(one, "GPS", "Latitude"), "N41.872");
    EXPECT_EQ(utiltest::key(one, "GPS", "Longitude"), "W87.634");
    EXPECT_EQ(utiltest::key(one, "GPS", "Altitude_Ft"), "12.5");
    EXPECT_EQ(utiltest::key(one, "GPS", "Altitude_M"), "3.81");
    EXPECT_EQ(utiltest::key(one, "GPS", "CoordSystem"), "WGS84");
    EXPECT_EQ(utiltest::key(two, "GPS", "Latitude"), "");  // an empty cell still overwrites
    // 398 * 0.3048 = 121.3104, so row 2's values are still in place and the failed row 3, with
    // elevation 1, left nothing in this log.
    EXPECT_EQ(utiltest::key(two, "GPS", "Altitude_M"), "121.3104");
    for (const auto& p : {one, two}) {
        const auto shape = utiltest::shapeOf(p);
        // New keys change the length of the text part, and the trailer holds that length, so it
        // has to be set again after the write.
        EXPECT_EQ(shape.textLength, shape.trailer) << p;
        EXPECT_TRUE(utiltest::opensSilently(p)) << p;
    }
    EXPECT_EQ(rig.desktop.recycled, (std::vector<std::string>{one + ".backup", two + ".backup"}));
    // The log without a marker line and the log in the subfolder are untouched.
    EXPECT_EQ(utiltest::slurp(rig.dir.file("LIF_03.lif.raw.bin")), marker);
    EXPECT_NE(utiltest::key(rig.dir.file("sub/LIF_04.lif.raw.bin"), "GPS", "CoordSystem"), "WGS84");
}

TEST(GpsImport, NothingWithoutATableOrConfirmation) {
    ApplyRig rig;
    EXPECT_TRUE(utilities::GPS_Apply(rig.table, {}, rig.prompter, rig.desktop).empty());
    // An empty table returns before the confirmation is asked.
    EXPECT_TRUE(rig.prompter.records().empty());
    utiltest::spit(rig.dir.file("gps.txt"), "LIF_01,N1,W1\r\n");
    ASSERT_EQ(utilities::GPS_LoadTable(rig.dir.file("gps.txt"), defaults(), false, rig.table, rig.error),
              GpsLoad::Loaded);
    const auto before = utiltest::slurp(rig.dir.file("LIF_01.lif.raw.bin"));
    rig.prompter.answerBool(false);
    EXPECT_TRUE(utilities::GPS_Apply(rig.table, {}, rig.prompter, rig.desktop).empty());
    EXPECT_EQ(utiltest::slurp(rig.dir.file("LIF_01.lif.raw.bin")), before);
}

TEST(GpsImport, ColourModeLooksForColourLogs) {
    ApplyRig rig;
    utiltest::spit(rig.dir.file("gps.txt"), "LIF_01,N1,W1\r\n");
    ASSERT_EQ(utilities::GPS_LoadTable(rig.dir.file("gps.txt"), defaults(), false, rig.table, rig.error),
              GpsLoad::Loaded);
    rig.prompter.setDefaultBool(true);
    // LIF_01 exists as a raw log, but the third option makes the search look for another file, so
    // the row fails.
    EXPECT_EQ(utilities::GPS_Apply(rig.table, {false, "", true}, rig.prompter, rig.desktop),
              (std::vector<std::string>{"001:LIF_0~  *FAIL*"}));
}

}  // namespace
