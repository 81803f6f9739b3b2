// The device hub: routing of serial, timer and driver events by index, the
// display keys, the HD records conversion and the CAN-encoder readings.
#include "acquisition/fch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "instruments/depth/can_encoder.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/hd/hd_clock.h"
#include "instruments/io/event_wait.h"
#include "instruments/io/serial_port.h"
#include "quick_hd_clock.h"
#include "sim/depth_board_sim.h"
#include "sim/display_sim.h"
#include "sim/foreign_lock.h"
#include "sim/gps_sim.h"
#include "sim/hd_sim.h"
#include "support/absent_port.h"
#include "support/state_wait.h"

namespace {

using acqtest::QuickHdClock;

// Each callback the hub needs is wired here to a counter or a flag, so a test sets the flags,
// sends an event and reads the counts. settings, prompter and hdClock are declared before hub
// because hub is built from them and has to be destroyed first.
struct Hub {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    QuickHdClock hdClock;
    fCH hub{settings, prompter, &hdClock};
    // Maps a port number, not a Comm index, to a device name. The resolver looks in it at each
    // call, so a test may add simulators after construction as long as it does so before the
    // driver's Init; a number without an entry gets the absent port.
    std::map<int, QString> devices;
    int stops = 0, yeses = 0, pauses = 0;
    // fceVisible starts true so that encoder readings pass unless a test hides the panel.
    bool questionOpen = false, fceVisible = true;
    std::vector<std::pair<std::string, bool>> replies;
    Hub() {
        hub.setDeviceResolver(
            [this](int n) { return devices.count(n) ? devices[n] : testsupport::absentPort(); });
        auto& s = hub.services;
        s.RequestStop = [this] { ++stops; };
        s.zeroDepthQuestionOpen = [this] { return questionOpen; };
        s.zeroDepthYes = [this] { ++yeses; };
        s.pauseMenu = [this] { ++pauses; };
        s.fceFrameVisible = [this] { return fceVisible; };
        s.hdReplyAppend = [this](const std::string& t, bool caret) { replies.emplace_back(t, caret); };
    }
    // Hands the text straight to the display driver, with no port open; the driver then notifies
    // the hub, which calls the service that fits the key.
    void key(const std::string& text) { hub.cDisplay().OnComm(text); }
};

TEST(Hub, DesignTimePortsAndTimers) {
    Hub h;
    const int numbers[] = {5, 6, 7, 8, 1, 1};
    const char* speeds[] = {"115200,n,8,1", "9600,n,8,1", "4800,n,8,1",
                            "9600,n,8,1",   "9600,n,8,1", "9600,n,8,1"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(h.hub.Comm(i).commPort(), numbers[i]);
        EXPECT_EQ(h.hub.Comm(i).settings(), speeds[i]);
        EXPECT_FALSE(h.hub.Comm(i).portOpen());
        EXPECT_FALSE(h.hub.MyTimer(i).isActive());
    }
    EXPECT_EQ(h.hub.Core(), nullptr);
    EXPECT_EQ(h.hub.objectName(), "frmClassHolder");
    // The instrument addresses are settings with their defaults (never contacted here).
    EXPECT_EQ(h.settings.text(instruments::kHdSettingsSection, "HDHost"), "192.168.250.253");
}

TEST(Hub, DisplayKeysReachTheAcquisitionSide) {
    Hub h;
    struct Case {
        std::string key;
        bool loop, question;
        int stops, yeses, pauses;
    };
    // "a" and "i" stop only while the loop runs, "b" and "e" say yes only while the question is
    // open, and "*" pauses in either state. "A" is tried with both flags set to show that keys are
    // case-sensitive.
    const Case cases[] = {
        {"a", true, false, 1, 0, 0},  {"i", true, false, 1, 0, 0}, {"a", false, false, 0, 0, 0},
        {"b", false, true, 0, 1, 0},  {"e", false, true, 0, 1, 0}, {"b", false, false, 0, 0, 0},
        {"*", false, false, 0, 0, 1}, {"*", true, false, 0, 0, 1}, {"A", true, true, 0, 0, 0},
        {"x", true, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // One hub serves all the cases, so the counts must start from zero each time.
        h.stops = h.yeses = h.pauses = 0;
        h.hub.modes.gLoopRunning = c.loop;
        h.questionOpen = c.question;
        h.key(c.key);
        EXPECT_EQ(h.stops, c.stops) << c.key;
        EXPECT_EQ(h.yeses, c.yeses) << c.key;
        EXPECT_EQ(h.pauses, c.pauses) << c.key;
    }
    // Both flags are still true from the last case, so a key left over from an earlier one would
    // be counted here.
    h.hub.cDisplay_NewDisplayInput();  // nothing waiting: "" does nothing
    EXPECT_EQ(h.stops + h.yeses + h.pauses, 0);
}

TEST(Hub, SerialEventsAreRoutedByPortIndex) {
    Hub h;
    sim::DisplaySim display;
    sim::GpsSim gps;
    // The keys 6 and 7 are the design-time port numbers of Comm(1) and Comm(2), the two ports
    // checked below.
    h.devices[6] = display.slaveName();
    h.devices[7] = gps.slaveName();
    h.hub.cDisplay().Init(6);
    h.hub.cGPS().Init(7);
    ASSERT_TRUE(h.hub.Comm(1).portOpen()) << h.hub.Comm(1).lastError().toStdString();
    ASSERT_TRUE(h.hub.Comm(2).portOpen()) << h.hub.Comm(2).lastError().toStdString();

    h.hub.modes.gLoopRunning = true;
    // The driver turns the raw byte into "a", which counts as a stop only because gLoopRunning was
    // set beforehand.
    display.pressKey('\xE1');  // up arrow: "a"
    ASSERT_TRUE(io::waitUntil([&] { return h.stops == 1; }, testsupport::kStateWaitMs));
    EXPECT_TRUE(h.hub.cDisplay().StatusOK());

    // A GGA sentence carries a time of day but no date, so the year is bounded by the machine's
    // date read before and after the arrival.
    const int yearBefore = QDate::currentDate().year();
    gps.sendSentence("GPGGA,101010,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    ASSERT_TRUE(io::waitUntil([&] { return h.hub.cGPS().StatusOK(); }, testsupport::kStateWaitMs));
    const int yearAfter = QDate::currentDate().year();
    EXPECT_EQ(h.hub.cGPS().UTC(), "101010");
    EXPECT_EQ(h.hub.gpsReadout().UTC(), "101010");
    // The readout hands on the driver's time of the fix (a year end may fall while it arrives).
    const QDateTime fix = h.hub.cGPS().DateOfLast();
    const core::DateTime seen = h.hub.gpsReadout().DateOfLast();
    EXPECT_EQ(seen, (core::DateTime{fix.date().year(), fix.date().month(), fix.date().day(), fix.time().hour(),
                                    fix.time().minute(), fix.time().second()}));
    EXPECT_GE(seen.year, yearBefore);
    EXPECT_LE(seen.year, yearAfter);
}

TEST(Hub, TimerTicksGoToTheDepthDriverByIndex) {
    Hub h;
    sim::Ad4Sim ad4;
    h.devices[8] = ad4.slaveName();
    // At 100 counts per foot, the 250 counts set further down read as 2.5 ft.
    h.hub.cDepth().setAD4_CountsPerFt(100.0f);
    h.hub.cDepth().Init(2, 8, false);
    ASSERT_TRUE(io::waitUntil([&] { return h.hub.cDepth().StatusOK(); }, testsupport::kStateWaitMs));
    // Ticks of timers 1 and 4 must not poll the depth board. The pause gives a misrouted poll time
    // to arrive, yet it has to end before the driver's own timer ticks, since that poll would be
    // counted too.
    h.hub.MyTimer_Timer(1);
    h.hub.MyTimer_Timer(4);
    io::pauseMs(30);
    EXPECT_EQ(ad4.polls, 0);
    // Set before the tick, because the reply to that poll has to carry the new count.
    ad4.count = 250;
    h.hub.MyTimer_Timer(3);
    ASSERT_TRUE(io::waitUntil([&] { return h.hub.cDepth().RawDec() == 250.0f; }, testsupport::kStateWaitMs));
    EXPECT_FLOAT_EQ(h.hub.cDepth().Depth_Raw_Ft(), 2.5f);
    // The running timer polls on its own.
    const int polls = ad4.polls;
    ASSERT_TRUE(io::waitUntil([&] { return ad4.polls > polls; }, testsupport::kStateWaitMs));
    h.hub.cDepth().Init(0, 0, false);
    h.hub.MyTimer_Timer(3);  // reaches the driver, which ignores it outside AD4 mode
    EXPECT_FALSE(h.hub.MyTimer(3).isActive());
}

TEST(Hub, HdRecordsAreConvertedInPlace) {
    struct Case {
        bool cond;
        int depthLoc;
        int fields;
        bool depthChanges, condChanges;
    };
    // Conductivity is converted only when gCondOn is set and a column follows the depth column.
    // With depthLoc 2 and three fields the depth is in the last column, so the third case has no
    // conductivity to convert.
    const Case cases[] = {{false, 1, 3, true, false}, {true, 1, 3, true, true}, {true, 2, 3, true, false}};
    for (const Case& c : cases) {
        Hub h;
        h.hub.gHDSerial = true;
        h.settings.setChecked("Tab", "chkPotReverse", true);
        auto& d = h.hub.cDepth();
        d.setInt_CalVal(50.0f);  // 0.25 V per inch: 3 V is 1 ft
        d.setCond_Constant(1, 10.0f);
        d.setRodLength_Ft(4.0f);
        d.Init(1, 5, false);
        h.hub.modes.gCondOn = c.cond;
        auto& rec = h.hub.arrays.gHDRecords;
        rec.assign(c.fields, 2, 0.0f);
        for (int i = 0; i < 2; ++i) {
            rec(0, i) = 7.0f;
            // Records 0 and 1 hold 3 V and 6 V, which at 0.25 V per inch lie 12 inches, or 1 ft,
            // apart.
            rec(1, i) = 3.0f * (i + 1);
            rec(2, i) = 0.5f;
        }
        h.hub.convertHdRecords(c.depthLoc);
        EXPECT_FLOAT_EQ(rec(0, 0), 7.0f);
        if (c.depthLoc == 1) {
            // The driver is left at the last record, so Depth_Current_Ft is the depth of record 1
            // and record 0 lies 1 ft below that value.
            EXPECT_NEAR(rec(1, 0), d.Depth_Current_Ft() - 1.0, 1e-5);
            EXPECT_NEAR(rec(1, 1), d.Depth_Current_Ft(), 1e-5);
            // 0.5 times the constant 10 gives 5; without conversion the 0.5 stays.
            EXPECT_FLOAT_EQ(rec(2, 1), c.condChanges ? 5.0f : 0.5f);
        } else {
            EXPECT_NE(rec(2, 0), 0.5f);  // the depth column itself is converted
            EXPECT_FLOAT_EQ(d.Conductivity(), 0.0f);
        }
    }
    Hub empty;
    empty.hub.arrays.gHDRecords.assign(3, 0);
    empty.hub.convertHdRecords(1);  // no records: nothing happens
    EXPECT_FALSE(empty.hub.cDepth().StatusOK());
}

TEST(Hub, EncoderReadingsOverflowAndHiddenPanel) {
    Hub h;
    auto& d = h.hub.cDepth();
    // Readings are divided by this factor: 250 becomes 2.5 m.
    d.setFCE_Factor(100.0f);
    d.setFCE_ID(3);
    // Mode 4 makes the hub create the encoder object, so Core() is null until this call. The ID is
    // set first because it is passed on during Init.
    d.Init(4, 9, false);
    auto* enc = dynamic_cast<FakeCanEncoder*>(h.hub.Core());
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(enc->openedPort, 9);
    EXPECT_EQ(enc->id, 3);
    EXPECT_EQ(enc->initCalls, 1);
    EXPECT_EQ(enc->statusTextCalls, 3);

    enc->push(6, 250.0);  // good reading with overflow: buffer cleared, reading passed on
    EXPECT_EQ(enc->clearCalls, 1);
    EXPECT_FLOAT_EQ(d.Depth_Raw_M(), 2.5f);
    // Had it been accepted, 900 would have moved the depth to 9 m.
    enc->push(3, 900.0);  // bad status: the driver keeps its depth
    EXPECT_FLOAT_EQ(d.Depth_Raw_M(), 2.5f);
    enc->overflow();
    EXPECT_EQ(enc->clearCalls, 2);
    h.fceVisible = false;
    // Status 0 with 500 would give 5 m; the hidden panel alone keeps the depth at 2.5 m.
    enc->push(0, 500.0);
    EXPECT_FLOAT_EQ(d.Depth_Raw_M(), 2.5f);

    // Out-of-range numbers: the new object is stored, nothing is sent to it.
    int32_t port = 300, id = 1;
    // The call fails but still replaces Core(), so enc is no longer the hub's encoder and is only
    // compared as a pointer below. openedPort at -1 shows that the new object was never opened.
    EXPECT_FALSE(h.hub.Init_FCE_Core(port, id));
    auto* fresh = dynamic_cast<FakeCanEncoder*>(h.hub.Core());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, enc);
    EXPECT_EQ(fresh->openedPort, -1);
}

TEST(Hub, HdBoardCarriesDisplayGpsAndCounter) {
    Hub h;
    sim::HdSim board;
    instruments::declareHdControls(h.settings);
    h.settings.setText(instruments::kHdSettingsSection, "HDHost", "127.0.0.1");
    // The order matches the board's line numbers: 0 data, 1 display, 2 GPS, 3 command. The same
    // indices are used with connected() and send() below.
    const char* names[] = {"HDPortData", "HDPortDisplay", "HDPortGPS", "HDPortCommand"};
    for (int i = 0; i < 4; ++i)
        h.settings.setText(instruments::kHdSettingsSection, names[i], std::to_string(board.port(i)));
    // Set before the drivers' Init calls, so that the display uses the board's line and Comm(1)
    // stays closed.
    h.hub.gHDSerial = true;
    h.hub.cHD().Init();
    ASSERT_TRUE(board.connected(1));
    ASSERT_TRUE(board.connected(3));

    // Display bytes go out on the board's display line.
    h.hub.cDisplay().Init(6);
    EXPECT_FALSE(h.hub.Comm(1).portOpen());
    ASSERT_TRUE(io::waitUntil([&] { return board.displayBytes().contains("Comm Established"); }, testsupport::kStateWaitMs));
    EXPECT_TRUE(board.displayBytes().startsWith("\x1BN"));

    // The depth driver's counter clear becomes the board's command.
    board.clearCommands();
    // The commands were cleared just before, so whatever arrives now comes from this call.
    h.hub.cDepth().Int_CounterClear();
    ASSERT_TRUE(io::waitUntil([&] { return !board.commands().empty(); }, testsupport::kStateWaitMs));
    EXPECT_EQ(board.commands().back(), "ClearCounter");

    // Keys and GPS text arriving on the board's lines reach their drivers.
    h.hub.modes.gLoopRunning = true;
    board.send(1, "a");
    ASSERT_TRUE(io::waitUntil([&] { return h.stops == 1; }, testsupport::kStateWaitMs));
    board.send(2, sim::nmeaSentence("GPGGA,1,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
    ASSERT_TRUE(io::waitUntil([&] { return h.hub.cGPS().StatusOK(); }, testsupport::kStateWaitMs));
    // The NMEA field 4807.038 packs degrees and minutes together: 48 degrees, 07.038 minutes.
    EXPECT_EQ(h.hub.cGPS().Latitude(), "48 07.038 N");

    // Command replies go to the reply box; the caret follows a final line feed.
    h.replies.clear();
    board.send(3, "Stat?\rOK\r\n");
    ASSERT_TRUE(io::waitUntil([&] { return !h.replies.empty(); }, testsupport::kStateWaitMs));
    EXPECT_TRUE(h.replies.back().second);
}

// The GPS and the string pot's depth board on ports another program holds by its lock file: the
// operator is told in a box, once per port, which port it is and who holds it; trying the port
// again (the GPS restarts at each log end, the depth board at each Apply) tells nothing new.
TEST(Hub, APortHeldByAnotherProgramIsToldOncePerPort) {
    Hub h;
    sim::GpsSim gps;
    sim::BoardSim board;
    // Both locks must exist before the first Init, and they stay held until the test ends because
    // they are locals. The second uses the padded style, so two forms of lock file are covered.
    sim::ForeignLock gpsLock(gps.slaveName());
    sim::ForeignLock boardLock(board.slaveName(), sim::ForeignLock::Style::Padded);
    if (!gpsLock.ok() || !boardLock.ok()) GTEST_SKIP() << "cannot write " << gpsLock.path().toStdString();
    h.devices[7] = gps.slaveName();
    h.devices[5] = board.slaveName();

    // Two rounds make four attempts on the GPS port and two on the depth board's, yet only two
    // messages may result.
    for (int round = 0; round < 2; ++round) {
        h.hub.cGPS().Init(7);
        h.hub.cGPS().Restart();
        h.hub.cDepth().Init_Int(5);
        // Runs events that are still queued, so that a late or repeated message is recorded before
        // the count is checked.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    EXPECT_FALSE(h.hub.cGPS().PortOpen());
    EXPECT_FALSE(h.hub.cDepth().StatusOK());
    const auto messages = h.prompter.messages();
    ASSERT_EQ(messages.size(), 2u);
    const struct {
        const char* device;
        // A reference, so the lock objects must outlive this table.
        const sim::ForeignLock& lock;
        QString port;
    } expected[] = {{"The GPS cannot be reached. ", gpsLock, gps.slaveName()},
                    {"The depth board cannot be reached. ", boardLock, board.slaveName()}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.device);
        int found = 0;
        for (const auto& m : messages) {
            if (!m.starts_with(e.device)) continue;
            ++found;
            EXPECT_NE(m.find("The serial port " + e.port.toStdString() + " is locked"), std::string::npos) << m;
            EXPECT_NE(m.find(e.lock.path().toStdString()), std::string::npos) << m;
            EXPECT_NE(m.find("process " + std::to_string(e.lock.pid())), std::string::npos) << m;
            EXPECT_NE(m.find("Close the program that uses the port"), std::string::npos) << m;
        }
        // With two messages in total, exactly one for each device rules out one device being
        // reported twice and the other not at all.
        EXPECT_EQ(found, 1);
    }
    EXPECT_EQ(h.prompter.records().front().kind, core::ScriptedPrompter::Kind::Info);
}

}  // namespace
