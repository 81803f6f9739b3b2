// The remote display against its simulator on a pseudo-terminal, and the exact
// escape strings of each screen.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "instruments/display/cryn_display_j10.h"
#include "instruments/io/event_wait.h"
#include "io_fake_host.h"
#include "sim/display_sim.h"

namespace {

// The ESC byte that opens a display command; the strings below are built on it so each expected
// screen reads as a sequence of commands.
const QByteArray E("\x1B");
// Builds the cursor command: ESC, "I", then row and column each offset by 0x40, which keeps them
// out of the control characters. cur(2, 16), for example, is ESC I B P.
QByteArray cur(int row, int col) {
    return E + "I" + char(0x40 + row) + char(0x40 + col);
}
const QByteArray CLEAR = E + "E";
const QByteArray ALERT = E + "V@" + E + "OB" + E + "VA";  // backlight remembered on

// A display captured in HD-serial mode: every SendRaw piece is kept separately.
struct Capture {
    // The host must be declared before the display that is constructed from it, because members
    // are built in this order and destroyed in reverse.
    testsupport::FakeHost host;
    cRYN_Display_J10 d{host};
    QList<QByteArray> pieces;
    Capture() {
        // Set before Init, so that output arrives through the NewDisplaySend signal and no port is
        // needed.
        host.hdSerialFlag = true;
        // DisplaySend() is read inside the slot, while it still holds the piece just announced;
        // the next piece would replace it.
        QObject::connect(&d, &cRYN_Display_J10::NewDisplaySend,
                         [this] { pieces << QByteArray::fromStdString(d.DisplaySend()); });
        // A fixed clock makes the time field predictable: 13:07 is drawn as "01:07".
        d.setLocalClock([] { return QTime(13, 7); });
        d.Init(6);
        // Without this answer the push screens would send nothing, and the tests that use Capture
        // would see empty output.
        d.OnComm("x");  // the display answered
        pieces.clear();
    }
    // Joins the pieces in the order sent, for checks on the byte stream that should not depend on
    // how it was split.
    QByteArray all() const {
        QByteArray out;
        for (const auto& p : pieces) out += p;
        return out;
    }
};

TEST(Display, InitAndKeysThroughTheSerialPort) {
    testsupport::FakeHost host;
    sim::DisplaySim sim;
    host.attach(6, sim);
    cRYN_Display_J10 d(host);
    QObject::connect(&host.comm(1), &io::SerialPort::comm, [&] { d.OnComm(""); });
    QSignalSpy keys(&d, &cRYN_Display_J10::NewDisplayInput);
    d.Init(6);
    ASSERT_TRUE(d.PortOpen()) << host.comm(1).lastError().toStdString();
    // An open port is not yet a working display: the status turns good when the first byte comes
    // back.
    EXPECT_FALSE(d.StatusOK());
    const QByteArray init =
        E + "N" + E + "T@" + E + "S@" + CLEAR + E + "VA" + E + "i" + "Comm Established" + ALERT;
    // Waits on the length and compares afterwards, so wrong bytes show up as a readable difference
    // and not just as a timeout.
    ASSERT_TRUE(io::waitUntil([&] { return sim.received().size() >= init.size(); }, 3000));
    EXPECT_EQ(sim.received(), init);
    EXPECT_TRUE(d.BacklightOn());

    // Nothing but Init, SendText and contrast is drawn until the display speaks.
    sim.clearReceived();
    d.Push_Ready();
    d.Time_Update();
    // There is no event to wait for when nothing should be sent, so a short pause gives unwanted
    // bytes time to arrive.
    io::pauseMs(30);
    EXPECT_TRUE(sim.received().isEmpty());

    sim.send(QByteArray("abc\xE9", 4));  // only the last byte counts; E9h - 80h = "i"
    ASSERT_TRUE(io::waitUntil([&] { return keys.count() > 0; }, 3000));
    EXPECT_TRUE(d.StatusOK());
    EXPECT_EQ(d.DisplayOutput(), "i");
    // Reading the key consumes it, so a second read gives an empty string.
    EXPECT_EQ(d.DisplayOutput(), "");
    d.OnComm(std::string(1, '\xC0'));  // 192 stays
    EXPECT_EQ(d.DisplayOutput(), "\xC0");

    // Init with the port already open keeps its number; CommPort takes the new one.
    d.Init(9);
    EXPECT_EQ(d.CommPort(), 9);
    EXPECT_EQ(host.comm(1).commPort(), 6);
    EXPECT_TRUE(host.comm(1).portOpen());
}

TEST(Display, InitFailureLeavesTheLinkClosed) {
    testsupport::FakeHost host;
    cRYN_Display_J10 d(host);
    // No simulator is attached to port 4, so opening fails; Init must return normally and leave
    // the state closed.
    d.Init(4);
    EXPECT_FALSE(d.PortOpen());
    EXPECT_FALSE(d.StatusOK());
    EXPECT_FALSE(host.comm(1).portOpen());
}

TEST(Display, ScreensAsExactByteStrings) {
    Capture c;
    c.d.setHoleName("HOLE-1234567890123456789");  // 25 characters: first 20 shown
    c.d.Push_Ready();
    EXPECT_EQ(c.all(),
              CLEAR + cur(0, 0) + "READY - Push DwnArrw" + cur(1, 0) + "HOLE-123456789012345" + ALERT);

    c.pieces.clear();
    // An empty name is still sent as a full row of 20 blanks.
    c.d.setHoleName("");
    c.d.Push_Ready();
    EXPECT_TRUE(c.all().contains(cur(1, 0) + QByteArray(20, ' ')));

    c.pieces.clear();
    c.d.setRate(12.34f);
    c.d.setSignal_Current(56.789f);
    c.d.setDepth(3.456f);
    // The title takes the place of the rate on row 0, and the closing cur(2, 19) parks the cursor
    // after the fields are drawn.
    c.d.Push_Begin();  // resets the maximum, then fields 1..3
    const QByteArray f1 = cur(1, 0) + "SIGNAL    56.79 %";
    EXPECT_EQ(c.all(), CLEAR + cur(0, 0) + "     START PUSH     " + f1 + cur(2, 0) + "DEPTH      3.46" +
                           cur(2, 16) + "ft" + cur(3, 0) + "MAX    0" + " @ 0.0" + cur(3, 15) + "01:07" +
                           cur(2, 19) + ALERT);

    c.pieces.clear();
    // An update overwrites the fields in place, with neither CLEAR nor ALERT. The signal 56.789
    // beats the reset maximum of 0, so the last row shows it rounded to 57, at 3.5.
    c.d.Push_Update();  // maximum moves to 56.789 at 3.456
    EXPECT_EQ(c.all(), cur(0, 0) + "RATE      12.3  " + cur(0, 16) + "in/s" + f1 + cur(2, 0) +
                           "DEPTH      3.46" + cur(2, 16) + "ft" + cur(3, 0) + "MAX   57" + " @ 3.5" +
                           cur(3, 15) + "01:07" + cur(2, 19));
    EXPECT_FLOAT_EQ(c.d.Signal_MaxDepth(), 3.456f);
    c.d.setDepth(9.0f);
    c.d.Push_Update();  // equal signal: the maximum's depth stays
    EXPECT_FLOAT_EQ(c.d.Signal_MaxDepth(), 3.456f);

    c.pieces.clear();
    c.d.Push_Pause();
    // Pause and resume sound the ALERT sequence before clearing, while the other screens here end
    // with it.
    EXPECT_TRUE(c.all().startsWith(ALERT + CLEAR + cur(0, 0) + "    PUSH PAUSED     "));
    c.pieces.clear();
    c.d.Push_PauseEND();
    EXPECT_TRUE(c.all().startsWith(ALERT + CLEAR + cur(0, 0) + "    PUSH RESUME     "));
    c.pieces.clear();
    c.d.setHoleName("H1");
    c.d.Push_End();
    EXPECT_TRUE(c.all().startsWith(CLEAR + cur(0, 0) + "   PUSH COMPLETE    " + cur(1, 0) + "H1" +
                                   QByteArray(18, ' ') + cur(2, 0)));
    EXPECT_TRUE(c.all().endsWith(ALERT));
}

TEST(Display, FieldFormatsAtTheirThresholds) {
    struct Case {
        float rate, signal, depth, max;
        QByteArray rateText, depthText, maxText;
    };
    // The expected texts have fixed widths. A rate of 12345 keeps its last four digits, "2345",
    // and a depth of 1000.0 keeps "000.0". Each signal is below its maximum, so Push_Update does
    // not replace the maximum under test.
    const Case cases[] = {
        {99.95f, 1.0f, 99.995f, 9999.5f, "RATE       100  ", "DEPTH     100.0", "MAX 9999"},
        {12.34f, 1.0f, 12.0f, 9999.4f, "RATE      12.3  ", "DEPTH     12.00", "MAX 9999"},
        {12345.0f, 12.0f, 1000.0f, 12.4f, "RATE      2345  ", "DEPTH     000.0", "MAX   12"},
    };
    for (const Case& k : cases) {
        Capture c;
        // Must come before the setters, because it resets the maximum to 0.
        c.d.Push_Begin();
        c.d.setRate(k.rate);
        c.d.setSignal_Current(k.signal);
        c.d.setDepth(k.depth);
        c.d.setSignal_MaxValue(k.max);
        c.pieces.clear();
        c.d.Push_Update();
        // The list is searched for a whole element, so the field must have been sent as one piece
        // with exactly this text.
        EXPECT_TRUE(c.pieces.contains(k.rateText)) << k.rateText.toStdString();
        EXPECT_TRUE(c.pieces.contains(k.depthText)) << k.depthText.toStdString();
        EXPECT_TRUE(c.pieces.contains(k.maxText)) << k.maxText.toStdString();
    }
    // Signal: 9999.995 or more takes one decimal, cut to 7 characters.
    Capture c;
    c.d.setSignal_Current(9999.995f);
    c.d.Push_Begin();
    EXPECT_TRUE(c.pieces.contains("SIGNAL  10000.0 %"));
    c.pieces.clear();
    c.d.setUnits_Metric(true);
    c.d.setRate(1.0f);
    c.d.Push_Update();
    EXPECT_TRUE(c.pieces.contains("cm/s"));
    // The trailing blank matters: an update does not clear the screen, so it has to cover the "t"
    // of "ft".
    EXPECT_TRUE(c.pieces.contains("m "));
}

TEST(Display, ReferenceScreenContrastClockAndText) {
    Capture c;
    c.d.Show_RE(0, 1234.4f, 56.786f, 2.5f);
    EXPECT_EQ(c.all(), CLEAR + cur(0, 0) + "Acquired RE" + cur(1, 0) + "AREA      1234 pVs" + cur(2, 0) +
                           "SIGNAL   56.79 %" + cur(3, 0) + "RATIO     2.50 F/S" + ALERT);
    c.pieces.clear();
    // The remaining rows keep their places; AREA stays on row 1 even though row 0 is empty.
    c.d.Show_RE(2, 1.0f, 1.0f, 0.0f);  // no title, no ratio row
    EXPECT_EQ(c.all(), CLEAR + cur(1, 0) + "AREA         1 pVs" + cur(2, 0) + "SIGNAL    1.00 %" + ALERT);

    // Levels 0 to 10 are spread over 0 to 63 and rounded: level 2 gives 12.6, sent as 13, and
    // level 5 gives 31.5, sent as 32. Level 15 is limited to 10, which is also the value read back
    // below.
    const std::pair<int, int> levels[] = {{0, 0},  {1, 6},  {2, 13}, {3, 19}, {4, 25},  {5, 32},
                                          {6, 38}, {7, 44}, {8, 50}, {9, 57}, {10, 63}, {15, 63}};
    for (auto [level, sent] : levels) {
        c.pieces.clear();
        c.d.setContrast(static_cast<int16_t>(level));
        EXPECT_EQ(c.all(), E + "L" + char(0x40 + sent)) << level;
    }
    EXPECT_EQ(c.d.contrast(), 10);

    // The clock has 12 hours and no AM or PM mark: hour 0 is shown as 12, hour 13 as 01, and noon
    // stays 12.
    const std::pair<QTime, QByteArray> clocks[] = {
        {QTime(0, 5), "12:05"}, {QTime(13, 7), "01:07"}, {QTime(12, 30), "12:30"}};
    for (const auto& [t, text] : clocks) {
        // The init capture copies the time into the lambda; before C++20 a structured binding
        // cannot be captured by its plain name.
        c.d.setLocalClock([t = t] { return t; });
        c.pieces.clear();
        c.d.Time_Update();
        EXPECT_EQ(c.all(), cur(3, 15) + text + cur(2, 19));
    }
    c.pieces.clear();
    c.d.SendText("**", 2, 9, true);
    EXPECT_EQ(c.all(), CLEAR + cur(2, 9) + "**");
}

}  // namespace
