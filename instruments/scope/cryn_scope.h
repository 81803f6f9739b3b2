#pragma once
// Driver of the digitising oscilloscope: the VISA link, the standard set-up,
// the set-up operations, and the capture of one averaged curve of "CH2" in mV
// (wait for completion, block transfer, smoothing, baseline, tail, ranging).
//
// Channel "CH1" carries the laser trigger, "CH2" the fluorescence signal.
// Operations take their arguments by reference where they change them.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "instruments/io/visa_session.h"

namespace core {
class Prompter;
class Settings;
}  // namespace core

namespace instruments {

class DeviceClock;

// Declares the oscilloscope's stored settings (its VISA resource).
void declareScopeControls(core::Settings& settings);
// Section and name of the resource setting.
inline constexpr const char* kScopeSettingsSection = "Network";
inline constexpr const char* kScopeResourceName = "ScopeResource";
inline constexpr const char* kScopeDefaultResource = "TCPIP::192.168.250.252::INSTR";

// Text of a Single as the instrument commands carry it: at most seven
// significant digits, exponent form for small values ("6E-07"), "." always.
std::string scopeNumber(float value);

// Reduces the instrument's network name to letters, digits, '-' and '_';
// an empty result gives "RYN0000".
std::string safeUnitName(std::string_view name);

class cRYN_Scope {
  public:
    // Capture results of Tek_Wave_Acq.
    static constexpr std::int32_t kNewCurve = 1;
    static constexpr std::int32_t kNoCurve = 2;
    // Bounds of RecordLength: the baseline is taken over points 2 to 25, and the
    // longest record is the largest curve block the link accepts (16 MiB).
    static constexpr std::int32_t kMinRecordLength = 26;
    static constexpr std::int32_t kMaxRecordLength = 8 * 1024 * 1024;

    // prompter shows the failure messages; clock may be null (system clock).
    explicit cRYN_Scope(core::Prompter& prompter, DeviceClock* clock = nullptr);
    ~cRYN_Scope();
    cRYN_Scope(const cRYN_Scope&) = delete;
    cRYN_Scope& operator=(const cRYN_Scope&) = delete;

    // Floor of the automatic ranging in mV/div (the program-wide y-scale minimum); 5 unless wired.
    void setWaveYScaleSource(std::function<std::int32_t()> source) { waveYScale_ = std::move(source); }
    // Clock and pauses of the waits from now on (null: the system clock); clock must outlive its use.
    void setClock(DeviceClock* clock);
    // Time-out of each VISA read and write, in ms.
    void setIoTimeoutMs(int ms) { session_.setTimeoutMs(ms); }

    // Properties.
    const std::string& ScopeAddress() const { return ScopeAddress_; }
    void setScopeAddress(const std::string& address) { ScopeAddress_ = address; }
    bool StatusOK() const { return StatusOK_; }
    std::int32_t RecordLength() const { return RecordLength_; }
    float Wave_DeltaX() const { return Wave_DeltaX_; }
    float HorizontalDelay() const { return HorizontalDelay_; }
    const std::string& ScopeName() const { return ScopeName_; }
    float VertScale() const { return VertScale_; }
    float VertPos() const { return VertPos_; }
    std::vector<float> Waveform() const { return Waveform_; }

    // Link and set-up.
    void Init(std::string& resource);
    void Tek_Default();
    void Tek_Close();
    void Tek_Average(std::int32_t& count);
    void Tek_Trig50Percent(bool quiet);
    void Tek_State_Run();
    std::int32_t Tek_NumAcq_Get();
    void Tek_StopAfter(bool single);
    void Tek_DelayTime(float& time, bool query);
    void Tek_SaveWaveInternal(const std::string& source, const std::string& reference);
    void Tek_MessageClear();
    void Tek_Lock(bool lock);
    void Tek_DataSource(const std::string& channel);
    void Tek_VertScale(const std::string& channel, float value);
    void Tek_ChOn(const std::string& channel, bool on);
    void Tek_ChControl(const std::string& channel);
    void Tek_TriggerView();
    void PhosphMode(bool on);
    void FakeWave();

    // Capture.
    // Reads the curve description. A record range outside kMinRecordLength ..
    // kMaxRecordLength is reported and leaves RecordLength 0 and no Waveform,
    // so the following captures give kNoCurve.
    void Tek_Wave_Info();
    // Waits for the running acquisition (up to 15 s) and transfers it:
    // kNewCurve when a new curve is in Waveform, else kNoCurve (no link, time-out, failed transfer).
    std::int32_t Tek_Wave_Acq(bool RunAgain, bool AutoScale);
    // Transfers and converts the current curve; true when a new curve is in Waveform.
    // On any failure Waveform and the scaling figures keep their previous values.
    bool Tek_Wave_Transfer(bool RunAgain, bool AutoScale);

  private:
    void Tek_VertScale_Step(std::int32_t step);
    void FlushWriteDiscardRead();
    void FlushRead();
    void ReportError(io::ViStatus status, const std::string& procedure = {}, int position = 0);
    bool WriteCmd(const std::string& command);
    std::string QueryString(const std::string& command);
    std::int32_t QueryLong(const std::string& command);
    float QuerySingle(const std::string& command);
    bool readBlock(std::string& data);
    void resizeWaveform();

    core::Prompter& prompter_;
    std::unique_ptr<DeviceClock> ownClock_;
    DeviceClock* clock_;
    std::function<std::int32_t()> waveYScale_;
    io::VisaSession session_;

    std::string ScopeAddress_;
    bool StatusOK_ = false;
    std::int32_t RecordLength_ = 0;
    float Wave_DeltaX_ = 0.0f;
    std::vector<float> Waveform_;
    float HorizontalDelay_ = 0.0f;
    std::string ScopeName_;
    float VertScale_ = 0.0f;
    float VertPos_ = 0.0f;
    float YZero_ = 0.0f;
    float YOff_ = 0.0f;
    float YMult_ = 0.0f;
    std::array<float, 10> VertScaleTable_{};
};

}  // namespace instruments
