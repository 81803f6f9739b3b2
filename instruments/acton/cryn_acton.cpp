/*
 * Drives the monochromator by writing a text command and waiting, with the event loop running, for
 * OnComm to collect the reply. replyFlag_ joins the two sides: Send clears it, OnComm sets it on a
 * line containing "OK", and WaitReply consumes it. Init has to open the port first, since a
 * command that could not be written is reported as a time-out at once.
 */
#include "instruments/acton/cryn_acton.h"

#include <QDateTime>
#include <algorithm>
#include <cctype>

#include "core/ascii_text.h"
#include "core/number_text.h"
#include "instruments/io/device_host.h"
#include "instruments/io/event_wait.h"
#include "instruments/io/serial_port.h"

cRYN_Acton::cRYN_Acton(io::DeviceHost& host, QObject* parent)
    : QObject(parent), host_(host), seconds_([] { return QDateTime::currentSecsSinceEpoch(); }) {}

io::SerialPort& cRYN_Acton::port() {
    return host_.comm(5);
}

void cRYN_Acton::ClearInBuffer() {
    port().clearInput();
}
void cRYN_Acton::ClearOutBuffer() {
    port().clearOutput();
}

void cRYN_Acton::setPortOpen(bool v) {
    PortOpen_ = v;
    // The port itself is touched only after a reply line has set StatusOK_; before that just the
    // wish is recorded.
    if (StatusOK_) port().setPortOpen(v);
}

void cRYN_Acton::Init(int32_t& portNumber) {
    CommPort_ = portNumber;
    io::SerialPort& p = port();
    p.setRThreshold(1);
    if (!p.portOpen()) {
        if (!p.setCommPort(portNumber) || !p.setPortOpen(true)) {
            PortOpen_ = false;
            StatusOK_ = false;
            return;
        }
    }
    Acton_Query();
    PortOpen_ = p.portOpen();
    ClearInBuffer();
}

void cRYN_Acton::Send(const std::string& command) {
    // Cleared before writing, so a late reply to an earlier command cannot answer this one.
    replyFlag_ = false;
    sent_ = port().output(QByteArray::fromStdString(command + "\r"));
    if (sent_) io::pauseMs(commandPauseMs_);
}

int16_t cRYN_Acton::WaitReply(int seconds) {
    // A command that never left (the port is not open) has no reply to wait for.
    if (!sent_) return 2;
    const int64_t start = seconds_();
    for (;;) {
        if (replyFlag_) {
            replyFlag_ = false;
            return 1;
        }
        // Whole seconds are compared with "greater than": a 5 s wait begun at 100 ends when the
        // clock reads 106.
        if (seconds_() - start > seconds) {
            if (replyFlag_) {
                replyFlag_ = false;
                return 1;
            }
            return 2;
        }
        io::pauseMs(10);
    }
}

void cRYN_Acton::Acton_Goto(float& nm, int16_t& result) {
    // Written as a negated comparison so that NaN also becomes 0.
    if (!(nm >= 0.0f)) nm = 0.0f;
    if (nm > 1400.0f) nm = 1400.0f;
    const std::string text = core::formatFixed(nm, 2);
    Send(text + " <goto>");
    result = WaitReply(10);
    if (result == 1) {
        Wavelength_ = static_cast<float>(core::leadingNumber(text));
    }
}

void cRYN_Acton::Acton_Step(float& step, int16_t& result) {
    float target = static_cast<float>(static_cast<double>(Wavelength_) + step);
    Acton_Goto(target, result);
}

float cRYN_Acton::Acton_Query() {
    Send("?nm");
    return WaitReply(5) == 1 ? Wavelength_ : -1.0f;
}

void cRYN_Acton::OnComm() {
    io::SerialPort& p = port();
    // A reply not yet consumed by WaitReply blocks further reading.
    if (p.commEvent() != io::SerialPort::comEvReceive || replyFlag_) return;
    const int64_t start = seconds_();
    while (rxBuffer_.find('\n') == std::string::npos) {
        if (seconds_() - start > 10) {
            rxBuffer_.clear();
            return;
        }
        io::pauseMs(rxBuffer_.empty() ? 0 : 5);
        rxBuffer_ += p.input().toStdString();
        // The pause can run a nested OnComm that completes the line first; its flag ends this
        // call.
        if (replyFlag_) return;
    }
    ClearInBuffer();
    ClearOutBuffer();
    const std::string upper = core::asciiUpper(rxBuffer_);
    if (upper.find("OK") != std::string::npos) replyFlag_ = true;
    const size_t nmPos = upper.find("NM");
    // Skips "NM" and one separator: "?NM 500.00 OK" gives 500. The length check keeps substr
    // within the text.
    if (nmPos != std::string::npos && nmPos + 3 <= upper.size()) {
        Wavelength_ = static_cast<float>(core::leadingNumber(std::string_view(upper).substr(nmPos + 3)));
    }
    StatusOK_ = true;
    rxBuffer_.clear();
    ClearInBuffer();
}
