#include "logfiles/recovery_stream.h"
#include "logfiles/temp_recovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "core/color_waveform.h"
#include "core/number_text.h"
#include "core/regional.h"
#include "core/sync_worker.h"
#include "logfiles/hd_record_layout.h"
#include "logfiles/raw_log_file.h"
#include "open_fixture.h"
#include "rawlog_fixture.h"
#include "support/held_io.h"
#include "support/small_disk.h"
#include "support/state_wait.h"
#include "support/temp_dir.h"

namespace {

using rawlogtest::Kind;
using rawlogtest::Session;

constexpr std::int32_t kSamples = 8;

// The point p of a push: row (depth, signal, colour, rate), pressure and flow row, waveform.
void storePoint(Session& s, std::int32_t p) {
    auto& a = s.arrays;
    a.gDataRow = {5.0f + static_cast<float>(p) * 0.5f, 2.0f * static_cast<float>(p), 255.0f, 1.25f};
    a.gPresFlowRow = {5.0f + static_cast<float>(p) * 0.5f, static_cast<float>(p),
                      10.0f + static_cast<float>(p), 3.0f, 40.0f + static_cast<float>(p)};
    a.gWave.assign(kSamples, 0.0f);
    for (std::int32_t i = 0; i < kSamples; ++i)
        a.gWave[static_cast<size_t>(i)] = static_cast<float>(i + p * 10);
}

// The quiet load as the program runs it: the sections, then a reprocessing
// that makes the signal of each point its waveform's first sample minus 15.
int quietLoad(Session& s, const std::string& path) {
    if (!rawlogtest::loadLog(s, path, Kind::Standard)) return 0;
    for (std::int32_t p = 0; p <= s.data.DataPoints(); ++p)
        s.arrays.gDataTable(core::kColSignal, p) = s.arrays.gWaveMatrix(0, p) - 15.0f;
    return 1;
}

TEST(RecoveryStream, AppendFlushesEachPointAndMovesAStaleStreamAside) {
    testsupport::TempDir dir;
    Session rec;
    rec.data.File_FullPath(dir.file("ZN_003.lif.raw.bin"));
    rec.modes.gPresFlowOn = true;
    const std::string stream = dir.file("ZN_003.lif.raw.bin.temp");
    rawlogtest::spit(stream, "an earlier push");

    modFileIO::TempStream ts;
    storePoint(rec, 0);
    ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
    const std::uintmax_t record = logfiles::tempRecordBytes({4, 5, kSamples});
    const std::uintmax_t header = logfiles::kTempStreamHeaderBytes;
    // On disk while the stream is still open.
    EXPECT_EQ(std::filesystem::file_size(stream), header + record);
    EXPECT_EQ(ts.movedAside, dir.file("ZN_003_Interrupted.lif.raw.bin.temp"));
    EXPECT_EQ(rawlogtest::slurp(ts.movedAside), "an earlier push");
    // The operator learns, once, where the earlier stream went and how to get its points back.
    ASSERT_EQ(rec.prompter.records().size(), 1u);
    EXPECT_EQ(rec.prompter.lastMessage(), "A recovery file of an earlier, interrupted push of this log name was "
                                          "found. It was kept as:\r\n" +
                                              ts.movedAside + "\r\nIts points can be recovered with Temp File Recovery.");
    storePoint(rec, 1);
    ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
    EXPECT_EQ(std::filesystem::file_size(stream), header + 2 * record);
    EXPECT_EQ(rec.prompter.records().size(), 1u);

    // A second stale stream of the same title gets the next free name.
    modFileIO::TempStream_Close(ts);
    modFileIO::TempStream second;
    ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, second));
    EXPECT_EQ(second.movedAside, dir.file("ZN_003_Interrupted2.lif.raw.bin.temp"));

    modFileIO::TempStream_Delete(rec.ctx, second);
    EXPECT_FALSE(std::filesystem::exists(stream));
    modFileIO::TempStream_Delete(rec.ctx, second);  // a second delete finds nothing
    EXPECT_FALSE(second.isOpen());
}

// The stream's header is on disk before its first record is written: a power cut in between leaves
// a stream that starts with its own header (which names its log), never a file whose size reached
// the disk with another file's old bytes at its start. Seen in the calls that reach the disk: a
// sync of the stream comes between the header's write and the first record's.
TEST(RecoveryStream, TheHeaderIsOnDiskBeforeTheFirstRecordIsWritten) {
    testsupport::TempDir dir;
    Session rec;
    rec.data.File_FullPath(dir.file("ZN_004.lif.raw.bin"));
    const std::string stream = dir.file("ZN_004.lif.raw.bin.temp");
    testsupport::HeldIo disk(dir.path().string());
    modFileIO::TempStream ts;
    for (std::int32_t p = 0; p < 2; ++p) {
        storePoint(rec, p);
        ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
    }
    modFileIO::TempStream_Close(ts);
    // The writes and syncs of the stream, in order, up to its second record.
    std::string order;
    for (const auto& call : disk.calls()) {
        if (std::filesystem::path(call.path).filename() != "ZN_004.lif.raw.bin.temp") continue;
        if (call.kind == testsupport::IoCall::Write) order += 'w';
        if (call.kind == testsupport::IoCall::Sync) order += 's';
    }
    // The header's write, its sync, then the records' writes (each may be followed by syncs).
    ASSERT_GE(order.size(), 3u) << order;
    EXPECT_EQ(order.substr(0, 3), "wsw") << order;
    EXPECT_EQ(std::filesystem::file_size(stream),
              logfiles::kTempStreamHeaderBytes + 2 * logfiles::tempRecordBytes({4, 0, kSamples}));
}

TEST(RecoveryStream, PushKilledAfterThreeAndAHalfRecords) {
    testsupport::TempDir dir;
    // The complete (bottom) log of the hole.
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, kSamples, 20.0f);
    complete.data.RYN_Unit("RecStd");
    std::string completePath = dir.file("ZN_004.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));

    // The interrupted push: three points and half of the fourth.
    Session rec;
    rec.data.File_FullPath(dir.file("ZN_003.lif.raw.bin"));
    rec.modes.gPresFlowOn = true;
    modFileIO::TempStream ts;
    for (std::int32_t p = 0; p < 3; ++p) {
        storePoint(rec, p);
        ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
    }
    modFileIO::TempStream_Close(ts);
    std::string tempPath = dir.file("ZN_003.lif.raw.bin.temp");
    {
        std::string bytes = rawlogtest::slurp(tempPath);
        bytes += bytes.substr(0, bytes.size() / 6);  // half a record
        rawlogtest::spit(tempPath, bytes);
    }

    Session s;
    const std::string out = modFileIO::TempRecovery(s.ctx, tempPath, completePath,
                                                    [&](const std::string& p) { return quietLoad(s, p); });
    ASSERT_EQ(out, dir.file("ZN_003_Recovered.lif.raw.bin"));
    // The torn record is left out, and said.
    ASSERT_EQ(s.prompter.records().size(), 1u);
    EXPECT_EQ(s.prompter.lastMessage(),
              "1 of the 4 records in the recovery stream was not written whole (cut short or lost by a power "
              "cut or a "
              "crash) and is left out; the 3 whole points are recovered.\r\n"
              "The log has no points after the depth 6 ft (record 4 of the stream).\r\n" +
                  out)
        << s.prompter.lastMessage();
    EXPECT_TRUE(std::filesystem::exists(tempPath));  // the stream stays for the operator

    // What is loaded now is the recovered log read back from disk.
    ASSERT_EQ(s.data.DataPoints(), 2);
    for (std::int32_t p = 0; p < 3; ++p) {
        EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColDepth, p), 5.0f + static_cast<float>(p) * 0.5f);
        EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColRate, p), 1.25f);
        EXPECT_FLOAT_EQ(s.arrays.gPresFlowTable(2, p), 10.0f + static_cast<float>(p));
        EXPECT_FLOAT_EQ(s.arrays.gPresFlowTable(4, p), 40.0f + static_cast<float>(p));
        for (std::int32_t i = 0; i < kSamples; ++i)
            EXPECT_FLOAT_EQ(s.arrays.gWaveMatrix(i, p), static_cast<float>(i + p * 10));
    }
    // Header, RE and background of the complete log; no GPS fix; the statistics of the points as
    // recorded.
    EXPECT_EQ(s.data.Site(), "North yard");
    EXPECT_EQ(s.arrays.gREWave, complete.arrays.gREWave);
    EXPECT_EQ(s.data.Latitude(), "");
    EXPECT_FLOAT_EQ(s.data.Signal_MaxDepth_Ft(), 6.0f);
    EXPECT_FLOAT_EQ(s.data.Depth_Max_Ft(), 6.0f);
    // Its times are the complete log's, and its header says so; it is in the catalogue once.
    EXPECT_EQ(s.data.Time_Start(), complete.data.Time_Start());
    EXPECT_EQ(s.data.Note(), "Recovered from ZN_003.lif.raw.bin.temp. The start and stop times are those of the "
                             "complete log ZN_004.lif.raw.bin, not of this push.\r\ntwo\r\nlines");
    const std::string catalogue =
        rawlogtest::slurp(modFileIO::LogCatalogPath("RecStd", core::localNow(), false));
    EXPECT_EQ(catalogue.find("[ZN_003_Recovered]"), catalogue.rfind("[ZN_003_Recovered]"));
    const std::size_t entry = catalogue.find("[ZN_003_Recovered]\r\n");
    ASSERT_NE(entry, std::string::npos) << catalogue;
    EXPECT_NE(catalogue.find("\r\nSignal_MaxValue=" + core::regional::formatGeneral(4.0f) + "\r\n", entry),
              std::string::npos)
        << catalogue;
}

