#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <fstream>
#include <iterator>

#include "core/regional.h"
#include "core/scripted_prompter.h"
#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/frm_log_stats.h"
#include "utilities/log_stats.h"

namespace {

namespace ls = utilities::logstats;

struct Entry {
    std::string title;
    std::string depth;
    std::string start = "1/20/2008 10:00:00 AM";
    std::string mode = "ZANTO";
    std::string emulate = "False";
};

std::string catalogueText(const std::vector<Entry>& entries) {
    std::string t;
    for (const Entry& e : entries)
        t += "[" + e.title + "]\r\nTime_Start=" + e.start + "\r\nSite=Yard\r\nMode=" + e.mode + "\r\nEmulate=" +
             e.emulate + "\r\nDepth_Max_Ft=" + e.depth + "\r\nDepth_Max_M=0\r\n";
    return t;
}

void writeCatalogue(const testsupport::TempDir& dir, const std::string& name, const std::vector<Entry>& entries) {
    std::ofstream(dir.file(name), std::ios::binary) << catalogueText(entries);
}

using utiltest::slurp;

// Computes over every catalogue of a folder with the given filters.
ls::LogStats compute(const testsupport::TempDir& dir, const ls::Filters& f, core::ScriptedPrompter& prompter) {
    ls::LogStats s;
    s.Stats_Compute(dir.path().string(), ls::Folder_Scan(dir.path().string(), f.modes[2]), f, prompter);
    return s;
}

TEST(LogStats, ScanIsSortedAndRegistersEachSystemOnce) {
    testsupport::TempDir dir;
    for (const char* n : {"B_2008_01.lif.log", "A_2008_02.lif.log", "A_2008_01.lif.log", "C_2008_01.clr.log",
                          "0nosystem.lif.log", "A_2008_03.lif.txt"})
        writeCatalogue(dir, n, {{"L1", "5"}});
    const auto lif = ls::Folder_Scan(dir.path().string(), false);
    EXPECT_EQ(lif, (std::vector<std::string>{"0nosystem.lif.log", "A_2008_01.lif.log", "A_2008_02.lif.log",
                                             "B_2008_01.lif.log"}));
    EXPECT_EQ(ls::LogCatalog_Register(lif), (std::vector<std::string>{"A", "B"}));
    // With colour logs the colour-only system appears; the name without "_" never makes a system.
    EXPECT_EQ(ls::LogCatalog_Register(ls::Folder_Scan(dir.path().string(), true)),
              (std::vector<std::string>{"A", "B", "C"}));

    // A name without "_" is skipped when the systems are filtered, and counts for nothing.
    core::ScriptedPrompter prompter;
    ls::Filters f;
    f.allSystems = false;
    f.systems = {"B"};
    EXPECT_EQ(compute(dir, f, prompter).all.count, 1);
    f.allSystems = true;
    EXPECT_EQ(compute(dir, f, prompter).all.count, 4);  // A twice, B and the colour system C
    EXPECT_TRUE(prompter.messages().empty());
}

TEST(LogStats, DateBoundsCompareFieldByFieldWithTheMonthDay) {
    struct Case {
        const char* date;
        bool lowerOn, upperOn;
        bool passes;
    };
    const Case cases[] = {
        {"2008-01-00", true, false, true},   // the January catalogue passes a bound inside January
        {"2008-01-10", true, false, false},  // a log before the bound fails
        {"2008-01-15", true, false, true},   // the bound itself passes
        {"2008-03-05", true, false, true},   // the later month decides
        {"2007-12-31", true, false, false},
        {"2008-12-00", false, true, true},
        {"2009-01-00", false, true, false},
        {"2008-12-31", false, true, true},
        {"2009-01-01", false, false, true},  // no bound ticked
    };
    for (const Case& c : cases) {
        ls::Filters f;
        f.dateOn = {c.lowerOn, c.upperOn};
        f.dateBound = {"2008-01-15", "2008-12-31"};
        EXPECT_EQ(ls::DatePasses(c.date, f), c.passes) << c.date;
    }
    // The "00" day matches only in the tested date, not in a bound.
    ls::Filters f;
    f.dateOn = {true, false};
    f.dateBound = {"2008-01-00", ""};
    EXPECT_TRUE(ls::DatePasses("2008-01-01", f));
    EXPECT_FALSE(ls::DatePasses("2007-12-31", f));
}

// A date field or catalogue month too large for any date ("2e31", "8e16")
// reads as no number.
TEST(LogStats, OutOfRangeDateFieldsAreNotNumbers) {
    ls::Filters f;
    f.dateOn = {true, false};
    f.dateBound = {"2e31-01-01", "2e31-12-31"};
    EXPECT_TRUE(ls::DatePasses("2008-05-05", f));
    f.dateOn = {false, true};
    EXPECT_FALSE(ls::DatePasses("2008-05-05", f));
    f.dateOn = {true, false};
    f.dateBound = {"2008-01-01", ""};
    EXPECT_FALSE(ls::CataloguePasses("X_8e16_01.lif.log", f));
    EXPECT_TRUE(ls::CataloguePasses("X_2008_02.lif.log", f));
}

TEST(LogStats, LowerDateBoundOverCataloguesAndLogs) {
    testsupport::TempDir dir;
    writeCatalogue(dir, "A_2008_01.lif.log", {{"early", "5", "1/10/2008 9:00:00 AM"}, {"late", "7", "1/20/2008"}});
    writeCatalogue(dir, "A_2008_03.lif.log", {{"march", "11", "3/5/2008 1:00:00 PM"}});
    writeCatalogue(dir, "A_2007_12.lif.log", {{"old", "13", "12/30/2007"}});
    core::ScriptedPrompter prompter;
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    ls::Filters f;
    f.dateOn = {true, false};
    f.dateBound = {"2008-01-15", "2008-12-31"};
    const auto s = compute(dir, f, prompter);
    EXPECT_EQ(s.all.count, 2);
    EXPECT_FLOAT_EQ(s.all.total, 18.0f);
    EXPECT_TRUE(prompter.messages().empty());
}

TEST(LogStats, FiguresOfThreeFourAndTenWithRefusalFour) {
    testsupport::TempDir dir;
    writeCatalogue(dir, "A_2008_01.lif.log", {{"a", "3"}, {"b", "4"}, {"c", "10"}});
    core::ScriptedPrompter prompter;
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    const auto fig = compute(dir, ls::Filters{}, prompter).figures();
    const std::pair<int, const char*> expected[] = {
        {8, "3"},  {0, "17"},  {1, "5"},    {2, "3.0"},  {3, "0.9"},  {4, "10.0"}, {5, "3.0"},
        {6, "5.7"}, {7, "1.7"}, {17, "2"},  {18, "1"},   {9, "10"},   {10, "3"},  {11, "10.0"},
        {12, "3.0"}, {13, "10.0"}, {14, "3.0"}, {15, "10.0"}, {16, "3.0"}};
    for (const auto& [box, text] : expected) EXPECT_EQ(fig.box[static_cast<std::size_t>(box)], text) << "box " << box;

    // No log passing: counts 0 and the minimum shown as 0, not the start value.
    ls::Filters none;
    none.modes = {false, false, false};
    const auto empty = compute(dir, none, prompter).figures();
    EXPECT_EQ(empty.box[8], "0");
    EXPECT_EQ(empty.box[2], "0.0");
    EXPECT_EQ(empty.box[6], "0.0");
    EXPECT_EQ(empty.box[11], "0.0");
    EXPECT_EQ(empty.box[17], "0");

    // The saved file: the sixteen lines of the footage file's first two sections.
    const std::string text = ls::SaveText(fig, "4");
    EXPECT_EQ(text,
              "---- All Files ----\r\nTotal Logs\t3\r\nStat\tFt\tM\r\nTotal Depth\t17\t5\r\nMin Depth\t3.0\t0.9\r\n"
              "Max Depth\t10.0\t3.0\r\nAvg Depth\t5.7\t1.7\r\n---- Excluding Refusals ----\r\n"
              "Refusal Depth\t4 ft\r\nTotal Refusals\t2\r\nTotal Non-Refusals\t1\r\nStat\tFt\tM\r\n"
              "Total Depth\t10\t3\r\nMin Depth\t10.0\t3.0\r\nMax Depth\t10.0\t3.0\r\nAvg Depth\t10.0\t3.0\r\n");
}

TEST(LogStats, EmulationModeAndBadValues) {
    testsupport::TempDir dir;
    writeCatalogue(dir, "A_2008_01.lif.log",
                   {{"real", "10"},
                    {"emulated", "20", "1/20/2008", "ZANTO", "True"},
                    {"dravlin", "30", "1/20/2008", "Dravlin"},
                    {"other", "40", "1/20/2008", "zanto"}});
    core::ScriptedPrompter prompter;
    ls::Filters f;
    EXPECT_FLOAT_EQ(compute(dir, f, prompter).all.total, 60.0f);  // "zanto" is no box's caption
    f.excludeEmulations = true;  // drops the emulated log, keeps the real ones
    EXPECT_FLOAT_EQ(compute(dir, f, prompter).all.total, 40.0f);
    f.modes = {true, false, true};
    EXPECT_FLOAT_EQ(compute(dir, f, prompter).all.total, 10.0f);
    EXPECT_TRUE(prompter.messages().empty());

    // A depth that is no number ends that catalogue with a message; what came before stays.
    writeCatalogue(dir, "B_2008_01.lif.log", {{"one", "5"}, {"broken", "deep"}, {"three", "7"}});
    const auto s = compute(dir, ls::Filters{}, prompter);
    EXPECT_EQ(s.all.count, 4);  // A: real, emulated, dravlin; B: one
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].rfind("13 : ", 0), 0u) << prompter.messages()[0];
    EXPECT_NE(prompter.messages()[0].find("B_2008_01.lif.log"), std::string::npos);
}

