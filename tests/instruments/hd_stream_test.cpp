// The HD board's record stream: layout, byte orders and decoding of arrivals.
#include "instruments/hd/hd_stream.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cmath>
#include <random>

#include "sim/hd_sim.h"

using instruments::HdStreamDecoder;

namespace {

std::vector<std::uint8_t> bytesOf(const QByteArray& b) {
    return std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.constData()),
                                     reinterpret_cast<const std::uint8_t*>(b.constData()) + b.size());
}

// One record of word 1439 (time, integrators 1-4, counter, analog 1, analog 3), stat mode on.
QByteArray record1439(std::int32_t time, std::array<std::int32_t, 4> integ,
                      std::array<std::int32_t, 4> second, std::int16_t counter, std::int16_t analog1,
                      std::int16_t analog3) {
    QByteArray r;
    sim::HdSim::putY4L(r, time);
    for (int i = 0; i < 4; ++i) {
        sim::HdSim::putY4L(r, integ[static_cast<std::size_t>(i)]);
        sim::HdSim::putY4L(r, second[static_cast<std::size_t>(i)]);
    }
    sim::HdSim::putY2L(r, counter);
    sim::HdSim::putY2L(r, analog1);
    sim::HdSim::putY2L(r, analog3);
    return r;
}

QByteArray twoRecords() {
    return record1439(65000, {-25000, 10000, 20000, 30000}, {-5, 6, 7, 8}, -2, 4096, 2048) +
           record1439(66000, {1, 2, 3, 4}, {0, 0, 0, 0}, 7, -4096, 0);
}

// The start of the stream twoRecords() continue: a stream's first records are taken once those after
// them show where records begin.
QByteArray leadIn() {
    QByteArray r;
    for (int i = 0; i < 4; ++i) r += record1439(61000 + 1000 * i, {10000 * i, 1, 2, 3}, {}, -5, 0, 0);
    return r;
}

// A decoder for word 1439 in stat mode whose stream has begun.
void startedStream(HdStreamDecoder& d) {
    d.setLayout(1439, true);
    core::PointTable<float> t;
    const QByteArray lead = leadIn();
    ASSERT_EQ(d.feed(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(lead.constData()),
                                                   static_cast<std::size_t>(lead.size())),
                     t),
              4);
}

}  // namespace

TEST(HdStream, ByteOrders) {
    const std::vector<std::uint8_t> a = {0x12, 0x34, 0x56, 0x78};
    const std::vector<std::uint8_t> b = {0x00, 0x00, 0xFF, 0xFF};
    const std::vector<std::uint8_t> c = {0x00, 0x01, 0x00, 0x00};
    const std::vector<std::uint8_t> d = {0xFF, 0xFE};
    EXPECT_EQ(instruments::Y4L(a, 0), 0x56781234);
    EXPECT_EQ(instruments::Y4L(b, 0), -65536);
    EXPECT_EQ(instruments::Y4L(c, 0), 1);
    EXPECT_EQ(instruments::Y2L(d, 0, true), -2);
    EXPECT_EQ(instruments::Y2L(d, 0, false), 65534);
}

TEST(HdStream, LayoutFollowsWordAndStatMode) {
    struct Case {
        std::int32_t word;
        bool stat;
        std::int32_t length;
        std::int32_t lastColumn;
        std::vector<std::pair<int, int>> offsets;  // field, offset
    };
    const std::vector<Case> cases = {
        {1439,
         true,
         42,
         11,
         {{0, 0}, {1, 4}, {2, 12}, {3, 20}, {4, 28}, {7, 36}, {8, 38}, {10, 40}, {9, -1}}},
        {1439, false, 26, 7, {{0, 0}, {1, 4}, {2, 8}, {3, 12}, {4, 16}, {7, 20}, {8, 22}, {10, 24}}},
        {4095, false, 38, 11, {{5, 20}, {6, 24}, {11, 36}}},
        {0, true, 0, -1, {{0, -1}}},
    };
    for (const auto& c : cases) {
        HdStreamDecoder d;
        d.setLayout(c.word, c.stat);
        EXPECT_EQ(d.recordLength(), c.length) << c.word;
        EXPECT_EQ(d.lastColumn(), c.lastColumn) << c.word;
        for (const auto& [field, offset] : c.offsets)
            EXPECT_EQ(d.fieldOffset(field), offset) << c.word << " " << field;
    }
}

