/*
 * Puts itself between the test program and the C library's file calls, so that a test can hold,
 * slow or fail what is done in one folder. A wrapper names its file and passes the system's call
 * to through(), which finds the fixture owning the path and asks its State to enter() before the
 * call is made: while a call is held, nothing of it has reached the disk. The test's thread
 * changes the modes under the State's mutex and wakes the waiting threads. The progress and
 * statistics functions report from that same State. Fixtures are found through a registry shared
 * by all threads.
 */
#include "held_io.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace testsupport {

namespace {
// Answer comes first, so that the zeroed mode array of a new State lets everything through.
enum class Mode { Answer, Hold, Slow, Fail };
// The length of the per-kind arrays and the number of bits set() looks at. A further kind of call
// needs a higher number here, or its index falls outside the arrays.
constexpr int kKinds = 9;
// Each kind is one bit, and its index is the bit's position: a kind of value 8 gives 3. set()
// tests the same positions with 1u << k.
int kindIndex(IoCall c) {
    return std::countr_zero(static_cast<unsigned>(c));
}
}  // namespace

// What a fixture and the calls it holds share. It is owned through shared_ptr, by the fixture, the
// registry, each call under way and the functions handed out, so that a thread still waiting here
// outlives the fixture without harm. Everything but the two folder names is read and written under
// m.
struct HeldIo::State {
    using Clock = std::chrono::steady_clock;
    // Both names are set before the State enters the registry and stay as they are, which is why
    // owns() reads them without m. Both are needed: a name comes as the program wrote it, a
    // descriptor's path with its links already followed.
    std::string folder;     // as given
    std::string canonical;  // links followed
    mutable std::mutex m;
    std::condition_variable cv;
    std::array<Mode, kKinds> mode{};
    std::array<int, kKinds> failWith{};
    // Calls waiting now, by kind; their sum is held. progress() needs the kinds apart, to tell a
    // slow one from a dead one.
    std::array<int, kKinds> heldOfKind{};
    int held = 0;
    int letGo = 0;
    // Set once, when the fixture ends: from then on no kind holds or fails, whatever its mode
    // says.
    bool gone = false;
    // Mutable, as looking at the progress is what makes it grow.
    mutable std::uint64_t ticks = 0;
    Counters counters = Counters::Sectors;
    mutable std::uint64_t flushes = 0;
    struct Record {
        Call call;
        bool holding = false;
        Clock::time_point since{};
    };
    // Grows at its end and loses nothing, so an index taken in enter() still names its record
    // after the wait. A reference would not: another thread's call may have moved the vector's
    // storage meanwhile.
    std::vector<Record> records;

