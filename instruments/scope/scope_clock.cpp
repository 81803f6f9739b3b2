/*
 * Gives the time of day of a date-time in seconds: 00:01:30.250 becomes 90.25.
 */
#include "instruments/scope/scope_clock.h"

namespace instruments {

double secondsSinceMidnight(const QDateTime& t) {
    return t.time().msecsSinceStartOfDay() / 1000.0;
}

}  // namespace instruments
