/*
 * Plays an oscilloscope on a loopback TCP port. Bytes from a client gather in that socket's
 * buffer, are cut at line feeds, logged, and then matched against the known commands, which read
 * or change the public fields that a test can also set. A curve query takes either a saved memory
 * or the live record and normally sends it as a binary block. Receiving and answering happen in
 * event handlers, so the caller's event loop must turn before a message arrives or a reply leaves.
 */
#include "sim/scope_sim.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/ascii_text.h"
#include "core/number_text.h"

namespace sim {

namespace {
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}
}  // namespace

// Port 0 lets the system pick a free port, which resource() then reports.
ScopeSim::ScopeSim(QObject* parent) : QObject(parent), curve(syntheticPulseTrain()) {
    connect(&server_, &QTcpServer::newConnection, this, &ScopeSim::onConnection);
    server_.listen(QHostAddress::LocalHost, 0);
}

ScopeSim::~ScopeSim() {
    for (auto& [socket, buffer] : buffers_) {
        // Deleting a connected socket can emit disconnected, whose handler erases from the map
        // this loop is walking, so the signals are cut first.
        socket->disconnect(this);
        delete socket;
    }
    buffers_.clear();
}

std::string ScopeSim::resource() const {
    return "TCPIP::127.0.0.1::" + std::to_string(port()) + "::SOCKET";
}

std::vector<std::string> ScopeSim::commands() const {
    std::vector<std::string> out;
    for (std::string m : messages_) {
        if (!m.empty() && m.back() == '\0') m.pop_back();
        out.push_back(m);
    }
    return out;
}

// Each round turns the event loop for 20 ms, and three rounds in a row without a new message end
// the wait. That takes at least about 60 ms, and about 2 s at most if messages keep coming.
void ScopeSim::settle() {
    int quiet = 0;
    for (int i = 0; i < 100 && quiet < 3; ++i) {
        const std::size_t before = messages_.size();
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        quiet = messages_.size() == before ? quiet + 1 : 0;
    }
}

std::vector<std::int16_t> ScopeSim::syntheticPulseTrain() {
    std::vector<std::int16_t> points(400);
    for (int i = 0; i < 400; ++i) {
        double v = -22938.0 + 40.0 * std::sin(i * 0.7);  // position line 3.5 div below centre, small ripple
        // A fast rise times a slow decay: each pulse peaks about 4.6 samples after its start, at
        // roughly 0.70 of 9000, some 6270 counts above the baseline.
        for (const int start : {60, 160, 260}) {
            if (i >= start)
                v += 9000.0 * std::exp(-(i - start) / 18.0) * (1.0 - std::exp(-(i - start) / 2.0));
        }
        points[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v));
    }
    return points;
}

// The front is fixed in time, so a longer delay moves it towards the start of the record. With an
// interval of 5.0E-10 and a delay of 6.0E-7, placeReFront(41.5) stores 6.2075E-7; raising the
// delay to 6.05E-7 then gives sample 31.5.
double ScopeSim::reFrontSample() const {
    const double dx = core::leadingNumber(xIncrement);
    return (reFrontTime - core::leadingNumber(horizontalDelay)) / dx;
}

void ScopeSim::placeReFront(double sample) {
    reFrontTime = core::leadingNumber(horizontalDelay) + sample * core::leadingNumber(xIncrement);
}

std::vector<std::int16_t> ScopeSim::liveCurve() const {
    // The fixed curve goes out whole, whatever dataStart and dataStop say; the model below makes
    // one point for each sample in that range.
    if (!reModel) return curve;
    const double front = reFrontSample();
    const int count = std::max(dataStop - dataStart + 1, 1);
    std::vector<std::int16_t> points(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        double v = -22938.0 + 20.0 * std::sin(i * 0.7);
        for (std::size_t k = 0; k < rePulseOffsets.size() && k < rePulseShares.size(); ++k) {
            // The front may lie between samples. Points before a pulse's start are skipped,
            // because the rise term would grow without bound for negative x.
            const double x = i - front - rePulseOffsets[k];
            if (x > 0.0) v += reAmplitude * rePulseShares[k] * std::exp(-x / 12.0) * (1.0 - std::exp(-x / 1.5));
        }
        points[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
    }
    return points;
}

// The header is "#", the number of digits in the byte count, then the count itself. 400 points
// make 800 bytes and so "#3800"; no points give "#10".
std::string ScopeSim::curveBlock(const std::vector<std::int16_t>& points) {
    std::string data;
    for (const std::int16_t p : points) {
        const auto u = static_cast<std::uint16_t>(p);
        data.push_back(static_cast<char>(u >> 8));
        data.push_back(static_cast<char>(u & 0xFF));
    }
    const std::string count = std::to_string(data.size());
    return "#" + std::to_string(count.size()) + count + data + "\n";
}

void ScopeSim::onConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Creates the empty buffer that marks the socket as live; onData() ignores a socket
        // without one.
        buffers_[socket];
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            socket->disconnect(this);
            buffers_.erase(socket);
            socket->deleteLater();
        });
    }
}

void ScopeSim::onData(QTcpSocket* socket) {
    const QByteArray bytes = socket->readAll();
    auto it = buffers_.find(socket);
    if (it == buffers_.end()) return;
    it->second.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::size_t lf;
    // The buffer is looked up again on each pass because handling a message can close the socket,
    // and its disconnected handler removes the entry. One read may hold several messages or only
    // part of one; an unfinished tail waits for more bytes.
    while ((it = buffers_.find(socket)) != buffers_.end() &&
           (lf = it->second.find('\n')) != std::string::npos) {
        const std::string message = it->second.substr(0, lf);
        it->second.erase(0, lf + 1);
        messages_.push_back(message);
        handle(socket, message);
    }
}

