/*
 * Draws the frame, ticks and labels of a linear or logarithmic axis on a draw layer.
 * DrawAxisLabels takes a round step from AxisTickStep, derives a scale from the limits, and sends
 * each tick through shared helpers for position, bounds and label placing, with the text coming
 * from the two label formatters. Mirrored axes use the same code with a negative step. The limits
 * are passed by reference and can come back changed, so a caller that reuses them works with the
 * values that were drawn.
 */
#include "display/draw/axis.h"

#include "display/draw/draw_layer.h"
#include "core/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace display {

namespace {

std::string withPoint(std::string s, char dp) {
    if (dp != '.')
        for (char& c : s)
            if (c == '.') c = dp;
    return s;
}

std::string formatFixed(double v, int decimals, char dp) { return withPoint(core::formatFixed(v, decimals), dp); }

// The last n characters of four blanks followed by the text.
std::string padRight(const std::string& text, size_t n) {
    if (text.size() >= n) return text.substr(text.size() - n);
    // The blanks right-align short numbers: "50" at width 4 becomes two blanks and "50".
    const size_t blanks = std::min<size_t>(n - text.size(), 4);
    std::string out(blanks, ' ');
    out.append(text);
    return out;
}

}  // namespace

// The core function works on a double by reference; writing it back passes any change it makes on
// to the caller's limit.
double Log10Safe(float& value) {
    double v = value;
    const double r = core::modTools::Log10Safe(v);
    value = static_cast<float>(v);
    return r;
}

// Takes the first of 0.1, 0.2, 0.5, 1, 2, 5, 10 and so on that is more than 70% of the raw
// interval. For 0 to 220 in 8 intervals the raw interval is 27.5, the bound 19.25 and the step 20;
// the count is 220 / 20 + 1 = 12.
TickStep AxisTickStep(float maximum, float minimum, int32_t intervals, float previousStep) {
    TickStep r;
    r.step = previousStep;
    // With no intervals the raw value is NaN, which fails every comparison below, so the previous
    // step stays.
    const float raw = intervals != 0 ? (maximum - minimum) / static_cast<float>(intervals)
                                     : std::numeric_limits<float>::quiet_NaN();
    static const double mantissas[3] = {0.1, 0.2, 0.5};
    bool found = false;
    double decade = 1.0;
    for (int k = 0; k <= 100 && !found; ++k, decade *= 10.0) {
        for (double m : mantissas) {
            const double c = m * decade;
            if (0.3 * raw > raw - c) {
                r.step = static_cast<float>(c);
                found = true;
                break;
            }
        }
    }
    // Counted from zero, not from the minimum, because ticks are whole multiples of the step.
    const double ticks = r.step != 0 ? std::nearbyint(static_cast<double>(maximum) / r.step) : 0.0;
    // The quotient must be finite and fit 32 bits, with room for the added 1, before it is cast;
    // otherwise the count is 0.
    if (std::isfinite(ticks) && std::fabs(ticks) < 2147483646.0)
        r.count = static_cast<int32_t>(ticks) + 1;
    else
        r.count = 0;
    return r;
}

// The sign is dropped, since mirrored axes pass negative values. 2.5 gives "2.5", 50 gives " 50"
// and 1500 is written in thousands with a "k".
std::string axisLabelText(double value, char dp) {
    const double v = std::fabs(value);
    if (v == 0) return "  0";
    if (v < 10) {
        return padRight(formatFixed(v, 1, dp), 3);
    }
    if (v < 1000) {
        // From 10 up to 1000 a value with a tenth shows only the decimal sign and that digit: 12.5
        // gives 125, digit 5 and the text ".5".
        const long digit = static_cast<long>(std::nearbyint(v * 10.0)) % 10;
        if (digit == 0) {
            return padRight(formatFixed(v, 0, dp), 3);
        }
        std::string text(1, dp);
        text.push_back(static_cast<char>('0' + digit));
        return text;
    }
    return withPoint(core::formatGeneral(static_cast<float>(v / 1000.0)), dp) + "k";
}

// Decimals follow the decade, so 0.01, 0.1 and 1 need two, one and none. From 1000 on the number
// is in thousands: 10000 gives " 10k".
std::string logAxisLabelText(double d, char dp) {
    if (d >= 1000) {
        return padRight(formatFixed(d / 1000.0, 0, dp), 3) + "k";
    }
    const int decimals = d < 0.1 ? 2 : d < 1 ? 1 : 0;
    return padRight(formatFixed(d, decimals, dp), 4);
}

