#pragma once
// The depth driver: one class for the five depth sources (0 emulation, 1 the
// interface board with its string potentiometer, 2 AD4 counter, 3 PCU,
// 4 CAN encoder). It turns each reading into the current depth in feet and
// metres, the deepest depth of the push, the push rate, the hammer blows per
// depth and the conductivity of the probe channel.
//
// The board link (port 0) and the auxiliary sources (port 3) are read through
// the host's serial ports; the host routes each port's receive event to
// OnComm(index) and the timer ticks to TimerEvent(index).

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace io {
class DeviceHost;
class SerialPort;
}  // namespace io

class cRYN_Depth : public QObject {
    Q_OBJECT
  public:
    explicit cRYN_Depth(io::DeviceHost& host, QObject* parent = nullptr);
    ~cRYN_Depth() override;

    // --- set-up ---
    void Init(int32_t mode, int32_t port, bool bMetric);
    void Init_Int(int32_t port);
    void Init_AD4(int32_t port);
    void Init_PCU(int32_t port);
    void Init_FCE(int32_t port);
    void Init_Emulate(bool bMetric);

    // --- push ---
    void Push_Begin(bool bZeroDepth);
    void Push_End();
    void Emulate_Play() { Emulate_Running_ = true; }
    void Emulate_Pause() { Emulate_Running_ = false; }
    bool EmulatePause() const { return !Emulate_Running_; }
    void Emulate_Increment();

    // --- events routed by the host ---
    void OnComm(int16_t index, float time = 0.0f);
    void OnComm_Int(const std::string& sFakeInput);
    void TimerEvent(int16_t index);
    void FCE_ReceivedNewDepth(int16_t status, double dValue);
    void FCE_BufferOverflow() {}

    // --- conversions (also used by the host for HD records) ---
    void String_VtoFt(float fVolts);
    void EC_VtoMS(float fVolts);

    // --- board commands ---
    void Int_StreamStart();
    void Int_StreamHalt();
    void Int_CounterClear();
    void AD4_Zero();
    void AD4_TimerEnable(bool bEnable);

