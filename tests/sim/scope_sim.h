#pragma once
// Oscilloscope simulator: answers the driver's command set over a raw TCP
// socket on 127.0.0.1 (ephemeral port). Each message ends with a line feed;
// a trailing zero byte (the driver's command terminator) is kept in messages()
// and stripped in commands().

#include <QObject>
#include <QTcpServer>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QTcpSocket;

namespace sim {

class ScopeSim : public QObject {
    Q_OBJECT
  public:
    enum class CurveMode { Normal, Drop, Garbage, Truncated, Custom };

    explicit ScopeSim(QObject* parent = nullptr);
    ~ScopeSim() override;

    quint16 port() const { return server_.serverPort(); }
    // "TCPIP::127.0.0.1::<port>::SOCKET"
    std::string resource() const;

    // Every message received, as sent (zero byte included), and the same without it.
    const std::vector<std::string>& messages() const { return messages_; }
    std::vector<std::string> commands() const;
    void clearLog() { messages_.clear(); }
    // Runs the event loop until messages stop arriving (writes that expect no reply).
    void settle();

    // Replies and state.
    std::string identity = "TEKTRONIX,TDS 3032,0,CF:91.1CT FV:v3.12 TDS3GM:v1.00";
    std::string etherNameReply = "\"LIFUNIT42\"\n";
    bool answerEtherName = true;
    std::int32_t dataStart = 1;
    std::int32_t dataStop = 400;
    std::string xIncrement = "4.0E-10";
    std::string horizontalDelay = "6.0E-7";
    std::string ch2Scale = "5.0E-2";
    std::string ch2Position = "-3.5";
    std::string yZero = "0.0E0";
    std::string yOff = "0.0E0";
    std::string yMult = "7.8125E-6";
    std::string triggerLevel = "1.2E-1";
    std::int32_t acquisitions = 0;
    // The "*ESR?" after "*OPC" that reports completion (1 = the first); 0 = never.
    int completeAfterPolls = 1;
    CurveMode curveMode = CurveMode::Normal;
    // The reply to "CURVE?" in CurveMode::Custom.
    std::string customCurveReply;
    // Replies go out this many ms after their query.
    int replyDelayMs = 0;
    // Raw 16-bit points of the curve block (the record of "CURVE?").
    std::vector<std::int16_t> curve;
    // "CURVE?" replies of the live channel left before they turn to garbage (-1: never).
    int goodCurves = -1;
    // The level ":TRIG:A:SETL" sets (the reply of later ":TRIG:A:LEV?"); empty keeps triggerLevel.
    std::string setLevelResult;

    // A reference-emitter response in place of `curve`: four pulses (scatter and three
    // fluorescence pulses) whose rising front lies at reFrontTime seconds after the trigger,
    // so the sample it falls on follows the horizontal delay and the sample interval.
    bool reModel = false;
    double reFrontTime = 0.0;
    double reAmplitude = 8000.0;  // counts of the first pulse's peak region
    std::vector<double> rePulseOffsets{0.0, 50.0, 100.0, 150.0};  // samples after the front
    std::vector<double> rePulseShares{1.0, 0.5, 0.35, 0.2};
    // Places the RE front at a sample for the current delay and sample interval.
    void placeReFront(double sample);
    // Sample of the RE front for the current delay and sample interval.
    double reFrontSample() const;
    // The live curve as the instrument would deliver it now.
    std::vector<std::int16_t> liveCurve() const;

    // Reference memories written by ":SAV:WAVE <source>,REFn" (and set by tests), and the
    // source of the next curve transfer (":DATA:SOU"). A memory never written answers an
    // empty block.
    std::map<std::string, std::vector<std::int16_t>> memories;
    std::string dataSource = "CH2";

    // A train of fluorescence pulses on a flat baseline, 400 points.
    static std::vector<std::int16_t> syntheticPulseTrain();
    // The IEEE 488.2 definite-length block of the points (high byte first), with its line feed.
    static std::string curveBlock(const std::vector<std::int16_t>& points);

    int connections() const { return connections_; }

  private:
    void onConnection();
    void onData(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const std::string& message);

    QTcpServer server_;
    std::map<QTcpSocket*, std::string> buffers_;
    std::vector<std::string> messages_;
    bool opcPending_ = false;
    int pollsSinceOpc_ = 0;
    int esr_ = 0;
    int connections_ = 0;
};

}  // namespace sim
