// The in-place edit tools on hostile input: names that the system would read
// as another file, damaged logs, links, lines that would end a log's text
// part and values that overflow. A log is either edited whole or left byte for
// byte as it was, and the message says which.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "core/ini_file.h"
#include "core/number_text.h"
#include "support/scoped_locale.h"
#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/gps_import.h"
#include "utilities/info_editor.h"
#include "utilities/rawlog_edit.h"
#include "utilities/text_tools.h"

namespace {

namespace fs = std::filesystem;
using utiltest::key;
using utiltest::slurp;
using utiltest::spit;

// Lines of a log's text part that read as its end (the key DATA, "Binary Appended").
int textEndLines(const std::string& path) {
    const std::string bytes = slurp(path);
    const auto end = bytes.rfind("\r\nDATA=Binary Appended\r\n");
    const std::string text = bytes.substr(0, end == std::string::npos ? bytes.size() : end + 24);
    int n = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        auto nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        if (core::IniDocument::isTerminatorLine(text.substr(at, nl - at + 1))) ++n;
        at = nl + 1;
    }
    return n;
}

// A GPS table cell holding a NUL or another control character after the name:
// cut at the NUL, the name would be the log itself, and its backup the log.
TEST(EditSafety, GpsNamesWithControlCharactersTouchNothing) {
    testsupport::TempDir dir;
    const std::string log = dir.file("LIF_2.lif.raw.bin");
    utiltest::writeLog(log);
    const std::string before = slurp(log);
    spit(dir.file("gps.txt"), std::string("LIF_2.lif.raw.bin\0x,N41.5,W87.6\r\n", 33) + "LIF_2\x1b,N41.5,W87.6\r\n");
    utilities::GpsTable table;
    std::string error;
    ASSERT_EQ(utilities::GPS_LoadTable(dir.file("gps.txt"), utilities::GpsColumnsFrom({"1", "2", "3", "0"}), false,
                                       table, error),
              utilities::GpsLoad::Loaded);
    ASSERT_EQ(table.names[0].size(), 19u);
    core::ScriptedPrompter prompter;
    prompter.setDefaultBool(true);  // Yes to every question, a backup's included
    core::RecordingDesktop desktop;
    const auto lines = utilities::GPS_Apply(table, {}, prompter, desktop);
    EXPECT_EQ(lines, (std::vector<std::string>{"001:LIF_2~  *FAIL*", "002:LIF_2~  *FAIL*"}));
    EXPECT_EQ(slurp(log), before);
    for (const auto& r : prompter.records()) EXPECT_EQ(r.text.find("backup"), std::string::npos) << r.text;
    EXPECT_TRUE(desktop.recycled.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

    // The edit itself refuses such a name whoever gives it.
    EXPECT_EQ(utilities::RawLog_EditInPlace(log + std::string("\0x", 2), {{"GPS", "Latitude", "1"}},
                                            prompter, desktop),
              "the name holds a NUL character");
    EXPECT_EQ(slurp(log), before);
}

// Damaged logs under every edit tool: nothing is written (no backup either),
// and each is reported as not changed with its reason.
TEST(EditSafety, DamagedLogsAreCheckedBeforeAnythingIsWritten) {
    testsupport::TempDir dir;
    const std::string good = dir.file("good.lif.raw.bin");
    utiltest::writeLog(good);
    const std::string whole = slurp(good);
    const std::size_t textEnd = static_cast<std::size_t>(utiltest::shapeOf(good).textLength);
    const auto withKey = [&](const char* section, const char* k, const char* value) {
        return [=](const std::string& path) { utiltest::setKey(path, section, k, value); };
    };
    const auto bytes = [](std::function<std::string(std::string)> change) {
        return [change](const std::string& path) { spit(path, change(slurp(path))); };
    };
    struct Damage {
        const char* name;
        std::function<void(const std::string&)> apply;
    };
    const std::vector<Damage> damages = {
        {"trailer cut", bytes([](std::string b) { return b.substr(0, b.size() - 2); })},
        {"block cut", bytes([&](std::string b) { return b.erase(textEnd + 40, 400); })},
        {"13 points", withKey("DATA_INFO", "Data_Points", "13")},
        {"1e9 points", withKey("DATA_INFO", "Data_Points", "1e9")},
        {"huge waves", withKey("DATA_INFO", "Wave_Points", "2147483000")},
        {"negative", withKey("DATA_INFO", "Data_Points", "-7")},
        {"two markers", bytes([](std::string b) { return b.insert(b.find("[INFO]\r\n") + 8, "DATA=Binary Appended\r\n"); })},
        {"spaced marker", bytes([](std::string b) { return b.insert(b.find("\r\n[DATA]\r\n") + 2, " data = Binary Appended\r\n"); })},
        {"no sections", bytes([&](std::string b) {
             std::string text = b.substr(0, textEnd), out;
             for (std::size_t at = 0; at < text.size();) {
                 const auto nl = text.find('\n', at);
                 const std::string line = text.substr(at, nl - at + 1);
                 if (line[0] != '[') out += line;
                 at = nl + 1;
             }
             return out + b.substr(textEnd);
         })},
    };

    const auto infoEdit = [](utilities::InfoEditValues& v) { v.editDay = true; };
    const auto depthEdit = [](utilities::InfoEditValues& v) { v.depthOffset = true; };
    const auto siteEdit = [](utilities::InfoEditValues& v) {
        v.keyNames[0] = "Site";
        v.values[0] = "Elsewhere";
        v.modify[0] = true;
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        for (int tool = 0; tool < 5; ++tool) {
            SCOPED_TRACE(tool);
            const std::string p = dir.file("bad.lif.raw.bin");
            fs::remove(p + ".backup");
            spit(p, whole);
            d.apply(p);
            const std::string before = slurp(p);
            core::ScriptedPrompter prompter;
            prompter.setDefaultBool(true);
            core::RecordingDesktop desktop;
            std::string reason;
            if (tool < 3) {
                utiltest::Session session;
                utilities::InfoEditServices services{prompter, desktop, &session.log, {}, {}};
                utilities::InfoEditValues v;
                (tool == 0 ? siteEdit : tool == 1 ? depthEdit : infoEdit)(v);
                prompter.answerText(std::string("yes"));
                const auto out = utilities::InfoEdit_Save({p}, v, services);
                EXPECT_TRUE(out.edited.empty());
                ASSERT_EQ(out.failed.size(), 1u);
                reason = out.failed[0].second;
                EXPECT_NE(prompter.lastMessage().find("Not changed:\r\n" + p), std::string::npos);
            } else if (tool == 3) {
                spit(dir.file("gps.txt"), "bad,N1,W1\r\n");
                utilities::GpsTable table;
                std::string error;
                ASSERT_EQ(utilities::GPS_LoadTable(dir.file("gps.txt"), utilities::GpsColumnsFrom({"1", "2", "3", "0"}),
                                                   false, table, error),
                          utilities::GpsLoad::Loaded);
                EXPECT_EQ(utilities::GPS_Apply(table, {}, prompter, desktop),
                          std::vector<std::string>{"001:bad     *FAIL*"});
            } else {
                spit(dir.file("fix.txt"), "[INFO]\r\nSite=X\r\n");
                const auto out = utilities::IniRewrite_Apply(dir.file("fix.txt"), {p}, prompter, desktop);
                EXPECT_TRUE(out.done.empty());
                ASSERT_EQ(out.failed.size(), 1u);
                reason = out.failed[0].second;
            }
            EXPECT_EQ(slurp(p), before) << reason;
            EXPECT_FALSE(fs::exists(p + ".backup")) << reason;
        }
    }
}

// A source key that would change the counts is written to no log: the edited
// copy no longer fits its block and the log stays as it was.
TEST(EditSafety, AnEditThatWouldBreakTheLogIsNotWritten) {
    testsupport::TempDir dir;
    const std::string p = dir.file("a.lif.raw.bin");
    utiltest::writeLog(p);
    const std::string before = slurp(p);
    spit(dir.file("fix.txt"), "[INFO]\r\nSite=X\r\n[DATA_INFO]\r\nData_Points=5\r\n");
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    const auto out = utilities::IniRewrite_Apply(dir.file("fix.txt"), {p}, prompter, desktop);
    ASSERT_EQ(out.failed.size(), 1u);
    EXPECT_NE(out.failed[0].second.find("would break the log"), std::string::npos) << out.failed[0].second;
    EXPECT_EQ(slurp(p), before);
    EXPECT_FALSE(fs::exists(p + ".backup"));
    EXPECT_FALSE(fs::exists(p + ".part"));
}

// A log reached through a symbolic link is edited where it lies: header and
// trailer alike, the link stays a link, and its backup lies beside the file.
TEST(EditSafety, ALinkedLogIsEditedWhereItLies) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "store");
    const std::string real = dir.file("store/L1.lif.raw.bin");
    utiltest::writeLog(real);
    const std::string link = dir.file("L1.lif.raw.bin");
    fs::create_symlink(real, link);

    utiltest::Session session;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    utilities::InfoEditServices services{prompter, desktop, &session.log, {}, {}};
    utilities::InfoEditValues v;
    std::string error;
    ASSERT_TRUE(utilities::InfoEdit_LoadTemplate(link, v, error)) << error;
    v.values[0] = "A site name long enough to move the block by a good many bytes";
    v.modify[0] = true;
    prompter.answerText(std::string("yes"));
    const auto out = utilities::InfoEdit_Save({link}, v, services);
    ASSERT_EQ(out.edited, std::vector<std::string>{link}) << (out.failed.empty() ? "" : out.failed[0].second);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(key(real, "INFO", "Site"), v.values[0]);
    const auto shape = utiltest::shapeOf(real);
    EXPECT_EQ(shape.trailer, shape.textLength);
    EXPECT_TRUE(utiltest::opensSilently(link));
    EXPECT_EQ(desktop.recycled, std::vector<std::string>{fs::canonical(real).string() + ".backup"});

    // A dangling link is refused with nothing created.
    fs::create_symlink(dir.file("store/none.lif.raw.bin"), dir.file("L2.lif.raw.bin"));
    EXPECT_EQ(utilities::RawLog_EditInPlace(dir.file("L2.lif.raw.bin"), {{"INFO", "Site", "x"}}, prompter, desktop),
              "the link points to no file");
    EXPECT_FALSE(fs::exists(dir.file("store/none.lif.raw.bin")));
}

