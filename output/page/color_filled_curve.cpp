/*
 * Paints a curve against depth as a coloured area made of thin horizontal bands, one per 0.001 of
 * the plot height, then its outline, optional reference marks and background trims. Each band
 * takes its depth from the scale, finds the table points around it and interpolates value and
 * colour between them. The band loop leaves its values in the layer's step buffer, which the
 * outline loop reads back, so the two must run in that order. Drawing order matters too: later
 * shapes cover earlier ones, and the trims come last.
 */
#include "output/page/color_filled_curve.h"

#include "display/draw/axis.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace output::page {

namespace {

// The table holds colours as floats, which represent whole numbers exactly up to 2^24, so a 24-bit
// colour survives. NaN and infinity become 0.
int32_t roundColour(float c) {
    const double r = std::nearbyint(static_cast<double>(c));
    if (!std::isfinite(r)) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(r) & 0xFFFFFFFF);
}

int channel(int32_t colour, int shift) { return (colour >> shift) & 0xFF; }

}  // namespace

// Mixes each of the three bytes on its own, so no carry crosses from one to the next; bits 24 to
// 31 of the result are 0. With bytes 10 and 20 and f = 0.25, 12.5 rounds to the even 12 in the
// default rounding mode. A fraction that is not finite gives 0.
int32_t mixColour(int32_t c0, int32_t c1, double f) {
    int32_t mixed = 0;
    for (int shift : {0, 8, 16}) {
        const double c = channel(c0, shift) + f * (channel(c1, shift) - channel(c0, shift));
        const double r = std::isfinite(c) ? std::clamp(std::nearbyint(c), 0.0, 255.0) : 0.0;
        mixed |= static_cast<int32_t>(r) << shift;
    }
    return mixed;
}