TEST(RecoveryStream, RefusedStreamsWriteNothing) {
    testsupport::TempDir dir;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 2, kSamples);
    std::string completePath = dir.file("C.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));
    const std::uintmax_t record = 4 * (4 + 5 + kSamples);

    struct Case {
        const char* name;
        std::uintmax_t bytes;
        const char* message;
    };
    const Case cases[] = {
        {"short.lif.raw.bin.temp", record - 1, "holds no complete point"},
        {"long.lif.raw.bin.temp", record * 10002, "holds 10002 points, more than the 10,001 a log can hold"},
        {"wrong.temp", record, "is not a recovery stream"},
    };
    for (const Case& c : cases) {
        std::string tempPath = dir.file(c.name);
        rawlogtest::spit(tempPath, "");
        std::filesystem::resize_file(tempPath, c.bytes);
        Session s;
        EXPECT_EQ(modFileIO::TempRecovery(s.ctx, tempPath, completePath,
                                          [&](const std::string& p) { return quietLoad(s, p); }),
                  "");
        EXPECT_NE(s.prompter.lastMessage().find(c.message), std::string::npos) << s.prompter.lastMessage();
    }
    // Exactly 10,001 records are still recovered.
    std::string tempPath = dir.file("full.lif.raw.bin.temp");
    {
        std::vector<float> point(record / 4, 0.75f);
        point[2] = 255.0f;  // a colour value
        std::string bytes(reinterpret_cast<const char*>(point.data()), record);
        std::string all;
        all.reserve(record * 10001);
        for (int k = 0; k < 10001; ++k) all += bytes;
        rawlogtest::spit(tempPath, all);
    }
    Session s;
    EXPECT_EQ(modFileIO::TempRecovery(s.ctx, tempPath, completePath,
                                      [&](const std::string& p) { return quietLoad(s, p); }),
              dir.file("full_Recovered.lif.raw.bin"));
    EXPECT_EQ(s.data.DataPoints(), 10000);
    for (const char* gone : {"short_Recovered.lif.raw.bin", "long_Recovered.lif.raw.bin"})
        EXPECT_FALSE(std::filesystem::exists(dir.file(gone))) << gone;
}

TEST(RecoveryStream, AFolderThatCannotTakeTheRecoveredLogAsksForAnother) {
    testsupport::TempDir dir;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, kSamples, 20.0f);
    std::string completePath = dir.file("ZN_004.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));

    // The save dialog a push asks with, with the operator's other disk plugged in as it is shown the
    // second time.
    struct Picker : core::ScriptedPrompter {
        int picks = 0;
        std::function<void(int)> onPick;
        std::optional<std::string> savePath(const std::string& title, const std::string& initial,
                                            const std::string& filter) override {
            ++picks;
            if (onPick) onPick(picks);
            return ScriptedPrompter::savePath(title, initial, filter);
        }
    };
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "another folder");
        disktest::SmallDisk disk(dir.file(cancel ? "stick2" : "stick"), std::size_t{1} << 20);
        if (!disk.real()) GTEST_SKIP() << disk.why();
        Session rec;
        rec.data.File_FullPath(disk.file("ZN_003.lif.raw.bin"));
        rec.modes.gPresFlowOn = true;
        {
            modFileIO::TempStream ts;
            for (std::int32_t p = 0; p < 3; ++p) {
                storePoint(rec, p);
                ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
            }
        }
        std::string tempPath = disk.file("ZN_003.lif.raw.bin.temp");
        disk.fill();

        Session s;
        Picker picker;
        modFileIO::Context ctx{s.data, s.arrays, s.modes, s.settings, picker, s.hooks};
        if (!cancel) {
            picker.answerText(disk.file("ZN_003_Recovered"));  // the same full disk: asked again
            picker.answerText(dir.file("ZN_003_Recovered.lif.raw.bin"));
        }
        const std::string out =
            modFileIO::TempRecovery(ctx, tempPath, completePath, [&](const std::string& p) { return quietLoad(s, p); });
        ASSERT_FALSE(picker.records().empty());
        const std::string told = picker.records().front().text;
        EXPECT_NE(told.find("free"), std::string::npos) << told;
        EXPECT_NE(told.find("Choose another folder"), std::string::npos) << told;
        EXPECT_NE(told.find("The recovered log needs about"), std::string::npos) << told;
        EXPECT_TRUE(std::filesystem::exists(tempPath));
        EXPECT_FALSE(std::filesystem::exists(disk.file("ZN_003_Recovered.lif.raw.bin")));
        if (cancel) {
            EXPECT_EQ(out, "");
            EXPECT_EQ(picker.picks, 1);
            EXPECT_NE(picker.lastMessage().find("The recovered log was not written"), std::string::npos);
            continue;
        }
        EXPECT_EQ(picker.picks, 2);
        ASSERT_EQ(out, dir.file("ZN_003_Recovered.lif.raw.bin")) << picker.lastMessage();
        EXPECT_EQ(s.data.DataPoints(), 2);
        EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColDepth, 2), 6.0f);
        EXPECT_EQ(s.data.File_FullPath(), out);
    }
}

TEST(RecoveryStream, RecoveredLogOpensWithTheProgramsLoader) {
    testsupport::TempDir dir;
    std::string completePath = dir.file("B.lif.raw.bin");
    opentest::writeExampleLog(completePath, 6, 250);

    // The stream of the top part: three points (the complete log's waveforms) and half of a fourth.
    opentest::OpenSession probe;
    ASSERT_EQ(probe.load(completePath, true), 1);
    const std::int32_t dataSets = probe.data.DataSets();
    const bool presFlow = probe.data.PresFlow();
    std::string bytes;
    auto put = [&](float v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (std::int32_t k = 0; k < 4; ++k) {
        const size_t before = bytes.size();
        put(0.25f * static_cast<float>(k));
        for (std::int32_t c = 1; c <= dataSets; ++c) put(0.0f);
        if (presFlow)
            for (int r = 0; r < 5; ++r) put(static_cast<float>(r));
        for (float v : probe.arrays.gWaveMatrix.point(k)) put(v);
        if (k == 3) bytes.resize(before + (bytes.size() - before) / 2);
    }
    std::string tempPath = dir.file("A.lif.raw.bin.temp");
    rawlogtest::spit(tempPath, bytes);

    opentest::OpenSession s;
    const std::string out =
        modFileIO::TempRecovery(s.pctx, tempPath, completePath, modFileIO::QuietRawLogLoader(s.pctx, s.svc));
    ASSERT_EQ(out, dir.file("A_Recovered.lif.raw.bin")) << s.prompter.lastMessage();
    ASSERT_EQ(s.data.DataPoints(), 2);
    float max = 0.0f;
    for (std::int32_t k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColDepth, k), 0.25f * static_cast<float>(k));
        max = std::max(max, s.arrays.gDataTable(core::kColSignal, k));
    }
    EXPECT_GT(max, 0.0f);
    EXPECT_FLOAT_EQ(s.data.Signal_MaxValue(), max);
    EXPECT_FLOAT_EQ(s.data.Depth_Max_Ft(), 0.5f);

    // A fresh start opens it as any other log.
    opentest::OpenSession again;
    ASSERT_EQ(again.load(out, true), 1);
    EXPECT_EQ(again.data.DataPoints(), 2);
    EXPECT_FLOAT_EQ(again.data.Signal_MaxValue(), max);
}

// A power cut can leave a stream whose size reached the disk before its last pages did (zeros), a
// record cut short or one written over: such records are left out, and the operator is told how
// many, whatever the format of the stream.
TEST(RecoveryStream, RecordsNotWrittenWholeAreLeftOutAndCounted) {
    testsupport::TempDir dir;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, kSamples, 20.0f);
    std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));
    const size_t header = logfiles::kTempStreamHeaderBytes;
    const size_t record = logfiles::tempRecordBytes({4, 5, kSamples});
    const size_t bare = 4 * (4 + 5 + kSamples);  // a record of a stream written before the checks

    // Five points as the recorder writes them.
    Session rec;
    rec.data.File_FullPath(dir.file("TOP.lif.raw.bin"));
    rec.modes.gPresFlowOn = true;
    {
        modFileIO::TempStream ts;
        for (std::int32_t p = 0; p < 5; ++p) {
            storePoint(rec, p);
            ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
        }
    }
    const std::string written = rawlogtest::slurp(dir.file("TOP.lif.raw.bin.temp"));
    ASSERT_EQ(written.size(), header + 5 * record);
    // The same five points as an older stream: bare records.
    std::string older;
    for (std::int32_t p = 0; p < 5; ++p) older += written.substr(header + p * record, bare);

    struct Case {
        const char* name;
        std::function<std::string()> bytes;
        std::vector<std::int32_t> points;  // the points recovered
        int dropped, found;
    };
    const Case cases[] = {
        {"zeros after the end", [&] { return written + std::string(3 * record, '\0'); }, {0, 1, 2, 3, 4}, 3, 8},
        {"last two pages zeros",
         [&] { return written.substr(0, header + 3 * record) + std::string(2 * record, '\0'); }, {0, 1, 2}, 2, 5},
        {"last record cut short", [&] { return written.substr(0, written.size() - record / 2); }, {0, 1, 2, 3}, 1, 5},
        {"a byte written over",
         [&] {
             std::string b = written;
             b[header + 2 * record + 5] ^= 0x10;
             return b;
         },
         {0, 1, 3, 4}, 1, 5},
        {"older, zeros and half a record after the end",
         [&] { return older + std::string(2 * bare, '\0') + older.substr(0, bare / 2); }, {0, 1, 2, 3, 4}, 3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string tempPath = dir.file("TOP.lif.raw.bin.temp");
        rawlogtest::spit(tempPath, c.bytes());
        Session s;
        std::string base = completePath;
        const std::string out =
            modFileIO::TempRecovery(s.ctx, tempPath, base, [&](const std::string& p) { return quietLoad(s, p); });
        ASSERT_EQ(out, dir.file("TOP_Recovered.lif.raw.bin")) << s.prompter.lastMessage();
        ASSERT_EQ(s.data.DataPoints() + 1, static_cast<std::int32_t>(c.points.size()));
        for (size_t k = 0; k < c.points.size(); ++k) {
            const auto i = static_cast<std::int32_t>(k);
            EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColDepth, i), 5.0f + static_cast<float>(c.points[k]) * 0.5f);
            EXPECT_FLOAT_EQ(s.arrays.gWaveMatrix(kSamples - 1, i), static_cast<float>(kSamples - 1 + c.points[k] * 10));
        }
        // Never a point of zeros: the deepest point is the last one written whole.
        EXPECT_FLOAT_EQ(s.data.Depth_Max_Ft(), 5.0f + static_cast<float>(c.points.back()) * 0.5f);
        const std::string told = std::to_string(c.dropped) + " of the " + std::to_string(c.found) +
                                 " records in the recovery stream";
        EXPECT_TRUE(s.prompter.lastMessage().starts_with(told)) << s.prompter.lastMessage();
        EXPECT_NE(s.prompter.lastMessage().find("the " + std::to_string(c.points.size()) + " whole points are recovered"),
                  std::string::npos)
            << s.prompter.lastMessage();
    }

    // A stream of nothing but zeros, and one recorded with another layout, recover nothing.
    for (const bool zeros : {true, false}) {
        std::string tempPath = dir.file("TOP.lif.raw.bin.temp");
        if (zeros) {
            rawlogtest::spit(tempPath, std::string(3 * bare, '\0'));
        } else {
            std::filesystem::remove(tempPath);
            Session other;
            other.data.File_FullPath(dir.file("TOP.lif.raw.bin"));
            modFileIO::TempStream ts;
            storePoint(other, 0);  // without pressure and flow
            ASSERT_TRUE(modFileIO::TempStream_Append(other.ctx, ts));
        }
        Session s;
        std::string base = completePath;
        std::filesystem::remove(dir.file("TOP_Recovered.lif.raw.bin"));
        EXPECT_EQ(modFileIO::TempRecovery(s.ctx, tempPath, base, [&](const std::string& p) { return quietLoad(s, p); }),
                  "");
        EXPECT_NE(s.prompter.lastMessage().find(zeros ? "holds no complete point (3 records not written whole)"
                                                      : "was recorded with another layout than the complete log's"),
                  std::string::npos)
            << s.prompter.lastMessage();
        EXPECT_FALSE(std::filesystem::exists(dir.file("TOP_Recovered.lif.raw.bin")));
    }
}

