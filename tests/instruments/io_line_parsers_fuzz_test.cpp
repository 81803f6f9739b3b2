// Random bytes into every line parser: nothing crashes, buffers stay bounded,
// and each parser takes the next valid line.
#include <gtest/gtest.h>

#include <random>

#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/presflow/cls_pellarin.h"
#include "io_fake_host.h"
#include "sim/gps_sim.h"

namespace {

// Length runs from 0 to maxLen inclusive, so the result can be empty. Printable mode draws from
// pieces of the real line formats, including line breaks, to get deeper into the parsers than
// plain noise; the other mode yields all 256 byte values, NUL included.
std::string randomBytes(std::mt19937& rng, size_t maxLen, bool printable) {
    std::uniform_int_distribution<size_t> len(0, maxLen);
    std::uniform_int_distribution<int> byte(0, 255);
    const char alphabet[] = "UINM0123456789ABCDEFabcdef\r\n,*$GPGA.-";
    // Both bounds are inclusive and sizeof counts the closing NUL, hence minus 2: for "abc" sizeof
    // is 4 and the last index is 2.
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
    std::string s(len(rng), '\0');
    for (char& c : s) c = printable ? alphabet[pick(rng)] : static_cast<char>(byte(rng));
    return s;
}

TEST(LineParsersFuzz, RandomBytesThenAValidLine) {
    // The fixed seed repeats the same sequence on every run with the same standard library, so a
    // failing round can be replayed.
    std::mt19937 rng(20261213);
    testsupport::FakeHost host;
    host.hdSerialFlag = true;  // all text injected; nothing touches a port
    host.reverse = true;
    cRYN_Depth depth(host);
    depth.setInt_CalVal(50.0f);
    depth.setRodLength_Ft(4.0f);
    depth.Init_Int(1);
    clsPellarin pres(host);
    cRYN_GPS gps(host);
    cRYN_Display_J10 display(host);
    display.Init(1);

    for (int round = 0; round < 400; ++round) {
        const bool printable = round % 2 == 0;
        const std::string junk = randomBytes(rng, 300, printable);
        if (!junk.empty()) {
            depth.OnComm_Int(junk);
            pres.OnComm_Int(junk);
            gps.OnComm(junk);
            display.OnComm(junk);
        }
        // The next valid line after a line break is taken.
        const auto count = static_cast<unsigned>(round % 4096);
        char u2[16], u9[16];
        // The count is sent as three hex digits, so round 255 gives "U20FF" between two carriage
        // returns.
        std::snprintf(u2, sizeof u2, "\rU2%03X\r", count);
        std::snprintf(u9, sizeof u9, "\rU9%03X\r", count);
        depth.OnComm_Int(std::string("\r") + u2);  // a non-empty text replaces the partial rest
        EXPECT_EQ(depth.RawString(), std::string(u2 + 1, 5));
        // A full scale of 4096 counts maps to 5.0, so round 256 must read 0.3125.
        EXPECT_FLOAT_EQ(depth.Int_A0_Value(), static_cast<float>(count * 5.0 / 4096));
        // The leading carriage return in u9 ends the "junk" text, so the reply starts on a line of
        // its own.
        pres.OnComm_Int(std::string("junk") + u9);
        EXPECT_FLOAT_EQ(pres.Int_AValue(2), static_cast<float>(count * 5.0 / 4096));

        // Random text streamed in pieces (appending), then a good sentence.
        gps.OnComm(junk + "\r\n");
        // The time field carries the round number, so a value left over from the round before
        // fails the check.
        const std::string utc = std::to_string(round);
        gps.OnComm(
            sim::nmeaSentence(QByteArray::fromStdString("GPGGA," + utc +
                                                        ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"))
                .toStdString());
        EXPECT_EQ(gps.UTC(), utc);
        EXPECT_EQ(gps.Latitude(), "48 07.038 N");
        EXPECT_LT(gps.pending().size(), 5000u);

        display.OnComm(junk + "b");
        EXPECT_EQ(display.DisplayOutput(), "b");
    }
}

TEST(LineParsersFuzz, EndlessTextWithoutLineBreaksStaysBounded) {
    testsupport::FakeHost host;
    host.hdSerialFlag = true;
    cRYN_GPS gps(host);
    for (int i = 0; i < 200; ++i) gps.OnComm(std::string(1000, 'x'));
    EXPECT_LE(gps.pending().size(), 5000u);
    // This text begins like a real sentence but never ends, so the bound must also hold once a
    // sentence start has been seen.
    for (int i = 0; i < 200; ++i) gps.OnComm("$GPGGA," + std::string(1000, '1'));
    EXPECT_LE(gps.pending().size(), 5000u);
    // This sentence arrives behind the unfinished text and may be lost with it, so only the second
    // one, with time 8, is checked.
    gps.OnComm(sim::nmeaSentence("GPGGA,7,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,").toStdString());
    gps.OnComm(sim::nmeaSentence("GPGGA,8,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,").toStdString());
    EXPECT_EQ(gps.UTC(), "8");
}

}  // namespace

// The binary and reply parsers read from their ports: bursts of random bytes
// through a pseudo-terminal, then a valid frame or reply is taken.
#include "instruments/acton/cryn_acton.h"
#include "instruments/io/event_wait.h"
#include "sim/acton_sim.h"

namespace {

TEST(LineParsersFuzz, PcuFramesAfterRandomBursts) {
    std::mt19937 rng(7);
    testsupport::FakeHost host;
    sim::PtyDevice pcu;
    host.attach(4, pcu);
    cRYN_Depth depth(host);
    // The test does the wiring from port event to parser; without this connection arriving frames
    // would never reach OnComm.
    QObject::connect(&host.comm(3), &io::SerialPort::comm, [&] { depth.OnComm(3, 0); });
    depth.setPCU_Factor(1.0f);
    depth.Init(3, 4, false);
    for (int round = 0; round < 20; ++round) {
        pcu.send(QByteArray::fromStdString(randomBytes(rng, 200, false)));
        // This wait can end at once, because the buffer is also empty before the burst arrives.
        // The pause after it gives the bytes time to come in and be parsed.
        io::waitUntil([&] { return host.comm(3).inBufferCount() == 0; }, 200);
        io::pauseMs(20);
        host.comm(3).clearInput();  // a short tail below the threshold waits for more bytes
        QByteArray frame(20, '\0');
        frame[0] = '\x80';
        // The value starts at 1 and changes each round, so with a factor of 1 the wait below
        // cannot be met by the previous frame's reading.
        frame[1] = static_cast<char>(round + 1);
        frame[18] = '\xFF';
        frame[19] = '\x57';
        pcu.send(frame);
        ASSERT_TRUE(io::waitUntil([&] { return depth.RawDec() == static_cast<float>(round + 1); }, 2000))
            << round;
    }
}

TEST(LineParsersFuzz, MonochromatorRepliesAfterRandomLines) {
    std::mt19937 rng(11);
    testsupport::FakeHost host;
    sim::ActonSim sim;
    host.attach(2, sim);
    cRYN_Acton acton(host);
    acton.setCommandPauseMs(1);
    QObject::connect(&host.comm(5), &io::SerialPort::comm, [&] { acton.OnComm(); });
    int32_t port = 2;
    acton.Init(port);
    ASSERT_TRUE(acton.StatusOK());
    for (int round = 0; round < 20; ++round) {
        // The added newline ends the random line, so the reply to the next query is not glued to
        // it.
        sim.send(QByteArray::fromStdString(randomBytes(rng, 120, round % 2 == 0)) + "\n");
        io::pauseMs(30);
        // Moving the simulator each round, from 400 up to 419, makes a stale reply show as a wrong
        // position.
        sim.position = 400.0 + round;
        EXPECT_FLOAT_EQ(acton.Acton_Query(), static_cast<float>(400.0 + round)) << round;
    }
}

}  // namespace

namespace {

TEST(LineParsersFuzz, Ad4CountsAfterRandomBursts) {
    std::mt19937 rng(5);
    testsupport::FakeHost host;
    sim::PtyDevice ad4;
    host.attach(8, ad4);
    cRYN_Depth depth(host);
    QObject::connect(&host.comm(3), &io::SerialPort::comm, [&] { depth.OnComm(3, 0); });
    depth.setAD4_CountsPerFt(1.0f);
    depth.Init(2, 8, false);
    // The status must turn good on this single byte before any counts are sent.
    ad4.send("4");
    ASSERT_TRUE(io::waitUntil([&] { return depth.StatusOK(); }, 2000));
    for (int round = 1; round <= 20; ++round) {
        // A burst, then the answer to a poll: the last four bytes of an arrival are the count.
        QByteArray burst = QByteArray::fromStdString(randomBytes(rng, 100, false));
        // The low byte comes first: in round 20 the bytes 14 00 00 00 hex read as 20. The explicit
        // length of 4 below keeps the zero bytes, which a plain C string would drop.
        const char count[4] = {static_cast<char>(round), 0, 0, 0};
        ad4.send(burst + QByteArray(count, 4));
        ASSERT_TRUE(io::waitUntil([&] { return depth.RawDec() == static_cast<float>(round); }, 2000))
            << round;
    }
}

}  // namespace