TEST(LogStats, CatalogueFromADayMonthMachineWithCommaDecimals) {
    testsupport::TempDir dir;
    writeCatalogue(dir, "EU_2008_02.lif.log",
                   {{"a", "12,5", "15.01.2008 14:30:00"}, {"b", "3,25", "03.02.2008 09:00:00"},
                    {"c", "20,5", "27/02/2008 18:00:00"}});
    core::ScriptedPrompter prompter;
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    ls::Filters f;
    EXPECT_FLOAT_EQ(compute(dir, f, prompter).all.total, 36.25f);
    // 03.02.2008 is the 3rd of February there, inside an upper bound of 2008-02-28 (as 2 March it would not be).
    f.dateOn = {true, true};
    f.dateBound = {"2008-02-01", "2008-02-28"};
    const auto s = compute(dir, f, prompter);
    EXPECT_EQ(s.all.count, 2);
    EXPECT_FLOAT_EQ(s.all.total, 23.75f);
    EXPECT_TRUE(prompter.messages().empty());
}

// Colour and HD logs carry no unit name: their catalogues are "_YYYY_MM.clr.log" and
// "_YYYY_MM.lif.log". They count under "All Systems" and have a box of their own.
TEST(LogStatsWindow, CataloguesOfAUnitWithoutANameCount) {
    testsupport::TempDir dir;
    writeCatalogue(dir, "U7_2026_12.lif.log", {{"z1", "10"}, {"z2", "20"}});
    writeCatalogue(dir, "_2026_12.lif.log", {{"hd1", "30"}, {"hd2", "40"}, {"hd3", "50"}});
    writeCatalogue(dir, "_2026_12.clr.log",
                   {{"c1", "1", "12/1/2026", "Color"},
                    {"c2", "2", "12/1/2026", "Color"},
                    {"c3", "3", "12/1/2026", "Color"}});
    core::ScriptedPrompter prompter;
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    utilities::frmLogStats w(prompter, dir.path().string());
    EXPECT_EQ(w.txtFootage[8]->text(), "8");
    EXPECT_EQ(w.txtFootage[0]->text(), "156");
    ASSERT_EQ(w.chkSystem.size(), 3u);
    EXPECT_EQ(w.chkSystem[1]->text(), "U7");
    EXPECT_EQ(w.chkSystem[2]->text(), "(no unit name)");

    w.chkSystem[0]->setChecked(false);
    w.chkSystem_Click(0);
    w.chkSystem[2]->setChecked(true);
    w.chkSystem_Click(2);
    EXPECT_EQ(w.txtFootage[8]->text(), "6");
    EXPECT_EQ(w.txtFootage[0]->text(), "126");
    w.chkSystem[2]->setChecked(false);
    w.chkSystem[1]->setChecked(true);
    w.chkSystem_Click(1);
    EXPECT_EQ(w.txtFootage[8]->text(), "2");
    EXPECT_TRUE(prompter.messages().empty());
}

