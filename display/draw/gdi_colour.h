#pragma once
// Colours are kept as GDI colour integers (red in the low byte, 0x00BBGGRR), as
// stored in log tables and settings. System colours (high bit set) map to the
// usual desktop values.
#include <QColor>
#include <cstdint>

namespace display {

inline constexpr int32_t kWhite = 0xFFFFFF;
inline constexpr int32_t kBlack = 0;
inline constexpr int32_t kRed = 0x0000FF;
inline constexpr int32_t kSystemGrayText = static_cast<int32_t>(0x80000011u);

constexpr int32_t rgb(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

inline QColor toQColor(int32_t gdi) {
    if (gdi < 0) {
        // System colour index in the low byte; only the grey text colour is used by the plots.
        if ((gdi & 0xFF) == 0x11) return QColor(109, 109, 109);
        return QColor(0, 0, 0);
    }
    return QColor(gdi & 0xFF, (gdi >> 8) & 0xFF, (gdi >> 16) & 0xFF);
}

inline int32_t fromQColor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

}  // namespace display