    // The path is the folder itself or lies below it. The character after the prefix decides:
    // /tmp/a owns /tmp/a and /tmp/a/x, but not /tmp/ab.
    bool owns(const std::string& path) const {
        for (const std::string* f : {&folder, &canonical}) {
            if (f->empty() || !path.starts_with(*f)) continue;
            if (path.size() == f->size() || path[f->size()] == '/') return true;
        }
        return false;
    }
    // Changes all the given kinds under one lock, so that no call sees half of the change. The
    // waiting calls of all kinds share one condition variable, so all are woken and each looks at
    // its own kind again.
    void set(IoCalls calls, Mode to, int err) {
        {
            std::lock_guard lock(m);
            for (int k = 0; k < kKinds; ++k) {
                if ((calls.bits() & (1u << k)) == 0) continue;
                mode[static_cast<std::size_t>(k)] = to;
                failWith[static_cast<std::size_t>(k)] = err;
            }
        }
        cv.notify_all();
    }
    // Going from Hold to Slow or back keeps a call waiting; Answer, Fail or the end of the fixture
    // lets it go.
    bool holds(std::size_t k) const { return !gone && (mode[k] == Mode::Hold || mode[k] == Mode::Slow); }
    // Notes the call and waits while its kind is held: 0, or the errno it is to fail with.
    int enter(IoCall kind, const char* function, std::string path, std::size_t& index) {
        const auto k = static_cast<std::size_t>(kindIndex(kind));
        std::unique_lock lock(m);
        // A call that reads is noted only while its kind is held or failed: the program reads its
        // folders all the time, and a test of what it writes lists only that.
        if (reads(kind) && mode[k] == Mode::Answer) {
            // Tells failed() that there is no record to write an error into.
            index = kNotNoted;
            return 0;
        }
        // Noted before the wait, so that a test sees a call in the list while it is still held.
        index = records.size();
        records.push_back({Call{kind, function, std::move(path), std::this_thread::get_id(), {}, 0}, false, {}});
        if (holds(k)) {
            const auto from = Clock::now();
            records[index].holding = true;
            records[index].since = from;
            ++held;
            ++heldOfKind[k];
            // The wait gives up m, so other threads can enter, be counted and change the modes
            // meanwhile.
            cv.wait(lock, [&] { return !holds(k); });
            --held;
            --heldOfKind[k];
            ++letGo;
            records[index].holding = false;
            records[index].call.held = Clock::now() - from;
        }
        // The mode is read again after the wait. A call held and then released by fail(EIO) thus
        // fails with EIO itself, while one released by answer() or by the fixture's end returns 0
        // and goes on to the system.
        if (gone || mode[k] != Mode::Fail) return 0;
        records[index].call.err = failWith[k];
        return failWith[k];
    }
    static constexpr std::size_t kNotNoted = static_cast<std::size_t>(-1);
    static bool reads(IoCall kind) { return IoCalls::reads().has(kind); }
    // Notes an error the system itself gave, once the call has been made; an error the fixture
    // gives is noted in enter().
    void failed(std::size_t index, int err) {
        if (index == kNotNoted) return;
        std::lock_guard lock(m);
        records[index].call.err = err;
    }
    std::optional<std::uint64_t> progress() const {
        std::lock_guard lock(m);
        // Holding nothing, the disk takes what it is given, however long a busy machine takes.
        if (held == 0) {
            ++ticks;
            return ticks;
        }
        // One held call of a slow kind is enough for progress. With a write held as Slow and a
        // sync as Hold the figure grows at each look; with the sync alone it stands still.
        for (int k = 0; k < kKinds; ++k)
            if (heldOfKind[static_cast<std::size_t>(k)] > 0 && mode[static_cast<std::size_t>(k)] == Mode::Slow) {
                ++ticks;
                break;
            }
        return ticks;
    }
    std::optional<std::string> stats() const {
        // progress() locks m itself, and m is not recursive, so it is asked before the lock below.
        // Each tick counts as 8 sectors.
        const std::uint64_t sectors = *progress() * 8;
        std::lock_guard lock(m);
        if (counters == Counters::None) return std::nullopt;
        // Makes the count of writes grow while the sectors stand still. With ticks at 5 and a dead
        // call held, two looks give 6 and then 7 writes, both with 40 sectors.
        if (counters == Counters::Flushes && held > 0) ++flushes;
        // reads, merged, sectors read, ms reading, writes, merged, sectors written, ms writing, in flight
        return "       0        0        0        0 " + std::to_string(sectors / 8 + flushes) + "        0 " +
               std::to_string(sectors) + "        0        0        0        0\n";
    }
};

namespace {

// The fixtures alive, looked at by every thread's calls; never freed (a call may come after the
// last static of the program has gone).
struct Registry {
    // Guards the list alone. It is never held together with a State's m, so the two have no order
    // to keep.
    std::mutex m;
    std::vector<std::shared_ptr<HeldIo::State>> states;
};
Registry& registry() {
    static Registry* const r = new Registry;
    return *r;
}
// How many fixtures are alive. At zero through() goes straight to the system, without a lock or a
// path looked up.
std::atomic<int> watching{0};
std::atomic<SyncLayer> syncLayer{nullptr};
// A call made by this layer itself (or by what it calls) goes straight through.
thread_local bool inside = false;

// The path an open descriptor stands for, read from its link in /proc; empty when there is none. A
// pipe or socket gives a text that does not begin with a slash, which ownerOf() turns away.
std::string descriptorPath(int fd) {
    if (fd < 0) return {};
    char link[40] = "/proc/self/fd/";
    // The prefix is 14 characters long, so the number goes in at link + 14: descriptor 7 gives
    // /proc/self/fd/7. One byte is kept back for the terminator.
    const auto end = std::to_chars(link + 14, link + sizeof link - 1, fd).ptr;
    *end = '\0';
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target);
    // readlink() neither ends its text with a zero nor says that it was cut, so a result that
    // fills the buffer counts as no path.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return {};
    return std::string(target, static_cast<std::size_t>(n));
}

