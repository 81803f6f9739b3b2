/*
 * Keeps a waiting flag and the steady-clock time of the last sync or restart, and works out the
 * remaining wait from them.
 */
#include "logfiles/sync_pacer.h"

#include <algorithm>
#include <chrono>

namespace logfiles {

std::int64_t SyncPacer::nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SyncPacer::restart() {
    lastNs_ = nowNs();
    pending_ = false;
}

bool SyncPacer::appended() {
    // Set first: dueInMs() answers -1 while nothing waits.
    pending_ = true;
    return dueInMs() == 0;
}

std::int64_t SyncPacer::dueInMs() const {
    if (!pending_) return -1;
    if (intervalMs_ <= 0) return 0;
    // Rounds down, so nothing falls due early: at interval 1000, 999.9 ms passed leaves 1.
    const std::int64_t passedMs = (nowNs() - lastNs_) / 1000000;
    return std::max<std::int64_t>(0, std::int64_t{intervalMs_} - passedMs);
}

void SyncPacer::synced() {
    lastNs_ = nowNs();
    pending_ = false;
}

}  // namespace logfiles
