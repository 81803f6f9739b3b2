#pragma once
// The oxygen sensor on a pseudo-terminal: sends replies of the form
// "A<amplitude>;P<phase x 100>;T<temperature x 100>;O<oxygen x 100>;E<error>" + CR LF,
// one at a time or every intervalMs while running.

#include <QByteArray>
#include <QTimer>

#include "sim/pty_device.h"

namespace sim {

// One reply line of the sensor (CR LF ended).
QByteArray o2Reply(int amplitude, int phase100, int temperature100, int oxygen100, int error = 0);

class O2Sim : public PtyDevice {
  public:
    explicit O2Sim(QObject* parent = nullptr);
    // The next reading sent by start(): oxygen steps by oxygenStep100 each reply.
    int amplitude = 1000, phase100 = 1000, temperature100 = 2150, oxygen100 = 2095, error = 0;
    int oxygenStep100 = 0;
    int sentCount = 0;
    void sendReading();
    void sendRaw(const QByteArray& bytes) { send(bytes); }
    void start(int intervalMs);
    void stop() { timer_.stop(); }

  private:
    QTimer timer_;
};

}  // namespace sim
