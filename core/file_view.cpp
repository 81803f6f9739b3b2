#include "core/file_view.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <sched.h>

namespace core {

namespace {

// The guard: the address ranges of the live views, read by the signal
// handlers without locks. A slot is claimed (used) before its range is
// published and its range withdrawn before the mapping goes.
//
// Each view holds a read lease on its file: before any program (this one
// included) opens the file for writing or cuts it, the system tells us
// (SIGIO, with the descriptor) and holds that program up until the lease is
// given back. The view's pages are then copied into memory of its own, so it
// keeps the bytes it was opened on whatever happens to the file.
enum SlotState : int { kIdle = 0, kCopying = 1, kClosing = 2 };
struct Slot {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> cut{false};
    std::atomic<int> fd{-1};          // the descriptor holding the lease
    std::atomic<int> state{kIdle};    // a copy in progress, or the view going
    std::atomic<bool> leased{false};  // the view holds (or is taking) a lease
    std::atomic<bool> broken{false};  // the lease was given back
    std::atomic<bool> own{false};     // the pages are the view's own now
};
constexpr int kSlots = 64;
std::array<Slot, kSlots> g_slots;
struct sigaction g_previous {};
struct sigaction g_previousIo {};
std::once_flag g_installed;
bool g_installOk = false;
std::atomic<bool> g_failCopies{false};

std::uintptr_t pageSize() {
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

bool passOn(const struct sigaction& previous, int sig, siginfo_t* info, void* context);

void onBusError(int sig, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& s : g_slots) {
        const std::uintptr_t begin = s.begin.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= s.end.load(std::memory_order_acquire)) continue;
        // A page of the view whose file bytes are gone: zeros in its place,
        // and the faulting read runs again on them.
        const std::uintptr_t page = at & ~(pageSize() - 1);
        void* p = ::mmap(reinterpret_cast<void*>(page), pageSize(), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (p != MAP_FAILED) {
            s.cut.store(true, std::memory_order_relaxed);
            return;
        }
        break;
    }
    // Not ours: whoever handled the signal before us, else its default action.
    if (passOn(g_previous, sig, info, context)) return;
    ::signal(SIGBUS, SIG_DFL);
    // A fault is raised again by the same instruction on return; a signal sent
    // by someone is sent again.
    if (info->si_code <= 0) ::raise(SIGBUS);
}

// Hands a signal that is not ours to whoever handled it before us.
bool passOn(const struct sigaction& previous, int sig, siginfo_t* info, void* context) {
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(sig, info, context);
        return true;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
        previous.sa_handler(sig);
        return true;
    }
    return false;
}

// Copies the viewed pages of slot s into fresh memory put in their place.
bool copyIntoOwnMemory(Slot& s) {
    const std::uintptr_t begin = s.begin.load(std::memory_order_acquire);
    const std::uintptr_t end = s.end.load(std::memory_order_acquire);
    if (begin == 0 || end <= begin || g_failCopies.load(std::memory_order_relaxed)) return false;
    const std::size_t length = end - begin;
    void* fresh = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) return false;
    std::memcpy(fresh, reinterpret_cast<const void*>(begin), length);
    // Moved over the view in one step: no reader sees the range unmapped.
    if (::mremap(fresh, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, reinterpret_cast<void*>(begin)) ==
        MAP_FAILED) {
        ::munmap(fresh, length);
        return false;
    }
    return true;
}

// SIGIO. Signals of one kind that arrive together are delivered once, so
// every leased view is looked at, not only the one the signal names: a lease
// being broken reads as F_UNLCK (what it is to become) until it is given back.
void onLeaseBreak(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    bool ours = false;
    for (Slot& s : g_slots) {
        if (!s.used.load(std::memory_order_acquire) || !s.leased.load(std::memory_order_acquire)) continue;
        int idle = kIdle;
        // Not while the view goes, nor while another thread copies it.
        if (!s.state.compare_exchange_strong(idle, kCopying, std::memory_order_acq_rel)) continue;
        const int fd = s.fd.load(std::memory_order_acquire);
        if (fd >= 0 && fd == info->si_fd) ours = true;
        if (fd >= 0 && s.leased.load(std::memory_order_acquire) && ::fcntl(fd, F_GETLEASE) == F_UNLCK) {
            ours = true;
            if (!s.own.load(std::memory_order_relaxed) && s.begin.load(std::memory_order_acquire) != 0 &&
                copyIntoOwnMemory(s))
                s.own.store(true, std::memory_order_release);
            // Given back either way: the other program goes on. Pages not
            // copied are guarded against the file being cut (see onBusError).
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            s.leased.store(false, std::memory_order_release);
            s.broken.store(true, std::memory_order_release);
        }
        s.state.store(kIdle, std::memory_order_release);
    }
    errno = savedErrno;
    if (!ours) passOn(g_previousIo, sig, info, context);
}

bool installGuard() {
    std::call_once(g_installed, [] {
        struct sigaction sa {};
        sa.sa_sigaction = onBusError;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&sa.sa_mask);
        struct sigaction io {};
        io.sa_sigaction = onLeaseBreak;
        io.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigemptyset(&io.sa_mask);
        g_installOk = ::sigaction(SIGBUS, &sa, &g_previous) == 0 && ::sigaction(SIGIO, &io, &g_previousIo) == 0;
    });
    return g_installOk;
}