// The stream of a push of `points` points of `samples` samples with pressure and flow, as the recorder
// writes it.
std::string recordedStream(const std::string& rawPath, std::int32_t points, std::int32_t samples,
                           std::int32_t firstPoint = 0) {
    Session rec;
    rec.data.File_FullPath(rawPath);
    rec.modes.gPresFlowOn = true;
    {
        modFileIO::TempStream ts;
        for (std::int32_t p = firstPoint; p < firstPoint + points; ++p) {
            storePoint(rec, p);
            rec.arrays.gWave.resize(static_cast<size_t>(samples), 0.5f);
            if (!modFileIO::TempStream_Append(rec.ctx, ts)) return {};
        }
    }
    return rawlogtest::slurp(modFileIO::TempStreamPath(rawPath));
}

// CRC-32 (IEEE) of bytes, bit by bit: the check of a stream's header.
std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// A stream as the program wrote it before headers named their log (format 2: a header of 32 bytes).
std::string asFormat2(const std::string& stream) {
    std::string h = stream.substr(0, 28);  // mark, format, layout, the stream's number
    h[8] = 2;
    const std::uint32_t check = crc32(h);
    for (int b = 0; b < 4; ++b) h += static_cast<char>((check >> (8 * b)) & 0xFF);
    return h + stream.substr(logfiles::kTempStreamHeaderBytes);
}

// A stream whose start did not reach the disk (its first sector or page came back as zeros), whose
// header or a record was written over, or which lost a page inside: exactly the records its writer
// wrote whole are recovered, and the operator reads which depths the log lacks.
TEST(RecoveryStream, DamagedStartsAndLostBlocksRecoverOnlyWhatTheWriterWrote) {
    testsupport::TempDir dir;
    constexpr std::int32_t samples = 250, points = 16;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, samples, 20.0f);
    const std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    {
        std::string p = completePath;
        ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, p));
    }
    const std::string written = recordedStream(dir.file("TOP.lif.raw.bin"), points, samples);
    const size_t header = logfiles::kTempStreamHeaderBytes;
    const size_t record = logfiles::tempRecordBytes({4, 5, samples});
    ASSERT_EQ(written.size(), header + points * record);  // 1044 bytes a record
    auto zeroed = [&](size_t from, size_t bytes) {
        std::string b = written;
        std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(from), bytes, '\0');
        return b;
    };
    auto flipped = [&](size_t at) {
        std::string b = written;
        b[at] = static_cast<char>(b[at] ^ 0x10);
        return b;
    };
    std::vector<std::int32_t> all(points);
    for (std::int32_t p = 0; p < points; ++p) all[static_cast<size_t>(p)] = p;
    auto allBut = [&](std::int32_t from, std::int32_t to) {
        std::vector<std::int32_t> v;
        for (std::int32_t p : all)
            if (p < from || p > to) v.push_back(p);
        return v;
    };
    const std::string lost =
        "The start of the recovery stream did not reach the disk (its header is lost): its records "
        "were read with the complete log's layout and each checked on its own.\r\n";
    const std::string damaged =
        "The recovery stream's header is damaged: its records were read with the complete "
        "log's layout and each checked on its own.\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::int32_t> points;  // the points recovered
        std::string told;                  // before the recovered log's path
    };
    const Case cases[] = {
        {"first sector zeros", zeroed(0, 512), allBut(0, 0),
         lost + "1 of the 16 records in the recovery stream was not written whole (cut short or lost by a "
                "power cut or "
                "a crash) and is left out; the 15 whole points are recovered.\r\n"
                "The log has no points before the depth 5.5 ft (record 1 of the stream).\r\n"},
        {"first page zeros", zeroed(0, 4096), allBut(0, 3),
         lost + "4 of the 16 records in the recovery stream were not written whole (cut short or lost by a "
                "power cut "
                "or a crash) and are left out; the 12 whole points are recovered.\r\n"
                "The log has no points before the depth 7 ft (records 1 to 4 of the stream).\r\n"},
        {"a byte of the header's layout written over", flipped(13), all, damaged},
        {"a byte of the stream's number written over", flipped(25), all, damaged},
        {"a byte of a record written over", flipped(header + 5 * record + 100), allBut(5, 5),
         "1 of the 16 records in the recovery stream was not written whole (cut short or lost by a power cut "
         "or a "
         "crash) and is left out; the 15 whole points are recovered.\r\n"
         "The log has no points between the depths 7 and 8 ft (record 6 of the stream).\r\n"},
        {"a page lost inside", zeroed(8192, 4096), allBut(7, 11),
         "5 of the 16 records in the recovery stream were not written whole (cut short or lost by a power "
         "cut or a "
         "crash) and are left out; the 11 whole points are recovered.\r\n"
         "The log has no points between the depths 8 and 11 ft (records 8 to 12 of the stream).\r\n"},
        {"first page zeros and the last record cut short", zeroed(0, 4096).substr(0, written.size() - 10),
         std::vector<std::int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
         lost + "5 of the 16 records in the recovery stream were not written whole (cut short or lost by a "
                "power cut "
                "or a crash) and are left out; the 11 whole points are recovered.\r\n"
                "The log has no points before the depth 7 ft (records 1 to 4 of the stream).\r\n"
                "The log has no points after the depth 12 ft (record 16 of the stream).\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string tempPath = dir.file("TOP.lif.raw.bin.temp");
        rawlogtest::spit(tempPath, c.bytes);
        Session s;
        std::string base = completePath;
        const std::string out = modFileIO::TempRecovery(
            s.ctx, tempPath, base, [&](const std::string& p) { return quietLoad(s, p); });
        EXPECT_EQ(out, dir.file("TOP_Recovered.lif.raw.bin")) << s.prompter.lastMessage();
        EXPECT_EQ(s.data.DataPoints() + 1, static_cast<std::int32_t>(c.points.size()));
        if (out.empty() || s.data.DataPoints() + 1 != static_cast<std::int32_t>(c.points.size())) continue;
        for (size_t k = 0; k < c.points.size(); ++k) {
            const auto i = static_cast<std::int32_t>(k);
            const float p = static_cast<float>(c.points[k]);
            EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColDepth, i), 5.0f + p * 0.5f) << k;
            EXPECT_FLOAT_EQ(s.arrays.gPresFlowTable(4, i), 40.0f + p) << k;
            EXPECT_FLOAT_EQ(s.arrays.gWaveMatrix(7, i), 7.0f + p * 10.0f) << k;
            EXPECT_FLOAT_EQ(s.arrays.gWaveMatrix(samples - 1, i), 0.5f) << k;
        }
        if (c.told.empty()) {
            EXPECT_EQ(s.prompter.records().size(), 0u) << s.prompter.lastMessage();
        } else {
            EXPECT_EQ(s.prompter.lastMessage(), c.told + out);
        }
    }

    // Streams of which nothing can be taken: the operator reads why, and no log is written.
    std::string newer = written;
    newer[8] = 4;  // the format of a later program, its header checked as such
    {
        const std::uint32_t check = crc32(newer.substr(0, header - 4));
        for (int b = 0; b < 4; ++b)
            newer[header - 4 + static_cast<size_t>(b)] = static_cast<char>((check >> (8 * b)) & 0xFF);
    }
    std::string damagedOther = recordedStream(dir.file("OTHER.lif.raw.bin"), 3, 100);  // another layout
    damagedOther[13] = static_cast<char>(damagedOther[13] ^ 0x10);
    const struct {
        const char* name;
        std::string bytes;
        std::string told;
    } refused[] = {
        {"newer format", newer,
         "The recovery stream was written by a newer version of the program (stream format 4); this version "
         "cannot "
         "read it"},
        {"damaged header, another layout", damagedOther,
         "The recovery stream's header is damaged and none of its records checks with the complete log's "
         "layout (4 "
         "values per point and 250 per waveform, with pressure and flow)"},
        {"another log's stream under this name (renamed by hand)",
         recordedStream(dir.file("MOVED.lif.raw.bin"), points, samples),
         "The recovery stream starts with the header of another log's stream (MOVED.lif.raw.bin) and holds no "
         "record of this push's. A power cut can leave an earlier stream's bytes at a stream's start; a stream "
         "renamed by hand keeps its log's name: give it back its name (MOVED.lif.raw.bin.temp) to recover it"},
        {"start lost, one record left", zeroed(0, 4096).substr(0, header + 5 * record),
         "The start of the recovery stream did not reach the disk, and none of its records can be checked "
         "with the "
         "complete log's layout (4 values per point and 250 per waveform, with pressure and flow)"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        std::string tempPath = dir.file("TOP.lif.raw.bin.temp");
        rawlogtest::spit(tempPath, c.bytes);
        std::filesystem::remove(dir.file("TOP_Recovered.lif.raw.bin"));
        Session s;
        std::string base = completePath;
        EXPECT_EQ(modFileIO::TempRecovery(s.ctx, tempPath, base,
                                          [&](const std::string& p) { return quietLoad(s, p); }),
                  "");
        EXPECT_EQ(s.prompter.lastMessage(), c.told + ":\r\n" + tempPath + "\r\nNothing was recovered.");
        EXPECT_FALSE(std::filesystem::exists(dir.file("TOP_Recovered.lif.raw.bin")));
    }
}

