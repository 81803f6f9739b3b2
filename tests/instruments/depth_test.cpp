// The depth driver: board link against the board simulator on a pseudo-terminal,
// the depth/rate/blow arithmetic, and the AD4, PCU and CAN-encoder sources.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "instruments/depth/board_protocol.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/io/event_wait.h"
#include "io_fake_host.h"
#include "sim/depth_board_sim.h"

namespace {

using testsupport::FakeHost;

QStringList configPass(const QStringList& channels, const QString& din, const QString& counter,
                       const QString& hi, const QString& lo) {
    QStringList out = channels;
    out << din << counter << "W0400"
        << "W0500" << hi << lo << "Z"
        << "";
    return out;
}

struct BoardRig {
    FakeHost host;
    sim::BoardSim board;
    cRYN_Depth depth{host};
    BoardRig() {
        host.attach(5, board);
        depth.setCommandPauseMs(1);
        QObject::connect(&host.comm(0), &io::SerialPort::comm, [this] { depth.OnComm(0, 0); });
    }
};

TEST(DepthBoard, InitSendsTwoConfigurationPassesThenTheCounterClear) {
    BoardRig rig;
    rig.depth.setInt_A0_Enable(true);
    rig.depth.setInt_A1_Enable(true);
    rig.depth.setInt_Counter_Enable(true);
    rig.depth.setInt_UpdateTimeMS(333);
    rig.depth.Init_Int(5);
    ASSERT_TRUE(rig.depth.PortOpen());
    EXPECT_EQ(rig.host.comm(0).settings(), "115200,n,8,1");
    ASSERT_TRUE(io::waitUntil([&] { return rig.board.commands().size() >= 23; }, 3000));
    const QStringList pass = configPass({"W1002", "W1102", "W1203"}, "W1900", "W1AFF", "W0401", "W054D");
    EXPECT_EQ(rig.board.commands(), pass + pass + QStringList{"M"});
    // The exact bytes: the apply command carries its own CR and receives the usual one.
    EXPECT_TRUE(rig.board.received().startsWith(
        "W1002\rW1102\rW1203\rW1900\rW1AFF\rW0400\rW0500\rW0401\rW054D\rZ\r\r"));
    EXPECT_FALSE(rig.depth.StatusOK());

    // Streamed lines arriving through the real serial port: newest of each kind wins.
    rig.board.send("U2800\rU2801\rU3400\rN00000");
    io::waitUntil([&] { return rig.depth.Int_A1_Value() != 0.0f; }, 3000);
    EXPECT_FLOAT_EQ(rig.depth.Int_A0_Value(), 0x801 * 5.0f / 4096);
    EXPECT_FLOAT_EQ(rig.depth.Int_A1_Value(), 0x400 * 5.0f / 4096);
    EXPECT_EQ(rig.depth.RawString(), "U2801");
    EXPECT_EQ(rig.depth.Int_Counter_Value(), 0);
    rig.board.send("01E\r");  // completes the kept rest to N0000001E
    ASSERT_TRUE(io::waitUntil([&] { return rig.depth.Int_Counter_Value() == 30; }, 3000));
}

TEST(DepthBoard, ChannelListsAndIntervalClamping) {
    struct Case {
        bool a0, a1, din;
        int32_t interval;
        QStringList channels;
        QString hi, lo;
        int32_t stored;
    };
    const Case cases[] = {
        {true, false, true, 0, {"W1001", "W1102"}, "W0403", "W05E8", 1000},
        {false, true, false, 70000, {"W1001", "W1103"}, "W04FF", "W05FF", 65535},
        {false, false, false, 1, {"W1000"}, "W0403", "W05E8", 1000},
    };
    for (const Case& c : cases) {
        BoardRig rig;
        rig.depth.setInt_A0_Enable(c.a0);
        rig.depth.setInt_A1_Enable(c.a1);
        rig.depth.setInt_Din_Enable(c.din);
        rig.depth.setInt_UpdateTimeMS(c.interval);
        rig.depth.Init_Int(5);
        ASSERT_TRUE(rig.host.comm(0).portOpen()) << rig.host.comm(0).lastError().toStdString();
        const QStringList pass = configPass(c.channels, c.din ? "W19FF" : "W1900", "W1A00", c.hi, c.lo);
        ASSERT_TRUE(io::waitUntil([&] { return rig.board.commands().size() >= 2 * pass.size() + 1; }, 3000));
        EXPECT_EQ(rig.board.commands(), pass + pass + QStringList{"M"});
        EXPECT_EQ(rig.depth.Int_UpdateTimeMS(), c.stored);
    }
}

TEST(DepthBoard, OpeningFailureAndTheEleventhInitLeaveTheBoardAlone) {
    FakeHost host;
    cRYN_Depth depth(host);
    depth.setCommandPauseMs(1);
    for (int i = 0; i < 10; ++i) {
        depth.Init_Int(9);  // nothing behind port 9
        EXPECT_FALSE(depth.StatusOK());
        EXPECT_FALSE(depth.PortOpen());
    }
    sim::BoardSim board;
    host.attach(9, board);
    depth.Init_Int(9);
    io::pauseMs(50);
    EXPECT_FALSE(depth.PortOpen());
    EXPECT_FALSE(host.comm(0).portOpen());
    EXPECT_TRUE(board.commands().isEmpty());
}

TEST(DepthBoard, HdSerialDropsCommandsAndRaisesCounterClear) {
    FakeHost host;
    host.hdSerialFlag = true;
    sim::BoardSim board;
    host.attach(5, board);
    cRYN_Depth depth(host);
    QSignalSpy clears(&depth, &cRYN_Depth::CounterClear);
    depth.Init_Int(5);
    EXPECT_EQ(clears.count(), 1);
    depth.Int_CounterClear();
    EXPECT_EQ(clears.count(), 2);
    io::pauseMs(20);
    EXPECT_FALSE(host.comm(0).portOpen());
    EXPECT_TRUE(board.received().isEmpty());
}

// A board-mode driver without a port: the HD board carries the serial devices, so
// text is injected through OnComm_Int. Calibration 50 gives 0.25 V per inch; with the
// pot reversed a reading of 3 V is 1 ft of raw travel.
struct ParseRig {
    FakeHost host;
    cRYN_Depth depth{host};
    explicit ParseRig(float calVal = 50.0f) {
        host.hdSerialFlag = true;
        host.reverse = true;
        depth.setInt_CalVal(calVal);
        depth.setRodLength_Ft(4.0f);
        depth.Init_Int(1);
    }
    void feed(double rawFt) { depth.String_VtoFt(static_cast<float>(rawFt * 3.0)); }
};

TEST(DepthBoardParse, NewestLineOfEachKindAndTheWalkStopsAtARepeat) {
    ParseRig rig;
    auto& d = rig.depth;
    d.OnComm_Int("U2100\rI00FF\rU2200\r");
    EXPECT_EQ(d.RawString(), "U2200");
    EXPECT_EQ(d.Int_Din_Value(), 0xFF);

    // Older lines behind the repeated U2 are not looked at.
    d.OnComm_Int("I0001\rU2100\rU2300\r");
    EXPECT_EQ(d.RawString(), "U2300");
    EXPECT_EQ(d.Int_Din_Value(), 0xFF);

    // Skipped: U5 lines, 6-character U2 lines, unparsable hex. An 8-character I line marks I taken.
    d.OnComm_Int("I0002\rI000000\rU5123\rU21234\rU2XYZ\r");
    EXPECT_EQ(d.RawString(), "U2300");
    EXPECT_EQ(d.Int_Din_Value(), 0xFF);

    // An injected text replaces a pending partial line.
    d.OnComm_Int("N0000");
    d.OnComm_Int("U3800\r");
    EXPECT_FLOAT_EQ(d.Int_A1_Value(), 2.5f);
    EXPECT_EQ(d.Int_Counter_Value(), 0);
    d.OnComm_Int("NFFFFFFFF\r");
    EXPECT_EQ(d.Int_Counter_Value(), -1);
}

TEST(DepthBoardParse, ZeroCalibrationSkipsTheReading) {
    ParseRig rig(0.0f);
    rig.depth.OnComm_Int("U2800\r");
    EXPECT_FALSE(rig.depth.StatusOK());
    EXPECT_FLOAT_EQ(rig.depth.Depth_Current_Ft(), 0.0f);
    EXPECT_FLOAT_EQ(rig.depth.Int_A0_Value(), 2.5f);
}

TEST(DepthBoardParse, ProtocolHelpers) {
    EXPECT_EQ(board::HexToLong("7FFFFFFF"), 0x7FFFFFFF);
    EXPECT_EQ(board::HexToLong("80000000"), INT32_MIN);
    EXPECT_EQ(board::HexToLong(" 1a "), 26);
    EXPECT_FALSE(board::HexToLong(""));
    EXPECT_FALSE(board::HexToLong("123456789"));
    EXPECT_FALSE(board::HexToLong("-1"));
    EXPECT_FLOAT_EQ(board::CountsToVolts(4096), 5.0f);
    // A long run without CR is bounded but still ends as a skipped over-long line.
    std::string buf(100000, 'U');
    std::vector<std::string> lines;
    EXPECT_FALSE(board::TakeLines(buf, lines));
    EXPECT_LE(buf.size(), 10u);
    buf += "\rU2800\r";
    ASSERT_TRUE(board::TakeLines(buf, lines));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_GT(lines[0].size(), 9u);
    EXPECT_EQ(lines[1], "U2800");
}

TEST(DepthCompute, RodCountingTable) {
    ParseRig rig;
    auto& d = rig.depth;
    rig.feed(1.0);
    d.Push_Begin(true);
    EXPECT_NEAR(d.Depth_Current_Ft(), 0.0, 1e-6);
    const std::pair<double, double> steps[] = {{5.0, 4.0}, {6.0, 5.0}, {3.0, 5.0}, {2.0, 5.0},
                                               {2.5, 5.5}, {6.0, 9.0}, {2.0, 9.0}, {3.0, 10.0}};
    for (auto [raw, depth] : steps) {
        rig.feed(raw);
        EXPECT_NEAR(d.Depth_Raw_Ft(), raw, 2e-3);
        EXPECT_NEAR(d.Depth_Current_Ft(), depth, 2e-3) << "raw " << raw;
    }
    EXPECT_NEAR(d.Depth_Max_Ft(), 10.0, 2e-3);
}

TEST(DepthCompute, NoSecondRodRightAfterARodChange) {
    ParseRig rig;
    auto& d = rig.depth;
    rig.feed(1.0);
    d.Push_Begin(true);
    rig.feed(4.99);  // depth 3.99
    rig.feed(0.5);   // rod change: top 0.99
    EXPECT_NEAR(d.Depth_Current_Ft(), 3.99, 2e-3);
    // More than a rod below the lowered top, right after the change: no further rod.
    // (A second rod would make the next rising reading jump by 4 ft.)
    rig.feed(0.0);
    rig.feed(1.99);
    EXPECT_NEAR(d.Depth_Current_Ft(), 3.99 + 1.0, 2e-3);
}

TEST(DepthCompute, PauseContinuousAndUpAcquire) {
    {
        ParseRig rig;
        auto& d = rig.depth;
        rig.feed(0.0);
        d.Push_Begin(true);
        rig.feed(2.5);
        EXPECT_NEAR(d.Depth_Current_Ft(), 2.5, 2e-3);
        d.setDepthPause(true);
        rig.feed(4.0);  // moved 1.5 ft while paused
        EXPECT_NEAR(d.Depth_Current_Ft(), 2.5, 2e-3);
        d.setDepthPause(false);
        rig.feed(4.0);
        EXPECT_NEAR(d.Depth_Current_Ft(), 2.5, 2e-3);
        rig.feed(4.5);
        EXPECT_NEAR(d.Depth_Current_Ft(), 3.0, 2e-3);
    }
    {
        ParseRig rig;
        rig.host.continuous = true;
        auto& d = rig.depth;
        rig.feed(0.0);
        d.Push_Begin(true);
        rig.feed(3.0);
        rig.feed(2.0);
        EXPECT_NEAR(d.Depth_Current_Ft(), 2.0, 2e-3);
    }
    {
        ParseRig rig;
        rig.host.reverse =
            false;  // up-acquire reads the pot directly: raw ft = 8 - 8 + volts... with reverse off
        auto& d = rig.depth;
        d.setUpAcquire(true);
        rig.feed(1.0);
        d.Push_Begin(true);
        rig.feed(1.0);  // base armed on the first reading of the push
        rig.feed(3.0);
        rig.feed(4.0);
        rig.feed(4.0);  // clipped: base + one rod
        EXPECT_LE(d.Depth_Raw_Ft(), 1.0 + 4.0 + 2e-3);
        rig.feed(4.09);
        EXPECT_NEAR(d.Depth_Raw_Ft(), 4.09, 2e-3);  // 4.09 < 5.0: no clip
    }
}

// Emulated depth with a scripted clock.
struct EmuRig {
    FakeHost host;
    cRYN_Depth depth{host};
    double now = 1000.0;
    EmuRig() {
        depth.setClock([this] { return static_cast<float>(now); });
        depth.Init(0, 0, false);
        depth.Emulate_Play();
    }
    void step(double dt = 1.0) {
        now += dt;
        depth.Emulate_Increment();
    }
};

TEST(DepthCompute, EmulationStepsPerPassInFeetAndMetres) {
    EmuRig rig;
    EXPECT_TRUE(rig.depth.StatusOK());
    EXPECT_EQ(rig.host.timer(0).interval(), 1000);
    EXPECT_FALSE(rig.host.timer(0).isActive());
    rig.depth.Push_Begin(true);
    for (double expect : {0.0, 0.1, 0.2}) {
        rig.step();
        EXPECT_NEAR(rig.depth.Depth_Current_Ft(), expect, 1e-5);
    }
    rig.depth.Emulate_Pause();
    rig.step();
    EXPECT_NEAR(rig.depth.Depth_Current_Ft(), 0.2, 1e-5);

    EmuRig metric;
    metric.host.metricFlag = true;
    metric.depth.Init(0, 0, true);
    metric.depth.Push_Begin(true);
    metric.step();
    metric.step();
    EXPECT_NEAR(metric.depth.Depth_Current_M(), 0.1, 1e-5);
    EXPECT_NEAR(metric.depth.Depth_Current_Ft(), 0.328084, 1e-5);
}

TEST(DepthCompute, RateAveragesTheWindowAndStartsCleanEachPush) {
    EmuRig rig;
    auto& d = rig.depth;
    d.Push_Begin(true);
    rig.step();
    EXPECT_FLOAT_EQ(d.Rate_In(), 0.0f);
    rig.step();
    EXPECT_NEAR(d.Rate_In(), (0.1 / 3) * 12, 1e-4);
    rig.step();
    EXPECT_NEAR(d.Rate_In(), (0.2 / 3) * 12, 1e-4);
    rig.step();
    EXPECT_NEAR(d.Rate_In(), 1.2, 1e-4);
    EXPECT_NEAR(d.Rate_Cm(), 3.048, 1e-3);
    d.Push_End();

    // The next push: its first rates carry no speed of the previous push.
    d.Emulate_Play();
    d.Push_Begin(true);
    rig.step();
    EXPECT_FLOAT_EQ(d.Rate_In(), 0.0f);
    rig.step();
    EXPECT_NEAR(d.Rate_In(), (0.1 / 3) * 12, 1e-4);
}

TEST(DepthCompute, RateAcrossMidnight) {
    EmuRig rig;
    rig.now = 86399.0;
    rig.depth.Push_Begin(true);
    rig.step(0.5);        // 86399.5
    rig.now = 0.3 - 1.0;  // next step lands at 0.3 s after midnight
    rig.step(1.0);
    // speed = 0.1 ft / 0.8 s, averaged over three entries
    EXPECT_NEAR(rig.depth.Rate_In(), (0.1 / 0.8) / 3 * 12, 2e-2);
}

TEST(DepthCompute, BlowsPerDepthFromTheCounter) {
    struct Case {
        const char* counter;
        double perFt;
    };
    const Case cases[] = {{"N0000001E\r", 120.0}, {"N000003E8\r", 1800.0}, {"NFFFFFFE2\r", 0.0}};
    for (const Case& c : cases) {
        EmuRig rig;
        auto& d = rig.depth;
        d.setEmulate_DepthDelta_Ft(0.125f);
        d.Push_Begin(true);
        rig.step();               // depth 0
        d.OnComm_Int(c.counter);  // counter moves
        rig.step();               // 0.125: new maximum takes the counter change
        rig.step();               // 0.25: window span 0.25 ft
        EXPECT_NEAR(d.Blows_In(), c.perFt / 12, 1e-3) << c.counter;
        EXPECT_NEAR(d.Blows_Cm(), c.perFt * 3.28084 / 100, 1e-3) << c.counter;
    }
    // A window of two readings; a span of 0 leaves the figures as they were.
    EmuRig rig;
    rig.depth.setRate_Num2Avg(2);
    rig.depth.setEmulate_DepthDelta_Ft(0.125f);
    rig.depth.Push_Begin(true);
    rig.step();
    rig.depth.OnComm_Int("N0000001E\r");
    rig.step();
    rig.step();
    EXPECT_NEAR(rig.depth.Blows_In(), 20.0, 1e-3);
    rig.depth.setEmulate_DepthDelta_Ft(0.0f);
    rig.step();
    EXPECT_NEAR(rig.depth.Blows_In(), 20.0, 1e-3);
}

TEST(DepthCompute, CounterStepWrapsAsTheBoardCounts) {
    struct Case {
        int32_t now, before, step;
    };
    const Case cases[] = {
        {30, 0, 30},
        {-30, 0, -30},              // a counter moving back gives no blows
        {INT32_MIN, INT32_MAX, 1},  // 80000000 after 7FFFFFFF
        {INT32_MAX, INT32_MIN, -1},
        {5, -3, 8},  // past FFFFFFFF to 00000005
        {INT32_MIN + 9, INT32_MAX - 20, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(board::CounterStep(c.now, c.before), c.step) << c.now << " - " << c.before;
    static_assert(board::CounterStep(INT32_MIN, INT32_MAX) == 1);  // no overflow even at compile time

    // Through the driver: the counter crosses its top bit between two new maxima.
    EmuRig rig;
    auto& d = rig.depth;
    d.setEmulate_DepthDelta_Ft(0.125f);
    d.Push_Begin(true);
    d.OnComm_Int("N7FFFFFF0\r");
    rig.step();
    rig.step();
    d.OnComm_Int("N8000000D\r");
    rig.step();
    EXPECT_EQ(d.Int_Counter_Change(), 29);
}

TEST(DepthCompute, ConductivityPolynomial) {
    FakeHost host;
    cRYN_Depth d(host);
    d.setCond_Constant(0, 2.0f);
    d.setCond_Constant(1, 3.0f);
    d.setCond_Constant(2, 1.0f);
    d.EC_VtoMS(2.0f);
    EXPECT_FLOAT_EQ(d.Conductivity(), 15.0f);
    EXPECT_FLOAT_EQ(d.Cond_Raw(), 2.0f);
}

// ---------------------------------------------------------------- auxiliary sources

struct AuxRig {
    FakeHost host;
    cRYN_Depth depth{host};
    AuxRig() {
        QObject::connect(&host.comm(3), &io::SerialPort::comm, [this] { depth.OnComm(3, 0); });
        QObject::connect(&host.comm(0), &io::SerialPort::comm, [this] { depth.OnComm(0, 0); });
    }
};

TEST(DepthAd4, StatusPollsCountsAndZero) {
    AuxRig rig;
    sim::Ad4Sim ad4;
    rig.host.attach(8, ad4);
    auto& d = rig.depth;
    d.setAD4_CountsPerFt(1000.0f);
    d.setOffset_Ft(1.5f);
    d.Init(2, 8, false);
    ASSERT_TRUE(rig.host.comm(3).portOpen()) << rig.host.comm(3).lastError().toStdString();
    EXPECT_EQ(d.DepthMode(), 2);
    EXPECT_EQ(rig.host.comm(3).settings(), "9600,n,8,1");
    EXPECT_TRUE(rig.host.timer(3).isActive());
    EXPECT_EQ(rig.host.timer(3).interval(), 500);
    ASSERT_TRUE(io::waitUntil([&] { return d.StatusOK(); }, 3000));

    ad4.count = 12000;
    d.TimerEvent(3);
    ASSERT_TRUE(io::waitUntil([&] { return d.RawDec() == 12000.0f; }, 3000));
    EXPECT_EQ(d.RawString(), "00002EE0");
    EXPECT_FLOAT_EQ(d.Depth_Raw_Ft(), 12.0f);
    EXPECT_FLOAT_EQ(d.Depth_Current_Ft(), 10.5f);  // not cyclic: raw minus offset

    ad4.send(QByteArray("\x10\x27\x00\x00", 4));
    ASSERT_TRUE(io::waitUntil([&] { return d.RawDec() == 10000.0f; }, 3000));
    EXPECT_EQ(d.RawString(), "00002710");
    ad4.send(QByteArray("\xFF\xFF\xFF\xFF", 4));
    ASSERT_TRUE(io::waitUntil([&] { return d.RawDec() == -1.0f; }, 3000));

    // Push start with a zero: the count is zeroed, polling stops and resumes.
    d.setOffset_Ft(-1.0f);
    d.Push_Begin(true);
    ASSERT_TRUE(io::waitUntil([&] { return ad4.zeroes == 1; }, 3000));
    EXPECT_FLOAT_EQ(d.Depth_Current_Ft(), 0.0f);
    EXPECT_TRUE(rig.host.timer(3).isActive());

    // Leaving the AD4 stops its timer.
    d.Init(0, 0, false);
    EXPECT_FALSE(rig.host.timer(3).isActive());
    d.TimerEvent(3);  // ignored in emulation
}

TEST(DepthAd4, PiecesBeforeStatusAndOddLengths) {
    FakeHost host;
    cRYN_Depth d(host);
    sim::Ad4Sim ad4;
    ad4.answerStatus = false;
    host.attach(8, ad4);
    QObject::connect(&host.comm(3), &io::SerialPort::comm, [&] { d.OnComm(3, 0); });
    d.setAD4_CountsPerFt(1000.0f);
    d.Init(2, 8, false);
    ad4.send(QByteArray("\x10\x27\x00\x00", 4));  // no "4" (the bytes hold 10h 27h 00h 00h)
    io::pauseMs(50);
    EXPECT_FALSE(d.StatusOK());
    EXPECT_EQ(d.RawDec(), 0.0f);
    ad4.send("ok 4");
    ASSERT_TRUE(io::waitUntil([&] { return d.StatusOK(); }, 3000));
    ad4.send(QByteArray("\x01\x02\x10\x27\x00\x00", 6));  // six bytes: the last four
    ASSERT_TRUE(io::waitUntil([&] { return d.RawDec() == 10000.0f; }, 3000));
    ad4.send(QByteArray("\x20\x4E\x00", 3));  // three bytes: dropped
    io::pauseMs(50);
    EXPECT_EQ(d.RawDec(), 10000.0f);
    d.setAD4_CountsPerFt(0.0f);  // no scale: readings are skipped
    ad4.send(QByteArray("\x20\x4E\x00\x00", 4));
    io::pauseMs(50);
    EXPECT_EQ(d.RawDec(), 10000.0f);
}

TEST(DepthPcu, FramesWithTheCheckWord) {
    AuxRig rig;
    sim::PtyDevice pcu;
    rig.host.attach(8, pcu);
    auto& d = rig.depth;
    d.setPCU_Factor(1.0f);
    d.setOffset_M(0.1f);
    d.Init(3, 8, false);
    EXPECT_TRUE(rig.host.comm(3).binaryInput());
    EXPECT_EQ(rig.host.comm(3).rThreshold(), 20);
    QByteArray frame(20, '\0');
    frame[0] = '\x80';
    frame[1] = '\x64';
    frame[18] = '\xFF';
    frame[19] = '\x56';
    pcu.send(frame);  // wrong check word
    io::pauseMs(50);
    EXPECT_FALSE(d.StatusOK());
    frame[19] = '\x57';
    pcu.send(frame.left(10));
    io::pauseMs(30);
    pcu.send(frame.mid(10));
    ASSERT_TRUE(io::waitUntil([&] { return d.StatusOK(); }, 3000));
    EXPECT_EQ(d.RawString(), "128100");
    EXPECT_FLOAT_EQ(d.RawDec(), 100.0f);
    EXPECT_NEAR(d.Depth_Current_M(), 0.9, 1e-6);
    EXPECT_NEAR(d.Depth_Current_Ft(), 2.9528, 1e-4);
}

TEST(DepthEncoder, InitHandsThePortToTheLibraryAndStatusesFilterReadings) {
    FakeHost host;
    cRYN_Depth d(host);
    d.setFCE_ID(7);
    d.setFCE_Factor(100.0f);
    d.Init(4, 12, false);
    EXPECT_EQ(host.fcePort, 12);
    EXPECT_EQ(host.fceId, 7);
    EXPECT_EQ(host.comm(3).rThreshold(), 0);
    EXPECT_FALSE(host.comm(3).portOpen());
    d.FCE_ReceivedNewDepth(3, 500.0);
    EXPECT_FALSE(d.StatusOK());
    d.FCE_ReceivedNewDepth(6, 1000.0);
    EXPECT_TRUE(d.StatusOK());
    EXPECT_EQ(d.RawString(), "Er:6 1000");
    EXPECT_FLOAT_EQ(d.Depth_Raw_M(), 10.0f);
    EXPECT_NEAR(d.Depth_Current_Ft(), 32.8084, 1e-3);
    d.setFCE_Factor(0.0f);
    d.FCE_ReceivedNewDepth(0, 2000.0);  // no scale: skipped
    EXPECT_EQ(d.RawString(), "Er:6 1000");
}

}  // namespace