    // --- properties ---
    void setRefVolt(float v) { RefVolt_ = v; }
    bool DepthPause() const { return DepthPause_; }
    void setDepthPause(bool v) { DepthPause_ = v; }
    bool UpAcquire() const { return UpAcquire_; }
    void setUpAcquire(bool v) { UpAcquire_ = v; }
    bool PortOpen() const { return PortOpen_; }
    void setPortOpen(bool v);
    float RodLength_Ft() const { return RodLength_Ft_; }
    float RodLength_M() const { return RodLength_M_; }
    void setRodLength_Ft(float v);
    void setRodLength_M(float v);
    float Offset_Ft() const { return Offset_Ft_; }
    float Offset_M() const { return Offset_M_; }
    void setOffset_Ft(float v);
    void setOffset_M(float v);
    bool Cyclic() const { return Cyclic_; }
    void setCyclic(bool v) { Cyclic_ = v; }
    int32_t Rate_Num2Avg() const { return Rate_Num2Avg_; }
    void setRate_Num2Avg(int32_t v) { Rate_Num2Avg_ = v; }
    bool Int_A0_Enable() const { return Int_A0_Enable_; }
    void setInt_A0_Enable(bool v) { Int_A0_Enable_ = v; }
    bool Int_A1_Enable() const { return Int_A1_Enable_; }
    void setInt_A1_Enable(bool v) { Int_A1_Enable_ = v; }
    bool Int_Counter_Enable() const { return Int_Counter_Enable_; }
    void setInt_Counter_Enable(bool v) { Int_Counter_Enable_ = v; }
    bool Int_Din_Enable() const { return Int_Din_Enable_; }
    void setInt_Din_Enable(bool v) { Int_Din_Enable_ = v; }
    float Int_CalVal() const { return Int_CalVal_; }
    void setInt_CalVal(float v) { Int_CalVal_ = v; }
    float Cond_Constant(int i) const {
        return (i >= 0 && i < 3) ? Cond_Constant_[static_cast<size_t>(i)] : 0.0f;
    }
    void setCond_Constant(int i, float v) {
        if (i >= 0 && i < 3) Cond_Constant_[static_cast<size_t>(i)] = v;
    }
    float Cond_Offset() const { return Cond_Offset_; }
    void setCond_Offset(float v) { Cond_Offset_ = v; }
    float Conductivity() const { return Conductivity_; }
    int32_t Int_UpdateTimeMS() const { return Int_UpdateTimeMS_; }
    void setInt_UpdateTimeMS(int32_t v) { Int_UpdateTimeMS_ = v; }
    float AD4_CountsPerFt() const { return AD4_CountsPerFt_; }
    void setAD4_CountsPerFt(float v) { AD4_CountsPerFt_ = v; }
    float PCU_Factor() const { return PCU_Factor_; }
    void setPCU_Factor(float v) { PCU_Factor_ = v; }
    float FCE_Factor() const { return FCE_Factor_; }
    void setFCE_Factor(float v) { FCE_Factor_ = v; }
    int32_t FCE_ID() const { return FCE_ID_; }
    void setFCE_ID(int32_t v) { FCE_ID_ = v; }
    int32_t CommPort() const { return CommPort_; }
    bool StatusOK() const { return StatusOK_; }
    float Depth_Current_Ft() const { return Depth_Current_Ft_; }
    void setDepth_Current_Ft(float v) { Depth_Current_Ft_ = v; }
    float Depth_Current_M() const { return Depth_Current_M_; }
    float Depth_Raw_Ft() const { return Depth_Raw_Ft_; }
    float Depth_Raw_M() const { return Depth_Raw_M_; }
    float Depth_Max_Ft() const { return Depth_Max_Ft_; }
    float Depth_Max_M() const { return Depth_Max_M_; }
    float Cond_Raw() const { return Cond_Raw_; }
    int32_t Emulate_TimeDelta_s() const { return Emulate_TimeDelta_s_; }
    float Emulate_DepthDelta_Ft() const { return Emulate_DepthDelta_Ft_; }
    void setEmulate_DepthDelta_Ft(float v) { Emulate_DepthDelta_Ft_ = Emulate_DepthDelta_M_ = v; }
    float Emulate_DepthDelta_M() const { return Emulate_DepthDelta_M_; }
    float Rate_In() const { return Rate_In_; }
    void setRate_In(float v);
    float Rate_Cm() const { return Rate_Cm_; }
    float Blows_In() const { return Blows_In_; }
    float Blows_Cm() const { return Blows_Cm_; }
    float Blow_Offset() const { return Blow_Offset_; }
    void setBlow_Offset(float v) { Blow_Offset_ = v; }
    int32_t DepthMode() const { return DepthMode_; }
    const std::string& RawString() const { return RawString_; }
    float RawDec() const { return RawDec_; }
    float Int_A0_Value() const { return Int_A0_Value_; }
    float Int_A1_Value() const { return Int_A1_Value_; }
    int32_t Int_Counter_Value() const { return Int_Counter_Value_; }
    int32_t Int_Counter_Change() const { return Int_Counter_Change_; }
    int32_t Int_Din_Value() const { return Int_Din_Value_; }
    float RefVolt_HD() const { return RefVolt_HD_; }
    void setRefVolt_HD(float v) { RefVolt_HD_ = v; }

    // Time of day in UTC seconds for the rates; replaceable by tests.
    void setClock(std::function<float()> timeOfDay) { clock_ = std::move(timeOfDay); }
    // Pause after each board command (100 ms on the rig).
    void setCommandPauseMs(int ms) { commandPauseMs_ = ms; }
    // Number of Init_Int calls since start; the board is left alone after ten.
    int16_t Int_InitCount() const { return Int_InitCount_; }

  signals:
    // Raised in place of the counter-clear command while the HD board carries the serial devices.
    void CounterClear();