// A colour push keeps its points in "<log>.clr.raw.bin.temp"; when the next push of that name moves
// such a stream aside the operator is told it can be recovered, and it is: into a colour log on the
// header and references of a complete colour log, that opens with the points recorded.
TEST(RecoveryStream, ColourStreamsAreRecoveredIntoColourLogs) {
    for (const bool presFlow : {false, true}) {
        SCOPED_TRACE(presFlow ? "with pressure and flow" : "without pressure and flow");
        testsupport::TempDir dir;
        Session complete;
        rawlogtest::fillLog(complete, Kind::Color, 6, kSamples, 20.0f);
        std::string completePath = dir.file("CLR_002.clr.raw.bin");
        ASSERT_TRUE(modFileIO::SaveRaw_Color(complete.ctx, completePath));

        // The interrupted push, then a push of the same name that keeps its stream aside.
        auto push = [&](std::int32_t points, std::int32_t depthShift) {
            Session rec;
            rec.modes.gColorMode = true;
            rec.modes.gPresFlowOn = presFlow;
            rec.data.File_FullPath(dir.file("CLR_001.clr.raw.bin"));
            modFileIO::TempStream ts;
            for (std::int32_t p = 0; p < points; ++p) {
                storePoint(rec, p + depthShift);
                rec.arrays.gDataRow[1] = 1.0f;
                ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
            }
            if (depthShift != 0) {
                ASSERT_EQ(rec.prompter.records().size(), 1u);
                EXPECT_NE(
                    rec.prompter.lastMessage().find("Its points can be recovered with Temp File Recovery."),
                    std::string::npos);
            }
        };
        push(4, 0);
        push(1, 100);
        std::string tempPath = dir.file("CLR_001_Interrupted.clr.raw.bin.temp");
        ASSERT_TRUE(std::filesystem::exists(tempPath));

        // In LIF mode, or with a LIF log as the complete one, the operator is told what is needed.
        {
            opentest::OpenSession lif;
            const std::string lifLog = dir.file("LIF_001.lif.raw.bin");
            EXPECT_EQ(modFileIO::TempRecovery(lif.pctx, tempPath, completePath,
                                              modFileIO::QuietRawLogLoader(lif.pctx, lif.svc)),
                      "");
            EXPECT_EQ(lif.prompter.lastMessage(),
                      "Open the software in color mode prior to recovering this file:\r\n" + tempPath +
                          "\r\nNothing was recovered.");
            opentest::OpenSession s;
            s.modes.gColorMode = true;
            std::string lifPath = lifLog;
            EXPECT_EQ(modFileIO::TempRecovery(s.pctx, tempPath, lifPath,
                                              modFileIO::QuietRawLogLoader(s.pctx, s.svc)),
                      "");
            EXPECT_EQ(s.prompter.lastMessage(),
                      "The complete log must be a color log (*.clr.raw.bin) like the recovery stream:\r\n" +
                          lifLog + "\r\nNothing was recovered.");
        }

        opentest::OpenSession s;
        s.modes.gColorMode = true;
        const std::string out = modFileIO::TempRecovery(s.pctx, tempPath, completePath,
                                                        modFileIO::QuietRawLogLoader(s.pctx, s.svc));
        ASSERT_EQ(out, dir.file("CLR_001_Interrupted_Recovered.clr.raw.bin")) << s.prompter.lastMessage();
        EXPECT_TRUE(s.prompter.records().empty()) << s.prompter.lastMessage();

        // A fresh start opens it as a colour log: the points of the stream on the complete log's references.
        opentest::OpenSession again;
        again.modes.gColorMode = true;
        ASSERT_EQ(again.loadColor(out, true), modFileIO::kLoadDone) << again.prompter.lastMessage();
        ASSERT_EQ(again.data.DataPoints(), 3);
        for (std::int32_t p = 0; p < 4; ++p) {
            EXPECT_FLOAT_EQ(again.arrays.gDataTable(core::kColDepth, p), 5.0f + static_cast<float>(p) * 0.5f);
            EXPECT_FLOAT_EQ(again.arrays.gDataTable(core::kColRate, p), 1.25f);
            for (std::int32_t i = 0; i < kSamples; ++i)
                EXPECT_FLOAT_EQ(again.arrays.gWaveMatrix(i, p), static_cast<float>(i + p * 10));
            EXPECT_FLOAT_EQ(again.arrays.gChannelTable(0, p),
                            static_cast<float>(p * 10));  // from its spectrum
        }
        EXPECT_EQ(again.arrays.gColorRefMid, complete.arrays.gColorRefMid);
        EXPECT_EQ(again.data.Site(), "North yard");
        EXPECT_FLOAT_EQ(again.data.Depth_Max_Ft(), 6.5f);
    }
}