TEST(HdStream, EightyFourBytesGiveTwoRecordsOfTheConfiguredFields) {
    HdStreamDecoder d;
    startedStream(d);
    core::PointTable<float> t;
    ASSERT_EQ(d.feed(bytesOf(twoRecords()), t), 2);
    ASSERT_EQ(t.itemCount(), 12);
    ASSERT_EQ(t.pointCount(), 2);
    const std::vector<float> first = {65.0f,   2.5f,    1.0f,    2.0f,  3.0f, -0.0005f,
                                      0.0006f, 0.0007f, 0.0008f, -2.0f, 3.0f, 2.5f};
    for (int col = 0; col < 12; ++col)
        EXPECT_FLOAT_EQ(t(col, 0), first[static_cast<std::size_t>(col)]) << col;
    EXPECT_FLOAT_EQ(t(0, 1), 66.0f);
    EXPECT_FLOAT_EQ(t(10, 1), -3.0f);
    EXPECT_EQ(d.depthLoc(), 10);
    EXPECT_EQ(d.pendingBytes(), 0u);
}

TEST(HdStream, ArrivalsSplitAtAnyOffsetDecodeIdentically) {
    const std::vector<std::uint8_t> all = bytesOf(twoRecords());
    HdStreamDecoder whole;
    startedStream(whole);
    core::PointTable<float> expected;
    ASSERT_EQ(whole.feed(all, expected), 2);

    for (std::size_t cut = 0; cut <= all.size(); ++cut) {
        HdStreamDecoder d;
        startedStream(d);
        core::PointTable<float> got;
        std::vector<std::vector<float>> records;
        const std::span<const std::uint8_t> bytes(all);
        for (const auto part : {bytes.first(cut), bytes.subspan(cut)}) {
            if (d.feed(part, got) > 0)
                for (int r = 0; r < got.pointCount(); ++r)
                    records.emplace_back(got.point(r).begin(), got.point(r).end());
        }
        ASSERT_EQ(records.size(), 2u) << "cut " << cut;
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 12; ++col)
                EXPECT_EQ(records[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)],
                          expected(col, r))
                    << "cut " << cut;
    }
}

TEST(HdStream, ARecordBegunInOneArrivalEndsInTheNextAndNothingDecodesWithoutFields) {
    HdStreamDecoder d;
    startedStream(d);
    const QByteArray third = record1439(67000, {40000, 0, 0, 0}, {}, 9, 8, 0);
    QByteArray bytes = twoRecords() + third.left(16);  // 100 bytes: two records and the start of a third
    core::PointTable<float> t;
    EXPECT_EQ(d.feed(bytesOf(bytes), t), 2);
    EXPECT_EQ(d.pendingBytes(), 16u);

    // 10 more of it complete nothing: the table stays as it was.
    core::PointTable<float> untouched(3, 3, 7.0f);
    EXPECT_EQ(d.feed(bytesOf(third.mid(16, 10)), untouched), 0);
    EXPECT_EQ(untouched.itemCount(), 3);
    EXPECT_FLOAT_EQ(untouched(0, 0), 7.0f);
    EXPECT_EQ(d.pendingBytes(), 26u);
    // Its rest with the first 5 bytes of a fourth: the third record, as sent.
    ASSERT_EQ(d.feed(bytesOf(third.mid(26) + twoRecords().left(5)), t), 1);
    EXPECT_FLOAT_EQ(t(0, 0), 67.0f);
    EXPECT_FLOAT_EQ(t(1, 0), 4.0f);
    EXPECT_FLOAT_EQ(t(9, 0), 9.0f);
    EXPECT_EQ(d.pendingBytes(), 5u);

    // A new stream (a new layout, or the connection made again) starts at a record's first byte.
    d.startStream();
    EXPECT_EQ(d.pendingBytes(), 0u);
    d.feed(bytesOf(QByteArray(5, '\x03')), t);
    d.setLayout(1439, false);
    EXPECT_EQ(d.pendingBytes(), 0u);

    HdStreamDecoder none;
    none.setLayout(0, true);
    EXPECT_EQ(none.feed(bytesOf(twoRecords()), untouched), 0);
    EXPECT_EQ(none.pendingBytes(), 0u);
}

