// The serial line layer over a real QSerialPort on a pseudo-terminal.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "instruments/io/event_wait.h"
#include "instruments/io/serial_port.h"
#include "sim/foreign_lock.h"
#include "sim/pty_device.h"
#include "support/absent_port.h"

namespace {

TEST(SerialPortSettings, AcceptsLineSettingsAndRefusesMalformedOnes) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"115200,n,8,1", true}, {"9600,N,8,1", true},  {"4800,e,7,2", true},  {"19200,o,8,1.5", true},
        {"9600,n,8", false},    {"fast,n,8,1", false}, {"9600,x,8,1", false}, {"9600,n,9,1", false},
        {"9600,n,8,3", false},  {"", false},           {"0,n,8,1", false},    {"9600,n,8,1,1", false},
    };
    for (const Case& c : cases) {
        io::SerialPort port;
        port.setSettings("1200,n,8,1");
        EXPECT_EQ(port.setSettings(c.text), c.ok) << c.text;
        EXPECT_EQ(port.settings(), c.ok ? QString(c.text) : QString("1200,n,8,1")) << c.text;
    }
    io::SerialPort port;
    EXPECT_TRUE(port.setHandshaking(3));
    EXPECT_FALSE(port.setHandshaking(4));
    EXPECT_EQ(port.handshaking(), 3);
    EXPECT_FALSE(port.setCommPort(0));
    EXPECT_EQ(io::SerialPort::defaultDeviceName(1), "/dev/ttyS0");
}

TEST(SerialPortLine, OpenFailureIsReportedAndLeavesThePortClosed) {
    io::SerialPort port;
    port.setDeviceResolver([](int) { return testsupport::absentPort(); });
    EXPECT_FALSE(port.setPortOpen(true));
    EXPECT_FALSE(port.portOpen());
    EXPECT_FALSE(port.output("x"));
}

// Another program holds the device by its lock file, written by the serial port library
// or by a terminal program, however long it has held it (the library alone would take a
// lock older than 30 s as stale and break it).
TEST(SerialPortLine, APortLockedByAnotherProgramNamesTheLockFileAndItsOwner) {
    using Style = sim::ForeignLock::Style;
    const struct {
        const char* what;
        Style style;
        int ageSeconds;
    } cases[] = {{"just locked", Style::Library, 0},
                 {"held for a minute", Style::Library, 60},
                 {"terminal program", Style::Padded, 0},
                 {"terminal program, an hour", Style::Padded, 3600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::PtyDevice dev;
        ASSERT_TRUE(dev.ok());
        sim::ForeignLock lock(dev.slaveName(), c.style);
        if (!lock.ok()) GTEST_SKIP() << "cannot write " << lock.path().toStdString();
        if (c.ageSeconds > 0) {
            ASSERT_TRUE(lock.age(c.ageSeconds));
        }
        const QByteArray held = lock.content();
        io::SerialPort port;
        port.setDeviceResolver([&](int) { return dev.slaveName(); });
        EXPECT_FALSE(port.setPortOpen(true));
        EXPECT_FALSE(port.portOpen());
        const QString user = QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
        EXPECT_EQ(port.lastError(), "The serial port " + dev.slaveName() + " is locked: its lock file " +
                                        lock.path() + " belongs to user \"" + user + "\", process " +
                                        QString::number(lock.pid()) +
                                        ". Close the program that uses the port, or have that user or an "
                                        "administrator delete the lock file.");
        EXPECT_EQ(lock.content(), held) << "the holder's lock is left as it was";
        // Once the holder has ended, its lock is stale and the port opens.
        lock.end();
        EXPECT_TRUE(port.setPortOpen(true)) << port.lastError().toStdString();
        port.setPortOpen(false);
    }
}

// Whether this process still has the controlling end of pseudo-terminal /dev/pts/<index> open.
bool terminalHeldOpen(int index) {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        if (!QFileInfo(fds.filePath(name)).symLinkTarget().endsWith(QLatin1String("ptmx"))) continue;
        int n = -1;
        if (::ioctl(name.toInt(), TIOCGPTN, &n) == 0 && n == index) return true;
    }
    return false;
}