// The name as an absolute path, taken from the folder at or from the working folder. The dots are
// resolved in the text alone, so the file need not exist and no link is followed: a/../b in /data
// gives /data/b. An empty result means that no fixture can own the call.
std::string absolutePath(int at, const char* name) {
    if (name == nullptr || *name == '\0') return {};
    if (name[0] == '/') return std::filesystem::path(name).lexically_normal().string();
    std::string base;
    if (at == AT_FDCWD) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) return {};
        base = cwd;
    } else {
        base = descriptorPath(at);
    }
    if (base.empty() || base[0] != '/') return {};
    return (std::filesystem::path(base) / name).lexically_normal().string();
}

// Hands out a share of the State, so that it stays alive after the registry's lock is let go, even
// if the fixture ends at that moment. Where folders of several fixtures overlap, the one made
// first gets the call.
std::shared_ptr<HeldIo::State> ownerOf(const std::string& path) {
    if (path.empty() || path[0] != '/') return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.m);
    for (const auto& s : r.states)
        if (s->owns(path)) return s;
    return nullptr;
}

// Runs `go` (the system's call), first holding it when its file is under a fixture's folder;
// `failure(err)` is what the call returns when the fixture fails it.
template <class Paths, class Go, class Failure>
auto through(IoCall kind, const char* function, Paths paths, Go go, Failure failure) -> decltype(go()) {
    // The paths come as a function, so that they are worked out only past this test. The acquire
    // goes with the release in the constructor.
    if (watching.load(std::memory_order_acquire) == 0 || inside) return go();
    const int saved = errno;
    // A file call made on this thread while the owner is looked up would otherwise come back in
    // here and could ask for the registry's lock a second time.
    inside = true;
    std::shared_ptr<HeldIo::State> state;
    std::string named;
    // The first path with an owner decides, and it is the one noted. For a rename that is the old
    // name, if both lie in a fixture's folder.
    for (std::string& path : paths()) {
        if (auto s = ownerOf(path)) {
            state = std::move(s);
            named = std::move(path);
            break;
        }
    }
    if (!state) {
        inside = false;
        errno = saved;
        return go();
    }
    std::size_t index = 0;
    const int fail = state->enter(kind, function, std::move(named), index);
    // Cleared before the system's call, so that the thread's next calls are looked at again.
    inside = false;
    // The system's call is not made at all here: a failed unlink leaves the file where it was.
    if (fail != 0) return failure(fail);
    // Reading the link and waiting may have changed errno; the caller's value is put back, so that
    // a call that succeeds shows no trace of this layer.
    errno = saved;
    auto result = go();
    const int err = errno;
    // failure(0) gives the value that stands for failure without setting errno, so it must have no
    // other effect. A short write is not equal to it and is noted without an error.
    if (result == failure(0)) state->failed(index, err);
    // failed() takes a lock and may change errno, so the system's value is put back last.
    errno = err;
    return result;
}

// These three return the function through() calls for its paths; nothing is read from /proc before
// that.
auto ofDescriptor(int fd) {
    return [fd] { return std::vector<std::string>{descriptorPath(fd)}; };
}
auto ofName(int at, const char* name) {
    return [at, name] { return std::vector<std::string>{absolutePath(at, name)}; };
}
auto ofStream(FILE* f) {
    return [f] { return std::vector<std::string>{f == nullptr ? std::string() : descriptorPath(::fileno(f))}; };
}

// Makes the failure function for a call whose failure is one fixed value. With an error of 0 it
// leaves errno alone, as the comparison in through() needs.
template <class R>
auto failWith(R value) {
    return [value](int err) {
        if (err != 0) errno = err;
        return value;
    };
}

bool opensForWriting(int flags) {
    // O_TMPFILE is made of several bits and shares one with O_DIRECTORY, so all of them must be
    // there: otherwise a folder opened for reading would count as a write.
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}
bool takesMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}
// Append and update modes count as well: r+ writes, rb does not.
bool modeWrites(const char* mode) {
    return mode != nullptr && (std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr ||
                               std::strchr(mode, '+') != nullptr);
}

