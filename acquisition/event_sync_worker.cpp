#include "acquisition/event_sync_worker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

namespace acq {

EventSyncWorker::EventSyncWorker(QObject* parent)
    : QObject(parent),
      worker_([this] { QMetaObject::invokeMethod(this, "deliverResults", Qt::QueuedConnection); }) {}

// The worker ends (and wakes no one) before this object's events go with it.
EventSyncWorker::~EventSyncWorker() = default;

void EventSyncWorker::deliverResults() {
    worker_.deliver();
}

void EventSyncWorker::waitKeepingWindows(const std::function<bool()>& done) {
    QTimer look;  // wakes the wait to look again: a disk that does not answer ends it with no event
    look.start(100);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace acq
