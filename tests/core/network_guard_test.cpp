// The gate in front of every connection and ping.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netdb.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/network_guard.h"
#include "core/pinger.h"
#include "support/other_hosts.h"

namespace {

// The whole 127 block counts as this host, but a mere text prefix does not: "127.0.0.1.example" is
// a name that could resolve anywhere, and "1270.0.0.1" is no address in that block. An empty host
// is refused.
TEST(NetworkGuard, LoopbackHosts) {
    struct Case {
        const char* host;
        bool loopback;
    };
    const Case cases[] = {{"127.0.0.1", true},        {"127.1.2.3", true},       {"localhost", true},
                          {"::1", true},              {"192.168.250.251", false}, {"10.0.0.5", false},
                          {"127.0.0.1.example", false}, {"1270.0.0.1", false},    {"", false}};
    for (const Case& c : cases) EXPECT_EQ(core::isLoopbackHost(c.host), c.loopback) << c.host;
}

TEST(NetworkGuard, TheTestProgramPingsNoOtherHost) {
    // An assertion that ends the test, so that no ping is tried when the gate is off.
    ASSERT_TRUE(core::loopbackOnly());  // set by the test program's main
    std::vector<std::string> ran;
    // The function given here takes the place of running a command: it notes the last argument,
    // which is the host, and its 0 makes the ping count as answered.
    core::SystemPinger pinger(100, [&](const std::vector<std::string>& argv, int) {
        ran.push_back(argv.back());
        return 0;
    });
    // The function would have answered 0 for this host too, so the false comes from the gate,
    // ahead of any command. The list below confirms it by holding the loopback address alone.
    EXPECT_FALSE(pinger.ping("192.168.250.252"));
    EXPECT_TRUE(pinger.ping("127.0.0.1"));
    EXPECT_EQ(ran, std::vector<std::string>{"127.0.0.1"});
}

// Under the program's own gate, the socket layer of every test program stops any host but this one
// (the instrument defaults among them), whichever library asks and by whichever call; this host is
// reached, also as 0.0.0.0 or ::, which stand for it.
TEST(NetworkGuard, TheSocketsOfATestProgramReachNoOtherHost) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in here{};
    here.sin_family = AF_INET;
    here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t hereLength = sizeof here;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&here), sizeof here), 0);
    // Nothing accepts the connections; the system completes them into the backlog, which is enough
    // for connect to succeed. The listener is IPv4, so the "::" case does not reach it.
    ASSERT_EQ(listen(listener, 4), 0);
    // The port was left at 0 for bind, so the system chose a free one; it is read back here for
    // the cases to aim at.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&here), &hereLength), 0);

    enum class Call { Connect, SendTo, SendMsg, SendMmsg };
    struct Case {
        const char* host;
        int family, type;
        Call call;
        bool stopped;
    };
    const Case cases[] = {
        {"192.168.250.252", AF_INET, SOCK_STREAM, Call::Connect, true},  // the oscilloscope's default
        {"192.168.250.253", AF_INET, SOCK_DGRAM, Call::SendTo, true},    // the HD board's, one datagram
        {"::ffff:192.168.250.250", AF_INET6, SOCK_STREAM, Call::Connect, true},
        {"10.0.0.5", AF_INET, SOCK_DGRAM, Call::Connect, true},
        {"10.0.0.6", AF_INET, SOCK_DGRAM, Call::SendMsg, true},
        {"10.0.0.7", AF_INET, SOCK_DGRAM, Call::SendMmsg, true},  // datagrams in a batch
        {"127.0.0.1", AF_INET, SOCK_STREAM, Call::Connect, false},
        {"0.0.0.0", AF_INET, SOCK_STREAM, Call::Connect, false},  // this host
        {"::", AF_INET6, SOCK_STREAM, Call::Connect, false},      // this host (nothing listens there)
        {"127.0.0.1", AF_INET, SOCK_DGRAM, Call::SendMmsg, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // The count is kept outside this test's variables, so it is reset to make the 0 or 1 below
        // belong to this case.
        testsupport::forgetOtherHostAttempts();
        const int s = socket(c.family, c.type, 0);
        ASSERT_GE(s, 0);
        // Large enough for either address family; the length passed to the calls is that of the
        // family in use.
        sockaddr_storage to{};
        socklen_t toLength = 0;
        if (c.family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&to);
            in->sin_family = AF_INET;
            // getsockname gave the port in network byte order, so it is copied without htons.
            in->sin_port = here.sin_port;
            ASSERT_EQ(inet_pton(AF_INET, c.host, &in->sin_addr), 1);
            toLength = sizeof(sockaddr_in);
        } else {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&to);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = here.sin_port;
            ASSERT_EQ(inet_pton(AF_INET6, c.host, &in6->sin6_addr), 1);
            toLength = sizeof(sockaddr_in6);
        }
        char byte = 'x';
        iovec data{&byte, 1};
        // One message serves two calls: sendmsg takes the inner header, sendmmsg the whole entry
        // as a batch of one.
        mmsghdr batch{};
        batch.msg_hdr.msg_name = &to;
        batch.msg_hdr.msg_namelen = toLength;
        batch.msg_hdr.msg_iov = &data;
        batch.msg_hdr.msg_iovlen = 1;
        // A call that succeeds need not touch errno, so an old value must not be left in it. It is
        // saved straight after the switch, before the checks can change it.
        errno = 0;
        long answer = -1;
        switch (c.call) {
            case Call::Connect:
                answer = connect(s, reinterpret_cast<sockaddr*>(&to), toLength);
                break;
            case Call::SendTo:
                answer = sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), toLength);
                break;
            case Call::SendMsg:
                answer = sendmsg(s, &batch.msg_hdr, 0);
                break;
            case Call::SendMmsg:
                answer = sendmmsg(s, &batch, 1, 0);
                break;
        }
        const int error = errno;
        // A stopped call has to look like an ordinary network failure to the library that made it,
        // and be counted once under the host it asked for.
        if (c.stopped) {
            EXPECT_EQ(answer, -1);
            EXPECT_EQ(error, ENETUNREACH);
            EXPECT_EQ(testsupport::otherHostAttempts(), 1);
            EXPECT_NE(testsupport::lastOtherHost().find(c.host), std::string::npos) << testsupport::lastOtherHost();
        } else {
            EXPECT_EQ(testsupport::otherHostAttempts(), 0);
            // A datagram to a port where nobody listens is still sent, so the IPv4 cases must
            // succeed. The IPv6 connect may fail, as long as the error is not the one the guard
            // gives.
            if (c.family == AF_INET)
                EXPECT_GE(answer, 0) << std::strerror(error);
            else
                EXPECT_NE(error, ENETUNREACH);
        }
        close(s);
    }
    close(listener);

    // A name only a name server could answer is stopped as it is asked for (the C library's
    // resolver sends its queries by calls of its own); this machine's own names are answered.
    struct Lookup {
        const char* name;
        bool stopped;
    };
    for (const Lookup& l : {Lookup{"instrument.ryn-test.invalid", true}, Lookup{"localhost", false},
                            Lookup{"127.0.0.1", false}, Lookup{"192.168.250.252", false}}) {
        SCOPED_TRACE(l.name);
        testsupport::forgetOtherHostAttempts();
        addrinfo* found = nullptr;
        const int answer = getaddrinfo(l.name, "5025", nullptr, &found);
        // The list stays null when the lookup fails, and then there is nothing to free.
        if (found != nullptr) freeaddrinfo(found);
        EXPECT_EQ(answer == 0, !l.stopped) << gai_strerror(answer);
        EXPECT_EQ(testsupport::otherHostAttempts(), l.stopped ? 1 : 0);
    }
    testsupport::forgetOtherHostAttempts();
    // The older lookup call goes by a separate entry point, so it is tried as well.
    EXPECT_EQ(gethostbyname("scope.ryn-test.invalid"), nullptr);
    EXPECT_EQ(testsupport::otherHostAttempts(), 1);
    EXPECT_NE(testsupport::lastOtherHost().find("scope.ryn-test.invalid"), std::string::npos);
    testsupport::forgetOtherHostAttempts();  // made on purpose here
}

}  // namespace
