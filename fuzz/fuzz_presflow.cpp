// The pressure and flow board's text lines, cut into arrivals at zero bytes.
#include <cstdint>

#include "fuzz_host.h"
#include "fuzz_support.h"
#include "instruments/presflow/cls_pellarin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzsupport::Host host;
    clsPellarin board(host);
    board.setCommandPauseMs(0);
    for (const std::string& piece : fuzzsupport::arrivals(fuzzsupport::text(data, size))) {
        if (piece.empty()) continue;
        board.OnComm_Int(piece);
    }
    return 0;
}