// The system's function behind ours: the sanitizer's own where one runs (it must see the call),
// else the next library's (the C library's, or a preloaded one's).
template <class F>
F* nextOf(F* sanitizers, const char* name) {
    if (sanitizers != nullptr) return sanitizers;
    // RTLD_NEXT searches the libraries after this program, so that it does not find the wrapper
    // again, which would call itself without end.
    return reinterpret_cast<F*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

HeldIo::HeldIo(const std::string& folder) : state_(std::make_shared<State>()) {
    // Slashes at the end are taken off, as owns() expects one right after the folder's length.
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    state_->folder = f;
    std::error_code ec;
    const auto canonical = std::filesystem::canonical(f, ec);
    // For a folder that does not exist yet this stays empty, and owns() then knows the folder by
    // its given name alone.
    if (!ec) state_->canonical = canonical.string();
    Registry& r = registry();
    std::lock_guard lock(r.m);
    r.states.push_back(state_);
    // Counted after the State is in the list, so a thread that sees the count finds the fixture.
    watching.fetch_add(1, std::memory_order_release);
}

// First out of the registry, so that no new call finds the State, then gone, so that the waiting
// ones go on. A call that found it just before sees gone in enter() and passes. The waiting
// threads are not waited for: they keep the State alive themselves.
HeldIo::~HeldIo() {
    {
        Registry& r = registry();
        std::lock_guard lock(r.m);
        std::erase(r.states, state_);
        watching.fetch_sub(1, std::memory_order_release);
    }
    {
        std::lock_guard lock(state_->m);
        state_->gone = true;
    }
    state_->cv.notify_all();
}

void HeldIo::hold(IoCalls calls) {
    state_->set(calls, Mode::Hold, 0);
}
void HeldIo::slow(IoCalls calls) {
    state_->set(calls, Mode::Slow, 0);
}
// Calls already held are let go with this error too, not just those to come.
void HeldIo::fail(int err, IoCalls calls) {
    state_->set(calls, Mode::Fail, err);
}
void HeldIo::answer(IoCalls calls) {
    state_->set(calls, Mode::Answer, 0);
}

int HeldIo::heldNow() const {
    std::lock_guard lock(state_->m);
    return state_->held;
}

int HeldIo::letGo() const {
    std::lock_guard lock(state_->m);
    return state_->letGo;
}

std::optional<std::uint64_t> HeldIo::progress(std::uint64_t) const {
    return state_->progress();
}

std::function<std::optional<std::uint64_t>(std::uint64_t)> HeldIo::progressFunction() const {
    // Holds the State, not the fixture, so a worker may still ask after the fixture has ended.
    return [state = state_](std::uint64_t) { return state->progress(); };
}

// Chooses what stats() reports: no statistics at all, or a count of writes that goes on growing
// while calls are held. The thread's statistics do not look at it.
void HeldIo::setCounters(Counters counters) {
    std::lock_guard lock(state_->m);
    state_->counters = counters;
}

std::function<std::optional<std::string>(std::uint64_t)> HeldIo::deviceStatsFunction() const {
    return [state = state_](std::uint64_t) { return state->stats(); };
}

std::function<std::optional<std::string>(std::int64_t)> HeldIo::threadStatsFunction() const {
    return [state = state_](std::int64_t) -> std::optional<std::string> {
        // Each tick counts as one write of 4096 bytes: 3 ticks give wchar 12288 and syscw 3. The
        // look itself may add a tick, and the device's statistics count on the same figure.
        const std::uint64_t bytes = *state->progress() * 4096;
        return "rchar: 0\nwchar: " + std::to_string(bytes) + "\nsyscr: 0\nsyscw: " + std::to_string(bytes / 4096) +
               "\nread_bytes: 0\nwrite_bytes: 0\ncancelled_write_bytes: 0\n";
    };
}

std::vector<HeldIo::Call> HeldIo::calls() const {
    std::lock_guard lock(state_->m);
    std::vector<Call> out;
    out.reserve(state_->records.size());
    const auto now = State::Clock::now();
    for (const auto& r : state_->records) {
        out.push_back(r.call);
        // A call still waiting has no time in its record yet, so its copy gets the time up to now.
        if (r.holding) out.back().held = now - r.since;
    }
    return out;
}

// Filters the copy calls() made, so no lock is held here.
std::vector<HeldIo::Call> HeldIo::callsOn(std::thread::id thread, IoCalls kinds) const {
    std::vector<Call> out = calls();
    std::erase_if(out, [&](const Call& c) { return c.thread != thread || !kinds.has(c.kind); });
    return out;
}

std::chrono::nanoseconds HeldIo::longestHeld() const {
    std::lock_guard lock(state_->m);
    const auto now = State::Clock::now();
    std::chrono::nanoseconds longest{0};
    for (const auto& r : state_->records)
        longest = std::max<std::chrono::nanoseconds>(longest, r.holding ? now - r.since : r.call.held);
    return longest;
}

const std::string& HeldIo::folder() const {
    return state_->folder;
}

// Takes effect for syncs that reach the system's step from now on; null gives them back to the
// system.
void setSyncLayer(SyncLayer layer) {
    syncLayer.store(layer);
}

}  // namespace testsupport

