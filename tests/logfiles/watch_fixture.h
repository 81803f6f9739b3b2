#pragma once
// What the tests of a file watched while it is read share: a clock set apart from this machine's,
// and another program's writable shared mapping of the file.
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace watchtest {

// This machine's clock moved by Seconds (ahead where positive, behind where negative).
template <int Seconds>
struct timespec clockMoved() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    now.tv_sec += Seconds;
    return now;
}

// Another program holding the file mapped shared and writable, every page of it written once
// already (with what it held), so that a further change through the mapping sets no time on the
// file. bytes() is null where the file could not be mapped.
class WrittenMapping {
  public:
    WrittenMapping(const std::string& path, std::size_t size) : size_(size) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return;
        void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (map == MAP_FAILED) return;
        bytes_ = static_cast<char*>(map);
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        for (std::size_t at = 0; at < size; at += page) {
            volatile char* b = bytes_ + at;
            *b = *b;
        }
    }
    ~WrittenMapping() { unmap(); }
    WrittenMapping(const WrittenMapping&) = delete;
    WrittenMapping& operator=(const WrittenMapping&) = delete;
    char* bytes() const { return bytes_; }
    // False when the system refuses to let the mapping go.
    bool unmap() {
        if (bytes_ == nullptr) return true;
        const bool ok = ::munmap(bytes_, size_) == 0;
        bytes_ = nullptr;
        return ok;
    }

  private:
    std::size_t size_;
    char* bytes_ = nullptr;
};

}  // namespace watchtest