// Tests run in parallel processes: a terminal whose name another process could be given
// while this one's port still holds the name's lock file makes that process fail to lock.
TEST(SerialPortLine, TheTerminalOutlivesThePortsLockOnIt) {
    auto dev = std::make_unique<sim::PtyDevice>();
    ASSERT_TRUE(dev->ok());
    const QString name = dev->slaveName();
    const int index = name.section('/', -1).toInt();
    io::SerialPort port;
    port.setDeviceResolver([&](int) { return name; });
    ASSERT_TRUE(port.setPortOpen(true)) << port.lastError().toStdString();
    dev.reset();  // the rig's device end goes first
    EXPECT_TRUE(terminalHeldOpen(index));
    port.setPortOpen(false);
    sim::PtyDevice next;  // later devices close what is no longer locked
    if (next.slaveName() != name) {
        EXPECT_FALSE(terminalHeldOpen(index));
    }
}

TEST(SerialPortLine, TalksToADeviceOnAPseudoTerminal) {
    sim::PtyDevice dev;
    ASSERT_TRUE(dev.ok());
    io::SerialPort port;
    port.setDeviceResolver([&](int n) { return n == 5 ? dev.slaveName() : testsupport::absentPort(); });
    ASSERT_TRUE(port.setCommPort(5));
    ASSERT_TRUE(port.setSettings("115200,n,8,1"));
    port.setRThreshold(1);
    ASSERT_TRUE(port.setPortOpen(true)) << port.lastError().toStdString();
    EXPECT_FALSE(port.setCommPort(6));  // not while open
    EXPECT_EQ(port.commPort(), 5);

    // Output reaches the device in call order.
    port.output("W1000\r");
    port.output(QByteArray("\x01", 1));
    ASSERT_TRUE(io::waitUntil([&] { return dev.received().size() >= 7; }, 3000));
    EXPECT_EQ(dev.received(), QByteArray("W1000\r\x01", 7));

    // Arrivals raise the receive event; input() hands over everything and empties the buffer.
    int events = 0;
    QObject::connect(&port, &io::SerialPort::comm, [&] { ++events; });
    dev.send("U2800\rU3400\r");
    ASSERT_TRUE(io::waitUntil([&] { return port.inBufferCount() >= 12; }, 3000));
    io::pauseMs(20);
    EXPECT_GE(events, 1);
    EXPECT_EQ(port.commEvent(), io::SerialPort::comEvReceive);
    EXPECT_EQ(port.input(), QByteArray("U2800\rU3400\r"));
    EXPECT_EQ(port.input(), QByteArray());

    // clearInput discards what waits.
    dev.send("junk");
    ASSERT_TRUE(io::waitUntil([&] { return port.inBufferCount() >= 4; }, 3000));
    port.clearInput();
    EXPECT_EQ(port.inBufferCount(), 0);

    // Closing and reopening keeps the number; a settings change on an open line is applied.
    EXPECT_TRUE(port.setPortOpen(false));
    EXPECT_FALSE(port.portOpen());
    EXPECT_TRUE(port.setPortOpen(true));
    EXPECT_TRUE(port.setSettings("9600,n,8,1"));
    EXPECT_TRUE(port.portOpen());
}

TEST(SerialPortLine, ReceiveThresholdHoldsTheEventUntilEnoughBytesWait) {
    sim::PtyDevice dev;
    ASSERT_TRUE(dev.ok());
    io::SerialPort port;
    port.setDeviceResolver([&](int) { return dev.slaveName(); });
    port.setRThreshold(20);
    port.setBinaryInput(true);
    ASSERT_TRUE(port.setPortOpen(true));
    int events = 0;
    QObject::connect(&port, &io::SerialPort::comm, [&] { ++events; });
    dev.send(QByteArray(10, '\x80'));
    io::waitUntil([&] { return port.inBufferCount() >= 10; }, 3000);
    io::pauseMs(30);
    EXPECT_EQ(events, 0);
    dev.send(QByteArray(10, '\x57'));
    ASSERT_TRUE(io::waitUntil([&] { return events > 0; }, 3000));
    EXPECT_EQ(port.input().size(), 20);

    // Threshold 0: no receive events at all.
    port.setRThreshold(0);
    events = 0;
    dev.send("abc");
    io::waitUntil([&] { return port.inBufferCount() >= 3; }, 3000);
    io::pauseMs(30);
    EXPECT_EQ(events, 0);
}

}  // namespace