// This test program's own copies of the calls a disk may hold. Each goes to the sanitizer's copy
// where the program runs under one (declared weak: absent otherwise), else to the C library's.
#define RYN_SANITIZER_COPY(name) extern "C" decltype(name) __interceptor_##name __attribute__((weak))
// A static of its own in each place it is used: the function is looked up at the first call there
// and kept.
#define RYN_NEXT(name)                                                                                   \
    ([]() {                                                                                              \
        static decltype(&name) const next = testsupport::nextOf(&__interceptor_##name, #name);           \
        return next;                                                                                     \
    }())

using testsupport::IoCall;
using testsupport::through;

// A call that uses RYN_NEXT needs its line here, as the macro takes the address of this weak name.
RYN_SANITIZER_COPY(write);
RYN_SANITIZER_COPY(pwrite);
RYN_SANITIZER_COPY(pwrite64);
RYN_SANITIZER_COPY(writev);
RYN_SANITIZER_COPY(pwritev);
RYN_SANITIZER_COPY(fwrite);
RYN_SANITIZER_COPY(fputs);
RYN_SANITIZER_COPY(fflush);
RYN_SANITIZER_COPY(fclose);
RYN_SANITIZER_COPY(open);
RYN_SANITIZER_COPY(open64);
RYN_SANITIZER_COPY(openat);
RYN_SANITIZER_COPY(openat64);
RYN_SANITIZER_COPY(creat);
RYN_SANITIZER_COPY(creat64);
RYN_SANITIZER_COPY(fopen);
RYN_SANITIZER_COPY(fopen64);
RYN_SANITIZER_COPY(rename);
RYN_SANITIZER_COPY(renameat);
RYN_SANITIZER_COPY(renameat2);
RYN_SANITIZER_COPY(unlink);
RYN_SANITIZER_COPY(unlinkat);
RYN_SANITIZER_COPY(remove);
RYN_SANITIZER_COPY(ftruncate);
RYN_SANITIZER_COPY(ftruncate64);
RYN_SANITIZER_COPY(truncate64);
RYN_SANITIZER_COPY(truncate);
RYN_SANITIZER_COPY(fsync);
RYN_SANITIZER_COPY(fdatasync);
RYN_SANITIZER_COPY(stat);
RYN_SANITIZER_COPY(stat64);
RYN_SANITIZER_COPY(lstat);
RYN_SANITIZER_COPY(lstat64);
RYN_SANITIZER_COPY(fstatat);
RYN_SANITIZER_COPY(fstatat64);
RYN_SANITIZER_COPY(statx);
RYN_SANITIZER_COPY(access);
RYN_SANITIZER_COPY(faccessat);
RYN_SANITIZER_COPY(opendir);
RYN_SANITIZER_COPY(fdopendir);
RYN_SANITIZER_COPY(readdir);
RYN_SANITIZER_COPY(readdir64);
RYN_SANITIZER_COPY(getdents64);

namespace {
using testsupport::failWith;
using testsupport::ofDescriptor;
using testsupport::ofName;
using testsupport::ofStream;

// Runs as the last step of through(), so a sync is held before the layer sees it, and one the
// fixture fails does not reach the layer.
int systemSync(int fd, bool dataOnly) {
    if (const auto layer = testsupport::syncLayer.load()) return layer(fd, dataOnly);
    return dataOnly ? RYN_NEXT(fdatasync)(fd) : RYN_NEXT(fsync)(fd);
}

template <class OpenAt>
int openAtHeld(const char* function, int at, const char* path, int flags, mode_t mode, OpenAt go) {
    // An open that may change the folder is an Open and is noted each time; one that just reads is
    // a Read, noted only while reads are held or failed.
    return through(testsupport::opensForWriting(flags) ? IoCall::Open : IoCall::Read, function, ofName(at, path),
                   [&] { return go(at, path, flags, mode); }, failWith(-1));
}

// A name looked up (relative to at, or to the working folder).
template <class Go>
int lookedUp(const char* function, int at, const char* path, Go go) {
    return through(IoCall::Look, function, ofName(at, path), go, failWith(-1));
}

auto ofFolderStream(DIR* d) {
    return [d] { return std::vector<std::string>{d == nullptr ? std::string() : testsupport::descriptorPath(::dirfd(d))}; };
}

mode_t modeArgument(int flags, va_list args) {
    // A mode is read only where the flags say that the caller passed one; reading an argument that
    // is not there is undefined. The result is 0 otherwise.
    return testsupport::takesMode(flags) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}
}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    // The lambda may take its arguments by reference, as through() runs it before it returns. The
    // caller's buffer is read after the wait, not before.
    return through(IoCall::Write, "write", ofDescriptor(fd), [&] { return RYN_NEXT(write)(fd, buf, n); },
                   failWith<ssize_t>(-1));
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    return through(IoCall::Write, "pwrite", ofDescriptor(fd), [&] { return RYN_NEXT(pwrite)(fd, buf, n, at); },
                   failWith<ssize_t>(-1));
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    // Noted under the plain name, as are the other 64-bit forms, so a test need not know which one
    // the program was built with.
    return through(IoCall::Write, "pwrite", ofDescriptor(fd), [&] { return RYN_NEXT(pwrite64)(fd, buf, n, at); },
                   failWith<ssize_t>(-1));
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    return through(IoCall::Write, "writev", ofDescriptor(fd), [&] { return RYN_NEXT(writev)(fd, iov, count); },
                   failWith<ssize_t>(-1));
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t at) {
    return through(IoCall::Write, "pwritev", ofDescriptor(fd),
                   [&] { return RYN_NEXT(pwritev)(fd, iov, count, at); }, failWith<ssize_t>(-1));
}

