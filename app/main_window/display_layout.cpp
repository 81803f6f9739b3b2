#include "app/main_window/display_layout.h"

#include <cmath>

#include "core/number_text.h"

namespace app {

DisplayLayout layoutDisplay(const LayoutInput& in) {
    DisplayLayout out;
    const int p = in.twipsPerPixel;
    out.commandWidth = 300 * p;
    out.waveWidth = 300 * p;
    out.calloutWidth = 180 * p;
    if (in.minimized) return out;
    if (in.commandHeight + 1 > in.scaleHeight) return out;
    out.laidOut = true;
    // A waveform window too low for its rows scrolls them: the column takes the scroll bar beside
    // its rows, and the main log window gives up that much.
    if (in.scaleHeight - in.commandHeight - 1 < in.waveLeastHeight) {
        out.commandWidth += in.scrollBarWidth;
        out.waveWidth += in.scrollBarWidth;
    }

    out.tab = {in.tabLeft, 0, in.tabWidth, in.scaleHeight};
    out.command = {in.tabLeft + in.tabWidth, 0, out.commandWidth, in.commandHeight};
    out.wave = {out.command.left, in.commandHeight + 1, out.waveWidth, in.scaleHeight - in.commandHeight - 1};
    out.callout = {out.wave.left + out.wave.width, 0, out.calloutWidth, in.scaleHeight};

    // The main log window takes what is left; with the panel collapsed it leaves room for the
    // secondary window at the right edge.
    int w = in.scaleWidth - out.wave.left - out.wave.width - out.calloutWidth;
    if (in.tabWidth < 1000) w -= 180 * p;
    if (w < 276 * p) w = 276 * p;
    out.fvd = {out.callout.left + out.callout.width, 0, w, in.scaleHeight};

    out.secondary = {out.fvd.left + out.fvd.width, 0, 180 * p, out.fvd.height};

    out.mainPlotHeight = out.fvd.height - 340 - 24 * p;
    out.mainPlotWidth = out.fvd.width - kMainPlotLeft - 20;
    out.secondaryPlotHeight = out.mainPlotHeight;
    out.secondaryPlotWidth = out.secondary.width - kSecondaryPlotLeft - 20;
    out.halfPlotWidth = out.secondaryPlotWidth / 2 - 10;
    out.halfPlotRightLeft = kSecondaryPlotLeft + out.halfPlotWidth + 20;
    return out;
}

std::optional<DepthWindowTexts> elevationDepthWindow(float elevation, const std::string& upperText,
                                                     const std::string& lowerText) {
    const float upper = static_cast<float>(core::leadingNumber(upperText));
    const float lower = static_cast<float>(core::leadingNumber(lowerText));
    if (!(lower < upper)) return std::nullopt;
    DepthWindowTexts t;
    t.depthMin = core::formatGeneral(static_cast<float>(elevation - upper));
    // The lower edge follows from the text just written, as the box holds it.
    const float top = static_cast<float>(core::leadingNumber(t.depthMin));
    t.depthMax = core::formatGeneral(static_cast<float>(top + (upper - lower)));
    return t;
}

}  // namespace app
