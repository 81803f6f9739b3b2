// Side files that a power cut left with a torn end (a broken last line, NUL bytes) are cut back to
// their last whole line: the oxygen readings when continued, every side file of a push when its
// recovery stream is recovered (whether or not it yields points) or its log opened, and the earlier
// dissipation tests of a log when it gets a new one. Another user's files are left alone.
#include "logfiles/side_file_tails.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/regional.h"
#include "logfiles/file_io.h"
#include "logfiles/recovery_stream.h"
#include "logfiles/temp_recovery.h"
#include "open_fixture.h"
#include "rawlog_fixture.h"
#include "support/temp_dir.h"

namespace {

using rawlogtest::Kind;
using rawlogtest::Session;
using rawlogtest::slurp;
using rawlogtest::spit;

const std::string kWhole =
    "Depth\tSignal\tLat\tLong\t\r\n1.000\t12.500\t45.5\t-73.25\r\n2.000\t13.500\t45.5\t-73.25\r\n";

std::string nuls(std::size_t n) {
    return std::string(n, '\0');
}

TEST(SideFileTails, TornEndsAreCutBackToTheLastWholeLine) {
    std::string longWhole;
    while (longWhole.size() < 100 * 1024) longWhole += kWhole;
    struct Case {
        const char* what;
        std::string bytes, after;
    };
    const Case cases[] = {
        {"whole", kWhole, kWhole},
        {"a broken last line", kWhole + "3.000\t14.5", kWhole},
        {"NUL bytes", kWhole + nuls(4000), kWhole},
        {"a broken line and NUL bytes", kWhole + "3.0" + nuls(1000), kWhole},
        {"whole lines after NUL bytes", kWhole + nuls(4096) + "4.000\t1.000\t0\t0\r\n", kWhole},
        {"no whole line", "Depth\tSig", ""},
        {"a long file", longWhole + "5.0", longWhole},
        {"empty", "", ""},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("T.lif.gps.txt");
        spit(path, c.bytes);
        EXPECT_EQ(modFileIO::CutBackTornTail(path), c.after != c.bytes);
        EXPECT_EQ(slurp(path), c.after);
    }
    // A link is never followed, and a folder is left as it is.
    const std::string target = dir.file("target.txt");
    spit(target, kWhole + "3.0");
    std::filesystem::create_symlink(target, dir.file("L.lif.gps.txt"));
    EXPECT_FALSE(modFileIO::CutBackTornTail(dir.file("L.lif.gps.txt")));
    EXPECT_EQ(slurp(target), kWhole + "3.0");
    std::filesystem::create_directory(dir.file("F.ppdt.txt"));
    EXPECT_FALSE(modFileIO::CutBackTornTail(dir.file("F.ppdt.txt")));
    EXPECT_FALSE(modFileIO::CutBackTornTail(dir.file("missing.txt")));
}

// The side files of ZN_003's push in dir, each whole lines followed by a torn end, and the files
// of other logs beside them, torn as well.
struct TornPush {
    std::string gps, readings, test1, test2, otherGps, otherTest;
    explicit TornPush(const testsupport::TempDir& dir)
        : gps(dir.file("ZN_003.lif.gps.txt")),
          readings(dir.file("ZN_003.lif.raw.bin.rt.txt")),
          test1(dir.file("ZN_003. - 12_35.ppdt.txt")),
          test2(dir.file("ZN_003. - 12_3514_26_02.ppdt.txt")),
          otherGps(dir.file("ZN_004.lif.gps.txt")),
          otherTest(dir.file("ZN_004. - 12_35.ppdt.txt")) {
        for (const std::string* path : {&gps, &readings, &test1, &test2, &otherGps, &otherTest})
            spit(*path, kWhole + "3.00" + nuls(3000));
    }
};

TEST(SideFileTails, RecoveringThePushCutsBackItsSideFiles) {
    testsupport::TempDir dir;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, 8, 20.0f);
    std::string completePath = dir.file("ZN_005.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));

    // The push of ZN_003, cut after three points.
    Session rec;
    rec.data.File_FullPath(dir.file("ZN_003.lif.raw.bin"));
    rec.modes.gPresFlowOn = true;  // as the complete log was recorded
    rec.arrays.gPresFlowRow = {5.0f, 1.0f, 10.0f, 3.0f, 40.0f};
    modFileIO::TempStream ts;
    for (std::int32_t p = 0; p < 3; ++p) {
        rec.arrays.gDataRow = {5.0f + static_cast<float>(p) * 0.5f, 0.0f, 255.0f, 1.25f};
        rec.arrays.gWave.assign(8, static_cast<float>(p));
        ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
    }
    modFileIO::TempStream_Close(ts);
    const TornPush torn(dir);

    Session s;
    std::string tempPath = dir.file("ZN_003.lif.raw.bin.temp");
    const std::string out = modFileIO::TempRecovery(s.ctx, tempPath, completePath, [&](const std::string& p) {
        return rawlogtest::loadLog(s, p, Kind::Standard) ? 1 : 0;
    });
    ASSERT_EQ(out, dir.file("ZN_003_Recovered.lif.raw.bin")) << s.prompter.lastMessage();
    for (const std::string* path : {&torn.gps, &torn.readings, &torn.test1, &torn.test2})
        EXPECT_EQ(slurp(*path), kWhole) << *path;
    // Another log's files are not the push's.
    for (const std::string* path : {&torn.otherGps, &torn.otherTest})
        EXPECT_EQ(slurp(*path), kWhole + "3.00" + nuls(3000)) << *path;
}

TEST(SideFileTails, ANewDissipationTestCutsBackTheEarlierTestsOfItsLog) {
    testsupport::TempDir dir;
    const TornPush torn(dir);
    Session s;
    s.data.File_FullPath(dir.file("ZN_003.lif.raw.bin"));
    ASSERT_TRUE(modFileIO::PPDT_OpenLog(s.ctx, "12.35"));
    const std::string test = s.ctx.gPPDTPath;
    EXPECT_NE(test, torn.test1);  // that name is taken: the new test has the time in its name
    for (const std::string* path : {&torn.test1, &torn.test2}) EXPECT_EQ(slurp(*path), kWhole) << *path;
    for (const std::string* path : {&torn.gps, &torn.otherTest})
        EXPECT_EQ(slurp(*path), kWhole + "3.00" + nuls(3000)) << *path;

    // The rest of the push's files when its stream is recovered; the test being written is left alone.
    EXPECT_EQ(
        modFileIO::SideFiles_CutBack(dir.file("ZN_003.lif.raw.bin"), modFileIO::SideFiles_Writing(s.ctx)),
        (std::vector<std::string>{torn.gps, torn.readings}));
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the pressure's decimal point
    ASSERT_TRUE(modFileIO::PPDT_AppendLine(s.ctx, 0, 3.25f));
    EXPECT_TRUE(modFileIO::PPDT_CloseLog(s.ctx).empty());
    EXPECT_TRUE(slurp(test).ends_with("\r\n0\t3.250\r\n")) << slurp(test);
}

}  // namespace