  private:
    io::SerialPort& boardPort();
    io::SerialPort& boundPort();
    void Int_SendCommand(const std::string& text);
    void SendRaw(const std::string& bytes);
    void ClearInputBuffer();
    void ClearOutputBuffer();
    void Int_Configure();
    void Int_SendZ();
    void OnComm_AD4();
    void OnComm_PCU();
    void AD4_Poll();
    void Depth_Update();
    void Depth_Compute();
    void Rate_InitBuffers();
    void Rate_Calc();
    float TimeOfDaySeconds() const;
    // While the driver talks to the board (a command and the wait after it, or the
    // whole start of a push) board readings stay in the port's buffer; the first
    // turn of the event loop after the last release parses them. So a reading never
    // meets a half-made zero: the board commands block the driver as a whole.
    void holdReadings();
    void releaseReadings();

    io::DeviceHost& host_;
    int boundIndex_ = 0;  // hub port the source reads: 0 board, 3 auxiliary
    std::function<float()> clock_;
    int commandPauseMs_ = 100;
    int readingHolds_ = 0;
    bool readingHeld_ = false;  // board input arrived during a hold

    // link
    int32_t CommPort_ = 0;
    bool PortOpen_ = false;
    bool StatusOK_ = false;
    int32_t DepthMode_ = 0;
    bool Int_A0_Enable_ = false, Int_A1_Enable_ = false, Int_Counter_Enable_ = false, Int_Din_Enable_ = false;
    int32_t Int_UpdateTimeMS_ = 0;
    float Int_CalVal_ = 0, RefVolt_ = 0, RefVolt_HD_ = 0, Int_VoltsPerInch_ = 0;
    float Int_A0_Value_ = 0, Int_A1_Value_ = 0;
    int32_t Int_Counter_Value_ = 0, Int_Din_Value_ = 0, Int_Counter_Change_ = 0;
    std::string RawString_;
    float RawDec_ = 0;
    float Reading_Time_s_ = 0;
    std::string Int_RxBuffer_;
    int16_t Int_InitCount_ = 0;
    std::string AD4_RxBuffer_;

    // figures
    bool DepthPause_ = false, UpAcquire_ = false, Cyclic_ = false;
    float RodLength_Ft_ = 0, RodLength_M_ = 0, Offset_Ft_ = 0, Offset_M_ = 0;
    int32_t Rate_Num2Avg_ = 0;
    std::array<float, 3> Cond_Constant_{};
    float Cond_Offset_ = 0, Conductivity_ = 0, Cond_Raw_ = 0;
    float AD4_CountsPerFt_ = 0, PCU_Factor_ = 0, FCE_Factor_ = 0;
    int32_t FCE_ID_ = 0;
    float Depth_Current_Ft_ = 0, Depth_Current_M_ = 0, Depth_Raw_Ft_ = 0, Depth_Raw_M_ = 0;
    float Depth_Max_Ft_ = 0, Depth_Max_M_ = 0;
    int32_t Emulate_TimeDelta_s_ = 0;
    float Emulate_DepthDelta_Ft_ = 0, Emulate_DepthDelta_M_ = 0;
    float Rate_In_ = 0, Rate_Cm_ = 0, Blows_In_ = 0, Blows_Cm_ = 0, Blow_Offset_ = 0;

    // computation state
    bool Push_Active_ = false, Push_FirstReading_ = false, Emulate_Running_ = false;
    int32_t Counter_AtMax_ = 0, Rod_Count_ = 0;
    float Rod_Base_Ft_ = 0, Rod_StartRaw_Ft_ = 0, Rod_HighRaw_Ft_ = 0;
    bool Rod_Latch_ = false;
    float Pause_StartDepth_Ft_ = 0, Pause_Offset_Ft_ = 0;
    std::vector<std::array<float, 2>> Rate_History_;
    std::vector<int32_t> Rate_CounterHistory_;
    bool Pause_Active_ = false, Up_BaseArmed_ = false;
    float Up_PotBase_Ft_ = 0;
    std::array<float, 10> Rate_Speed_{};
};
