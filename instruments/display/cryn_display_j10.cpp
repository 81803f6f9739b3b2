/*
 * Drives a text display of four rows by 20 columns on the host's port 1, showing rate, signal,
 * depth, the push maximum and the time. Commands are an escape character, a letter and sometimes
 * parameter bytes, and all output passes through SendRaw, which picks between the serial port and
 * the HD route. Init opens the link and sets the display up, but StatusOK_ turns true only when
 * OnComm takes in a reply. Until then the push and result screens send nothing, though Push_Begin
 * and Push_Update still keep the maximum.
 */
#include "instruments/display/cryn_display_j10.h"

#include <cmath>
#include <cstdio>

#include "core/number_text.h"
#include "instruments/io/device_host.h"
#include "instruments/io/serial_port.h"

namespace {

constexpr char ESC = '\x1B';

std::string esc(char c) {
    return std::string{ESC, c};
}

// The value formatted, prefixed by blanks and cut to its rightmost width characters.
std::string rightCut(const std::string& text, size_t pad, size_t width) {
    // The cut keeps the right end, so text longer than width loses its leading digits: "100.0" cut
    // to 4 would read "00.0". ShowField therefore drops a decimal before a value outgrows its
    // field.
    const std::string s = std::string(pad, ' ') + text;
    return s.size() > width ? s.substr(s.size() - width) : s;
}

}  // namespace

cRYN_Display_J10::cRYN_Display_J10(io::DeviceHost& host, QObject* parent)
    : QObject(parent), host_(host), localClock_([] { return QTime::currentTime(); }) {}

io::SerialPort& cRYN_Display_J10::port() {
    return host_.comm(1);
}

void cRYN_Display_J10::setPortOpen(bool v) {
    PortOpen_ = v;
    // The requested state is recorded in any case, but the port itself is touched only once the
    // display has answered and the HD board does not carry the link.
    if (StatusOK_ && !host_.hdSerial()) port().setPortOpen(v);
}

std::string cRYN_Display_J10::DisplayOutput() {
    std::string out;
    // Reading empties the stored character, so a second call before new input returns an empty
    // string.
    out.swap(DisplayOutput_);
    return out;
}

void cRYN_Display_J10::SendRaw(const std::string& bytes) {
    if (host_.hdSerial()) {
        // DisplaySend_ holds only the latest piece and the next call overwrites it, so a receiver
        // has to take the bytes while the signal is being delivered.
        DisplaySend_ = bytes;
        emit NewDisplaySend();
        return;
    }
    port().output(QByteArray::fromStdString(bytes));
}

void cRYN_Display_J10::ClearInputBuffer() {
    if (!host_.hdSerial()) port().clearInput();
}

void cRYN_Display_J10::SendChar(int code, int16_t& count) {
    // A count of 0 is raised to 1 in the caller's own variable, since count is a reference. Codes
    // 65 to 126 go out as escape commands, others as the bare byte.
    if (count == 0) count = 1;
    const std::string s =
        (code >= 65 && code <= 126) ? esc(static_cast<char>(code)) : std::string(1, static_cast<char>(code));
    for (int i = 0; i < count; ++i) SendRaw(s);
}

void cRYN_Display_J10::InitChar() {
    int16_t one = 1;
    SendChar('N', one);
}

void cRYN_Display_J10::Clear() {
    int16_t one = 1;
    SendChar('E', one);
}

void cRYN_Display_J10::SetModeT(bool on) {
    SendRaw(esc('T') + (on ? "A" : "@"));
}
void cRYN_Display_J10::SetModeS(bool on) {
    SendRaw(esc('S') + (on ? "A" : "@"));
}

void cRYN_Display_J10::Backlight(int mode, bool keep) {
    // With keep set, the remembered state stays as it was, so Alert can switch the light off and
    // then restore it with mode 255.
    if (!keep) {
        if (mode == 0) rememberedBacklight_ = false;
        if (mode == 1) rememberedBacklight_ = true;
    }
    bool on;
    if (mode == 0)
        on = false;
    else if (mode == 1)
        on = true;
    else if (mode == 255)
        on = rememberedBacklight_;
    else
        return;
    SendRaw(esc('V') + (on ? "A" : "@"));
    BacklightOn_ = on;
}

void cRYN_Display_J10::Alert() {
    Backlight(0, true);
    SendRaw(esc('O') + "B");
    Backlight(255, true);
}

