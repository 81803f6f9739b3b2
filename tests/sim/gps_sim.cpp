/*
 * Frames a body as an NMEA sentence: "A" becomes "$A*41" and CR LF, 41h being its XOR.
 */
#include "sim/gps_sim.h"

#include <cstdio>

namespace sim {

QByteArray nmeaSentence(const QByteArray& body) {
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", sum & 0xFF);
    return "$" + body + "*" + QByteArray(hex) + "\r\n";
}

}  // namespace sim
