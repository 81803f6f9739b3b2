#include "acquisition/event_sync_worker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

namespace acq {

namespace {
const QEvent::Type kResultsWait = static_cast<QEvent::Type>(QEvent::registerEventType());
}  // namespace

EventSyncWorker::EventSyncWorker(QObject* parent)
    : QObject(parent), worker_([this] { QCoreApplication::postEvent(this, new QEvent(kResultsWait)); }) {}

// The worker ends (and wakes no one) before this object's events go with it.
EventSyncWorker::~EventSyncWorker() = default;

bool EventSyncWorker::event(QEvent* e) {
    if (e->type() != kResultsWait) return QObject::event(e);
    worker_.deliver();
    return true;
}

void EventSyncWorker::waitKeepingWindows(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}

}  // namespace acq
