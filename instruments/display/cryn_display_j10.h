#pragma once
// The remote display on the push machine: 4 rows of 20 characters, a backlight
// and a keypad, driven by escape sequences on the host's serial port 1. With the
// HD board carrying the serial devices, every byte string goes out through the
// NewDisplaySend event instead and key bytes come back through OnComm(text).

#include <QObject>
#include <QTime>
#include <cstdint>
#include <functional>
#include <string>

namespace io {
class DeviceHost;
class SerialPort;
}  // namespace io

class cRYN_Display_J10 : public QObject {
    Q_OBJECT
  public:
    explicit cRYN_Display_J10(io::DeviceHost& host, QObject* parent = nullptr);

    int16_t contrast() const { return contrast_; }
    void setContrast(int16_t level);
    const std::string& DisplaySend() const { return DisplaySend_; }
    int32_t CommPort() const { return CommPort_; }
    bool PortOpen() const { return PortOpen_; }
    void setPortOpen(bool v);
    bool StatusOK() const { return StatusOK_; }
    // Returns the last key character and clears it.
    std::string DisplayOutput();
    bool BacklightOn() const { return BacklightOn_; }
    void setRate(float v) { Rate_ = v; }
    void setDepth(float v) { Depth_ = v; }
    void setSignal_Current(float v) { Signal_Current_ = v; }
    float Signal_MaxValue() const { return Signal_MaxValue_; }
    void setSignal_MaxValue(float v) { Signal_MaxValue_ = v; }
    float Signal_MaxDepth() const { return Signal_MaxDepth_; }
    void setSignal_MaxDepth(float v) { Signal_MaxDepth_ = v; }
    bool Units_Metric() const { return Units_Metric_; }
    void setUnits_Metric(bool v) { Units_Metric_ = v; }
    const std::string& HoleName() const { return HoleName_; }
    void setHoleName(const std::string& v) { HoleName_ = v; }

    void Init(int32_t port);
    void OnComm(const std::string& text);
    void Show_Wait();
    void Show_RE(int16_t kind, float area, float signal, float ratio);
    void Push_Ready();
    void Push_Begin();
    void Push_Update();
    void Push_Pause();
    void Push_PauseEND();
    void Push_End();
    void Time_Update();
    void SendText(const std::string& text, int16_t row, int16_t column, bool clear);

    // Local clock of ShowTime; replaceable by tests.
    void setLocalClock(std::function<QTime()> clock) { localClock_ = std::move(clock); }

  signals:
    void NewDisplayInput();
    void NewDisplaySend();

  private:
    io::SerialPort& port();
    void ClearInputBuffer();
    void SendRaw(const std::string& bytes);
    void Backlight(int mode, bool keep);
    void Alert();
    void SendChar(int code, int16_t& count);
    void SetContrast(int n);
    void SetCursor(int row, int column);
    void SetModeT(bool on);
    void ShowField(int n);
    void SetModeS(bool on);
    void ResetMaximum();
    void ShowTime();
    void InitChar();
    void Clear();
    void ShowHoleName();

    io::DeviceHost& host_;
    int32_t CommPort_ = 0;
    bool PortOpen_ = false;
    bool StatusOK_ = false;
    std::string DisplaySend_;
    std::string DisplayOutput_;
    bool BacklightOn_ = false;
    float Rate_ = 0, Depth_ = 0, Signal_Current_ = 0, Signal_MaxValue_ = 0, Signal_MaxDepth_ = 0;
    bool Units_Metric_ = false;
    std::string HoleName_;
    int16_t contrast_ = 0;
    bool rememberedBacklight_ = false;
    std::function<QTime()> localClock_;
};
