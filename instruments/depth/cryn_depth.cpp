/*
 * Turns the readings of five depth sources, selected by Init, into current depth, maximum depth,
 * push speed and blow count. Serial data enters through OnComm, encoder readings through
 * FCE_ReceivedNewDepth and emulated steps through Emulate_Increment. The board's voltage, and the
 * two encoders when Cyclic_ is set, pass through Depth_Compute, which adds up rods; the other
 * paths set the current depth directly. They all end in Depth_Update. Push_Begin resets the shared
 * rod, pause and rate state and must precede a push, while readings that arrive during a board
 * command are held back.
 */
#include "instruments/depth/cryn_depth.h"

#include <QDateTime>
#include <QString>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "instruments/depth/board_port.h"
#include "instruments/depth/board_protocol.h"
#include "instruments/io/device_clock.h"
#include "instruments/io/device_host.h"
#include "instruments/io/event_wait.h"
#include "instruments/io/serial_port.h"

namespace {

constexpr double kFtPerM = 3.28084;

float utcTimeOfDay() {
    return instruments::utcSecondsOfDay(QDateTime::currentDateTime());
}

}  // namespace

cRYN_Depth::cRYN_Depth(io::DeviceHost& host, QObject* parent)
    : QObject(parent), host_(host), clock_(utcTimeOfDay) {
    host_.timer(0).stop();
}

cRYN_Depth::~cRYN_Depth() = default;

io::SerialPort& cRYN_Depth::boardPort() {
    return host_.comm(0);
}
// Follows boundIndex_: Init_Int sets it to 0, the AD4, PCU and FCE set-ups to 3.
io::SerialPort& cRYN_Depth::boundPort() {
    return host_.comm(boundIndex_);
}

float cRYN_Depth::TimeOfDaySeconds() const {
    return clock_();
}

// ---------------------------------------------------------------- properties

void cRYN_Depth::setPortOpen(bool v) {
    PortOpen_ = v;
    if (StatusOK_) boundPort().setPortOpen(v);
}

// Each setter of a pair updates both units, so the two fields stay in step: 4 ft stores 1.2192 m.
void cRYN_Depth::setRodLength_Ft(float v) {
    RodLength_Ft_ = v;
    RodLength_M_ = static_cast<float>(v / kFtPerM);
}
void cRYN_Depth::setRodLength_M(float v) {
    RodLength_M_ = v;
    RodLength_Ft_ = static_cast<float>(v * kFtPerM);
}
void cRYN_Depth::setOffset_Ft(float v) {
    Offset_Ft_ = v;
    Offset_M_ = static_cast<float>(v / kFtPerM);
}
void cRYN_Depth::setOffset_M(float v) {
    Offset_M_ = v;
    Offset_Ft_ = static_cast<float>(v * kFtPerM);
}
void cRYN_Depth::setRate_In(float v) {
    Rate_In_ = v;
    Rate_Cm_ = static_cast<float>(v / 0.393700787);
}

// ---------------------------------------------------------------- set-up

void cRYN_Depth::Init(int32_t mode, int32_t port, bool bMetric) {
    RefVolt_HD_ = 3.18f;
    StatusOK_ = false;
    // Leaving the AD4 mode ends its polling; Init_AD4 starts the timer again when needed.
    if (DepthMode_ == 2) host_.timer(3).stop();
    // Conductivity comes from the board even when depth comes from another device, so the board is
    // set up as well, with both analog inputs on. This has to come before the switch, because
    // Init_Int sets DepthMode_ to 1 and boundIndex_ to 0, which the chosen set-up then replaces.
    if (host_.conductivityOn() && mode != 1) {
        Int_A0_Enable_ = Int_A1_Enable_ = true;
        Init_Int(host_.comm(0).commPort());
    }
    switch (mode) {
        case 0:
            Init_Emulate(bMetric);
            break;
        case 1:
            Init_Int(port);
            break;
        case 2:
            Init_AD4(port);
            break;
        case 3:
            Init_PCU(port);
            break;
        case 4:
            Init_FCE(port);
            break;
        default:
            break;
    }
}

