#include "core/point_table.h"

#include <sys/mman.h>

#include <cstdint>

namespace core::table_memory {

namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

constexpr std::size_t kHuge = std::size_t{2} << 20;

std::size_t mappedLength(std::size_t bytes) {
    return (bytes + kHuge - 1) & ~(kHuge - 1);
}

}  // namespace

// Huge pages are asked for, so the mapping starts on a 2 MiB boundary (the
// extra address space around it is given back). The pages are made present in
// one call rather than one by one as they are first touched. Both are hints:
// where the system refuses, the pages come as before.
void* allocateLarge(std::size_t bytes) {
    const std::size_t length = mappedLength(bytes);
    void* raw = ::mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + kHuge - 1) & ~std::uintptr_t{kHuge - 1};
    if (aligned > begin) ::munmap(raw, aligned - begin);
    const std::uintptr_t tail = aligned + length;
    const std::uintptr_t end = begin + length + kHuge;
    if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
    void* p = reinterpret_cast<void*>(aligned);
    (void)::madvise(p, length, MADV_HUGEPAGE);
    (void)::madvise(p, (bytes + 4095) & ~std::size_t{4095}, MADV_POPULATE_WRITE);
    return p;
}

void freeLarge(void* p, std::size_t bytes) {
    if (p != nullptr) ::munmap(p, mappedLength(bytes));
}

}  // namespace core::table_memory
