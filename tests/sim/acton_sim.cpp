/*
 * Gathers incoming bytes into commands ending in a carriage return, logs each one and answers from
 * a single stored position.
 */
#include "sim/acton_sim.h"

#include <QTimer>

namespace sim {

ActonSim::ActonSim(QObject* parent) : PtyDevice(parent) {
    connect(this, &PtyDevice::bytesReceived, this, [this](const QByteArray& bytes) {
        partial_ += bytes;
        // One read may hold several commands or part of one; an unfinished tail waits in partial_.
        for (;;) {
            const qsizetype cr = partial_.indexOf('\r');
            if (cr < 0) break;
            const QByteArray cmd = partial_.left(cr);
            partial_.remove(0, cr + 1);
            commands << QString::fromLatin1(cmd);
            // The command is already logged, but a move is dropped too, leaving position
            // unchanged.
            if (silent) continue;
            if (cmd == "?nm") {
                reply(cmd + " " + QByteArray::number(position, 'f', 3) + " nm  ok\r\n");
            } else if (cmd.endsWith(" <goto>")) {
                // "546.1 <goto>" stores 546.1, so "?nm" then reports 546.100; non-numeric text
                // stores 0.
                position = cmd.left(cmd.indexOf(' ')).toDouble();
                reply(cmd + "  ok\r\n");
            } else {
                reply(cmd + " ?\r\n");
            }
        }
    });
}

void ActonSim::reply(const QByteArray& text) {
    if (!splitReplies) {
        send(text);
        return;
    }
    const qsizetype half = text.size() / 2;
    send(text.left(half));
    // With this as context, the timer cannot fire after the object is destroyed.
    QTimer::singleShot(30, this, [this, rest = text.mid(half)] { send(rest); });
}

}  // namespace sim