int claimSlot() {
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (g_slots[static_cast<size_t>(i)].used.compare_exchange_strong(expected, true)) return i;
    }
    return -1;
}

bool failWith(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
}

}  // namespace

std::shared_ptr<FileView> FileView::open(const std::string& path, std::int64_t offset, std::size_t bytes,
                                         std::string* error) {
    if (offset < 0 || bytes == 0) {
        failWith(error, "empty or negative range");
        return nullptr;
    }
    if (!installGuard()) {
        failWith(error, "the guard against changed files cannot be set up");
        return nullptr;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        failWith(error, std::strerror(errno));
        return nullptr;
    }
    std::shared_ptr<FileView> view(new FileView);
    view->fd_ = fd;  // closed by the destructor from here on
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        failWith(error, "not a regular file");
        return nullptr;
    }
    view->slot_ = claimSlot();
    if (view->slot_ < 0) {
        failWith(error, "too many views open");
        return nullptr;
    }
    Slot& s = g_slots[static_cast<size_t>(view->slot_)];
    s.cut.store(false, std::memory_order_relaxed);
    s.broken.store(false, std::memory_order_relaxed);
    s.leased.store(false, std::memory_order_relaxed);
    s.own.store(false, std::memory_order_relaxed);
    s.state.store(kIdle, std::memory_order_relaxed);
    s.fd.store(fd, std::memory_order_release);
    // The lease: refused while anyone has the file open for writing, on file
    // systems without leases and on files of another user. Such a file is
    // not viewed (the caller reads it into memory). Marked as leased first: a
    // break that comes at once is then never missed.
    s.leased.store(true, std::memory_order_release);
    if (::fcntl(fd, F_SETSIG, SIGIO) != 0 || ::fcntl(fd, F_SETOWN, ::getpid()) != 0 ||
        ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
        const int err = errno;
        s.leased.store(false, std::memory_order_release);
        failWith(error, std::string("the file cannot be held against changes: ") + std::strerror(err));
        return nullptr;
    }
    // Its length under the lease: nobody can change it now without our copy first.
    if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < static_cast<std::uint64_t>(offset) ||
        static_cast<std::uint64_t>(st.st_size) - static_cast<std::uint64_t>(offset) < bytes) {
        failWith(error, "the file is shorter than the range");
        return nullptr;
    }
    const auto start = static_cast<std::uint64_t>(offset) & ~static_cast<std::uint64_t>(pageSize() - 1);
    const auto lead = static_cast<std::size_t>(static_cast<std::uint64_t>(offset) - start);
    const std::size_t length = lead + bytes;
    // Mapped for reading with every page present (one call, no page-by-page
    // faults), then opened for writing: a page is copied only when written.
    void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(start));
    if (base == MAP_FAILED) {
        failWith(error, std::strerror(errno));
        return nullptr;  // the destructor frees the slot
    }
    view->base_ = base;
    view->mapped_ = length;
    view->data_ = static_cast<std::byte*>(base) + lead;
    view->bytes_ = bytes;
    s.end.store(reinterpret_cast<std::uintptr_t>(base) + length, std::memory_order_release);
    s.begin.store(reinterpret_cast<std::uintptr_t>(base), std::memory_order_release);
    if (::mprotect(base, length, PROT_READ | PROT_WRITE) != 0) {
        failWith(error, std::strerror(errno));
        return nullptr;
    }
    // A lease broken before the range was published: the pages may hold the
    // file as changed.
    if (s.broken.load(std::memory_order_acquire) && !s.own.load(std::memory_order_acquire)) {
        failWith(error, "the file was changed while it was opened");
        return nullptr;
    }
    return view;
}

FileView::~FileView() {
    if (slot_ >= 0) {
        Slot& s = g_slots[static_cast<size_t>(slot_)];
        // A copy under way (on another thread) finishes first.
        for (;;) {
            int idle = kIdle;
            if (s.state.compare_exchange_weak(idle, kClosing, std::memory_order_acq_rel)) break;
            ::sched_yield();
        }
        s.begin.store(0, std::memory_order_release);
        s.end.store(0, std::memory_order_release);
        s.fd.store(-1, std::memory_order_release);
        s.leased.store(false, std::memory_order_release);
    }
    if (fd_ >= 0) ::close(fd_);  // gives the lease back
    if (base_ != nullptr) ::munmap(base_, mapped_);
    if (slot_ >= 0) {
        Slot& s = g_slots[static_cast<size_t>(slot_)];
        s.state.store(kIdle, std::memory_order_release);
        s.used.store(false, std::memory_order_release);
    }
}

bool FileView::cut() const {
    return slot_ >= 0 && g_slots[static_cast<size_t>(slot_)].cut.load(std::memory_order_relaxed);
}

bool FileView::ownCopy() const {
    return slot_ >= 0 && g_slots[static_cast<size_t>(slot_)].own.load(std::memory_order_acquire);
}

bool FileView::cutAt(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (const Slot& s : g_slots) {
        const std::uintptr_t begin = s.begin.load(std::memory_order_acquire);
        if (begin != 0 && at >= begin && at < s.end.load(std::memory_order_acquire))
            return s.cut.load(std::memory_order_relaxed);
    }
    return false;
}

void FileView::failCopiesForTesting(bool fail) { g_failCopies.store(fail, std::memory_order_relaxed); }

}  // namespace core
