/*
 * Waits by running a nested event loop, so other handlers run inside the caller's wait and may
 * re-enter its code.
 */
#include "instruments/io/event_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace io {

void pauseMs(int ms) {
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs) {
    if (done()) return true;
    if (timeoutMs == 0) {
        QCoreApplication::processEvents();
        return done();
    }
    // Expiry is noticed only on a poll tick, so a wait can outlast its timeout by about one
    // interval.
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(pollMs > 0 ? pollMs : 1);
    bool result = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            result = true;
            loop.quit();
        } else if (deadline.hasExpired()) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    // After a timeout, done() gets one last test.
    return result || done();
}

}  // namespace io
