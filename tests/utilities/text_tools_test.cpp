/*
 * Checks two tools that work on lists of raw logs: one copies the keys of a small ini text into
 * each target log, the other writes a text file for each log. Both tests mix good logs with one
 * that is absent or no log at all, and expect the good ones to be finished and the bad one to be
 * reported. Results are read back from disk, partly through the fixture's helpers.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/rawlog_edit.h"
#include "utilities/text_tools.h"

namespace {

namespace fs = std::filesystem;
using utiltest::key;

TEST(IniRewrite, KeysIntoEveryTargetAlsoANewSection) {
    testsupport::TempDir dir;
    const std::string a = dir.file("a.lif.raw.bin"), b = dir.file("b.lif.raw.bin");
    utiltest::writeLog(a);
    utiltest::writeLog(b);
    {
        core::cInifile ini;  // b without [GPS]
        ini.setPath(b);
        ini.setSection("GPS");
        ini.DeleteSection();
    }
    std::string e;
    // Deleting the section shortened the text in front of the binary block, so the trailer has to
    // be put right before this log serves as a target.
    ASSERT_TRUE(utilities::RawLog_FixTrailer(b, e)) << e;
    ASSERT_EQ(key(b, "GPS", "CoordSystem"), "");
    const std::string longValue(300, 'v');
    const std::string src = dir.file("fix.txt");
    // The source also tries to replace the DATA marker, the line directly before the binary block.
    // The targets must keep it as "Binary Appended".
    utiltest::spit(src, "[INFO]\r\nSite=A\r\nClient=" + longValue + "\r\n[GPS]\r\nCoordSystem=UTM 15N\r\n"
                        "[DATA]\r\nDATA=broken\r\n");
    const std::string operatorBefore = key(a, "INFO", "Operator");

    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    // The third target is never created, so it must land in failed without keeping the other two
    // out of done.
    const auto out = utilities::IniRewrite_Apply(src, {a, b, dir.file("gone.lif.raw.bin")}, prompter, desktop);
    EXPECT_EQ(out.done, (std::vector<std::string>{a, b}));
    ASSERT_EQ(out.failed.size(), 1u);
    for (const auto& p : {a, b}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(key(p, "INFO", "Site"), "A");
        EXPECT_EQ(key(p, "INFO", "Client"), longValue);
        EXPECT_EQ(key(p, "GPS", "CoordSystem"), "UTM 15N");
        EXPECT_EQ(key(p, "DATA", "DATA"), "Binary Appended");
        EXPECT_EQ(key(p, "INFO", "Operator"), operatorBefore);
        EXPECT_TRUE(utiltest::opensSilently(p));
    }
    EXPECT_EQ(desktop.recycled, (std::vector<std::string>{a + ".backup", b + ".backup"}));
    EXPECT_EQ(prompter.lastMessage().rfind("complete, when you load data, it will try and repair", 0), 0u);

    // An unreadable source writes nothing.
    const std::string before = utiltest::slurp(a);
    utilities::IniRewrite_Apply(dir.file("none.txt"), {a}, prompter, desktop);
    EXPECT_EQ(utiltest::slurp(a), before);
    prompter.answerBool(false);
    EXPECT_FALSE(utilities::IniRewrite_Confirm(prompter));
    EXPECT_EQ(prompter.lastMessage(), "You must backup data before running this. Do you wish to continue?");
}

TEST(ConvertToText, FolderChoices) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "one");
    fs::create_directories(dir.path() / "two");
    const std::string a = (dir.path() / "one" / "A.lif.raw.bin").string();
    const std::string b = (dir.path() / "two" / "B.lif.raw.bin").string();
    const std::string bad = (dir.path() / "two" / "bad.lif.raw.bin").string();
    utiltest::writeLog(a);
    utiltest::writeLog(b);
    utiltest::spit(bad, "not a log");
    utiltest::Session session;
    core::ScriptedPrompter prompter;

    // The unreadable log stands in the middle, so B is converted only if the run goes on past it.
    const std::vector<std::string> logs{a, bad, b};
    const std::string original = utilities::ConvertOutputFolder(logs, false, "/elsewhere");
    EXPECT_EQ(original, (dir.path() / "one").string());
    const auto out = utilities::ConvertToText(logs, original, session.log, prompter);
    EXPECT_EQ(out.done, (std::vector<std::string>{a, b}));
    EXPECT_TRUE(fs::exists(dir.path() / "one" / "A.lif.dat.txt"));
    // B was read from folder two, but the given folder holds for each log, so its text lands in
    // one.
    EXPECT_TRUE(fs::exists(dir.path() / "one" / "B.lif.dat.txt"));
    EXPECT_NE(prompter.lastMessage().find(bad), std::string::npos);

    // "New directory" with the picker cancelled: beside each log.
    const std::string none = utilities::ConvertOutputFolder(logs, true, "");
    EXPECT_EQ(none, "");
    utilities::ConvertToText({b}, none, session.log, prompter);
    EXPECT_TRUE(fs::exists(dir.path() / "two" / "B.lif.dat.txt"));
}

}  // namespace