namespace {

// Record n of a board: every field a value of its own that changes with n, so that a record read off
// its frame shows. Integrator 2 is sent negative (the decoder keeps its size).
sim::HdSim::Record recordOf(int n) {
    sim::HdSim::Record r;
    r.time = n * 1000 + 17;
    for (int k = 0; k < 4; ++k) {
        r.integrator[static_cast<std::size_t>(k)] = (k == 1 ? -1 : 1) * ((k + 1) * (n + 1) * 10000 + 3 * k + 1);
        r.second[static_cast<std::size_t>(k)] = 100 * (k + 1) + n;
    }
    r.quad = {7 * n + 1, -n - 3};
    r.counter = static_cast<std::int16_t>(n - 200);
    r.analog = {static_cast<std::int16_t>(8 * n + 1), static_cast<std::int16_t>(4 * n + 2),
                static_cast<std::int16_t>(2 * n + 3), static_cast<std::int16_t>(-n - 4)};
    return r;
}

// The background shot: the four integrators 0.5, 1, 1.5 and 2; every other field a value no record has.
sim::HdSim::Record backgroundShot() {
    sim::HdSim::Record r;
    r.time = 999999;
    r.integrator = {5000, 10000, 15000, 20000};
    r.second = {-1, -2, -3, -4};
    r.quad = {31415, 27182};
    r.counter = 4321;
    r.analog = {1111, 2222, 3333, 4444};
    return r;
}

// The columns a record of a word should decode to, in the board's documented order: time, the
// integrators (their size, less the background), in stat mode their second words, the quads, the
// counter, analog 1 (x 3 / 4096), analogs 2 to 4 (x 5 / 4096).
std::vector<float> expectedColumns(std::int32_t word, bool stat, const sim::HdSim::Record& r,
                                   const std::array<float, 4>& background) {
    auto has = [word](int bit) { return (word & (1 << bit)) != 0; };
    std::vector<float> out;
    if (has(0)) out.push_back(static_cast<float>(r.time / 1000.0));
    for (int k = 0; k < 4; ++k)
        if (has(1 + k))
            out.push_back(static_cast<float>(std::fabs(r.integrator[static_cast<std::size_t>(k)] / 10000.0)) -
                          background[static_cast<std::size_t>(k)]);
    if (stat)
        for (int k = 0; k < 4; ++k)
            if (has(1 + k)) out.push_back(static_cast<float>(r.second[static_cast<std::size_t>(k)] / 10000.0));
    for (int q = 0; q < 2; ++q)
        if (has(5 + q)) out.push_back(static_cast<float>(r.quad[static_cast<std::size_t>(q)]));
    if (has(7)) out.push_back(static_cast<float>(r.counter));
    for (int k = 0; k < 4; ++k)
        if (has(8 + k))
            out.push_back(static_cast<float>(r.analog[static_cast<std::size_t>(k)] / 4096.0 * (k == 0 ? 3.0 : 5.0)));
    return out;
}

}  // namespace

// A board's stream of 400 records, taken in pieces of every size TCP may deliver (one byte to one
// Ethernet segment, and pieces of random sizes), for the words an operator meets, with and without
// stat mode: every record comes out as sent, its integrators less the one background taken before,
// nothing else changed.
TEST(HdStream, EveryRecordDecodesAsSentWhateverPiecesTheNetworkDelivers) {
    constexpr int kRecords = 400;
    // 1439 default; 2047 all but analogs 2-4; 4095 everything; 2017 and 1792 no integrator; 1438 no
    // time; 138 integrators 1 and 3 and the counter.
    const std::int32_t words[] = {1439, 2047, 4095, 2017, 1792, 1438, 138};
    const std::size_t pieces[] = {1, 2, 3, 7, 13, 41, 42, 43, 50, 64, 100, 536, 1460, 0 /* random */};
    std::mt19937 rng(4000);
    for (const std::int32_t word : words) {
        for (const bool stat : {true, false}) {
            QByteArray stream;
            for (int n = 0; n < kRecords; ++n) stream += sim::HdSim::encodeRecord(word, stat, recordOf(n));
            const std::vector<std::uint8_t> all = bytesOf(stream);
            std::array<float, 4> background{};
            for (int k = 0; k < 4; ++k)
                if (word & (2 << k)) background[static_cast<std::size_t>(k)] = 0.5f * static_cast<float>(k + 1);

            for (const std::size_t piece : pieces) {
                SCOPED_TRACE("word " + std::to_string(word) + (stat ? " stat" : "") + ", pieces of " +
                             (piece ? std::to_string(piece) : std::string("random")) + " bytes");
                HdStreamDecoder d;
                d.setLayout(word, stat);
                core::PointTable<float> shot;
                d.setBackgroundCapture(true);
                // The shot's stream: its first record is the background; the board sends on until stopped.
                QByteArray shotStream = sim::HdSim::encodeRecord(word, stat, backgroundShot());
                for (int i = 1; i < 20; ++i) {
                    sim::HdSim::Record next = backgroundShot();
                    next.time += 1000 * i;
                    for (auto& v : next.integrator) v *= 2 + i;
                    shotStream += sim::HdSim::encodeRecord(word, stat, next);
                }
                ASSERT_EQ(d.feed(bytesOf(shotStream), shot), 20);
                EXPECT_EQ(std::vector<float>(shot.point(0).begin(), shot.point(0).end()),
                          expectedColumns(word, stat, backgroundShot(), {}))
                    << "the background shot is shown unreduced";
                EXPECT_EQ(d.background(), background) << "only integrators make the background";
                d.setBackgroundCapture(false);
                d.startStream();

                std::vector<std::vector<float>> decoded;
                core::PointTable<float> t;
                for (std::size_t pos = 0; pos < all.size();) {
                    const std::size_t size = std::min(all.size() - pos, piece ? piece : 1 + rng() % 1460);
                    const std::int32_t n = d.feed(std::span<const std::uint8_t>(all).subspan(pos, size), t);
                    for (std::int32_t r = 0; r < n; ++r) decoded.emplace_back(t.point(r).begin(), t.point(r).end());
                    pos += size;
                }
                ASSERT_EQ(decoded.size(), static_cast<std::size_t>(kRecords));
                EXPECT_EQ(d.pendingBytes(), 0u);
                int wrong = 0;
                for (int n = 0; n < kRecords; ++n)
                    if (decoded[static_cast<std::size_t>(n)] != expectedColumns(word, stat, recordOf(n), background))
                        ++wrong;
                EXPECT_EQ(wrong, 0) << wrong << " of " << kRecords << " records decoded wrong";
            }
        }
    }
}

