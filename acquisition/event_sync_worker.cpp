#include "acquisition/event_sync_worker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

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
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}

}  // namespace acq