size_t fwrite(const void* buf, size_t size, size_t n, FILE* f) {
    // Held at the call itself, even where the data would have gone no further than the stream's
    // buffer.
    return through(IoCall::Write, "fwrite", ofStream(f), [&] { return RYN_NEXT(fwrite)(buf, size, n, f); },
                   [f](int err) -> size_t {
                       // The purge throws away buffered data, so it must not happen when through()
                       // asks with 0 just to compare the result.
                       if (err != 0) {
                           errno = err;
                           if (f != nullptr) __fpurge(f);  // as a stream whose disk failed: nothing more goes
                       }
                       return 0;
                   });
}

int fputs(const char* s, FILE* f) {
    return through(IoCall::Write, "fputs", ofStream(f), [&] { return RYN_NEXT(fputs)(s, f); }, failWith(EOF));
}

// A stream that cannot write goes straight through too: flushing it gives the disk nothing to
// take.
int fflush(FILE* f) {
    // fflush(nullptr) flushes every stream: let go as it is (no one file to hold).
    if (f == nullptr || __fwritable(f) == 0) return RYN_NEXT(fflush)(f);
    return through(IoCall::Write, "fflush", ofStream(f), [&] { return RYN_NEXT(fflush)(f); }, failWith(EOF));
}

int fclose(FILE* f) {
    if (f == nullptr || __fwritable(f) == 0) return RYN_NEXT(fclose)(f);
    // A failed close still closes: what the buffer held is lost, as on a disk that failed.
    return through(IoCall::Write, "fclose", ofStream(f), [&] { return RYN_NEXT(fclose)(f); }, [f](int err) {
        // Asked for the value alone: the stream may be closed already, so it must not be touched
        // here.
        if (err == 0) return EOF;
        // Emptied before the close, which would otherwise write the buffer out to the file after
        // all.
        __fpurge(f);
        RYN_NEXT(fclose)(f);
        // Set last, as the close may change errno.
        errno = err;
        return EOF;
    });
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    // The mode is passed on in every case; the system ignores it unless the flags make a file.
    return openAtHeld("open", AT_FDCWD, path, flags, mode,
                      [](int, const char* p, int fl, mode_t m) { return RYN_NEXT(open)(p, fl, m); });
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openAtHeld("open", AT_FDCWD, path, flags, mode,
                      [](int, const char* p, int fl, mode_t m) { return RYN_NEXT(open64)(p, fl, m); });
}

