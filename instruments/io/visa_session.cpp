/*
 * Carries out VISA-style open, write, read and flush on an instrument named by a resource string.
 * VisaSession::open() parses the string, checks the host against the outbound gate and picks a
 * transport: a raw TCP socket or VXI-11 through liblxi. Later calls are forwarded to that
 * transport with the session's time-out. Both transports wait in nested event loops, so event
 * handlers can run in the middle of an operation; the session's busy_ flag, held through
 * BusyGuard, refuses a second operation during such a wait. Blocking liblxi calls run on detached
 * worker threads that share no memory with the transport.
 */
#include "instruments/io/visa_session.h"

#include "core/ascii_text.h"
#include "core/network_guard.h"

#include <lxi.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace instruments::io {

namespace {

// Splits at each "::" and keeps empty parts, so "TCPIP::::INSTR" gives "TCPIP", "" and "INSTR" and
// the caller can refuse the empty host. A single colon does not split.
std::vector<std::string> splitColons(std::string_view s) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = s.find("::", start);
        if (pos == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            break;
        }
        parts.emplace_back(s.substr(start, pos - start));
        start = pos + 2;
    }
    return parts;
}

// Waits in the event loop (user input held back) for at most ms milliseconds,
// or until one of the socket's signals arrives.
void waitForSocket(QTcpSocket* socket, int ms) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (socket) {
        QObject::connect(socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    }
    // A negative wait is raised to 0, so the loop ends on its next pass through the timers. The
    // signals only end the wait; callers look at the socket again to learn what happened.
    timer.start(std::max(0, ms));
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

// ---------------------------------------------------------------- resources

std::optional<VisaResource> VisaResource::parse(std::string_view resource) {
    // Interface and class are compared without regard to case, while host and device keep their
    // spelling. For example "tcpip0::scope::5025::socket" gives four parts and becomes
    // Kind::Socket with host "scope" and port 5025.
    const std::vector<std::string> parts = splitColons(resource);
    if (parts.size() < 3) return std::nullopt;
    const std::string iface = core::asciiUpper(parts[0]);
    if (iface.rfind("TCPIP", 0) != 0) return std::nullopt;
    // Index 5 is the first character after "TCPIP". Only digits may follow, and none at all is
    // accepted too.
    for (std::size_t i = 5; i < iface.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(iface[i]))) return std::nullopt;
    VisaResource r;
    r.host = parts[1];
    if (r.host.empty()) return std::nullopt;
    const std::string cls = core::asciiUpper(parts.back());
    if (cls == "INSTR") {
        if (parts.size() == 3) {
            r.device = "inst0";
        } else if (parts.size() == 4 && !parts[2].empty()) {
            r.device = parts[2];
        } else {
            return std::nullopt;
        }
        r.kind = Kind::Instr;
        return r;
    }
    if (cls == "SOCKET" && parts.size() == 4) {
        int port = 0;
        const std::string& p = parts[2];
        const auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
        // from_chars stops at the first character that is not part of the number, so the end
        // pointer must be checked as well: "5025x" parses as 5025 but is refused here.
        if (ec != std::errc() || ptr != p.data() + p.size() || port <= 0 || port > 65535) return std::nullopt;
        r.kind = Kind::Socket;
        r.port = port;
        return r;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- transports

class VisaTransport {
  public:
    // Virtual because VisaSession owns and deletes its transport through a pointer to this base. A
    // transport object is opened once; opening again makes a new one.
    virtual ~VisaTransport() = default;
    virtual ViStatus open(const VisaResource& r, int timeoutMs) = 0;
    virtual ViStatus write(std::string_view bytes, int timeoutMs) = 0;
    virtual ViStatus read(std::size_t maxCount, bool termChar, int timeoutMs, std::string& out) = 0;
    virtual ViStatus flush(std::uint16_t mask) = 0;
};

namespace {

// Raw TCP socket (the test simulators, and instruments that offer a raw port).
class SocketTransport final : public VisaTransport {
  public:
    ~SocketTransport() override {
        if (socket_) {
            socket_->abort();
            delete socket_;
        }
    }

    ViStatus open(const VisaResource& r, int timeoutMs) override {
        socket_ = new QTcpSocket();
        socket_->connectToHost(QString::fromStdString(r.host), static_cast<quint16>(r.port));
        const QDeadlineTimer deadline(timeoutMs);
        while (socket_->state() != QAbstractSocket::ConnectedState) {
            // UnconnectedState after connectToHost() means that the lookup or the connection has
            // failed already, so the loop need not use up the rest of the time-out.
            if (socket_->state() == QAbstractSocket::UnconnectedState || deadline.hasExpired())
                return visa::kErrorResourceNotFound;
            waitForSocket(socket_, std::min<qint64>(50, deadline.remainingTime()));
        }
        // Short commands go out at once. Set on the connected socket (set before the connection it
        // does not reach it): otherwise a command written while the previous one is unacknowledged
        // waits for the peer's delayed ACK, about 40 ms, and a curve pass takes two such waits.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return visa::kSuccess;
    }

    ViStatus write(std::string_view bytes, int) override {
        // The time-out is not used: QTcpSocket::write() only queues the bytes and flush() sends
        // what it can without blocking.
        if (!connected()) return visa::kErrorConnectionLost;
        QByteArray message(bytes.data(), static_cast<qsizetype>(bytes.size()));
        message.append('\n');  // end of message
        if (socket_->write(message) != message.size()) return visa::kErrorIo;
        socket_->flush();
        return visa::kSuccess;
    }

    // Returns the first complete piece of rx_. With maxCount 10 and "1.5\n2.5\n" waiting, the line
    // feed is at 3, so 4 bytes are handed over and "2.5\n" stays for the next read. With termChar
    // off, only a full maxCount ends the read successfully.
    ViStatus read(std::size_t maxCount, bool termChar, int timeoutMs, std::string& out) override {
        out.clear();
        const QDeadlineTimer deadline(timeoutMs);
        while (true) {
            pull();
            std::size_t take = std::min(maxCount, rx_.size());
            bool ended = false;
            if (termChar) {
                const std::size_t lf = rx_.find('\n');
                // The line feed counts only if it lies within the bytes that may be taken. If it
                // is exactly the last of maxCount bytes, the read reports the termination
                // character rather than the full count.
                if (lf != std::string::npos && lf < take) {
                    take = lf + 1;
                    ended = true;
                }
            }
            if (ended || take == maxCount) {
                out = rx_.substr(0, take);
                rx_.erase(0, take);
                return ended ? visa::kSuccessTermChar : visa::kSuccessMaxCount;
            }
            // Tested after the buffer, so a reply that arrived before the connection was lost is
            // still delivered. On this return and on a time-out, an incomplete reply stays in rx_
            // and out is empty.
            if (!connected()) return visa::kErrorConnectionLost;
            if (deadline.hasExpired()) return visa::kErrorTimeout;
            waitForSocket(socket_, static_cast<int>(std::min<qint64>(50, deadline.remainingTime())));
        }
    }

    ViStatus flush(std::uint16_t mask) override {
        if (!connected()) return visa::kErrorConnectionLost;
        if (mask & visa::kWriteBuf) socket_->flush();
        if (mask & (visa::kReadBuf | visa::kReadBufDiscard)) {
            // Lets the socket notice bytes that have already reached the machine, so that they are
            // discarded with rx_ and not taken for the answer to the next command.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            pull();
            rx_.clear();
        }
        return visa::kSuccess;
    }

  private:
    bool connected() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }
    void pull() {
        if (!socket_) return;
        const QByteArray bytes = socket_->readAll();
        rx_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    QTcpSocket* socket_ = nullptr;
    std::string rx_;
};

// Runs a blocking library call on a worker thread and waits for it in the event
// loop, at most limitMs. A call still running then is abandoned: its result goes
// to onLate (on the worker thread) and the caller gets nullopt.
template <typename R>
std::optional<R> runOffThread(std::function<R()> fn, int limitMs, std::function<void(R)> onLate = {}) {
    struct Shared {
        std::mutex mutex;
        bool done = false;
        bool abandoned = false;
        std::optional<R> result;
    };
    // Held by both the caller and the worker, because either may finish first: after a time-out
    // the detached thread still needs the mutex and the flags. For the same reason fn must own
    // copies of what it uses and not refer to the caller's locals.
    auto shared = std::make_shared<Shared>();
    std::thread([shared, fn = std::move(fn), onLate = std::move(onLate)] {
        R r = fn();
        std::lock_guard<std::mutex> lock(shared->mutex);
        // abandoned and done are set under the same mutex, so a result goes either to the caller
        // or to onLate, never to both.
        if (shared->abandoned) {
            if (onLate) onLate(std::move(r));
            return;
        }
        shared->result = std::move(r);
        shared->done = true;
    }).detach();
    const QDeadlineTimer deadline(limitMs);
    while (true) {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            // Checked before the deadline, so a result that is ready on the last pass is still
            // used.
            if (shared->done) return std::move(shared->result);
            if (deadline.hasExpired()) {
                shared->abandoned = true;
                return std::nullopt;
            }
        }
        QEventLoop loop;
        // The worker does not wake this loop; completion is polled every 10 ms, which adds up to
        // about that much delay to each call.
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

// Grace on top of the library's own time-out before a call is given up.
constexpr int kLxiGraceMs = 500;

// VXI-11 through liblxi (instruments on the instrument network).
class LxiTransport final : public VisaTransport {
  public:
    ~LxiTransport() override {
        if (device_ >= 0) {
            const int device = device_;
            // The disconnect may wait for the network, so it runs on its own thread with a copy of
            // the id; the destructor does not wait for it.
            std::thread([device] { lxi_disconnect(device); }).detach();
        }
    }

    ViStatus open(const VisaResource& r, int timeoutMs) override {
        static std::once_flag once;
        // lxi_init() sets up the library for the whole process, so it runs once however many
        // transports are opened.
        std::call_once(once, [] { lxi_init(); });
        const std::string host = r.host;
        const std::string device = r.device;
        const std::optional<int> id = runOffThread<int>(
            [host, device, timeoutMs] {
                return lxi_connect(host.c_str(), 0, device.c_str(), timeoutMs, VXI11);
            },
            timeoutMs + kLxiGraceMs,
            [](int late) {
                // A connection made after the caller gave up has no owner, so it is closed here,
                // on the worker thread.
                if (late >= 0) lxi_disconnect(late);
            });
        // An abandoned call and a failed one both end as -1, which the other methods treat as not
        // open.
        device_ = id.value_or(-1);
        return device_ >= 0 ? visa::kSuccess : visa::kErrorResourceNotFound;
    }

    ViStatus write(std::string_view bytes, int timeoutMs) override {
        if (device_ < 0) return visa::kErrorInvalidObject;
        const int device = device_;
        const std::optional<int> sent = runOffThread<int>(
            [device, data = std::string(bytes), timeoutMs] {
                return lxi_send(device, data.data(), static_cast<int>(data.size()), timeoutMs);
            },
            timeoutMs + kLxiGraceMs);
        // No value means the call outlasted its limit, for example 2000 + 500 ms with the default
        // time-out; a negative value is an error reported by liblxi.
        if (!sent) return visa::kErrorTimeout;
        return *sent < 0 ? visa::kErrorIo : visa::kSuccess;
    }

    ViStatus read(std::size_t maxCount, bool, int timeoutMs, std::string& out) override {
        out.clear();
        if (device_ < 0) return visa::kErrorInvalidObject;
        const int device = device_;
        using Reply = std::pair<int, std::string>;
        const std::optional<Reply> got = runOffThread<Reply>(
            [device, maxCount, timeoutMs] {
                // The worker fills a buffer of its own, so a call that finishes after being
                // abandoned does not write into the caller's string.
                std::string buffer(maxCount, '\0');
                const int n = lxi_receive(device, buffer.data(), static_cast<int>(buffer.size()), timeoutMs);
                buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0u);
                return Reply(n, std::move(buffer));
            },
            timeoutMs + kLxiGraceMs);
        if (!got || got->first < 0) return visa::kErrorTimeout;
        out = got->second;
        // A message of exactly maxCount bytes also reports kSuccessMaxCount, since a full buffer
        // does not show whether more follows. The term-char setting has no effect on this
        // transport.
        return out.size() == maxCount ? visa::kSuccessMaxCount : visa::kSuccess;
    }

    ViStatus flush(std::uint16_t) override {
        // This class keeps no bytes between calls, so there is nothing to empty and only the
        // device is checked.
        return device_ < 0 ? visa::kErrorInvalidObject : visa::kSuccess;
    }

  private:
    int device_ = -1;
};

}  // namespace

// ---------------------------------------------------------------- session

class VisaSession::BusyGuard {
  public:
    // Takes the flag only if it is free. A guard that did not get it leaves it set on destruction,
    // so a refused nested call does not end the protection of the outer one.
    explicit BusyGuard(bool& flag) : flag_(flag), acquired_(!flag) {
        if (acquired_) flag_ = true;
    }
    ~BusyGuard() {
        if (acquired_) flag_ = false;
    }
    bool acquired() const { return acquired_; }

  private:
    bool& flag_;
    bool acquired_;
};

VisaSession::VisaSession() = default;
// Defined here because deleting transport_ needs the complete VisaTransport, which the header only
// declares.
VisaSession::~VisaSession() = default;

ViStatus VisaSession::open(const std::string& resource) {
    BusyGuard guard(busy_);
    if (!guard.acquired()) return visa::kErrorResourceLocked;
    // The earlier session ends before the new string is examined, so even an invalid name leaves
    // the session closed. The guard must come first, or a nested open could destroy a transport
    // that is still waiting.
    transport_.reset();
    resource_ = resource;
    const std::optional<VisaResource> parsed = VisaResource::parse(resource);
    if (!parsed) return visa::kErrorInvalidResourceName;
    // Every transport (a raw socket, or VXI-11 through liblxi) goes through the gate.
    if (!core::outboundAllowed(parsed->host)) return visa::kErrorResourceNotFound;
    std::unique_ptr<VisaTransport> transport;
    if (parsed->kind == VisaResource::Kind::Socket)
        transport = std::make_unique<SocketTransport>();
    else
        transport = std::make_unique<LxiTransport>();
    const ViStatus status = transport->open(*parsed, timeoutMs_);
    // Error codes have the top bit set and are negative as ViStatus, while success codes are zero
    // or positive. The transport is stored only on success, so a failed open leaves isOpen()
    // false.
    if (status < 0) return status;
    transport_ = std::move(transport);
    return status;
}

void VisaSession::close() {
    // Ignored during an operation, since the reset would destroy the transport whose method is
    // still on the stack; the session then stays open.
    if (busy_) return;
    transport_.reset();
}

bool VisaSession::isOpen() const {
    // Tells that an open succeeded and no close followed, not that the line is alive: a lost
    // connection shows only in the status of the next operation.
    return transport_ != nullptr;
}

ViStatus VisaSession::write(std::string_view bytes) {
    if (!transport_) return visa::kErrorInvalidObject;
    BusyGuard guard(busy_);
    if (!guard.acquired()) return visa::kErrorResourceLocked;
    return transport_->write(bytes, timeoutMs_);
}

ViStatus VisaSession::read(std::size_t maxCount, std::string& out) {
    // Cleared before the checks, so a refused read does not leave an earlier reply in out.
    out.clear();
    if (!transport_) return visa::kErrorInvalidObject;
    BusyGuard guard(busy_);
    if (!guard.acquired()) return visa::kErrorResourceLocked;
    return transport_->read(maxCount, termChar_, timeoutMs_, out);
}

ViStatus VisaSession::flush(std::uint16_t mask) {
    if (!transport_) return visa::kErrorInvalidObject;
    BusyGuard guard(busy_);
    if (!guard.acquired()) return visa::kErrorResourceLocked;
    return transport_->flush(mask);
}

std::string VisaSession::statusDescription(ViStatus status) {
    switch (status) {
        case visa::kSuccess:
            return "Operation completed successfully.";
        case visa::kSuccessTermChar:
            return "The specified termination character was read.";
        case visa::kSuccessMaxCount:
            return "The number of bytes read is equal to the input count.";
        case visa::kErrorSystem:
            return "Unknown system error (miscellaneous error).";
        case visa::kErrorInvalidObject:
            return "The given session or object reference is invalid.";
        case visa::kErrorResourceLocked:
            return "Specified type of lock cannot be obtained, or specified operation cannot be performed, "
                   "because "
                   "the resource is locked.";
        case visa::kErrorResourceNotFound:
            return "Insufficient location information or resource not present in the system.";
        case visa::kErrorInvalidResourceName:
            return "Invalid resource reference specified. Parsing error.";
        case visa::kErrorTimeout:
            return "Timeout expired before operation completed.";
        case visa::kErrorIo:
            return "Could not perform operation because of I/O error.";
        case visa::kErrorConnectionLost:
            return "The connection for the given session has been lost.";
        default:
            return "Unknown status code.";
    }
}

}  // namespace instruments::io
