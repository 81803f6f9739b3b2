#pragma once
// One callout slot as a self-contained panel in page inches: the slot's
// waveform on its value axis, two rows of captioned facts (log and callout or
// note and lifetimes, the depth and the signal) and the colour swatches. Drawn
// on whatever target the drawing layer holds (the callout image, a page).
#include "display/draw/plot_scale.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace display {

class DrawLayer;

struct CalloutPanelData {
    float top = 0, bottom = 0;  // the slot's depth range (sentinels -666, -999, -444)
    std::string caption;        // the slot's label line
    float signal = 0, stdDev = 0;
    int32_t colour = 0, colourFluor = 0;
    std::string tau;  // "Tau: ..." of the slot
    std::string fileTitle;
    bool metric = false;
    bool hideDepthScale = false;
    std::string signalUnit = "%RE";
    bool colourMode = false;
    bool lifetimeOn = false;
    bool fitNoDisplay = false;
    bool dravlin = false;
    bool hdMode = false;
    std::span<const float> wave;  // the slot's waveform
    std::array<int32_t, 3> boundaries{};
    // The decay-fit overlay of the slot in a rectangle (top, left, height, width); returns 1 when
    // it drew. Runs first when lifetimeOn.
    std::function<int(float, float, float, float)> fitOverlay;
};

struct CalloutPanelTexts {
    std::string depth, signal;
};
// The depth and signal texts of the panel; shown and printed only, so in the operator's decimal sign.
CalloutPanelTexts calloutPanelTexts(const CalloutPanelData& d, int slot);
// A value-axis label of the panel: whole numbers, or "5.0E3" when the axis reaches 10000.
std::string calloutAxisLabel(double value, bool exponent);

// The panel of slot within H x W inches from the page origin, which it sets to 0.02, 0.02.
void DrawCalloutPanel(DrawLayer& layer, PlotScale& scale, int slot, float H, float W, const CalloutPanelData& d);

}  // namespace display
