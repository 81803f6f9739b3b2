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

}  // namespace
