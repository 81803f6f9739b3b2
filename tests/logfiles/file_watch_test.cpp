// The watch over a file being read where no lease can be had: the stretches the reader took
// are read again and must be the same bytes.
#include "logfiles/file_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "logfiles/file_io.h"
#include "logfiles/raw_log_file.h"
#include "rawlog_fixture.h"
#include "support/temp_dir.h"
#include "watch_fixture.h"

namespace {

// The same bytes give the same digest however a reader splits them; a byte changed anywhere,
// or one more or less, gives another.
TEST(FileWatch, TheDigestOfABytesStretchDependsOnTheBytesAloneNotOnTheirPieces) {
    std::string bytes(1000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 3));
    const auto digestIn = [](const std::string& b, const std::vector<size_t>& pieces) {
        logfiles::FileWatch::Digest d;
        size_t at = 0;
        for (size_t n : pieces) {
            d.add(b.data() + at, n);
            at += n;
        }
        d.add(b.data() + at, b.size() - at);
        return d.value();
    };
    const std::uint64_t whole = digestIn(bytes, {});
    for (const std::vector<size_t>& pieces : std::vector<std::vector<size_t>>{
             {1}, {63}, {64}, {65, 7}, {3, 5, 8, 13, 21, 34, 55, 89, 144}, {999}}) {
        EXPECT_EQ(digestIn(bytes, pieces), whole) << pieces.size() << " pieces, the first " << pieces.front();
    }
    for (const size_t at : {size_t{0}, size_t{7}, size_t{64}, size_t{500}, size_t{959}, size_t{999}}) {
        std::string other = bytes;
        other[at] = static_cast<char>(other[at] ^ 0x10);
        EXPECT_NE(digestIn(other, {}), whole) << "byte " << at;
    }
    EXPECT_NE(digestIn(bytes.substr(0, 999), {}), whole);
    EXPECT_NE(digestIn(bytes + std::string(1, '\0'), {}), whole);
}

// A file of a text part and a block of floats, read as a log's loader reads it: the text by
// the reader's own means and handed to the watch, the block through readFloatsInto. Another
// program holds the file mapped shared and writable, its pages written once already, so that a
// change through the mapping sets no time: the file's stamp cannot tell, and no lease can be
// had while the mapping holds the file open for writing (nor is one asked for, as on a network
// disk). A change made to a stretch the read took, once it was taken, is caught; without a
// change the read is confirmed.
TEST(FileWatch, AChangeMadeDuringTheReadIsCaughtWhereNoLeaseCanBeHad) {
    constexpr std::int64_t kText = 1000;
    constexpr std::int64_t kFloats = 700'000;  // several pieces of the block's read
    struct Case {
        const char* what;
        logfiles::FileWatch::Options options;
        std::int64_t changeAt;  // byte changed once the block is read; -1: none
        bool confirmed;
    };
    const std::vector<Case> cases = {
        {"held open by the mapping, untouched", {watchtest::clockMoved<5>, true}, -1, true},
        {"held open by the mapping, the block's first byte", {watchtest::clockMoved<5>, true}, kText, false},
        {"held open by the mapping, the block's last piece",
         {watchtest::clockMoved<5>, true},
         kText + 4 * kFloats - 3,
         false},
        {"held open by the mapping, the text part", {watchtest::clockMoved<5>, true}, 10, false},
        {"no lease asked, untouched", {nullptr, false}, -1, true},
        {"no lease asked, the middle of the block", {nullptr, false}, kText + 2 * kFloats + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string path = dir.file("W_001.lif.raw.bin");
        std::string bytes(static_cast<size_t>(kText + 4 * kFloats), 'x');
        for (size_t i = static_cast<size_t>(kText); i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7);
        std::ofstream(path, std::ios::binary) << bytes;

        watchtest::WrittenMapping mapping(path, bytes.size());
        char* const mapped = mapping.bytes();
        ASSERT_NE(mapped, nullptr);

        logfiles::FileWatch watch(c.options);
        ASSERT_TRUE(watch.open(path));
        EXPECT_FALSE(watch.leased());
        ASSERT_TRUE(watch.unchanged());
        std::string text(static_cast<size_t>(kText), '\0');
        {
            std::ifstream in(path, std::ios::binary);
            in.read(text.data(), kText);
        }
        watch.witness(0, text.data(), text.size());
        std::vector<float> block(static_cast<size_t>(kFloats));
        ASSERT_TRUE(logfiles::readFloatsInto(path, kText, kFloats, block.data(), &watch));
        if (c.changeAt >= 0) mapped[c.changeAt] = static_cast<char>(mapped[c.changeAt] ^ 0x55);

        EXPECT_TRUE(watch.unchanged());  // the stamp does not show it
        EXPECT_EQ(watch.confirm(), c.confirmed);
        ASSERT_TRUE(mapping.unmap());
    }
}

// The log's readers hand the watch every stretch they take, as a load without a lease has them
// do: the header's text, the waveform block and its trailer, or the HD board's records. Read
// that way, the log is confirmed as it stands; its last byte (the trailer's, or the last
// record's) changed through a mapping, with the stamp left as it was, it is not.
TEST(FileWatch, EveryStretchTheLogReadersTakeIsWitnessed) {
    using rawlogtest::Kind;
    for (const Kind kind : {Kind::Standard, Kind::HD}) {
        SCOPED_TRACE(kind == Kind::HD ? "HD-board log" : "ordinary log");
        testsupport::TempDir dir;
        const std::string path = dir.file("R_001.lif.raw.bin");
        {
            rawlogtest::Session w;
            rawlogtest::fillLog(w, kind, 3, kind == Kind::HD ? 4 : 40);
            if (kind == Kind::HD) {
                w.data.File_FullPath(path);
                w.hooks.dataStream = 0x7FF;
                ASSERT_TRUE(modFileIO::HDStream_Open(w.ctx));
                for (int step = 0; step < 3; ++step) {
                    w.arrays.gHDRecords.assign(11, 4);
                    for (std::int32_t rec = 0; rec < 4; ++rec)
                        w.arrays.gHDRecords(8, rec) = 1.0f + static_cast<float>(step + rec);
                    ASSERT_TRUE(modFileIO::HDStream_PutRecord(w.ctx));
                }
            }
            std::string p = path;
            ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, p));
        }
        const std::string bytes = rawlogtest::slurp(path);
        watchtest::WrittenMapping mapping(path, bytes.size());
        char* const mapped = mapping.bytes();
        ASSERT_NE(mapped, nullptr);
        mapped[bytes.size() - 1] = bytes.back();

        for (const bool change : {false, true}) {
            SCOPED_TRACE(change ? "its last byte changed" : "untouched");
            logfiles::FileWatch watch({watchtest::clockMoved<5>, false});
            ASSERT_TRUE(watch.open(path));
            rawlogtest::Session r;
            r.ctx.watch = &watch;
            r.ctx.gLogIni.setHeld(true);
            ASSERT_TRUE(rawlogtest::loadLog(r, path, kind));
            const std::string header = r.ctx.gLogIni.textRead();
            watch.witness(0, header.data(), header.size());
            if (change) mapped[bytes.size() - 1] = static_cast<char>(bytes.back() ^ 0x01);
            EXPECT_TRUE(watch.unchanged());
            EXPECT_EQ(watch.confirm(), !change);
            mapped[bytes.size() - 1] = bytes.back();
        }
        ASSERT_TRUE(mapping.unmap());
    }
}

}  // namespace
