#include "instruments/io/device_clock.h"

#include "instruments/io/event_wait.h"

namespace instruments {

QDateTime SystemDeviceClock::now() {
    return QDateTime::currentDateTime();
}

void SystemDeviceClock::pause(int ms) {
    io::pauseMs(ms);
}

}  // namespace instruments