// After a power cut a stream's blocks past the last one put on disk can come back holding an earlier
// stream's bytes (the blocks it had before it was removed), header and records at the same places.
// Each case recovers exactly this push's points that are there, by number and value, and none of the
// earlier push's; the operator reads how many records were another push's and how many were torn.
// Only two pushes' records that reach in among each other in equal numbers, with no header of
// either, are refused.
TEST(RecoveryStream, EveryPointOfThisPushOnDiskIsRecoveredAndNoneOfAnother) {
    testsupport::TempDir dir;
    constexpr std::int32_t samples = 250, points = 30;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, samples, 20.0f);
    const std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    {
        std::string p = completePath;
        ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, p));
    }
    // This push: points 0 to 29 (5 to 19.5 ft); the earlier one: points 200 on (105 ft on).
    const std::string own = recordedStream(dir.file("TOP.lif.raw.bin"), points, samples);
    const std::string earlier = recordedStream(dir.file("OLD.lif.raw.bin"), points, samples, 200);
    ASSERT_EQ(own.size(), earlier.size());
    // The earlier stream as its save leaves it: marked as done, then removed.
    const std::string donePath = dir.file("DONE.lif.raw.bin.temp");
    rawlogtest::spit(donePath, earlier);
    std::string why;
    ASSERT_TRUE(logfiles::markTempStreamDone(donePath, why)) << why;
    const std::string done = rawlogtest::slurp(donePath);
    ASSERT_EQ(done.substr(0, 8), std::string("RY\xFF\xFF" "DONE", 8));
    // 1044 bytes a record after the header of 32: page 0 holds records 0 to 2 whole, record 3 across
    // pages 0 and 1.
    const size_t header = logfiles::kTempStreamHeaderBytes;
    const size_t record = logfiles::tempRecordBytes({4, 5, samples});
    auto at = [&](std::int32_t place) { return header + static_cast<size_t>(place) * record; };
    // own with the bytes from..to of stale (zeros where stale is empty).
    auto with = [&](std::string b, const std::string& stale, std::vector<std::pair<size_t, size_t>> spans) {
        for (auto [from, to] : spans)
            for (size_t i = from; i < to; ++i) b[i] = stale.empty() ? '\0' : stale[i];
        return b;
    };
    auto range = [](std::int32_t from, std::int32_t to) {
        std::vector<std::int32_t> v;
        for (std::int32_t p = from; p <= to; ++p) v.push_back(p);
        return v;
    };
    auto join = [](std::vector<std::int32_t> a, const std::vector<std::int32_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::int32_t> points;  // the points recovered; none: refused
        std::int64_t foreign = 0;          // records told as another push's
        std::int64_t torn = 0;             // records told as not written whole
        std::vector<bool> answers = {};    // the operator's, where asked which records are this push's
        std::int32_t groups = 0;           // where asked or refused: the groups of records listed
    };
    // Two pushes' records in turns of five, the header of neither there.
    std::string turns = with(own, {}, {{0, header}});
    for (std::int32_t p = 5; p < points; p += 10) turns = with(turns, earlier, {{at(p), at(p + 5)}});
    // A page of zeros, then three records of the earlier push before this push's own.
    const std::string zerosThenThree = with(with(own, {}, {{0, 4096}}), earlier, {{at(4), at(7)}});
    // The streams as the program wrote them before their header named their log (format 2).
    const std::string own2 = asFormat2(own), earlier2 = asFormat2(earlier);
    // An earlier push's stream of another layout (fewer samples a waveform).
    const std::string otherLayout = recordedStream(dir.file("OTHER.lif.raw.bin"), 10, 100);
    const size_t header2 = logfiles::kTempStreamHeaderBytesV2;
    const Case cases[] = {
        // A lone record of another stream cannot be told from a torn one: it is left out either way.
        {"stale tail of 1 record", with(own, earlier, {{at(29), own.size()}}), range(0, 28), 0, 1},
        {"stale tail of 2 records", with(own, earlier, {{at(28), own.size()}}), range(0, 27), 2, 0},
        {"stale tail of 3 records", with(own, earlier, {{at(27), own.size()}}), range(0, 26), 3, 0},
        {"stale tail of 20 records", with(own, earlier, {{at(10), own.size()}}), range(0, 9), 20, 0},
        {"stale tail from a page boundary", with(own, earlier, {{12288, own.size()}}), range(0, 10), 18, 1},
        {"stale records replacing some of the push's", with(own, earlier, {{at(10), at(15)}}),
         join(range(0, 9), range(15, 29)), 5, 0},
        // The start another push's stream had: its header names its own log, so its records are that
        // push's wherever they lie, and this push's are the ones left.
        {"another push's header and records in the first 4 KiB", with(own, earlier, {{0, 4096}}), range(4, 29), 3,
         1},
        {"another push's header and records in the first 16 KiB", with(own, earlier, {{0, 16384}}),
         range(16, 29), 15, 1},
        {"another push's start and a stale tail", with(own, earlier, {{0, 4096}, {at(20), own.size()}}),
         range(4, 19), 13, 1},
        {"another push's start outnumbering", with(own, earlier, {{0, at(25)}}), range(25, 29), 25, 0},
        {"another push's start of another layout", with(own, otherLayout, {{0, 4096}}), range(4, 29), 0, 4},
        {"a done-marked earlier start", with(own, done, {{0, 4096 * 5}}), range(20, 29), 19, 1},
        {"a done-marked earlier start of 4 KiB", with(own, done, {{0, 4096}}), range(4, 29), 3, 1},
        // No header names the push and two groups are left: never settled by where they lie. The
        // operator is shown both and says which is this push's, or nothing is taken.
        {"a page of zeros, three records of another push", zerosThenThree, {}, 0, 0, {false, false}, 2},
        {"a page of zeros, three records of another push, this push's chosen", zerosThenThree, range(7, 29), 3, 4,
         {false, true}, 2},
        {"a page of zeros and a stale tail", with(with(own, {}, {{0, 4096}}), earlier, {{12288, own.size()}}), {},
         0, 0, {false, false}, 2},
        {"an earlier stream outnumbering, no header of this push",
         with(with(own, {}, {{0, header}}), earlier, {{at(8), own.size()}}), {}, 0, 0, {false, false}, 2},
        {"a true tie: two pushes in turns, no header", turns, {}, 0, 0, {false, false}, 2},
        // Streams of format 2, whose header names no log: read as before where no other group is there;
        // with one, the start may be another push's and the operator chooses.
        {"format 2, whole", own2, range(0, 29)},
        {"format 2, stale tail of 2 records, the header's own chosen",
         with(own2, earlier2, {{header2 + 28 * record, own2.size()}}), range(0, 27), 2, 0, {true}, 2},
        {"format 2, another push's start in the first 4 KiB", with(own2, earlier2, {{0, 4096}}), {}, 0, 0,
         {false, false}, 2},
        {"format 2, stale tail of 20, none chosen", with(own2, earlier2, {{header2 + 10 * record, own2.size()}}),
         {}, 0, 0, {false, false}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string tempPath = dir.file("TOP.lif.raw.bin.temp");
        rawlogtest::spit(tempPath, c.bytes);
        std::filesystem::remove(dir.file("TOP_Recovered.lif.raw.bin"));
        Session s;
        s.prompter.setDefaultBool(false);
        for (bool answer : c.answers) s.prompter.answerBool(answer);
        std::string base = completePath;
        const std::string out = modFileIO::TempRecovery(s.ctx, tempPath, base,
                                                        [&](const std::string& p) { return quietLoad(s, p); });
        const std::string told = s.prompter.lastMessage();
        // Each question shows every group left, by its records and depths.
        const std::string twoPushes =
            "The recovery stream holds the records of more than one push (a power cut left an earlier stream's "
            "bytes in it), and which are this push's cannot be told";
        std::int32_t asked = 0;
        for (const auto& m : s.prompter.records()) {
            if (m.kind != core::ScriptedPrompter::Kind::YesNo) continue;
            ++asked;
            EXPECT_TRUE(m.text.starts_with(twoPushes + " from the stream:\r\n" + tempPath + "\r\n- ")) << m.text;
            std::int32_t listed = 0;
            for (size_t at = m.text.find("\r\n- "); at != std::string::npos; at = m.text.find("\r\n- ", at + 1))
                ++listed;
            EXPECT_EQ(listed, c.groups) << m.text;
        }
        EXPECT_EQ(asked, static_cast<std::int32_t>(c.answers.size()));
        if (c.points.empty()) {
            EXPECT_EQ(out, "");
            EXPECT_TRUE(told.starts_with(twoPushes + ":\r\n" + tempPath + "\r\n- ")) << told;
            EXPECT_TRUE(told.ends_with("\r\nNothing was recovered.")) << told;
            EXPECT_FALSE(std::filesystem::exists(dir.file("TOP_Recovered.lif.raw.bin")));
            continue;
        }
        ASSERT_EQ(out, dir.file("TOP_Recovered.lif.raw.bin")) << told;
        ASSERT_EQ(s.data.DataPoints() + 1, static_cast<std::int32_t>(c.points.size())) << told;
        for (size_t k = 0; k < c.points.size(); ++k) {
            const auto i = static_cast<std::int32_t>(k);
            const float p = static_cast<float>(c.points[k]);
            EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColDepth, i), 5.0f + p * 0.5f) << k;
            EXPECT_FLOAT_EQ(s.arrays.gPresFlowTable(4, i), 40.0f + p) << k;
            EXPECT_FLOAT_EQ(s.arrays.gWaveMatrix(7, i), 7.0f + p * 10.0f) << k;
        }
        // Another push's records and torn ones are counted apart.
        auto n = [](std::int64_t count) { return std::to_string(count); };
        // The first kind counted says of how many records; torn ones come first.
        const std::string ofAll = " of the 30 records in the recovery stream";
        const std::string foreignTold =
            n(c.foreign) + (c.torn > 0 ? "" : ofAll) + (c.foreign == 1 ? " is" : " are") +
            " another push's (an earlier stream's bytes that a power cut left in this one)";
        const std::string tornTold =
            n(c.torn) + ofAll + (c.torn == 1 ? " was" : " were") + " not written whole";
        EXPECT_EQ(told.find(c.foreign > 0 ? foreignTold : "another push's") != std::string::npos,
                  c.foreign > 0)
            << told;
        EXPECT_EQ(told.find(c.torn > 0 ? tornTold : "not written whole") != std::string::npos, c.torn > 0)
            << told;
    }

    // The stale tail of 20, as the operator reads it: where the other push's records lay.
    {
        std::string tempPath = dir.file("TOP.lif.raw.bin.temp");
        rawlogtest::spit(tempPath, with(own, earlier, {{at(10), own.size()}}));
        std::filesystem::remove(dir.file("TOP_Recovered.lif.raw.bin"));
        Session s;
        std::string base = completePath;
        const std::string out = modFileIO::TempRecovery(
            s.ctx, tempPath, base, [&](const std::string& p) { return quietLoad(s, p); });
        EXPECT_EQ(
            s.prompter.lastMessage(),
            "20 of the 30 records in the recovery stream are another push's (an earlier stream's bytes that "
            "a power cut left in this one) and are left out; the 10 whole points are recovered.\r\n"
            "The log has no points after the depth 9.5 ft (records 11 to 30 of the stream, all another "
            "push's).\r\n" +
                out);
    }
    // Nothing but a stream marked as done: refused.
    {
        std::string tempPath = dir.file("TOP.lif.raw.bin.temp");
        rawlogtest::spit(tempPath, done);
        Session s;
        std::string base = completePath;
        EXPECT_EQ(modFileIO::TempRecovery(s.ctx, tempPath, base,
                                          [&](const std::string& p) { return quietLoad(s, p); }),
                  "");
        EXPECT_EQ(
            s.prompter.lastMessage(),
            "The recovery stream holds only the points of a push whose log was saved whole (the stream was "
            "marked as done at that save):\r\n" +
                tempPath + "\r\nNothing was recovered.");
    }
}

// A stream of one record whose header's mark byte was written over: the header's number, which the
// record was written with, still names the push, and its point is recovered.
TEST(RecoveryStream, OneRecordUnderAHeaderWithItsMarkWrittenOver) {
    testsupport::TempDir dir;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, 250, 20.0f);
    std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));
    std::string bytes = recordedStream(dir.file("TOP.lif.raw.bin"), 1, 250, 6);
    bytes[0] = 'X';
    std::string tempPath = dir.file("TOP.lif.raw.bin.temp");
    rawlogtest::spit(tempPath, bytes);
    Session s;
    const std::string out = modFileIO::TempRecovery(s.ctx, tempPath, completePath,
                                                    [&](const std::string& p) { return quietLoad(s, p); });
    ASSERT_EQ(out, dir.file("TOP_Recovered.lif.raw.bin")) << s.prompter.lastMessage();
    ASSERT_EQ(s.data.DataPoints(), 0);
    EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColDepth, 0), 8.0f);
    EXPECT_EQ(
        s.prompter.lastMessage(),
        "The recovery stream's header is damaged: its records were read with the complete log's layout and "
        "each checked on its own.\r\n" +
            out);
}

// A record whose check holds but whose values are not numbers is left out and told; the points after
// it are recovered.
TEST(RecoveryStream, ARecordOfValuesThatAreNotNumbersIsLeftOutNotAnEnd) {
    testsupport::TempDir dir;
    constexpr std::int32_t samples = 250;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, samples, 20.0f);
    std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));
    std::string bytes = recordedStream(dir.file("TOP.lif.raw.bin"), 6, samples);
    // Record 2 written again, with its check, holding a value that is not a number.
    const logfiles::TempStreamLayout layout{4, 5, samples};
    const size_t header = logfiles::kTempStreamHeaderBytes, record = logfiles::tempRecordBytes(layout);
    std::vector<float> values(layout.values());
    std::memcpy(values.data(), bytes.data() + header + 2 * record, values.size() * 4);
    values[1] = std::numeric_limits<float>::quiet_NaN();
    std::uint32_t id = 0;
    std::memcpy(&id, bytes.data() + 24, 4);
    std::string rewritten;
    logfiles::appendTempRecord(rewritten, id, 2, values.data(), values.size());
    bytes.replace(header + 2 * record, record, rewritten);
    std::string tempPath = dir.file("TOP.lif.raw.bin.temp");
    rawlogtest::spit(tempPath, bytes);
    Session s;
    const std::string out = modFileIO::TempRecovery(s.ctx, tempPath, completePath,
                                                    [&](const std::string& p) { return quietLoad(s, p); });
    ASSERT_EQ(out, dir.file("TOP_Recovered.lif.raw.bin")) << s.prompter.lastMessage();
    ASSERT_EQ(s.data.DataPoints() + 1, 5);
    const std::int32_t kept[] = {0, 1, 3, 4, 5};
    for (std::int32_t k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColDepth, k), 5.0f + static_cast<float>(kept[k]) * 0.5f);
    EXPECT_EQ(
        s.prompter.lastMessage(),
        "1 of the 6 records in the recovery stream holds values that are not numbers and is left out; the 5 "
        "whole points are recovered.\r\n"
        "The log has no points between the depths 5.5 and 6.5 ft (record 3 of the stream, its values not "
        "numbers).\r\n" +
            out);
}

