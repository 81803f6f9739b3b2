/*
 * Takes the bytes that PtyDevice reports and cuts them into commands. Bytes can arrive split
 * anywhere, so each simulator appends them to its own buffer and consumes only what is complete,
 * leaving the rest for the next signal.
 */
#include "sim/depth_board_sim.h"

namespace sim {

BoardSim::BoardSim(QObject* parent) : PtyDevice(parent) {
    connect(this, &PtyDevice::bytesReceived, this, [this](const QByteArray& bytes) {
        partial_ += bytes;
        for (;;) {
            const qsizetype cr = partial_.indexOf('\r');
            if (cr < 0) break;
            commands_ << QString::fromLatin1(partial_.left(cr));
            partial_.remove(0, cr + 1);
        }
    });
}

Ad4Sim::Ad4Sim(QObject* parent) : PtyDevice(parent) {
    connect(this, &PtyDevice::bytesReceived, this, [this](const QByteArray& bytes) {
        pending_ += bytes;
        while (!pending_.isEmpty()) {
            const char c = pending_.at(0);
            if (c == 'A') {
                pending_.remove(0, 1);
                if (answerStatus) send("AD4 v4\r");
            } else if (c == '\x01') {
                pending_.remove(0, 1);
                ++polls;
                // Unsigned, so that the shifts also work for a negative count: -2 goes out as FE
                // FF FF FF.
                const auto u = static_cast<quint32>(count);
                const char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                                   static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
                send(QByteArray(b, 4));
            } else if (c == '\x66') {
                // The second byte has not come yet; 66h stays in the buffer until it does.
                if (pending_.size() < 2) break;
                if (pending_.at(1) == '\x04') {
                    ++zeroes;
                    count = 0;
                }
                pending_.remove(0, 2);
            } else {
                pending_.remove(0, 1);
            }
        }
    });
}

}  // namespace sim
