#include "core/file_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>
#include <utility>

namespace core {

struct FileWriter::State {
    using Clock = std::chrono::steady_clock;
    struct Job {
        std::string path;
        Work work;
        Done done;
    };
    mutable std::mutex mutex;
    std::condition_variable wake;     // the thread: work has come, or the end
    std::condition_variable settled;  // a waiter without events: a work is done
    Waker waker;
    bool woken = false;
    bool retired = false;
    bool stopping = false;
    Sync sync = syncDescriptor;
    SyncWorker::ProgressFunction progress = SyncWorker::deviceProgress;
    SyncWorker::ThreadStatsFunction threadStats = SyncWorker::systemThreadStats;
    std::int64_t thread = 0;  // the writer's, for its bytes
    std::optional<std::uint64_t> lastBytes;
    bool bytesShown = false;
    std::atomic<bool> syncing{false};  // the work out syncs: its bytes tell nothing
    std::chrono::milliseconds notAnsweringAfter{5000};
    std::deque<Job> jobs;
    std::deque<std::function<void()>> results;
    std::uint64_t submitted = 0;
    std::uint64_t completed = 0;
    // The work out now.
    bool running = false;
    std::string path;
    Clock::time_point since{};
    Clock::time_point lastProgress{};
    bool deviceKnown = false;
    std::uint64_t device = 0;
    std::optional<std::uint64_t> lastFigure;

    // Under the lock: the disk of the work out has shown progress since it was last looked at.
    void look() {
        if (!running) return;
        const auto figure = deviceKnown && progress ? progress(device) : std::nullopt;
        if (figure && lastFigure && *figure != *lastFigure) lastProgress = Clock::now();
        if (figure) lastFigure = figure;
        if (figure || !threadStats) return;
        // No counters for the device: the work's own bytes, unless it syncs now.
        bytesShown = false;
        if (syncing.load(std::memory_order_acquire)) return;
        const auto text = threadStats(thread);
        const auto bytes = text ? SyncWorker::bytesMoved(*text) : std::nullopt;
        if (!bytes) return;
        if (lastBytes && *bytes != *lastBytes) lastProgress = Clock::now();
        lastBytes = bytes;
        bytesShown = true;
    }
    Held heldNow() const {
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        const auto now = Clock::now();
        return Held{path, duration_cast<milliseconds>(now - since),
                    duration_cast<milliseconds>(now - std::max(since, lastProgress)),
                    (deviceKnown && lastFigure.has_value()) || bytesShown};
    }
};

namespace {
// The device a file lies on, or its folder's when the file is not there yet.
std::optional<std::uint64_t> deviceOf(const std::string& path) {
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) return static_cast<std::uint64_t>(st.st_dev);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) == 0) return static_cast<std::uint64_t>(st.st_dev);
    return std::nullopt;
}
}  // namespace

FileWriter::FileWriter(Waker wake) : state_(std::make_shared<State>()) {
    state_->waker = std::move(wake);
    // Detached: it holds the state it needs, and ends by itself once its queue is written.
    std::thread([state = state_] { run(state); }).detach();
}

FileWriter::~FileWriter() {
    retire();
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
}

void FileWriter::retire() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->retired = true;
        state_->waker = nullptr;
        dropped.swap(state_->results);
    }
}

void FileWriter::submit(std::string path, Work work, Done done) {
    {
        std::lock_guard lock(state_->mutex);
        // Work out on a disk from the hand-over until the queue is empty again.
        if (state_->submitted == state_->completed) detail::diskWorkBegins();
        state_->jobs.push_back({std::move(path), std::move(work), std::move(done)});
        ++state_->submitted;
    }
    state_->wake.notify_all();
}

void FileWriter::run(const std::shared_ptr<State>& state) {
    State& s = *state;
    std::unique_lock lock(s.mutex);
    s.thread = SyncWorker::currentThread();
    for (;;) {
        if (s.jobs.empty()) {
            if (s.stopping) return;
            s.wake.wait(lock);
            continue;
        }
        State::Job job = std::move(s.jobs.front());
        s.jobs.pop_front();
        const Sync own = s.sync;
        // The work's syncs are marked: its thread's bytes tell nothing of the disk while one is out.
        const Sync sync = [&s, own](int fd, SyncKind kind) {
            s.syncing.store(true, std::memory_order_release);
            const int err = own(fd, kind);
            s.syncing.store(false, std::memory_order_release);
            return err;
        };
        s.running = true;
        s.path = job.path;
        s.since = s.lastProgress = State::Clock::now();
        s.deviceKnown = false;
        s.lastFigure.reset();
        s.lastBytes.reset();
        // Its own bytes from the start: a disk that holds even the look at its file moves none.
        if (s.threadStats)
            if (const auto text = s.threadStats(s.thread)) s.lastBytes = SyncWorker::bytesMoved(*text);
        s.bytesShown = s.lastBytes.has_value();
        lock.unlock();
        // The device the work goes to, for its progress (asked here: a disk that does not answer
        // may hold even this).
        const auto device = deviceOf(job.path);
        lock.lock();
        s.deviceKnown = device.has_value();
        s.device = device.value_or(0);
        if (s.deviceKnown && s.progress) s.lastFigure = s.progress(s.device);
        lock.unlock();
        const int err = job.work ? job.work(sync) : 0;
        job.work = nullptr;  // what it held goes here, on this thread
        lock.lock();
        s.running = false;
        s.path.clear();
        ++s.completed;
        if (s.completed == s.submitted) detail::diskWorkEnds();
        if (!s.retired && job.done) {
            s.results.push_back([done = std::move(job.done), err] { done(err); });
            if (!s.woken && s.waker) {
                s.woken = true;
                s.waker();
            }
        }
        s.settled.notify_all();
    }
}