// An error that ends the recovery's job (a file system error, no memory) is told to the operator, never
// swallowed with the window.
TEST(RecoveryStream, AnErrorOfTheRecoveryJobIsTold) {
    testsupport::TempDir dir;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, 250, 20.0f);
    std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));
    std::string tempPath = dir.file("TOP.lif.raw.bin.temp");
    rawlogtest::spit(tempPath, std::string(4096, '\0'));  // the job has something to tell
    for (const bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "no memory" : "a file system error");
        Session s;
        modFileIO::RecoveryServices services;
        services.run = [](const std::function<void()>& job) { job(); };
        // The step the job puts on the caller's thread fails as the disk or the memory does.
        services.onCaller = [&](const std::function<void()>&) {
            if (memory) throw std::bad_alloc();
            throw std::filesystem::filesystem_error("cannot read", tempPath,
                                                    std::make_error_code(std::errc::io_error));
        };
        EXPECT_EQ(modFileIO::TempRecovery(
                      s.ctx, tempPath, completePath, [&](const std::string& p) { return quietLoad(s, p); },
                      services),
                  "");
        ASSERT_EQ(s.prompter.records().size(), 1u);
        const std::string told = s.prompter.lastMessage();
        EXPECT_TRUE(told.starts_with("The recovery stopped with an error (")) << told;
        EXPECT_NE(told.find(memory ? "there is not enough memory for the recovered log"
                                   : std::make_error_code(std::errc::io_error).message()),
                  std::string::npos)
            << told;
        EXPECT_TRUE(told.ends_with("):\r\n" + tempPath + "\r\nNothing was recovered.")) << told;
        EXPECT_FALSE(std::filesystem::exists(dir.file("TOP_Recovered.lif.raw.bin")));
    }
}

// A stream written before streams had a header is read as bare records only where they make sense as
// points of the complete log; the page of another file's text is not a stream at all.
TEST(RecoveryStream, AStartOfAnotherFilesBytesIsNotAnOlderStream) {
    testsupport::TempDir dir;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, 250, 20.0f);
    std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));
    std::string text;
    while (text.size() < 4096)
        text += "Boring log B-12, sand, fine to medium, moist; 194.255 ft below grade. Field notes follow. ";
    text.resize(4096);
    std::string tempPath = dir.file("TOP.lif.raw.bin.temp");
    rawlogtest::spit(tempPath, text);
    Session s;
    EXPECT_EQ(modFileIO::TempRecovery(s.ctx, tempPath, completePath,
                                      [&](const std::string& p) { return quietLoad(s, p); }),
              "");
    EXPECT_EQ(s.prompter.lastMessage(),
              "The recovery stream starts with neither a stream's header nor zeros, and none of its records makes "
              "sense as a point of the complete log's layout (4 values per point and 250 per waveform, with "
              "pressure and flow): it is not a recovery stream of this program:\r\n" +
                  tempPath + "\r\nNothing was recovered.");
    EXPECT_FALSE(std::filesystem::exists(dir.file("TOP_Recovered.lif.raw.bin")));
}

// A push's save marks its stream as done before it removes it: the blocks the stream leaves are never
// taken for the points of the file that gets them next.
TEST(RecoveryStream, TheSaveOfAPushMarksItsStreamDoneBeforeRemovingIt) {
    testsupport::TempDir dir;
    Session rec;
    rawlogtest::fillLog(rec, Kind::Standard, 3, kSamples);
    rec.data.File_FullPath(dir.file("ZN_007.lif.raw.bin"));
    modFileIO::TempStream ts;
    for (std::int32_t p = 0; p < 3; ++p) {
        storePoint(rec, p);
        ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
    }
    modFileIO::TempStream_Close(ts);
    const std::string stream = dir.file("ZN_007.lif.raw.bin.temp");
    // A second name of the stream's file keeps its bytes once the save removes the stream.
    const std::string kept = dir.file("kept");
    ASSERT_EQ(::link(stream.c_str(), kept.c_str()), 0);
    std::string path = dir.file("ZN_007.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(rec.ctx, path)) << rec.ctx.lastError;
    EXPECT_FALSE(std::filesystem::exists(stream));
    const std::string bytes = rawlogtest::slurp(kept);
    EXPECT_EQ(bytes.substr(0, 8), std::string("RY\xFF\xFF" "DONE", 8));
}

// The files of a folder whose names start with title, with their bytes.
std::map<std::string, std::string> filesOf(const std::string& folder, const std::string& title) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(title)) files[name] = rawlogtest::slurp(e.path().string());
    }
    return files;
}

// The complete log is only read: neither it nor its text export is written. The recovered log is
// written once and opened once; a colour log's export carries the Munsell texts of its spectra,
// computed as the recording computes them.
TEST(RecoveryStream, TheCompleteLogIsOnlyReadAndTheRecoveredOneWrittenOnce) {
    constexpr std::int32_t bands = 131;
    const std::string tables = std::string(RYN_PROGRAM_DATA_DIR) + "/lib";
    for (const bool color : {false, true}) {
        SCOPED_TRACE(color ? "colour" : "LIF");
        testsupport::TempDir dir;
        const std::string ext = color ? ".clr.raw.bin" : ".lif.raw.bin";
        const std::string txt = color ? ".clr.dat.txt" : ".lif.dat.txt";
        Session complete;
        rawlogtest::fillLog(complete, color ? Kind::Color : Kind::Standard, 6, bands, 20.0f);
        std::string completePath = dir.file("CL2" + ext);
        ASSERT_TRUE(color ? modFileIO::SaveRaw_Color(complete.ctx, completePath)
                          : modFileIO::SaveRaw_LIF(complete.ctx, completePath));
        // Its export as the operator made it, with texts this program would write otherwise.
        rawlogtest::spit(dir.file("CL2" + txt), "Depth\tSignal\r\n17.40003\t2.5\r\n");
        const auto before = filesOf(dir.path().string(), "CL2");

        // The interrupted push: spectra whose colours differ from point to point.
        Session rec;
        rec.modes.gColorMode = color;
        rec.modes.gPresFlowOn = !color;
        rec.data.File_FullPath(dir.file("CL1" + ext));
        {
            modFileIO::TempStream ts;
            for (std::int32_t p = 0; p < 4; ++p) {
                storePoint(rec, p);
                rec.arrays.gWave.assign(bands, 0.0f);
                for (std::int32_t b = 0; b < bands; ++b)
                    rec.arrays.gWave[static_cast<size_t>(b)] =
                        0.2f + 0.01f * static_cast<float>(b % (10 + 7 * p)) * static_cast<float>(p + 1);
                ASSERT_TRUE(modFileIO::TempStream_Append(rec.ctx, ts));
            }
        }
        std::string tempPath = dir.file("CL1" + ext + ".temp");
        const std::string stream = rawlogtest::slurp(tempPath);

        opentest::OpenSession s;
        s.modes.gColorMode = color;
        core::cRYN_ColorWaveform colour;
        ASSERT_TRUE(colour.Init(tables)) << colour.lastError();
        colour.setReferences(&s.arrays);  // the program's computation works on the program's log
        std::vector<std::string> loads;
        const modFileIO::QuietLoader programLoad = modFileIO::QuietRawLogLoader(s.pctx, s.svc);
        modFileIO::RecoveryServices services;
        services.colour = &colour;
        const std::string out = modFileIO::TempRecovery(
            s.pctx, tempPath, completePath,
            [&](const std::string& p) {
                loads.push_back(p);
                return programLoad(p);
            },
            services);
        ASSERT_EQ(out, dir.file("CL1_Recovered" + ext)) << s.prompter.lastMessage();
        const auto after = filesOf(dir.path().string(), "CL2");
        EXPECT_EQ(after.size(), before.size());
        for (const auto& [name, bytes] : before) {
            const auto now = after.find(name);
            EXPECT_TRUE(now != after.end() && now->second == bytes) << name << " was written";
        }
        EXPECT_EQ(loads, std::vector<std::string>{out});
        EXPECT_EQ(rawlogtest::slurp(tempPath), stream);
        ASSERT_EQ(s.data.DataPoints(), 3);
        if (!color) continue;

        // The recovered log's export: the Munsell texts of each spectrum on the complete log's references.
        core::cRYN_ColorWaveform expected;
        ASSERT_TRUE(expected.Init(tables));
        expected.setReferences(&complete.arrays);
        std::ifstream exported(dir.file("CL1_Recovered" + txt));
        std::string line;
        std::getline(exported, line);
        std::set<std::string> hues;
        for (std::int32_t p = 0; p < 4; ++p) {
            ASSERT_TRUE(std::getline(exported, line)) << p;
            std::vector<std::string> cells;
            std::stringstream row(line);
            for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
            ASSERT_GE(cells.size(), 9u);
            expected.Process_Wave(s.arrays.gWaveMatrix.point(p));
            EXPECT_FALSE(expected.Munsell_Hue().empty());
            EXPECT_EQ(cells[6], expected.Munsell_Hue()) << p;
            EXPECT_EQ(cells[7], expected.Munsell_Value()) << p;
            EXPECT_EQ(cells[8].substr(0, cells[8].find('\r')), expected.Munsell_Chroma()) << p;
            hues.insert(cells[6] + "/" + cells[7] + "/" + cells[8]);
        }
        EXPECT_GT(hues.size(), 1u);  // the points' own colours, not one for all
    }
}

}  // namespace

