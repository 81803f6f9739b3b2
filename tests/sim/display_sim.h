#pragma once
// The remote display on a pseudo-terminal: keeps every byte it is sent and
// sends key bytes back.

#include "sim/pty_device.h"

namespace sim {

class DisplaySim : public PtyDevice {
  public:
    using PtyDevice::PtyDevice;
    void pressKey(char key) { send(QByteArray(1, key)); }
};

}  // namespace sim
