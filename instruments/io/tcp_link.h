#pragma once
// One TCP client connection as the device drivers use it: remote host and port
// set while closed, a connect that returns at once, a state code to poll, sends
// made only while connected, and a data-arrival event with the byte count, after
// which getData() hands over every byte received since the last read.
// Backed by QTcpSocket.
//
// Usage by a driver:
//   link.setRemoteHost("192.168.250.253");   // a setting; tests use 127.0.0.1
//   link.setRemotePort(5002);
//   link.connectToRemote();                  // returns at once
//   io::waitUntil([&]{ return link.state() == io::TcpLink::sckConnected; }, 3000);
//   link.sendData("...");                    // false (nothing sent) unless connected
//   connect(&link, &TcpLink::dataArrival, ...);  // then link.getData()
//   link.close();                            // back to sckClosed
//
// An arrival may hold part of a message or several messages; the caller frames them.

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

namespace io {

class TcpLink : public QObject {
    Q_OBJECT
  public:
    // State codes.
    static constexpr int sckClosed = 0;
    static constexpr int sckOpen = 1;
    static constexpr int sckResolvingHost = 4;
    static constexpr int sckConnecting = 6;
    static constexpr int sckConnected = 7;
    static constexpr int sckClosing = 8;  // the peer closed the connection
    static constexpr int sckError = 9;

    explicit TcpLink(QObject* parent = nullptr);
    ~TcpLink() override;
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    // Refused (false) unless the link is closed.
    QString remoteHost() const { return host_; }
    bool setRemoteHost(const QString& host);
    int remotePort() const { return port_; }
    bool setRemotePort(int port);

    // Starts connecting and returns at once; poll state().
    void connectToRemote();
    int state() const;
    // Back to sckClosed, dropping unread data.
    void close();

    // Sent in call order; false (nothing sent) unless connected.
    bool sendData(const QByteArray& bytes);
    // Every byte received since the last read.
    QByteArray getData();
    qint64 bytesWaiting() const { return pending_.size(); }

    QString lastError() const { return lastError_; }

  signals:
    // Raised once per arrival with the number of bytes of that arrival.
    void dataArrival(qint64 bytes);
    // The state code changed (connected, peer closed, error).
    void stateChanged(int state);

  private:
    void onReadyRead();

    QTcpSocket* socket_;
    QByteArray pending_;
    QString host_;
    QString lastError_;
    int port_ = 0;
    bool peerClosed_ = false;
    bool failed_ = false;
};

}  // namespace io
