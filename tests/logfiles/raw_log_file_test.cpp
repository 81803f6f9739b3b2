// The raw log container: marker search, trailer check and repair, block and
// HD record reading, the temporary-file write and the HD stream.
#include "logfiles/raw_log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "logfiles/file_watch.h"
#include "support/leases.h"
#include "support/temp_dir.h"

namespace {

using logfiles::OrdinaryBlock;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string le32(int32_t v) {
    unsigned char b[4];
    logfiles::writeInt32LE(b, v);
    return std::string(reinterpret_cast<char*>(b), 4);
}

std::string floatBytes(const std::vector<float>& v) {
    std::string s(v.size() * 4, '\0');
    std::memcpy(s.data(), v.data(), s.size());
    return s;
}

// A text part of exactly `textLength` bytes ending with the DATA line.
std::string textPart(size_t textLength, const std::string& notes = "x") {
    std::string head = "[INFO]\r\nNotes=" + notes + "\r\n[DATA]\r\nRE=1.00\r\n";
    std::string tail = "DATA=Binary Appended\r\n";
    std::string pad;
    const size_t fixed = head.size() + tail.size() + std::string("Pad=\r\n").size();
    if (textLength > fixed) pad = "Pad=" + std::string(textLength - fixed, 'p') + "\r\n";
    std::string t = head + pad + tail;
    return t;
}

std::vector<float> ramp(size_t n) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<float>(i) * 0.5f - 3.0f;
    return v;
}

std::string ordinaryFile(const std::string& text, const std::vector<float>& block) {
    return text + floatBytes(block) + le32(static_cast<int32_t>(text.size()));
}

TEST(RawLogMarker, FoundOnlyAsAWholeLineWhereverTheWindowsFall) {
    testsupport::TempDir dir;
    const std::string path = dir.file("m.lif.raw.bin");
    // Marker line starting at offsets around the 10 000-byte window edge.
    for (size_t markerStart :
         {0u, 9977u, 9978u, 9990u, 9999u, 10000u, 10003u, 10009u, 10010u, 19978u, 30001u}) {
        std::string text;
        if (markerStart > 0) text = "[DATA]" + std::string(markerStart - 8, 'a') + "\r\n";
        ASSERT_EQ(text.size(), markerStart);
        text += "DATA=Binary Appended\r\n";
        spit(path, text + std::string(100, '\x01'));
        logfiles::BinaryFile f(path, logfiles::BinaryFile::Mode::Read);
        for (size_t window : {size_t{10000}, size_t{65536}, size_t{50}}) {
            const auto n = logfiles::findTextEnd(f, 0, window);
            ASSERT_TRUE(n.has_value()) << markerStart << " window " << window;
            EXPECT_EQ(*n, static_cast<int64_t>(text.size())) << markerStart << " window " << window;
        }
    }
}

TEST(RawLogMarker, AppendedInsideAValueDoesNotMoveTheBlock) {
    testsupport::TempDir dir;
    const std::string path = dir.file("m.lif.raw.bin");
    const std::string text =
        "[INFO]\r\nNotes=Appended 2 m; DATA=Binary Appended\r\nSite=Appended\r\n[DATA]\r\n"
        "DATA=Binary Appended\r\n";
    spit(path, ordinaryFile(text, ramp(4)));
    logfiles::BinaryFile f(path, logfiles::BinaryFile::Mode::Read);
    EXPECT_EQ(logfiles::findTextEnd(f), static_cast<int64_t>(text.size()));

    const OrdinaryBlock b = logfiles::locateOrdinaryBlock(path, 3, 0);
    ASSERT_EQ(b.status, OrdinaryBlock::Status::Ok);
    EXPECT_EQ(b.textLength, static_cast<int64_t>(text.size()));
    EXPECT_FALSE(b.trailerStale);
}