// "Adv. Text Replace" never writes a line that reads as the end of the text
// part, in whatever section, case or spacing (also under a Turkish locale, where
// "i" is not "I"); the other keys go in.
TEST(EditSafety, TextReplaceWritesNoSecondEndOfText) {
    for (const char* locale : {"C", testsupport::kTurkish}) {
        SCOPED_TRACE(locale);
        testsupport::ScopedCaseLocale ctype(locale);
        ASSERT_TRUE(ctype.active()) << locale;
        testsupport::TempDir dir;
        const std::string p = dir.file("a.lif.raw.bin");
        utiltest::writeLog(p);
        spit(dir.file("fix.txt"),
             "[NEWSEC]\r\nDATA=Binary Appended\r\nOther=1\r\n"
             "[INFO]\r\n Data = binary  appended \r\nSite=B\r\n"
             "[GPS]\r\ndata=\"Binary Appended\"\r\n");
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        const auto out = utilities::IniRewrite_Apply(dir.file("fix.txt"), {p}, prompter, desktop);
        ASSERT_EQ(out.done, std::vector<std::string>{p}) << (out.failed.empty() ? "" : out.failed[0].second);
        EXPECT_EQ(textEndLines(p), 1);
        EXPECT_EQ(key(p, "INFO", "Site"), "B");
        EXPECT_EQ(key(p, "NEWSEC", "Other"), "1");
        EXPECT_FALSE(key(p, "DATA", "DEPTH").empty());
        EXPECT_TRUE(utiltest::opensSilently(p));
        const std::string msg = prompter.lastMessage();
        EXPECT_NE(msg.find("[NEWSEC] DATA=Binary Appended"), std::string::npos) << msg;
        EXPECT_NE(msg.find("[GPS] data="), std::string::npos) << msg;
        EXPECT_EQ(msg.find("Not changed:"), std::string::npos) << msg;
    }
}

