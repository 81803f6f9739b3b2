#pragma once
// The clock of the oscilloscope's waits (the shared driver clock) and its time of day.

#include "instruments/io/device_clock.h"

namespace instruments {

using ScopeClock = DeviceClock;

// Seconds since midnight of a date-time, with the milliseconds as fraction.
double secondsSinceMidnight(const QDateTime& t);

}  // namespace instruments
