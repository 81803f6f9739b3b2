#pragma once
// The depth interface board (and the pressure/flow module, which speaks the
// same protocol) on a pseudo-terminal: collects the CR-ended commands it is
// sent and streams reply lines on request.

#include <QByteArray>
#include <QStringList>

#include "sim/pty_device.h"

namespace sim {

class BoardSim : public PtyDevice {
  public:
    explicit BoardSim(QObject* parent = nullptr);

    // Commands received so far, split at CR ("Z\r\r" gives "Z" and "").
    QStringList commands() const { return commands_; }
    void clearCommands() {
        commands_.clear();
        clearReceived();
    }
    // A reply line "U2800" etc., sent with its CR.
    void sendLine(const QByteArray& line) { send(line + '\r'); }

  private:
    QByteArray partial_;
    QStringList commands_;
};

// The AD4 counter: answers "A" with a status text holding "4", each poll byte 01h
// with the count as 4 bytes (least significant first), and 66h 04h zeroes the count.
class Ad4Sim : public PtyDevice {
  public:
    explicit Ad4Sim(QObject* parent = nullptr);
    qint32 count = 0;
    int polls = 0;
    int zeroes = 0;
    bool answerStatus = true;

  private:
    QByteArray pending_;
};

}  // namespace sim