void cRYN_Depth::Init_Int(int32_t port) {
    ++Int_InitCount_;
    // Once the count has passed ten, a call fails without touching the port or the current mode.
    if (Int_InitCount_ > 10) {
        StatusOK_ = false;
        PortOpen_ = false;
        return;
    }
    StatusOK_ = false;
    DepthMode_ = 1;
    CommPort_ = port;
    Rate_InitBuffers();
    RefVolt_ = host_.hdMode() ? RefVolt_HD_ : 5.0f;
    // Int_CalVal_ is in thousandths of the reference voltage per inch: 10 with a 5 V reference
    // gives 0.05 V per inch.
    Int_VoltsPerInch_ = static_cast<float>(static_cast<double>(Int_CalVal_) / 1000.0 * RefVolt_);
    boundIndex_ = 0;
    // In HD mode the scale and mode set above are enough for String_VtoFt; no port is opened and
    // no command sent.
    if (host_.hdMode()) return;
    io::SerialPort& p = boardPort();
    if (!host_.hdSerial()) {
        if (!board::OpenBoardPort(p, port)) {
            StatusOK_ = false;
            PortOpen_ = false;
            return;
        }
    }
    PortOpen_ = p.portOpen();
    ClearInputBuffer();
    Int_Configure();
    Int_Configure();
    Int_CounterClear();
}

void cRYN_Depth::Int_Configure() {
    if (Int_A0_Enable_ && Int_A1_Enable_) {
        Int_SendCommand("W1002");
        Int_SendCommand("W1102");
        Int_SendCommand("W1203");
    } else if (Int_A0_Enable_) {
        Int_SendCommand("W1001");
        Int_SendCommand("W1102");
    } else if (Int_A1_Enable_) {
        Int_SendCommand("W1001");
        Int_SendCommand("W1103");
    } else {
        Int_SendCommand("W1000");
    }
    Int_SendCommand(Int_Din_Enable_ ? "W19FF" : "W1900");
    Int_SendCommand(Int_Counter_Enable_ ? "W1AFF" : "W1A00");
    // IntervalCommands clamps Int_UpdateTimeMS_ in place, so an interval of 1 is 1000 afterwards.
    for (const std::string& c : board::IntervalCommands(Int_UpdateTimeMS_)) Int_SendCommand(c);
    Int_SendZ();
}

void cRYN_Depth::Int_SendZ() {
    Int_SendCommand("Z\r");
}

void cRYN_Depth::Int_StreamStart() {
    if (StatusOK_) Int_SendCommand("S");
}

// Besides stopping the stream this zeroes the two interval registers. Int_StreamStart does not
// write them again; Int_Configure does.
void cRYN_Depth::Int_StreamHalt() {
    if (!StatusOK_) return;
    Int_SendCommand("H");
    Int_SendCommand("W0400");
    Int_SendCommand("W0500");
    Int_SendZ();
}

void cRYN_Depth::Int_CounterClear() {
    Int_SendCommand("M");
    // The remembered count restarts together with the board's counter, so the next CounterStep is
    // measured from zero.
    Counter_AtMax_ = 0;
}

void cRYN_Depth::Int_SendCommand(const std::string& text) {
    // With hdSerial nothing is written to the port; of the commands only the counter clear is
    // passed on, as a signal.
    if (host_.hdSerial()) {
        if (text == "M") emit CounterClear();
        return;
    }
    // The pause after the write runs the event loop, so OnComm can be called in the middle of a
    // command sequence. The hold makes it note the event instead of computing a depth.
    holdReadings();
    boardPort().output(QByteArray::fromStdString(text + "\r"));
    io::pauseMs(commandPauseMs_);
    releaseReadings();
}

// Holds are counted because they nest: Push_Begin keeps one while Int_SendCommand takes and
// releases its own.
void cRYN_Depth::holdReadings() {
    ++readingHolds_;
}

void cRYN_Depth::releaseReadings() {
    if (readingHolds_ > 0) --readingHolds_;
    if (readingHolds_ > 0 || !readingHeld_) return;
    // The held reading is taken from the event loop, after the releasing method has finished its
    // work. One call serves several held events, since OnComm_Int reads whatever the port has
    // collected. Passing this as context cancels the call if the object is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (readingHolds_ > 0 || !readingHeld_) return;  // held again: the next release comes back
        readingHeld_ = false;
        OnComm_Int("");
    });
}

