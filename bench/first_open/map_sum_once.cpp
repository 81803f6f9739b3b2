// The least any open of a log does, for reference beside ryn_open_once: maps
// the waveform block of a stored log (the bytes after its text part, less the
// four-byte trailer) with every page present, and reads every value once, on
// as many threads as the reprocessing uses. No header is read and no table is
// made.
//   ryn_map_sum_once <path> <text bytes>
// Exits 0 when every value was read.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/parallel.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ryn_map_sum_once <log.lif.raw.bin> <text bytes>\n");
        return 2;
    }
    const long long text = std::atoll(argv[2]);
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || text <= 0 || st.st_size < text + 4) return 1;
    const long long page = ::sysconf(_SC_PAGESIZE);
    const long long start = text / page * page;
    const auto length = static_cast<std::size_t>(st.st_size - 4 - start);
    void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, start);
    if (base == MAP_FAILED) return 1;
    const auto* bytes = static_cast<const unsigned char*>(base) + (text - start);
    const std::size_t values = (length - static_cast<std::size_t>(text - start)) / sizeof(float);
    const int threads = core::parallel::workers();
    std::vector<float> sums(static_cast<std::size_t>(threads));
    auto part = [&](int k) {
        const std::size_t from = values * static_cast<std::size_t>(k) / static_cast<std::size_t>(threads);
        const std::size_t to = values * static_cast<std::size_t>(k + 1) / static_cast<std::size_t>(threads);
        float lanes[8] = {};
        float v;
        for (std::size_t i = from; i < to; ++i) {
            __builtin_memcpy(&v, bytes + i * sizeof(float), sizeof v);
            lanes[i % 8] += v;
        }
        for (float l : lanes) sums[static_cast<std::size_t>(k)] += l;
    };
    std::vector<std::thread> others;
    for (int k = 1; k < threads; ++k) others.emplace_back(part, k);
    part(0);
    for (auto& t : others) t.join();
    float total = 0.0f;
    for (float s : sums) total += s;
    // The sum is printed nowhere; it is only kept from being left out.
    return total == 0.5f ? 3 : 0;
}
