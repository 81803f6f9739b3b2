/*
 * Brings a board port to a freshly opened state, giving up at the first setting the port refuses.
 */
#include "instruments/depth/board_port.h"

#include <QString>

#include "instruments/io/event_wait.h"
#include "instruments/io/serial_port.h"

namespace board {

bool OpenBoardPort(io::SerialPort& p, int portNumber) {
    p.setRThreshold(1);
    if (p.portOpen()) p.setPortOpen(false);
    bool ok = true;
    if (!p.portOpen()) {
        ok = p.setCommPort(portNumber) && p.setHandshaking(0) && p.setSettings(QStringLiteral("115200,n,8,1"));
        if (ok) {
            io::pauseMs(0);
            ok = p.setPortOpen(true);
            io::pauseMs(0);
            p.setPortOpen(false);
            io::pauseMs(0);
            // The second opening is tried only if the first succeeded, so a port that failed once
            // is reported as failed.
            ok = ok && p.setPortOpen(true);
        }
    }
    return ok;
}

}  // namespace board
