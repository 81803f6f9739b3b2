/*
 * Plays the board over four local TCP servers that share one slot per port for the current client.
 * Text from the command port is cut at CR, logged, answered and then acted on: it starts or stops
 * the timer, or changes the record layout. Each timer tick makes one record, which goes to the
 * data client or into the held bytes. Connections, incoming data and records all raise one
 * activity count, which settle() watches to tell when traffic has ended.
 */
#include "sim/hd_sim.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace sim {

HdSim::HdSim(QObject* parent) : QObject(parent) {
    for (int i = 0; i < 4; ++i) {
        connect(&servers_[static_cast<std::size_t>(i)], &QTcpServer::newConnection, this,
                [this, i] { onConnection(i); });
        servers_[static_cast<std::size_t>(i)].listen(QHostAddress::LocalHost, 0);
    }
    connect(&streamTimer_, &QTimer::timeout, this, [this] {
        // Without a data client the tick uses up no record number, so the numbering has no gap
        // when one connects later.
        if ((!recordAt && !recordValues) || !clients_[0]) return;
        const int n = recordsSent_++;
        // recordValues wins over recordAt, and its record is encoded in the layout in force at
        // this tick.
        const QByteArray record = recordValues ? encodeRecord(dataStream_, stat_ >= 1, recordValues(n)) : recordAt(n);
        if (hold_) {
            held_ += record;
            ++heldCount_;
        } else {
            send(0, record);
        }
        ++activity_;
    });
}

HdSim::~HdSim() {
    streamTimer_.stop();
    for (QTcpSocket*& c : clients_) {
        if (!c) continue;
        // Deleting a connected socket emits disconnected; the handler must not run then, as it
        // would touch the slot and the socket being deleted.
        c->disconnect(this);
        delete c;
        c = nullptr;
    }
}

void HdSim::holdRecords(bool hold) {
    hold_ = hold;
    if (hold) return;
    // Held records go out in one write. With no data client they are dropped, as the buffer is
    // cleared either way.
    send(0, held_);
    held_.clear();
    heldCount_ = 0;
}

void HdSim::closePort(int index) {
    servers_[static_cast<std::size_t>(index)].close();
}

void HdSim::onConnection(int index) {
    auto& server = servers_[static_cast<std::size_t>(index)];
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        ++connections_[static_cast<std::size_t>(index)];
        ++activity_;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QTcpSocket*& slot = clients_[static_cast<std::size_t>(index)];
        // A newer client takes over the port; the old socket's signals are cut first so that its
        // late events cannot act on the new one.
        if (slot) {
            slot->disconnect(this);
            slot->deleteLater();
        }
        slot = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, index] { onData(index); });
        if (index == 0 && !strayOnConnect.isEmpty()) send(0, strayOnConnect);
        connect(socket, &QTcpSocket::disconnected, this, [this, index, socket] {
            socket->disconnect(this);
            ++activity_;
            if (clients_[static_cast<std::size_t>(index)] == socket)
                clients_[static_cast<std::size_t>(index)] = nullptr;
            socket->deleteLater();
        });
    }
}

void HdSim::onData(int index) {
    QTcpSocket* socket = clients_[static_cast<std::size_t>(index)];
    if (!socket) return;
    const QByteArray bytes = socket->readAll();
    ++activity_;
    if (index == 1) {
        displayBytes_.append(bytes);
        return;
    }
    // Bytes on the data and GPS ports are read and counted as activity, but otherwise ignored.
    if (index != 3) return;
    commandBuffer_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::size_t cr;
    // A command may come in pieces or several at once; text after the last CR waits for more.
    while ((cr = commandBuffer_.find('\r')) != std::string::npos) {
        const std::string command = commandBuffer_.substr(0, cr);
        commandBuffer_.erase(0, cr + 1);
        commands_.push_back(command);
        if (replyToCommands) send(3, QByteArray::fromStdString(command + "\rOK\r"));
        if (command == "Go" && !streamOnGo.isEmpty()) send(0, streamOnGo);
        // A second "Go" restarts the interval, but record numbers run on, since recordsSent_ is
        // not set back.
        if (command == "Go" && (recordAt || recordValues) && streamIntervalMs > 0)
            streamTimer_.start(streamIntervalMs);
        // The board's layout: from the next record on.
        const bool setDs = command.rfind("SetDS ", 0) == 0, setStat = command.rfind("Stat ", 0) == 0;
        if (setDs || setStat) {
            bool number = false;
            // A text that is no number leaves the layout as it was. The data-stream word keeps its
            // low 12 bits, so "SetDS 4097" sets 1.
            const int value = QByteArray::fromStdString(command.substr(setDs ? 6 : 5)).trimmed().toInt(&number);
            if (number) {
                if (setDs) dataStream_ = value & 0xFFF;
                if (setStat) stat_ = value;
                // recordsSent_ includes held records, so the entry gives the index of the first
                // record made in the new layout.
                layoutChanges_.push_back({recordsSent_, dataStream_, stat_});
            }
        }
        if (command == "Stop") streamTimer_.stop();
    }
}

void HdSim::send(int index, const QByteArray& bytes) {
    QTcpSocket* socket = clients_[static_cast<std::size_t>(index)];
    if (!socket) return;
    socket->write(bytes);
    socket->flush();
}

void HdSim::settle() {
    int quiet = 0;
    // Ends after three 20 ms rounds in a row without activity, or after 100 rounds, about 2 s, if
    // a stream keeps going.
    for (int i = 0; i < 100 && quiet < 3; ++i) {
        const int before = activity_;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        quiet = activity_ == before ? quiet + 1 : 0;
    }
}

// Low 16-bit word first, each word high byte first: 0x12345678 goes out as 56 78 12 34.
void HdSim::putY4L(QByteArray& out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    out.append(static_cast<char>((u >> 8) & 0xFF));
    out.append(static_cast<char>(u & 0xFF));
    out.append(static_cast<char>((u >> 24) & 0xFF));
    out.append(static_cast<char>((u >> 16) & 0xFF));
}

QByteArray HdSim::encodeRecord(std::int32_t dataStream, bool statMode, const Record& r) {
    QByteArray out;
    // Word 1439 has bits 0 to 4, 7, 8 and 10 set: 4 + 4 x 4 + 2 + 2 x 2 = 26 bytes, or 42 in stat
    // mode, where each integrator takes 8.
    for (int bit = 0; bit < 12; ++bit) {
        if ((dataStream & (1 << bit)) == 0) continue;
        if (bit == 0) {
            putY4L(out, r.time);
        } else if (bit <= 4) {
            putY4L(out, r.integrator[static_cast<std::size_t>(bit - 1)]);
            if (statMode) putY4L(out, r.second[static_cast<std::size_t>(bit - 1)]);
        } else if (bit <= 6) {
            putY4L(out, r.quad[static_cast<std::size_t>(bit - 5)]);
        } else if (bit == 7) {
            putY2L(out, r.counter);
        } else {
            putY2L(out, r.analog[static_cast<std::size_t>(bit - 8)]);
        }
    }
    return out;
}

// High byte first: -2 goes out as FF FE.
void HdSim::putY2L(QByteArray& out, std::int16_t value) {
    const auto u = static_cast<std::uint16_t>(value);
    out.append(static_cast<char>(u >> 8));
    out.append(static_cast<char>(u & 0xFF));
}

}  // namespace sim