TEST(RawLogMarker, MissingMarkerOrOnlyPartOfIt) {
    testsupport::TempDir dir;
    const std::string path = dir.file("m.lif.raw.bin");
    for (const std::string& text :
         {std::string("[DATA]\r\nRE=1\r\n"), std::string("[DATA]\r\nDATA=Binary Appended"),
          std::string("[DATA]\r\nDATA=Binary Appended\n"), std::string()}) {
        spit(path, text);
        EXPECT_EQ(logfiles::locateOrdinaryBlock(path, 0, 0).status, OrdinaryBlock::Status::MarkerMissing)
            << text;
    }
}

TEST(RawLogBlock, WorkedExampleLayout) {
    // A text part of 1 234 bytes with W = 499 and P = 99: 201 238 bytes, trailer 1 234.
    testsupport::TempDir dir;
    const std::string path = dir.file("ex.lif.raw.bin");
    const std::string text = textPart(1234);
    ASSERT_EQ(text.size(), 1234u);
    ASSERT_EQ(text.substr(1224, 8), "Appended");
    spit(path, text);
    const auto block = ramp(500 * 100);
    std::string error;
    ASSERT_TRUE(logfiles::appendOrdinaryBlock(path, block.data(), block.size(), &error)) << error;
    const std::string bytes = slurp(path);
    ASSERT_EQ(bytes.size(), 201238u);
    EXPECT_EQ(logfiles::readInt32LE(reinterpret_cast<const unsigned char*>(bytes.data()) + 201234), 1234);

    const OrdinaryBlock b = logfiles::locateOrdinaryBlock(path, 499, 99);
    ASSERT_EQ(b.status, OrdinaryBlock::Status::Ok);
    EXPECT_EQ(b.textLength, 1234);
    EXPECT_EQ(b.values, 50000);
    std::vector<float> back;
    ASSERT_TRUE(logfiles::readFloats(path, b.textLength, b.values, back));
    EXPECT_EQ(back, block);
}

TEST(RawLogBlock, LengthenedTextIsRepairedOnceAndFileOtherwiseKept) {
    testsupport::TempDir dir;
    const std::string path = dir.file("ed.lif.raw.bin");
    const auto block = ramp(8 * 3);
    const std::string original = ordinaryFile(textPart(300), block);
    // The header editor lengthens Notes by 40 bytes; the block and the old trailer follow unchanged.
    std::string edited = original;
    edited.insert(edited.find("Notes=x") + 7, std::string(40, 'n'));
    spit(path, edited);

    OrdinaryBlock b = logfiles::locateOrdinaryBlock(path, 7, 2);
    ASSERT_EQ(b.status, OrdinaryBlock::Status::Ok);
    EXPECT_TRUE(b.trailerStale);
    EXPECT_EQ(b.trailer, 300);
    EXPECT_EQ(b.textLength, 340);
    ASSERT_TRUE(logfiles::rewriteTrailer(path, b));

    const std::string repaired = slurp(path);
    ASSERT_EQ(repaired.size(), edited.size());
    EXPECT_EQ(repaired.substr(0, repaired.size() - 4), edited.substr(0, edited.size() - 4));
    b = logfiles::locateOrdinaryBlock(path, 7, 2);
    ASSERT_EQ(b.status, OrdinaryBlock::Status::Ok);
    EXPECT_FALSE(b.trailerStale);
    std::vector<float> back;
    ASSERT_TRUE(logfiles::readFloats(path, b.textLength, b.values, back));
    EXPECT_EQ(back, block);
}

