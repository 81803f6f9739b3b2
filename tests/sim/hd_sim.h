#pragma once
// HD board simulator: four TCP servers on 127.0.0.1 (ephemeral ports) in the
// board's order: data stream, remote-display line, GPS line, commands.
// Commands end with a carriage return and are answered with the command text,
// CR, "OK", CR. On "Go" the data stream sends streamOnGo (when set).

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QTcpSocket;

namespace sim {

class HdSim : public QObject {
    Q_OBJECT
  public:
    explicit HdSim(QObject* parent = nullptr);
    ~HdSim() override;

    quint16 port(int index) const { return servers_[static_cast<std::size_t>(index)].serverPort(); }
    // Stops listening on one port (connections to it are refused).
    void closePort(int index);

    // Commands received on the command port (without their carriage return).
    const std::vector<std::string>& commands() const { return commands_; }
    void clearCommands() { commands_.clear(); }
    // Bytes received on the display line.
    const QByteArray& displayBytes() const { return displayBytes_; }
    int connections(int index) const { return connections_[static_cast<std::size_t>(index)]; }
    bool connected(int index) const { return clients_[static_cast<std::size_t>(index)] != nullptr; }

    // Sends bytes to the client of one port (data 0, display 1, GPS 2, commands 3).
    void send(int index, const QByteArray& bytes);

    bool replyToCommands = true;
    QByteArray streamOnGo;

    // Runs the event loop until nothing more arrives.
    void settle();

    // Byte orders of the record stream.
    static void putY4L(QByteArray& out, std::int32_t value);
    static void putY2L(QByteArray& out, std::int16_t value);

  private:
    void onConnection(int index);
    void onData(int index);

    std::array<QTcpServer, 4> servers_;
    std::array<QTcpSocket*, 4> clients_{};
    std::array<int, 4> connections_{};
    std::string commandBuffer_;
    std::vector<std::string> commands_;
    QByteArray displayBytes_;
    int activity_ = 0;
};

}  // namespace sim
