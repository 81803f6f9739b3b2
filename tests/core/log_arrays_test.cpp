#include "core/log_arrays.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/point_table.h"
#include "core/wave_block.h"

// The sanitizers bring an allocator of their own: gcc says so with __SANITIZE_*__, clang through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RYN_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define RYN_OWN_ALLOCATOR 1
#endif
#endif

namespace {

TEST(PointTable, ItemsOfOnePointAreContiguousAndTrimKeepsContents) {
    core::PointTable<float> t(3, 4);
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 3; ++i) t(i, p) = static_cast<float>(10 * p + i);
    // Item fastest: point 2 is elements 6..8 of the block.
    EXPECT_EQ(t.data()[6], 20.0f);
    EXPECT_EQ(t.data()[8], 22.0f);
    auto p1 = t.point(1);
    ASSERT_EQ(p1.size(), 3u);
    EXPECT_EQ(p1[2], 12.0f);

    t.resizePoints(2);
    EXPECT_EQ(t.pointCount(), 2);
    EXPECT_EQ(t.size(), 6u);
    EXPECT_EQ(t(2, 1), 12.0f);
    EXPECT_THROW(t.at(0, 2), std::out_of_range);
    EXPECT_THROW(t.at(3, 0), std::out_of_range);
    EXPECT_THROW(t.point(-1), std::out_of_range);
}

TEST(PointTable, AReadiedHeapServesBlocksUnderTheLargeSizeItself) {
#ifdef RYN_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizers bring an allocator of their own";
#else
    core::table_memory::prepareHeap();
    core::table_memory::prepareHeap();
    // A text or table of a few hundred kilobytes (a header, a per-point
    // table) comes from the heap, not from a mapping of its own.
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    std::vector<char> block(std::size_t{1} << 20, 'x');
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    // What is given back stays with the heap rather than going to the system.
    const std::size_t heapBefore = mallinfo2().arena;
    block = {};
    EXPECT_GE(mallinfo2().arena, heapBefore);
#endif
}

TEST(PointTable, ALargerStretchAskedForLaterIsMadePresentToo) {
#ifdef RYN_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizers bring an allocator of their own";
#else
    // A short log's open readies a small stretch; a longer log opened next in
    // the same process gets the room its tables take, present, not the first
    // log's.
    core::table_memory::prepareHeap(std::size_t{64} << 10);
    constexpr std::size_t kMore = std::size_t{3} << 20;
    core::table_memory::prepareHeap(kMore);
    // The stretch, taken again, has every page present already.
    void* block = std::malloc(kMore);
    ASSERT_NE(block, nullptr);
    const std::size_t page = 4096;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (at + page - 1) & ~(page - 1);
    const std::uintptr_t end = (at + kMore) & ~(page - 1);
    std::vector<unsigned char> present((end - begin) / page);
    ASSERT_EQ(::mincore(reinterpret_cast<void*>(begin), end - begin, present.data()), 0);
    const auto missing = std::count_if(present.begin(), present.end(), [](unsigned char p) { return (p & 1) == 0; });
    std::free(block);
    EXPECT_EQ(missing, 0);
#endif
}

TEST(LogArrays, RecordingAllocationAndTrimAtLogEnd) {
    core::LogArrays a;
    a.gBlankWave.assign(500, 1.0f);
    a.allocateForRecording(core::dataSetsFor(1, true), 499, false, false);
    EXPECT_EQ(a.gDataTable.itemCount(), 8);  // Dravlin with conductivity: columns 0..7
    EXPECT_EQ(a.gDataTable.pointCount(), core::kMaxLogPoints);
    EXPECT_EQ(a.gWaveMatrix.itemCount(), 500);
    EXPECT_EQ(a.gCalloutWaves.pointCount(), core::kCalloutSlots);
    EXPECT_EQ(a.gIntervalAvg.itemCount(), 2);
    EXPECT_EQ(a.gIntervalAvg.pointCount(), 1);
    EXPECT_EQ(a.gBlankWave, std::vector<float>(500, 1.0f));  // a fresh background stays with the log
    EXPECT_EQ(a.gCounterList.size(), static_cast<size_t>(core::kMaxLogPoints));
    EXPECT_TRUE(a.gPresFlowTable.empty());
    EXPECT_TRUE(a.gMunsellTable.empty());

    a.gWaveMatrix(499, 0) = 7.0f;
    // A log of one point: DataPoints 0, one row.
    a.trimToDataPoints(0);
    EXPECT_EQ(a.gDataTable.pointCount(), 1);
    EXPECT_EQ(a.gWaveMatrix.size(), 500u);
    EXPECT_EQ(a.gWaveMatrix(499, 0), 7.0f);
    EXPECT_EQ(a.gChannelTable.pointCount(), core::kMaxLogPoints);
}

// Pages of [p, p + bytes) that are in memory.
[[maybe_unused]] std::size_t pagesPresent(const void* p, std::size_t bytes) {
    const std::size_t page = 4096;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t begin = at & ~(page - 1);
    const std::uintptr_t end = (at + bytes + page - 1) & ~(page - 1);
    std::vector<unsigned char> present((end - begin) / page);
    if (::mincore(reinterpret_cast<void*>(begin), end - begin, present.data()) != 0) return SIZE_MAX;
    return static_cast<std::size_t>(
        std::ranges::count_if(present, [](unsigned char b) { return (b & 1) != 0; }));
}

