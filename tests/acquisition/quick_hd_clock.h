#pragma once
// The HD board's waits at speed: each look at the clock moves it on by 200 ms.
#include <QDate>
#include <QDateTime>
#include <QTime>

#include "instruments/hd/hd_clock.h"
#include "instruments/io/event_wait.h"

namespace acqtest {

class QuickHdClock : public instruments::HdClock {
  public:
    QDateTime now() override { return t_ = t_.addMSecs(200); }
    void pause(int ms) override { io::pauseMs(ms < 20 ? ms : 20); }

  private:
    QDateTime t_ = QDateTime(QDate(2026, 1, 1), QTime(10, 0));
};

}  // namespace acqtest
