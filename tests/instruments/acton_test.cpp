// The monochromator against its simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include "instruments/acton/cryn_acton.h"
#include "instruments/io/event_wait.h"
#include "io_fake_host.h"
#include "sim/acton_sim.h"
#include "sim/foreign_lock.h"

namespace {

struct Rig {
    testsupport::FakeHost host;
    sim::ActonSim sim;
    cRYN_Acton acton{host};
    Rig() {
        host.attach(2, sim);
        acton.setCommandPauseMs(1);
        QObject::connect(&host.comm(5), &io::SerialPort::comm, [this] { acton.OnComm(); });
    }
    // A clock that moves one second per look, so time-outs come at once.
    void fastClock() {
        acton.setSecondsClock([t = int64_t{0}]() mutable { return t++; });
    }
};

TEST(Acton, InitQueriesThePosition) {
    Rig rig;
    int32_t port = 2;
    rig.acton.Init(port);
    EXPECT_TRUE(rig.acton.PortOpen());
    EXPECT_TRUE(rig.acton.StatusOK());
    EXPECT_FLOAT_EQ(rig.acton.Wavelength(), 500.0f);
    EXPECT_EQ(rig.sim.commands, QStringList{"?nm"});
    EXPECT_EQ(rig.sim.received(), QByteArray("?nm\r"));

    // Init with another number while the port is open keeps the open port.
    int32_t other = 9;
    rig.acton.Init(other);
    EXPECT_EQ(rig.acton.CommPort(), 9);
    EXPECT_EQ(rig.host.comm(5).commPort(), 2);
    EXPECT_TRUE(rig.acton.PortOpen());
}

TEST(Acton, GotoClampsFormatsAndStepsFromTheLastPosition) {
    Rig rig;
    int32_t port = 2;
    rig.acton.Init(port);
    struct Case {
        float in, clamped;
        const char* command;
    };
    const Case cases[] = {{-5.0f, 0.0f, "0.00 <goto>"},
                          {1500.0f, 1400.0f, "1400.00 <goto>"},
                          {1400.0f, 1400.0f, "1400.00 <goto>"},
                          {532.104f, 532.104f, "532.10 <goto>"}};
    for (const Case& c : cases) {
        rig.sim.commands.clear();
        float nm = c.in;
        int16_t result = 0;
        rig.acton.Acton_Goto(nm, result);
        EXPECT_EQ(result, 1) << c.command;
        EXPECT_FLOAT_EQ(nm, c.clamped) << c.command;
        EXPECT_EQ(rig.sim.commands, QStringList{c.command});
    }
    EXPECT_FLOAT_EQ(rig.acton.Wavelength(), 532.1f);

    rig.sim.commands.clear();
    float step = 0.5f;
    int16_t result = 0;
    rig.acton.Acton_Step(step, result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(rig.sim.commands, QStringList{"532.60 <goto>"});

    // Replies in pieces are collected up to their line feed.
    rig.sim.splitReplies = true;
    EXPECT_FLOAT_EQ(rig.acton.Acton_Query(), 532.6f);
}

TEST(Acton, TimeOutsKeepTheLastKnownPosition) {
    Rig rig;
    int32_t port = 2;
    rig.acton.Init(port);
    ASSERT_TRUE(rig.acton.PortOpen()) << rig.host.comm(5).lastError().toStdString();
    rig.fastClock();
    rig.sim.silent = true;
    float nm = 600.0f;
    int16_t result = 0;
    rig.acton.Acton_Goto(nm, result);
    EXPECT_EQ(result, 2);
    EXPECT_FLOAT_EQ(rig.acton.Wavelength(), 500.0f);
    EXPECT_FLOAT_EQ(rig.acton.Acton_Query(), -1.0f);

    // The next step builds on 500, not on the failed 600.
    rig.sim.silent = false;
    rig.sim.commands.clear();
    float step = 10.0f;
    rig.acton.setSecondsClock([] { return int64_t{0}; });
    rig.acton.Acton_Step(step, result);
    EXPECT_EQ(rig.sim.commands, QStringList{"510.00 <goto>"});
    EXPECT_EQ(result, 1);
}

// A port held by another program: Init fails and no command waits for a reply that
// cannot come (even with a clock that stands still).
TEST(Acton, ALockedPortFailsInitAndNothingWaits) {
    Rig rig;
    sim::ForeignLock lock(rig.sim.slaveName());
    if (!lock.ok()) GTEST_SKIP() << "cannot write " << lock.path().toStdString();
    int looks = 0;
    rig.acton.setSecondsClock([&looks] {
        ++looks;
        return int64_t{0};
    });
    int32_t port = 2;
    rig.acton.Init(port);
    EXPECT_FALSE(rig.acton.PortOpen());
    EXPECT_FALSE(rig.acton.StatusOK());
    EXPECT_NE(rig.host.comm(5).lastError().indexOf(lock.path()), -1) << rig.host.comm(5).lastError().toStdString();
    float nm = 600.0f;
    int16_t result = 0;
    rig.acton.Acton_Goto(nm, result);
    EXPECT_EQ(result, 2);
    EXPECT_FLOAT_EQ(rig.acton.Acton_Query(), -1.0f);
    EXPECT_EQ(looks, 0);
}

TEST(Acton, AReplyWithoutLineFeedIsDropped) {
    Rig rig;
    int32_t port = 2;
    rig.sim.silent = true;
    rig.fastClock();
    rig.acton.Init(port);  // no answer: not ready
    EXPECT_FALSE(rig.acton.StatusOK());
    rig.sim.send("?nm 700.000 nm");  // never ended
    io::waitUntil([&] { return rig.host.comm(5).inBufferCount() == 0; }, 1000);
    EXPECT_FLOAT_EQ(rig.acton.Acton_Query(), -1.0f);
    EXPECT_FLOAT_EQ(rig.acton.Wavelength(), 0.0f);
    // A reply without "ok" sets the position but does not complete the command.
    rig.sim.send("junk nm 650.5\r\n");
    io::waitUntil([&] { return rig.acton.StatusOK(); }, 2000);
    EXPECT_TRUE(rig.acton.StatusOK());
    EXPECT_FLOAT_EQ(rig.acton.Wavelength(), 650.5f);
}

TEST(Acton, OpeningFailure) {
    testsupport::FakeHost host;
    cRYN_Acton acton(host);
    int32_t port = 3;
    acton.Init(port);
    EXPECT_FALSE(acton.PortOpen());
    EXPECT_FALSE(acton.StatusOK());
}

}  // namespace