TEST(RawLogBlock, CountsThatDoNotFitTheFileAreRefusedWithoutWriting) {
    testsupport::TempDir dir;
    const std::string path = dir.file("bad.lif.raw.bin");
    const std::string bytes = ordinaryFile(textPart(200), ramp(10 * 5));
    spit(path, bytes);
    struct Case {
        int64_t w, p;
        OrdinaryBlock::Status status;
    };
    for (const Case& c :
         {Case{9, 5, OrdinaryBlock::Status::LengthMismatch},  // one point too many
          Case{9, 3, OrdinaryBlock::Status::LengthMismatch},  // one too few
          Case{9, 2000000000, OrdinaryBlock::Status::LengthMismatch},
          Case{2147483646, 2147483646, OrdinaryBlock::Status::LengthMismatch},
          Case{-1, 4, OrdinaryBlock::Status::BadCounts}, Case{9, -7, OrdinaryBlock::Status::BadCounts}}) {
        const OrdinaryBlock b = logfiles::locateOrdinaryBlock(path, c.w, c.p);
        EXPECT_EQ(b.status, c.status) << c.w << "," << c.p;
        EXPECT_FALSE(logfiles::rewriteTrailer(path, b));
    }
    EXPECT_EQ(slurp(path), bytes);

    // A truncated block: the trailer says N, the length no longer fits.
    spit(path, bytes.substr(0, bytes.size() - 9));
    EXPECT_EQ(logfiles::locateOrdinaryBlock(path, 9, 4).status, OrdinaryBlock::Status::LengthMismatch);
}

TEST(RawLogBlock, StrayMarkerLineInAnEarlierSectionIsPassedOver) {
    testsupport::TempDir dir;
    const std::string path = dir.file("stray.lif.raw.bin");
    const std::string text = "[INFO]\r\nDATA=Binary Appended\r\nSite=a\r\n[DATA]\r\nDATA=Binary Appended\r\n";
    spit(path, ordinaryFile(text, ramp(6)));
    const OrdinaryBlock b = logfiles::locateOrdinaryBlock(path, 1, 2);
    ASSERT_EQ(b.status, OrdinaryBlock::Status::Ok);
    EXPECT_EQ(b.textLength, static_cast<int64_t>(text.size()));
}

TEST(RawLogBlock, ReadFloatsRefusesPastTheEnd) {
    testsupport::TempDir dir;
    const std::string path = dir.file("short.bin");
    spit(path, floatBytes(ramp(10)));
    std::vector<float> out{42.0f};
    EXPECT_FALSE(logfiles::readFloats(path, 4, 10, out));
    EXPECT_FALSE(logfiles::readFloats(path, 0, int64_t{1} << 40, out));
    EXPECT_FALSE(logfiles::readFloats(path, -4, 1, out));
    EXPECT_EQ(out, std::vector<float>{42.0f});
    ASSERT_TRUE(logfiles::readFloats(path, 4, 9, out));
    EXPECT_EQ(out.front(), ramp(10)[1]);
}

TEST(RawLogBlock, LargeBlocksReadInPiecesAreWholeAndExact) {
    // Large enough to be copied in several pieces at once, at an odd offset,
    // with a length that does not divide evenly.
    testsupport::TempDir dir;
    const std::string path = dir.file("large.bin");
    constexpr int64_t kOffset = 7;
    constexpr int64_t kCount = 4'500'001;
    std::string bytes(static_cast<size_t>(kOffset + kCount * 4 + 3), '\0');
    uint32_t x = 12345u;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    spit(path, bytes);

    std::vector<float> out(static_cast<size_t>(kCount), -1.0f);
    ASSERT_TRUE(logfiles::readFloatsInto(path, kOffset, kCount, out.data()));
    EXPECT_EQ(std::memcmp(out.data(), bytes.data() + kOffset, static_cast<size_t>(kCount) * 4), 0);

    // A read that runs past the end fails, whichever piece meets the end.
    logfiles::BinaryFile file(path, logfiles::BinaryFile::Mode::Read);
    std::vector<char> buffer(bytes.size() + 64);
    EXPECT_FALSE(file.readAtInPieces(64, buffer.data(), bytes.size()));
    EXPECT_TRUE(file.readAtInPieces(0, buffer.data(), bytes.size()));
    EXPECT_EQ(std::memcmp(buffer.data(), bytes.data(), bytes.size()), 0);
}