void DrawColorFilledCurve(display::DrawLayer& layer, const ColourColumnData& data, float top, float left,
                          float height, float width, display::PlotScale& scale, float referenceValue,
                          int32_t& lineWidth, bool keepAbove, bool rightToLeft, float referenceDepth,
                          float depthLineEnd, const ColourColumnOptions& options) {
    if (!layer.gTarget) return;
    display::Canvas& target = *layer.gTarget;
    // -666 asks for the default width. The parameter is a reference, so the caller's variable
    // receives the replacement as well.
    if (lineWidth == -666) lineWidth = target.isPrinter() ? -1 : 1;
    const float depthTop = scale.gDepthTop, depthBottom = scale.gDepthBottom;
    // Written as negated comparisons so that a NaN height, width or depth is refused too. A value
    // scale running from high to low is accepted.
    if (!(height > 0) || !(width > 0) || !(depthBottom > depthTop) || !(scale.gValueMax != scale.gValueMin)) return;
    // P is the index of the last usable row, not a count; an invalid table gives -1. Columns 0, 1
    // and 2 are read as depth, value and colour.
    const int32_t P = std::min(data.lastPoint, data.table.valid() ? data.table.lastRow() : -1);
    if (P < 0 || data.table.columns < 3) return;

    const int32_t background = layer.gInverseColors ? display::kBlack : display::kWhite;
    const bool lg = data.logarithmic;
    double lmin = 0, lmax = 0;
    if (lg) {
        lmin = display::Log10Safe(scale.gValueMin);
        lmax = display::Log10Safe(scale.gValueMax);
        if (lmax == lmin) return;
    }
    const double vmin = scale.gValueMin, vmax = scale.gValueMax;
    // Offset from the zero edge, deliberately not clamped: the reference line needs to see when it
    // falls outside. On a linear scale of 0 to 150 over width 3, the value 50 gives 1.
    auto X = [&](double v) {
        if (lg) {
            float f = static_cast<float>(v);
            const double l = display::Log10Safe(f);
            return (l - lmin) / ((lmax - lmin) / width);
        }
        return (v - vmin) / ((vmax - vmin) / width);
    };
    auto clampX = [&](double x) { return std::clamp(x, 0.0, static_cast<double>(width)); };

    const int64_t N = static_cast<int64_t>(std::nearbyint(static_cast<double>(height) / 0.001));
    // Depth covered by one step: 100 to 200 over a height of 10 makes N = 10000 and s = 0.01.
    const float s = static_cast<float>((depthBottom - depthTop) / (height / 0.001));
    const float bottom = layer.gPlotMaxFixed1 ? layer.gPlotMax1 : depthBottom;
    const float countFrom = layer.gPlotMaxFixed2 ? layer.gPlotMax2 : depthTop;
    auto depth = [&](int32_t i) { return data.table.at(0, i); };
    const float firstDepth = depth(0), lastDepth = depth(P);

    // The first point (of 0 .. P - 1) at or below a step's depth, P when none. Steps get deeper
    // one by one, so over depths that never decrease a moving index finds the same point.
    bool monotone = !options.literalSearch && s > 0;
    for (int32_t k = 1; monotone && k < P; ++k)
        if (!(depth(k) >= depth(k - 1))) monotone = false;
    // The loop above compares nothing when P is 1, so a NaN first depth is caught here. The moving
    // index would stop at it, whereas the full search passes over it.
    if (monotone && P > 0 && !(depth(0) == depth(0))) monotone = false;
    int32_t moving = 0;
    auto pointFor = [&](float d) {
        if (monotone) {
            while (moving < P && depth(moving) < d) ++moving;
            return moving;
        }
        for (int32_t k = 0; k < P; ++k)
            if (depth(k) >= d) return k;
        return P;
    };

    std::vector<double>& values = layer.gStepValues;
    values.assign(static_cast<size_t>(N + 1), 0.0);
    // The steps' boxes, drawn in one call after the loop (nothing else is drawn between them).
    std::vector<display::DrawLayer::FilledBox>& boxes = layer.gStepBoxes;
    boxes.clear();
    int64_t reached = N + 1;  // steps before this one were reached by the bands
    // Computed from the index each time rather than summed, so rounding errors do not build up
    // over thousands of steps.
    auto stepDepth = [&](int64_t i) { return static_cast<float>(depthTop + static_cast<double>(i) * s); };
    auto stepY = [&](int64_t i) { return static_cast<float>(top + 0.001 * static_cast<double>(i)); };

    for (int64_t i = 0; i <= N; ++i) {
        const float d = stepDepth(i);
        const int32_t j = pointFor(d);
        double value = 0;
        int32_t colour = 0;
        // Until the point found reaches countFrom, the step keeps value 0 and colour 0 but still
        // goes through the code below.
        if (depth(j) >= countFrom) {
            if (d > bottom || d > lastDepth) {
                reached = i;
                break;
            }
            if (j == 0) {
                value = data.table.at(1, 0);
                colour = roundColour(data.table.at(2, 0));
            } else {
                const double d0 = depth(j - 1), d1 = depth(j);
                // Point j - 1 lies above d and point j at or below it, so the divisor is positive
                // for ordinary depths. Depths 100 and 102 with values 20 and 40 give f = 0.25 and
                // value 25 at d = 100.5.
                const double f = (d - d0) / (d1 - d0);
                value = data.table.at(1, j - 1) + f * (data.table.at(1, j) - data.table.at(1, j - 1));
                colour = mixColour(roundColour(data.table.at(2, j - 1)), roundColour(data.table.at(2, j)), f);
            }
        }
        // A cut at the lower point blanks the band's colour only; the value stays, so the outline
        // still follows it.
        if (data.pointCut && static_cast<size_t>(j) < data.pointCut->size() && (*data.pointCut)[static_cast<size_t>(j)])
            colour = background;
        values[static_cast<size_t>(i)] = value;
        if (d >= firstDepth) {
            // The band is 0.0012 high against a step of 0.001, so neighbours overlap and rounding
            // leaves no gaps between them.
            const float x = static_cast<float>(clampX(X(value)));
            if (rightToLeft)
                boxes.push_back({left + width, -x, stepY(i), -0.0012f, colour});
            else
                boxes.push_back({left, x, stepY(i), -0.0012f, colour});
        }
    }
    layer.DrawFilledBoxes(boxes);

    // The outline, a short line a step, drawn in one call.
    auto base = [&](double x) { return static_cast<float>(rightToLeft ? left + width - x : left + x); };
    std::vector<std::array<float, 4>>& outline = layer.gStepLines;
    outline.clear();
    double previousX = 0;
    for (int64_t i = 0; i <= N; ++i) {
        // Steps from reached onward sit at offset 0, so the outline returns to the base edge and
        // follows it down.
        const double x = i < reached ? clampX(X(values[static_cast<size_t>(i)])) : 0.0;
        if (i >= 1 && stepDepth(i) >= firstDepth) outline.push_back({base(previousX), stepY(i - 1), base(x), stepY(i)});
        // Updated even when no line was added, so the first segment starts at the previous step's
        // offset instead of at 0.
        previousX = x;
    }
    layer.DrawLines(outline, display::kBlack, lineWidth, 0.005f);

    // A reference of 0 means none, here and for the depth below.
    if (referenceValue != 0) {
        const double x = X(referenceValue);
        if (x >= 0 && x <= width) {
            const float xr = base(x);
            layer.DrawLine(xr, top, xr, static_cast<float>(top + target.scaleHeight()), display::kBlack, 0, true);
        }
    }
    if (referenceDepth != 0) {
        const double y = (referenceDepth - depthTop) / ((depthBottom - depthTop) / height);
        if (y >= 0 && y <= height) {
            const float yy = static_cast<float>(top + y);
            const int32_t blue = display::rgb(0, 0, 255);
            layer.DrawLine(left, yy, depthLineEnd, yy, blue, 1, true);
            // The arrowhead stands on the line with its tip at yy, 0.11 right of the middle, and
            // is 0.1 wide and 0.1 high.
            const float c = left + width / 2 + 0.11f;
            layer.DrawLine(c, yy, c - 0.05f, yy - 0.1f, blue);
            layer.DrawLine(c, yy, c + 0.05f, yy - 0.1f, blue);
            layer.DrawLine(c - 0.05f, yy - 0.1f, c + 0.05f, yy - 0.1f, blue);
        }
    }

    // Background strips over the plot's surroundings hide whatever was drawn past its edges; a
    // size of 0 or less leaves a strip out.
    if (!keepAbove && options.trimAbove > 0)
        layer.DrawBox(left, 0.99f * width, top, -options.trimAbove, background, true, false, false);
    if (options.trimLeft > 0) layer.DrawBox(left, -options.trimLeft, top, height, background, true, false, false);
    if (options.trimBelow > 0)
        layer.DrawBox(left, 0.99f * width, top + height, options.trimBelow, background, true, false, false);
}

}  // namespace output::page
