// Writing raw logs and reading them back through the section readers.
#include <gtest/gtest.h>

#include <locale.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/ini_file.h"
#include "core/regional.h"
#include "logfiles/raw_log_file.h"
#include "rawlog_fixture.h"
#include "support/scoped_locale.h"
#include "support/temp_dir.h"

namespace {

using rawlogtest::Kind;
using rawlogtest::Session;
using rawlogtest::slurp;
using rawlogtest::spit;

constexpr const char* kAltered = "Data has been altered or corrupted. A recovery attempt has been made.";

// Writes a log of the kind with the writer of its mode; the HD stream is
// recorded point by point as the recording loop does.
std::string writeLog(Session& w, Kind kind, const std::string& stem, std::int32_t points,
                     std::int32_t samples, float depthBase = 1.0f) {
    rawlogtest::fillLog(w, kind, points, samples, depthBase);
    std::string path = stem;
    if (kind == Kind::HD) {
        w.data.File_FullPath(stem + ".lif.raw.bin");
        EXPECT_TRUE(modFileIO::HDStream_Open(w.ctx));
        const int fields = 11;  // header word 0x7FF
        for (std::int32_t p = 0; p < points; ++p) {
            w.arrays.gHDRecords.assign(fields, 1);
            auto rec = w.arrays.gHDRecords.point(0);
            rec[0] = static_cast<float>(p);
            for (int s = 0; s < 4; ++s) rec[static_cast<size_t>(s + 1)] = rawlogtest::sampleValue(s, p);
            rec[7] = static_cast<float>(p * 2);                // cumulative blows (counter)
            rec[8] = w.arrays.gDataTable(core::kColDepth, p);  // depth (analog 1)
            rec[10] = w.arrays.gDataTable(4, p);               // conductivity (analog 3)
            EXPECT_TRUE(modFileIO::HDStream_PutRecord(w.ctx));
        }
    }
    const bool ok =
        kind == Kind::Color ? modFileIO::SaveRaw_Color(w.ctx, path) : modFileIO::SaveRaw_LIF(w.ctx, path);
    EXPECT_TRUE(ok) << w.ctx.lastError;
    return path;
}

class RawLogRoundTrip : public ::testing::TestWithParam<Kind> {};

TEST_P(RawLogRoundTrip, EveryArrayAndFieldReadsBack) {
    testsupport::TempDir dir;
    const Kind kind = GetParam();
    Session w;
    const std::string path = writeLog(w, kind, dir.file("ZN_001"), 250, 120);
    const char* ext =
        kind == Kind::Color ? ".clr.raw.bin" : (kind == Kind::O2 ? ".o2.raw.bin" : ".lif.raw.bin");
    EXPECT_EQ(path, dir.file("ZN_001") + ext);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    Session r;
    ASSERT_TRUE(rawlogtest::loadLog(r, path, kind)) << r.ctx.lastError;
    EXPECT_TRUE(r.prompter.records().empty()) << r.prompter.lastMessage();
    rawlogtest::expectSameLog(w, r, kind);

    const std::string bytes = slurp(path);
    if (kind == Kind::HD) {
        // No trailer, no depth list; the stream file is gone.
        EXPECT_EQ(bytes.find("DEPTH="), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(dir.file("ZN_001.lif.raw.hd")));
        EXPECT_EQ(r.arrays.gBlowTable(1, 0), 0.0f);
        EXPECT_EQ(r.arrays.gBlowTable(1, 1), 2.0f);
        EXPECT_EQ(r.arrays.gBlowTable(1, 7), 2.0f);
        EXPECT_TRUE(r.hooks.hd);
    } else {
        const auto n = static_cast<std::int32_t>(bytes.find("DATA=Binary Appended\r\n") + 22);
        EXPECT_EQ(
            logfiles::readInt32LE(reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size() - 4),
            n);
        EXPECT_EQ(bytes.size(), static_cast<size_t>(n) + 4u * 120u * 250u + 4u);
        EXPECT_EQ(r.hooks.cutoffTexts[0].empty(), kind == Kind::O2 || kind == Kind::Color);
    }
}

std::string kindName(const ::testing::TestParamInfo<Kind>& info) {
    static const char* const names[] = {"Standard", "DravlinCond", "O2", "Color", "HD"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, RawLogRoundTrip,
                         ::testing::Values(Kind::Standard, Kind::DravlinCond, Kind::O2, Kind::Color,
                                           Kind::HD),
                         kindName);

// A log written on a machine with one convention reads back the same on a machine with
// another: decimal comma or point, day or month first, 12- or 24-hour times (the logs of
// the fixture start on 7 March, a date that also reads as 3 July).
TEST(RawLogWriter, ALogReadsBackTheSameOnAMachineWithOtherConventions) {
    core::RegionalConvention french = core::RegionalConvention::german();
    french.dateSeparator = '/';
    core::RegionalConvention british = french;
    british.decimal = '.';
    std::vector<std::pair<std::string, core::RegionalConvention>> machines = {
        {"US", core::RegionalConvention::us()}, {"German", core::RegionalConvention::german()},
        {"French", french}, {"British", british}};
    // Machines set to a language whose date format has modifiers or whose AM/PM marks are not ASCII.
    for (const char* locale :
         {testsupport::kPersian, testsupport::kThai, testsupport::kHindi, testsupport::kArabic}) {
        locale_t probe = newlocale(LC_ALL_MASK, locale, static_cast<locale_t>(nullptr));
        if (probe == static_cast<locale_t>(nullptr)) continue;  // not on this machine
        freelocale(probe);
        machines.emplace_back(locale, core::RegionalConvention::fromLocale(locale));
    }
    for (const Kind kind : {Kind::Standard, Kind::Color}) {
        for (const auto& [writerName, writer] : machines) {
            for (const auto& [readerName, reader] : machines) {
                SCOPED_TRACE(writerName + " to " + readerName);
                testsupport::TempDir dir;
                Session w;
                std::string path;
                {
                    core::ScopedRegionalConvention on(writer);
                    path = writeLog(w, kind, dir.file("ZN_002"), 12, 20);
                }
                core::ScopedRegionalConvention on(reader);
                Session r;
                ASSERT_TRUE(rawlogtest::loadLog(r, path, kind)) << r.ctx.lastError;
                rawlogtest::expectSameLog(w, r, kind);
            }
        }
    }
}

TEST(RawLogWriter, OnePointLogAndEmptyBackground) {
    testsupport::TempDir dir;
    Session w;
    rawlogtest::fillLog(w, Kind::Standard, 1, 50);
    w.modes.gBlankStored = false;
    w.data.Blow_Max(0.0f);
    std::string path = dir.file("one.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path));
    EXPECT_EQ(path, dir.file("one.lif.raw.bin"));  // the extension is not added twice
    const std::string text = slurp(path);
    EXPECT_NE(text.find("\r\nBLANK= \r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nDEPTH=1.000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nRATE=0.00\r\n"), std::string::npos);
    EXPECT_EQ(text.find("BLOWCOUNTS"), std::string::npos);  // blow maximum 0
    EXPECT_EQ(text.find("COUNTER"), std::string::npos);     // depth mode 1
    EXPECT_EQ(text.find("BASELINE"), std::string::npos);

    Session r;
    ASSERT_TRUE(rawlogtest::loadLog(r, path, Kind::Standard));
    EXPECT_EQ(r.data.DataPoints(), 0);
    EXPECT_EQ(r.arrays.gWaveMatrix.values(), w.arrays.gWaveMatrix.values());
    EXPECT_EQ(r.arrays.gBlankWave, std::vector<float>(50, 0.0f));
    EXPECT_FALSE(r.hooks.buttons[1]);
    EXPECT_TRUE(r.hooks.buttons[0]);
    EXPECT_EQ(r.data.Blow_Max(), 0.0f);
}

TEST(RawLogWriter, KeysOfTheSectionsInOrder) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    testsupport::TempDir dir;
    Session w;
    w.hooks.depthModeValue = 2;
    const std::string path = writeLog(w, Kind::Standard, dir.file("keys"), 3, 10);
    const std::string text = slurp(path);
    const char* order[] = {"[INFO]",
                           "Warning=Do not edit this file directly, data will be corrupted.",
                           "Time_Start=",
                           "Mode=ZANTO",
                           "Phsph=0",
                           "Units=Ft",
                           "Emulate=True",
                           "Notes=two\x03lines",
                           "[STATS]",
                           "Signal_MaxValue=84.5",
                           "Depth_Max_M=9.5",
                           "RE_Area=1523.25",
                           "[GPS]",
                           "Latitude_Dec=48.1173",
                           "HDOP=0.9",
                           "BaseStationID=0042",
                           "[DATA_INFO]",
                           "Data_Points=2",
                           "Data_Cols=3",
                           "Wave_Points=9",
                           "Wave_DeltaX=2E-10",
                           "Cutoff_Index=41,62,95",
                           "DepthMode=2",
                           "ScatterMin=False",
                           "Hammer_Offset=0.5",
                           "PresFlow=True",
                           "HD_Int=20",
                           "HD_Avg=16",
                           "[DATA]",
                           "RE=0.00,0.50",
                           "RATE=0.00,0.25,0.50",
                           "DEPTH=1.000,1.125,1.250",
                           "BLOWCOUNTS=0.00,1.00,2.00",
                           "COUNTER=0,10,20",
                           "TIME=0.000,0.125,0.250",
                           "FLOW_UP=0.000,0.500,1.000",
                           "DATA=Binary Appended\r\n"};
    size_t at = 0;
    for (const char* key : order) {
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
}

TEST(RawLogWriter, ReplacingAnExistingLogAndTheStreamsGoOnlyAfterSuccess) {
    testsupport::TempDir dir;
    const std::string path = dir.file("rep.lif.raw.bin");
    spit(path, "[DATA_INFO]\r\nBASELINE=1,2\r\n[DATA]\r\nDATA=Binary Appended\r\nold block");
    spit(path + ".temp", "recovery stream");
    Session w;
    writeLog(w, Kind::Standard, path, 4, 8);
    const std::string text = slurp(path);
    EXPECT_EQ(text.find("old block"), std::string::npos);
    EXPECT_EQ(text.find("BASELINE"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path + ".temp"));
}

TEST(RawLogWriter, FailedWriteKeepsTheOldLogAndTheRecoveryStream) {
    testsupport::TempDir dir;
    Session w;
    rawlogtest::fillLog(w, Kind::Standard, 4, 8);
    // A folder that does not exist: nothing can be written.
    std::string missing = dir.file("gone/x.lif.raw.bin");
    EXPECT_FALSE(modFileIO::SaveRaw_LIF(w.ctx, missing));
    ASSERT_EQ(w.prompter.records().size(), 1u);
    EXPECT_NE(w.prompter.lastMessage().find("The log could not be saved:"), std::string::npos);

    // Header counts that do not match the waveform table: refused, the old file kept.
    const std::string path = dir.file("keep.lif.raw.bin");
    spit(path, "old log");
    spit(path + ".temp", "recovery stream");
    std::string p = path;
    w.data.DataPoints(10);
    EXPECT_FALSE(modFileIO::SaveRaw_LIF(w.ctx, p));
    EXPECT_EQ(slurp(path), "old log");
    EXPECT_EQ(slurp(path + ".temp"), "recovery stream");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_NE(w.ctx.lastError.find("does not match"), std::string::npos);
}

TEST(RawLogReader, LengthenedTextIsRepairedOnceWithOneMessage) {
    testsupport::TempDir dir;
    Session w;
    const std::string path = writeLog(w, Kind::Standard, dir.file("ed"), 30, 40);
    const size_t before = slurp(path).size();
    {
        // The header editor lengthens the notes by 40 bytes.
        core::cInifile ini;
        ini.setPath(path);
        ini.setSection("INFO");
        ini.setKey("Notes");
        ini.setValue("two\r\nlines" + std::string(40, 'n'));
    }
    ASSERT_EQ(slurp(path).size(), before + 40);

    Session r;
    ASSERT_TRUE(rawlogtest::loadLog(r, path, Kind::Standard)) << r.ctx.lastError;
    EXPECT_EQ(r.prompter.messages(), std::vector<std::string>{kAltered});
    EXPECT_EQ(r.arrays.gWaveMatrix.values(), w.arrays.gWaveMatrix.values());

    Session again;
    ASSERT_TRUE(rawlogtest::loadLog(again, path, Kind::Standard));
    EXPECT_TRUE(again.prompter.records().empty());
    EXPECT_EQ(again.arrays.gWaveMatrix.values(), w.arrays.gWaveMatrix.values());

    // A quiet load repairs without the message.
    {
        core::cInifile ini;
        ini.setPath(path);
        ini.setSection("INFO");
        ini.setKey("Site");
        ini.setValue("a longer site name than before");
    }
    Session quiet;
    quiet.modes.gQuietLoad = true;
    ASSERT_TRUE(rawlogtest::loadLog(quiet, path, Kind::Standard));
    EXPECT_TRUE(quiet.prompter.records().empty());
    Session after;
    ASSERT_TRUE(rawlogtest::loadLog(after, path, Kind::Standard));
    EXPECT_TRUE(after.prompter.records().empty());
}

TEST(RawLogReader, AppendedInTheNotesAndAMarkerAcrossAWindowEdge) {
    testsupport::TempDir dir;
    for (size_t notesLength : {size_t{0}, size_t{9000}, size_t{9700}, size_t{70000}}) {
        Session w;
        rawlogtest::fillLog(w, Kind::Standard, 5, 16);
        w.data.Note("Appended 2 m; DATA=Binary Appended " + std::string(notesLength, 'x'));
        std::string path = dir.file("n" + std::to_string(notesLength) + ".lif.raw.bin");
        ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path));
        Session r;
        ASSERT_TRUE(rawlogtest::loadLog(r, path, Kind::Standard)) << notesLength;
        EXPECT_TRUE(r.prompter.records().empty()) << notesLength;
        EXPECT_EQ(r.arrays.gWaveMatrix.values(), w.arrays.gWaveMatrix.values()) << notesLength;
    }
}

TEST(RawLogReader, TenThousandAndOnePointsWithDepthsOverAHundred) {
    testsupport::TempDir dir;
    Session w;
    const std::string path = writeLog(w, Kind::DravlinCond, dir.file("long"), 10001, 8, 100.5f);
    Session r;
    ASSERT_TRUE(rawlogtest::loadLog(r, path, Kind::DravlinCond)) << r.ctx.lastError;
    ASSERT_EQ(r.data.DataPoints(), 10000);
    for (std::int32_t p = 0; p <= 10000; ++p)
        ASSERT_EQ(r.arrays.gDataTable(core::kColDepth, p), w.arrays.gDataTable(core::kColDepth, p)) << p;
    EXPECT_EQ(r.arrays.gDataTable(core::kColDepth, 10000), 1350.5f);
}

TEST(RawLogReader, CountsThatDoNotFitLeaveFileAndLogUntouched) {
    testsupport::TempDir dir;
    Session w;
    const std::string path = writeLog(w, Kind::Standard, dir.file("bad"), 20, 16);
    struct Case {
        const char* key;
        const char* value;
    };
    for (const Case& c :
         {Case{"Data_Points", "2000000000"}, Case{"Data_Points", "20"}, Case{"Wave_Points", "-5"},
          Case{"Wave_Points", "abc"}, Case{"Data_Cols", "99999999"}}) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        std::string bytes = slurp(path);
        const std::string key = std::string(c.key) + "=";
        const size_t at = bytes.find(key) + key.size();
        bytes.replace(at, bytes.find("\r\n", at) - at, c.value);
        const std::string edited = dir.file("edited.lif.raw.bin");
        spit(edited, bytes);

        Session r;
        rawlogtest::fillLog(r, Kind::Standard, 3, 4);  // the log open before
        const auto previous = r.arrays.gWaveMatrix.values();
        EXPECT_FALSE(rawlogtest::loadLog(r, edited, Kind::Standard));
        EXPECT_FALSE(r.ctx.lastError.empty());
        EXPECT_EQ(r.arrays.gWaveMatrix.values(), previous);
        EXPECT_EQ(slurp(edited), bytes);
    }
}

