#include "core/wave_block.h"

#include <sys/mman.h>

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace core {

namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Below this a block's pages are not worth a system call.
constexpr std::size_t kAdviseBytes = std::size_t{2} << 20;

// Asks for huge pages over the 2 MiB steps inside [p, p + bytes) and maps the
// whole range writable in one call. Both are hints: where the system refuses
// (no transparent huge pages, an older kernel) the pages come one by one as before.
void prepareFreshMemory(void* p, std::size_t bytes) {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t end = begin + bytes;
    const std::uintptr_t hugeBegin = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t hugeEnd = end & ~(kHuge - 1);
    if (hugeEnd > hugeBegin)
        (void)::madvise(reinterpret_cast<void*>(hugeBegin), hugeEnd - hugeBegin, MADV_HUGEPAGE);
    const std::uintptr_t pageBegin = (begin + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t pageEnd = end & ~(kPage - 1);
    if (pageEnd > pageBegin)
        (void)::madvise(reinterpret_cast<void*>(pageBegin), pageEnd - pageBegin, MADV_POPULATE_WRITE);
}

}  // namespace

void shapeWaveBlock(PointTable<float>& block, std::int32_t samples, std::int32_t points) {
    if (samples < 0 || points < 0) throw std::invalid_argument("PointTable: negative size");
    if (block.itemCount() == samples) {
        block.resizePoints(points);
        return;
    }
    const std::size_t count = static_cast<std::size_t>(samples) * static_cast<std::size_t>(points);
    std::vector<float>& values = block.values();
    if (values.capacity() < count && count * sizeof(float) >= kAdviseBytes) {
        // Fresh memory, untouched until it is prepared.
        std::vector<float> fresh;
        fresh.reserve(count);
        prepareFreshMemory(fresh.data(), count * sizeof(float));
        block.clear();
        values = std::move(fresh);
    }
    block.assign(samples, points);
}

}  // namespace core