int openat(int at, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openAtHeld("openat", at, path, flags, mode,
                      [](int a, const char* p, int fl, mode_t m) { return RYN_NEXT(openat)(a, p, fl, m); });
}

int openat64(int at, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openAtHeld("openat", at, path, flags, mode,
                      [](int a, const char* p, int fl, mode_t m) { return RYN_NEXT(openat64)(a, p, fl, m); });
}

// The checked forms a fortified build calls (no mode: they never make a file).
int __open_2(const char* path, int flags) {
    return open(path, flags);
}
int __open64_2(const char* path, int flags) {
    return open64(path, flags);
}
int __openat_2(int at, const char* path, int flags) {
    return openat(at, path, flags);
}
int __openat64_2(int at, const char* path, int flags) {
    return openat64(at, path, flags);
}

int creat(const char* path, mode_t mode) {
    // creat() makes or empties the file, so it is an Open without a look at flags.
    return through(IoCall::Open, "creat", ofName(AT_FDCWD, path), [&] { return RYN_NEXT(creat)(path, mode); },
                   failWith(-1));
}

int creat64(const char* path, mode_t mode) {
    return through(IoCall::Open, "creat", ofName(AT_FDCWD, path), [&] { return RYN_NEXT(creat64)(path, mode); },
                   failWith(-1));
}

FILE* fopen(const char* path, const char* mode) {
    return through(testsupport::modeWrites(mode) ? IoCall::Open : IoCall::Read, "fopen", ofName(AT_FDCWD, path),
                   [&] { return RYN_NEXT(fopen)(path, mode); }, failWith<FILE*>(nullptr));
}

FILE* fopen64(const char* path, const char* mode) {
    return through(testsupport::modeWrites(mode) ? IoCall::Open : IoCall::Read, "fopen", ofName(AT_FDCWD, path),
                   [&] { return RYN_NEXT(fopen64)(path, mode); }, failWith<FILE*>(nullptr));
}

// Lookups of a name.
int stat(const char* path, struct stat* st) noexcept {
    return lookedUp("stat", AT_FDCWD, path, [&] { return RYN_NEXT(stat)(path, st); });
}
int stat64(const char* path, struct stat64* st) noexcept {
    return lookedUp("stat", AT_FDCWD, path, [&] { return RYN_NEXT(stat64)(path, st); });
}
int lstat(const char* path, struct stat* st) noexcept {
    return lookedUp("lstat", AT_FDCWD, path, [&] { return RYN_NEXT(lstat)(path, st); });
}
int lstat64(const char* path, struct stat64* st) noexcept {
    return lookedUp("lstat", AT_FDCWD, path, [&] { return RYN_NEXT(lstat64)(path, st); });
}
int fstatat(int at, const char* path, struct stat* st, int flags) noexcept {
    // An empty name, as used with AT_EMPTY_PATH to ask about the descriptor itself, gives no path,
    // so such a call is not held.
    return lookedUp("fstatat", at, path, [&] { return RYN_NEXT(fstatat)(at, path, st, flags); });
}
int fstatat64(int at, const char* path, struct stat64* st, int flags) noexcept {
    return lookedUp("fstatat", at, path, [&] { return RYN_NEXT(fstatat64)(at, path, st, flags); });
}
int statx(int at, const char* path, int flags, unsigned mask, struct statx* st) noexcept {
    return lookedUp("statx", at, path, [&] { return RYN_NEXT(statx)(at, path, flags, mask, st); });
}
int access(const char* path, int mode) noexcept {
    return lookedUp("access", AT_FDCWD, path, [&] { return RYN_NEXT(access)(path, mode); });
}
int faccessat(int at, const char* path, int mode, int flags) noexcept {
    return lookedUp("faccessat", at, path, [&] { return RYN_NEXT(faccessat)(at, path, mode, flags); });
}

