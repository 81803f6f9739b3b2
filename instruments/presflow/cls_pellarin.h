#pragma once
// The pressure and flow module: an 8-channel analog unit on the host's serial
// port 4 speaking the depth board's text protocol with channel codes "U8".."UF".
// Configured for channels 2, 4 and 5; keeps the last voltage of every channel.
// Scaling to pressure and flow is done by the readers.

#include <QObject>
#include <array>
#include <cstdint>
#include <string>

namespace io {
class DeviceHost;
class SerialPort;
}  // namespace io

class clsPellarin : public QObject {
    Q_OBJECT
  public:
    explicit clsPellarin(io::DeviceHost& host, QObject* parent = nullptr);

    bool PortOpen() const { return PortOpen_; }
    void setPortOpen(bool v);
    int32_t Int_UpdateTimeMS() const { return Int_UpdateTimeMS_; }
    void setInt_UpdateTimeMS(int32_t v) { Int_UpdateTimeMS_ = v; }
    int32_t CommPort() const { return CommPort_; }
    bool StatusOK() const { return StatusOK_; }
    // Last voltage of channel 0..7 (0 outside that range).
    float Int_AValue(int16_t channel) const;

    void Init8Chan(int32_t port);
    void Int_StreamHalt();
    void Int_StreamStart();
    void OnComm_Int(const std::string& text);
    void Int_CounterClear();

    // Pause after each command (100 ms on the rig).
    void setCommandPauseMs(int ms) { commandPauseMs_ = ms; }

    // Channel of a reply code character ('8', 'C', '9', ...), or -1.
    static int channelOfCode(char code);

  private:
    io::SerialPort& port();
    void SendCmd(const std::string& text);
    void ConfigRegisters();
    void ConfigChannels8();
    void SendZ();

    io::DeviceHost& host_;
    bool bound_ = false;
    bool PortOpen_ = false;
    int32_t Int_UpdateTimeMS_ = 0;
    int32_t CommPort_ = 0;
    bool StatusOK_ = false;
    std::array<float, 8> Int_AValue_{};
    std::array<bool, 8> Chan_Enable_{};
    std::string rxBuffer_;
    int commandPauseMs_ = 100;
};
