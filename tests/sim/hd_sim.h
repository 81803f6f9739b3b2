#pragma once
// HD board simulator: four TCP servers on 127.0.0.1 (ephemeral ports) in the
// board's order: data stream, remote-display line, GPS line, commands.
// Commands end with a carriage return and are answered with the command text,
// CR, "OK", CR. On "Go" the data stream sends streamOnGo (when set) and, with
// a record maker and an interval, one record per interval until "Stop". As a
// board does, it keeps the data-stream word and stat value last set ("SetDS n",
// "Stat n"); with recordValues set, each streamed record is sent in that layout.

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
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
    // Bytes a link between board and program still holds of an earlier connection: sent to each new
    // data connection as it is made, before anything the board sends on it.
    QByteArray strayOnConnect;
    // A link that stalls: while held, the streamed records are kept on the way (made at the board's
    // pace, none lost); release sends all of them at once and the stream goes on as before.
    void holdRecords(bool hold);
    int recordsHeld() const { return heldCount_; }
    // Continuous stream after "Go": recordAt(n) is the n-th record (n from 0), sent every
    // streamIntervalMs until "Stop". Records sent so far: recordsSent().
    std::function<QByteArray(int n)> recordAt;
    int streamIntervalMs = 0;
    int recordsSent() const { return recordsSent_; }
    bool streaming() const { return streamTimer_.isActive(); }

    // Field values of one record, raw as the board sends them.
    struct Record {
        std::int32_t time = 0;                    // bit 0
        std::array<std::int32_t, 4> integrator{};  // bits 1..4 (value x 10000)
        std::array<std::int32_t, 4> second{};      // their second words in stat mode
        std::array<std::int32_t, 2> quad{};        // bits 5, 6
        std::int16_t counter = 0;                  // bit 7
        std::array<std::int16_t, 4> analog{};      // bits 8..11 (raw of 4096)
    };
    // The bytes of a record for a data-stream word and stat mode, fields in bit order.
    static QByteArray encodeRecord(std::int32_t dataStream, bool statMode, const Record& r);

    // The layout the board sends in: the word and stat value last set (1439 and 6 at power-on).
    std::int32_t dataStream() const { return dataStream_; }
    int stat() const { return stat_; }
    // Continuous stream after "Go" in the layout last set: the values of the n-th record (n from 0).
    // Takes the place of recordAt.
    std::function<Record(int n)> recordValues;
    // Each change of the layout: the number of records sent before it, the word and stat value after it.
    struct LayoutChange {
        int recordsBefore;
        std::int32_t dataStream;
        int stat;
    };
    const std::vector<LayoutChange>& layoutChanges() const { return layoutChanges_; }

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
    QTimer streamTimer_;
    int recordsSent_ = 0;
    std::int32_t dataStream_ = 1439;
    int stat_ = 6;
    std::vector<LayoutChange> layoutChanges_;
    bool hold_ = false;
    QByteArray held_;
    int heldCount_ = 0;
};

}  // namespace sim
