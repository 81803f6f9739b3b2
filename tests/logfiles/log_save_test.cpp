// The save of a raw log: the file it leaves, byte for byte, for each kind of log, and what it leaves
// beside it (the pressure and flow table, the streams gone).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/regional.h"
#include "logfiles/file_io.h"
#include "logfiles/raw_log_file.h"
#include "rawlog_fixture.h"
#include "support/temp_dir.h"

namespace {

using rawlogtest::Kind;
using rawlogtest::Session;
using rawlogtest::slurp;

struct SaveCase {
    const char* name;
    Kind kind;
    bool presFlow;
    bool baseline;
};

// Logs as the recording leaves them at its end: every kind, with the pressure and flow module and
// with a stored baseline.
const SaveCase kCases[] = {
    {"Standard", Kind::Standard, false, false}, {"DravlinCond", Kind::DravlinCond, false, false},
    {"O2", Kind::O2, false, false},             {"Color", Kind::Color, false, false},
    {"HD", Kind::HD, false, false},             {"PresFlow", Kind::Standard, true, false},
    {"Baseline", Kind::Standard, false, true},
};

std::string savedLog(const SaveCase& c, const std::string& folder) {
    Session w;
    rawlogtest::fillLog(w, c.kind, 9, 12);
    std::string path = folder + "/SV_" + c.name;
    const std::string ext = c.kind == Kind::Color ? ".clr.raw.bin" : c.kind == Kind::O2 ? ".o2.raw.bin" : ".lif.raw.bin";
    modFileIO::SetLogPath(w.ctx, path + ext, ext);
    if (c.presFlow) {
        w.modes.gPresFlowOn = w.modes.gLogPresFlow = true;
        w.arrays.gPresFlowTable.assign(5, 9);
        for (std::int32_t i = 0; i < 9; ++i)
            for (std::int32_t r = 0; r < 5; ++r) w.arrays.gPresFlowTable(r, i) = static_cast<float>(i * 5 + r) * 0.5f;
    }
    if (c.baseline) {
        w.settings.setChecked("WaveMath", "chkBaseline", true);
        w.modes.gBaselineOn = true;
        w.arrays.gBaselineWave.assign(12, 0.25f);
    }
    if (c.kind == Kind::HD) {
        w.data.File_FullPath(path + ".lif.raw.bin");
        EXPECT_TRUE(modFileIO::HDStream_Open(w.ctx));
        for (std::int32_t p = 0; p < 9; ++p) {
            w.arrays.gHDRecords.assign(11, 1);
            auto rec = w.arrays.gHDRecords.point(0);
            for (std::size_t f = 0; f < 11; ++f) rec[f] = static_cast<float>(p * 11 + static_cast<std::int32_t>(f));
            EXPECT_TRUE(modFileIO::HDStream_PutRecord(w.ctx));
        }
    }
    const bool ok = c.kind == Kind::Color ? modFileIO::SaveRaw_Color(w.ctx, path) : modFileIO::SaveRaw_LIF(w.ctx, path);
    EXPECT_TRUE(ok) << w.ctx.lastError << w.prompter.lastMessage();
    EXPECT_TRUE(w.prompter.records().empty()) << w.prompter.lastMessage();
    return path;
}

// The files the writer of the earlier releases left for these logs are kept in tests/data: a save
// leaves the same bytes.
TEST(LogSave, EachKindOfLogIsWrittenByteForByteAsBefore) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    testsupport::TempDir dir;
    for (const SaveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = savedLog(c, dir.path().string());
        const std::string name = std::filesystem::path(path).filename().string();
        const std::string expected = std::string(RYN_TEST_DATA_DIR) + "/saved_logs/" + name;
        EXPECT_EQ(slurp(path), slurp(expected));
    }
    // Beside the logs only their pressure and flow tables (the same bytes as before too): no
    // temporary file, no stream.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        EXPECT_TRUE(name.ends_with(".raw.bin") || name.ends_with(".PresFlow.txt"));
        if (name.ends_with(".PresFlow.txt")) {
            EXPECT_EQ(slurp(entry.path().string()), slurp(std::string(RYN_TEST_DATA_DIR) + "/saved_logs/" + name));
        }
    }
}

}  // namespace
