#pragma once
// The clock and the event-loop pause of the HD board's waits, injectable for tests.

#include <QDateTime>
#include <cstdint>

namespace instruments {

class HdClock {
  public:
    virtual ~HdClock() = default;
    virtual QDateTime now() = 0;
    // Pause for ms milliseconds while pending events run.
    virtual void pause(int ms) = 0;
};

class SystemHdClock final : public HdClock {
  public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void pause(int ms) override;
};

// Number of changes of the clock's whole second from a to b.
std::int64_t secondBoundaries(const QDateTime& a, const QDateTime& b);

}  // namespace instruments