// The spec is a copy, so the flags changed below do not reach the caller; the two limits do.
void DrawAxisLabels(DrawLayer& layer, AxisSpec a, float& minimum, float& maximum) {
    double top = a.top + 30.0;
    double left = a.left + 15.0;
    const double height = a.height - 15.0;
    const double width = a.width - 8.0;
    const bool horizontal = a.orientation == AxisOrientation::Horizontal;
    if (horizontal) {
        top += 15.0;
        a.rightSide = false;
    }
    if (a.rightSide) left = left + width + 45.0;
    const TickStep ts = AxisTickStep(maximum, minimum, a.intervals);
    double step = ts.step;
    int64_t count = ts.count;
    // The origin moves to the right end and the step turns negative, so positions run leftwards
    // from there. Mirrored axes are linear only.
    if (a.mirroredHorizontal) {
        left = left + width + 15.0;
        step = -step;
        a.logarithmic = false;
    }
    if (a.mirroredVertical) {
        top = top + height + 15.0;
        step = -step;
        a.logarithmic = false;
    }
    // Equal limits would make the scale divide by zero. The caller sees the widened maximum.
    if (maximum == minimum) maximum = minimum + 1.0f;
    double scale = (horizontal ? width : height) / (static_cast<double>(maximum) - minimum);

    if (a.frame) {
        layer.DrawLine(static_cast<float>(left), static_cast<float>(top), static_cast<float>(left),
                       static_cast<float>(top + height), 0);
        layer.DrawLine(static_cast<float>(left), static_cast<float>(top + height), static_cast<float>(left + width),
                       static_cast<float>(top + height), 0);
    }

    double logMin = 0;
    // Here count is the number of decades and step the first decade value: 0.1 to 100 gives 3 and
    // 0.1. The scale is length per decade and uses the width, as logPosition runs only across.
    if (a.logarithmic) {
        const double lmax = Log10Safe(maximum);
        logMin = Log10Safe(minimum);
        count = static_cast<int64_t>(std::nearbyint(lmax - logMin));
        step = minimum;
        scale = width / (lmax - logMin);
    }
    // A scale whose ticks cannot be counted (a range tiny beside its distance from zero) gets no ticks.
    if (!std::isfinite(scale) || !std::isfinite(step) || step == 0 || count > 10000000 || count < 0) return;

    const double major = 60.0;
    // VerticalUp puts the minimum at the bottom, VerticalDown at the top, and a horizontal axis at
    // the left origin.
    auto position = [&](double value) {
        switch (a.orientation) {
            case AxisOrientation::VerticalUp: return top + height - (value - minimum) * scale;
            case AxisOrientation::VerticalDown: return top + (value - minimum) * scale;
            case AxisOrientation::Horizontal: break;
        }
        return left + (value - minimum) * scale;
    };
    auto logPosition = [&](double decade) { return left + (std::log10(decade) - logMin) * scale; };
    // A mirrored axis extends to the other side of its origin, so its far bound is one width or
    // height before it. The loops stop at the first tick outside, because positions run in one
    // direction.
    auto outside = [&](double pos) {
        if (!horizontal) {
            if (pos > top + height) return true;
            return a.mirroredVertical ? pos < top - height : pos < top;
        }
        if (pos > left + width) return true;
        return a.mirroredHorizontal ? pos < left - width : pos < left;
    };
    auto tick = [&](double pos, double length) {
        if (!horizontal) {
            if (a.rightSide)
                layer.DrawLine(static_cast<float>(left), static_cast<float>(pos), static_cast<float>(left + length),
                               static_cast<float>(pos), 0);
            else
                layer.DrawLine(static_cast<float>(left - length), static_cast<float>(pos), static_cast<float>(left),
                               static_cast<float>(pos), 0);
        } else {
            layer.DrawLine(static_cast<float>(pos), static_cast<float>(top + height), static_cast<float>(pos),
                           static_cast<float>(top + height + length), 0);
        }
    };
    // A horizontal axis keeps its numbers apart and inside its own width: a label is moved to stay
    // within the caller's area (its neighbour's numbers begin beyond it), and a label that would
    // come closer to one already drawn than half a digit is left out; its tick stays.
    struct Placed {
        double left, right;
    };
    std::vector<Placed> placed;
    // The area: the caller's, widened to the axis's own ends (a mirrored axis begins right of it).
    const double axisLow = a.mirroredHorizontal ? left - width : left;
    const double axisHigh = a.mirroredHorizontal ? left : left + width;
    const double areaLeft = std::min<double>(a.left, axisLow);
    const double areaRight = std::max(static_cast<double>(a.left) + a.width, axisHigh);
    const double gap = horizontal && a.labels ? layer.LabelWidth("0", a.labelSize) / 2.0 : 0.0;
    auto placeAcross = [&](const std::string& text, double x) {
        // The ink of a label right-aligned at x: its leading blanks carry none.
        const std::string glyphs = text.substr(std::min(text.find_first_not_of(' '), text.size()));
        const double w = layer.LabelWidth(glyphs, a.labelSize);
        const DrawLayer::LabelInk ink = layer.InkOf(glyphs, a.labelSize);
        // A label is right-aligned at its x, so its left edge is x minus the width, and the ink
        // offsets count from there.
        auto inkLeft = [&](double at) { return at - w + ink.left; };
        auto inkRight = [&](double at) { return at - w + ink.right; };
        // The right edge is corrected first and the left edge last, so a label wider than the area
        // keeps its beginning inside.
        if (inkRight(x) > areaRight) x -= inkRight(x) - areaRight;
        if (inkLeft(x) < areaLeft) x += areaLeft - inkLeft(x);
        const Placed p{inkLeft(x), inkRight(x)};
        // Labels placed earlier win. One that is left out is not recorded and so does not block
        // later ones.
        for (const Placed& q : placed)
            if (p.left < q.right + gap && q.left < p.right + gap) return;
        placed.push_back(p);
        layer.DrawLabel(text, static_cast<float>(x), static_cast<float>(top + height + kHorizontalLabelDrop),
                        a.labelSize, true);
    };
    // A vertical axis centres each label's line (ascent and descent of the font in use) on its tick.
    const double halfLine = horizontal || !a.labels ? 0.0 : layer.LabelHeight(a.labelSize) / 2.0;
    auto label = [&](double pos, const std::string& text, double numeric) {
        if (!horizontal) {
            const float y = static_cast<float>(pos - halfLine);
            if (a.rightSide)
                layer.DrawLabel(text, static_cast<float>(left + major), y, a.labelSize, false);
            else
                layer.DrawLabel(text, static_cast<float>(left - major), y, a.labelSize, true);
        } else {
            // Near the left edge a right-aligned number needs room for its length: 50 at position
            // 60 would sit at 120, so two characters move it to 60 + 2 * 60 = 180. Zero stays
            // where it is.
            double x = pos + major;
            if (x <= 150.0 && numeric != 0)
                x = pos + major * static_cast<double>(core::formatGeneral(static_cast<float>(numeric)).size());
            placeAcross(text, x);
        }
    };

    if (a.logarithmic) {
        double decade = step;
        for (int64_t i = 0; i <= count; ++i) {
            // Serves only to skip index 0, whose value 0 lies below the positive minimum. Index 1
            // equals the minimum and is drawn.
            const double value = step * static_cast<double>(i);
            if (std::fabs(value) < minimum) continue;
            // The first tick drawn is the minimum itself, so multiplying starts at index 2: limits
            // 0.1 and 100 give ticks at 0.1, 1 and 10.
            if (i != 1) decade *= 10.0;
            const double pos = logPosition(decade);
            if (outside(pos)) break;
            tick(pos, major);
            if (a.labels) label(pos, logAxisLabelText(decade), decade);
        }
        if (a.minorTicks) {
            double d = step;
            bool done = false;
            for (int64_t i = 0; i < count && !done; ++i, d *= 10.0) {
                // Half-length ticks at 1 to 10 times each decade; the first and last of them fall
                // on decade values. The first one outside ends both loops through done.
                for (int j = 1; j <= 10; ++j) {
                    const double pos = logPosition(d * j);
                    if (outside(pos)) {
                        done = true;
                        break;
                    }
                    tick(pos, major / 2.0);
                }
            }
        }
        return;
    }

    // Ticks below the minimum are skipped; with a positive step the loop can start near it.
    auto firstIndex = [&](double s) -> int64_t {
        if (s <= 0 || minimum <= 0) return 0;
        // Starts one step early to allow for rounding: minimum 1000 and step 20 give index 49,
        // whose 980 is skipped in the loop, and 1000 is the first tick drawn.
        const double k = std::floor(minimum / s) - 1.0;
        return k > 0 ? static_cast<int64_t>(k) : 0;
    };
    for (int64_t i = firstIndex(step); i <= count; ++i) {
        // Multiplying the index anew each time keeps rounding errors from adding up along the
        // axis.
        const double value = step * static_cast<double>(i);
        // Values short of the minimum are skipped rather than ending the loop, since later ones
        // may lie inside. The absolute value makes this work for mirrored axes too.
        if (std::fabs(value) < minimum) continue;
        const double pos = position(value);
        if (outside(pos)) break;
        tick(pos, major);
        if (a.labels) label(pos, axisLabelText(value), std::fabs(value));
    }
    if (a.minorTicks) {
        // Ten minor steps to each step, so firstIndex is asked again for the finer step and the
        // loop bound grows tenfold. Every tenth one falls on a major tick.
        const double minor = step / 10.0;
        for (int64_t i = firstIndex(minor); i <= count * 10; ++i) {
            const double value = minor * static_cast<double>(i);
            if (std::fabs(value) < minimum) continue;
            const double pos = position(value);
            if (outside(pos)) break;
            tick(pos, major / 2.0);
        }
    }
}

}  // namespace display
