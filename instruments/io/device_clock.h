#pragma once
// The clock and the pause of a driver's waits, injectable for tests.

#include <QDateTime>

namespace instruments {

class DeviceClock {
  public:
    virtual ~DeviceClock() = default;
    // Local date and time now.
    virtual QDateTime now() = 0;
    // Pause for ms milliseconds while pending events run.
    virtual void pause(int ms) = 0;
};

// The system clock; pauses are event-loop waits.
class SystemDeviceClock final : public DeviceClock {
  public:
    QDateTime now() override;
    void pause(int ms) override;
};

// Seconds since midnight UTC of now, with the milliseconds as fraction; an exact 0
// (the clock not set) gives the local time of day instead.
float utcSecondsOfDay(const QDateTime& now);

}  // namespace instruments
