// The waveform block read into the log's table: a file that changes while it
// is opened or under the open log, and a block large enough for memory of its
// own from the system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

TEST(BlockRead, AFileCutShortOrReplacedUnderTheOpenLogChangesNothingInIt) {
    testsupport::TempDir dir;
    const std::string path = dir.file("B_001.lif.raw.bin");
    const std::string other = dir.file("B_002.lif.raw.bin");
    opentest::writeExampleLog(path, kPoints, kSamples);
    opentest::writeExampleLog(other, kPoints / 2, kSamples);

    OpenSession s;
    ASSERT_EQ(s.load(path), modFileIO::kLoadDone) << s.prompter.lastMessage();
    const std::vector<float> waves = s.arrays.gWaveMatrix.values();
    const std::vector<float> channels = s.arrays.gChannelTable.values();
    const std::vector<float> table = s.arrays.gDataTable.values();

    // Another log copied over it by name, then the file cut 4000 bytes into
    // its block: the open log keeps every waveform, and reprocessing,
    // exporting and a further load run on.
    std::filesystem::copy_file(other, dir.file("copy.bin"));
    std::filesystem::rename(dir.file("copy.bin"), path);
    EXPECT_EQ(s.arrays.gWaveMatrix.values(), waves);
    const std::int64_t textLength =
        logfiles::locateOrdinaryBlock(path, kSamples - 1, kPoints / 2 - 1).textLength;
    ASSERT_EQ(::truncate(path.c_str(), textLength + 4000), 0);
    EXPECT_NO_THROW(modFileIO::Reprocess_AllWaves(s.pctx, s.svc));
    EXPECT_EQ(s.arrays.gWaveMatrix.values(), waves);
    EXPECT_EQ(s.arrays.gChannelTable.values(), channels);
    std::filesystem::create_directory(dir.file("out"));
    EXPECT_TRUE(modFileIO::Export_DatTxt_LIF(s.pctx, s.wave, dir.file("out")));
    // A load of the cut file is refused and leaves the open log as it was.
    EXPECT_EQ(s.load(path), modFileIO::kLoadRefused);
    EXPECT_EQ(s.arrays.gDataTable.values(), table);
    EXPECT_EQ(s.arrays.gWaveMatrix.values(), waves);
    EXPECT_EQ(s.data.File_FullPath(), path);
}

// Two versions of one log, of the same length: the second has another site
// and every stored value of its block one more.
struct TwoVersions {
    std::string a, b;
    std::vector<float> wavesA, wavesB;
};

TwoVersions twoVersions(const std::string& path) {
    opentest::writeExampleLog(path, kPoints, kSamples);
    TwoVersions v;
    v.a = slurp(path);
    const logfiles::OrdinaryBlock block = logfiles::locateOrdinaryBlock(path, kSamples - 1, kPoints - 1);
    EXPECT_EQ(block.status, logfiles::OrdinaryBlock::Status::Ok);
    v.wavesA.resize(static_cast<size_t>(block.values));
    std::memcpy(v.wavesA.data(), v.a.data() + block.textLength, v.wavesA.size() * sizeof(float));
    v.wavesB = v.wavesA;
    for (float& x : v.wavesB) x += 1.0f;
    v.b = v.a;
    const size_t site = v.b.find("Site=Example site\r\n");
    EXPECT_NE(site, std::string::npos);
    v.b.replace(site, 17, "Site=Changed site");
    std::memcpy(v.b.data() + block.textLength, v.wavesB.data(), v.wavesB.size() * sizeof(float));
    return v;
}

