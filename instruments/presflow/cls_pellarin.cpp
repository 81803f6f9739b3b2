/*
 * Sets up an 8-channel analog unit over a serial line and turns its text replies into the latest
 * voltage of each channel. Init8Chan opens the port, then sends the channel list, the update
 * interval and a counter clear; OnComm_Int takes in what comes back. StatusOK_ turns true with the
 * first call of OnComm_Int, and until then stream start and halt send nothing.
 */
#include "instruments/presflow/cls_pellarin.h"

#include <QString>
#include <vector>

#include "instruments/depth/board_port.h"
#include "instruments/depth/board_protocol.h"
#include "instruments/io/device_host.h"
#include "instruments/io/event_wait.h"
#include "instruments/io/serial_port.h"

namespace {
// The index is the channel number, so code '9' is channel 2 and code 'E' is channel 5.
constexpr char kCodes[8] = {'8', 'C', '9', 'D', 'A', 'E', 'B', 'F'};
}

clsPellarin::clsPellarin(io::DeviceHost& host, QObject* parent) : QObject(parent), host_(host) {}

io::SerialPort& clsPellarin::port() {
    return host_.comm(4);
}

int clsPellarin::channelOfCode(char code) {
    for (int i = 0; i < 8; ++i)
        if (kCodes[i] == code) return i;
    return -1;
}

float clsPellarin::Int_AValue(int16_t channel) const {
    if (channel < 0 || channel > 7) return 0.0f;
    return Int_AValue_[static_cast<size_t>(channel)];
}

void clsPellarin::setPortOpen(bool v) {
    PortOpen_ = v;
    // Before the first receive event only the flag changes; the port itself is left as it is.
    if (StatusOK_ && bound_) port().setPortOpen(v);
}

void clsPellarin::Init8Chan(int32_t portNumber) {
    Chan_Enable_[2] = Chan_Enable_[4] = Chan_Enable_[5] = true;
    Int_UpdateTimeMS_ = 333;
    StatusOK_ = false;
    CommPort_ = portNumber;
    bound_ = true;
    io::SerialPort& p = port();
    if (!board::OpenBoardPort(p, portNumber)) {
        StatusOK_ = false;
        PortOpen_ = false;
        return;
    }
    PortOpen_ = p.portOpen();
    p.clearInput();
    ConfigRegisters();
    ConfigRegisters();
    Int_CounterClear();
}

// The count goes first, then one numbered slot per enabled channel, without gaps. With channels 2,
// 4 and 5 on, this sends W1003, W1189, W128A and W138E.
void clsPellarin::ConfigChannels8() {
    int n = 0;
    for (bool on : Chan_Enable_) n += on ? 1 : 0;
    SendCmd("W100" + std::to_string(n));
    int r = 1;
    for (size_t ch = 0; ch < 8; ++ch) {
        if (!Chan_Enable_[ch]) continue;
        SendCmd("W1" + std::to_string(r) + "8" + std::string(1, kCodes[ch]));
        ++r;
    }
}

void clsPellarin::ConfigRegisters() {
    ConfigChannels8();
    SendCmd("W1900");
    SendCmd("W1A00");
    for (const std::string& c : board::IntervalCommands(Int_UpdateTimeMS_)) SendCmd(c);
    SendZ();
}

void clsPellarin::SendZ() {
    SendCmd("Z\r");
}

// Blocks for the pause after each command, so the set-up time grows with the number of commands.
void clsPellarin::SendCmd(const std::string& text) {
    port().output(QByteArray::fromStdString(text + "\r"));
    io::pauseMs(commandPauseMs_);
}

void clsPellarin::Int_CounterClear() {
    SendCmd("M");
}

void clsPellarin::Int_StreamHalt() {
    if (!StatusOK_) return;
    SendCmd("H");
    SendCmd("W0400");
    SendCmd("W0500");
    SendZ();
}

void clsPellarin::Int_StreamStart() {
    if (StatusOK_) SendCmd("S");
}

void clsPellarin::OnComm_Int(const std::string& text) {
    StatusOK_ = true;
    if (!text.empty()) {
        rxBuffer_ = text;
    } else if (bound_) {
        rxBuffer_ += port().input().toStdString();
    }
    std::vector<std::string> lines;
    if (!board::TakeLines(rxBuffer_, lines)) return;
    std::array<bool, 8> taken{};
    bool takenI = false, takenN = false;
    // Newest line first: a channel seen twice means older readings begin, so the scan stops there
    // and the newest value stays.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string& line = *it;
        if (line.size() < 2 || line.size() > 9) continue;
        if (line[0] == 'U') {
            if (line.size() != 5) continue;
            const int ch = channelOfCode(line[1]);
            if (ch < 0) continue;
            if (taken[static_cast<size_t>(ch)]) break;
            // The three characters after the channel code are the count: "U9800" is channel 2 with
            // hex 800.
            const auto count = board::HexToLong(std::string_view(line).substr(2));
            if (!count) continue;  // not a reading: skipped
            Int_AValue_[static_cast<size_t>(ch)] = board::CountsToVolts(*count);
            taken[static_cast<size_t>(ch)] = true;
        } else if (line[0] == 'I') {
            if (takenI) break;
            takenI = true;
        } else if (line[0] == 'N') {
            if (takenN) break;
            takenN = true;
        }
    }
}