// A push with a long record sizes the waveform table for the longest log (400 MB at 10,000
// samples): none of it is in memory before points are stored, whichever push it is, and each
// stored point takes only its own pages. Reads see zeros.
TEST(LogArrays, ALongRecordsWaveformTableTakesMemoryOnlyAsPointsAreStored) {
#ifdef RYN_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizers bring an allocator of their own";
#else
    constexpr std::int32_t kSamples = 10000;
    constexpr std::size_t kPointBytes = kSamples * sizeof(float);
    core::LogArrays a;
    for (int push = 0; push < 2; ++push) {
        SCOPED_TRACE(push == 0 ? "first push" : "next push");
        a.allocateForRecording(3, kSamples - 1, false, false);
        ASSERT_EQ(a.gWaveMatrix.itemCount(), kSamples);
        ASSERT_EQ(a.gWaveMatrix.pointCount(), core::kMaxLogPoints);
        EXPECT_EQ(pagesPresent(a.gWaveMatrix.data(), a.gWaveMatrix.size() * sizeof(float)), 0u);
        for (std::int32_t p = 0; p < 3; ++p)
            std::ranges::fill(a.gWaveMatrix.point(p), 1.0f + static_cast<float>(p));
        EXPECT_LE(pagesPresent(a.gWaveMatrix.data(), a.gWaveMatrix.size() * sizeof(float)),
                  3 * kPointBytes / 4096 + 2);
        EXPECT_EQ(a.gWaveMatrix(kSamples - 1, 2), 3.0f);
        EXPECT_EQ(a.gWaveMatrix(0, 5000), 0.0f);
        a.trimToDataPoints(2);
    }
#endif
}

TEST(LogArrays, ConductivityColumnByMode) {
    EXPECT_EQ(core::dataSetsFor(0, false), 3);
    EXPECT_EQ(core::dataSetsFor(0, true), 4);  // conductivity in column 4
    EXPECT_EQ(core::dataSetsFor(1, false), 6);
    EXPECT_EQ(core::dataSetsFor(1, true), 7);  // conductivity in column 7
}

TEST(LogArrays, WaveBlockShapedForALoad) {
    // Fresh memory of a full-length block (prepared in one go): zeros of the asked shape.
    std::vector<float> used;
    core::PointTable<float> block;
    core::shapeWaveBlock(block, 500, core::kMaxLogPoints);
    EXPECT_EQ(block.itemCount(), 500);
    EXPECT_EQ(block.pointCount(), core::kMaxLogPoints);
    ASSERT_EQ(block.size(), 500u * static_cast<size_t>(core::kMaxLogPoints));
    EXPECT_TRUE(std::ranges::all_of(block.elements(), [](float v) { return v == 0.0f; }));

    // A spare block of the same waveform length keeps its memory for a shorter log.
    block(499, 9000) = 1.0f;
    const float* memory = block.data();
    core::shapeWaveBlock(block, 500, 9000);
    EXPECT_EQ(block.data(), memory);
    EXPECT_EQ(block.pointCount(), 9000);

    // Another waveform length, large or small, is shaped anew with zeros, even
    // where the heap holds memory of that size that was used and given back
    // (the read that follows may fill less than the whole block).
    for (auto [samples, points] : {std::pair{2000, 1000}, std::pair{500, 2000}, std::pair{500, 300},
                                   std::pair{100, 100}, std::pair{10, 3}, std::pair{0, 0}}) {
        SCOPED_TRACE(std::to_string(samples) + " x " + std::to_string(points));
        std::vector<float>(static_cast<size_t>(samples) * static_cast<size_t>(points), 7.0f).swap(used);
        used = {};
        core::shapeWaveBlock(block, samples, points);
        EXPECT_EQ(block.itemCount(), samples);
        EXPECT_EQ(block.pointCount(), points);
        EXPECT_TRUE(std::ranges::all_of(block.elements(), [](float v) { return v == 0.0f; }));
    }
    EXPECT_THROW(core::shapeWaveBlock(block, -1, 3), std::invalid_argument);
}

TEST(LogArrays, FreshWaveBlockBehavesAsAValue) {
    // Blocks in memory of their own (from the second size on) and from the heap.
    for (auto [samples, points] : {std::pair{500, 2000}, std::pair{500, 300}, std::pair{100, 100}}) {
        SCOPED_TRACE(std::to_string(samples) + " x " + std::to_string(points));
        core::PointTable<float> block;
        core::shapeWaveBlock(block, samples, points);
        block(samples - 1, points - 1) = 5.0f;

        core::PointTable<float> copy = block;
        ASSERT_NE(copy.data(), block.data());
        copy(0, 0) = 1.0f;
        EXPECT_EQ(block(0, 0), 0.0f);
        EXPECT_EQ(copy(samples - 1, points - 1), 5.0f);

        // A longer log of the same waveform length: the points read before stay.
        block.resizePoints(2 * points);
        EXPECT_EQ(block(samples - 1, points - 1), 5.0f);
        EXPECT_TRUE(std::ranges::all_of(block.elements().subspan(block.size() / 2), [](float v) { return v == 0.0f; }));

        core::PointTable<float> moved = std::move(block);
        EXPECT_TRUE(block.empty());
        EXPECT_EQ(moved(samples - 1, points - 1), 5.0f);
        moved = copy;  // over memory of its own
        block = copy;  // into a table moved from
        EXPECT_EQ(moved.pointCount(), points);
        EXPECT_EQ(moved(0, 0), 1.0f);
        EXPECT_EQ(block(0, 0), 1.0f);
        std::swap(block, moved);
        EXPECT_EQ(block(samples - 1, points - 1), 5.0f);
    }
}

}  // namespace