// Commands are matched in upper case, so their case does not matter. Numeric settings are cut from
// the text as sent, while memory and source names come from the upper-case copy, so keys a test
// puts in memories must be upper case to be found.
void ScopeSim::handle(QTcpSocket* socket, const std::string& message) {
    std::string cmd = message;
    if (!cmd.empty() && cmd.back() == '\0') cmd.pop_back();
    const std::string u = core::asciiUpper(cmd);
    auto reply = [this, socket](const std::string& text) {
        if (replyDelayMs <= 0) {
            socket->write(text.data(), static_cast<qint64>(text.size()));
            return;
        }
        // The socket is the timer's context, so a delayed reply is dropped if the socket is
        // deleted first.
        QTimer::singleShot(replyDelayMs, socket,
                           [socket, text] { socket->write(text.data(), static_cast<qint64>(text.size())); });
    };

    if (u == "*IDN?") return reply(identity + "\n");
    if (u == ":ETHER:NAME?") {
        if (answerEtherName) reply(etherNameReply);
        return;
    }
    if (u == "*OPC") {
        opcPending_ = true;
        pollsSinceOpc_ = 0;
        return;
    }
    if (u == "*ESR?") {
        // With completeAfterPolls at 3, the first two polls after "*OPC" answer 0 and the third
        // answers 1. Reading clears the register, so a fourth answers 0 again.
        if (opcPending_ && completeAfterPolls > 0 && ++pollsSinceOpc_ >= completeAfterPolls) {
            esr_ |= 1;
            opcPending_ = false;
        }
        const int value = esr_;
        esr_ = 0;
        return reply(std::to_string(value) + "\n");
    }
    if (u == "*CLS") {
        esr_ = 0;
        return;
    }
    if (u == "DAT:STAR?") return reply(std::to_string(dataStart) + "\n");
    if (u == "DAT:STOP?") return reply(std::to_string(dataStop) + "\n");
    if (u == "WFMPRE:XINCR?") return reply(xIncrement + "\n");
    if (u == "HORIZONTAL:DELAY:TIME?") return reply(horizontalDelay + "\n");
    if (u == "CH2:SCA?") return reply(ch2Scale + "\n");
    if (u == "CH2:POS?") return reply(ch2Position + "\n");
    if (u == "WFMPRE:YZERO?") return reply(yZero + "\n");
    if (u == "WFMPRE:YOFF?") return reply(yOff + "\n");
    if (u == "WFMPRE:YMULT?") return reply(yMult + "\n");
    if (u == ":TRIG:A:LEV?") return reply(triggerLevel + "\n");
    if (u == "ACQ:NUMAC?") return reply(std::to_string(acquisitions) + "\n");
    if (startsWith(u, ":CH2:SCA ")) {
        ch2Scale = cmd.substr(9);
        return;
    }
    if (startsWith(u, ":SAV:WAVE ")) {
        const std::string args = u.substr(10);
        const std::size_t comma = args.find(',');
        if (comma != std::string::npos) {
            const std::string source = args.substr(0, comma);
            const std::string target = args.substr(comma + 1);
            if (startsWith(source, "REF")) {
                // Copying from a memory that was never written leaves the target as it was. Any
                // other source stores the live curve of this moment, so later changes to the model
                // do not reach the copy.
                const auto it = memories.find(source);
                if (it != memories.end()) memories[target] = it->second;
            } else {
                memories[target] = liveCurve();
            }
        }
        return;
    }
    if (startsWith(u, ":DATA:SOU ")) {
        dataSource = u.substr(10);
        return;
    }
    if (startsWith(u, ":HOR:DEL:TIM ")) {
        horizontalDelay = cmd.substr(13);
        return;
    }
    if (u == ":TRIG:A:SETL") {
        if (!setLevelResult.empty()) triggerLevel = setLevelResult;
        return;
    }
    if (startsWith(u, ":TRIG:A:LEV ")) {
        triggerLevel = cmd.substr(12);
        return;
    }
    // Memories are answered before the failure settings below, so they neither use up goodCurves
    // nor follow curveMode.
    if (u == "CURVE?" && startsWith(dataSource, "REF")) {
        const auto it = memories.find(dataSource);
        return reply(it == memories.end() ? std::string("#10\n") : curveBlock(it->second));
    }
    // With goodCurves at 2, two queries are answered as curveMode says and later ones get garbage.
    // A negative value passes both tests and never runs out.
    if (u == "CURVE?" && goodCurves == 0) return reply("garbage\n");
    if (u == "CURVE?" && goodCurves > 0) --goodCurves;
    if (u == "CURVE?") {
        switch (curveMode) {
            case CurveMode::Normal:
                return reply(curveBlock(liveCurve()));
            case CurveMode::Garbage:
                return reply("garbage\n");
            case CurveMode::Custom:
                return reply(customCurveReply);
            case CurveMode::Truncated:
                // For the default 400 points this leaves the 5 header bytes and 295 of the 800
                // data bytes, with no line feed, so the reader is left waiting for the rest.
                return reply(curveBlock(curve).substr(0, 300));
            case CurveMode::Drop:
                socket->disconnectFromHost();
                return;
        }
    }
    // Every other command only changes the instrument's own set-up.
}

}  // namespace sim
