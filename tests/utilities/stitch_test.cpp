/*
 * Joins pairs of small generated logs with StitchLogs and checks the result by reading the written
 * file back. StitchRig puts log A and log B in a temporary folder of its own, so no test sees
 * another's output. The text part of a joined log is then compared through key and list, and its
 * binary part through blockOf. The cases cover where B lands for a given offset, which log's
 * statistics survive, and inputs that must be refused with a message.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/number_text.h"
#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/stitch.h"

namespace {

namespace fs = std::filesystem;
using utiltest::key;
using utiltest::LogSpec;

// The waveform bytes alone: the text in front and the four trailer bytes at the end are cut off.
// The trailer has to go because it repeats the text length, which differs between a part and the
// joined log.
std::string blockOf(const std::string& path) {
    const std::string bytes = utiltest::slurp(path);
    const auto shape = utiltest::shapeOf(path);
    return bytes.substr(static_cast<std::size_t>(shape.textLength),
                        bytes.size() - 4 - static_cast<std::size_t>(shape.textLength));
}

std::vector<float> list(const std::string& path, const char* k) {
    std::vector<float> v;
    core::modTools::SplitToSingles(key(path, "DATA", k), v);
    return v;
}

// With the default specs A has 21 points from 0 to 10 ft and B has 11 points from 0 to 5 ft, both
// in steps of 0.5. The member dir must stay declared before a, whose initializer calls it.
struct StitchRig {
    testsupport::TempDir dir;
    std::string a = dir.file("L7.lif.raw.bin");
    std::string b;
    StitchRig(LogSpec specA = LogSpec{}.pts(21).by(0.5f), LogSpec specB = LogSpec{}.pts(11).by(0.5f),
              const std::string& folderB = "sub") {
        // B's folder has to exist before writeLog can create the file in it.
        fs::create_directories(dir.path() / folderB);
        b = (dir.path() / folderB / "L8.lif.raw.bin").string();
        utiltest::writeLog(a, specA);
        utiltest::writeLog(b, specB);
    }
};

struct OffsetCase {
    std::string offset;
    std::int32_t j;          // last kept point of A
    float firstOfB;          // where B's first point lands
};

// The offset is counted from A's last depth, 10 ft. Zero, empty or non-numeric text puts B's first
// point 0.01 past that depth, while "2.5" puts it at 12.5 exactly. With "-2" A is cut back to 8
// ft, so its last kept point is 8 / 0.5 = 16 and B starts at 8.01. "-100" reaches beyond A's start
// and still keeps point 0.
TEST(Stitch, OffsetsTable) {
    const std::vector<OffsetCase> cases{
        {"0", 20, 10.01f}, {"", 20, 10.01f}, {"x", 20, 10.01f}, {"2.5", 20, 12.5f}, {"-2", 16, 8.01f},
        {"-100", 0, 0.01f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("offset '" + c.offset + "'");
        StitchRig rig;
        const auto r = utilities::StitchLogs(rig.a, rig.b, c.offset);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.outputPath, rig.dir.file("L7_L8.lif.raw.bin"));  // A's folder though B lies elsewhere
        const std::string out = r.outputPath;
        // Data_Points holds the last index, not the count. For j = 20, A gives 21 points and B 11,
        // so the lists have 32 values and the key reads 31.
        EXPECT_EQ(key(out, "DATA_INFO", "Data_Points"), std::to_string(c.j + 10 + 1));
        const auto d = list(out, "DEPTH");
        ASSERT_EQ(d.size(), static_cast<std::size_t>(c.j + 12));
        EXPECT_FLOAT_EQ(d[static_cast<std::size_t>(c.j)], 0.5f * static_cast<float>(c.j));
        EXPECT_NEAR(d[static_cast<std::size_t>(c.j) + 1], c.firstOfB, 1e-4);
        // B's own spacing is kept: its last point lies 10 steps of 0.5 ft after its first.
        EXPECT_NEAR(d.back(), c.firstOfB + 5.0f, 1e-4);
        EXPECT_EQ(key(out, "STATS", "Depth_Max_Ft"), core::formatGeneral(d.back()));
        EXPECT_EQ(r.joinedMax, core::formatGeneral(d.back()));
        // aMax is the full depth of A as read, so it stays 10 even when a negative offset drops
        // A's last points.
        EXPECT_EQ(r.aMax, "10");
        // RATE is joined with three decimals; RE stays A's text.
        EXPECT_EQ(list(out, "RATE").size(), d.size());
        EXPECT_EQ(key(out, "DATA", "RE"), key(rig.a, "DATA", "RE"));
        // Block: A's waveforms 0..j, then all of B's; trailer = text length.
        const std::string blockA = blockOf(rig.a), blockB = blockOf(rig.b);
        // A's block holds 21 waveforms of equal size, so this is the byte length of one.
        const std::size_t perWave = blockA.size() / 21;
        EXPECT_EQ(blockOf(out), blockA.substr(0, perWave * static_cast<std::size_t>(c.j + 1)) + blockB);
        const auto shape = utiltest::shapeOf(out);
        EXPECT_EQ(shape.trailer, shape.textLength);
        EXPECT_TRUE(utiltest::opensSilently(out));
    }
}

TEST(Stitch, SignalMaximumAndUnits) {
    {
        // B brighter: its maximum, moved by the base.
        StitchRig rig(LogSpec{}.pts(21).by(0.5f), LogSpec{}.pts(11).by(0.5f).scaled(4.0f));
        const auto r = utilities::StitchLogs(rig.a, rig.b, "2.5");
        ASSERT_TRUE(r.ok) << r.message;
        const float bDepth = static_cast<float>(core::leadingNumber(key(rig.b, "STATS", "Signal_MaxDepth_Ft")));
        EXPECT_EQ(key(r.outputPath, "STATS", "Signal_MaxValue"),
                  core::formatNumber(static_cast<float>(core::leadingNumber(key(rig.b, "STATS", "Signal_MaxValue"))), "#0.000"));
        // The base here is A's 10 ft plus the offset 2.5, hence 12.5 added to B's depth; the metre
        // value is converted from the moved depth.
        EXPECT_EQ(key(r.outputPath, "STATS", "Signal_MaxDepth_Ft"), core::formatNumber(bDepth + 12.5f, "#0.000"));
        EXPECT_EQ(key(r.outputPath, "STATS", "Signal_MaxDepth_M"),
                  core::formatNumber((bDepth + 12.5f) * 0.3048f, "#0.000"));
    }
}

TEST(Stitch, EqualMaximaKeepA) {
    StitchRig rig;
    // B's maximum the same value as A's.
    utiltest::setKey(rig.b, "STATS", "Signal_MaxValue", key(rig.a, "STATS", "Signal_MaxValue"));
    // A depth of 99 lies in neither log, so the result would show at once if the tie went to B.
    utiltest::setKey(rig.b, "STATS", "Signal_MaxDepth_Ft", "99");
    const auto r = utilities::StitchLogs(rig.a, rig.b, "0");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(key(r.outputPath, "STATS", "Signal_MaxDepth_Ft"),
              core::formatNumber(static_cast<float>(core::leadingNumber(key(rig.a, "STATS", "Signal_MaxDepth_Ft"))), "#0.000"));
}

TEST(Stitch, MetreLogsAndConductivity) {
    StitchRig rig(LogSpec{}.pts(21).by(0.5f).inMetres().withCond(), LogSpec{}.pts(11).by(0.5f).inMetres());
    const auto r = utilities::StitchLogs(rig.a, rig.b, "0");
    ASSERT_TRUE(r.ok) << r.message;
    const std::string out = r.outputPath;
    EXPECT_EQ(key(out, "DATA_INFO", "Conductivity"), "False");
    EXPECT_EQ(key(out, "DATA", "COND"), key(rig.a, "DATA", "COND"));  // only in A: A's text
    // These depths are in metres, so the last one is written unchanged as Depth_Max_M and the feet
    // value is derived from it.
    const float last = list(out, "DEPTH").back();
    EXPECT_EQ(key(out, "STATS", "Depth_Max_M"), core::formatGeneral(last));
    EXPECT_EQ(key(out, "STATS", "Depth_Max_Ft"), core::formatGeneral(last * 3.28084f));

    // COND in both: joined; Conductivity True.
    StitchRig both(LogSpec{}.pts(21).by(0.5f).withCond(), LogSpec{}.pts(11).by(0.5f).withCond());
    const auto r2 = utilities::StitchLogs(both.a, both.b, "0");
    ASSERT_TRUE(r2.ok) << r2.message;
    EXPECT_EQ(key(r2.outputPath, "DATA_INFO", "Conductivity"), "True");
    const auto cond = list(r2.outputPath, "COND");
    ASSERT_EQ(cond.size(), 32u);
    // Index 20 is A's last value and index 21 is B's first, carried over without any shift.
    EXPECT_FLOAT_EQ(cond[20], 30.0f);
    EXPECT_FLOAT_EQ(cond[21], 10.0f);
    // COND only in B: dropped.
    StitchRig onlyB(LogSpec{}.pts(21).by(0.5f), LogSpec{}.pts(11).by(0.5f).withCond());
    const auto r3 = utilities::StitchLogs(onlyB.a, onlyB.b, "0");
    ASSERT_TRUE(r3.ok);
    EXPECT_EQ(key(r3.outputPath, "DATA", "COND"), "");
}

TEST(Stitch, RefusedInputsLeaveNoOutput) {
    StitchRig rig(LogSpec{}.pts(21).by(0.5f), LogSpec{}.pts(11).by(0.5f).samplesOf(250));
    const std::string out = rig.dir.file("L7_L8.lif.raw.bin");
    auto r = utilities::StitchLogs(rig.a, rig.b, "0");
    EXPECT_FALSE(r.ok);
    // The message gives last indexes: B's 250 samples appear as 249.
    EXPECT_EQ(r.message, "Operation cancelled. Waveform data does not match. WavePointsA=199 WavePointsB=249");
    EXPECT_FALSE(fs::exists(out));

    // An earlier joined log stays when a later stitch is refused.
    utiltest::spit(out, "earlier");
    const std::string text = rig.dir.file("text.lif.raw.bin");
    utiltest::spit(text, "[INFO]\r\nSite=x\r\n");
    const std::string shortList = rig.dir.file("short.lif.raw.bin");
    utiltest::writeLog(shortList, LogSpec{}.pts(11).by(0.5f));
    // Two depths for a log of 11 points, so the list no longer matches the point count.
    utiltest::setKey(shortList, "DATA", "DEPTH", "0.000,0.500");
    const std::string before = utiltest::slurp(rig.a);
    for (const auto& bad : {std::string(), rig.dir.file("missing.lif.raw.bin"), text, shortList}) {
        r = utilities::StitchLogs(rig.a, bad, "0");
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_EQ(r.message.rfind("Operation cancelled. ", 0), 0u) << r.message;
    }
    EXPECT_EQ(utiltest::slurp(out), "earlier");
    EXPECT_EQ(utiltest::slurp(rig.a), before);
    EXPECT_EQ(utilities::StitchDepthRange(rig.a), std::make_pair(std::string("0"), std::string("10")));
    EXPECT_FALSE(utilities::StitchDepthRange(text));
}

// A FIFO named as a log, or a link to one, is refused at once as not a
// regular file (the watchdog only frees a stitch that waits on it).
TEST(Stitch, AFifoIsNotALog) {
    StitchRig rig;
    const std::string fifo = rig.dir.file("F.lif.raw.bin");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = rig.dir.file("G.lif.raw.bin");
    fs::create_symlink(fifo, link);
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        // Waits up to 200 x 50 ms, ten seconds, before stepping in, so a prompt refusal never
        // meets a writer.
        for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (!done) {
            // With O_NONBLOCK this open fails while nobody reads the FIFO, so the watchdog cannot
            // hang itself. Once a reader is waiting, the open succeeds and the close gives that
            // reader end of file.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const auto asA = utilities::StitchLogs(fifo, rig.b, "0");
    const auto asB = utilities::StitchLogs(rig.a, link, "0");
    // Must be set before join, since the second loop ends only on it.
    done = true;
    watchdog.join();
    EXPECT_FALSE(asA.ok);
    EXPECT_EQ(asA.message, "Operation cancelled. Log A (" + fifo + ") is not a regular file.");
    // The message names the link as it was passed in, not the FIFO behind it.
    EXPECT_EQ(asB.message, "Operation cancelled. Log B (" + link + ") is not a regular file.");
    EXPECT_FALSE(fs::exists(rig.dir.file("L7_G.lif.raw.bin")));
}

// Two parts that together hold more points than a log may are not joined:
// the loader would refuse the joined log.
TEST(Stitch, NoJoinedLogBeyondTheLoadersLimit) {
    // 6000 + 4002 = 10002 points is one above the limit of 10001; the 4001 used below meets it
    // exactly.
    StitchRig rig(LogSpec{}.pts(6000).by(0.01f), LogSpec{}.pts(4002).by(0.01f));
    auto r = utilities::StitchLogs(rig.a, rig.b, "0");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Operation cancelled. The joined log would hold 10002 points; a log holds at most 10001.");
    EXPECT_FALSE(fs::exists(rig.dir.file("L7_L8.lif.raw.bin")));
    // One point fewer is joined, and opens.
    StitchRig fits(LogSpec{}.pts(6000).by(0.01f), LogSpec{}.pts(4001).by(0.01f));
    r = utilities::StitchLogs(fits.a, fits.b, "0");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(utiltest::opensSilently(r.outputPath));
}

}  // namespace