TEST(LogStatsWindow, SystemsFiltersPickerAndSave) {
    testsupport::TempDir dir;
    writeCatalogue(dir, "B_2008_01.lif.log", {{"b1", "10"}});
    writeCatalogue(dir, "A_2008_01.lif.log", {{"a1", "3"}, {"a2", "4"}});
    writeCatalogue(dir, "A_2008_02.lif.log", {{"a3", "6"}});
    writeCatalogue(dir, "K_2008_02.clr.log", {{"k1", "8", "2/2/2008", "Color"}});
    core::ScriptedPrompter prompter;
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    utilities::frmLogStats w(prompter, dir.path().string());
    ASSERT_EQ(w.chkSystem.size(), 4u);
    EXPECT_EQ(w.chkSystem[1]->text(), "A");
    EXPECT_EQ(w.chkSystem[2]->text(), "B");
    EXPECT_EQ(w.chkSystem[3]->text(), "K");
    EXPECT_FALSE(w.chkSystem[1]->isEnabled());
    EXPECT_EQ(w.txtFootage[8]->text(), "5");

    // Only B: "All Systems" unticked enables the boxes.
    w.chkSystem[0]->setChecked(false);
    w.chkSystem_Click(0);
    EXPECT_TRUE(w.chkSystem[1]->isEnabled());
    w.chkSystem[2]->setChecked(true);
    w.chkSystem_Click(2);
    EXPECT_EQ(w.txtFootage[8]->text(), "1");
    EXPECT_EQ(w.txtFootage[0]->text(), "10");

    // Unticking "Color" rescans: the colour-only system goes.
    w.chkMode[2]->setChecked(false);
    w.chkMode_Click(2);
    ASSERT_EQ(w.chkSystem.size(), 3u);
    EXPECT_EQ(w.chkSystem[2]->text(), "B");
    EXPECT_FALSE(w.chkSystem[2]->isChecked());  // the boxes come back unticked
    w.chkSystem[2]->setChecked(true);
    w.chkSystem_Click(2);

    // A cancelled picker keeps the folder.
    const std::string folder = w.logFolder();
    w.cmdPath_Click();
    EXPECT_EQ(w.logFolder(), folder);
    EXPECT_EQ(w.txtPath->text().toStdString(), folder);
    EXPECT_EQ(w.catalogues().size(), 3u);

    // Dates typed in another form are rewritten; garbage stays with the message.
    w.txtFilter_Date[0]->setText("1/15/2008");
    w.txtFilter_Date_LostFocus(0);
    EXPECT_EQ(w.txtFilter_Date[0]->text(), "2008-01-15");
    w.txtFilter_Date[1]->setText("soon");
    w.txtFilter_Date_LostFocus(1);
    EXPECT_EQ(w.txtFilter_Date[1]->text(), "soon");
    EXPECT_EQ(prompter.lastMessage(), "Bad date format");

    // Save: cancelled writes nothing; a chosen name gets the sixteen lines.
    const auto files = [&dir] {
        return std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator());
    };
    const auto before = files();
    w.cmdOutput_Click();
    EXPECT_EQ(files(), before);
    const std::string out = dir.file("stats.txt");
    prompter.answerText(out);
    w.cmdOutput_Click();
    const std::string text = slurp(out);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
    EXPECT_NE(text.find("Total Logs\t1\r\n"), std::string::npos);
    EXPECT_NE(text.find("Refusal Depth\t4 ft\r\n"), std::string::npos);
}

}  // namespace