// Writes bytes over the file in place, as a program that rewrites a file
// without cutting it first.
void rewriteInPlace(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

enum class Outcome { VersionA, VersionB, Refused };

// What a load of a file that changes under it gave: one version whole, or a
// refusal with a message that leaves the open log as it was.
Outcome outcomeOf(int result, const OpenSession& s, const TwoVersions& v, const std::string& path,
                  const std::vector<float>& openWaves, const std::string& openPath) {
    if (result == modFileIO::kLoadRefused) {
        EXPECT_NE(s.prompter.lastMessage().find(path), std::string::npos) << s.prompter.lastMessage();
        EXPECT_FALSE(s.pctx.lastError.empty());
        EXPECT_EQ(s.data.File_FullPath(), openPath);
        EXPECT_TRUE(s.arrays.gWaveMatrix.values() == openWaves) << "the open log changed";
        return Outcome::Refused;
    }
    EXPECT_EQ(result, modFileIO::kLoadDone);
    const std::vector<float> waves = s.arrays.gWaveMatrix.values();
    if (s.data.Site() == "Example site" && waves == v.wavesA) return Outcome::VersionA;
    if (s.data.Site() == "Changed site" && waves == v.wavesB) return Outcome::VersionB;
    ADD_FAILURE() << "a mix of two versions was taken: site " << s.data.Site() << ", block of A "
                  << (waves == v.wavesA) << ", of B " << (waves == v.wavesB);
    return Outcome::Refused;
}

// Another program changes the log at a given step of its load: it gets one
// version of the file whole, or a refusal with a message, never a mix.
TEST(BlockRead, ALogChangedWhileItIsReadGivesOneWholeVersionOrARefusal) {
    struct Case {
        const char* what;
        bool afterRead;  // the change comes once the block is read, before it is processed
        bool everyRead;  // the change comes at every read of the file
        std::function<void(const std::string& path, const TwoVersions& v, int call)> change;
        Outcome expected;
        const char* message;  // in the refusal
    };
    const std::vector<Case> cases = {
        {"rewritten in place", false, false,
         [](const std::string& p, const TwoVersions& v, int) { rewriteInPlace(p, v.b); }, Outcome::VersionB,
         ""},
        {"replaced by name", false, false,
         [](const std::string& p, const TwoVersions& v, int) {
             spit(p + ".new", v.b);
             std::filesystem::rename(p + ".new", p);
         },
         Outcome::VersionB, ""},
        {"cut into its block", false, false,
         [](const std::string& p, const TwoVersions& v, int) {
             ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(v.a.size() - 4000)), 0);
         },
         Outcome::Refused, "may be truncated"},
        {"appended to", false, false,
         [](const std::string& p, const TwoVersions&, int) {
             std::ofstream(p, std::ios::binary | std::ios::app) << std::string(400, 'x');
         },
         Outcome::Refused, "do not match the file's length"},
        {"rewritten at every read", false, true,
         [](const std::string& p, const TwoVersions& v, int call) {
             rewriteInPlace(p, call % 2 ? v.a : v.b);
         },
         Outcome::Refused, "changed by another program while it was read"},
        {"cut once it was read", true, false,
         [](const std::string& p, const TwoVersions&, int) { ASSERT_EQ(::truncate(p.c_str(), 100), 0); },
         Outcome::VersionA, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string path = dir.file("C_001.lif.raw.bin");
        const std::string open = dir.file("O_001.lif.raw.bin");
        const TwoVersions v = twoVersions(path);
        opentest::writeExampleLog(open, kPoints / 3, kSamples);
        OpenSession s;
        ASSERT_EQ(s.load(open), modFileIO::kLoadDone);
        const std::vector<float> openWaves = s.arrays.gWaveMatrix.values();

        int calls = 0;
        const auto step = [&] {
            if (c.everyRead || calls == 0) c.change(path, v, calls);
            ++calls;
        };
        if (c.afterRead)
            s.display.onExtraPlotReset = step;
        else
            s.procHooks.onHeaderRead = step;
        const int result = s.load(path);
        s.display.onExtraPlotReset = nullptr;
        s.procHooks.onHeaderRead = nullptr;
        EXPECT_EQ(outcomeOf(result, s, v, path, openWaves, open), c.expected);
        if (c.expected == Outcome::Refused)
            EXPECT_NE(s.prompter.lastMessage().find(c.message), std::string::npos)
                << s.prompter.lastMessage();
        else
            EXPECT_EQ(s.prompter.messages().size(), 0u) << s.prompter.lastMessage();
    }
}

// Another program puts one version of the log and then the other in its place
// (written in full under another name, then renamed over it), over and over,
// while the log is opened again and again: each load gives one version whole,
// or refuses with a message.
TEST(BlockRead, ALogReplacedOverAndOverWhileItIsOpenedIsNeverTakenMixed) {
    testsupport::TempDir dir;
    const std::string path = dir.file("W_001.lif.raw.bin");
    const std::string open = dir.file("O_001.lif.raw.bin");
    const TwoVersions v = twoVersions(path);
    opentest::writeExampleLog(open, kPoints / 3, kSamples);
    OpenSession s;
    ASSERT_EQ(s.load(open), modFileIO::kLoadDone);

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const std::string next = path + ".next";
        for (int turn = 0; !stop.load(); ++turn) {
            const std::string& bytes = turn % 2 ? v.a : v.b;
            // In pieces, as a copy writes, then in place of the log.
            const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) break;
            for (size_t at = 0; at < bytes.size(); at += 65536) {
                const size_t n = std::min<size_t>(65536, bytes.size() - at);
                if (::pwrite(fd, bytes.data() + at, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n))
                    break;
            }
            ::close(fd);
            if (::rename(next.c_str(), path.c_str()) != 0) break;
        }
    });
    for (int i = 0; i < 30; ++i) {
        const std::vector<float> before = s.arrays.gWaveMatrix.values();
        const std::string beforePath = s.data.File_FullPath();
        outcomeOf(s.load(path), s, v, path, before, beforePath);
    }
    stop = true;
    writer.join();
}

// A block large enough for memory of its own from the system: the same log
// whether the system gives huge pages for it (its pages come as the read
// reaches them) or not (they are made present first).
TEST(BlockRead, TheSameLogWithOrWithoutHugePages) {
    constexpr std::int32_t kLargePoints = 4400;  // 4.4 MB of block
    testsupport::TempDir dir;
    const std::string path = dir.file("L_001.lif.raw.bin");
    opentest::writeExampleLog(path, kLargePoints, kSamples);
    const logfiles::OrdinaryBlock block = logfiles::locateOrdinaryBlock(path, kSamples - 1, kLargePoints - 1);
    ASSERT_EQ(block.status, logfiles::OrdinaryBlock::Status::Ok);
    std::vector<float> stored;
    ASSERT_TRUE(logfiles::readFloats(path, block.textLength, block.values, stored));
    ASSERT_GE(stored.size() * sizeof(float), core::table_memory::kLargeBytes);

    std::vector<float> channels[2];
    for (const int huge : {1, 0}) {
        SCOPED_TRACE(huge ? "huge pages" : "no huge pages");
        core::table_memory::useHugePagesForTesting(huge);
        OpenSession s;
        const int result = s.load(path);
        core::table_memory::useHugePagesForTesting(-1);
        ASSERT_EQ(result, modFileIO::kLoadDone) << s.prompter.lastMessage();
        EXPECT_EQ(s.arrays.gWaveMatrix.values(), stored);
        channels[huge] = s.arrays.gChannelTable.values();
    }
    EXPECT_EQ(channels[0], channels[1]);
}

}  // namespace
