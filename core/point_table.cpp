#include "core/point_table.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

namespace core::table_memory {

namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

constexpr std::size_t kHuge = std::size_t{2} << 20;

// The free heap memory kept rather than given back to the system.
constexpr std::size_t kHeapKept = std::size_t{64} << 20;

std::size_t mappedLength(std::size_t bytes) {
    return (bytes + kHuge - 1) & ~(kHuge - 1);
}

std::atomic<int> g_hugePagesForTesting{-1};

// The selected word of a setting such as "always [madvise] never".
std::string selectedWord(const char* path) {
    char text[128];
    ssize_t got = -1;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        got = ::read(fd, text, sizeof text);
        ::close(fd);
    }
    const std::string line(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    const std::size_t open = line.find('[');
    const std::size_t close = line.find(']', open);
    return open == std::string::npos || close == std::string::npos ? std::string()
                                                                   : line.substr(open + 1, close - open - 1);
}

// Whether memory that asks for huge pages gets them from the system (unless
// it has none free at the time). Read once.
bool hugePagesOnRequest() {
    const int forced = g_hugePagesForTesting.load(std::memory_order_relaxed);
    if (forced >= 0) return forced != 0;
    static const bool on = [] {
        std::string word = selectedWord("/sys/kernel/mm/transparent_hugepage/hugepages-2048kB/enabled");
        if (word.empty() || word == "inherit")
            word = selectedWord("/sys/kernel/mm/transparent_hugepage/enabled");
        return word == "always" || word == "madvise";
    }();
    return on;
}

}  // namespace

void useHugePagesForTesting(int on) {
    g_hugePagesForTesting.store(on < 0 ? -1 : on != 0, std::memory_order_relaxed);
}

// Huge pages are asked for, so the mapping starts on a 2 MiB boundary (the
// extra address space around it is given back). Where the system gives them,
// the pages are left to come as they are first written: a fault per 2 MiB,
// which the system clears just before the writer fills it, while it is in the
// cache. Where it does not, the small pages are made present in one call
// rather than one by one as they are first touched (on virtual machines a
// fault of its own for each costs many times the writing of the page). All of
// it is hints: where the system refuses, the pages come as before. Memory not
// to be made present is left as the mapping gives it.
void* allocateLarge(std::size_t bytes, bool present) {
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
    // Memory filled a little at a time takes small pages as it is written: no
    // wait for the system to gather a huge page while a log is recorded.
    if (!present) return p;
    const bool huge = ::madvise(p, length, MADV_HUGEPAGE) == 0 && hugePagesOnRequest();
    if (!huge) (void)::madvise(p, (bytes + 4095) & ~std::size_t{4095}, MADV_POPULATE_WRITE);
    return p;
}

void freeLarge(void* p, std::size_t bytes) {
    if (p != nullptr) ::munmap(p, mappedLength(bytes));
}

void prepareHeap(std::size_t stretch) {
    static std::once_flag once;
    std::call_once(once, [] {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
        (void)::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBytes));
        (void)::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapKept));
#endif
    });
    // A block of the stretch stays under the size that gets a mapping of its own.
    stretch = std::min(stretch, kLargeBytes - (std::size_t{64} << 10));
    static std::mutex grown;
    static std::size_t present = 0;
    const std::lock_guard lock(grown);
    if (stretch <= present) return;
    // Taken and given back at once: the stretch stays with the heap, present.
    void* block = std::malloc(stretch);
    if (block == nullptr) return;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (at + 4095) & ~std::uintptr_t{4095};
    const std::uintptr_t end = (at + stretch) & ~std::uintptr_t{4095};
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    std::free(block);
    present = stretch;
}

}  // namespace core::table_memory
