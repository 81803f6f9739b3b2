// How the footage statistics read their catalogues: kept between computations, read
// again when they change, and never waited on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/ascii_text.h"
#include "core/ini_file.h"
#include "core/regional.h"
#include "core/scripted_prompter.h"
#include "support/temp_dir.h"
#include "utilities/log_stats.h"

namespace {

namespace ls = utilities::logstats;

void writeDepths(const testsupport::TempDir& dir, const std::string& name, const std::vector<std::string>& depths) {
    std::string t;
    for (std::size_t i = 0; i < depths.size(); ++i)
        t += "[L" + std::to_string(i) + "]\r\nTime_Start=1/20/2008 10:00:00 AM\r\nMode=ZANTO\r\nEmulate=False\r\n"
             "Depth_Max_Ft=" + depths[i] + "\r\n";
    std::ofstream(dir.file(name), std::ios::binary) << t;
}

TEST(LogStatsReading, FilterChangesReuseCataloguesAndChangedFilesAreReadAgain) {
    testsupport::TempDir dir;
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    core::ScriptedPrompter prompter;
    const std::string folder = dir.path().string();
    const std::vector<std::string> names{"A_2008_01.lif.log", "B_2008_01.lif.log"};
    writeDepths(dir, names[0], {"3", "10"});
    writeDepths(dir, names[1], {"6"});
    ls::LogStats s;
    ls::Filters f;
    s.Stats_Compute(folder, names, f, prompter);
    EXPECT_FLOAT_EQ(s.all.total, 19.0f);
    EXPECT_EQ(s.nonRefusal.count, 2);
    f.refusalCutoff = "8";
    s.Stats_Compute(folder, names, f, prompter);
    EXPECT_FLOAT_EQ(s.all.total, 19.0f);
    EXPECT_EQ(s.nonRefusal.count, 1);

    // A catalogue grown, or rewritten at the same size, is read again.
    writeDepths(dir, names[1], {"6", "7"});
    s.Stats_Compute(folder, names, f, prompter);
    EXPECT_FLOAT_EQ(s.all.total, 26.0f);
    const auto stamp = std::filesystem::last_write_time(dir.file(names[1]));
    writeDepths(dir, names[1], {"9", "7"});
    std::filesystem::last_write_time(dir.file(names[1]), stamp + std::chrono::seconds(5));
    s.Stats_Compute(folder, names, f, prompter);
    EXPECT_FLOAT_EQ(s.all.total, 29.0f);
    EXPECT_EQ(s.nonRefusal.count, 2);

    // A catalogue that went away is reported, not counted from memory.
    std::filesystem::remove(dir.file(names[0]));
    s.Stats_Compute(folder, names, f, prompter);
    EXPECT_FLOAT_EQ(s.all.total, 16.0f);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0], "53 : File not found: " + dir.file(names[0]));
}

TEST(LogStatsReading, AFifoNamedLikeACatalogueIsReportedNotWaitedOn) {
    testsupport::TempDir dir;
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    const std::string fifo = dir.file("A_2008_01.lif.log");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeDepths(dir, "B_2008_01.lif.log", {"6"});

    // Should the FIFO be opened as a blocking reader, a writer comes and goes at once, so
    // the reader sees an empty file instead of waiting forever.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    core::ScriptedPrompter prompter;
    ls::LogStats s;
    s.Stats_Compute(dir.path().string(), {"A_2008_01.lif.log", "B_2008_01.lif.log"}, ls::Filters{}, prompter);
    done = true;
    writer.join();

    EXPECT_FLOAT_EQ(s.all.total, 6.0f);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0], "53 : File not found: " + fifo);
}

// The catalogue is read by the INI reader's rules: keys before any section and
// comments count for nothing, names of sections and keys in any letter case and
// with blanks around them, of a section name given twice (any case) the first
// section, of a key given twice the first line, quotes around a value dropped,
// a header without its "]", lines ended by LF or CR LF, the last by a lone CR;
// names in Windows-1252 come out in UTF-8. The depths tell which logs counted.
TEST(LogStatsReading, CataloguesAreReadByTheIniReadersRules) {
    const std::string bytes =
        "Depth_Max_Ft=1000\r\n; Depth_Max_Ft=2000\r\n"
        "[One]\r\nMode=ZANTO\r\n  depth_max_ft = 1 \r\nDepth_Max_Ft=2\r\n"
        "[oNE]\r\nMode=ZANTO\r\nDepth_Max_Ft=4\r\n"
        "  [ Two ]  \r\nMODE = \"ZANTO\"\r\nEmulate='TRUE'\r\nDepth_Max_Ft=8\r\n"
        "[Thr\xe9\xe9\nMode=Dravlin\nDepth_Max_Ft=16\n"
        "[Four]\r\nMode=Color\r\nmode=ZANTO\r\nDepth_Max_Ft=32\r";
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    core::ScriptedPrompter prompter;
    ls::LogStats s;
    ls::Filters f;
    s.LogCatalog_Accumulate(bytes, "A_2008_01.lif.log", f, 4.0f, prompter);
    EXPECT_EQ(s.all.count, 4);
    EXPECT_FLOAT_EQ(s.all.total, 1 + 8 + 16 + 32);
    f.excludeEmulations = true;
    f.modes = {true, true, false};
    ls::LogStats t;
    t.LogCatalog_Accumulate(bytes, "A_2008_01.lif.log", f, 4.0f, prompter);
    EXPECT_FLOAT_EQ(t.all.total, 1 + 16);
    EXPECT_TRUE(prompter.messages().empty());

    // The same logs as the INI reader gives them.
    const core::IniDocument doc(bytes, true);
    float total = 0.0f;
    for (const std::string& section : doc.sectionNames())
        if (doc.value(section, "Mode").value_or("") != "")
            total += std::stof(doc.value(section, "Depth_Max_Ft").value_or("0"));
    EXPECT_FLOAT_EQ(s.all.total, total);
    EXPECT_EQ(doc.sectionNames()[2], "Thr\xc3\xa9\xc3\xa9");

    // A depth that is no number: the message names the section in UTF-8.
    s.LogCatalog_Accumulate("[F\xfcnf]\r\nMode=ZANTO\r\nDepth_Max_Ft='x'\r\n", "B_2008_01.lif.log", ls::Filters{},
                            4.0f, prompter);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0], "13 : Type mismatch: B_2008_01.lif.log, [F\xc3\xbcnf] Depth_Max_Ft=x");
}

}  // namespace