// Depth edits whose value or result is not a finite number write nothing.
TEST(EditSafety, NonFiniteDepthEditsAreRefused) {
    testsupport::TempDir dir;
    const std::string p = dir.file("a.lif.raw.bin");
    utiltest::writeLog(p);
    const std::string before = slurp(p);
    struct Case {
        const char* name;
        void (*set)(utilities::InfoEditValues&);
    } cases[] = {
        {"multiplier overflows", [](utilities::InfoEditValues& v) { v.depthMultiplier = true; v.multiplier = "1e38"; }},
        {"multiplier 1e39", [](utilities::InfoEditValues& v) { v.depthMultiplier = true; v.multiplier = "1e39"; }},
        {"offset -1e39", [](utilities::InfoEditValues& v) { v.depthOffset = true; v.offset = "-1e39"; }},
        {"shift 3.4e38 twice", [](utilities::InfoEditValues& v) {
             v.depthShift = true;
             v.shiftAmount = "3.4e38";
             v.shiftBelow = "0";
             v.depthOffset = true;
             v.offset = "3.4e38";
         }},
        {"elevation", [](utilities::InfoEditValues& v) {
             v.keyNames[6] = "Elevation (m)";
             v.values[6] = "1e308";
             v.modify[6] = true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        utiltest::Session session;
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        utilities::InfoEditServices services{prompter, desktop, &session.log, {}, {}};
        utilities::InfoEditValues v;
        c.set(v);
        prompter.answerText(std::string("yes"));
        const auto out = utilities::InfoEdit_Save({p}, v, services);
        EXPECT_TRUE(out.edited.empty());
        EXPECT_NE(prompter.lastMessage().find("finite"), std::string::npos) << prompter.lastMessage();
        EXPECT_EQ(slurp(p), before);
        EXPECT_FALSE(fs::exists(p + ".backup"));
    }
}

// Several depth edits run one after the other, each on the list the one before
// wrote with three decimals: offset 0.0004 then multiplier 3 on 0 .. 30 ft.
TEST(EditSafety, DepthEditsRoundBetweenSteps) {
    testsupport::TempDir dir;
    const std::string p = dir.file("a.lif.raw.bin");
    utiltest::writeLog(p, utiltest::LogSpec{}.pts(301).by(0.1f));
    utiltest::Session session;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    utilities::InfoEditServices services{prompter, desktop, &session.log, {}, {}};
    utilities::InfoEditValues v;
    v.depthOffset = true;
    v.offset = "0.0004";
    v.depthMultiplier = true;
    v.multiplier = "3";
    prompter.answerText(std::string("yes"));
    ASSERT_EQ(utilities::InfoEdit_Save({p}, v, services).edited.size(), 1u) << prompter.lastMessage();
    std::string want;
    for (int k = 0; k <= 300; ++k) want += (k ? "," : "") + core::formatFixed(0.3 * k, 3);
    EXPECT_EQ(key(p, "DATA", "DEPTH"), want);
    // The statistics take the same steps: 30 + 0.0004 written, read back, times 3.
    EXPECT_EQ(key(p, "STATS", "Depth_Max_Ft"), core::formatGeneral(3.0f * 30.0004f));
    EXPECT_TRUE(utiltest::opensSilently(p));
}

}  // namespace
