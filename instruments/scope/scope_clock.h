#pragma once
// The clock and the pause of the oscilloscope's waits, injectable for tests.

#include <QDateTime>

namespace instruments {

class ScopeClock {
  public:
    virtual ~ScopeClock() = default;
    // Local date and time now.
    virtual QDateTime now() = 0;
    // Pause for ms milliseconds while pending events run.
    virtual void pause(int ms) = 0;
};

// The system clock; pauses are event-loop waits.
class SystemScopeClock final : public ScopeClock {
  public:
    QDateTime now() override;
    void pause(int ms) override;
};

// Seconds since midnight of a date-time, with the milliseconds as fraction.
double secondsSinceMidnight(const QDateTime& t);

}  // namespace instruments
