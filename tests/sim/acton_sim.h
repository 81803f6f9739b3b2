#pragma once
// The monochromator on a pseudo-terminal: answers "<nm> <goto>" and "?nm" with an
// echo of the command, the position and "ok", ended by CR LF. It can stay
// silent, or split its replies into pieces.

#include <QByteArray>
#include <QStringList>

#include "sim/pty_device.h"

namespace sim {

class ActonSim : public PtyDevice {
  public:
    explicit ActonSim(QObject* parent = nullptr);
    QStringList commands;
    double position = 500.0;
    bool silent = false;
    bool splitReplies = false;

  private:
    void reply(const QByteArray& text);
    QByteArray partial_;
};

}  // namespace sim
