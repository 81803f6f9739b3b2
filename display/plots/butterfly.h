#pragma once
// One half of the two-log ("butterfly") picture, 8 x 8 inches: the current
// log's column of signal, fluorescence or scatter against depth, the left half
// mirrored so that both logs grow outward from the centre line, with its frame,
// depth and value axes and titles.
#include "display/draw/plot_scale.h"

#include <array>
#include <string>

namespace core {
struct LogArrays;
struct Modes;
class Settings;
}  // namespace core

namespace display {

class DrawLayer;

struct ButterflyInput {
    const core::LogArrays& log;
    const core::Modes& modes;
    const core::Settings& settings;  // Butterfly optPlot, AdvOptions chkScatterFill
    int32_t dataPoints = 0;
    std::array<float, 2> scatterRange{};
    std::array<float, 2> fluorRange{};
    std::string signalAxisTitle;
};

// Draws the right half (x 4 to 8) or the mirrored left half (x 0 to 4) on the current target;
// the plot scale's value range and the page origin are as before afterwards.
void DrawButterflyPanel(DrawLayer& layer, const ButterflyInput& input, PlotScale& scale, bool rightHalf);

void DrawButterflyAxes(DrawLayer& layer, const PlotScale& scale, bool colorMode, float x0, float columnLeft,
                       float halfWidth, float columnTop, float columnHeight, bool mirrored);

// Tick label of the butterfly axes; span is the tick count times the step.
std::string butterflyTickLabel(double value, double span, bool valueAxis);

// "0.0E-0": one digit, one decimal, exponent signed only when negative.
std::string formatScientific(double value);

}  // namespace display
