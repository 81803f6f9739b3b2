// The TCP client layer against a listener on 127.0.0.1.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "instruments/io/event_wait.h"
#include "instruments/io/tcp_link.h"
#include "instruments/io/visa_session.h"
#include "support/other_hosts.h"

namespace {

TEST(TcpLink, ConnectsSendsReceivesAndCloses) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    io::TcpLink link;
    EXPECT_FALSE(link.sendData("x"));  // not connected: not sent
    ASSERT_TRUE(link.setRemoteHost("127.0.0.1"));
    ASSERT_TRUE(link.setRemotePort(server.serverPort()));
    link.connectToRemote();
    EXPECT_NE(link.state(), io::TcpLink::sckConnected);  // returns at once
    EXPECT_FALSE(link.setRemotePort(1));                 // only while closed
    ASSERT_TRUE(io::waitUntil([&] { return link.state() == io::TcpLink::sckConnected; }, 3000));
    ASSERT_TRUE(io::waitUntil([&] { return server.hasPendingConnections(); }, 3000));
    QTcpSocket* peer = server.nextPendingConnection();

    ASSERT_TRUE(link.sendData("ABC"));
    ASSERT_TRUE(link.sendData("DEF\n"));
    QByteArray got;
    ASSERT_TRUE(io::waitUntil(
        [&] {
            got += peer->readAll();
            return got.size() >= 7;
        },
        3000));
    EXPECT_EQ(got, "ABCDEF\n");

    qint64 arrived = 0;
    QObject::connect(&link, &io::TcpLink::dataArrival, [&](qint64 n) { arrived += n; });
    peer->write(QByteArray("\x00\x01\x02reply", 8));
    peer->flush();
    ASSERT_TRUE(io::waitUntil([&] { return arrived >= 8; }, 3000));
    EXPECT_EQ(link.getData(), QByteArray("\x00\x01\x02reply", 8));
    EXPECT_EQ(link.getData(), QByteArray());

    // The peer hangs up: no longer connected, sends are refused, close returns to 0.
    peer->disconnectFromHost();
    ASSERT_TRUE(io::waitUntil([&] { return link.state() != io::TcpLink::sckConnected; }, 3000));
    EXPECT_EQ(link.state(), io::TcpLink::sckClosing);
    EXPECT_FALSE(link.sendData("late"));
    link.close();
    EXPECT_EQ(link.state(), io::TcpLink::sckClosed);
}

TEST(TcpLink, RefusedConnectionNeverReachesConnected) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    server.close();  // nothing listens there now
    io::TcpLink link;
    link.setRemoteHost("127.0.0.1");
    link.setRemotePort(port);
    link.connectToRemote();
    io::waitUntil([&] { return link.state() == io::TcpLink::sckError; }, 3000);
    EXPECT_EQ(link.state(), io::TcpLink::sckError);
    link.close();
    EXPECT_EQ(link.state(), io::TcpLink::sckClosed);
}

// The test programs may reach the loopback host only: an instrument default left in a setting
// fails as an unreachable host, with nothing sent. The program's own gate stops it: the test
// program's net under it (support/other_hosts.h) never sees an attempt.
TEST(LoopbackOnly, OtherHostsFailWithoutAConnection) {
    ASSERT_NE(std::getenv("RYN_LOOPBACK_ONLY"), nullptr);
    testsupport::forgetOtherHostAttempts();
    io::TcpLink link;
    ASSERT_TRUE(link.setRemoteHost("192.168.250.253"));
    ASSERT_TRUE(link.setRemotePort(5025));
    testing::internal::CaptureStderr();
    link.connectToRemote();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(link.state(), io::TcpLink::sckConnecting);  // no attempt in flight
    EXPECT_EQ(link.state(), io::TcpLink::sckError);
    EXPECT_FALSE(link.lastError().isEmpty());
    EXPECT_NE(told.find("RYN: connection to 192.168.250.253 refused"), std::string::npos) << told;
    EXPECT_EQ(testsupport::otherHostAttempts(), 0) << testsupport::lastOtherHost();
    link.close();

    // A raw socket and a VXI-11 instrument (the oscilloscope's default form) alike: the gate
    // refuses them before any transport starts.
    for (const char* resource : {"TCPIP::192.168.250.251::4000::SOCKET", "TCPIP::192.168.250.252::INSTR",
                                 "TCPIP::192.168.250.252::gpib0,2::INSTR"}) {
        instruments::io::VisaSession session;
        testing::internal::CaptureStderr();
        EXPECT_EQ(session.open(resource), instruments::io::visa::kErrorResourceNotFound) << resource;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("RYN: connection to 192.168.250.25"), std::string::npos)
            << resource << ": " << said;
        EXPECT_EQ(testsupport::otherHostAttempts(), 0) << resource << ": " << testsupport::lastOtherHost();
    }
}

}  // namespace
