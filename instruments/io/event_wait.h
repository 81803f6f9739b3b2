#pragma once
// Event-loop waits for the device drivers. The program has one thread; a driver
// that must wait for a device keeps the event loop running meanwhile, so serial
// arrivals, socket data and timers are handled inside the wait.

#include <functional>

namespace io {

// Runs the event loop for ms milliseconds (0 or less: handles pending events once).
void pauseMs(int ms);

// Runs the event loop until done() is true or timeoutMs milliseconds have passed
// (timeoutMs < 0 waits without limit). done() is tested at once, after every
// handled batch of events and every pollMs. Returns the last value of done().
bool waitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 10);

}  // namespace io
