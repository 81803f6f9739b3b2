#include "core/sync_worker.h"

#include "core/prompter.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

namespace core {

int syncDescriptor(int fd, SyncKind kind) {
    int rc;
    do {
        rc = kind == SyncKind::Data ? ::fdatasync(fd) : ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

// What a waiting SyncFile learns of its hand-over; read and written under the worker's lock.
struct SyncWorker::Ticket {
    bool done = false;
    int err = 0;
    bool started = false;
    std::weak_ptr<Runner> runner;
};

namespace {
// The file behind a descriptor as the system names it (no disk is asked: the name is the kernel's).
std::string pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// The worker's sync function while this thread runs a RunOnDisk work: its syncs go through it.
thread_local const SyncWorker::SyncFunction* diskWorkSync = nullptr;
// Set while that work syncs (its own bytes then tell nothing of its disk's progress).
thread_local std::atomic<bool>* diskWorkSyncing = nullptr;

// Threads left to syncs that do not answer, at most: beyond, what waits waits for one of them.
constexpr std::size_t kMostLeft = 64;

// The folder a synced name lies in ("/a/b/", a folder's own sync: "/a/b").
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
}  // namespace

std::optional<std::uint64_t> SyncWorker::sectorsWritten(std::string_view stats) {
    // reads, merged, sectors read, ms reading, writes, merged, sectors written, ...
    std::uint64_t field = 0;
    int index = 0;
    std::size_t at = 0;
    for (;;) {
        while (at < stats.size() && (stats[at] == ' ' || stats[at] == '\t')) ++at;
        if (at >= stats.size() || stats[at] < '0' || stats[at] > '9') return std::nullopt;
        field = 0;
        while (at < stats.size() && stats[at] >= '0' && stats[at] <= '9')
            field = field * 10 + static_cast<std::uint64_t>(stats[at++] - '0');
        if (index++ == 6) return field;
    }
}

std::optional<std::uint64_t> SyncWorker::blockDeviceOfMount(
    std::uint64_t device, std::string_view mountInfo,
    const std::function<std::optional<std::uint64_t>(const std::string& source)>& deviceOf) {
    const auto dev = static_cast<dev_t>(device);
    const std::string id = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    while (!mountInfo.empty()) {
        const std::size_t eol = mountInfo.find('\n');
        const std::string_view line = mountInfo.substr(0, eol);
        mountInfo = eol == std::string_view::npos ? std::string_view() : mountInfo.substr(eol + 1);
        // "<id> <parent> <major:minor> <root> <mount point> <options> [tags] - <type> <source> <options>"
        std::size_t at = 0;
        std::string_view fields[3];
        for (auto& f : fields) {
            const std::size_t space = line.find(' ', at);
            f = line.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
            at = space == std::string_view::npos ? line.size() : space + 1;
        }
        if (fields[2] != id) continue;
        const std::size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) continue;
        const std::string_view rest = line.substr(dash + 3);
        const std::size_t typeEnd = rest.find(' ');
        if (typeEnd == std::string_view::npos) continue;
        const std::string_view source = rest.substr(typeEnd + 1, rest.find(' ', typeEnd + 1) - typeEnd - 1);
        // Only a device node can be one (a network or FUSE source names a host, a program, a word).
        if (!source.starts_with("/dev/")) continue;
        if (const auto found = deviceOf(std::string(source))) return found;
    }
    return std::nullopt;
}

namespace {

std::optional<std::string> readSmallFile(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > (std::size_t{1} << 22)) break;
    }
    ::close(fd);
    return text;
}

// The block device behind each file system already looked up (none: it has none).
std::optional<std::uint64_t> blockDeviceOf(std::uint64_t device) {
    static std::mutex mutex;
    static std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> known;
    {
        std::lock_guard lock(mutex);
        for (const auto& [dev, block] : known)
            if (dev == device) return block;
    }
    std::optional<std::uint64_t> block;
    if (major(static_cast<dev_t>(device)) != 0) {
        block = device;
    } else if (const auto table = readSmallFile("/proc/self/mountinfo")) {
        block = SyncWorker::blockDeviceOfMount(device, *table, [](const std::string& source) -> std::optional<std::uint64_t> {
            struct stat st {};
            if (::stat(source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return std::nullopt;
            return static_cast<std::uint64_t>(st.st_rdev);
        });
    }
    std::lock_guard lock(mutex);
    known.emplace_back(device, block);
    return block;
}

}  // namespace

std::optional<std::string> SyncWorker::systemDeviceStats(std::uint64_t device) {
    const auto block = blockDeviceOf(device);
    if (!block) return std::nullopt;
    const auto dev = static_cast<dev_t>(*block);
    char name[96];
    std::snprintf(name, sizeof name, "/sys/dev/block/%u:%u/stat", major(dev), minor(dev));
    return readSmallFile(name);
}

SyncWorker::ProgressFunction SyncWorker::progressOf(DeviceStatsFunction stats) {
    return [stats = std::move(stats)](std::uint64_t device) -> std::optional<std::uint64_t> {
        const auto text = stats ? stats(device) : std::nullopt;
        return text ? sectorsWritten(*text) : std::nullopt;
    };
}

std::optional<std::string> SyncWorker::systemThreadStats(std::int64_t thread) {
    char name[96];
    std::snprintf(name, sizeof name, "/proc/self/task/%lld/io", static_cast<long long>(thread));
    return readSmallFile(name);
}

std::optional<std::uint64_t> SyncWorker::bytesMoved(std::string_view ioStats) {
    // "rchar: <n>\nwchar: <n>\n...": both must be there.
    std::optional<std::uint64_t> read, written;
    while (!ioStats.empty()) {
        const std::size_t eol = ioStats.find('\n');
        const std::string_view line = ioStats.substr(0, eol);
        ioStats = eol == std::string_view::npos ? std::string_view() : ioStats.substr(eol + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        if (key != "rchar" && key != "wchar") continue;
        std::size_t at = colon + 1;
        while (at < line.size() && line[at] == ' ') ++at;
        if (at >= line.size() || line[at] < '0' || line[at] > '9') return std::nullopt;
        std::uint64_t n = 0;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9') n = n * 10 + static_cast<std::uint64_t>(line[at++] - '0');
        (key == "rchar" ? read : written) = n;
    }
    if (!read || !written) return std::nullopt;
    return *read + *written;
}

std::int64_t SyncWorker::currentThread() {
    return static_cast<std::int64_t>(::syscall(SYS_gettid));
}

void SyncWorker::setThreadStatsFunction(ThreadStatsFunction stats) {
    std::lock_guard lock(state_->mutex);
    state_->threadStats = std::move(stats);
}

std::optional<std::uint64_t> SyncWorker::deviceProgress(std::uint64_t device) {
    const auto text = systemDeviceStats(device);
    return text ? sectorsWritten(*text) : std::nullopt;
}

SyncWorker::SyncWorker(Waker wake) : state_(std::make_shared<State>()) {
    state_->waker = std::move(wake);
    state_->sync = syncDescriptor;
    state_->progress = deviceProgress;
    state_->threadStats = systemThreadStats;
    auto first = std::make_shared<Runner>();
    state_->active = first;
    state_->runners.push_back(first);
    thread_ = std::thread([state = state_, first] { run(state, first); });
}

SyncWorker::~SyncWorker() {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->waker = nullptr;  // the asker may be going: it is not woken any more
    state_->wake.notify_all();
    // Every sync handed over is done, unless its disk has been quiet too long: a disk that does
    // not answer is not waited for.
    for (;;) {
        const auto now = Clock::now();
        look(*state_, lock);
        if (state_->jobs.empty() && !state_->active->running) break;
        if (state_->active->running && heldOf(*state_->active, now).quietFor >= state_->leaveAfter) break;
        if (state_->active->left) break;  // no thread left to take what waits
        state_->wake.wait_for(lock, std::chrono::milliseconds(20));
    }
    state_->gone = true;
    for (auto& job : state_->jobs)
        if (job.fd >= 0) ::close(job.fd);
    state_->jobs.clear();
    state_->results.clear();
    state_->wake.notify_all();
    // The threads that run no sync end now (each takes itself off the list as it goes); those that
    // still run one are left to it.
    const auto idleLeft = [&] {
        return std::any_of(state_->runners.begin(), state_->runners.end(), [](const auto& r) { return !r->running; });
    };
    while (idleLeft()) state_->wake.wait_for(lock, std::chrono::milliseconds(5));
    lock.unlock();
    thread_.detach();  // ended, or left to its sync
}

void SyncWorker::setSyncFunction(SyncFunction sync) {
    std::lock_guard lock(state_->mutex);
    // The progress of a disk behind a sync of the caller's own is not known unless it is given.
    state_->progress = sync ? ProgressFunction() : ProgressFunction(deviceProgress);
    state_->threadStats = sync ? ThreadStatsFunction() : ThreadStatsFunction(systemThreadStats);
    state_->sync = sync ? std::move(sync) : SyncFunction(syncDescriptor);
}

void SyncWorker::setProgressFunction(ProgressFunction progress) {
    std::lock_guard lock(state_->mutex);
    state_->progress = std::move(progress);
}

void SyncWorker::setLeaveAfter(std::chrono::milliseconds wait) {
    std::lock_guard lock(state_->mutex);
    state_->leaveAfter = wait;
}

void SyncWorker::setNotAnsweringAfter(std::chrono::milliseconds quiet) {
    std::lock_guard lock(state_->mutex);
    state_->notAnsweringAfter = quiet;
}

std::chrono::milliseconds SyncWorker::notAnsweringAfter() const {
    std::lock_guard lock(state_->mutex);
    return state_->notAnsweringAfter;
}

SyncWorker::Held SyncWorker::heldOf(const Runner& r, Clock::time_point now) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    return Held{r.path, duration_cast<milliseconds>(now - r.since),
                duration_cast<milliseconds>(now - std::max(r.since, r.lastProgress)),
                (r.deviceKnown && r.lastFigure.has_value()) || r.bytesShown};
}

void SyncWorker::look(State& s, std::unique_lock<std::mutex>& lock) {
    (void)lock;
    const auto now = Clock::now();
    for (const auto& r : s.runners) {
        if (!r->running) continue;
        const auto figure = r->deviceKnown && s.progress ? s.progress(r->device) : std::nullopt;
        if (figure && r->lastFigure && *figure != *r->lastFigure) r->lastProgress = now;
        if (figure) r->lastFigure = figure;
        if (figure || !r->ownBytes || !s.threadStats) continue;
        // No counters for the device: the work's own bytes, unless it syncs now.
        r->bytesShown = false;
        if (r->syncing.load(std::memory_order_acquire)) continue;
        const auto text = s.threadStats(r->thread);
        const auto bytes = text ? bytesMoved(*text) : std::nullopt;
        if (!bytes) continue;
        if (r->lastBytes && *bytes != *r->lastBytes) r->lastProgress = now;
        r->lastBytes = bytes;
        r->bytesShown = true;
    }
    // The taking thread's disk does not answer: it is left to its sync, and what waits goes to
    // another thread (unless too many are left already).
    const auto& a = *s.active;
    if (s.gone || !a.running || a.left || heldOf(a, now).quietFor < s.notAnsweringAfter) return;
    leaveTaker(s);
}

std::size_t SyncWorker::leftCount(const State& s) {
    std::size_t left = 0;
    for (const auto& r : s.runners)
        if (r->left) ++left;
    return left;
}

void SyncWorker::leaveTaker(State& s) {
    if (leftCount(s) >= kMostLeft) return;
    s.active->left = true;
    auto next = std::make_shared<Runner>();
    s.active = next;
    s.runners.push_back(next);
    // Detached: it holds the state it needs; the worker's end never waits for it.
    std::thread([state = s.shared_from_this(), next] { run(state, next); }).detach();
}

namespace {

// Of the syncs out now, the one whose `by` is longest and at least `atLeast`.
template <class Runners, class HeldOf>
std::optional<SyncWorker::Held> longestOut(const Runners& runners, HeldOf heldOf, std::chrono::milliseconds SyncWorker::Held::*by,
                                           std::chrono::milliseconds atLeast) {
    const auto now = std::chrono::steady_clock::now();
    std::optional<SyncWorker::Held> out;
    for (const auto& r : runners) {
        if (!r->running || r->forgotten) continue;
        const SyncWorker::Held h = heldOf(*r, now);
        if (h.*by >= atLeast && (!out || h.*by > (*out).*by)) out = h;
    }
    return out;
}

}  // namespace

std::optional<SyncWorker::Held> SyncWorker::held(std::chrono::milliseconds after) const {
    std::unique_lock lock(state_->mutex);
    look(*state_, lock);
    return longestOut(state_->runners, heldOf, &Held::heldFor, after);
}

std::optional<SyncWorker::Held> SyncWorker::notAnswering(std::chrono::milliseconds quiet) const {
    std::unique_lock lock(state_->mutex);
    look(*state_, lock);
    return longestOut(state_->runners, heldOf, &Held::quietFor, quiet);
}

void SyncWorker::forgetLeft() {
    std::lock_guard lock(state_->mutex);
    State& s = *state_;
    // A sync the taking thread runs now was handed over before: it is left to that thread too, so
    // that nothing handed over from now on waits behind it (it may be a dead disk's that has not
    // been quiet for the limit yet).
    if (!s.gone && s.active->running && !s.active->left) leaveTaker(s);
    for (const auto& r : s.runners)
        if (r->left) r->forgotten = true;
}

std::size_t SyncWorker::leftThreads() const {
    std::lock_guard lock(state_->mutex);
    std::size_t n = 0;
    for (const auto& r : state_->runners)
        if (r->left) ++n;
    return n;
}

bool SyncWorker::submit(int fd, SyncKind kind, Done done, std::int64_t delayMs, std::function<void()> starting) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    {
        std::unique_lock lock(state_->mutex);
        look(*state_, lock);
        state_->jobs.push_back({copy, kind, std::move(done),
                                Clock::now() + std::chrono::milliseconds(delayMs > 0 ? delayMs : 0),
                                std::move(starting), {}, {}, {}, {}});
        ++state_->pending;
    }
    state_->wake.notify_all();
    return true;
}

void SyncWorker::post(std::function<void()> work) {
    {
        std::unique_lock lock(state_->mutex);
        look(*state_, lock);
        state_->jobs.push_back({-1, SyncKind::Data, {}, Clock::now(), {}, std::move(work), {}, {}, {}});
    }
    state_->wake.notify_all();
}

void SyncWorker::run(const std::shared_ptr<State>& state, const std::shared_ptr<Runner>& me) {
    State& s = *state;
    std::unique_lock lock(s.mutex);
    const auto finished = [&] {
        s.runners.erase(std::remove(s.runners.begin(), s.runners.end(), me), s.runners.end());
    };
    for (;;) {
        if (s.gone || me->left) return finished();
        if (s.jobs.empty()) {
            if (s.stopping) return finished();
            s.wake.wait(lock);
            continue;
        }
        // The job due first (hand-overs with a delay may wait behind one without).
        auto next = s.jobs.begin();
        for (auto it = s.jobs.begin(); it != s.jobs.end(); ++it)
            if (it->due < next->due) next = it;
        if (!s.stopping && next->due > Clock::now()) {
            s.wake.wait_until(lock, next->due);
            continue;
        }
        // Until the job and what it holds are gone, also on a thread left to it.
        const DiskWorkMark out;
        Job job = std::move(*next);
        s.jobs.erase(next);
        const SyncFunction sync = s.sync;
        me->running = true;
        me->since = me->lastProgress = Clock::now();
        me->lastFigure.reset();
        me->deviceKnown = false;
        me->ownBytes = false;
        me->lastBytes.reset();
        me->bytesShown = false;
        me->syncing.store(false, std::memory_order_release);
        if (job.diskWork) {
            // Its own bytes from the start: a disk that holds even the look at its folder moves none.
            me->ownBytes = true;
            me->thread = currentThread();
            if (s.threadStats)
                if (const auto text = s.threadStats(me->thread)) me->lastBytes = bytesMoved(*text);
            me->bytesShown = me->lastBytes.has_value();
        }
        me->path = job.fd >= 0 ? pathOf(job.fd) : job.diskPath;
        me->ticket = job.ticket;
        if (job.ticket) {
            job.ticket->started = true;
            job.ticket->runner = me;
        }
        lock.unlock();
        int err = 0;
        if (job.diskWork) {
            // The device of the folder the work writes in, for its progress.
            struct stat st{};
            const std::string folder = folderOf(job.diskPath);
            const bool known = ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0;
            lock.lock();
            me->path = job.diskPath;
            me->deviceKnown = known;
            me->device = static_cast<std::uint64_t>(st.st_dev);
            if (known && s.progress) me->lastFigure = s.progress(me->device);
            lock.unlock();
            diskWorkSync = &sync;
            diskWorkSyncing = &me->syncing;
            err = job.diskWork();
            diskWorkSync = nullptr;
            diskWorkSyncing = nullptr;
        } else if (job.fd >= 0) {
            // The device the sync goes to, for its progress (asked here: a disk that does not
            // answer may hold even this).
            struct stat st{};
            const bool known = ::fstat(job.fd, &st) == 0;
            lock.lock();
            me->deviceKnown = known;
            me->device = static_cast<std::uint64_t>(st.st_dev);
            // A folder's own sync (its entries) is named with a closing "/": the folder whose disk
            // holds it is that folder, not the one it lies in.
            if (known && S_ISDIR(st.st_mode) && !me->path.empty() && me->path.back() != '/') me->path += '/';
            if (known && s.progress) me->lastFigure = s.progress(me->device);
            lock.unlock();
            if (job.starting) job.starting();
            err = sync(job.fd, job.kind);
            ::close(job.fd);
        } else if (job.work) {
            job.work();
        }
        lock.lock();
        me->running = false;
        me->path.clear();
        me->ticket.reset();
        if (job.diskWork) {
            --s.pending;
            job.ticket->done = true;
            job.ticket->err = err;
            if (s.gone) return finished();
            // The asker waiting for it looks again now, not at its next look at the disk.
            if (!s.woken && s.waker) {
                s.woken = true;
                s.waker();
            }
            if (s.stopping) s.wake.notify_all();
            continue;
        }
        if (job.fd < 0) continue;
        --s.pending;
        if (job.ticket) {
            job.ticket->done = true;
            job.ticket->err = err;
        }
        if (s.gone) return finished();  // the worker is gone: its asker is not told
        // What the job holds is let go on the asker's thread, with its result (also a result that
        // comes late, from a thread left to a disk that did not answer).
        s.results.push_back([done = std::move(job.done), starting = std::move(job.starting), err] {
            (void)starting;
            if (done) done(err);
        });
        // One wake-up for all the results that queue up before the asker takes them; under the
        // lock, so never after the worker has gone.
        if (!s.woken && s.waker) {
            s.woken = true;
            s.waker();
        }
        if (s.stopping) s.wake.notify_all();
    }
}

void SyncWorker::wakeAsker() {
    std::lock_guard lock(state_->mutex);
    if (!state_->woken && state_->waker) {
        state_->woken = true;
        state_->waker();
    }
}

std::size_t SyncWorker::deliver() {
    std::deque<std::function<void()>> ready;
    {
        std::unique_lock lock(state_->mutex);
        look(*state_, lock);
        ready.swap(state_->results);
        state_->woken = false;
    }
    for (auto& r : ready) r();
    return ready.size();
}

std::size_t SyncWorker::pending() const {
    std::lock_guard lock(state_->mutex);
    return state_->pending;
}

namespace {
thread_local SyncWaitScope* innermostScope = nullptr;
thread_local std::optional<SyncWorker::Held> lastNotAnsweringHere;
thread_local std::uint64_t notAnsweringHere = 0;
}  // namespace

SyncWaitScope::SyncWaitScope(SyncWorker& worker, Waiter wait, DiskWaitQuestion ask)
    : worker_(worker), wait_(std::move(wait)), ask_(std::move(ask)), outer_(innermostScope) {
    innermostScope = this;
}

SyncWaitScope::~SyncWaitScope() {
    innermostScope = outer_;
}

SyncWaitScope* SyncWaitScope::current() {
    return innermostScope;
}

bool SyncWaitScope::wait(const std::function<bool()>& done) const {
    if (!wait_) return false;
    wait_(done);
    return true;
}

std::optional<SyncWorker::Held> lastNotAnswering() {
    return lastNotAnsweringHere;
}

std::string NotAnsweringFolder(const std::string& folder) {
    if (!lastNotAnsweringHere) return folder;
    return NotAnsweringFolderOf(*lastNotAnsweringHere, folder);
}

std::string NotAnsweringFolderOf(const SyncWorker::Held& h, const std::string& folder) {
    if (h.path.empty()) return folder;
    const std::string held = folderOf(h.path);
    // The same folder however it was spelt ("a/b/", "a/./b").
    const auto same = [](const std::string& a, const std::string& b) {
        auto na = std::filesystem::path(a).lexically_normal();
        auto nb = std::filesystem::path(b).lexically_normal();
        if (!na.has_filename()) na = na.parent_path();
        if (!nb.has_filename()) nb = nb.parent_path();
        return na == nb;
    };
    return held.empty() || same(held, folder) ? folder : held;
}

std::string DiskNotAnsweringText(const std::string& folder) {
    const std::string asked = folder.empty() ? std::string(".") : folder;
    const std::string dead = NotAnsweringFolder(asked);
    if (dead == asked) return "the disk of the folder " + asked + " is not answering";
    return "too many disks are not answering, the disk of the folder " + dead + " among them: the folder " + asked +
           " was not reached";
}

std::string DiskWaitQuestionText(const SyncWorker::Held& held, const std::string& folder) {
    std::string file = std::filesystem::path(held.path).filename().string();
    if (const std::string deleted = " (deleted)"; file.ends_with(deleted)) file.resize(file.size() - deleted.size());
    if (file.empty()) file = "What is written there";
    const std::string seconds = std::to_string(held.heldFor.count() / 1000);
    const std::string where = folder.empty() ? std::string(".") : folder;
    // The folder on a line of its own: a long path never widens the box beyond the screen.
    std::string text = held.progressKnown
                           ? "The disk of the folder\r\n" + where + "\r\nis not answering: " + file + " has waited " +
                                 seconds + " s for it, with no progress."
                           : "The program is waiting for the disk of the folder\r\n" + where + "\r\n(" + seconds +
                                 " s): " + file + " is not on disk there yet,\r\nand that disk does not show whether "
                                 "it is still taking it.";
    return text + "\r\nWait for it? (No: it is not written there.)";
}

DiskWaitQuestion AskToWaitFor(Prompter& prompter) {
    return [&prompter](const SyncWorker::Held& held, const std::string& folder) {
        return prompter.yesNo(DiskWaitQuestionText(held, folder), {}, MessageIcon::Exclamation);
    };
}

std::uint64_t notAnsweringCount() {
    return notAnsweringHere;
}

namespace {
std::atomic<std::size_t> diskWorkCount{0};
}  // namespace

namespace detail {
void diskWorkBegins() {
    diskWorkCount.fetch_add(1, std::memory_order_acq_rel);
}
void diskWorkEnds() {
    diskWorkCount.fetch_sub(1, std::memory_order_acq_rel);
}
}  // namespace detail

std::size_t diskWorkOut() {
    return diskWorkCount.load(std::memory_order_acquire);
}

DiskWorkMark::DiskWorkMark() {
    detail::diskWorkBegins();
}

DiskWorkMark::~DiskWorkMark() {
    detail::diskWorkEnds();
}

void LeaveToThread(std::function<void()> work) {
    // Counted from here, before the thread runs: the end never finds it not yet begun.
    auto mark = std::make_shared<DiskWorkMark>();
    std::thread([mark = std::move(mark), work = std::move(work)]() mutable {
        work();
        work = nullptr;  // what it held goes before the mark
    }).detach();
}

bool IsFolderWithin(const std::string& path, std::chrono::milliseconds limit) {
    struct Look {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<bool> folder;
    };
    auto look = std::make_shared<Look>();
    LeaveToThread([look, path] {
        std::error_code ec;
        const bool folder = std::filesystem::is_directory(path, ec) && !ec;
        {
            std::lock_guard lock(look->mutex);
            look->folder = folder;
        }
        look->answered.notify_all();
    });
    std::unique_lock lock(look->mutex);
    look->answered.wait_for(lock, limit, [&look] { return look->folder.has_value(); });
    return look->folder.value_or(false);
}

bool SyncWorker::folderNotAnswering(const std::string& folder) {
    if (folder.empty()) return false;
    std::unique_lock lock(state_->mutex);
    look(*state_, lock);
    const auto now = Clock::now();
    for (const auto& r : state_->runners) {
        if (!r->left || !r->running || folderOf(r->path) != folder) continue;
        // A thread is also left at a new push's start, whatever its disk: only a disk quiet for
        // the limit is known not to answer.
        const Held h = heldOf(*r, now);
        if (h.quietFor < state_->notAnsweringAfter) continue;
        lastNotAnsweringHere = h;
        ++notAnsweringHere;
        return true;
    }
    return false;
}

int SyncWorker::waitFor(SyncWaitScope& scope, const std::shared_ptr<Ticket>& ticket, const std::string& folder) {
    auto& st = *scope.worker_.state_;
    // Done once the result is in, or once the disk has shown no progress for the limit (the thread
    // is then left to the work, and what waits behind it goes to another one). Told to wait on, the
    // limit runs again from the answer.
    std::optional<Held> quiet;
    auto from = Clock::now();
    auto settled = [&] {
        std::unique_lock lock(st.mutex);
        look(st, lock);
        if (ticket->done) return true;
        const auto now = Clock::now();
        const auto sinceAsked = std::chrono::duration_cast<std::chrono::milliseconds>(now - from);
        const auto runner = ticket->runner.lock();
        if (!ticket->started) {
            // Queued behind a taking thread that a dead disk holds and that can no longer be left
            // to it (as many are left already as may be): nothing would ever take this work, so it
            // is not answering now, whatever its own disk.
            const auto& a = *st.active;
            if (st.gone || !a.running || a.left || leftCount(st) < kMostLeft) return false;
            const auto h = heldOf(a, now);
            if (std::min(h.quietFor, sinceAsked) < st.notAnsweringAfter) return false;
            quiet = h;
            return true;
        }
        if (!runner || !runner->running) return false;
        const auto h = heldOf(*runner, now);
        if (std::min(h.quietFor, sinceAsked) < st.notAnsweringAfter) return false;
        quiet = h;
        return true;
    };
    for (;;) {
        quiet.reset();
        scope.wait_(settled);
        {
            std::lock_guard lock(st.mutex);
            if (ticket->done) return ticket->err;
        }
        // The operator chooses: wait on, or leave the work to its disk.
        if (!quiet || !scope.askToWait(*quiet, NotAnsweringFolderOf(*quiet, folder))) break;
        std::lock_guard lock(st.mutex);
        if (ticket->done) return ticket->err;
        from = Clock::now();
    }
    lastNotAnsweringHere = quiet;
    ++notAnsweringHere;
    return ETIMEDOUT;
}

int SyncFile(int fd, SyncKind kind) {
    // Inside a work on the worker: the worker's own sync function, on this thread.
    if (diskWorkSync != nullptr) {
        if (diskWorkSyncing == nullptr) return (*diskWorkSync)(fd, kind);
        diskWorkSyncing->store(true, std::memory_order_release);
        const int err = (*diskWorkSync)(fd, kind);
        diskWorkSyncing->store(false, std::memory_order_release);
        return err;
    }
    SyncWaitScope* scope = innermostScope;
    if (scope == nullptr || !scope->wait_) return syncDescriptor(fd, kind);
    lastNotAnsweringHere.reset();
    SyncWorker& worker = scope->worker_;
    // A folder whose disk already holds a sync left to its thread is not asked again: the disk is
    // not answering (until that sync comes back). A folder's own descriptor is that folder's (no
    // folder a sync is held in is ever a file's name, so the name itself is looked for as well).
    const std::string path = pathOf(fd);
    if (worker.folderNotAnswering(path) || worker.folderNotAnswering(folderOf(path))) return ETIMEDOUT;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return errno;
    auto ticket = std::make_shared<SyncWorker::Ticket>();
    auto& st = *worker.state_;
    {
        std::unique_lock lock(st.mutex);
        st.jobs.push_back({copy, kind, {}, SyncWorker::Clock::now(), {}, {}, ticket, {}, {}});
        ++st.pending;
    }
    st.wake.notify_all();
    return SyncWorker::waitFor(*scope, ticket, folderOf(pathOf(fd)));
}

std::thread::id RunOffThread(const std::function<void()>& work) {
    SyncWaitScope* scope = innermostScope;
    if (diskWorkSync != nullptr || scope == nullptr || !scope->wait_) {
        work();
        return std::this_thread::get_id();
    }
    SyncWorker& worker = scope->worker_;
    std::atomic<bool> ended{false};
    std::exception_ptr thrown;
    std::thread thread;
    try {
        thread = std::thread([&] {
            try {
                work();
            } catch (...) {
                thrown = std::current_exception();
            }
            ended.store(true, std::memory_order_release);
            worker.wakeAsker();
        });
    } catch (const std::system_error&) {
        work();  // no thread to be had: the pass runs here
        return std::this_thread::get_id();
    }
    const std::thread::id ranOn = thread.get_id();
    try {
        scope->wait_([&ended] { return ended.load(std::memory_order_acquire); });
    } catch (...) {
        thread.join();  // the pass uses what this frame holds: it ends before the frame goes
        throw;
    }
    thread.join();  // everything the pass wrote is this thread's from here
    if (thrown) std::rethrow_exception(thrown);
    return ranOn;
}

int RunOnDisk(const std::string& path, std::function<int()> work) {
    SyncWaitScope* scope = innermostScope;
    if (diskWorkSync != nullptr || scope == nullptr || !scope->wait_) return work();
    lastNotAnsweringHere.reset();
    SyncWorker& worker = scope->worker_;
    if (worker.folderNotAnswering(folderOf(path))) {
        // Its disk is known not to answer: not waited for, but not dropped either. The work goes to
        // a thread of its own and ends whenever the disk answers.
        SyncWorker::SyncFunction sync;
        {
            std::lock_guard lock(worker.state_->mutex);
            sync = worker.state_->sync;
        }
        LeaveToThread([sync = std::move(sync), work = std::move(work)] {
            diskWorkSync = &sync;
            work();
            diskWorkSync = nullptr;
        });
        return ETIMEDOUT;
    }
    auto ticket = std::make_shared<SyncWorker::Ticket>();
    auto& st = *worker.state_;
    {
        std::unique_lock lock(st.mutex);
        st.jobs.push_back({-1, SyncKind::Full, {}, SyncWorker::Clock::now(), {}, {}, ticket, std::move(work), path});
        ++st.pending;
    }
    st.wake.notify_all();
    return SyncWorker::waitFor(*scope, ticket, folderOf(path));
}

}  // namespace core
