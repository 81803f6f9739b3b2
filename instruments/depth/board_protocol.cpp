/*
 * Converts between the board's text and numbers without keeping state or touching a port. Received
 * characters go through TakeLines, whose lines the caller decodes with HexToLong and, for analog
 * channels, CountsToVolts; IntervalCommands builds text for the opposite direction.
 */
#include "instruments/depth/board_protocol.h"

#include <cstdio>

namespace board {

namespace {
// "N" and its 8 hex digits.
constexpr size_t kLongestLine = 9;
}

std::optional<int32_t> HexToLong(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // More than 8 digits would shift the leading ones out of the 32-bit value.
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
        value = (value << 4) | d;
    }
    return static_cast<int32_t>(value);
}

// Half scale, 0x800 = 2048 counts, gives 2.5 V.
float CountsToVolts(int32_t counts) {
    return static_cast<float>(counts * 0.001220703125);
}

bool TakeLines(std::string& buffer, std::vector<std::string>& lines) {
    lines.clear();
    if (buffer.find('\r') == std::string::npos) {
        if (buffer.size() > kLongestLine + 1) buffer.erase(0, buffer.size() - (kLongestLine + 1));
        return false;
    }
    size_t start = 0;
    for (;;) {
        const size_t cr = buffer.find('\r', start);
        if (cr == std::string::npos) break;
        lines.emplace_back(buffer, start, cr - start);
        start = cr + 1;
    }
    buffer.erase(0, start);
    if (buffer.size() > kLongestLine + 1) buffer.erase(0, buffer.size() - (kLongestLine + 1));
    return true;
}

std::vector<std::string> IntervalCommands(int32_t& intervalMs) {
    if (intervalMs < 2) intervalMs = 1000;
    // The upper limit keeps the value within four hex digits, which are sent as two bytes: 1000 is
    // 03E8 and gives "W0403" and "W05E8".
    if (intervalMs > 65535) intervalMs = 65535;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(intervalMs));
    const std::string h(hex);
    return {"W0400", "W0500", "W04" + h.substr(0, 2), "W05" + h.substr(2, 2)};
}

}  // namespace board
