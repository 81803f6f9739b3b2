#include "core/parallel.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/vector_state.h"

namespace core::parallel {

namespace {

// Threads kept for the program's run, waiting for pieces: starting threads
// for every pass costs as much as a short pass itself. The pool is never torn
// down; its threads wait on the condition until the process ends.
class Pool {
  public:
    // The caller starts one thread, and that one the others before it serves:
    // starting a thread costs its starter a fair part of a millisecond on some
    // machines, and the caller has work of its own to go on with.
    explicit Pool(int threads) {
        if (threads <= 0) return;
        try {
            std::thread([this, threads] {
                for (int i = 1; i < threads; ++i) {
                    try {
                        std::thread(&Pool::serve, this).detach();
                    } catch (const std::system_error&) {
                        break;  // the caller does the pieces no thread takes
                    }
                }
                serve();
            }).detach();
        } catch (const std::system_error&) {
            // none: every pass runs on its caller
        }
    }

    // Runs the pieces of one pass; false when another pass is using the pool.
    bool run(int pieces, const std::function<void(int)>& piece) {
        std::unique_lock<std::mutex> passLock(pass_, std::try_to_lock);
        if (!passLock.owns_lock() || onPoolThread) return false;
        {
            std::lock_guard<std::mutex> lock(m_);
            piece_ = &piece;
            pieces_ = pieces;
            next_ = 1;  // piece 0 is the caller's
        }
        wake_.notify_all();
        piece(0);
        // The caller takes what no pool thread has taken yet.
        std::unique_lock<std::mutex> lock(m_);
        while (next_ < pieces_) {
            const int k = next_++;
            lock.unlock();
            piece(k);
            lock.lock();
        }
        finished_.wait(lock, [&] { return running_ == 0; });
        piece_ = nullptr;
        return true;
    }

  private:
    void serve() {
        onPoolThread = true;
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return piece_ != nullptr && next_ < pieces_; });
            const int k = next_++;
            const std::function<void(int)>* piece = piece_;
            ++running_;
            lock.unlock();
            (*piece)(k);
            lock.lock();
            if (--running_ == 0) finished_.notify_all();
        }
    }

    static thread_local bool onPoolThread;
    std::mutex pass_;  // one pass at a time
    std::mutex m_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void(int)>* piece_ = nullptr;
    int pieces_ = 0;
    int next_ = 0;
    int running_ = 0;
};

thread_local bool Pool::onPoolThread = false;

Pool& pool() {
    static Pool* const p = new Pool(workers() - 1);
    return *p;
}

}  // namespace

int workers() {
    static const int count = [] {
        // The cores this process may run on (a container or taskset may allow
        // fewer than the machine has).
        unsigned cores = std::thread::hardware_concurrency();
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = static_cast<unsigned>(CPU_COUNT(&allowed));
        return static_cast<int>(std::clamp(cores, 1u, 4u));
    }();
    return count;
}

void startThreads() {
    if (workers() > 1) (void)pool();
}

void runPieces(int pieces, const std::function<void(int)>& piece) {
    if (pieces <= 0) return;
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(pieces));
    const std::function<void(int)> guarded = [&](int k) {
        // Each piece starts with clean vector registers on whichever thread runs
        // it: the kept threads inherit the state of the thread that started them.
        core::clearUpperVectorState();
        try {
            piece(k);
        } catch (...) {
            failures[static_cast<std::size_t>(k)] = std::current_exception();
        }
    };
    if (pieces == 1 || !pool().run(pieces, guarded))
        for (int k = 0; k < pieces; ++k) guarded(k);
    for (const std::exception_ptr& e : failures)
        if (e) std::rethrow_exception(e);
}

}  // namespace core::parallel
