// The pressure and flow module against the board simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include "instruments/io/event_wait.h"
#include "instruments/presflow/cls_pellarin.h"
#include "io_fake_host.h"
#include "sim/depth_board_sim.h"

namespace {

TEST(PresFlow, InitConfiguresThreeChannelsTwiceThenClearsTheCounter) {
    testsupport::FakeHost host;
    sim::BoardSim module;
    host.attach(1, module);
    clsPellarin p(host);
    p.setCommandPauseMs(1);
    // The test itself forwards the port's comm signal to OnComm_Int. The argument is empty, unlike
    // in the next test, which hands the lines over as text.
    QObject::connect(&host.comm(4), &io::SerialPort::comm, [&] { p.OnComm_Int(""); });
    p.Init8Chan(1);
    EXPECT_TRUE(p.PortOpen());
    EXPECT_FALSE(p.StatusOK());
    EXPECT_EQ(p.Int_UpdateTimeMS(), 333);
    const QStringList pass{"W1003", "W1189", "W128A", "W138E", "W1900", "W1A00",
                           "W0400", "W0500", "W0401", "W054D", "Z",     ""};
    // 25 commands are two passes of 12 and the closing "M". Comparing sooner would catch a
    // half-sent sequence.
    ASSERT_TRUE(io::waitUntil([&] { return module.commands().size() >= 25; }, 3000));
    EXPECT_EQ(module.commands(), pass + pass + QStringList{"M"});

    // Streamed channels 2, 4, 5 through the port.
    module.send("U9800\rUA400\rUE000\r");
    // Channel 4 starts at 0, so a non-zero value shows that the streamed lines were read. Code '9'
    // is channel 2 and 0x800 gives 2048 * 5 / 4096 = 2.5; code 'A' is channel 4 and 0x400 gives
    // 1.25.
    ASSERT_TRUE(io::waitUntil([&] { return p.Int_AValue(4) != 0.0f; }, 3000));
    EXPECT_TRUE(p.StatusOK());
    EXPECT_FLOAT_EQ(p.Int_AValue(2), 2.5f);
    EXPECT_FLOAT_EQ(p.Int_AValue(4), 1.25f);
    EXPECT_FLOAT_EQ(p.Int_AValue(5), 0.0f);
    EXPECT_FLOAT_EQ(p.Int_AValue(8), 0.0f);  // outside 0..7
    EXPECT_FLOAT_EQ(p.Int_AValue(-1), 0.0f);
}

TEST(PresFlow, NewestLineWinsAndForeignCodesAreSkipped) {
    testsupport::FakeHost host;
    clsPellarin p(host);
    p.OnComm_Int("UA100\rU9100\rU9200\r");
    // Lines are taken newest first: U9200 sets channel 2 to 512 * 5 / 4096 = 0.625, and the older
    // U9100 ends the search.
    EXPECT_FLOAT_EQ(p.Int_AValue(2), 0x200 * 5.0f / 4096);
    EXPECT_FLOAT_EQ(p.Int_AValue(4), 0.0f);  // behind the older U9 line: not looked at
    p.OnComm_Int("U2800\rU7800\rUAXYZ\r");
    EXPECT_FLOAT_EQ(p.Int_AValue(4), 0.0f);
    EXPECT_FLOAT_EQ(p.Int_AValue(2), 0x200 * 5.0f / 4096);
    EXPECT_EQ(clsPellarin::channelOfCode('F'), 7);
    EXPECT_EQ(clsPellarin::channelOfCode('2'), -1);
}

TEST(PresFlow, OpeningFailureLeavesTheModuleNotReady) {
    testsupport::FakeHost host;
    clsPellarin p(host);
    p.setCommandPauseMs(1);
    // No simulator is attached to this host, so opening fails.
    p.Init8Chan(3);
    EXPECT_FALSE(p.PortOpen());
    EXPECT_FALSE(p.StatusOK());
}

}  // namespace
