#pragma once
// The socket layer's own check that a test program reaches no host but this one. The program's
// code stops other hosts before it opens a socket (core/network_guard.h); this is the net under
// that gate, for every library a test runs through (Qt's sockets, the VISA client, libcurl):
// connect(), sendto(), sendmsg() and sendmmsg() toward an address outside this host (the loopback
// network, or 0.0.0.0 and :: which stand for this host) fail as an unreachable network does,
// without a packet leaving the machine; a name lookup (getaddrinfo(), gethostbyname() and its
// kin) of a name that only a name server could answer fails as it does with no network, because
// the C library's resolver sends its queries through calls of its own that no test program can
// see. Each attempt is written to stderr and counted; a test program that made any ends with a
// failing status. A test of the program's own gate asks otherHostAttempts(): the gate stopped the
// attempt when this net never saw it.
//
// Under the sanitizers the calls go on to the sanitizer's own interceptors, which then call the C
// library: the net sits in front of them, it never replaces them.

#include <string>

namespace testsupport {

// Attempts stopped so far, and the last address or name stopped ("192.168.250.252:5025").
int otherHostAttempts();
std::string lastOtherHost();
// For the test of the net itself: forget the attempts it made on purpose.
void forgetOtherHostAttempts();

}  // namespace testsupport