void cRYN_Depth::SendRaw(const std::string& bytes) {
    boundPort().output(QByteArray::fromStdString(bytes));
}

void cRYN_Depth::ClearInputBuffer() {
    if (!host_.hdSerial()) boundPort().clearInput();
}

void cRYN_Depth::ClearOutputBuffer() {
    if (!host_.hdSerial()) boundPort().clearOutput();
}

void cRYN_Depth::Init_AD4(int32_t port) {
    StatusOK_ = false;
    DepthMode_ = 2;
    CommPort_ = port;
    boundIndex_ = 3;
    io::SerialPort& p = boundPort();
    if (p.portOpen()) p.setPortOpen(false);
    io::pauseMs(200);
    if (!p.portOpen()) {
        const bool ok =
            p.setCommPort(port) && p.setHandshaking(0) && p.setSettings(QStringLiteral("9600,n,8,1"));
        p.setBinaryInput(false);
        p.setRThreshold(1);
        if (!ok || !p.setPortOpen(true)) {
            StatusOK_ = false;
            PortOpen_ = false;
            return;
        }
    }
    PortOpen_ = true;
    Rate_InitBuffers();
    ClearInputBuffer();
    // Emptied before the "A" goes out, because OnComm_AD4 accepts the device as soon as a "4"
    // appears in the buffer.
    AD4_RxBuffer_.clear();
    SendRaw("A");
    // Polls twice a second; TimerEvent turns each tick of timer 3 into a request for a count.
    QTimer& t = host_.timer(3);
    t.setInterval(500);
    t.start();
}

void cRYN_Depth::Init_PCU(int32_t port) {
    StatusOK_ = false;
    DepthMode_ = 3;
    CommPort_ = port;
    boundIndex_ = 3;
    io::SerialPort& p = boundPort();
    if (p.portOpen()) p.setPortOpen(false);
    if (!p.portOpen()) {
        const bool ok = p.setCommPort(port);
        p.setBinaryInput(true);
        // Matches the 20 bytes that OnComm_PCU needs for a frame.
        p.setRThreshold(20);
        if (!ok || !p.setPortOpen(true)) {
            StatusOK_ = false;
            PortOpen_ = false;
            return;
        }
    }
    PortOpen_ = true;
    Rate_InitBuffers();
    ClearInputBuffer();
}

// The port is closed and given its number but not opened here. Readings arrive through
// FCE_ReceivedNewDepth, and the first accepted one sets StatusOK_.
void cRYN_Depth::Init_FCE(int32_t port) {
    DepthMode_ = 4;
    CommPort_ = port;
    boundIndex_ = 3;
    io::SerialPort& p = boundPort();
    if (p.portOpen()) p.setPortOpen(false);
    io::pauseMs(200);
    if (!p.portOpen()) {
        p.setCommPort(port);
        p.setRThreshold(0);
    }
    PortOpen_ = true;
    Rate_InitBuffers();
    ClearInputBuffer();
    host_.initFceCore(port, FCE_ID_);
}

void cRYN_Depth::Init_Emulate(bool bMetric) {
    DepthMode_ = 0;
    Emulate_TimeDelta_s_ = 1;
    // The step is 0.1 in the chosen unit: 0.1 m is 0.328084 ft, and 0.1 ft is 0.03048 m.
    if (bMetric) {
        Emulate_DepthDelta_Ft_ = 0.328084f;
        Emulate_DepthDelta_M_ = 0.1f;
    } else {
        Emulate_DepthDelta_Ft_ = 0.1f;
        Emulate_DepthDelta_M_ = static_cast<float>(0.1 / kFtPerM);
    }
    host_.timer(0).setInterval(1000);
    StatusOK_ = true;
}

// ---------------------------------------------------------------- receiving

void cRYN_Depth::OnComm(int16_t index, float) {
    if (index < 0 || index > 5) return;
    if (host_.comm(index).commEvent() != io::SerialPort::comEvReceive) return;
    if (index == 0) {
        // During a hold the bytes stay in the port; releaseReadings schedules the reading.
        if (readingHolds_ > 0)
            readingHeld_ = true;
        else
            OnComm_Int("");
    }
    // Port 0 is excluded because the board can be running there for conductivity while an AD4 or
    // PCU supplies the depth.
    if (DepthMode_ == 2 && index != 0)
        OnComm_AD4();
    else if (DepthMode_ == 3 && index != 0)
        OnComm_PCU();
}

