#pragma once
// The socket layer's own check that a test program reaches no host but this one. The program's
// code refuses other hosts before it opens a socket (core/network_guard.h); this is the net under
// that gate, for every library a test runs through (Qt's sockets, the VISA client, libcurl):
// connect(), sendto() and sendmsg() toward an address outside the loopback network fail as an
// unreachable network does, without a packet leaving the machine, and each attempt is written to
// stderr. A test program that made any such attempt ends with a failing status.

#include <string>

namespace testsupport {

// Attempts refused so far, and the last address refused ("192.168.250.252:5025").
int otherHostAttempts();
std::string lastOtherHost();
// For the test of the net itself: forget the attempts it made on purpose.
void forgetOtherHostAttempts();

}  // namespace testsupport
