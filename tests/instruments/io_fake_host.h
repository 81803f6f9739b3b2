/*
 * Answers a driver's host queries from objects the host owns and from public fields a test can
 * change at any time. Each lookup of a port number reads the attach() map at that moment, so a
 * test attaches its simulator before the driver opens the port. The order of attach() and the
 * host's other setup does not matter.
 */
#pragma once
// A device host for driver tests: six serial ports whose numbers map to
// pseudo-terminals attached with attach(), six timers and plain mode flags.

#include <QTimer>
#include <array>
#include <map>
#include <memory>

#include "instruments/io/device_host.h"
#include "instruments/io/serial_port.h"
#include "sim/pty_device.h"
#include "support/absent_port.h"

namespace testsupport {

class FakeHost : public io::DeviceHost {
  public:
    FakeHost() {
        for (auto& p : ports_) {
            p = std::make_unique<io::SerialPort>();
            // The resolver keeps a pointer to this host, so the host must stay where it was built
            // while its ports are in use.
            p->setDeviceResolver([this](int n) {
                auto it = devices_.find(n);
                return it == devices_.end() ? testsupport::absentPort(QStringLiteral("ttyRYN%1").arg(n))
                                            : it->second;
            });
        }
        for (auto& t : timers_) t = std::make_unique<QTimer>();
    }

    // Port number n opens the given simulator's pseudo-terminal.
    void attach(int portNumber, const sim::PtyDevice& dev) { devices_[portNumber] = dev.slaveName(); }

    // The index counts from 0 and is not the port number. A negative index turns into a huge
    // size_t, so at() throws for it too.
    io::SerialPort& comm(int index) override { return *ports_.at(static_cast<size_t>(index)); }
    QTimer& timer(int index) override { return *timers_.at(static_cast<size_t>(index)); }
    bool hdMode() const override { return hd; }
    bool hdSerial() const override { return hdSerialFlag; }
    bool metric() const override { return metricFlag; }
    bool continuousDepth() const override { return continuous; }
    bool conductivityOn() const override { return conductivity; }
    bool potReverse() const override { return reverse; }
    // Stores both values before the range check, so a refused call such as port 256 still shows in
    // fcePort.
    bool initFceCore(int port, int id) override {
        fcePort = port;
        fceId = id;
        return port >= 0 && port <= 255 && id >= 0 && id <= 255;
    }

    bool hd = false, hdSerialFlag = false, metricFlag = false, continuous = false, conductivity = false,
         reverse = false;
    int fcePort = -1, fceId = -1;

  private:
    std::array<std::unique_ptr<io::SerialPort>, 6> ports_;
    std::array<std::unique_ptr<QTimer>, 6> timers_;
    std::map<int, QString> devices_;
};

}  // namespace testsupport
