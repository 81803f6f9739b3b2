#include "core/sync_worker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace core {

int syncDescriptor(int fd, SyncKind kind) {
    int rc;
    do {
        rc = kind == SyncKind::Data ? ::fdatasync(fd) : ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

namespace {
// The file behind a descriptor as the system names it (no disk is asked: the name is the kernel's).
std::string pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}
}  // namespace

SyncWorker::SyncWorker(Waker wake) : state_(std::make_shared<State>()) {
    state_->waker = std::move(wake);
    state_->sync = syncDescriptor;
    thread_ = std::thread([state = state_] { run(state); });
}

SyncWorker::~SyncWorker() {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->waker = nullptr;  // the asker may be going: it is not woken any more
    state_->wake.notify_all();
    // Every sync handed over is done, unless one has been out too long: a disk that does not
    // answer is not waited for.
    for (;;) {
        if (state_->jobs.empty() && !state_->running) break;
        if (state_->running && Clock::now() - state_->runningSince >= state_->leaveAfter) break;
        state_->wake.wait_for(lock, std::chrono::milliseconds(20));
    }
    const bool leave = state_->running;
    state_->left = true;
    for (auto& job : state_->jobs) ::close(job.fd);
    state_->jobs.clear();
    state_->results.clear();
    lock.unlock();
    state_->wake.notify_all();
    if (leave) {
        thread_.detach();  // it ends by itself once its sync returns
    } else {
        thread_.join();
    }
}

void SyncWorker::setSyncFunction(SyncFunction sync) {
    std::lock_guard lock(state_->mutex);
    state_->sync = sync ? std::move(sync) : SyncFunction(syncDescriptor);
}

void SyncWorker::setLeaveAfter(std::chrono::milliseconds wait) {
    std::lock_guard lock(state_->mutex);
    state_->leaveAfter = wait;
}

std::optional<SyncWorker::Held> SyncWorker::held(std::chrono::milliseconds after) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->running) return std::nullopt;
    const auto out = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state_->runningSince);
    if (out < after) return std::nullopt;
    return Held{state_->runningPath, out};
}

bool SyncWorker::submit(int fd, SyncKind kind, Done done, std::int64_t delayMs, std::function<void()> starting) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    {
        std::lock_guard lock(state_->mutex);
        state_->jobs.push_back({copy, kind, std::move(done),
                                Clock::now() + std::chrono::milliseconds(delayMs > 0 ? delayMs : 0),
                                std::move(starting)});
        ++state_->pending;
    }
    state_->wake.notify_all();
    return true;
}

void SyncWorker::run(const std::shared_ptr<State>& state) {
    State& s = *state;
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (s.left) return;
        if (s.jobs.empty()) {
            if (s.stopping) return;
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
        Job job = std::move(*next);
        s.jobs.erase(next);
        const SyncFunction sync = s.sync;
        s.running = true;
        s.runningSince = Clock::now();
        s.runningPath = pathOf(job.fd);
        lock.unlock();
        if (job.starting) job.starting();
        const int err = sync(job.fd, job.kind);
        ::close(job.fd);
        lock.lock();
        s.running = false;
        s.runningPath.clear();
        --s.pending;
        if (s.left) return;  // the worker is gone: its asker is not told
        // What the job holds is let go on the asker's thread, with its result.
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

std::size_t SyncWorker::deliver() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(state_->mutex);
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
}  // namespace

SyncWaitScope::SyncWaitScope(SyncWorker& worker, Waiter wait)
    : worker_(worker), wait_(std::move(wait)), outer_(innermostScope) {
    innermostScope = this;
}

SyncWaitScope::~SyncWaitScope() {
    innermostScope = outer_;
}

int SyncFile(int fd, SyncKind kind) {
    SyncWaitScope* scope = innermostScope;
    if (scope == nullptr || !scope->wait_) return syncDescriptor(fd, kind);
    struct Outcome {
        bool done = false;
        int err = 0;
    };
    auto outcome = std::make_shared<Outcome>();
    if (!scope->worker_.submit(fd, kind, [outcome](int err) {
            outcome->err = err;
            outcome->done = true;
        }))
        return errno;
    scope->wait_([outcome] { return outcome->done; });
    return outcome->done ? outcome->err : EIO;
}

}  // namespace core