// A recovery whose log goes to a folder whose disk does not answer waits for it no longer than the
// program's limit, runs on its own thread meanwhile, tells the operator that the disk is not
// answering and asks for another folder, where the log is written whole.
TEST(RecoveryStream, ASaveOntoADiskThatDoesNotAnswerAsksForAnotherFolder) {
    testsupport::TempDir dir;
    constexpr std::int32_t samples = 250, points = 10;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, samples, 20.0f);
    std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));
    const std::string field = dir.file("field"), other = dir.file("other");
    std::filesystem::create_directories(field);
    std::filesystem::create_directories(other);
    ASSERT_FALSE(recordedStream(field + "/TOP.lif.raw.bin", points, samples).empty());
    core::SyncWorker worker;
    worker.setNotAnsweringAfter(std::chrono::milliseconds(300));
    {
        testsupport::HeldIo disk(field);
        worker.setProgressFunction(disk.progressFunction());
        disk.hold(testsupport::IoCall::Sync);  // the stick stops taking what it is given
        Session s;
        s.ctx.syncWorker = &worker;
        const std::string elsewhere = other + "/TOP_Recovered.lif.raw.bin";
        s.prompter.answerText(elsewhere);
        modFileIO::RecoveryServices services;
        const auto caller = std::this_thread::get_id();
        std::thread::id ran;
        services.run = [&](const std::function<void()>& job) {
            std::thread t([&] {
                ran = std::this_thread::get_id();
                job();
            });
            t.join();
        };
        services.onCaller = [](const std::function<void()>& step) { step(); };
        std::string tempPath = field + "/TOP.lif.raw.bin.temp";
        const std::string out = modFileIO::TempRecovery(
            s.ctx, tempPath, completePath, [&](const std::string& p) { return quietLoad(s, p); }, services);
        EXPECT_NE(ran, caller);
        ASSERT_EQ(out, elsewhere) << s.prompter.lastMessage();
        // Told why, then asked where.
        const auto& told = s.prompter.records();
        ASSERT_GE(told.size(), 2u);
        EXPECT_EQ(told[0].kind, core::ScriptedPrompter::Kind::Info);
        EXPECT_EQ(told[0].text, "The disk of the folder " + field +
                                    " is not answering: the recovered log could not be written there. Choose "
                                    "another folder for the recovered log.");
        EXPECT_EQ(told[1].kind, core::ScriptedPrompter::Kind::SavePath);
        ASSERT_EQ(s.data.DataPoints() + 1, points);
        for (std::int32_t p = 0; p < points; ++p)
            EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColDepth, p), 5.0f + static_cast<float>(p) * 0.5f) << p;
        disk.answer();
    }
    // The save left to the stick ends once it answers.
    for (int i = 0; i < 3000 && worker.leftThreads() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(worker.leftThreads(), 0u);
}

// A recovery onto a share that takes the log slowly and shows no counters of its own (a FUSE stick,
// a network folder) is waited for however long it takes, judged by what the save's own thread
// moves: the recovered log is written where it was asked for and nothing says it was not.
TEST(RecoveryStream, ASaveOntoASlowShareWithoutCountersIsWaitedForAndLands) {
    testsupport::TempDir dir;
    constexpr std::int32_t samples = 250, points = 10;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, samples, 20.0f);
    std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));
    const std::string field = dir.file("share");
    std::filesystem::create_directories(field);
    ASSERT_FALSE(recordedStream(field + "/TOP.lif.raw.bin", points, samples).empty());
    core::SyncWorker worker;
    worker.setNotAnsweringAfter(std::chrono::milliseconds(300));
    testsupport::HeldIo disk(field);
    disk.setCounters(testsupport::HeldIo::Counters::None);
    worker.setProgressFunction(core::SyncWorker::progressOf(disk.deviceStatsFunction()));
    worker.setThreadStatsFunction(disk.threadStatsFunction());
    disk.slow(testsupport::IoCall::Write | testsupport::IoCall::Sync);
    Session s;
    s.ctx.syncWorker = &worker;
    modFileIO::RecoveryServices services;
    services.run = [](const std::function<void()>& job) {
        std::thread t(job);
        t.join();
    };
    services.onCaller = [](const std::function<void()>& step) { step(); };
    // The share answers once the save has waited for it several limits; the real disk then takes
    // the rest, with no limit (its syncs show no progress where it has no counters).
    std::atomic<bool> over{false};
    std::thread share([&] {
        for (int i = 0; i < 30000 && !over && !worker.held(std::chrono::milliseconds(1500)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        worker.setNotAnsweringAfter(std::chrono::milliseconds(testsupport::kStateWaitMs));
        disk.answer();
    });
    std::string tempPath = field + "/TOP.lif.raw.bin.temp";
    const std::string out = modFileIO::TempRecovery(
        s.ctx, tempPath, completePath, [&](const std::string& p) { return quietLoad(s, p); }, services);
    over = true;
    share.join();
    EXPECT_GT(disk.letGo(), 0);
    ASSERT_EQ(out, field + "/TOP_Recovered.lif.raw.bin") << s.prompter.lastMessage();
    EXPECT_TRUE(s.prompter.records().empty()) << s.prompter.lastMessage();
    Session back;
    std::string path = out;
    ASSERT_EQ(quietLoad(back, path), 1);
    ASSERT_EQ(back.data.DataPoints() + 1, points);
    for (std::int32_t p = 0; p < points; ++p)
        EXPECT_FLOAT_EQ(back.arrays.gDataTable(core::kColDepth, p), 5.0f + static_cast<float>(p) * 0.5f) << p;
}

// A stream's header names its log: the stream is read as that log's under the log's name, and
// under the name a later push of the log moved it aside to, also for a log whose own title ends
// as a moved stream's does.
TEST(RecoveryStream, AStreamIsKnownByItsLogsNameWhereverItWasMovedAside) {
    testsupport::TempDir dir;
    constexpr std::int32_t samples = 250, points = 3;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, samples, 20.0f);
    std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));
    const std::string bytes = recordedStream(dir.file("ZN_Interrupted2.lif.raw.bin"), points, samples);
    for (const char* name : {"ZN_Interrupted2.lif.raw.bin.temp", "ZN_Interrupted2_Interrupted.lif.raw.bin.temp",
                             "ZN_Interrupted2_Interrupted3.lif.raw.bin.temp"}) {
        SCOPED_TRACE(name);
        std::string tempPath = dir.file(name);
        rawlogtest::spit(tempPath, bytes);
        Session s;
        std::string base = completePath;
        const std::string out = modFileIO::TempRecovery(s.ctx, tempPath, base,
                                                        [&](const std::string& p) { return quietLoad(s, p); });
        ASSERT_FALSE(out.empty()) << s.prompter.lastMessage();
        EXPECT_TRUE(s.prompter.records().empty()) << s.prompter.lastMessage();
        ASSERT_EQ(s.data.DataPoints() + 1, points);
        for (std::int32_t p = 0; p < points; ++p)
            EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColDepth, p), 5.0f + static_cast<float>(p) * 0.5f) << p;
    }
}

