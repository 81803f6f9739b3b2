#pragma once
// Axis scales: the tick step of the series 1, 2, 5 x 10^k for a value range, the
// tick label texts, and a complete axis (frame, major and minor ticks, labels)
// drawn on the current target.
#include "core/regional.h"

#include <cstdint>
#include <string>

namespace display {

class DrawLayer;

struct TickStep {
    int32_t count = 0;  // number of ticks counted from zero: round(maximum / step) + 1
    float step = 0;
};

// Chooses the step for (maximum - minimum) / intervals. previousStep is kept when no candidate
// qualifies (a range that is not a number). A count that does not fit 32 bits comes back as 0.
TickStep AxisTickStep(float maximum, float minimum, int32_t intervals, float previousStep = 0);

// Label of a major tick of a linear axis (value is taken as its magnitude).
// The decimal sign follows the regional convention.
std::string axisLabelText(double value, char decimalPoint = core::regional::decimalSign());
// Label of a decade of a logarithmic axis.
std::string logAxisLabelText(double decade, char decimalPoint = core::regional::decimalSign());

enum class AxisOrientation : int32_t { VerticalUp = 0, VerticalDown = 1, Horizontal = 2 };

// How far below a horizontal axis its labels' line begins (target units, twips).
inline constexpr double kHorizontalLabelDrop = 80.0;

struct AxisSpec {
    AxisOrientation orientation = AxisOrientation::VerticalDown;
    bool minorTicks = true;
    bool labels = true;
    bool frame = false;
    int32_t labelSize = 7;
    float top = 0, left = 0, height = 0, width = 0;
    int32_t intervals = 10;
    bool logarithmic = false;
    bool rightSide = false;
    bool mirroredHorizontal = false;
    bool mirroredVertical = false;
};

// Draws the axis. minimum and maximum are the caller's variables: an empty range widens the
// maximum by one, a logarithmic minimum of 0 or less becomes 0.01.
void DrawAxisLabels(DrawLayer& layer, AxisSpec spec, float& minimum, float& maximum);

// Base-10 logarithm that first replaces a value of 0 or less by 0.01 (in the caller's variable).
double Log10Safe(float& value);

}  // namespace display
