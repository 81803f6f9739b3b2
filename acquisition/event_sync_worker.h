#pragma once
// A sync worker whose results come back to the thread this object lives on (the window thread): the
// worker queues them under its own lock and wakes that thread's event loop with a queued call that
// carries nothing (deliverResults, asked for by name: Qt makes the call's event itself, so no code
// of the program's ever touches memory that crossed through Qt's queue, which the thread checker
// does not see); the call runs the worker's deliver() there. Every result crosses between the
// threads through the worker's lock.
#include <QObject>

#include "core/sync_worker.h"

namespace acq {

class EventSyncWorker : public QObject {
    Q_OBJECT
  public:
    explicit EventSyncWorker(QObject* parent = nullptr);
    ~EventSyncWorker() override;
    EventSyncWorker(const EventSyncWorker&) = delete;
    EventSyncWorker& operator=(const EventSyncWorker&) = delete;

    core::SyncWorker& worker() { return worker_; }

    // Waits until done() holds, running this thread's events meanwhile (the windows drawn, timers
    // and results delivered) and looking again at least every 100 ms (a SyncFile's test turns true
    // when the disk has not answered for the worker's limit). The operator's keys and clicks are
    // delivered too, as they come: the windows refuse what would run into the wait.
    static void waitKeepingWindows(const std::function<bool()>& done);

    // Runs the results that have arrived (the worker's wake-up calls it, queued).
    Q_INVOKABLE void deliverResults();

  private:
    core::SyncWorker worker_;
};

}  // namespace acq