// The background is the first record taken once it is asked for: the others of its arrival, however
// many come with it, are reduced by it.
TEST(HdStream, BackgroundIsCapturedThenSubtracted) {
    HdStreamDecoder d;
    d.setLayout(1439, true);
    core::PointTable<float> t;
    d.setBackgroundCapture(true);
    ASSERT_EQ(d.feed(bytesOf(record1439(1000, {10000, 20000, 30000, 40000}, {}, 0, 0, 0) +
                             record1439(2000, {490000, 980000, 1470000, 1960000}, {}, 0, 0, 0) +
                             record1439(3000, {10000, 10000, 10000, 10000}, {}, 0, 0, 0) +
                             record1439(4000, {20000, 20000, 20000, 20000}, {}, 0, 0, 0)),
                     t),
              4);
    EXPECT_FLOAT_EQ(t(1, 0), 1.0f);  // shown unreduced
    EXPECT_FLOAT_EQ(t(1, 1), 48.0f);
    EXPECT_EQ(d.background(), (std::array<float, 4>{1.0f, 2.0f, 3.0f, 4.0f}));
    d.setBackgroundCapture(false);
    ASSERT_EQ(d.feed(bytesOf(record1439(5000, {15000, 20000, 10000, 40000}, {}, 0, 0, 0)), t), 1);
    EXPECT_FLOAT_EQ(t(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(t(2, 0), 0.0f);
    EXPECT_FLOAT_EQ(t(3, 0), -2.0f);  // may become negative
    EXPECT_FLOAT_EQ(t(5, 0), 0.0f);   // second words are not reduced
}

TEST(HdStream, WithoutTimeTheIntegratorsStartAtColumnZero) {
    HdStreamDecoder d;
    d.setLayout(0b1111110, false);  // integrators 1-4, quad 1, quad 2
    QByteArray r;
    for (std::int32_t v : {10000, 20000, 30000, 40000, -7, 123456}) sim::HdSim::putY4L(r, v);
    core::PointTable<float> t;
    ASSERT_EQ(d.feed(bytesOf(r), t), 1);
    EXPECT_FLOAT_EQ(t(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(t(3, 0), 4.0f);
    EXPECT_FLOAT_EQ(t(4, 0), -7.0f);
    EXPECT_FLOAT_EQ(t(5, 0), 123456.0f);
}

TEST(HdStream, RandomBytesInRandomPiecesGiveTablesOfTheLayout) {
    std::mt19937 rng(20261213);
    for (int round = 0; round < 200; ++round) {
        HdStreamDecoder d;
        d.setLayout(static_cast<std::int32_t>(rng() % 4096), rng() % 2 == 0);
        const std::size_t total = rng() % 600;
        std::vector<std::uint8_t> bytes(total);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        std::size_t records = 0;
        std::size_t pos = 0;
        core::PointTable<float> t;
        while (pos < total) {
            const std::size_t piece = std::min<std::size_t>(total - pos, 1 + rng() % 64);
            const std::int32_t n = d.feed(std::span<const std::uint8_t>(bytes).subspan(pos, piece), t);
            if (n > 0) {
                EXPECT_EQ(t.pointCount(), n);
                EXPECT_EQ(t.itemCount(), d.lastColumn() + 1);
            }
            records += static_cast<std::size_t>(n);
            pos += piece;
            // At most a record begun, or the records a search for the step holds.
            EXPECT_LE(d.pendingBytes(),
                      static_cast<std::size_t>((HdStreamDecoder::kLostAfterRecords + 1) * std::max(1, d.recordLength())));
        }
        const auto length = static_cast<std::size_t>(d.recordLength());
        EXPECT_LE(records, length == 0 ? 0u : total / length) << "word " << d.dataStream();
    }
}

// Record n of a board at work: the time moves 64 ms a record, the counter a blow now and then, the
// integrators and analogs are noisy readings.
sim::HdSim::Record noisyRecord(int n) {
    auto noise = [n](int salt, int range) {
        std::uint32_t h = static_cast<std::uint32_t>(n) * 2654435761u + static_cast<std::uint32_t>(salt) * 40503u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        return static_cast<std::int32_t>(h % static_cast<std::uint32_t>(range));
    };
    sim::HdSim::Record r;
    r.time = 1234567 + 64 * n;
    for (int k = 0; k < 4; ++k) {
        r.integrator[static_cast<std::size_t>(k)] = 20000 * (k + 1) + noise(k, 60000) - 30000;
        r.second[static_cast<std::size_t>(k)] = noise(10 + k, 3000);
    }
    r.quad = {noise(20, 100000), noise(21, 100000)};
    r.counter = static_cast<std::int16_t>(n / 3);
    r.analog = {static_cast<std::int16_t>(1000 + n + noise(30, 9)), static_cast<std::int16_t>(noise(31, 4096)),
                static_cast<std::int16_t>(500 + noise(32, 40)), static_cast<std::int16_t>(noise(33, 4096))};
    return r;
}

// Streams out of step, for the words an operator meets with the time or the counter, with and without
// stat mode, in pieces of every size: one that starts one byte into a record (its start was lost), one
// with a stray byte before its first record (a link that still held a byte of the connection before),
// and one with a stray byte between two records. Every record taken is one the board sent, in order,
// save the one the notice names as possibly holding the bytes left out; the bytes left out are said.
// With the time every record after the fault is found again. With only the counter, which stands
// still for records on end, bytes that stand still fit as well as the counter: where that leaves more
// than one reading the stream is said to be lost, and a byte too many before the first record whose
// counter's high byte stands at 0 cannot be seen in the records at all (a new connection's bytes
// before "Go" are left out by the driver).
TEST(HdStream, RecordsOutOfStepAreFoundAgainOrSaid) {
    constexpr int kRecords = 300;
    const std::int32_t words[] = {2047, 2017, 1439, 1438, 138};
    const std::size_t pieces[] = {1, 3, 7, 41, 42, 43, 1460, 0 /* random */};
    struct Fault {
        const char* what;
        int firstRecord;   // the first record that can be taken
        std::int64_t at;   // records before the bytes left out (-1: before the first record)
    };
    const Fault faults[] = {{"starts one byte into a record", 1, -1},
                            {"a stray byte before the first record", 0, -1},
                            {"a stray byte after record 120", 0, 121}};
    std::mt19937 rng(4001);
    for (const std::int32_t word : words) {
        const bool time = (word & 1) != 0;
        for (const bool stat : {true, false}) {
            const auto length = static_cast<std::int64_t>(logfiles::HdRecordLayout::of(word, stat).recordLength);
            for (const Fault& f : faults) {
                if (!time && f.firstRecord == 0 && f.at < 0) continue;  // not to be seen in the records
                QByteArray stream;
                for (int n = 0; n < kRecords; ++n) {
                    if (n == f.at) stream += '\x5A';
                    stream += sim::HdSim::encodeRecord(word, stat, noisyRecord(n));
                }
                if (f.firstRecord == 1) stream.remove(0, 1);
                if (f.firstRecord == 0 && f.at < 0) stream.prepend('\xA5');
                const std::vector<std::uint8_t> all = bytesOf(stream);
                for (const std::size_t piece : pieces) {
                    SCOPED_TRACE("word " + std::to_string(word) + (stat ? " stat, " : ", ") + f.what + ", pieces of " +
                                 (piece ? std::to_string(piece) : std::string("random")) + " bytes");
                    HdStreamDecoder d;
                    d.setLayout(word, stat);
                    ASSERT_TRUE(d.checked());
                    std::vector<std::vector<float>> taken;
                    std::int64_t skipped = 0, after = -1;
                    bool lost = false;
                    core::PointTable<float> t;
                    for (std::size_t pos = 0; pos < all.size();) {
                        const std::size_t size = std::min(all.size() - pos, piece ? piece : 1 + rng() % 1460);
                        const std::int32_t n = d.feed(std::span<const std::uint8_t>(all).subspan(pos, size), t);
                        for (std::int32_t r = 0; r < n; ++r) taken.emplace_back(t.point(r).begin(), t.point(r).end());
                        if (d.stepReport().skippedBytes > 0 && after < 0) after = d.stepReport().skippedAfter;
                        skipped += d.stepReport().skippedBytes;
                        lost = lost || d.stepReport().lost;
                        pos += size;
                    }
                    EXPECT_TRUE(!lost || !time) << "a stream with the time lost";
                    if (!lost) {
                        EXPECT_EQ(skipped, f.firstRecord == 1 ? length - 1 : 1) << "bytes left out";
                        ASSERT_EQ(taken.size(), static_cast<std::size_t>(kRecords - f.firstRecord));
                    }
                    ASSERT_GE(after, 0) << "nothing was said";
                    // Found one record late, the record before the bytes left out is named as maybe holding them.
                    const std::int64_t named = f.at < 0 ? -1 : after - 1;
                    EXPECT_TRUE(f.at < 0 ? after == 0 : (after == f.at || after == f.at + 1)) << after;
                    int wrong = 0;
                    for (std::size_t i = 0; i < taken.size(); ++i)
                        if (static_cast<std::int64_t>(i) != named &&
                            taken[i] != expectedColumns(word, stat, noisyRecord(static_cast<int>(i) + f.firstRecord), {}))
                            ++wrong;
                    EXPECT_EQ(wrong, 0) << wrong << " records taken out of step";
                }
            }
        }
    }
}

// The first records of a stream wait for those after them to confirm them; a stream in another layout than the
// one set (the board was set otherwise) gives no record in step: it is lost, said, and nothing more is
// taken from it until a new stream starts. A word without the time and the counter (1792: three
// analogs) gives nothing to check and is taken by position.
TEST(HdStream, AStreamInAnotherLayoutIsLostNotRead) {
    auto records = [](std::int32_t word, bool stat, int from, int to) {
        QByteArray r;
        for (int n = from; n < to; ++n) r += sim::HdSim::encodeRecord(word, stat, recordOf(n));
        return r;
    };
    HdStreamDecoder d;
    d.setLayout(1439, true);
    core::PointTable<float> t;
    EXPECT_EQ(d.feed(bytesOf(records(1439, true, 0, 2)), t), 0);
    EXPECT_EQ(d.feed(bytesOf(records(1439, true, 2, 3)), t), 3);
    EXPECT_EQ(d.recordsTaken(), 3);
    EXPECT_EQ(d.stepReport().skippedBytes, 0);

    d.setLayout(2047, false);
    QByteArray other;
    for (int n = 0; n < 200; ++n) other += sim::HdSim::encodeRecord(1439, true, recordOf(n));
    std::int32_t taken = 0;
    bool lost = false;
    const std::vector<std::uint8_t> all = bytesOf(other);
    for (std::size_t pos = 0; pos < all.size(); pos += 100) {
        taken += d.feed(std::span<const std::uint8_t>(all).subspan(pos, std::min<std::size_t>(100, all.size() - pos)), t);
        lost = lost || d.stepReport().lost;
    }
    EXPECT_EQ(taken, 0);
    EXPECT_TRUE(lost);
    EXPECT_TRUE(d.lost());
    EXPECT_EQ(d.feed(bytesOf(records(2047, false, 0, 8)), t), 0) << "taken from a lost stream";
    d.startStream();
    EXPECT_EQ(d.feed(bytesOf(records(2047, false, 0, 8)), t), 8);

    HdStreamDecoder analogs;
    analogs.setLayout(1792, false);
    EXPECT_FALSE(analogs.checked());
    EXPECT_EQ(analogs.feed(bytesOf(sim::HdSim::encodeRecord(1792, false, recordOf(0))), t), 1);
}