void cRYN_Display_J10::SetContrast(int n) {
    if (n < 0) n = 0;
    if (n > 63) n = 63;
    // The level travels as one byte above 0x40, so the range 0 to 63 becomes 0x40 to 0x7F.
    SendRaw(esc('L') + std::string(1, static_cast<char>(0x40 + n)));
}

void cRYN_Display_J10::setContrast(int16_t level) {
    if (level < 0) level = 0;
    if (level > 10) level = 10;
    contrast_ = level;
    // Spreads 0 to 10 over the display's 0 to 63: level 3 gives 18.9, rounded to 19, and level 10
    // gives 63.
    SetContrast(static_cast<int>(std::nearbyint(level * 6.3)));
}

void cRYN_Display_J10::SetCursor(int row, int column) {
    // Row and column count from 0 and are not range-checked here; row 2, column 19 is sent as
    // "BS".
    SendRaw(esc('I') + std::string(1, static_cast<char>(0x40 + row)) +
            std::string(1, static_cast<char>(0x40 + column)));
}

void cRYN_Display_J10::Init(int32_t portNumber) {
    StatusOK_ = false;
    const auto fail = [&] {
        StatusOK_ = false;
        PortOpen_ = false;
        if (!host_.hdSerial() && port().portOpen()) port().setPortOpen(false);
    };
    if (!host_.hdSerial()) {
        CommPort_ = portNumber;
        io::SerialPort& p = port();
        // The port number is set only while the port is closed; a port that is already open keeps
        // its setting and is reused.
        if (!p.portOpen() && !p.setCommPort(CommPort_)) return fail();
        p.setRThreshold(1);
        if (!p.portOpen() && !p.setPortOpen(true)) return fail();
    }
    InitChar();
    PortOpen_ = true;
    ClearInputBuffer();
    SetModeT(false);
    SetModeS(false);
    Clear();
    Backlight(1, false);
    SendRaw(esc('i'));
    SendRaw("Comm Established");
    Alert();
}

void cRYN_Display_J10::OnComm(const std::string& text) {
    std::string in;
    if (text.empty()) {
        if (host_.hdSerial()) return;
        io::SerialPort& p = port();
        if (p.commEvent() != io::SerialPort::comEvReceive) return;
        in = p.input().toStdString();
    } else {
        in = text;
    }
    // Any receive event counts as proof that the display is there, even if it brings no bytes.
    StatusOK_ = true;
    if (in.empty()) return;
    auto c = static_cast<unsigned char>(in.back());
    // Only the last byte received is kept, and codes from 193 up are brought down by 128, so 193
    // becomes 65, "A".
    if (c >= 193) c = static_cast<unsigned char>(c - 128);
    DisplayOutput_ = std::string(1, static_cast<char>(c));
    emit NewDisplayInput();
    ClearInputBuffer();
}

void cRYN_Display_J10::ShowHoleName() {
    SetCursor(1, 0);
    // Padding before the cut always yields 20 characters, so the name fills the whole row.
    SendRaw((HoleName_ + std::string(20, ' ')).substr(0, 20));
}

void cRYN_Display_J10::Show_Wait() {
    if (!StatusOK_) return;
    Clear();
    SetCursor(1, 0);
    SendRaw("Wait...");
}

void cRYN_Display_J10::Show_RE(int16_t kind, float area, float signal, float ratio) {
    if (!StatusOK_) return;
    Clear();
    if (kind == 0 || kind == 1) {
        SetCursor(0, 0);
        SendRaw(kind == 0 ? "Acquired RE" : "Acquired Background");
    }
    SetCursor(1, 0);
    SendRaw("AREA    " + rightCut(core::formatFixed(area, 0), 6, 6) + " pVs");
    SetCursor(2, 0);
    SendRaw("SIGNAL  " + rightCut(core::formatFixed(signal, 2), 6, 6) + " %");
    if (ratio > 0) {
        SetCursor(3, 0);
        SendRaw("RATIO   " + rightCut(core::formatFixed(ratio, 2), 6, 6) + " F/S");
    }
    Alert();
}

void cRYN_Display_J10::Push_Ready() {
    if (!StatusOK_) return;
    Clear();
    SetCursor(0, 0);
    SendRaw("READY - Push DwnArrw");
    ShowHoleName();
    Alert();
}

void cRYN_Display_J10::Push_Begin() {
    // Runs before the status check so that the maximum starts afresh even when no display has
    // answered.
    ResetMaximum();
    if (!StatusOK_) return;
    Clear();
    SetCursor(0, 0);
    SendRaw("     START PUSH     ");
    ShowField(1);
    ShowField(2);
    ShowField(3);
    Alert();
}