// Non-empty text replaces the buffer and is decoded in place of port input; an empty string reads
// the port and appends to what was left of the last line.
void cRYN_Depth::OnComm_Int(const std::string& sFakeInput) {
    if (!sFakeInput.empty()) {
        Int_RxBuffer_ = sFakeInput;
    } else {
        Int_RxBuffer_ += boardPort().input().toStdString();
    }
    std::vector<std::string> lines;
    if (!board::TakeLines(Int_RxBuffer_, lines)) return;

    bool takenU2 = false, takenU3 = false, takenI = false, takenN = false;
    // Runs from the newest line to the oldest and stops at a second line of a kind already taken.
    // In mode 1, "U2100", "I00FF", "U2200" takes U2200 (512 counts, 0.625 V), then I00FF (255),
    // and ends at U2100.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string& line = *it;
        if (line.size() < 2 || line.size() > 9) continue;
        const char kind = line[0];
        if (kind == 'U') {
            if (line.size() != 5) continue;
            const char channel = line[1];
            if (channel == '2') {
                if (takenU2) break;
                const auto count = board::HexToLong(std::string_view(line).substr(2));
                if (!count) continue;  // not a reading: skipped like any malformed line
                Int_A0_Value_ = board::CountsToVolts(*count);
                // Only in mode 1 is channel 2 the depth; otherwise the voltage is stored without
                // moving the depth.
                if (DepthMode_ == 1) {
                    Reading_Time_s_ = TimeOfDaySeconds();
                    RawString_ = line;
                    RawDec_ = Int_A0_Value_;
                    String_VtoFt(Int_A0_Value_);
                    takenU2 = true;
                }
            } else if (channel == '3') {
                if (takenU3) break;
                const auto count = board::HexToLong(std::string_view(line).substr(2));
                if (!count) continue;
                Int_A1_Value_ = board::CountsToVolts(*count);
                EC_VtoMS(Int_A1_Value_);
                takenU3 = true;
            }
        } else if (kind == 'I') {
            if (takenI) break;
            if (line.size() == 5) {
                if (const auto v = board::HexToLong(std::string_view(line).substr(1))) Int_Din_Value_ = *v;
            }
            takenI = true;
        } else if (kind == 'N') {
            if (takenN) break;
            if (line.size() == 9) {
                if (const auto v = board::HexToLong(std::string_view(line).substr(1)))
                    Int_Counter_Value_ = *v;
            }
            takenN = true;
        }
    }
}

void cRYN_Depth::OnComm_AD4() {
    AD4_RxBuffer_ += boundPort().input().toStdString();
    // Until the device has answered with a "4", input is treated as the reply to the "A" sent by
    // Init_AD4 and not as a count.
    if (!StatusOK_) {
        if (AD4_RxBuffer_.find('4') != std::string::npos) StatusOK_ = true;
        AD4_RxBuffer_.clear();
        return;
    }
    // Keeps the newest four bytes, so leftovers of an earlier reply do not shift the count.
    // Shorter input is dropped below, as is a count without a scale, which would divide by zero.
    if (AD4_RxBuffer_.size() > 4) AD4_RxBuffer_.erase(0, AD4_RxBuffer_.size() - 4);
    if (AD4_RxBuffer_.size() != 4 || AD4_CountsPerFt_ == 0.0f) {
        AD4_RxBuffer_.clear();
        return;
    }
    const auto b = [&](int i) { return static_cast<uint8_t>(AD4_RxBuffer_[static_cast<size_t>(i)]); };
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", b(3), b(2), b(1), b(0));
    // The lowest byte comes first: 10 27 00 00 is 0x2710 = 10000 counts, which at 1000 counts per
    // foot is 10 ft.
    const auto count =
        static_cast<int32_t>(static_cast<uint32_t>(b(0)) | (static_cast<uint32_t>(b(1)) << 8) |
                             (static_cast<uint32_t>(b(2)) << 16) | (static_cast<uint32_t>(b(3)) << 24));
    StatusOK_ = true;
    RawString_ = hex;
    Reading_Time_s_ = TimeOfDaySeconds();
    RawDec_ = static_cast<float>(count);
    Depth_Raw_Ft_ = static_cast<float>(count / static_cast<double>(AD4_CountsPerFt_));
    Depth_Raw_M_ = static_cast<float>(Depth_Raw_Ft_ / kFtPerM);
    // Depth_Compute does not subtract Offset_Ft_ itself; in cyclic use the offset enters through
    // the rod base set in Push_Begin.
    if (Cyclic_) {
        Depth_Compute();
    } else {
        Depth_Current_Ft_ = static_cast<float>(static_cast<double>(Depth_Raw_Ft_) - Offset_Ft_);
        Depth_Current_M_ = static_cast<float>(Depth_Current_Ft_ / kFtPerM);
    }
    Depth_Update();
    AD4_RxBuffer_.clear();
}