TEST(RawLogReader, QuietLoadWithDepthOffsetLeavesTheFileAlone) {
    testsupport::TempDir dir;
    Session w;
    const std::string path = writeLog(w, Kind::Standard, dir.file("off"), 10, 8);
    const std::string bytes = slurp(path);
    Session r;
    r.modes.gQuietLoad = true;
    r.settings.setChecked("AdvOptions", "chkDepthOffset", true);
    r.settings.setText("AdvOptions", "txtDepthOffset", "-0.5ft");
    ASSERT_TRUE(rawlogtest::loadLog(r, path, Kind::Standard));
    EXPECT_EQ(slurp(path), bytes);
    EXPECT_EQ(r.arrays.gDataTable(core::kColDepth, 3), w.arrays.gDataTable(core::kColDepth, 3) - 0.5f);
    EXPECT_EQ(r.arrays.gBlowTable(0, 3), w.arrays.gDataTable(core::kColDepth, 3) - 0.5f + 0.5f);
}

TEST(RawLogReader, MetricLogShownInFeet) {
    testsupport::TempDir dir;
    Session w;
    rawlogtest::fillLog(w, Kind::Standard, 4, 8);
    w.data.Metric(true);
    w.modes.gMetric = true;
    w.arrays.gBlowTable(1, 2) = 10.0f;  // per cm
    std::string path = dir.file("m.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path));

    Session r;
    r.settings.select("AdvOptions", "optDepth_Secondary", 3);
    ASSERT_TRUE(rawlogtest::loadLog(r, path, Kind::Standard));
    EXPECT_FALSE(r.modes.gMetric);
    EXPECT_TRUE(r.modes.gUnitsConverted);
    const float depth = w.arrays.gDataTable(0, 2);
    EXPECT_FLOAT_EQ(r.arrays.gDataTable(0, 2), depth * 3.28084f);
    EXPECT_FLOAT_EQ(r.arrays.gDataTable(3, 2), w.arrays.gDataTable(3, 2) / 100.0f * 3.28084f * 12.0f);
    EXPECT_FLOAT_EQ(r.arrays.gBlowTable(1, 2), 10.0f * 100.0f / 3.28084f / 12.0f);
    EXPECT_FLOAT_EQ(r.arrays.gBlowTable(0, 2), (depth * 3.28084f + 0.5f) * 3.28084f);
    // The pressure rows follow the depths into feet.
    EXPECT_FLOAT_EQ(r.arrays.gPresFlowTable(0, 2), depth * 3.28084f + 0.708f);

    Session same;
    same.settings.select("AdvOptions", "optDepth_Secondary", 4);
    ASSERT_TRUE(rawlogtest::loadLog(same, path, Kind::Standard));
    EXPECT_TRUE(same.modes.gMetric);
    EXPECT_FALSE(same.modes.gUnitsConverted);
    EXPECT_EQ(same.arrays.gDataTable(0, 2), depth);
    EXPECT_FLOAT_EQ(same.arrays.gPresFlowTable(0, 2), depth + 0.2157984f);
}

TEST(RawLogReader, BaselineCorrectionAndMissingRE) {
    testsupport::TempDir dir;
    Session w;
    rawlogtest::fillLog(w, Kind::Standard, 2, 30);
    for (size_t i = 0; i < w.arrays.gREWave.size(); ++i)
        w.arrays.gREWave[i] = (i >= 2 && i <= 25) ? 3.5f : 10.0f;
    std::string path = dir.file("bc.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path));
    Session r;
    r.settings.setChecked("AdvOptions", "chkBaselineCorrect", true);
    ASSERT_TRUE(rawlogtest::loadLog(r, path, Kind::Standard));
    EXPECT_EQ(r.arrays.gREWave[0], 6.5f);
    EXPECT_EQ(r.arrays.gREWave[2], 0.0f);

    // Without "RE": the warning, an all-zero RE, the load goes on.
    std::string bytes = slurp(path);
    const size_t re = bytes.find("\r\nRE=");
    bytes.erase(re + 2, bytes.find("\r\n", re + 2) - re);
    const std::string noRe = dir.file("nore.lif.raw.bin");
    spit(noRe, bytes);
    Session m;
    ASSERT_TRUE(rawlogtest::loadLog(m, noRe, Kind::Standard));
    EXPECT_TRUE(m.prompter.saw(
        "File is missing an RE waveform. Load is likely to fail, possibly crashing the program."));
    EXPECT_EQ(m.arrays.gREWave, std::vector<float>(30, 0.0f));
    EXPECT_FALSE(m.hooks.buttons[0]);
}

TEST(RawLogReader, BlowColours) {
    struct Case {
        float blows;
        bool metric;
        std::int32_t colour;
    };
    auto rgb = [](int r, int g, int b) { return r + g * 256 + b * 65536; };
    for (const Case& c : {Case{0, false, rgb(255, 255, 255)}, Case{75, false, rgb(255, 128, 128)},
                          Case{200, false, rgb(255, 0, 0)}, Case{-3, false, rgb(255, 255, 255)},
                          Case{59.055118f, true, rgb(255, 0, 0)}}) {
        EXPECT_EQ(modFileIO::BlowColor(c.blows, c.metric), c.colour) << c.blows;
    }
}

TEST(HdLog, RateSpreadOverDepthStepsAndPartialTail) {
    testsupport::TempDir dir;
    Session w;
    rawlogtest::fillLog(w, Kind::HD, 3, 4);
    w.data.File_FullPath(dir.file("hd.lif.raw.bin"));
    w.hooks.dataStream = 0x7FF;
    ASSERT_TRUE(modFileIO::HDStream_Open(w.ctx));
    // Three depth steps of four records each.
    for (int step = 0; step < 3; ++step) {
        w.arrays.gHDRecords.assign(11, 4);
        for (std::int32_t rec = 0; rec < 4; ++rec)
            w.arrays.gHDRecords(8, rec) = 1.0f + static_cast<float>(step);  // analog 1 of the word 0x7FF
        ASSERT_TRUE(modFileIO::HDStream_PutRecord(w.ctx));
    }
    std::string path = dir.file("hd.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path));
    // A record cut short by a crash at the end.
    spit(path, slurp(path) + std::string(17, '\0'));

    Session r;
    ASSERT_TRUE(rawlogtest::loadLog(r, path, Kind::HD));
    ASSERT_EQ(r.data.DataPoints(), 11);
    const std::vector<float> rate = {0.0f, 0.25f, 0.5f};  // the RATE list of the three steps
    for (std::int32_t p = 0; p < 12; ++p)
        EXPECT_EQ(r.arrays.gDataTable(core::kColRate, p), rate[static_cast<size_t>(p / 4)]) << p;
}

TEST(HdLog, StreamIsEmptiedAtLogStart) {
    testsupport::TempDir dir;
    const std::string stream = dir.file("hd2.lif.raw.hd");
    spit(stream, std::string(4 + 11 * 4 * 3, '\x01'));  // left by an earlier log
    Session w;
    rawlogtest::fillLog(w, Kind::HD, 1, 4);
    w.data.File_FullPath(dir.file("hd2.lif.raw.bin"));
    ASSERT_TRUE(modFileIO::HDStream_Open(w.ctx));
    modFileIO::HDStream_Close(w.ctx);
    EXPECT_EQ(slurp(stream).size(), 4u);
    // The earlier log's records are kept where Temp File Recovery takes them, and the operator told.
    const std::string aside = dir.file("hd2_Interrupted.lif.raw.hd");
    EXPECT_EQ(slurp(aside).size(), 4u + 11 * 4 * 3);
    EXPECT_EQ(w.prompter.lastMessage(), modFileIO::interruptedHdStreamMessage(aside));
}

}  // namespace

namespace {

// Each field is read where the board's decoder put it under the block's header word: the default
// word 1439 gives depth 6, blows 5, conductivity 7 (10, 9, 11 in stat mode, bit 14); other words
// move them, a word without a field leaves its column empty.
TEST(HdLog, FieldsAreReadWhereTheHeaderWordPutsThem) {
    struct Case {
        const char* what;
        std::int32_t header;
        int fields, depth, counter, cond;
        std::array<int, 4> integrators;
    };
    constexpr int kStat = 0x4000;
    const Case cases[] = {
        {"default", 1439, 8, 6, 5, 7, {1, 2, 3, 4}},
        {"default, stat", 1439 | kStat, 12, 10, 9, 11, {1, 2, 3, 4}},
        {"quad 1 on, stat", 1471 | kStat, 13, 11, 10, 12, {1, 2, 3, 4}},
        {"analog 3 off, stat", 415 | kStat, 11, 10, 9, -1, {1, 2, 3, 4}},
        {"analog 2 on, stat", 0x7FF | kStat, 15, 12, 11, 14, {1, 2, 3, 4}},
        {"every field, stat", 0xFFF | kStat, 16, 12, 11, 14, {1, 2, 3, 4}},
        {"analogs off, stat", 159 | kStat, 10, -1, 9, -1, {1, 2, 3, 4}},
        {"no time", 1438, 7, 5, 4, 6, {0, 1, 2, 3}},
        // Two integrators in stat mode: two second words, not four.
        {"integrators 1 and 2, stat", 1415 | kStat, 8, 6, 5, 7, {1, 2, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.data.DataSets(4);
        s.data.WavePoints(3);
        s.data.Blow_Offset(0.5f);
        s.modes.gCondOn = true;
        logfiles::HdRecords rec;
        rec.header = c.header;
        rec.fields = logfiles::hdFieldCount(rec.header);
        ASSERT_EQ(rec.fields, c.fields);
        rec.records = 3;
        rec.values.assign(static_cast<std::size_t>(3 * c.fields), 0.0f);
        for (int r = 0; r < 3; ++r) {
            float* f = rec.values.data() + r * c.fields;
            for (int i = 0; i < c.fields; ++i) f[i] = static_cast<float>(100 * r + i);
            if (c.counter >= 0) f[c.counter] = static_cast<float>(10 * r * r);  // cumulative blows 0, 10, 40
            if (c.depth >= 0) f[c.depth] = 2.0f + static_cast<float>(r);
        }
        modFileIO::Load_AppendedStream(s.ctx, rec, nullptr);
        EXPECT_EQ(s.data.DataPoints(), 2);
        EXPECT_EQ(s.arrays.gDataTable(core::kColDepth, 2), c.depth >= 0 ? 4.0f : 0.0f);
        EXPECT_EQ(s.modes.gCondOn, c.cond >= 0);
        if (c.cond >= 0) {
            EXPECT_EQ(s.arrays.gDataTable(4, 1), static_cast<float>(100 + c.cond));
            EXPECT_EQ(s.data.Cond_Max(), static_cast<float>(200 + c.cond));
        }
        EXPECT_EQ(s.arrays.gBlowTable(1, 2), 30.0f);
        EXPECT_EQ(s.data.Blow_Max(), 30.0f);
        EXPECT_EQ(s.arrays.gBlowTable(0, 1), c.depth >= 0 ? 3.5f : 0.5f);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(s.arrays.gWaveMatrix(k, 2),
                      c.integrators[static_cast<std::size_t>(k)] >= 0
                          ? static_cast<float>(200 + c.integrators[static_cast<std::size_t>(k)])
                          : 0.0f)
                << "integrator " << k + 1;
    }
}

TEST(ColorLog, StaleTrailerIsRepairedWithTheMessage) {
    testsupport::TempDir dir;
    Session w;
    std::string path = writeLog(w, Kind::Color, dir.file("c"), 6, 20);
    std::string bytes = slurp(path);
    bytes.insert(bytes.find("Site=") + 5, "longer ");
    spit(path, bytes);
    Session r;
    r.modes.gQuietLoad = true;  // the colour reader tells even then
    ASSERT_TRUE(rawlogtest::loadLog(r, path, Kind::Color));
    EXPECT_EQ(r.prompter.messages(), std::vector<std::string>{kAltered});
    EXPECT_EQ(r.arrays.gWaveMatrix.values(), w.arrays.gWaveMatrix.values());
}

}  // namespace
