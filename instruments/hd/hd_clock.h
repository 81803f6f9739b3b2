#pragma once
// The clock of the HD board's waits (the shared driver clock) and its second counting.

#include <cstdint>

#include "instruments/io/device_clock.h"

namespace instruments {

using HdClock = DeviceClock;

// Number of changes of the clock's whole second from a to b.
std::int64_t secondBoundaries(const QDateTime& a, const QDateTime& b);

}  // namespace instruments
