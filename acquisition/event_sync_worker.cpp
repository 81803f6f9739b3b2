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
    // Only the worker's wake-ups come here (nothing else is sent to this object). The event is not
    // looked at: it was made on the worker's thread and crossed through Qt's queue, which the
    // thread checker does not see; the results cross through the worker's lock.
    worker_.deliver();
    return QObject::event(e);
}

void EventSyncWorker::waitKeepingWindows(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}

}  // namespace acq
