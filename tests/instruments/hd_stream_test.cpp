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
    d.setLayout(1439, true);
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
    whole.setLayout(1439, true);
    core::PointTable<float> expected;
    ASSERT_EQ(whole.feed(all, expected), 2);

    for (std::size_t cut = 0; cut <= all.size(); ++cut) {
        HdStreamDecoder d;
        d.setLayout(1439, true);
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

TEST(HdStream, PartialRecordsWaitOnlyForTheirRestAndNothingDecodesWithoutFields) {
    HdStreamDecoder d;
    d.setLayout(1439, true);
    core::PointTable<float> t(3, 3, 7.0f);
    QByteArray bytes = twoRecords();
    bytes.append(QByteArray(16, '\x01'));  // 100 bytes: two records and 16 dropped bytes, held
    EXPECT_EQ(d.feed(bytesOf(bytes), t), 2);
    EXPECT_EQ(d.pendingBytes(), 16u);

    // 10 bytes do not finish a record with the 16 held: this arrival is read from its first byte.
    core::PointTable<float> untouched(3, 3, 7.0f);
    EXPECT_EQ(d.feed(bytesOf(QByteArray(10, '\x02')), untouched), 0);
    EXPECT_EQ(untouched.itemCount(), 3);
    EXPECT_EQ(d.pendingBytes(), 10u);
    // So is a whole record next: it decodes as sent, the 10 bytes before it are dropped.
    ASSERT_EQ(d.feed(bytesOf(twoRecords().left(42)), t), 1);
    EXPECT_FLOAT_EQ(t(0, 0), 65.0f);
    EXPECT_EQ(d.pendingBytes(), 0u);

    d.feed(bytesOf(QByteArray(5, '\x03')), t);
    d.setLayout(1439, false);  // a new layout starts afresh
    EXPECT_EQ(d.pendingBytes(), 0u);

    HdStreamDecoder none;
    none.setLayout(0, true);
    EXPECT_EQ(none.feed(bytesOf(twoRecords()), untouched), 0);
    EXPECT_EQ(none.pendingBytes(), 0u);
}

namespace {

// Record n of a board: every field a value of n.
sim::HdSim::Record recordOf(int n) {
    sim::HdSim::Record r;
    r.time = n * 1000;
    for (int k = 0; k < 4; ++k) {
        r.integrator[static_cast<std::size_t>(k)] = (k + 1) * (n + 1) * 10000;
        r.second[static_cast<std::size_t>(k)] = (k + 1) * 100;
    }
    r.quad = {n * 7, -n};
    r.counter = static_cast<std::int16_t>(n);
    r.analog = {static_cast<std::int16_t>(n * 8), static_cast<std::int16_t>(n * 4), static_cast<std::int16_t>(n * 2),
                static_cast<std::int16_t>(n)};
    return r;
}

// Whether the decoded record k holds record n's values in every column of the layout.
bool decodedAs(const core::PointTable<float>& t, int k, const logfiles::HdRecordLayout& l, int n) {
    if (t.itemCount() != l.columns) return false;
    std::vector<std::pair<int, double>> want;  // column, value
    if (l.has(0)) want.emplace_back(l.at(0), n);
    for (int f = 1; f <= 4; ++f) {
        if (!l.has(f)) continue;
        want.emplace_back(l.at(f), f * (n + 1));
        if (l.statColumn[static_cast<std::size_t>(f - 1)] >= 0)
            want.emplace_back(l.statColumn[static_cast<std::size_t>(f - 1)], f * 0.01);
    }
    if (l.has(5)) want.emplace_back(l.at(5), n * 7);
    if (l.has(6)) want.emplace_back(l.at(6), -n);
    if (l.has(7)) want.emplace_back(l.at(7), n);
    if (l.has(8)) want.emplace_back(l.at(8), n * 8 / 4096.0 * 3.0);
    const int shares[] = {4, 2, 1};
    for (int f = 9; f <= 11; ++f)
        if (l.has(f)) want.emplace_back(l.at(f), n * shares[f - 9] / 4096.0 * 5.0);
    for (const auto& [col, v] : want)
        if (std::fabs(t(col, k) - v) > 1e-4 * std::max(1.0, std::fabs(v))) return false;
    return true;
}

}  // namespace

// The board changes its layout while it streams: records it sent before the change may still be on
// their way and are read in the new layout (no decoder can tell), but from the first arrival in the
// new layout every record decodes as sent, whatever the lengths of the two layouts.
TEST(HdStream, BackInStepAtTheFirstArrivalOfANewLayout) {
    struct Case {
        std::int32_t fromWord;
        bool fromStat;
        std::int32_t toWord;
        bool toStat;
        int inFlight;  // old-layout records in the arrival after the change
        int cut;       // bytes of a further old record cut off in that arrival
    };
    const Case cases[] = {
        {1439, true, 1471, true, 1, 0},    // Quad 1 on: 42 -> 46 bytes
        {1439, true, 1439, false, 2, 0},   // stat off: 42 -> 26
        {1439, true, 415, true, 1, 10},    // analog 3 off: 42 -> 40, a cut record behind
        {415, true, 1023, true, 0, 30},    // a cut record alone
        {1439, false, 4095, true, 3, 7},   // everything on: 26 -> 62
        {4095, true, 159, true, 1, 0},     // analogs off: 62 -> 56
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromWord) + (c.fromStat ? "s" : "") + " -> " + std::to_string(c.toWord) +
                     (c.toStat ? "s" : ""));
        HdStreamDecoder d;
        d.setLayout(c.fromWord, c.fromStat);
        core::PointTable<float> t;
        int n = 0;
        for (; n < 3; ++n) {
            ASSERT_EQ(d.feed(bytesOf(sim::HdSim::encodeRecord(c.fromWord, c.fromStat, recordOf(n))), t), 1);
            EXPECT_TRUE(decodedAs(t, 0, d.layout(), n));
        }
        d.setLayout(c.toWord, c.toStat);
        QByteArray late;
        for (int k = 0; k < c.inFlight; ++k) late += sim::HdSim::encodeRecord(c.fromWord, c.fromStat, recordOf(n++));
        late += sim::HdSim::encodeRecord(c.fromWord, c.fromStat, recordOf(n++)).left(c.cut);
        d.feed(bytesOf(late), t);
        // One record an arrival, then three in one.
        for (int k = 0; k < 4; ++k, ++n) {
            ASSERT_EQ(d.feed(bytesOf(sim::HdSim::encodeRecord(c.toWord, c.toStat, recordOf(n))), t), 1) << k;
            EXPECT_TRUE(decodedAs(t, 0, d.layout(), n)) << "record " << k << " of the new layout";
        }
        QByteArray three;
        for (int k = 0; k < 3; ++k) three += sim::HdSim::encodeRecord(c.toWord, c.toStat, recordOf(n + k));
        ASSERT_EQ(d.feed(bytesOf(three), t), 3);
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(decodedAs(t, k, d.layout(), n + k));
    }
}

TEST(HdStream, BackgroundIsCapturedThenSubtracted) {
    HdStreamDecoder d;
    d.setLayout(1439, true);
    core::PointTable<float> t;
    d.setBackgroundCapture(true);
    ASSERT_EQ(d.feed(bytesOf(record1439(0, {10000, 20000, 30000, 40000}, {}, 0, 0, 0)), t), 1);
    EXPECT_FLOAT_EQ(t(1, 0), 1.0f);  // shown unreduced
    EXPECT_FLOAT_EQ(d.background()[3], 4.0f);
    d.setBackgroundCapture(false);
    ASSERT_EQ(d.feed(bytesOf(record1439(0, {15000, 20000, 10000, 40000}, {}, 0, 0, 0)), t), 1);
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
            EXPECT_LT(d.pendingBytes(), static_cast<std::size_t>(std::max(1, d.recordLength())));
        }
        const auto length = static_cast<std::size_t>(d.recordLength());
        EXPECT_LE(records, length == 0 ? 0u : total / length) << "word " << d.dataStream();
    }
}
