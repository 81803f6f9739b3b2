#include "instruments/scope/scope_clock.h"

#include <QEventLoop>
#include <QTimer>

namespace instruments {

QDateTime SystemScopeClock::now() {
    return QDateTime::currentDateTime();
}

void SystemScopeClock::pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double secondsSinceMidnight(const QDateTime& t) {
    return t.time().msecsSinceStartOfDay() / 1000.0;
}

}  // namespace instruments
