#pragma once
// A sync worker whose results come back to the thread this object lives on (the window thread): the
// worker queues them under its own lock and wakes that thread's event loop with an event that
// carries nothing; the event runs the worker's deliver() there. Nothing passes through the event
// loop but the wake-up, so every result crosses between the threads through the worker's lock.
#include <QObject>

#include "core/sync_worker.h"

class QEvent;

namespace acq {

class EventSyncWorker : public QObject {
  public:
    explicit EventSyncWorker(QObject* parent = nullptr);
    ~EventSyncWorker() override;
    EventSyncWorker(const EventSyncWorker&) = delete;
    EventSyncWorker& operator=(const EventSyncWorker&) = delete;

    core::SyncWorker& worker() { return worker_; }

    // Waits until done() holds, running this thread's events meanwhile (the windows drawn, timers
    // and results delivered); the operator's keys and clicks wait until it returns.
    static void waitKeepingWindows(const std::function<bool()>& done);

  protected:
    bool event(QEvent* e) override;

  private:
    core::SyncWorker worker_;
};

}  // namespace acq