void cRYN_Depth::OnComm_PCU() {
    const QByteArray in = boundPort().input();
    if (in.size() < 20) return;
    const auto b = [&](int i) { return static_cast<int32_t>(static_cast<uint8_t>(in[i])); };
    // High byte first, with zero at 32768: bytes 0x80 0x0A give 32778 - 32768 = 10.
    const auto word = [&](int i) { return b(i) * 256 + b(i + 1) - 32768; };
    // A frame counts only if it ends in the bytes FF 57, since 32599 + 32768 = 0xFF57.
    if (word(18) != 32599) return;
    char raw[16];
    std::snprintf(raw, sizeof raw, "%02d%02d", b(0), b(1));
    RawString_ = raw;
    const int32_t value = word(0);
    Reading_Time_s_ = TimeOfDaySeconds();
    RawDec_ = static_cast<float>(value);
    // The value is in hundredths: 250 with a factor of 1 is 2.5 m, less the offset. As the offset
    // is already taken off here, raw and current depth are equal in this mode.
    const float metres = static_cast<float>(static_cast<double>(PCU_Factor_) * value / 100.0 - Offset_M_);
    Depth_Raw_M_ = metres;
    Depth_Raw_Ft_ = static_cast<float>(metres * kFtPerM);
    Depth_Current_M_ = Depth_Raw_M_;
    Depth_Current_Ft_ = Depth_Raw_Ft_;
    Depth_Update();
}

void cRYN_Depth::FCE_ReceivedNewDepth(int16_t status, double dValue) {
    if (status != 0 && status != 6) return;
    if (FCE_Factor_ == 0.0f) return;  // no scale: not a depth
    RawString_ = "Er:" + std::to_string(status) + " " + QString::number(dValue, 'g', 15).toStdString();
    RawDec_ = static_cast<float>(dValue);
    Reading_Time_s_ = TimeOfDaySeconds();
    // The factor is counts per metre: 500 with a factor of 100 is 5 m.
    const float metres = static_cast<float>(static_cast<double>(RawDec_) / FCE_Factor_);
    Depth_Raw_M_ = metres;
    Depth_Raw_Ft_ = static_cast<float>(metres * kFtPerM);
    if (Cyclic_) {
        Depth_Compute();
    } else {
        Depth_Current_Ft_ = static_cast<float>(static_cast<double>(Depth_Raw_Ft_) - Offset_Ft_);
        Depth_Current_M_ = static_cast<float>(Depth_Current_Ft_ / kFtPerM);
    }
    Depth_Update();
}

void cRYN_Depth::TimerEvent(int16_t index) {
    if (index == 3 && DepthMode_ == 2) AD4_Poll();
}

void cRYN_Depth::AD4_Poll() {
    SendRaw(std::string(1, '\x01'));
}

void cRYN_Depth::AD4_Zero() {
    if (StatusOK_) SendRaw(std::string("\x66\x04", 2));
}

void cRYN_Depth::AD4_TimerEnable(bool bEnable) {
    // Does nothing in the other modes, so Push_Begin can call it without checking the mode.
    if (DepthMode_ != 2) return;
    if (bEnable)
        host_.timer(3).start();
    else
        host_.timer(3).stop();
}

// ---------------------------------------------------------------- computation

