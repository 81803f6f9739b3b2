// Capture side of the oscilloscope driver: curve description, the wait for an
// averaged acquisition, the block transfer and its post-processing, and the
// automatic vertical ranging.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/prompter.h"
#include "instruments/scope/cryn_scope.h"
#include "instruments/scope/scope_clock.h"

namespace instruments {

using io::ViStatus;

namespace {
// Largest curve block accepted from the instrument (bytes): two bytes per point.
constexpr std::size_t kMaxBlockBytes = 2u * static_cast<std::size_t>(cRYN_Scope::kMaxRecordLength);
}  // namespace

void cRYN_Scope::Tek_Wave_Info() {
    if (!StatusOK_) return;
    FlushWriteDiscardRead();
    FlushRead();
    const std::int32_t start = QueryLong("DAT:STAR?");
    const std::int32_t stop = QueryLong("DAT:STOP?");
    // The difference of two 32-bit replies needs 64 bits; a range the curve
    // block cannot carry (or too short for the baseline) leaves no record, so
    // every transfer fails until the instrument reports a sound range.
    const std::int64_t length = static_cast<std::int64_t>(stop) - start;
    if (length < kMinRecordLength || length > kMaxRecordLength) {
        RecordLength_ = 0;
        Waveform_.clear();
        prompter_.info("Scope record range " + std::to_string(start) + " to " + std::to_string(stop) +
                           " is not usable (" + std::to_string(kMinRecordLength) + " to " +
                           std::to_string(kMaxRecordLength) +
                           " points). Check DATA START and STOP on the scope.",
                       {}, core::MessageIcon::None);
        return;
    }
    RecordLength_ = static_cast<std::int32_t>(length);
    Wave_DeltaX_ = QuerySingle("WFMPRE:XINCR?");
    HorizontalDelay_ = QuerySingle("HORizontal:DELay:TIMe?");
    VertScale_ = QuerySingle("CH2:SCA?");
    VertPos_ = QuerySingle("CH2:POS?");
    resizeWaveform();
}

std::int32_t cRYN_Scope::Tek_Wave_Acq(bool RunAgain, bool AutoScale) {
    if (!StatusOK_) return kNoCurve;
    double start = std::nearbyint(secondsSinceMidnight(clock_->now()));
    WriteCmd("*OPC");
    std::int32_t esr = 0;
    while (true) {
        if (esr & 1) {
            WriteCmd("*CLS");
            // A transfer that failed leaves the previous curve in place: it is not a new one.
            return Tek_Wave_Transfer(RunAgain, AutoScale) ? kNewCurve : kNoCurve;
        }
        esr = QueryLong("*ESR?");
        const double now = secondsSinceMidnight(clock_->now());
        if (std::nearbyint(now) < start) start -= 86400.0;
        if (now > start + 15.0) return kNoCurve;
        clock_->pause(50);
    }
}

// Reads one IEEE 488.2 definite-length block: "#", digit n, n digits of the
// byte count N, N data bytes and the closing line feed. Reports a VISA failure.
bool cRYN_Scope::readBlock(std::string& data) {
    const std::string procedure = "Wave_Transfer";
    std::string head;
    ViStatus status = session_.read(2, head);
    if (status < 0) {
        ReportError(status, procedure);
        return false;
    }
    if (head.size() != 2 || head[0] != '#' || head[1] < '1' || head[1] > '9') {
        FlushRead();
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(head[1] - '0');
    std::string countText;
    status = session_.read(n, countText);
    if (status < 0) {
        ReportError(status, procedure);
        return false;
    }
    std::size_t count = 0;
    const auto res = std::from_chars(countText.data(), countText.data() + countText.size(), count);
    if (countText.size() != n || res.ec != std::errc() || res.ptr != countText.data() + countText.size() ||
        count > kMaxBlockBytes) {
        FlushRead();
        return false;
    }
    status = session_.read(count + 1, data);
    if (status < 0) {
        ReportError(status, procedure);
        return false;
    }
    if (data.size() < count) return false;
    data.resize(count);
    return true;
}

bool cRYN_Scope::Tek_Wave_Transfer(bool RunAgain, bool AutoScale) {
    if (!StatusOK_) return false;
    const ViStatus status = session_.write("Curve?");
    if (status < 0) {
        ReportError(status, "Wave_Transfer");
        return false;
    }
    // The block is binary: a line feed inside it does not end a read.
    const bool termChar = session_.termCharEnabled();
    session_.setTermCharEnabled(false);
    std::string block;
    const bool ok = readBlock(block);
    session_.setTermCharEnabled(termChar);
    if (!ok) return false;

    const std::int32_t RL = RecordLength_;
    if (RL < kMinRecordLength || block.size() < 2u * static_cast<std::size_t>(RL)) return false;

    YZero_ = QuerySingle("WFMPRE:YZERO?");
    YOff_ = QuerySingle("WFMPRE:YOFF?");
    YMult_ = QuerySingle("WFMPRE:YMULT?");
    if (RunAgain) Tek_State_Run();

    std::vector<float> W(static_cast<std::size_t>(RL) + 1, 0.0f);
    std::int32_t max = -32767;
    for (std::int32_t i = 0; i < RL; ++i) {
        const auto hi = static_cast<unsigned char>(block[2 * static_cast<std::size_t>(i)]);
        const auto lo = static_cast<unsigned char>(block[2 * static_cast<std::size_t>(i) + 1]);
        std::int32_t raw = hi * 256 + lo;
        if (raw > 32767) raw -= 65536;
        if (raw > max) max = raw;
        W[i] = static_cast<float>(((raw - static_cast<double>(YOff_)) * YMult_ + YZero_) * 1000.0);
    }

    // 5-point quadratic Savitzky-Golay, in place on its own output.
    for (std::int32_t i = 2; i <= RL - 2; ++i) {
        const double sum = 12.0 * W[i - 1] - 3.0 * W[i - 2] + 17.0 * W[i] + 12.0 * W[i + 1] - 3.0 * W[i + 2];
        W[i] = static_cast<float>(sum / 35.0);
    }

    float sum = 0.0f;
    for (std::int32_t i = 2; i <= 25; ++i) sum = static_cast<float>(static_cast<double>(sum) + W[i]);
    const float baseline = static_cast<float>(static_cast<double>(sum) / 24.0);
    for (std::int32_t i = 0; i <= RL; ++i) W[i] = W[i] - baseline;

    for (std::int32_t i = RL - 3; i <= RL; ++i) W[i] = static_cast<float>(W[i - 1] * 0.8);

    Waveform_ = std::move(W);

    if (AutoScale) {
        if (max > 26213)
            Tek_VertScale_Step(-3);
        else if (max > 19660)
            Tek_VertScale_Step(-2);
        else if (max > 13106)
            Tek_VertScale_Step(-1);
        const double d = max - VertPos_ * 6553.6;
        if (d < 6553.6)
            Tek_VertScale_Step(2);
        else if (d < 13107.2)
            Tek_VertScale_Step(1);
    }
    return true;
}

void cRYN_Scope::Tek_VertScale_Step(std::int32_t step) {
    std::int32_t cur = -1;
    for (std::int32_t i = 0; i < 10; ++i) {
        if (VertScale_ <= VertScaleTable_[i]) {
            cur = i;
            break;
        }
    }
    std::int32_t next = 0;
    if (cur < 0) {
        cur = 0;
    } else {
        next = std::clamp(cur - step, 0, 9);
    }
    const float floor = static_cast<float>(waveYScale_() / 1000.0);
    if (floor != 0.0f && VertScaleTable_[next] < floor) {
        for (std::int32_t i = 0; i < 10; ++i) {
            if (VertScaleTable_[i] == floor) {
                next = i;
                break;
            }
        }
    }
    if (next != cur) Tek_VertScale("CH2", VertScaleTable_[next]);
}

}  // namespace instruments
