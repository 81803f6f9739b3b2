/*
 * Draws one half of a two-log picture in layers that depend on their order: the data curve, white
 * masks over what sticks out above and below the column, then frames, axes and titles. The panel
 * routine picks the table, columns and value range, and puts that range into the shared plot
 * scale, from which the curve and the axes both work. The scale's range and the layer's origin are
 * borrowed this way and put back at the end. Tick labels are formatted by the span of the whole
 * axis.
 */
#include "display/plots/butterfly.h"

#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/regional.h"
#include "core/settings.h"
#include "display/draw/axis.h"
#include "display/draw/data_curve.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"

#include <cmath>
#include <string>

namespace display {

namespace {

// The four blanks put in front guarantee that there are four characters to take, so "2.5" comes
// back right-aligned as " 2.5".
std::string lastFour(const std::string& text) {
    std::string padded(4, ' ');
    padded.append(text);
    return padded.substr(padded.size() - 4);
}

}  // namespace

std::string formatScientific(double value) {
    // Zero has no logarithm, so it must leave before the exponent is computed.
    if (value == 0) return "0.0E0";
    // The floor keeps the mantissa at one digit before the point, also below 1: 12345 gives
    // exponent 4 and "1.2E4", 0.05 gives exponent -2 and "5.0E-2".
    int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    double mantissa = value / std::pow(10.0, exponent);
    // Round the mantissa to one decimal, halves away from zero; 9.95 becomes 1.0 of the next power.
    double rounded = std::floor(std::fabs(mantissa) * 10.0 + 0.5) / 10.0;
    if (rounded >= 10.0) {
        rounded /= 10.0;
        ++exponent;
    }
    return (value < 0 ? "-" : "") + core::regional::formatNumber(rounded, "0.0") + "E" + std::to_string(exponent);
}

// The span, not the value, chooses the pattern, so the labels of one axis look alike. A span of 50
// gives one decimal and 500 gives whole numbers; from 10000 a value axis turns to the scientific
// form, where 15000 reads "1.5E4", while a depth axis stays with whole numbers.
std::string butterflyTickLabel(double value, double span, bool valueAxis) {
    auto fixed = [](double v, const char* pattern) { return core::regional::formatNumber(v, pattern); };
    if (span < 100) return lastFour(fixed(value, "#0.0"));
    if (!valueAxis || span < 10000) return lastFour(fixed(value, "#0"));
    return formatScientific(value);
}

void DrawButterflyAxes(DrawLayer& layer, const PlotScale& scale, bool colorMode, float x0, float columnLeft,
                       float halfWidth, float columnTop, float columnHeight, bool mirrored) {
    // Width of the column itself, without the strip for the depth labels: 4 - (4.35 - 4) = 3.65 in
    // the right half.
    const float w = halfWidth - (columnLeft - x0);
    const float t = 0.05f;
    const float bottom = columnTop + columnHeight;

    const TickStep depth = AxisTickStep(scale.gDepthBottom, scale.gDepthTop, 10);
    const double depthRange = static_cast<double>(scale.gDepthBottom) - scale.gDepthTop;
    // A positive range keeps the division below from failing, and the limit on the count bounds
    // the tick loops.
    if (depth.step > 0 && depthRange > 0 && depth.count >= 0 && depth.count < 1000000) {
        const double depthScale = columnHeight / depthRange;
        const double span = depth.count * static_cast<double>(depth.step);
        // Ticks are multiples of the step counted from zero, not from the top of the window. Those
        // above the window are skipped, and the first one past the bottom ends the loop. With a
        // window of 0 to 20 on a column 7.55 high starting at 0.25, depth 10 lands at 0.25 + 10 *
        // 0.3775 = 4.025.
        auto depthTicks = [&](double step, int64_t last, float length, bool labels) {
            for (int64_t k = 0; k <= last; ++k) {
                const double d = k * step;
                if (d < scale.gDepthTop) continue;
                const double y = columnTop + (d - scale.gDepthTop) * depthScale;
                if (y > bottom) break;
                const float fy = static_cast<float>(y);
                layer.DrawLine(x0, fy, x0 + length, fy, kBlack);
                layer.DrawLine(columnLeft - length, fy, columnLeft, fy, kBlack);
                layer.DrawLine(x0 + halfWidth - length, fy, x0 + halfWidth, fy, kBlack);
                if (labels) layer.DrawLabel(butterflyTickLabel(d, span, false), x0 + 0.055f, fy - 0.07f, 9);
            }
        };
        depthTicks(depth.step, depth.count, t, true);
        // Ten short ticks per step; every tenth falls on a long tick and is hidden by it.
        depthTicks(depth.step / 10.0, 10 * static_cast<int64_t>(depth.count), t / 2, false);
    }
    // In colour mode the column has no value axis, only the depth ticks above.
    if (colorMode) return;

    const TickStep value = AxisTickStep(scale.gValueMax, scale.gValueMin, 5);
    const double valueRange = static_cast<double>(scale.gValueMax) - scale.gValueMin;
    // Written as negated comparisons so that a NaN step or range is turned away too.
    if (!(value.step > 0) || !(valueRange > 0) || value.count < 0 || value.count >= 1000000) return;
    const double valueScale = w / valueRange;
    const double span = value.count * static_cast<double>(value.step);
    // A tick on the column's far edge stays in despite the rounding of the single-precision geometry.
    const double slack = 1e-4 * w;
    auto valueTicks = [&](double step, int64_t last, float length, bool labels) {
        for (int64_t k = 0; k <= last; ++k) {
            const double v = k * step;
            if (v < scale.gValueMin) continue;
            const double offset = (v - scale.gValueMin) * valueScale;
            // The mirrored half measures from the centre line to the left. For a range of 0 to 100
            // and a width of 3.65, value 40 has offset 1.46 and lies at 5.81 in the right half and
            // at 2.54 in the left.
            const double x = mirrored ? columnLeft + w - offset : columnLeft + offset;
            if (mirrored ? x < columnLeft - slack : x > columnLeft + w + slack) break;
            const float fx = static_cast<float>(x);
            layer.DrawLine(fx, bottom, fx, bottom + length, kBlack);
            layer.DrawLine(fx, columnTop, fx, columnTop + length, kBlack);
            if (!labels) continue;
            // In the right half a tick within 0.13 of the outer edge gets no label, as its text
            // would run over the frame.
            const bool room = mirrored ? x < columnLeft + w + 0.13 : x < columnLeft + w - 0.13;
            if (!room) continue;
            const std::string text = butterflyTickLabel(v, span, true);
            // The mirrored half's centre label would reach into the other half, whose masks cut it:
            // it ends at the centre line instead.
            const float halfEnd = x0 + halfWidth;
            if (mirrored && fx - 0.1f + layer.LabelWidth(text, 9) > halfEnd)
                layer.DrawLabel(text, halfEnd, bottom + t, 9, true);
            else
                layer.DrawLabel(text, fx - 0.1f, bottom + t, 9);
        }
    };
    valueTicks(value.step, value.count, t, true);
    valueTicks(value.step / 10.0, 10 * static_cast<int64_t>(value.count), 0.025f, false);
}

void DrawButterflyPanel(DrawLayer& layer, const ButterflyInput& in, PlotScale& scale, bool rightHalf) {
    // Leaves before anything shared is changed, so there is nothing to restore.
    if (!layer.gTarget) return;
    const float savedOriginX = layer.gOriginX, savedOriginY = layer.gOriginY;
    const float savedMin = scale.gValueMin, savedMax = scale.gValueMax;
    // The picture uses fixed positions from its own corner, so an origin left by a page must not
    // shift it.
    layer.gOriginX = layer.gOriginY = 0;

    const core::LogArrays& log = in.log;
    TableView table = TableView::of(log.gDataTable);
    int valueColumn = 1, colourColumn = 2;
    bool perPoint = true;
    std::string title;
    if (in.modes.gProcessMode == 1) {
        int choice = in.settings.selectedIndex("Butterfly", "optPlot");
        // With no option selected the signal is plotted, as for choice 0: columns 1 and 2 with the
        // scale's own value range.
        if (choice < 0) choice = 0;
        if (choice == 1) {
            title = "Fluorescence";
            scale.gValueMin = in.fluorRange[0];
            scale.gValueMax = in.fluorRange[1];
            valueColumn = 5;
            colourColumn = 6;
        } else if (choice == 2) {
            title = "Scatter";
            scale.gValueMin = in.scatterRange[0];
            scale.gValueMax = in.scatterRange[1];
            // The graduated colours need the setting, the log's flag and a filled table. That
            // table is then read with the default columns 1 and 2; otherwise scatter comes from
            // column 4 without colours per point.
            if (in.settings.checked("AdvOptions", "chkScatterFill") && log.gDVColorScaleOn &&
                !log.gDVColorScale.empty()) {
                table = TableView::of(log.gDVColorScale);
            } else {
                valueColumn = 4;
                perPoint = false;
            }
        }
    }

    const float x0 = rightHalf ? 4.0f : 0.0f;
    CurveArgs a;
    a.valueColumn = valueColumn;
    a.colourColumn = colourColumn;
    a.perPointColours = perPoint;
    a.top = 0.25f;
    a.height = 7.55f;
    a.width = 3.65f;
    a.left = rightHalf ? 4.35f : -0.35f;
    a.mirrored = !rightHalf;
    a.lineColour = kBlack;
    // Without a usable table or value column the curve is left out, but the frame and axes are
    // still drawn.
    if (table.valid() && valueColumn < table.columns) DrawDataCurve(layer, table, CurveLog{in.dataPoints, {}}, scale, a);

    // The negative height makes this mask reach upwards from the column's top. Both masks must
    // follow the curve, which they trim to the column, and precede the frames, ticks and labels,
    // which they would otherwise cover. They span only this half, so the other one keeps its
    // drawing.
    layer.DrawBox(x0, 4, 0.25f, -3, kWhite, true, false, false);
    layer.DrawBox(x0, 4, 7.8f, 3, kWhite, true, false, false);
    layer.DrawBox(0, 8, 0, 8, kBlack, false, false, false);
    layer.DrawBox(x0 + 0.35f, 3.65f, 0.25f, 7.55f, kBlack, false, false, false);

    DrawButterflyAxes(layer, scale, in.modes.gColorMode, x0, x0 + 0.35f, 4, 0.25f, 7.55f, !rightHalf);

    std::string font;
    // A copy, because DrawTextBlock changes the text it is given.
    std::string axisTitle = in.signalAxisTitle;
    layer.DrawTextBlock(axisTitle, x0 + 1.3f, 0.025f, font, 0, true, false, 0, false, 0, false, kBlack);
    if (!title.empty()) layer.DrawLabel(title, x0 + 3.975f, 0.1f, 6, true);

    // Must stay after the axes, which still read the range chosen above.
    scale.gValueMin = savedMin;
    scale.gValueMax = savedMax;
    layer.gOriginX = savedOriginX;
    layer.gOriginY = savedOriginY;
}

}  // namespace display
