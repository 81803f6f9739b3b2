#pragma once
// How long a test waits for a state it expects to come (a simulator's line taken in, a device's
// status, a reply): a bound only a fault reaches, however busy the machine; the wait itself ends
// as soon as the state is there.
namespace testsupport {

inline constexpr int kStateWaitMs = 30000;

}  // namespace testsupport
