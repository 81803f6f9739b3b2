#include "logfiles/file_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "logfiles/raw_log_file.h"

namespace logfiles {

namespace {

FileStamp stampOf(const struct stat& st) {
    FileStamp s;
    s.device = static_cast<uint64_t>(st.st_dev);
    s.inode = static_cast<uint64_t>(st.st_ino);
    s.size = static_cast<int64_t>(st.st_size);
    s.changeSeconds = static_cast<int64_t>(st.st_ctim.tv_sec);
    s.changeNanoseconds = static_cast<int64_t>(st.st_ctim.tv_nsec);
    return s;
}

bool before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

struct timespec addNanoseconds(struct timespec t, long ns) {
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1'000'000'000L) {
        t.tv_nsec -= 1'000'000'000L;
        ++t.tv_sec;
    }
    return t;
}

struct timespec systemClock() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

// File systems whose files other machines write (or a FUSE server behind the
// kernel's back): a lease there says nothing of those writers.
bool sharedFileSystem(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x6969UL:      // NFS
        case 0x517BUL:      // SMB
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
        case 0x65735546UL:  // FUSE (sshfs, ...)
        case 0x01021997UL:  // 9P
        case 0x00C36400UL:  // Ceph
        case 0x5346414FUL:  // AFS
        case 0x6B414653UL:  // kAFS
        case 0x73757245UL:  // Coda
        case 0x7461636FUL:  // OCFS2
        case 0x01161970UL:  // GFS2
        case 0x0BD00BD0UL:  // Lustre
        case 0x20030528UL:  // OrangeFS
            return true;
        default:
            return false;
    }
}

// A read lease on fd: true when held, else errno says why (EAGAIN: someone
// has the file open for writing). A break of the lease is to send no signal:
// the owner is cleared once the lease is set, and until then the break's
// signal is one that the system ignores unless a program asks for it.
bool takeLease(int fd) {
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return false;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) return false;
    if (::fcntl(fd, F_SETOWN, 0) != 0) {
        const int err = errno;
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        errno = err;
        return false;
    }
    return true;
}

}  // namespace

FileWatch::~FileWatch() {
    end();
}

void FileWatch::end() {
    if (fd_ < 0) return;
    // Given back before the descriptor is closed: a close alone leaves a
    // writer that waits on the lease waiting until the system's break time.
    if (leased_) ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    ::close(fd_);
    fd_ = -1;
    leased_ = false;
}

bool FileWatch::open(const std::string& path) {
    end();
    path_ = path;
    stamp_ = FileStamp{};
    heldOpen_ = false;
    busy_ = false;
    settled_ = false;
    witnessed_.clear();
    if (!PathIsWhole(path)) {
        errno = EINVAL;
        return false;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        const int err = !stated ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return false;
    }
    fd_ = fd;
    if (options_.lease && !sharedFileSystem(fd)) {
        if (takeLease(fd)) {
            leased_ = true;
            settled_ = true;
        } else if (errno == EAGAIN) {
            heldOpen_ = true;
        }
    }
    const auto clock = options_.clock ? options_.clock : systemClock;
    if (!leased_) {
        // A change made after `now` was read carries a time of `now` or later,
        // so a file last changed before it is stamped for good. A margin more
        // keeps out a write that was still under way when its time was set. A
        // stamp ahead of the clock cannot be judged by it: such a file is
        // taken once its stamp held for the whole wait.
        constexpr long kSettleNs = 10'000'000;
        constexpr int kTries = 30;
        const FileStamp first = stampOf(st);
        bool steady = true;
        for (int tries = 0;; ++tries) {
            const struct timespec now = clock();
            if (::fstat(fd, &st) != 0) {
                const int err = errno;
                end();
                errno = err;
                return false;
            }
            steady = steady && stampOf(st) == first;
            settled_ = before(addNanoseconds(st.st_ctim, kSettleNs), now) || (tries == kTries && steady);
            if (settled_ || tries == kTries) break;
            struct timespec pause {};
            pause.tv_nsec = 1000000;
            ::nanosleep(&pause, nullptr);
        }
    } else if (::fstat(fd, &st) != 0) {
        const int err = errno;
        end();
        errno = err;
        return false;
    }
    stamp_ = stampOf(st);
    if (heldOpen_) {
        // Changed within the last two seconds by a program that still holds it open for writing: it
        // is being written, and whatever stands in it now may be half of what it writes.
        constexpr long kQuietNs = 2'000'000'000;
        const struct timespec now = clock();
        busy_ = !before(now, st.st_ctim) && before(now, addNanoseconds(st.st_ctim, kQuietNs));
    }
    return true;
}