void cRYN_Depth::String_VtoFt(float fVolts) {
    if (DepthMode_ != 1) return;
    // Fills in the scale if it is still zero; a calibration value of zero leaves it so, and the
    // reading is dropped before the division.
    if (Int_VoltsPerInch_ == 0.0f) {
        RefVolt_ = host_.hdMode() ? RefVolt_HD_ : 5.0f;
        Int_VoltsPerInch_ = static_cast<float>(static_cast<double>(Int_CalVal_) / 1000.0 * RefVolt_);
    }
    if (Int_VoltsPerInch_ == 0.0f) return;  // no calibration: the reading is not a depth
    // Volts to inches to feet: 2.4 V at 0.05 V per inch is 48 inches, or 4 ft.
    float ft = static_cast<float>(static_cast<double>(fVolts) / Int_VoltsPerInch_ / 12.0);
    // Each flip mirrors the reading within 8 ft, so 3 becomes 5. When both conditions apply they
    // cancel out.
    if (!UpAcquire_) ft = static_cast<float>(8.0 - ft);
    if (host_.potReverse()) ft = static_cast<float>(8.0 - ft);
    Depth_Raw_Ft_ = ft;
    Depth_Raw_M_ = static_cast<float>(ft / kFtPerM);
    Depth_Compute();
    Depth_Update();
}

// Applies a quadratic whose constants run from the square term down: with 0, 2 and 1, a voltage of
// 1.5 gives 4.
void cRYN_Depth::EC_VtoMS(float fVolts) {
    Cond_Raw_ = fVolts;
    const double v = fVolts;
    Conductivity_ = static_cast<float>(Cond_Constant_[0] * v * v + Cond_Constant_[1] * v + Cond_Constant_[2]);
}

// Adds up strokes into a depth. The depth advances while the raw value rises above its highest
// point; a fall of a rod length or more marks a rod change. With 4 ft rods, start 0.5 and base 0,
// raw 4.7 is depth 4.2. A fall to 0.6 makes 4.2 the base and 4.7 - 4 = 0.7 the new start, so raw
// 1.7 then gives 5.2. Later changes add whole rod lengths through Rod_Count_.
void cRYN_Depth::Depth_Compute() {
    // The depth at the first paused reading is kept, and nothing else moves until the pause ends.
    if (DepthPause_) {
        if (!Pause_Active_) {
            Pause_Active_ = true;
            Pause_StartDepth_Ft_ = Depth_Current_Ft_;
        }
        return;
    }
    // Push_FirstReading_ stays set until the first rod change, so from then on the base is armed
    // for the next push.
    if (!Push_FirstReading_) Up_BaseArmed_ = true;
    if (UpAcquire_) {
        if (Push_FirstReading_ && Up_BaseArmed_) {
            Up_PotBase_Ft_ = Depth_Raw_Ft_;
            Rod_Count_ = 0;
            Up_BaseArmed_ = false;
        }
        const float top = static_cast<float>(static_cast<double>(Up_PotBase_Ft_) + RodLength_Ft_);
        // Travel beyond one rod above the base is cut off: base 0.5 and a 4 ft rod cap the raw
        // depth at 4.5.
        if (top < Depth_Raw_Ft_) Depth_Raw_Ft_ = top;
    }
    // The first reading after a pause is let through even below the high mark, because it has to
    // set the pause offset.
    if (Depth_Raw_Ft_ > Rod_HighRaw_Ft_ || host_.continuousDepth() || Pause_Active_) {
        Rod_HighRaw_Ft_ = Depth_Raw_Ft_;
        const float depth =
            static_cast<float>(static_cast<double>(RodLength_Ft_) * Rod_Count_ + Rod_Base_Ft_ +
                               (static_cast<double>(Depth_Raw_Ft_) - Rod_StartRaw_Ft_));
        if (Pause_Active_) {
            Pause_Active_ = false;
            // Makes the depth resume where it stopped: paused at 10 ft with a computed 12 ft, the
            // offset is 2 and the result 10.
            Pause_Offset_Ft_ = static_cast<float>(static_cast<double>(depth) - Pause_StartDepth_Ft_);
        }
        Depth_Current_Ft_ = static_cast<float>(static_cast<double>(depth) - Pause_Offset_Ft_);
        Depth_Current_M_ = static_cast<float>(Depth_Current_Ft_ / kFtPerM);
    }
    const float d = static_cast<float>(static_cast<double>(Rod_HighRaw_Ft_) - Depth_Raw_Ft_);
    // The reading after a rod change just clears the latch, so one fall is not counted on two
    // successive readings.
    if (d < RodLength_Ft_ || Rod_Latch_) {
        Rod_Latch_ = false;
        return;
    }
    Rod_Latch_ = true;
    if (Push_FirstReading_) {
        Push_FirstReading_ = false;
        // The first change takes the depth actually reached as the base for the rods counted
        // afterwards.
        Rod_Base_Ft_ = Depth_Current_Ft_;
        Rod_Count_ = 0;
    } else {
        ++Rod_Count_;
    }
    Rod_HighRaw_Ft_ = static_cast<float>(static_cast<double>(Rod_HighRaw_Ft_) - RodLength_Ft_);
    Rod_StartRaw_Ft_ = Rod_HighRaw_Ft_;
}