namespace {

// The side files of a push are whole once its stream has been through Temp File Recovery, also when
// nothing of the stream could be recovered, and those of a log once it is opened; another log's and
// another user's files are left as they are.
TEST(SideFileTails, RecoveringOrOpeningALogCutsBackItsSideFilesWhateverItsStream) {
    testsupport::TempDir dir;
    const TornPush torn(dir);
    const std::string tornBytes = kWhole + "3.00" + nuls(3000);
    {
        opentest::OpenSession complete;
        rawlogtest::fillLog(complete, Kind::Standard, 6, 8, 20.0f);
        std::string path = dir.file("ZN_004.lif.raw.bin");
        ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, path));
    }
    // ZN_003's stream is nothing but zeros: nothing is recovered, its side files are cut back all the same.
    std::string tempPath = dir.file("ZN_003.lif.raw.bin.temp");
    spit(tempPath, nuls(4096));
    {
        Session s;
        std::string completePath = dir.file("ZN_004.lif.raw.bin");
        EXPECT_EQ(modFileIO::TempRecovery(s.ctx, tempPath, completePath,
                                          [&](const std::string& p) {
                                              return rawlogtest::loadLog(s, p, Kind::Standard) ? 1 : 0;
                                          }),
                  "");
        EXPECT_NE(s.prompter.lastMessage().find("Nothing was recovered."), std::string::npos);
    }
    for (const std::string* path : {&torn.gps, &torn.readings, &torn.test1, &torn.test2})
        EXPECT_EQ(slurp(*path), kWhole) << *path;
    for (const std::string* path : {&torn.otherGps, &torn.otherTest})
        EXPECT_EQ(slurp(*path), tornBytes) << *path;

    // Opening ZN_004 cuts back its own; its track, made another user's where this test may, stays.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(torn.otherGps.c_str(), 65534, 65534), 0);
    }
    opentest::OpenSession s;
    ASSERT_EQ(s.load(dir.file("ZN_004.lif.raw.bin"), true, dir.path().string()), modFileIO::kLoadDone)
        << s.prompter.lastMessage();
    EXPECT_EQ(slurp(torn.otherTest), kWhole);
    EXPECT_EQ(slurp(torn.otherGps), root ? tornBytes : kWhole);
}

}  // namespace