// The columns of a decoded record: one per field of the word, and in stat mode (bit 14) one more per
// integrator the word holds.
TEST(HdRecords, FieldCountFromHeaderWord) {
    struct Case {
        int32_t header;
        int fields;
    };
    for (const Case& c :
         {Case{0x7FF, 11}, Case{0x7FF | 0x4000, 15}, Case{0, 0}, Case{0x4000, 0}, Case{0x83 | 0x4000, 4},
          Case{0x1000 | 0x2000 | 0x8000, 0}, Case{-1, 16}, Case{static_cast<int16_t>(0x8FFF), 12}}) {
        EXPECT_EQ(logfiles::hdFieldCount(c.header), c.fields) << std::hex << c.header;
    }
}

TEST(HdRecords, WholeRecordsOnlyAndBrokenStreams) {
    testsupport::TempDir dir;
    const std::string path = dir.file("hd.lif.raw.bin");
    const std::string text = "[DATA]\r\nDATA=Binary Appended\r\n";
    const int32_t h = 0x7FF;  // 11 fields
    const auto values = ramp(11 * 100);
    spit(path, text + le32(h) + floatBytes(values) + "\x01\x02\x03\x04\x05\x06\x07");  // partial record tail

    logfiles::HdRecords r = logfiles::readHdRecords(path, static_cast<int64_t>(text.size()));
    ASSERT_EQ(r.status, logfiles::HdRecords::Status::Ok);
    EXPECT_EQ(r.fields, 11);
    EXPECT_EQ(r.records, 100);
    EXPECT_EQ(r.values, values);

    spit(path, text + le32(0x3000) + floatBytes(values));
    EXPECT_EQ(logfiles::readHdRecords(path, static_cast<int64_t>(text.size())).status,
              logfiles::HdRecords::Status::NoFields);
    spit(path, text + le32(h) + floatBytes(ramp(10)));
    EXPECT_EQ(logfiles::readHdRecords(path, static_cast<int64_t>(text.size())).status,
              logfiles::HdRecords::Status::NoRecord);
    spit(path, text + "\x01\x02");
    EXPECT_EQ(logfiles::readHdRecords(path, static_cast<int64_t>(text.size())).status,
              logfiles::HdRecords::Status::NoHeader);
}