// An HD record file from which no log can be rebuilt: the operator reads why, and nothing is written.
TEST(RecoveryStream, AnHdRecordFileWithNothingToTakeIsRefusedWithTheReason) {
    testsupport::TempDir dir;
    Session complete;
    rawlogtest::fillLog(complete, Kind::Standard, 6, 250, 20.0f);
    std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(complete.ctx, completePath));
    auto word = [](std::int32_t v) {
        std::string b(4, '\0');
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    std::string records;  // two records of the 7 fields the word 0x7F gives
    for (int k = 0; k < 14; ++k) {
        const float v = 1.0f + static_cast<float>(k);
        records.append(reinterpret_cast<const char*>(&v), 4);
    }
    const struct {
        const char* name;
        std::string bytes;
        std::string told;
    } cases[] = {
        {"no header word", "\x7F", "The HD record file has no header word that gives its records' fields"},
        {"a header word and no record", word(0x7F) + records.substr(0, 20), "The HD record file holds no whole record"},
        {"records, and a complete log that is no HD log", word(0x7F) + records,
         "The complete log is not an HD-board log like the HD record file (its header, RE and background cannot "
         "go with HD records):\r\n" +
             completePath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string tempPath = dir.file("HD.lif.raw.hd");
        rawlogtest::spit(tempPath, c.bytes);
        Session s;
        std::string base = completePath;
        EXPECT_EQ(modFileIO::TempRecovery(s.ctx, tempPath, base,
                                          [&](const std::string& p) { return quietLoad(s, p); }),
                  "");
        const std::string where = c.told.ends_with(completePath) ? std::string() : ":\r\n" + tempPath;
        EXPECT_EQ(s.prompter.lastMessage(), c.told + where + "\r\nNothing was recovered.");
        EXPECT_FALSE(std::filesystem::exists(dir.file("HD_Recovered.lif.raw.bin")));
        EXPECT_EQ(rawlogtest::slurp(tempPath), c.bytes);
    }
}

namespace {

constexpr std::int32_t kHdWord = 0x7FF;  // time, integrators, quads, counter, analogs 1 to 3; no stat words

// n records of the word kHdWord as a push keeps them: record k at the depth 1 + k/2 ft (analog 1),
// its integrators growing with k but for record `peak`, ten times as bright.
core::PointTable<float> hdRecords(std::int32_t n, std::int32_t peak) {
    const logfiles::HdRecordLayout layout = logfiles::HdRecordLayout::of(kHdWord, false);
    core::PointTable<float> t;
    t.assign(layout.columns, n);
    for (std::int32_t k = 0; k < n; ++k) {
        t(layout.at(logfiles::kHdTime), k) = static_cast<float>(k);
        for (int i = 0; i < 4; ++i)
            t(layout.integratorColumn(i), k) =
                static_cast<float>((i + 1) * (k + 1)) * (k == peak ? 10.0f : 1.0f) + 0.5f;
        t(layout.at(logfiles::kHdCounter), k) = static_cast<float>(k);
        t(layout.at(logfiles::kHdAnalog1), k) = 1.0f + 0.5f * static_cast<float>(k);
    }
    return t;
}

// An HD-board log of `records` written as a push's end writes it: header of `s`, records through the
// push's record file.
void saveHdLog(Session& s, const std::string& path, const core::PointTable<float>& records) {
    s.data.File_FullPath(path);
    s.hooks.dataStream = static_cast<std::int16_t>(kHdWord);
    s.hooks.stat = 0;
    ASSERT_TRUE(modFileIO::HDStream_Open(s.ctx));
    s.arrays.gHDRecords = records;
    ASSERT_TRUE(modFileIO::HDStream_PutRecord(s.ctx));
    s.data.DataPoints(records.pointCount() - 1);
    std::string p = path;
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(s.ctx, p)) << s.ctx.lastError;
}

// The record file of a push: its header word and records, and the bytes of a torn record after them.
void writeHdRecordFile(const std::string& path, const core::PointTable<float>& records, std::size_t torn = 0) {
    logfiles::HdStreamWriter w;
    ASSERT_TRUE(w.open(path, kHdWord));
    ASSERT_TRUE(w.append(records.data(), records.size()));
    ASSERT_TRUE(w.close());
    if (torn > 0) rawlogtest::spit(path, rawlogtest::slurp(path) + std::string(torn, '\x11'));
}

// The value of a header key of a raw log ("" when it has none).
std::string headerValue(const std::string& path, const std::string& key) {
    const std::string text = rawlogtest::slurp(path);
    const std::size_t at = text.find("\r\n" + key + "=");
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size() + 3;
    return text.substr(from, text.find("\r\n", from) - from);
}

// The sections of a catalogue named `title`, each as its text.
std::vector<std::string> catalogueEntries(const std::string& unit, const std::string& title) {
    const std::string text = rawlogtest::slurp(modFileIO::LogCatalogPath(unit, core::localNow(), false));
    std::vector<std::string> entries;
    for (std::size_t at = text.find("[" + title + "]\r\n"); at != std::string::npos;
         at = text.find("[" + title + "]\r\n", at + 1)) {
        const std::size_t end = text.find("\r\n[", at);
        entries.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    return entries;
}

}  // namespace

// A push killed with its points only in its HD record file, rebuilt on a complete log: the recovered
// log carries the maximum signal of its own points (as its load computes them) and where it lies,
// says that its times are the complete log's, and is entered in the catalogue once, as a saved log
// is. A complete log without an RE gives a recovered log without one: the load of that log says so,
// and its maxima are 0 rather than computed from no reference; reading the complete log for the
// recovery warns of no load.
TEST(RecoveryStream, AKilledHdPushCarriesItsOwnMaximaAndSaysWhoseTimesItHas) {
    for (const bool withRE : {true, false}) {
        SCOPED_TRACE(withRE ? "complete log with an RE" : "complete log without an RE");
        testsupport::TempDir dir;
        const std::string unit = withRE ? "RecHdRE" : "RecHdNoRE";
        Session complete;
        rawlogtest::fillLog(complete, Kind::HD, 3, 4);
        complete.data.RYN_Unit(unit);
        complete.arrays.gREWave = withRE ? std::vector<float>{40.0f, 30.0f, 20.0f, 10.0f} : std::vector<float>{};
        complete.arrays.gBlankWave = {0.5f, 0.5f, 0.5f, 0.5f};
        std::string completePath = dir.file("BOTTOM.lif.raw.bin");
        saveHdLog(complete, completePath, hdRecords(3, -1));
        ASSERT_EQ(headerValue(completePath, "RE") == " ", !withRE);  // an empty value is kept as one blank

        std::string tempPath = dir.file("TOP.lif.raw.hd");
        writeHdRecordFile(tempPath, hdRecords(6, 3), 9);
        opentest::OpenSession s;
        const std::string out = modFileIO::TempRecovery(s.pctx, tempPath, completePath,
                                                        modFileIO::QuietRawLogLoader(s.pctx, s.svc));
        ASSERT_EQ(out, dir.file("TOP_Recovered.lif.raw.bin")) << s.prompter.lastMessage();
        ASSERT_EQ(s.data.DataPoints(), 5);
        // The background goes with the RE: the recovered log is processed as the complete log is.
        EXPECT_EQ(headerValue(out, "BLANK"), "0.50,0.50,0.50,0.50");
        EXPECT_EQ(headerValue(out, "RE"), withRE ? "40.00,30.00,20.00,10.00" : " ");

        // Told once what the recovery found; a missing RE is told by the load of the log that lacks it.
        const std::vector<std::string> told = s.prompter.messages();
        EXPECT_EQ(std::count(told.begin(), told.end(),
                             "File is missing an RE waveform. Load is likely to fail, possibly crashing the program."), withRE ? 0 : 1);
        ASSERT_FALSE(told.empty());
        EXPECT_TRUE(told.back().starts_with("The log's header (its start and stop times too), RE and background are "
                                            "the complete log's"))
            << told.back();

        float peak = 0.0f;
        if (withRE) {
            // The signals of the loaded points: the brightest record is the maximum.
            for (std::int32_t k = 0; k <= 5; ++k)
                ASSERT_TRUE(std::isfinite(s.arrays.gDataTable(core::kColSignal, k))) << k;
            peak = s.arrays.gDataTable(core::kColSignal, 3);
            for (std::int32_t k = 0; k <= 5; ++k)
                if (k != 3) {
                    EXPECT_LT(s.arrays.gDataTable(core::kColSignal, k), peak) << k;
                }
            ASSERT_GT(peak, 0.0f);
        }
        EXPECT_FLOAT_EQ(static_cast<float>(core::leadingNumber(headerValue(out, "Signal_MaxValue"))), peak);
        EXPECT_FLOAT_EQ(static_cast<float>(core::leadingNumber(headerValue(out, "Signal_MaxDepth_Ft"))),
                        withRE ? 2.5f : 0.0f);
        EXPECT_FLOAT_EQ(static_cast<float>(core::leadingNumber(headerValue(out, "Depth_Max_Ft"))), 3.5f);

        // Its times are the complete log's, and its header says so before the complete log's notes.
        EXPECT_EQ(s.data.Time_Start(), complete.data.Time_Start());
        EXPECT_EQ(s.data.Note(), "Recovered from TOP.lif.raw.hd. The start and stop times are those of the "
                                 "complete log BOTTOM.lif.raw.bin, not of this push.\r\ntwo\r\nlines");

        // One catalogue entry, under the recovered log's name, with its own maxima.
        const std::vector<std::string> entries = catalogueEntries(unit, "TOP_Recovered");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_NE(entries[0].find("\r\nSignal_MaxValue=" + core::regional::formatGeneral(peak) + "\r\n"),
                  std::string::npos)
            << entries[0];
        EXPECT_NE(entries[0].find("\r\nData_Points=5\r\n"), std::string::npos) << entries[0];
    }
}

// A push whose end was cut while it wrote the log (its header in the ".part", its records whole in
// the record file): the recovered log is the one the end would have written, with the push's own
// times and maxima, and it is entered in the catalogue once, as the end's save would have.
TEST(RecoveryStream, AnHdPushCutInItsEndIsEnteredInTheCatalogueOnce) {
    testsupport::TempDir dir;
    const std::string unit = "RecHdCut";
    const core::PointTable<float> records = hdRecords(6, 3);
    Session push;
    rawlogtest::fillLog(push, Kind::HD, 6, 4);
    push.data.RYN_Unit(unit);
    push.data.Time_Start(core::DateTime{2026, 12, 17, 9, 15, 0});
    push.data.Signal_MaxValue(57.25f);
    const std::string path = dir.file("TOP.lif.raw.bin");
    saveHdLog(push, path, records);
    const std::string log = rawlogtest::slurp(path);
    std::filesystem::remove(modFileIO::LogCatalogPath(unit, core::localNow(), false));
    // The end was cut: the header and part of the block in the ".part", no log, the record file whole.
    logfiles::BinaryFile file(path, logfiles::BinaryFile::Mode::Read);
    const std::int64_t textEnd = logfiles::findTextEnd(file).value_or(-1);
    file.close();
    ASSERT_GT(textEnd, 0);
    rawlogtest::spit(path + ".part", log.substr(0, static_cast<std::size_t>(textEnd) + 100));
    std::filesystem::remove(path);
    std::string tempPath = dir.file("TOP.lif.raw.hd");
    writeHdRecordFile(tempPath, records);

    Session bottom;
    rawlogtest::fillLog(bottom, Kind::HD, 3, 4);
    bottom.data.RYN_Unit(unit);
    std::string completePath = dir.file("BOTTOM.lif.raw.bin");
    saveHdLog(bottom, completePath, hdRecords(3, -1));
    std::filesystem::remove(modFileIO::LogCatalogPath(unit, core::localNow(), false));

    opentest::OpenSession s;
    const std::string out =
        modFileIO::TempRecovery(s.pctx, tempPath, completePath, modFileIO::QuietRawLogLoader(s.pctx, s.svc));
    ASSERT_EQ(out, dir.file("TOP_Recovered.lif.raw.bin")) << s.prompter.lastMessage();
    EXPECT_EQ(rawlogtest::slurp(out), log);
    EXPECT_EQ(s.data.Time_Start(), push.data.Time_Start());
    EXPECT_EQ(s.data.Note(), "two\r\nlines");  // its times are its own
    const std::vector<std::string> entries = catalogueEntries(unit, "TOP_Recovered");
    ASSERT_EQ(entries.size(), 1u);
    for (const std::string& line : std::vector<std::string>{
             "Time_Start=" + core::regional::formatGeneralDate(push.data.Time_Start()),
          "Signal_MaxValue=" + core::regional::formatGeneral(57.25f), "Data_Points=5",
             "Folder=" + dir.path().string()})
        EXPECT_NE(entries[0].find("\r\n" + line + "\r\n"), std::string::npos) << line << "\r\n" << entries[0];
    EXPECT_TRUE(catalogueEntries(unit, "BOTTOM").empty());
    EXPECT_TRUE(catalogueEntries(unit, "TOP").empty());
}
