// Damaged raw logs: truncated, bit-flipped and with impossible counts. Every
// one must end in a clean load or a message, never in a crash or a huge
// allocation. (Run under the sanitizer build as well.)
#include <gtest/gtest.h>

#include <random>

#include "rawlog_fixture.h"
#include "support/log_session.h"
#include "support/temp_dir.h"

namespace {

using rawlogtest::Kind;
using rawlogtest::slurp;
using rawlogtest::spit;

// A reading session with the program's own waveform processor behind the hooks.
using ProcessorSession = testsupport::LogSession<>;

// Loads a damaged file; true when it loaded. A refusal must come with a reason.
bool loadDamaged(const std::string& path, bool hd) {
    ProcessorSession s;
    s.modes.gQuietLoad = true;  // no question boxes; failures still set lastError
    s.data.File_FullPath(path);
    s.ctx.gLogIni.setPath(path);
    modFileIO::ReadSection_INFO(s.ctx);
    modFileIO::ReadSection_STATS(s.ctx);
    modFileIO::ReadSection_GPS(s.ctx);
    bool ok = modFileIO::ReadSection_DATA_INFO(s.ctx);
    if (ok) ok = modFileIO::ReadSection_DATA(s.ctx);
    if (!ok) {
        EXPECT_FALSE(s.ctx.lastError.empty());
    } else if (!hd && s.modes.gHDMode == hd) {
        // A clean load holds exactly the counts' worth of waveform values.
        EXPECT_EQ(s.arrays.gWaveMatrix.size(), static_cast<size_t>(s.data.WavePoints() + 1) *
                                                   static_cast<size_t>(s.data.DataPoints() + 1));
    }
    return ok;
}

std::string goodLog(const testsupport::TempDir& dir, Kind kind) {
    rawlogtest::Session w;
    rawlogtest::fillLog(w, kind, 20, 40);
    std::string path = dir.file(kind == Kind::HD ? "good_hd" : "good");
    if (kind == Kind::HD) {
        w.data.File_FullPath(path + ".lif.raw.bin");
        EXPECT_TRUE(modFileIO::HDStream_Open(w.ctx));
        for (std::int32_t p = 0; p < 20; ++p) {
            w.arrays.gHDRecords.assign(11, 1);
            w.arrays.gHDRecords(8, 0) = static_cast<float>(p);
            modFileIO::HDStream_PutRecord(w.ctx);
        }
    }
    EXPECT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path));
    return slurp(path);
}

TEST(RawLogFuzz, TruncatedFiles) {
    testsupport::TempDir dir;
    for (Kind kind : {Kind::Standard, Kind::HD}) {
        const std::string good = goodLog(dir, kind);
        const std::string path = dir.file("cut.lif.raw.bin");
        int loaded = 0;
        for (size_t length = 0; length < good.size(); length += 1 + length / 16) {
            spit(path, good.substr(0, length));
            if (loadDamaged(path, kind == Kind::HD)) ++loaded;
        }
        // Only an HD log cut at a record boundary can still load; an ordinary one never.
        if (kind == Kind::Standard) {
            EXPECT_EQ(loaded, 0);
        }
    }
}

TEST(RawLogFuzz, BitFlips) {
    testsupport::TempDir dir;
    std::mt19937 rng(20261213);
    for (Kind kind : {Kind::Standard, Kind::HD}) {
        const std::string good = goodLog(dir, kind);
        const std::string path = dir.file("flip.lif.raw.bin");
        const size_t textEnd = good.find("DATA=Binary Appended\r\n") + 22;
        for (int round = 0; round < 400; ++round) {
            std::string bad = good;
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int f = 0; f < flips; ++f) {
                // Mostly in the header, where a flip changes meaning.
                const size_t at = (rng() % 4 != 0) ? rng() % textEnd : rng() % bad.size();
                bad[at] = static_cast<char>(bad[at] ^ (1 << (rng() % 8)));
            }
            spit(path, bad);
            loadDamaged(path, kind == Kind::HD);
        }
    }
}

TEST(RawLogFuzz, ImpossibleCounts) {
    testsupport::TempDir dir;
    const std::string good = goodLog(dir, Kind::Standard);
    const std::string path = dir.file("count.lif.raw.bin");
    struct Case {
        const char* key;
        const char* value;
    };
    for (const Case& c :
         {Case{"Data_Points", "2000000000"}, Case{"Data_Points", "2147483647"}, Case{"Data_Points", "-1"},
          Case{"Data_Points", "1e30"}, Case{"Data_Points", ""}, Case{"Wave_Points", "2000000000"},
          Case{"Wave_Points", "3"}, Case{"Wave_Points", "0"}, Case{"Data_Cols", "2147483647"},
          Case{"Data_Cols", "-4"}, Case{"Wave_DeltaX", "x"}}) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        std::string bad = good;
        const std::string key = std::string(c.key) + "=";
        const size_t at = bad.find(key) + key.size();
        bad.replace(at, bad.find("\r\n", at) - at, c.value);
        spit(path, bad);
        EXPECT_FALSE(loadDamaged(path, false));
        EXPECT_EQ(slurp(path), bad);  // a refused file is never written
    }
}

}  // namespace
