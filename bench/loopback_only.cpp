// The benchmarks talk to simulators on 127.0.0.1 only; any other host is refused.
#include <cstdlib>

namespace {
const bool kLoopbackOnly = [] { return setenv("RYN_LOOPBACK_ONLY", "1", 1) == 0; }();
}  // namespace
