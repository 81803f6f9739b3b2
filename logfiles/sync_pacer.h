#pragma once
// When a stream that grows by appends is put on disk: at an append that comes the interval or more
// after the last time, and otherwise as soon as the interval has run out with appends still
// waiting. The stream holds no timer: its owner asks dueInMs() after each append and asks the
// stream to sync once that time has passed (a push stands still at every rod change, so no further
// append may come to do it).
#include <cstdint>

namespace logfiles {

class SyncPacer {
  public:
    explicit SyncPacer(int intervalMs = 1000) : intervalMs_(intervalMs) {}
    // 0 or less: every append is due at once.
    void setInterval(int ms) { intervalMs_ = ms; }
    int interval() const { return intervalMs_; }
    // A new stream: nothing waits and the interval starts now.
    void restart();
    // Bytes were appended; true when they are due on disk now.
    bool appended();
    // Milliseconds until what waits is due (0: now), -1 when nothing waits.
    std::int64_t dueInMs() const;
    bool pending() const { return pending_; }
    // Everything appended so far is on disk.
    void synced();

  private:
    static std::int64_t nowNs();
    int intervalMs_;
    std::int64_t lastNs_ = 0;
    bool pending_ = false;
};

}  // namespace logfiles