std::size_t FileWriter::deliver() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(state_->mutex);
        state_->look();
        ready.swap(state_->results);
        state_->woken = false;
    }
    for (auto& r : ready) r();
    return ready.size();
}

std::size_t FileWriter::pending() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(state_->submitted - state_->completed);
}

int FileWriter::waitIdle() {
    State& s = *state_;
    std::uint64_t target;
    {
        std::lock_guard lock(s.mutex);
        target = s.submitted;
    }
    std::optional<Held> quiet;
    auto from = State::Clock::now();
    // Under the lock: everything handed over is done, or the disk of the work out is quiet (for
    // the limit since the operator last said to wait on).
    const auto over = [&] {
        s.look();
        if (s.completed >= target) return true;
        if (!s.running) return false;
        const Held h = s.heldNow();
        const auto sinceAsked = std::chrono::duration_cast<std::chrono::milliseconds>(State::Clock::now() - from);
        if (std::min(h.quietFor, sinceAsked) < s.notAnsweringAfter) return false;
        quiet = h;
        return true;
    };
    const SyncWaitScope* scope = SyncWaitScope::current();
    bool done = false;
    for (;;) {
        quiet.reset();
        const bool waited = scope != nullptr && scope->wait([&] {
            std::lock_guard lock(s.mutex);
            return over();
        });
        if (!waited) {
            std::unique_lock lock(s.mutex);
            while (!over()) s.settled.wait_for(lock, std::chrono::milliseconds(50));
        }
        {
            std::lock_guard lock(s.mutex);
            done = s.completed >= target;
        }
        if (done || !quiet || scope == nullptr) break;
        const std::string folder = std::filesystem::path(quiet->path).parent_path().string();
        if (!scope->askToWait(*quiet, folder)) break;
        from = State::Clock::now();
    }
    // The results of what is done run here, before the caller reads what they set (their wake-up
    // may still be on its way).
    deliver();
    return done ? 0 : ETIMEDOUT;
}

std::optional<FileWriter::Held> FileWriter::held(std::chrono::milliseconds after) const {
    std::lock_guard lock(state_->mutex);
    state_->look();
    if (!state_->running) return std::nullopt;
    const Held h = state_->heldNow();
    if (h.heldFor < after) return std::nullopt;
    return h;
}

std::optional<FileWriter::Held> FileWriter::notAnswering(std::chrono::milliseconds quiet) const {
    std::lock_guard lock(state_->mutex);
    state_->look();
    if (!state_->running) return std::nullopt;
    const Held h = state_->heldNow();
    if (h.quietFor < quiet) return std::nullopt;
    return h;
}

void FileWriter::setNotAnsweringAfter(std::chrono::milliseconds quiet) {
    std::lock_guard lock(state_->mutex);
    state_->notAnsweringAfter = quiet;
}

std::chrono::milliseconds FileWriter::notAnsweringAfter() const {
    std::lock_guard lock(state_->mutex);
    return state_->notAnsweringAfter;
}

void FileWriter::setSyncFunction(Sync sync) {
    std::lock_guard lock(state_->mutex);
    state_->threadStats = sync ? SyncWorker::ThreadStatsFunction() : SyncWorker::ThreadStatsFunction(SyncWorker::systemThreadStats);
    state_->sync = sync ? std::move(sync) : Sync(syncDescriptor);
}

void FileWriter::setThreadStatsFunction(SyncWorker::ThreadStatsFunction stats) {
    std::lock_guard lock(state_->mutex);
    state_->threadStats = std::move(stats);
}

std::shared_ptr<FileWriter> FileWriter::sibling() const {
    auto other = std::make_shared<FileWriter>();
    std::lock_guard lock(state_->mutex);
    std::lock_guard theirs(other->state_->mutex);
    other->state_->notAnsweringAfter = state_->notAnsweringAfter;
    other->state_->sync = state_->sync;
    other->state_->progress = state_->progress;
    other->state_->threadStats = state_->threadStats;
    return other;
}

void FileWriter::setProgressFunction(SyncWorker::ProgressFunction progress) {
    std::lock_guard lock(state_->mutex);
    state_->progress = std::move(progress);
}

}  // namespace core
