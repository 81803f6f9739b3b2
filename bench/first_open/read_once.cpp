// The floor of opening a log, for reference beside ryn_open_once: one read()
// of the whole file into fresh memory, given in 2 MiB pages where the system
// gives them (the memory a log's waveform block is read into), in a fresh
// process. Nothing is parsed and no table is made.
//   ryn_read_once <path>
//   ryn_read_once --start-up   ends at once: the process start-up alone
// Exits 0 when every byte was read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/point_table.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--start-up") == 0) std::_Exit(0);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ryn_read_once <file>\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) return 1;
    const auto size = static_cast<std::size_t>(st.st_size);
    auto* const bytes = static_cast<char*>(core::table_memory::allocateLarge(size));
    // One call; the loop only takes up a read the system cut short.
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 1;
        got += static_cast<std::size_t>(n);
    }
    // As the open: the process ends without giving the memory back itself.
    std::_Exit(0);
}
