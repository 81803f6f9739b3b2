// The gate in front of every connection and ping.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/network_guard.h"
#include "core/pinger.h"
#include "support/other_hosts.h"

namespace {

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
    ASSERT_TRUE(core::loopbackOnly());  // set by the test program's main
    std::vector<std::string> ran;
    core::SystemPinger pinger(100, [&](const std::vector<std::string>& argv, int) {
        ran.push_back(argv.back());
        return 0;
    });
    EXPECT_FALSE(pinger.ping("192.168.250.252"));
    EXPECT_TRUE(pinger.ping("127.0.0.1"));
    EXPECT_EQ(ran, std::vector<std::string>{"127.0.0.1"});
}

// Under the program's own gate, the socket layer of every test program refuses any host but this one
// (the instrument defaults among them), whichever library asks; the loopback host is reached.
TEST(NetworkGuard, TheSocketsOfATestProgramReachNoOtherHost) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in here{};
    here.sin_family = AF_INET;
    here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t hereLength = sizeof here;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&here), sizeof here), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&here), &hereLength), 0);

    struct Case {
        const char* host;
        int family, type;
        bool datagram, reached;
    };
    const Case cases[] = {
        {"192.168.250.252", AF_INET, SOCK_STREAM, false, false},  // the oscilloscope's default
        {"192.168.250.253", AF_INET, SOCK_DGRAM, true, false},    // the HD board's, one datagram
        {"::ffff:192.168.250.250", AF_INET6, SOCK_STREAM, false, false},
        {"10.0.0.5", AF_INET, SOCK_DGRAM, false, false},
        {"127.0.0.1", AF_INET, SOCK_STREAM, false, true},
    };
    for (const Case& c : cases) {
        testsupport::forgetOtherHostAttempts();
        const int s = socket(c.family, c.type, 0);
        ASSERT_GE(s, 0) << c.host;
        sockaddr_storage to{};
        socklen_t toLength = 0;
        if (c.family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&to);
            in->sin_family = AF_INET;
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
        errno = 0;
        const long answer = c.datagram ? sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), toLength)
                                       : connect(s, reinterpret_cast<sockaddr*>(&to), toLength);
        if (c.reached) {
            EXPECT_GE(answer, 0) << c.host;
            EXPECT_EQ(testsupport::otherHostAttempts(), 0) << c.host;
        } else {
            EXPECT_EQ(answer, -1) << c.host;
            EXPECT_EQ(errno, ENETUNREACH) << c.host;
            EXPECT_EQ(testsupport::otherHostAttempts(), 1) << c.host;
            EXPECT_NE(testsupport::lastOtherHost().find(c.host), std::string::npos) << testsupport::lastOtherHost();
        }
        close(s);
    }
    close(listener);
    testsupport::forgetOtherHostAttempts();  // made on purpose here
}

}  // namespace
