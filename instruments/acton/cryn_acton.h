#pragma once
// The monochromator on the host's serial port 5: moves to a wavelength, steps,
// and reports its position. Commands end with CR; a reply line ends with LF,
// echoes the command and carries "ok" when the command completed.
// Waits keep the event loop running: a move waits up to 10 s for its reply,
// a query up to 5 s, each counted in changes of the clock's whole second.

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

namespace io {
class DeviceHost;
class SerialPort;
}  // namespace io

class cRYN_Acton : public QObject {
    Q_OBJECT
  public:
    explicit cRYN_Acton(io::DeviceHost& host, QObject* parent = nullptr);

    int32_t CommPort() const { return CommPort_; }
    bool PortOpen() const { return PortOpen_; }
    void setPortOpen(bool v);
    bool StatusOK() const { return StatusOK_; }
    float Wavelength() const { return Wavelength_; }

    void Init(int32_t& port);
    void OnComm();
    // nm is clamped in place to 0..1400; result 1 reply received, 2 time-out.
    void Acton_Goto(float& nm, int16_t& result);
    void Acton_Step(float& step, int16_t& result);
    // The wavelength in nm, or -1 when no reply came.
    float Acton_Query();

    // Whole seconds of a clock (the wall clock by default); replaceable by tests.
    void setSecondsClock(std::function<int64_t()> clock) { seconds_ = std::move(clock); }
    void setCommandPauseMs(int ms) { commandPauseMs_ = ms; }

  private:
    io::SerialPort& port();
    void ClearInBuffer();
    void ClearOutBuffer();
    void Send(const std::string& command);
    int16_t WaitReply(int seconds);

    io::DeviceHost& host_;
    int32_t CommPort_ = 0;
    bool PortOpen_ = false;
    bool StatusOK_ = false;
    float Wavelength_ = 0;
    bool replyFlag_ = false;
    bool sent_ = false;  // the last command reached the line
    std::string rxBuffer_;
    std::function<int64_t()> seconds_;
    int commandPauseMs_ = 100;
};
