/*
 * Checks the drilled footage figures taken from the headers of log files. Data runs from a list of
 * paths, through reading a depth and a date from each header, to statistics split by a refusal
 * depth, and then to display texts and a report file. The tests enter this chain at different
 * stages, some with log values built in memory and others with files in a temporary folder.
 * Numbers are formatted by the regional convention in force, so tests that compare formatted
 * figures set one first.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/regional.h"
#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/footage.h"

namespace {

namespace fs = std::filesystem;
using utilities::FootageLog;

using utiltest::headerLog;

// Takes the path from depths to display texts without any file. All logs share one date because
// the boxes carry no date figures.
std::array<std::string, 19> boxesOf(const std::vector<float>& depths, float refusal) {
    std::vector<FootageLog> logs;
    for (float d : depths) logs.push_back({d, "2014-06-01"});
    return utilities::FootageBoxes(utilities::FootageStatistics(logs, refusal));
}

TEST(Footage, RefusalsAndTotals) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    // (0)/(1) total, (2)/(3) min, (4)/(5) max, (6)/(7) average, (8) count;
    // (9)..(16) the same over the non-refusals, (17) refusals, (18) non-refusals.
    const std::array<std::string, 19> expected{"19.9", "6.1", "3.9", "1.2", "12.0", "3.7", "6.6", "2.0", "3",
                                               "16.0", "4.9", "4.0", "1.2", "12.0", "3.7", "8.0", "2.4", "1",
                                               "2"};
    // A log is a refusal only when its depth is below the limit: 3.9 counts as one, while 4.0
    // equals the limit and does not. That leaves 4.0 + 12.0 = 16.0 over two logs, average 8.0,
    // against 19.9 over three logs, average 6.6. Metres are the feet times 0.3048, so 19.9 shows
    // as 6.1.
    EXPECT_EQ(boxesOf({3.9f, 4.0f, 12.0f}, 4.0f), expected);
}

TEST(Footage, MinimaOverNoLogAreZero) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    // Every log a refusal: the non-refusal figures are all 0.0.
    const auto all = boxesOf({1.0f, 2.5f}, 4.0f);
    // With no log left in the group, its minimum and average must still print as zero, not as a
    // leftover start value or the result of dividing by zero.
    for (int i : {9, 10, 11, 12, 13, 14, 15, 16}) EXPECT_EQ(all[static_cast<std::size_t>(i)], "0.0") << i;
    EXPECT_EQ(all[17], "2");
    EXPECT_EQ(all[18], "0");
    EXPECT_EQ(all[2], "1.0");
    // No log at all.
    const auto none = boxesOf({}, 4.0f);
    // The three counts print as whole numbers, the other boxes with one decimal.
    for (std::size_t i = 0; i < 19; ++i) EXPECT_EQ(none[i], (i == 8 || i >= 17) ? "0" : "0.0") << i;
}

// Logs written on a US machine read with their own dates on any machine.
TEST(Footage, ReadsHeadersDatesAndMissingDepth) {
    testsupport::TempDir dir;
    const auto a = dir.file("a.lif.raw.bin"), b = dir.file("b.lif.raw.bin"), c = dir.file("c.lif.raw.bin"),
               d = dir.file("d.lif.raw.bin");
    headerLog(a, "10.5", "6/2/2014 9:15:00 AM");
    headerLog(b, "2.25", "2014-06-02 14:00:00");
    headerLog(c, "7", "6/1/2014");
    headerLog(d, nullptr, "6/1/2014 8:00:00 AM");  // no depth: 0, a refusal
    // This mix has the separators of the US convention but starts from the German one, so
    // separators alone cannot tell a reader that 6/2/2014 means 2 June.
    core::RegionalConvention british = core::RegionalConvention::german();
    british.decimal = '.';
    british.dateSeparator = '/';
    for (const auto& reader : {core::RegionalConvention::us(), core::RegionalConvention::german(), british}) {
        core::ScopedRegionalConvention on(reader);
        const auto run = utilities::Footage_Calculate({a, b, c, d}, 4.0f);
        ASSERT_TRUE(run.ok) << run.error;
        EXPECT_EQ(run.stats.logs, 4);
        // The refusals are the 2.25 ft log and the one without a depth, which also makes the
        // minimum 0.
        EXPECT_EQ(run.stats.refusals, 2);
        EXPECT_FLOAT_EQ(run.stats.minimum, 0.0f);
        // The calculation above ran under the reader's convention; only the formatting is
        // switched, so one expected text serves all three readers. 1 June adds 7 and 0, 2 June
        // adds 10.5 and 2.25, and 12.75 shows as 12.8.
        core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the figures of the summary
        EXPECT_EQ(utilities::FootageDateSummary(run.stats),
                  "Date\tTotal Ft\tTotal M\r\n2014-06-01\t7.0\t2.1\r\n2014-06-02\t12.8\t3.9");
    }
}

TEST(Footage, OnlyTheTextPartIsRead) {
    testsupport::TempDir dir;
    const auto p = dir.file("a.lif.raw.bin");
    // Key lines behind the marker line belong to the block, not to the header.
    std::string t = "[INFO]\r\nTime_Start=2020-01-02\r\n[DATA]\r\nDATA=Binary Appended\r\n";
    t += "[STATS]\r\nDepth_Max_Ft=99\r\n";
    utiltest::spit(p, t);
    std::string error;
    const auto log = utilities::ReadFootageLog(p, error);
    ASSERT_TRUE(log);
    // The depth of 99 stands after the marker line, so the log counts as having none, while the
    // date before the marker is still found.
    EXPECT_FLOAT_EQ(log->depthFt, 0.0f);
    EXPECT_EQ(log->date, "2020-01-02");
}

TEST(Footage, AnUnreadableLogEndsTheRun) {
    testsupport::TempDir dir;
    const auto good = dir.file("a.lif.raw.bin"), bad = dir.file("b.lif.raw.bin"), noDate = dir.file("c.lif.raw.bin");
    headerLog(good, "5", "2020-01-02");
    headerLog(bad, "deep", "2020-01-02");
    headerLog(noDate, "5", "");
    // Unlike a missing depth, which reads as 0, a depth that is not a number fails the run. So do
    // an empty date, a path that does not exist and a folder given as a log. The good log comes
    // first, which shows that the reported path is the failing one and not simply the first.
    for (const auto& p : {bad, noDate, dir.file("missing.lif.raw.bin"), dir.path().string()}) {
        const auto run = utilities::Footage_Calculate({good, p}, 4.0f);
        EXPECT_FALSE(run.ok) << p;
        EXPECT_EQ(run.failedPath, p);
        EXPECT_FALSE(run.error.empty());
    }
}

TEST(Footage, ARealLogIsRead) {
    testsupport::TempDir dir;
    const auto p = dir.file("L.lif.raw.bin");
    utiltest::writeLog(p, utiltest::LogSpec{}.pts(21).by(0.5f));
    std::string error;
    const auto log = utilities::ReadFootageLog(p, error);
    ASSERT_TRUE(log) << error;
    // 21 points spaced 0.5 ft apart span 20 steps, so the last lies at 10.0 ft.
    EXPECT_FLOAT_EQ(log->depthFt, 10.0f);
    EXPECT_EQ(log->date.size(), 10u);
}

TEST(Footage, FolderLevels) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "s1" / "s2" / "s3");
    headerLog(dir.file("top.lif.raw.bin"), "1", "2020-01-01");
    headerLog(dir.file("s1/one.lif.raw.bin"), "1", "2020-01-01");
    headerLog(dir.file("s1/s2/two.lif.raw.bin"), "1", "2020-01-01");
    headerLog(dir.file("s1/s2/s3/three.lif.raw.bin"), "1", "2020-01-01");
    utiltest::spit(dir.file("notes.txt"), "x");
    struct Case {
        std::optional<std::string> answer;
        std::size_t found;
    } cases[] = {{"0", 1}, {"1", 2}, {"2", 3}, {"3", 3}, {"many", 1}, {"-1", 1}, {std::nullopt, 1}};
    for (const auto& k : cases) {
        core::ScriptedPrompter prompter;
        prompter.answerText(k.answer);
        // Lines after a folder are not used.
        const auto logs =
            utilities::FootageLogList(dir.path().string() + "\r\n" + dir.file("s1/one.lif.raw.bin"), prompter);
        EXPECT_EQ(logs.size(), k.found) << k.answer.value_or("(cancel)");
        EXPECT_TRUE(prompter.saw(utilities::kFootageLevelsPrompt));
    }
    core::ScriptedPrompter prompter;
    const auto listed = utilities::FootageLogList("/x/a.lif.raw.bin\r\n/x/b.lif.raw.bin\r\n\r\n/x/c.lif.raw.bin", prompter);
    // A first line that is no folder makes the text a plain list of logs: it ends at the first
    // blank line, so the last path is dropped, and no question about levels is asked.
    EXPECT_EQ(listed, (std::vector<std::string>{"/x/a.lif.raw.bin", "/x/b.lif.raw.bin"}));
    EXPECT_TRUE(prompter.records().empty());
}

TEST(Footage, FileFromTheShownTexts) {
    core::ScopedRegionalConvention german(core::RegionalConvention::german());
    // The later date comes first here, yet the summary lists dates in ascending order, with 3.9 +
    // 4.0 = 7.9 for 2 June.
    std::vector<FootageLog> logs{{3.9f, "2014-06-02"}, {4.0f, "2014-06-02"}, {12.0f, "2014-06-01"}};
    const auto s = utilities::FootageStatistics(logs, 4.0f);
    const auto text = utilities::FootageFileText(utilities::FootageBoxes(s), "4", true, utilities::FootageDateSummary(s));
    EXPECT_EQ(text,
              "---- All Files ----\r\nTotal Logs\t3\r\nStat\tFt\tM\r\n"
              "Total Depth\t19,9\t6,1\r\nMin Depth\t3,9\t1,2\r\nMax Depth\t12,0\t3,7\r\nAvg Depth\t6,6\t2,0\r\n"
              "---- Excluding Refusals ----\r\nRefusal Depth\t4 ft\r\nTotal Refusals\t1\r\nTotal Non-Refusals\t2\r\n"
              "Stat\tFt\tM\r\n"
              "Total Depth\t16,0\t4,9\r\nMin Depth\t4,0\t1,2\r\nMax Depth\t12,0\t3,7\r\nAvg Depth\t8,0\t2,4\r\n"
              "---- Date Summary ----\r\nDate\tTotal Ft\tTotal M\r\n2014-06-01\t12,0\t3,7\r\n2014-06-02\t7,9\t2,4\r\n");
    // With the flag off the summary text is ignored even though one is passed, and everything
    // before that section stays identical.
    const auto plain = utilities::FootageFileText(utilities::FootageBoxes(s), "4", false, "ignored");
    EXPECT_EQ(plain, text.substr(0, text.find("---- Date Summary")));
}

}  // namespace
