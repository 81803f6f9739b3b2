/*
 * Counts clock-second changes by flooring both times to whole seconds.
 */
#include "instruments/hd/hd_clock.h"

namespace instruments {

std::int64_t secondBoundaries(const QDateTime& a, const QDateTime& b) {
    auto second = [](const QDateTime& t) {
        const qint64 ms = t.toMSecsSinceEpoch();
        // Division truncates toward zero, so negatives shift first: -1 ms gives -1, not 0.
        return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    };
    return second(b) - second(a);
}

}  // namespace instruments
