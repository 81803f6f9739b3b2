// GPS receiver text: NMEA arrivals (cut at zero bytes) into the driver. The
// partial-line buffer stays bounded and a fix, once taken, stays a position.
#include <QCoreApplication>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fuzz_host.h"
#include "fuzz_support.h"
#include "instruments/gps/cryn_gps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzsupport::Host host;
    cRYN_GPS gps(host);
    for (const std::string& piece : fuzzsupport::arrivals(fuzzsupport::text(data, size))) {
        if (piece.empty()) continue;
        gps.OnComm(piece);
        if (gps.pending().size() > 4096 + piece.size()) std::abort();
    }
    if (std::isfinite(gps.Latitude_Dec()) && std::fabs(gps.Latitude_Dec()) > 90.0f) std::abort();
    if (std::isfinite(gps.Longitude_Dec()) && std::fabs(gps.Longitude_Dec()) > 180.0f) std::abort();
    float e = 0, n = 0;
    std::int16_t zone = 0;
    bool north = false;
    cRYN_GPS::LL_UTM(gps.Latitude_Dec(), gps.Longitude_Dec(), e, n, zone, north);
    return 0;
}
