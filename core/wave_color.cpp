/*
 * Turns four channel values into packed colours. setOffColor stores an off-colour as shares of its
 * parts' sum; channelColors spreads one channel over red, green and blue by those shares, adds the
 * mapped channels and hands the totals to scaledColor, which scales them by the largest.
 */
#include "core/wave_color.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace core {

namespace modColor {

std::string ColorToHexRGB(std::int32_t colour) {
    const std::int32_t value = (GetRed(colour) * 256 + GetGreen(colour)) * 256 + GetBlue(colour);
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(value));
    return text;
}

}  // namespace modColor

void ColorMapping::setOffColor(std::int32_t colour) {
    if (colour < 0) {
        shareR = shareG = shareB = 0.0f;
        return;
    }
    offR = modColor::GetRed(colour);
    offG = modColor::GetGreen(colour);
    offB = modColor::GetBlue(colour);
    const double sum = static_cast<double>(offR) + offG + offB;
    if (sum != 0.0) {
        // The shares add up to about 1, so the channel is divided among the parts: 255, 102, 0
        // gives 0.714, 0.286 and 0.
        shareR = static_cast<float>(offR / sum);
        shareG = static_cast<float>(offG / sum);
        shareB = static_cast<float>(offB / sum);
    }
}

namespace {

// Scales three parts by their largest (1 when 0) to 0..255 and rounds halves to even.
std::int32_t scaledColor(float r, float g, float b) {
    float m = r;
    if (g > m) m = g;
    if (b > m) m = b;
    if (m == 0.0f) m = 1.0f;
    auto part = [m](float v) -> std::int32_t {
        float x = static_cast<float>(static_cast<double>(v) / m * 255.0);
        if (x > 255.0f) x = 255.0f;
        if (!(x >= 0.0f)) x = 0.0f;  // also a value that is not a number
        return static_cast<std::int32_t>(std::nearbyint(x));
    };
    return modColor::RGB(part(r), part(g), part(b));
}

}  // namespace

ChannelColors channelColors(std::span<const float, 4> s, const ColorMapping& m, bool redDamp) {
    // Checked before the span is indexed, which does no range check itself; the off-colour channel
    // is read even when its shares are 0.
    for (std::int32_t index : {m.red, m.green, m.blue, m.offColor})
        if (index < 0 || index > 3) throw std::out_of_range("Colour channel index outside 0..3");
    const double off = s[static_cast<std::size_t>(m.offColor)];
    float r = static_cast<float>(s[static_cast<std::size_t>(m.red)] + off * m.shareR);
    const float g = static_cast<float>(s[static_cast<std::size_t>(m.green)] + off * m.shareG);
    const float b = static_cast<float>(s[static_cast<std::size_t>(m.blue)] + off * m.shareB);
    // Damping must come before the scaling to show in the ratios: red 4 and green 2 become 3 and
    // 2, so green ends at 170 instead of 128.
    if (redDamp) r = static_cast<float>(r * 0.75);
    return ChannelColors{scaledColor(r, g, b), scaledColor(s[1], s[2], s[3])};
}

}  // namespace core