void cRYN_Display_J10::Push_Update() {
    // The strict comparison keeps the depth where a peak was first reached; an equal signal deeper
    // down does not move it.
    if (Signal_Current_ > Signal_MaxValue_) {
        Signal_MaxValue_ = Signal_Current_;
        Signal_MaxDepth_ = Depth_;
    }
    if (!StatusOK_) return;
    for (int n = 0; n < 4; ++n) ShowField(n);
}

void cRYN_Display_J10::Push_Pause() {
    if (!StatusOK_) return;
    Alert();
    Clear();
    SetCursor(0, 0);
    SendRaw("    PUSH PAUSED     ");
    ShowField(1);
    ShowField(2);
    ShowField(3);
}

void cRYN_Display_J10::Push_PauseEND() {
    if (!StatusOK_) return;
    Alert();
    Clear();
    SetCursor(0, 0);
    SendRaw("    PUSH RESUME     ");
    ShowField(1);
    ShowField(2);
    ShowField(3);
}

void cRYN_Display_J10::Push_End() {
    if (!StatusOK_) return;
    Clear();
    SetCursor(0, 0);
    SendRaw("   PUSH COMPLETE    ");
    ShowHoleName();
    ShowField(2);
    ShowField(3);
    Alert();
}

void cRYN_Display_J10::Time_Update() {
    if (StatusOK_) ShowTime();
}

void cRYN_Display_J10::SendText(const std::string& text, int16_t row, int16_t column, bool clear) {
    // Unlike the push screens, this sends without waiting for StatusOK_.
    if (clear) Clear();
    SetCursor(row, column);
    SendRaw(text);
}

void cRYN_Display_J10::ResetMaximum() {
    Signal_MaxValue_ = 0.0f;
    Signal_MaxDepth_ = 0.0f;
}

void cRYN_Display_J10::ShowField(int n) {
    switch (n) {
        case 0: {
            // 99.95 would round to "100.0", five characters in a field of four, so from there on
            // the rate is shown without decimals. The row adds up to 20 characters and so
            // overwrites the title left by Push_Begin.
            const std::string v = Rate_ < 99.95f ? core::formatFixed(Rate_, 1) : core::formatFixed(Rate_, 0);
            SetCursor(0, 0);
            SendRaw("RATE      " + rightCut(v, 4, 4) + "  ");
            SetCursor(0, 16);
            SendRaw(Units_Metric_ ? "cm/s" : "in/s");
            break;
        }
        case 1: {
            const std::string v = Signal_Current_ < 9999.995f ? core::formatFixed(Signal_Current_, 2)
                                                              : core::formatFixed(Signal_Current_, 1);
            SetCursor(1, 0);
            SendRaw("SIGNAL  " + rightCut(v, 4, 7) + " %");
            break;
        }
        case 2: {
            const std::string v =
                Depth_ < 99.995f ? core::formatFixed(Depth_, 2) : core::formatFixed(Depth_, 1);
            SetCursor(2, 0);
            SendRaw("DEPTH     " + rightCut(v, 4, 5));
            SetCursor(2, 16);
            // The blank after "m" wipes the "t" of an earlier "ft".
            SendRaw(Units_Metric_ ? "m " : "ft");
            break;
        }
        case 3: {
            const std::string m =
                Signal_MaxValue_ < 9999.5f ? core::formatFixed(Signal_MaxValue_, 0) : "9999";
            const std::string d = Signal_MaxDepth_ < 99.95f ? core::formatFixed(Signal_MaxDepth_, 1)
                                                            : core::formatFixed(Signal_MaxDepth_, 0);
            SetCursor(3, 0);
            SendRaw("MAX " + rightCut(m, 4, 4));
            SendRaw(" @" + rightCut(d, 4, 4));
            ShowTime();
            break;
        }
        default:
            break;
    }
}

void cRYN_Display_J10::ShowTime() {
    const QTime t = localClock_();
    // Twelve-hour clock without a day-half mark: 00:05 shows as "12:05" and 15:07 as "03:07".
    int h = t.hour() % 12;
    if (h == 0) h = 12;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", h, t.minute());
    SetCursor(3, 15);
    SendRaw(buf);
    // Leaves the cursor away from the time, so whatever is written next must set its own position
    // first.
    SetCursor(2, 19);
}
