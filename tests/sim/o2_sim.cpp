/*
 * Builds reply lines from the public reading fields and sends them, by direct call or on each
 * timer tick. Both ways share sendReading(), so both advance the oxygen value.
 */
#include "sim/o2_sim.h"

namespace sim {

QByteArray o2Reply(int amplitude, int phase100, int temperature100, int oxygen100, int error) {
    return "A" + QByteArray::number(amplitude) + ";P" + QByteArray::number(phase100) + ";T" +
           QByteArray::number(temperature100) + ";O" + QByteArray::number(oxygen100) + ";E" +
           QByteArray::number(error) + "\r\n";
}

O2Sim::O2Sim(QObject* parent) : PtyDevice(parent) {
    connect(&timer_, &QTimer::timeout, this, [this] { sendReading(); });
}

void O2Sim::sendReading() {
    send(o2Reply(amplitude, phase100, temperature100, oxygen100, error));
    // Stepped after sending: from 2095 with step 5, the replies carry 2095, 2100, 2105.
    oxygen100 += oxygenStep100;
    ++sentCount;
}

void O2Sim::start(int intervalMs) {
    timer_.start(intervalMs);
}

}  // namespace sim