// A power cut can leave an HD stream as long as it was with its last pages zeros: records of nothing
// but zeros at its end are not records. A record of zeros before a real one, and a record holding
// one value, are.
TEST(HdStream, TrailingRecordsOfZerosAreNotRecords) {
    testsupport::TempDir dir;
    const std::string path = dir.file("ZN_001.lif.raw.hd");
    const int32_t h = 0x7F;  // 7 fields
    const auto values = ramp(7 * 5);
    const std::vector<float> zeros(7, 0.0f);
    std::vector<float> oneValue(7, 0.0f);
    oneValue[6] = 2.5f;
    struct Case {
        const char* what;
        std::string bytes;
        int64_t records;
        logfiles::HdRecords::Status status;
    };
    const Case cases[] = {
        {"two records of zeros at the end",
         le32(h) + floatBytes(values) + floatBytes(zeros) + floatBytes(zeros), 5,
         logfiles::HdRecords::Status::Ok},
        {"zeros and a partial record",
         le32(h) + floatBytes(values) + floatBytes(zeros) + std::string(9, '\0'), 5,
         logfiles::HdRecords::Status::Ok},
        {"zeros between records", le32(h) + floatBytes(zeros) + floatBytes(values), 6,
         logfiles::HdRecords::Status::Ok},
        {"a last record with one value", le32(h) + floatBytes(values) + floatBytes(oneValue), 6,
         logfiles::HdRecords::Status::Ok},
        {"nothing but zeros", le32(h) + floatBytes(zeros) + floatBytes(zeros), 0,
         logfiles::HdRecords::Status::NoRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spit(path, c.bytes);
        const logfiles::HdRecords r = logfiles::readHdStream(path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.records, c.records);
        EXPECT_EQ(r.values.size(), static_cast<size_t>(c.records) * 7);
        if (c.records > 0) {
            EXPECT_NE(r.values.back(), 0.0f);  // the last record kept is a real one
        }
    }
}

TEST(HdStream, OpenStartsEmptyAndKeepsAnOldStreamAside) {
    testsupport::TempDir dir;
    const std::string path = dir.file("ZN_001.lif.raw.hd");
    spit(path, le32(0x7F) + floatBytes(ramp(7 * 3)));  // left by an interrupted log
    // A name taken already (an earlier interruption's) is left as it is; the ".part" of the cut end
    // goes with the stream.
    const std::string first = dir.file("ZN_001_Interrupted.lif.raw.hd");
    spit(first, "older");
    spit(dir.file("ZN_001.lif.raw.bin.part"), "the end's header");

    logfiles::HdStreamWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path, 0x7F | 0x4000, &error)) << error;
    const std::string aside = dir.file("ZN_001_Interrupted2.lif.raw.hd");
    EXPECT_EQ(w.movedAside(), aside + "\r\n" + dir.file("ZN_001_Interrupted2.lif.raw.bin.part"));
    EXPECT_EQ(slurp(aside).size(), 4u + 7 * 3 * 4);
    EXPECT_EQ(slurp(dir.file("ZN_001_Interrupted2.lif.raw.bin.part")), "the end's header");
    EXPECT_FALSE(std::filesystem::exists(dir.file("ZN_001.lif.raw.bin.part")));
    EXPECT_EQ(slurp(first), "older");
    // A stream of another name than an HD log's is kept beside it.
    const std::string odd = dir.file("odd.hd");
    spit(odd, "odd");
    logfiles::HdStreamWriter o;
    ASSERT_TRUE(o.open(odd, 0x7F, &error)) << error;
    EXPECT_EQ(o.movedAside(), odd + ".old");
    ASSERT_TRUE(o.close());
    const auto rec = ramp(11 * 2);
    ASSERT_TRUE(w.append(rec.data(), rec.size()));
    ASSERT_TRUE(w.close());

    const logfiles::HdRecords r = logfiles::readHdRecords(path, 0);
    ASSERT_EQ(r.status, logfiles::HdRecords::Status::Ok);
    EXPECT_EQ(r.header, 0x7F | 0x4000);
    EXPECT_EQ(r.records, 2);
    EXPECT_EQ(r.values, rec);
}

TEST(AtomicReplace, CommitReplacesAndDiscardKeepsTheOldFile) {
    testsupport::TempDir dir;
    const std::string target = dir.file("a.lif.raw.bin");
    spit(target, "old log");
    {
        logfiles::AtomicReplace w(target);
        spit(w.tempPath(), "half");
        // No commit: the old file stays and the temporary goes.
    }
    EXPECT_EQ(slurp(target), "old log");
    EXPECT_FALSE(std::filesystem::exists(target + ".part"));
    {
        logfiles::AtomicReplace w(target);
        spit(w.tempPath(), "new log");
        ASSERT_TRUE(w.commit()) << w.error();
    }
    EXPECT_EQ(slurp(target), "new log");
    EXPECT_FALSE(std::filesystem::exists(target + ".part"));
}

