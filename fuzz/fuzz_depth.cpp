// The depth board's text lines ("U2...", "N...", "I..."): byte 0 picks the
// set-up (metric, continuous depth), the rest is cut into arrivals at zero
// bytes and handed to the driver as the board's port delivers them.
#include <cmath>
#include <cstdint>

#include "fuzz_host.h"
#include "fuzz_support.h"
#include "instruments/depth/board_protocol.h"
#include "instruments/depth/cryn_depth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzsupport::Host host;
    if (size < 1) return 0;
    host.metricFlag = (data[0] & 1) != 0;
    host.continuous = (data[0] & 2) != 0;
    cRYN_Depth depth(host);
    depth.setCommandPauseMs(0);
    depth.Init_Int(0);
    depth.Push_Begin((data[0] & 4) != 0);
    const auto rest = fuzzsupport::text(data + 1, size - 1);
    for (const std::string& piece : fuzzsupport::arrivals(rest)) {
        if (piece.empty()) continue;
        depth.OnComm_Int(piece);
    }
    // The line helpers on their own, over the whole input.
    std::string buffer(rest);
    std::vector<std::string> lines;
    board::TakeLines(buffer, lines);
    for (const std::string& l : lines) (void)board::HexToLong(l);
    return 0;
}
