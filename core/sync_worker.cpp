#include "core/sync_worker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace core {

int syncDescriptor(int fd, SyncKind kind) {
    int rc;
    do {
        rc = kind == SyncKind::Data ? ::fdatasync(fd) : ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

SyncWorker::SyncWorker(Poster post) : post_(std::move(post)), sync_(syncDescriptor) {
    thread_ = std::thread([this] { run(); });
}

SyncWorker::~SyncWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SyncWorker::setSyncFunction(SyncFunction sync) {
    std::lock_guard lock(mutex_);
    sync_ = sync ? std::move(sync) : SyncFunction(syncDescriptor);
}

bool SyncWorker::submit(int fd, SyncKind kind, Done done, std::int64_t delayMs, std::function<void()> starting) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({copy, kind, std::move(done),
                         Clock::now() + std::chrono::milliseconds(delayMs > 0 ? delayMs : 0), std::move(starting)});
        ++pending_;
    }
    wake_.notify_all();
    return true;
}

void SyncWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (jobs_.empty()) {
            if (stopping_) return;
            wake_.wait(lock);
            continue;
        }
        // The job due first (hand-overs with a delay may wait behind one without).
        auto next = jobs_.begin();
        for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
            if (it->due < next->due) next = it;
        if (!stopping_ && next->due > Clock::now()) {
            wake_.wait_until(lock, next->due);
            continue;
        }
        Job job = std::move(*next);
        jobs_.erase(next);
        const SyncFunction sync = sync_;
        lock.unlock();
        if (job.starting) job.starting();
        const int err = sync(job.fd, job.kind);
        ::close(job.fd);
        auto result = [done = std::move(job.done), err] {
            if (done) done(err);
        };
        if (post_) {
            post_(std::move(result));
            lock.lock();
        } else {
            lock.lock();
            results_.push_back(std::move(result));
        }
        --pending_;
    }
}

std::size_t SyncWorker::deliver() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(results_);
    }
    for (auto& r : ready) r();
    return ready.size();
}

std::size_t SyncWorker::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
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