bool FileWatch::unchanged() const {
    if (fd_ < 0 || busy_ || !settled_) return false;
    // A lease broken by a writer's open or a cut reads as F_UNLCK.
    if (leased_ && ::fcntl(fd_, F_GETLEASE) != F_RDLCK) return false;
    struct stat held {};
    struct stat named {};
    return ::fstat(fd_, &held) == 0 && stampOf(held) == stamp_ && ::stat(path_.c_str(), &named) == 0 &&
           stampOf(named) == stamp_;
}

void FileWatch::witness(int64_t offset, const void* bytes, size_t count) {
    if (fd_ < 0 || leased_ || count == 0) return;
    if (witnessed_.empty() || witnessed_.back().offset + witnessed_.back().length != offset)
        witnessed_.push_back(Stretch{offset, 0, Digest()});
    witnessed_.back().digest.add(bytes, count);
    witnessed_.back().length += static_cast<int64_t>(count);
}

void FileWatch::witnessFloats(int64_t offset, const float* values, size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        witness(offset, values, count * sizeof(float));
    } else {
        // Back in file order, a piece at a time.
        float piece[1024];
        for (size_t at = 0; at < count; at += std::size(piece)) {
            const size_t n = std::min(std::size(piece), count - at);
            std::copy_n(values + at, n, piece);
            floatsFromFileOrder(piece, n);
            witness(offset + static_cast<int64_t>(at * sizeof(float)), piece, n * sizeof(float));
        }
    }
}

bool FileWatch::confirm() const {
    if (!unchanged()) return false;
    if (leased_) return true;
    // Read again in pieces that stay in the processor's cache while they are digested.
    constexpr size_t kPiece = size_t{256} << 10;
    std::unique_ptr<unsigned char[]> buffer;
    for (const Stretch& s : witnessed_) {
        if (!buffer) {
            buffer.reset(new (std::nothrow) unsigned char[kPiece]);
            if (!buffer) return false;
        }
        Digest now;
        for (int64_t at = 0; at < s.length;) {
            const size_t want =
                static_cast<size_t>(std::min<int64_t>(s.length - at, static_cast<int64_t>(kPiece)));
            const ssize_t n = ::pread(fd_, buffer.get(), want, static_cast<off_t>(s.offset + at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;  // unreadable, or cut short
            now.add(buffer.get(), static_cast<size_t>(n));
            at += n;
        }
        if (now.value() != s.digest.value()) return false;
    }
    return unchanged();
}

// ---------------------------------------------------------------------------
// Digest

namespace {
constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
constexpr uint64_t kSeed = 0x243F6A8885A308D3ULL;

uint64_t mix(uint64_t h, uint64_t w) {
    return std::rotl((h ^ w) * kMul, 29);
}
}  // namespace

FileWatch::Digest::Digest() {
    for (size_t i = 0; i < kLanes; ++i) lanes_[i] = kSeed + i * kMul;
}

void FileWatch::Digest::addBlocks(const unsigned char* p, size_t blocks) {
    uint64_t lanes[kLanes];
    std::copy_n(lanes_, kLanes, lanes);
    for (size_t b = 0; b < blocks; ++b, p += kBlock) {
        for (size_t i = 0; i < kLanes; ++i) {
            uint64_t w;
            std::memcpy(&w, p + 8 * i, 8);
            lanes[i] = mix(lanes[i], w);
        }
    }
    std::copy_n(lanes, kLanes, lanes_);
}

void FileWatch::Digest::add(const void* bytes, size_t count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    total_ += count;
    if (pendingBytes_ > 0) {
        const size_t take = std::min(count, kBlock - pendingBytes_);
        std::memcpy(pending_ + pendingBytes_, p, take);
        pendingBytes_ += take;
        p += take;
        count -= take;
        if (pendingBytes_ < kBlock) return;
        addBlocks(pending_, 1);
        pendingBytes_ = 0;
    }
    const size_t blocks = count / kBlock;
    addBlocks(p, blocks);
    p += blocks * kBlock;
    count -= blocks * kBlock;
    std::memcpy(pending_, p, count);
    pendingBytes_ = count;
}

uint64_t FileWatch::Digest::value() const {
    uint64_t h = kSeed ^ total_;
    for (size_t i = 0; i < kLanes; ++i) h = mix(h, lanes_[i]);
    // The bytes short of a whole block, by words, the last one padded with zeros.
    for (size_t at = 0; at < pendingBytes_; at += 8) {
        uint64_t w = 0;
        std::memcpy(&w, pending_ + at, std::min<size_t>(8, pendingBytes_ - at));
        h = mix(h, w);
    }
    h ^= h >> 32;
    h *= kMul;
    return h ^ (h >> 29);
}

}  // namespace logfiles
