#pragma once
// The GPS receiver on a pseudo-terminal: sends NMEA sentences with their checksum.

#include <QByteArray>

#include "sim/pty_device.h"

namespace sim {

// "$" + body + "*" + two upper-case hex digits of the XOR of the body + CR LF.
QByteArray nmeaSentence(const QByteArray& body);

class GpsSim : public PtyDevice {
  public:
    using PtyDevice::PtyDevice;
    void sendSentence(const QByteArray& body) { send(nmeaSentence(body)); }
};

}  // namespace sim