// A file put at the name while the save went on (a save left to a slow disk completing after the
// operator saved there, an INI write) is never replaced: it stays as it was, and the new file is
// kept beside it under a name of its own, which the error names. A file that was there from the
// start is the one the save replaces.
TEST(AtomicReplace, AFilePutAtTheNameMeanwhileSurvivesAndTheNewOneIsKeptBesideIt) {
    struct Case {
        const char* what;
        bool thereFirst;  // a file stood at the name when the save began
        int keptBefore;   // kept copies already beside it
        const char* keptName;
    };
    for (const Case c : {Case{"nothing there first", false, 0, "a_Kept.lif.raw.bin"},
                         Case{"another file in place of the first", true, 0, "a_Kept.lif.raw.bin"},
                         Case{"a kept copy already there", false, 1, "a_Kept2.lif.raw.bin"}}) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string target = dir.file("a.lif.raw.bin");
        if (c.thereFirst) spit(target, "first log");
        if (c.keptBefore > 0) spit(dir.file("a_Kept.lif.raw.bin"), "kept earlier");
        logfiles::AtomicReplace w(target);
        ASSERT_TRUE(w.write("late log", 8));
        // Meanwhile another file comes to the name (renamed over it, as a save does).
        spit(dir.file("other"), "operator's log");
        std::filesystem::rename(dir.file("other"), target);
        EXPECT_FALSE(w.commit());
        EXPECT_EQ(slurp(target), "operator's log");
        EXPECT_EQ(w.keptAs(), dir.file(c.keptName));
        EXPECT_EQ(slurp(dir.file(c.keptName)), "late log");
        EXPECT_NE(w.error().find(dir.file(c.keptName)), std::string::npos) << w.error();
        EXPECT_FALSE(std::filesystem::exists(target + ".part"));
        if (c.keptBefore > 0) {
            EXPECT_EQ(slurp(dir.file("a_Kept.lif.raw.bin")), "kept earlier");
        }
        w.discard();
        EXPECT_EQ(slurp(dir.file(c.keptName)), "late log");
    }
}

TEST(AtomicReplace, DiskFullLosesNothing) {
    testsupport::TempDir dir;
    const std::string target = dir.file("full.lif.raw.bin");
    spit(target, "old log");

    // A file-size limit makes the write fail as a full disk would.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    bool appended = false;
    std::string error;
    {
        logfiles::AtomicReplace w(target);
        spit(w.tempPath(), textPart(500));
        const auto block = ramp(100000);  // 400 kB
        appended = logfiles::appendOrdinaryBlock(w.tempPath(), block.data(), block.size(), &error);
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(appended);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(slurp(target), "old log");
    EXPECT_FALSE(std::filesystem::exists(target + ".part"));
}

TEST(AtomicReplace, MissingFolderFailsCleanly) {
    testsupport::TempDir dir;
    logfiles::AtomicReplace w(dir.file("nowhere/x.lif.raw.bin"));
    EXPECT_FALSE(w.commit());
    EXPECT_FALSE(w.error().empty());
}

}  // namespace

namespace {

// Opens the file for writing without waiting on a lease: -1 with EWOULDBLOCK while a
// lease holder has to give it back first (the lease is then being broken).
int openForWritingNow(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

// A watch on a local file holds a lease: a writer's open breaks it (the watch sees it, and no
// signal comes of it), and the writer goes on as soon as the watch gives the file back.
TEST(FileWatch, AWriterBreaksTheLeaseAndGoesOnOnceTheWatchEnds) {
    testsupport::TempDir dir;
    const std::string path = dir.file("w.lif.raw.bin");
    spit(path, "a log");
    {
        logfiles::FileWatch watch;
        ASSERT_TRUE(watch.open(path));
        if (!testsupport::leasesGranted(path)) GTEST_SKIP() << "no leases on this file system";
        ASSERT_TRUE(watch.leased());
        EXPECT_TRUE(watch.unchanged());
        EXPECT_EQ(openForWritingNow(path), -1);
        EXPECT_EQ(errno, EWOULDBLOCK);
        EXPECT_FALSE(watch.unchanged());
        watch.end();
        const int fd = openForWritingNow(path);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        // Held open for writing: a new watch never takes the file as unchanged.
        logfiles::FileWatch busy;
        ASSERT_TRUE(busy.open(path));
        EXPECT_FALSE(busy.leased());
        EXPECT_FALSE(busy.unchanged());
        ::close(fd);
    }
    {
        logfiles::FileWatch watch;
        ASSERT_TRUE(watch.open(path));
        EXPECT_TRUE(watch.leased());
    }  // given back by the destructor
    const int fd = openForWritingNow(path);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    ::close(fd);
    EXPECT_EQ(slurp(path), "a log");
}
