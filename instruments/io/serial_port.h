#pragma once
// One serial line as the device drivers use it: a numbered port with a settings
// text ("115200,n,8,1"), a handshaking code, an open state, a receive threshold
// and an input buffer that is read whole. Backed by QSerialPort.
//
// Usage by a driver:
//   port.setCommPort(5);                 // only while closed
//   port.setSettings("115200,n,8,1");    // false for a text the line refuses
//   port.setHandshaking(0);              // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
//   port.setRThreshold(1);               // comm() after every arrival of >= 1 byte
//   if (!port.setPortOpen(true)) ...     // false when the line cannot be opened
//   port.output("W1000\r");
//   connect(&port, &SerialPort::comm, ...);  // then commEvent() == SerialPort::comEvReceive
//   QByteArray text = port.input();      // everything waiting, removed from the buffer
//
// Port numbers map to device files through a resolver; the default maps 1 to
// "/dev/ttyS0", 2 to "/dev/ttyS1" and so on. Tests and the program's settings
// give their own map (pseudo-terminals, USB adapters).

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QSerialPort;

namespace io {

class SerialPort : public QObject {
    Q_OBJECT
  public:
    // Event codes of commEvent().
    static constexpr int comEvSend = 1;
    static constexpr int comEvReceive = 2;

    using DeviceResolver = std::function<QString(int portNumber)>;

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    static QString defaultDeviceName(int portNumber);

    // Port number; refused (false) while the port is open or below 1.
    int commPort() const { return commPort_; }
    bool setCommPort(int portNumber);

    // "speed,parity,data bits,stop bits", parity n/e/o/m/s, data bits 5..8, stop bits 1, 1.5 or 2.
    // Refused (false, nothing changed) when malformed; applied at once to an open line.
    QString settings() const { return settings_; }
    bool setSettings(const QString& text);

    // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 RTS/CTS and XON/XOFF (hardware flow control is used).
    int handshaking() const { return handshaking_; }
    bool setHandshaking(int code);

    // Opening fails (false) when the device cannot be opened; closing always succeeds.
    bool portOpen() const;
    bool setPortOpen(bool open);

    // Waiting bytes that raise a receive event; 0 = no receive events.
    int rThreshold() const { return rThreshold_; }
    void setRThreshold(int count) { rThreshold_ = count < 0 ? 0 : count; }

    // Input mode: text or binary. Both hand over the bytes unchanged; kept for the callers.
    bool binaryInput() const { return binaryInput_; }
    void setBinaryInput(bool binary) { binaryInput_ = binary; }

    // Everything waiting, removed from the buffer.
    QByteArray input();
    int inBufferCount();
    void clearInput();
    void clearOutput();

    // Written in one piece, in call order. False when the port is closed.
    bool output(const QByteArray& bytes);

    // Code of the last event (comEvReceive after an arrival), 0 before any.
    int commEvent() const { return commEvent_; }

    // Device file used for the port number.
    void setDeviceResolver(DeviceResolver resolver);
    QString deviceName() const;

    // Text of the last refused operation, for diagnostics.
    QString lastError() const { return lastError_; }

  signals:
    // The receive event: raised when at least rThreshold() bytes are waiting.
    void comm();
    // An open refused because another program holds the device by its lock file (a lock of this
    // program's own is not told): the text names the device, the lock file and its owner, for the
    // operator (also lastError()).
    void refusedByLock(const QString& message);

  private:
    void onReadyRead();
    void pullFromLine();
    bool applySettings();

    QSerialPort* line_;
    DeviceResolver resolver_;
    QByteArray inbuf_;
    QString settings_ = QStringLiteral("9600,n,8,1");
    QString lastError_;
    int commPort_ = 1;
    int handshaking_ = 0;
    int rThreshold_ = 0;
    int commEvent_ = 0;
    bool binaryInput_ = false;
    bool inEvent_ = false;
    bool recheckQueued_ = false;
};

}  // namespace io
