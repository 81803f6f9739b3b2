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

namespace core {

namespace {

// The guard: the address ranges of the live views, read by the SIGBUS handler
// without locks. A slot is claimed (used) before its range is published and
// its range withdrawn before the mapping goes.
struct Slot {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> cut{false};
};
constexpr int kSlots = 64;
std::array<Slot, kSlots> g_slots;
struct sigaction g_previous {};
std::once_flag g_installed;
bool g_installOk = false;

std::uintptr_t pageSize() {
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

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
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(sig, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN && g_previous.sa_handler != nullptr) {
        g_previous.sa_handler(sig);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);
    // A fault is raised again by the same instruction on return; a signal sent
    // by someone is sent again.
    if (info->si_code <= 0) ::raise(SIGBUS);
}

bool installGuard() {
    std::call_once(g_installed, [] {
        struct sigaction sa {};
        sa.sa_sigaction = onBusError;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&sa.sa_mask);
        g_installOk = ::sigaction(SIGBUS, &sa, &g_previous) == 0;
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
        failWith(error, "the guard against files cut short cannot be set up");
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
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || static_cast<std::uint64_t>(st.st_size) < static_cast<std::uint64_t>(offset) ||
        static_cast<std::uint64_t>(st.st_size) - static_cast<std::uint64_t>(offset) < bytes) {
        ::close(fd);
        failWith(error, regular ? "the file is shorter than the range" : "not a regular file");
        return nullptr;
    }
    std::shared_ptr<FileView> view(new FileView);
    view->slot_ = claimSlot();
    if (view->slot_ < 0) {
        ::close(fd);
        failWith(error, "too many views open");
        return nullptr;
    }
    const auto start = static_cast<std::uint64_t>(offset) & ~static_cast<std::uint64_t>(pageSize() - 1);
    const auto lead = static_cast<std::size_t>(static_cast<std::uint64_t>(offset) - start);
    const std::size_t length = lead + bytes;
    // Mapped for reading with every page present (one call, no page-by-page
    // faults), then opened for writing: a page is copied only when written.
    void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(start));
    const int mapErr = errno;
    ::close(fd);
    if (base == MAP_FAILED) {
        failWith(error, std::strerror(mapErr));
        return nullptr;  // the destructor frees the slot
    }
    view->base_ = base;
    view->mapped_ = length;
    view->data_ = static_cast<std::byte*>(base) + lead;
    view->bytes_ = bytes;
    Slot& s = g_slots[static_cast<size_t>(view->slot_)];
    s.cut.store(false, std::memory_order_relaxed);
    s.end.store(reinterpret_cast<std::uintptr_t>(base) + length, std::memory_order_release);
    s.begin.store(reinterpret_cast<std::uintptr_t>(base), std::memory_order_release);
    if (::mprotect(base, length, PROT_READ | PROT_WRITE) != 0) {
        failWith(error, std::strerror(errno));
        return nullptr;
    }
    return view;
}

FileView::~FileView() {
    if (slot_ >= 0) {
        Slot& s = g_slots[static_cast<size_t>(slot_)];
        s.begin.store(0, std::memory_order_release);
        s.end.store(0, std::memory_order_release);
    }
    if (base_ != nullptr) ::munmap(base_, mapped_);
    if (slot_ >= 0) g_slots[static_cast<size_t>(slot_)].used.store(false, std::memory_order_release);
}

bool FileView::cut() const {
    return slot_ >= 0 && g_slots[static_cast<size_t>(slot_)].cut.load(std::memory_order_relaxed);
}

}  // namespace core