// Listings of a folder.
DIR* opendir(const char* path) {
    return through(IoCall::List, "opendir", ofName(AT_FDCWD, path), [&] { return RYN_NEXT(opendir)(path); },
                   failWith<DIR*>(nullptr));
}
DIR* fdopendir(int fd) {
    return through(IoCall::List, "fdopendir", ofDescriptor(fd), [&] { return RYN_NEXT(fdopendir)(fd); },
                   failWith<DIR*>(nullptr));
}
struct dirent* readdir(DIR* d) {
    // Null means the end of the folder as well as a failure, and errno tells them apart. A caller
    // that cleared it first still can, as through() puts its value back before the call.
    return through(IoCall::List, "readdir", ofFolderStream(d), [&] { return RYN_NEXT(readdir)(d); },
                   failWith<struct dirent*>(nullptr));
}
struct dirent64* readdir64(DIR* d) {
    return through(IoCall::List, "readdir", ofFolderStream(d), [&] { return RYN_NEXT(readdir64)(d); },
                   failWith<struct dirent64*>(nullptr));
}
ssize_t getdents64(int fd, void* buf, size_t n) {
    // Here the end of the folder is 0 and a failure -1, so the end is not noted as an error.
    return through(IoCall::List, "getdents64", ofDescriptor(fd), [&] { return RYN_NEXT(getdents64)(fd, buf, n); },
                   failWith<ssize_t>(-1));
}

int rename(const char* from, const char* to) noexcept {
    // Both names are given, so a file moved into the folder from outside is held like one moved
    // out of it.
    return through(IoCall::Rename, "rename",
                   [&] { return std::vector<std::string>{testsupport::absolutePath(AT_FDCWD, from),
                                                         testsupport::absolutePath(AT_FDCWD, to)}; },
                   [&] { return RYN_NEXT(rename)(from, to); }, failWith(-1));
}

int renameat(int fromAt, const char* from, int toAt, const char* to) noexcept {
    return through(IoCall::Rename, "renameat",
                   [&] { return std::vector<std::string>{testsupport::absolutePath(fromAt, from),
                                                         testsupport::absolutePath(toAt, to)}; },
                   [&] { return RYN_NEXT(renameat)(fromAt, from, toAt, to); }, failWith(-1));
}

int renameat2(int fromAt, const char* from, int toAt, const char* to, unsigned flags) noexcept {
    return through(IoCall::Rename, "renameat2",
                   [&] { return std::vector<std::string>{testsupport::absolutePath(fromAt, from),
                                                         testsupport::absolutePath(toAt, to)}; },
                   [&] { return RYN_NEXT(renameat2)(fromAt, from, toAt, to, flags); }, failWith(-1));
}

int unlink(const char* path) noexcept {
    return through(IoCall::Unlink, "unlink", ofName(AT_FDCWD, path), [&] { return RYN_NEXT(unlink)(path); },
                   failWith(-1));
}

int unlinkat(int at, const char* path, int flags) noexcept {
    // Removing a folder with AT_REMOVEDIR counts as an Unlink too.
    return through(IoCall::Unlink, "unlinkat", ofName(at, path), [&] { return RYN_NEXT(unlinkat)(at, path, flags); },
                   failWith(-1));
}

int remove(const char* path) noexcept {
    return through(IoCall::Unlink, "remove", ofName(AT_FDCWD, path), [&] { return RYN_NEXT(remove)(path); },
                   failWith(-1));
}

int ftruncate(int fd, off_t length) noexcept {
    return through(IoCall::Truncate, "ftruncate", ofDescriptor(fd), [&] { return RYN_NEXT(ftruncate)(fd, length); },
                   failWith(-1));
}

int ftruncate64(int fd, off64_t length) noexcept {
    return through(IoCall::Truncate, "ftruncate", ofDescriptor(fd),
                   [&] { return RYN_NEXT(ftruncate64)(fd, length); }, failWith(-1));
}

int truncate64(const char* path, off64_t length) noexcept {
    return through(IoCall::Truncate, "truncate", ofName(AT_FDCWD, path),
                   [&] { return RYN_NEXT(truncate64)(path, length); }, failWith(-1));
}

int truncate(const char* path, off_t length) noexcept {
    return through(IoCall::Truncate, "truncate", ofName(AT_FDCWD, path),
                   [&] { return RYN_NEXT(truncate)(path, length); }, failWith(-1));
}

int fsync(int fd) {
    // The system's step is systemSync() rather than RYN_NEXT, so that a layer set by the test gets
    // the sync once it is let go.
    return through(IoCall::Sync, "fsync", ofDescriptor(fd), [&] { return systemSync(fd, false); }, failWith(-1));
}

int fdatasync(int fd) {
    return through(IoCall::Sync, "fdatasync", ofDescriptor(fd), [&] { return systemSync(fd, true); }, failWith(-1));
}

}  // extern "C"
