// The gate in front of every connection and ping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/network_guard.h"
#include "core/pinger.h"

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

}  // namespace