void cRYN_Depth::Depth_Update() {
    // Runs before the maximum is updated, so the window stores the counter change recorded at the
    // previous maximum.
    Rate_Calc();
    if (Depth_Current_Ft_ > Depth_Max_Ft_) {
        Depth_Max_Ft_ = Depth_Current_Ft_;
        Depth_Max_M_ = Depth_Current_M_;
        Int_Counter_Change_ = board::CounterStep(Int_Counter_Value_, Counter_AtMax_);
        Counter_AtMax_ = Int_Counter_Value_;
    }
    // Init_Int leaves StatusOK_ false, so in mode 1 it takes a reading that gets this far to allow
    // Int_StreamStart.
    StatusOK_ = true;
}

void cRYN_Depth::Rate_InitBuffers() {
    if (Rate_Num2Avg_ == 0) Rate_Num2Avg_ = 3;
    // The window holds 2 to 10 readings (the speed table has 10 entries).
    const int n = std::clamp(Rate_Num2Avg_, 2, 10);
    // A stored time of zero marks an empty slot; Rate_Calc gives no speed against it.
    Rate_History_.assign(static_cast<size_t>(n), {0.0f, 0.0f});
    Rate_CounterHistory_.assign(static_cast<size_t>(n), 0);
    // A new push starts without the speeds of the previous one.
    Rate_Speed_.fill(0.0f);
}

