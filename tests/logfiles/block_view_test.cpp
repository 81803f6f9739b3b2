// A large waveform block read through a view of its file: the same log as a
// block read into memory, a file that changes under the open log, and refused
// loads after a viewed one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_view.h"
#include "core/point_table.h"
#include "logfiles/raw_log_file.h"
#include "open_fixture.h"
#include "support/temp_dir.h"

namespace {

using opentest::OpenSession;
using rawlogtest::slurp;
using rawlogtest::spit;

constexpr std::int32_t kPoints = 1200;
constexpr std::int32_t kSamples = 250;  // 1.2 MB of block

// The log at `from` written to `to` with a key line before its marker line,
// so that its block starts at a byte offset of the given remainder mod 4.
void writeWithBlockAt(const std::string& from, const std::string& to, int remainder,
                      std::int32_t points = kPoints) {
    const logfiles::OrdinaryBlock block = logfiles::locateOrdinaryBlock(from, kSamples - 1, points - 1);
    ASSERT_EQ(block.status, logfiles::OrdinaryBlock::Status::Ok);
    std::string bytes = slurp(from);
    const auto marker = static_cast<size_t>(block.textLength) - logfiles::kDataMarkerLine.size();
    std::string pad = "Pad=\r\n";
    while ((block.textLength + static_cast<std::int64_t>(pad.size())) % 4 != remainder) pad.insert(4, "x");
    bytes.insert(marker, pad);
    unsigned char trailer[4];
    logfiles::writeInt32LE(trailer, static_cast<std::int32_t>(block.textLength + static_cast<std::int64_t>(pad.size())));
    bytes.replace(bytes.size() - 4, 4, reinterpret_cast<const char*>(trailer), 4);
    spit(to, bytes);
}

struct ViewedLogs : ::testing::Test {
    testsupport::TempDir dir;
    std::string aligned, unaligned;
    void SetUp() override {
        const std::string plain = dir.file("plain.lif.raw.bin");
        opentest::writeExampleLog(plain, kPoints, kSamples);
        aligned = dir.file("V_001.lif.raw.bin");
        unaligned = dir.file("V_002.lif.raw.bin");
        writeWithBlockAt(plain, aligned, 0);
        writeWithBlockAt(plain, unaligned, 3);
    }
};

TEST_F(ViewedLogs, AViewedBlockGivesWhatABlockReadIntoMemoryGives) {
    for (const bool baseline : {false, true}) {
        SCOPED_TRACE(baseline ? "baseline correction on" : "baseline correction off");
        const std::string before = slurp(aligned);
        OpenSession viewed, read;
        viewed.settings.setChecked("AdvOptions", "chkBaselineCorrect", baseline);
        read.settings.setChecked("AdvOptions", "chkBaselineCorrect", baseline);
        ASSERT_EQ(viewed.load(aligned), modFileIO::kLoadDone) << viewed.prompter.lastMessage();
        ASSERT_EQ(read.load(unaligned), modFileIO::kLoadDone) << read.prompter.lastMessage();
        EXPECT_TRUE(viewed.prompter.messages().empty()) << viewed.prompter.lastMessage();
        EXPECT_TRUE(viewed.arrays.gWaveMatrix.isView());
        EXPECT_FALSE(read.arrays.gWaveMatrix.isView());  // a block off a float boundary is read
        EXPECT_EQ(viewed.arrays.gWaveMatrix.itemCount(), kSamples);
        EXPECT_EQ(viewed.arrays.gWaveMatrix.pointCount(), kPoints);
        EXPECT_EQ(viewed.arrays.gWaveMatrix.values(), read.arrays.gWaveMatrix.values());
        EXPECT_EQ(viewed.arrays.gDataTable.values(), read.arrays.gDataTable.values());
        EXPECT_EQ(viewed.arrays.gChannelTable.values(), read.arrays.gChannelTable.values());
        EXPECT_EQ(viewed.data.Signal_MaxValue(), read.data.Signal_MaxValue());
        // Baseline correction writes the stored waveforms: never the file.
        EXPECT_EQ(slurp(aligned), before);
    }
}

TEST_F(ViewedLogs, AFileCutShortOrReplacedUnderTheOpenLogEndsNothing) {
    OpenSession s;
    ASSERT_EQ(s.load(aligned), modFileIO::kLoadDone);
    ASSERT_TRUE(s.arrays.gWaveMatrix.isView());
    const std::vector<float> waves = s.arrays.gWaveMatrix.values();

    // Another log copied over it by name: the open log keeps its waveforms.
    std::filesystem::copy_file(unaligned, dir.file("other.bin"));
    std::filesystem::rename(dir.file("other.bin"), aligned);
    EXPECT_EQ(s.arrays.gWaveMatrix.values(), waves);

    // Another program cuts the file under the open log 4000 bytes into its
    // block: the open log keeps every waveform, and reprocessing, exporting
    // and a further load run on.
    OpenSession u;
    const std::string third = dir.file("V_003.lif.raw.bin");
    writeWithBlockAt(dir.file("plain.lif.raw.bin"), third, 0);
    ASSERT_EQ(u.load(third), modFileIO::kLoadDone);
    ASSERT_TRUE(u.arrays.gWaveMatrix.isView());
    const std::vector<float> channels = u.arrays.gChannelTable.values();
    const std::int64_t textLength =
        logfiles::locateOrdinaryBlock(third, kSamples - 1, kPoints - 1).textLength;
    ASSERT_EQ(::truncate(third.c_str(), textLength + 4000), 0);
    EXPECT_NO_THROW(modFileIO::Reprocess_AllWaves(u.pctx, u.svc));
    EXPECT_EQ(u.arrays.gWaveMatrix.values(), waves);
    EXPECT_EQ(u.arrays.gChannelTable.values(), channels);
    std::filesystem::create_directory(dir.file("out"));
    EXPECT_TRUE(modFileIO::Export_DatTxt_LIF(u.pctx, u.wave, dir.file("out")));
    // A load of the cut file is refused and leaves the open log as it was.
    const std::vector<float> table = u.arrays.gDataTable.values();
    EXPECT_EQ(u.load(third), modFileIO::kLoadRefused);
    EXPECT_EQ(u.arrays.gDataTable.values(), table);
    EXPECT_EQ(u.arrays.gWaveMatrix.values(), waves);
}

TEST_F(ViewedLogs, ALogCutShortWhileItIsReadIsRefusedWithAMessage) {
    // The file is cut while the log is taken in, and the view cannot copy
    // its pages first (no memory left): the waveforms would read as zeros.
    OpenSession s;
    const std::int64_t textLength =
        logfiles::locateOrdinaryBlock(aligned, kSamples - 1, kPoints - 1).textLength;
    s.display.onExtraPlotReset = [&] {
        core::FileView::failCopiesForTesting(true);
        ASSERT_EQ(::truncate(aligned.c_str(), textLength + 4000), 0);
        core::FileView::failCopiesForTesting(false);
    };
    EXPECT_EQ(s.load(aligned), modFileIO::kLoadRefused);
    EXPECT_NE(s.prompter.lastMessage().find("cut short"), std::string::npos) << s.prompter.lastMessage();
    EXPECT_NE(s.prompter.lastMessage().find(aligned), std::string::npos);
    EXPECT_FALSE(s.pctx.lastError.empty());
}

TEST_F(ViewedLogs, RefusedLoadsKeepTheViewedLog) {
    OpenSession s;
    ASSERT_EQ(s.load(aligned), modFileIO::kLoadDone);
    const std::vector<float> waves = s.arrays.gWaveMatrix.values();
    const std::vector<float> table = s.arrays.gDataTable.values();
    const std::string whole = slurp(aligned);
    spit(dir.file("cut.lif.raw.bin"), whole.substr(0, whole.size() - 4000));
    std::string counts = whole;
    counts.replace(counts.find("Wave_Points="), 12, "Wave_Points=x");
    spit(dir.file("counts.lif.raw.bin"), counts);
    for (const std::string name : {"cut.lif.raw.bin", "counts.lif.raw.bin", "missing.lif.raw.bin"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(s.load(dir.file(name)), modFileIO::kLoadRefused);
        EXPECT_TRUE(s.arrays.gWaveMatrix.isView());
        EXPECT_EQ(s.arrays.gWaveMatrix.values(), waves);
        EXPECT_EQ(s.arrays.gDataTable.values(), table);
        EXPECT_EQ(s.data.File_FullPath(), aligned);
    }
    // The next log is built in the memory the viewed one leaves behind.
    ASSERT_EQ(s.load(unaligned), modFileIO::kLoadDone);
    EXPECT_FALSE(s.arrays.gWaveMatrix.isView());
    EXPECT_FALSE(s.svc.spare.gWaveMatrix.isView());  // the replaced log's file is let go
    EXPECT_EQ(s.arrays.gWaveMatrix.values(), waves);
    ASSERT_EQ(s.load(aligned), modFileIO::kLoadDone);
    EXPECT_TRUE(s.arrays.gWaveMatrix.isView());
    EXPECT_EQ(s.arrays.gWaveMatrix.values(), waves);
}

// A block off a float boundary large enough for memory of its own from the
// system: the same log whether the system gives huge pages for it (its pages
// come as the read reaches them) or not (they are made present first).
TEST(LargeReadBlock, TheSameLogWithOrWithoutHugePages) {
    constexpr std::int32_t kLargePoints = 4400;  // 4.4 MB of block
    testsupport::TempDir dir;
    const std::string plain = dir.file("L_001.lif.raw.bin");
    opentest::writeExampleLog(dir.file("example.lif.raw.bin"), kLargePoints, kSamples);
    writeWithBlockAt(dir.file("example.lif.raw.bin"), plain, 3, kLargePoints);  // read, not viewed
    const logfiles::OrdinaryBlock block =
        logfiles::locateOrdinaryBlock(plain, kSamples - 1, kLargePoints - 1);
    ASSERT_EQ(block.status, logfiles::OrdinaryBlock::Status::Ok);
    std::vector<float> stored;
    ASSERT_TRUE(logfiles::readFloats(plain, block.textLength, block.values, stored));
    ASSERT_GE(stored.size() * sizeof(float), core::table_memory::kLargeBytes);

    std::vector<float> channels[2];
    for (const int huge : {1, 0}) {
        SCOPED_TRACE(huge ? "huge pages" : "no huge pages");
        core::table_memory::useHugePagesForTesting(huge);
        OpenSession s;
        const int result = s.load(plain);
        core::table_memory::useHugePagesForTesting(-1);
        ASSERT_EQ(result, modFileIO::kLoadDone) << s.prompter.lastMessage();
        EXPECT_FALSE(s.arrays.gWaveMatrix.isView());
        EXPECT_EQ(s.arrays.gWaveMatrix.values(), stored);
        channels[huge] = s.arrays.gChannelTable.values();
    }
    EXPECT_EQ(channels[0], channels[1]);
}

}  // namespace
