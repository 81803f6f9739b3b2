/*
 * Decides whether a host may be contacted from an environment switch, read afresh on each call,
 * and a loopback test on the host text.
 */
#include "core/network_guard.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/pinger.h"

namespace core {

bool loopbackOnly() {
    const char* v = std::getenv("RYN_LOOPBACK_ONLY");
    return v != nullptr && *v != '\0' && std::string_view(v) != "0";
}

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1") return true;
    // The prefix alone would also accept a name such as "127.example".
    return isValidIPv4(host) && host.substr(0, 4) == "127.";
}

bool outboundAllowed(std::string_view host) {
    if (!loopbackOnly() || isLoopbackHost(host)) return true;
    std::fprintf(stderr, "RYN: connection to %s refused: only the loopback host may be reached here\n",
                 std::string(host).c_str());
    return false;
}

}  // namespace core
