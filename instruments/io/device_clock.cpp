/*
 * Implements the device clock with system time and event-loop pauses, and converts a moment to
 * seconds of the UTC day.
 */
#include "instruments/io/device_clock.h"

#include "instruments/io/event_wait.h"

namespace instruments {

QDateTime SystemDeviceClock::now() {
    return QDateTime::currentDateTime();
}

void SystemDeviceClock::pause(int ms) {
    io::pauseMs(ms);
}

float utcSecondsOfDay(const QDateTime& now) {
    const QTime utc = now.toUTC().time();
    // 01:02:03.500 UTC gives 3600 + 120 + 3.5 = 3723.5.
    float t = static_cast<float>(utc.hour() * 3600 + utc.minute() * 60 + utc.second() + utc.msec() / 1000.0);
    if (t == 0.0f) t = static_cast<float>(now.time().msecsSinceStartOfDay() / 1000.0);
    return t;
}

}  // namespace instruments
