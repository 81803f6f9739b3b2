/*
 * Wraps a QTcpSocket as a client link whose condition is read as one numeric code. Socket signals
 * set two flags, peerClosed_ and failed_, and state() combines them with the socket's own state,
 * so a connection that ended differs from a link that is simply closed. Arriving bytes move into
 * pending_ until getData() takes them. After a failure or a close by the peer, close() must run
 * before the host or port can be changed.
 */
#include "instruments/io/tcp_link.h"

#include <QTcpSocket>

#include "core/network_guard.h"

namespace io {

TcpLink::TcpLink(QObject* parent) : QObject(parent), socket_(new QTcpSocket(this)) {
    connect(socket_, &QTcpSocket::readyRead, this, &TcpLink::onReadyRead);
    connect(socket_, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::UnconnectedState && !failed_) peerClosed_ = true;
        emit stateChanged(state());
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        lastError_ = socket_->errorString();
        if (e == QAbstractSocket::RemoteHostClosedError) {
            peerClosed_ = true;
        } else {
            failed_ = true;
        }
        emit stateChanged(state());
    });
}

TcpLink::~TcpLink() {
    socket_->abort();
}

bool TcpLink::setRemoteHost(const QString& host) {
    if (state() != sckClosed) return false;
    host_ = host;
    return true;
}

bool TcpLink::setRemotePort(int port) {
    if (state() != sckClosed || port < 0 || port > 65535) return false;
    port_ = port;
    return true;
}

void TcpLink::connectToRemote() {
    // abort() changes the state synchronously, and the stateChanged handler then sets peerClosed_;
    // the flags must therefore be cleared after it, not before.
    if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
    failed_ = false;
    peerClosed_ = false;
    pending_.clear();
    if (!core::outboundAllowed(host_.toStdString())) {
        // Fails as an unreachable host does: later, from the event loop.
        failed_ = true;
        lastError_ = QStringLiteral("Connection refused: only the loopback host may be reached");
        QMetaObject::invokeMethod(this, [this] { emit stateChanged(state()); }, Qt::QueuedConnection);
        return;
    }
    // The cast loses nothing, because setRemotePort() keeps port_ within 0..65535.
    socket_->connectToHost(host_, static_cast<quint16>(port_));
}

int TcpLink::state() const {
    switch (socket_->state()) {
        case QAbstractSocket::HostLookupState:
            return sckResolvingHost;
        case QAbstractSocket::ConnectingState:
            return sckConnecting;
        case QAbstractSocket::ConnectedState:
            return sckConnected;
        case QAbstractSocket::ClosingState:
            return sckClosing;
        case QAbstractSocket::BoundState:
        case QAbstractSocket::ListeningState:
            return sckOpen;
        case QAbstractSocket::UnconnectedState:
        default:
            // failed_ is tested first: an error also ends in UnconnectedState, so both flags can
            // be set at once.
            if (failed_) return sckError;
            if (peerClosed_) return sckClosing;
            return sckClosed;
    }
}

void TcpLink::close() {
    socket_->abort();
    failed_ = false;
    peerClosed_ = false;
    pending_.clear();
}

bool TcpLink::sendData(const QByteArray& bytes) {
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        lastError_ = QStringLiteral("Not connected");
        return false;
    }
    if (socket_->write(bytes) != bytes.size()) {
        lastError_ = socket_->errorString();
        return false;
    }
    socket_->flush();
    return true;
}

QByteArray TcpLink::getData() {
    // Bytes still in the socket are taken too. If a readyRead is handled afterwards, onReadyRead()
    // finds nothing and raises no event.
    if (socket_->bytesAvailable() > 0) pending_.append(socket_->readAll());
    QByteArray out;
    out.swap(pending_);
    return out;
}

void TcpLink::onReadyRead() {
    const QByteArray arrived = socket_->readAll();
    if (arrived.isEmpty()) return;
    pending_.append(arrived);
    emit dataArrival(arrived.size());
}

}  // namespace io
