#pragma once
// A device host for the serial drivers' fuzz targets: six ports that open nothing (a path in a
// folder of this process's own, so that no lock file is shared), six timers and plain mode flags.
#include <QCoreApplication>
#include <QTimer>
#include <array>
#include <memory>

#include "instruments/io/device_host.h"
#include "instruments/io/serial_port.h"
#include "tests/support/absent_port.h"

namespace fuzzsupport {

class Host : public io::DeviceHost {
  public:
    Host() {
        // The drivers' pauses and timers want an application object.
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        for (auto& p : ports_) {
            p = std::make_unique<io::SerialPort>();
            p->setDeviceResolver([](int n) { return testsupport::absentPort(QStringLiteral("ttyRYN%1").arg(n)); });
        }
        for (auto& t : timers_) t = std::make_unique<QTimer>();
    }
    io::SerialPort& comm(int index) override { return *ports_.at(static_cast<size_t>(index)); }
    QTimer& timer(int index) override { return *timers_.at(static_cast<size_t>(index)); }
    bool hdMode() const override { return false; }
    bool hdSerial() const override { return false; }
    bool metric() const override { return metricFlag; }
    bool continuousDepth() const override { return continuous; }
    bool conductivityOn() const override { return true; }
    bool potReverse() const override { return false; }
    bool initFceCore(int, int) override { return false; }

    bool metricFlag = false, continuous = false;

  private:
    std::array<std::unique_ptr<io::SerialPort>, 6> ports_;
    std::array<std::unique_ptr<QTimer>, 6> timers_;
};

}  // namespace fuzzsupport