void cRYN_Depth::Rate_Calc() {
    if (!Push_Active_) return;
    const int n = static_cast<int>(Rate_History_.size());
    if (n < 2) return;
    const auto un = [](int i) { return static_cast<size_t>(i); };
    // Moves the window down one place, so index 0 is the oldest reading and n - 1 is free for the
    // new one.
    for (int i = 0; i < n - 1; ++i) {
        Rate_History_[un(i)] = Rate_History_[un(i + 1)];
        Rate_CounterHistory_[un(i)] = Rate_CounterHistory_[un(i + 1)];
        Rate_Speed_[un(i)] = Rate_Speed_[un(i + 1)];
    }
    const float prevTime = Rate_History_[un(n - 2)][0];
    double t = Reading_Time_s_;
    // Carries the time past midnight: after 86399, a reading at 1 is stored as 86401, and the next
    // at 2 as 86402.
    if (t < prevTime) t += 86400.0;
    Rate_History_[un(n - 1)] = {static_cast<float>(t), Depth_Current_Ft_};
    Rate_CounterHistory_[un(n - 1)] = Int_Counter_Change_;
    float dt = static_cast<float>(static_cast<double>(Rate_History_[un(n - 1)][0]) - prevTime);
    // Two readings with the same time would otherwise divide by zero.
    if (dt == 0.0f) dt = 1.0f;
    if (prevTime == 0.0f) {
        Rate_Speed_[un(n - 1)] = 0.0f;
    } else {
        Rate_Speed_[un(n - 1)] = static_cast<float>(
            (static_cast<double>(Rate_History_[un(n - 1)][1]) - Rate_History_[un(n - 2)][1]) / dt);
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += Rate_Speed_[un(i)];
    // Divides by the whole window even while it fills: with three places and a steady 0.06 ft/s,
    // the first readings average 0, 0.02, 0.04 and then 0.06.
    const double v = sum / n;
    Rate_Cm_ = static_cast<float>(v / kFtPerM * 100.0);
    Rate_In_ = static_cast<float>(v * 12.0);
    const float span =
        static_cast<float>(static_cast<double>(Rate_History_[un(n - 1)][1]) - Rate_History_[0][1]);
    // Without movement over the window the last blow counts stay.
    if (span != 0.0f) {
        double blows = Rate_CounterHistory_[un(n - 1)] / static_cast<double>(span);
        // Limits the count to 0 to 1800 per foot, so upward movement, with its negative span,
        // gives 0. For 30 per foot the result is 2.5 per inch.
        blows = std::clamp(blows, 0.0, 1800.0);
        Blows_Cm_ = static_cast<float>(blows * kFtPerM / 100.0);
        Blows_In_ = static_cast<float>(blows / 12.0);
    }
}

// ---------------------------------------------------------------- push

void cRYN_Depth::Push_Begin(bool bZeroDepth) {
    // The counter clear waits for the board; no reading may be computed before the zero is set.
    holdReadings();
    // No poll goes out while the zero is being set; the timer restarts once the state is complete.
    AD4_TimerEnable(false);
    Push_FirstReading_ = true;
    Push_Active_ = true;
    // Low enough for the first depth of an ordinary push to become the new maximum.
    Depth_Max_Ft_ = -99.0f;
    Pause_StartDepth_Ft_ = 0.0f;
    Pause_Offset_Ft_ = 0.0f;
    Rod_Count_ = 0;
    Rod_Latch_ = false;
    Rate_InitBuffers();
    switch (DepthMode_) {
        case 0:
            if (bZeroDepth) {
                // Starts one step below zero, so the first emulated step lands on 0.
                Depth_Current_Ft_ = -Emulate_DepthDelta_Ft_;
                Depth_Current_M_ = -Emulate_DepthDelta_M_;
            }
            break;
        case 1:
            Int_CounterClear();
            if (bZeroDepth) {
                // The present raw position becomes the start of the stroke. With an offset of 0.5
                // ft the depth begins at -0.5 and reaches 0 after half a foot of travel.
                Rod_StartRaw_Ft_ = Rod_HighRaw_Ft_ = Depth_Raw_Ft_;
                Rod_Base_Ft_ = -Offset_Ft_;
                Depth_Current_Ft_ = -Offset_Ft_;
                Depth_Current_M_ = -Offset_M_;
            } else {
                Rod_Base_Ft_ = 0.0f;
            }
            break;
        case 2:
            if (bZeroDepth) {
                AD4_Zero();
                // The device is told to zero its count, so the stroke starts at raw 0 instead of
                // the last reading.
                Rod_StartRaw_Ft_ = Rod_HighRaw_Ft_ = 0.0f;
                if (Offset_Ft_ > 0.0f) {
                    Rod_Base_Ft_ = -Offset_Ft_;
                    Depth_Current_Ft_ = -Offset_Ft_;
                    Depth_Current_M_ = -Offset_M_;
                } else {
                    Rod_Base_Ft_ = Depth_Current_Ft_ = Depth_Current_M_ = 0.0f;
                }
            } else {
                Rod_Base_Ft_ = 0.0f;
            }
            break;
        default:
            break;
    }
    AD4_TimerEnable(true);
    // Comes last, so a reading held during the reset is computed from the new start values.
    releaseReadings();
}

void cRYN_Depth::Push_End() {
    // Rate_Calc returns at once from here on, leaving the last speeds and blow counts in place.
    Push_Active_ = false;
    Emulate_Pause();
}

void cRYN_Depth::Emulate_Increment() {
    if (!Emulate_Running_) return;
    // In metric use the metres are stepped and the feet derived from them, which keeps the steps
    // at 0.1 m.
    if (host_.metric()) {
        Depth_Current_M_ = static_cast<float>(static_cast<double>(Depth_Current_M_) + Emulate_DepthDelta_M_);
        Depth_Current_Ft_ = static_cast<float>(Depth_Current_M_ * kFtPerM);
    } else {
        Depth_Current_Ft_ =
            static_cast<float>(static_cast<double>(Depth_Current_Ft_) + Emulate_DepthDelta_Ft_);
    }
    Reading_Time_s_ = TimeOfDaySeconds();
    // Goes straight to the update without Depth_Compute, so rod changes and pause offsets have no
    // part in emulated depths.
    Depth_Update();
}
