#pragma once
// The one gate in front of every outbound connection and ping.
//
// The test, render and benchmark programs set RYN_LOOPBACK_ONLY: then only the
// loopback host may be reached, and an attempt at any other address (an
// instrument default such as 192.168.250.x left in a setting) fails at once, as
// an unreachable host does, without a packet leaving the machine.

#include <string_view>

namespace core {

// True when RYN_LOOPBACK_ONLY is set to anything but "" or "0".
bool loopbackOnly();
// "localhost", an IPv4 address 127.x.x.x, or "::1".
bool isLoopbackHost(std::string_view host);
// Whether a connection or ping to host may go out now; a refusal is written to stderr.
bool outboundAllowed(std::string_view host);

}  // namespace core
