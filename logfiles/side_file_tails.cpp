#include "logfiles/side_file_tails.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "logfiles/kept_text_file.h"

namespace modFileIO {

namespace {

// The end of a torn file lies in its last second's lines: a few pages at most.
constexpr off_t kTailBytes = 64 * 1024;

int openNoFollow(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// size bytes of fd from offset at into text; false when they could not all be read.
bool readAt(int fd, std::string& text, std::size_t size, off_t at) {
    text.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, text.data() + got, size - got, at + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return got == size;
}

struct Closer {
    int fd;
    ~Closer() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

bool CutToWholeLines(int fd, std::string& text) {
    const std::size_t whole = wholeLinesOf(text).size();
    if (whole == text.size()) return false;
    text.resize(whole);
    while (::ftruncate(fd, static_cast<off_t>(whole)) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool CutBackTornTail(const std::string& path) {
    // A look at the end first, without opening the file for writing: most files are whole.
    struct stat st {};
    {
        const Closer reader{openNoFollow(path, O_RDONLY)};
        if (reader.fd < 0 || ::fstat(reader.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
            return false;
        // A file of another user's is not one this program wrote: it stays as it is.
        if (st.st_uid != ::geteuid()) return false;
        const off_t tail = std::min<off_t>(st.st_size, kTailBytes);
        std::string end;
        if (!readAt(reader.fd, end, static_cast<std::size_t>(tail), st.st_size - tail)) return false;
        if (end.back() == '\n' && end.find('\0') == std::string::npos) return false;
    }
    const Closer writer{openNoFollow(path, O_RDWR)};
    struct stat now {};
    if (writer.fd < 0 || ::fstat(writer.fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return false;
    std::string text;
    if (!readAt(writer.fd, text, static_cast<std::size_t>(now.st_size), 0)) return false;
    return CutToWholeLines(writer.fd, text);
}

}  // namespace modFileIO
