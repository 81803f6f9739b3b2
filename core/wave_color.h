#pragma once
// Waveform colour: the four channel values of an analysis mapped to a GDI
// colour (red in bits 0-7, green 8-15, blue 16-23), with one channel optionally
// mixed in as an off-colour of its own hue; and the small colour helpers.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace core {

namespace modColor {
// r + 256 g + 65536 b.
inline std::int32_t RGB(std::int32_t r, std::int32_t g, std::int32_t b) {
    return r + 256 * g + 65536 * b;
}
inline std::int32_t GetRed(std::int32_t colour) {
    return colour & 0xFF;
}
inline std::int32_t GetGreen(std::int32_t colour) {
    return (colour >> 8) & 0xFF;
}
inline std::int32_t GetBlue(std::int32_t colour) {
    return (colour >> 16) & 0xFF;
}
// Six upper-case hexadecimal digits, red first: RGB(255, 102, 0) gives "FF6600".
std::string ColorToHexRGB(std::int32_t colour);
}  // namespace modColor

// Which channel value (0..3 = channels 1..4) feeds red, green, blue and the
// off-colour, and the off-colour's parts and shares.
struct ColorMapping {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    std::int32_t offColor = 0;
    std::int32_t offR = 0;  // parts of the off-colour, 0..255
    std::int32_t offG = 0;
    std::int32_t offB = 0;
    float shareR = 0.0f;  // part / (sum of the parts); all 0: no off-colour mixed in
    float shareG = 0.0f;
    float shareB = 0.0f;

    bool sharesOff() const { return shareR == 0.0f && shareG == 0.0f && shareB == 0.0f; }
    // Sets the off-colour: a negative colour switches it off (shares 0, parts kept);
    // otherwise stores the parts and, when they do not sum to 0, the shares.
    void setOffColor(std::int32_t colour);
};

struct ChannelColors {
    std::int32_t color = 0;     // the mapped colour
    std::int32_t inverted = 0;  // red from channel 2, green 3, blue 4, unmapped and undamped
};

// The colour of channel values s (indices as in the mapping, each 0..3). With
// redDamp the red part is scaled by 0.75 before the parts are scaled to 255.
// Parts are scaled by their largest (1 when 0), clamped to 0..255 (a value
// that is not a number counts as 0) and rounded halves to even. A mapping index
// outside 0..3 is refused with std::out_of_range.
ChannelColors channelColors(std::span<const float, 4> s, const ColorMapping& mapping, bool redDamp);

}  // namespace core
