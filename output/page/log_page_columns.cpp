// The plot columns: the main column and the secondary columns, their curves, frames,
// grid, depth axis and value scales.
#include "output/page/log_page_drawer.h"

#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/settings.h"
#include "display/draw/data_curve.h"
#include "display/draw/table_view.h"
#include "output/page/color_filled_curve.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace output::page {

namespace detail {

// Lays out the columns to the right of the main one and draws their grid, curve and reference
// line. It lends each column the plot's value window in turn. The colX_ values it sets are used by
// the marks, frames, axis and scales, so it has to run before them.
void PageDrawer::secondaryColumns() {
    float S = 0;
    for (size_t i = 0; i < kColumns; ++i) S += q_.width[i];
    bool firstDrawn = true;
    const bool gridOn = s_.checked("AdvOptions", "chkGrid");
    for (int ii = kColumns - 1; ii >= 0; --ii) {
        const size_t i = static_cast<size_t>(ii);
        const float w = q_.width[i];
        // S is the total width of this column and those before it, so S - w is its distance from
        // the main column's right edge. For widths 1, 0.5 and 0.8 the total is 2.3, and the
        // columns start at 1.5, 1 and 0, worked from last to first.
        colX_[i] = q_.XM + q_.WM + S - w;
        S -= w;
        // A maximum of zero is replaced by 1 in the plot record itself, so columnScales() later
        // sees the same limit.
        if (p_.ColMax[i] == 0) p_.ColMax[i] = 1;
        if (!presentColumn(i)) continue;
        const float x0 = colX_[i];
        if (firstDrawn) {
            paper(x0, q_.T, w, -3);
            firstDrawn = false;
        }
        const float mn = p_.ColMin[i], mx = p_.ColMax[i];
        // The curve plotter gets its limits through the plot record, not through CurveArgs, so the
        // column's range has to stand in for the main one here. It is put back after the loop.
        p_.gValueMin = mn;
        p_.gValueMax = mx;
        const bool range = hasRange(mn, mx) && w > 0;
        if (gridOn) {
            depthTicks(1, [&](float, float y, bool, const display::TickStep&) { line(x0, y, x0 + w, y, grid_); });
            if (range) {
                display::TickStep ts = display::AxisTickStep(mx, mn, 2);
                // Grid lines stand at half the tick step: a step of 5 and a count of 2 give lines
                // at 0, 2.5, 5, 7.5 and 10.
                const float s = ts.step / 2;
                const int32_t n = ts.count * 2;
                for (int32_t k = 0; k <= n && s > 0; ++k) {
                    const float v = s * static_cast<float>(k);
                    if (v < mn) continue;
                    const float off = (v - mn) * w / (mx - mn);
                    // The small tolerance keeps the line on the far edge from being lost to
                    // rounding.
                    if (off > w + 1e-4f) break;
                    const float x = mirror_ ? x0 + w - off : x0 + off;
                    line(x, q_.T, x, q_.T + q_.H, grid_);
                }
            }
        }
        if (range && q_.depthWindowValid()) drawColumnCurve(i);
        // A reference at the minimum is drawn on the column's edge, one equal to the maximum is
        // not drawn.
        if (range && p_.ColRefOn[i] && mn <= p_.ColRefValue[i] && p_.ColRefValue[i] < mx) {
            float x;
            if (p_.ColLog[i]) {
                float a = p_.ColRefValue[i], b = mn, c = mx;
                const double la = display::Log10Safe(a), lb = display::Log10Safe(b), lc = display::Log10Safe(c);
                x = static_cast<float>(x0 + (la - lb) / ((lc - lb) / w));
            } else {
                x = x0 + (p_.ColRefValue[i] - mn) / ((mx - mn) / w);
            }
            L_.DrawLine(x, q_.T, x, q_.T + q_.H, kBlack, 0, true);
        }
        // Covers what the curve drew above and below the plot, so it has to follow the curve;
        // columnFrames() draws the edges again later.
        paper(x0, q_.T, w, -3);
        paper(x0, q_.T + q_.H, w, 3);
    }
    // mainX(), the main column and its scale all read the value window, so the main limits have to
    // be back before any of them runs.
    p_.gValueMin = mainMin_;
    p_.gValueMax = mainMax_;
}

// Chooses the table and columns for one secondary column and passes them to the shared curve
// plotter. The column's value limits must already be in the plot record, as secondaryColumns()
// arranges.
void PageDrawer::drawColumnCurve(size_t i) {
    const core::LogArrays& log = src_.log;
    const int32_t points = d_.DataPoints();
    auto args = [&](int valueColumn, int third, bool perPoint) {
        display::CurveArgs a;
        a.depthColumn = 0;
        a.valueColumn = valueColumn;
        a.colourColumn = third;
        a.perPointColours = perPoint;
        a.top = q_.T;
        a.left = colX_[i];
        a.height = q_.H;
        a.width = q_.width[i];
        a.lineColour = kBlack;
        a.depthOffset = p_.ColDepthOffset[i];
        return a;
    };
    auto draw = [&](const core::PointTable<float>& table, display::CurveArgs a) {
        // The third column is read only for per-point colours (the plotter checks it as well).
        if (table.empty() || a.valueColumn < 0 || a.valueColumn >= table.itemCount()) return;
        display::DrawDataCurve(L_, display::TableView::of(table), display::CurveLog{points, {}}, p_, a);
    };
    // The blow counts are an addition, not an alternative: the column's own curve is drawn
    // afterwards and lies over them. They skip own(), so the column's logarithmic flag does not
    // reach them.
    if (p_.ColBlows[i]) {
        display::CurveArgs a = args(1, 2, true);
        a.lineColour = display::kRed;
        a.colourBand = true;  // the blow counts are coloured bands, as on the screen
        draw(log.gBlowTable, a);
    }
    const int32_t code = p_.ColData[i];
    auto own = [&](display::CurveArgs a) {
        // A Munsell column is drawn as separate points without a connecting line.
        a.points = a.noLine = p_.ColMunsell[i];
        a.logarithmic = p_.ColLog[i];
        return a;
    };
    // The first match wins: the fill flag goes before the extra flag, and the code picks the table
    // only when neither is set. In that case codes up to 100 are columns of the data table, and
    // higher ones have 100 taken off for the pressure and flow table: 103 reads values from column
    // 3 and colours from column 4.
    if (p_.ColFill[i]) {
        draw(log.gDVColorScale, own(args(1, 2, true)));
    } else if (p_.ColExtra[i]) {
        draw(log.gExtraPlotData, own(args(code, code + 1, p_.ColMulti[i])));
    } else if (code <= 100) {
        draw(log.gDataTable, own(args(code, code + 1, p_.ColMulti[i])));
    } else {
        draw(log.gPresFlowTable, own(args(code - 100, code - 99, p_.ColMulti[i])));
    }
}

// Page x of a value on the main axis. With limits 0 and 200, WM 4 and XM 3, a value of 50 lies 1
// unit in, at x = 4, or at 6 when mirrored. Nothing is clamped, so callers drop values outside the
// limits themselves, and they check hasRange() first because equal limits would divide by zero.
float PageDrawer::mainX(double v) const {
    double off;
    if (reLog_) {
        float a = static_cast<float>(v), b = p_.gValueMin, c = p_.gValueMax;
        const double la = display::Log10Safe(a), lb = display::Log10Safe(b), lc = display::Log10Safe(c);
        off = (la - lb) * q_.WM / (lc - lb);
    } else {
        off = (v - p_.gValueMin) * q_.WM / (p_.gValueMax - p_.gValueMin);
    }
    return static_cast<float>(mirror_ ? q_.XM + q_.WM - off : q_.XM + off);
}

// Draws the grid, then the signal, then the overlay curves, each over the one before. The grid's
// depth lines need no value range, so they appear even when the range is empty and the rest is
// skipped.
void PageDrawer::mainColumn() {
    const bool range = hasRange(p_.gValueMin, p_.gValueMax) && q_.WM > 0;
    if (s_.checked("AdvOptions", "chkGrid")) {
        depthTicks(1, [&](float, float y, bool, const display::TickStep&) { line(q_.XM, y, q_.XM + q_.WM, y, grid_); });
        if (range && !reLog_) {
            const display::TickStep ts = display::AxisTickStep(p_.gValueMax, p_.gValueMin, 5);
            const float s = ts.step / 2;
            const int32_t n = ts.count * 2;
            for (int32_t k = 0; k <= n && s > 0; ++k) {
                const float v = s * static_cast<float>(k);
                if (v < p_.gValueMin) continue;
                // The limit is widened by a hundred-thousandth so that rounding does not drop the
                // line at the maximum.
                if (v > p_.gValueMax * 1.00001f) break;
                const float x = mainX(v);
                line(x, q_.T, x, q_.T + q_.H, grid_);
            }
        } else if (range) {
            float lo = p_.gValueMin, hi = p_.gValueMax;
            const double l0 = display::Log10Safe(lo), l1 = display::Log10Safe(hi);
            // One line per power of ten within the limits. The 1e-9 allows for logarithms that
            // miss a whole number by rounding: a minimum of 10 whose logarithm came out slightly
            // above 1 would otherwise start at 100.
            for (double e = std::ceil(l0 - 1e-9); e <= l1 + 1e-9; e += 1) {
                const float x = mainX(std::pow(10.0, e));
                line(x, q_.T, x, q_.T + q_.H, grid_);
            }
        }
    }
    // Leaves before the overlays too, since they are scaled to the same limits.
    if (!range || !q_.depthWindowValid()) return;
    const core::LogArrays& log = src_.log;
    // A continuous log is drawn as a curve with a colour for each point; any other as horizontal
    // colour bands.
    if (m_.gContinuousDepth) {
        display::CurveArgs a;
        a.depthColumn = 0;
        a.valueColumn = 1;
        a.colourColumn = 2;
        a.perPointColours = true;
        a.top = q_.T;
        a.left = q_.XM;
        a.height = q_.H;
        a.width = q_.WM;
        a.logarithmic = reLog_;
        a.mirrored = mirror_;
        if (!log.gDataTable.empty() && log.gDataTable.itemCount() > 2)
            display::DrawDataCurve(L_, display::TableView::of(log.gDataTable), display::CurveLog{d_.DataPoints(), {}}, p_, a);
        // DrawColorFilledCurve makes its own trims, but the plain curve plotter leaves them to
        // this branch. The strip six units to the left reaches into the callout area, which is why
        // the insets are drawn later.
        paper(q_.XM, q_.T, 0.99f * q_.WM, -3);
        paper(q_.XM, q_.T, -6, q_.H);
        paper(q_.XM, q_.T + q_.H, 0.99f * q_.WM, 3);
    } else if (!log.gDataTable.empty() && log.gDataTable.itemCount() > 2) {
        ColourColumnData data{display::TableView::of(log.gDataTable), d_.DataPoints(), &log.gPointCut, reLog_};
        // A bare page fixes the line width at 1; otherwise -666 lets the curve choose by target.
        int32_t width = bare_ ? 1 : -666;
        DrawColorFilledCurve(L_, data, q_.T, q_.XM, q_.H, q_.WM, p_, reLevel_, width, false, mirror_, depthRef_,
                             q_.A);
    }
    // Draws a second curve over the column on the same axes, in one colour and without fill. It
    // needs at least two points to make a line, and CurveLog takes the index of the last point,
    // hence the count less one.
    auto overlay = [&](const core::PointTable<float>& table, int32_t colour) {
        if (table.empty() || table.itemCount() < 2 || table.pointCount() < 2) return;
        display::CurveArgs a;
        a.depthColumn = 0;
        a.valueColumn = 1;
        a.colourColumn = 1;
        a.top = q_.T;
        a.left = q_.XM;
        a.height = q_.H;
        a.width = q_.WM;
        a.lineColour = colour;
        a.noFill = true;
        a.logarithmic = reLog_;
        a.mirrored = mirror_;
        display::DrawDataCurve(L_, display::TableView::of(table), display::CurveLog{table.pointCount() - 1, {}}, p_, a);
    };
    if (s_.checked("WaveMath", "chkAvgInterval")) overlay(log.gIntervalAvg, display::kRed);
    // The fit's RMS error in the grey of its key in the basis-fit window.
    if (ex_.gNNLSPage && ex_.gNNLSTable) overlay(*ex_.gNNLSTable, kNNLSErrorGrey);
}

void PageDrawer::columnFrames() {
    if (noScales_) return;
    outline(q_.XM, q_.T, q_.WM, q_.H);
    if (!bare_)
        for (size_t i = 0; i < kColumns; ++i)
            if (presentColumn(i)) outline(colX_[i], q_.T, q_.width[i], q_.H);
}

// Draws the depth ticks along the plot axis, the main column, the present secondary columns and
// the right edge, with labels between the axis and the main column. A second pass adds the finer
// ticks at half the length and without labels.
void PageDrawer::depthAxis() {
    const float right = q_.A + po_;
    auto ticks = [&](float y, float len) {
        if (!bare_) line(q_.L, y, q_.L + len, y);
        line(q_.XM - len, y, q_.XM, y);
        if (!bare_)
            for (size_t i = 0; i < kColumns; ++i)
                if (presentColumn(i)) line(colX_[i] - len, y, colX_[i] + len, y);
        line(right - len, y, right, y);
    };
    depthTicks(1, [&](float d, float y, bool first, const display::TickStep& ts) {
        ticks(y, 0.05f);
        // Hiding the depth scale removes the labels only; the ticks stay.
        if (hideDepth_) return;
        // Passed with every label so that one format, chosen for the deepest tick, serves the
        // whole axis.
        const double deepest = static_cast<double>(ts.step) * ts.count;
        // The label sits between the tick at the axis and the one at the main column, whose
        // row it spans: where its ink would touch either it moves sideways the least needed.
        // A label wider than the room between them is centred there and goes down just below
        // the ticks' row (up above it at the plot's foot), and the secondary label under it
        // just clear of it.
        const std::string label = depthAxisLabel(d, deepest);
        const display::DrawLayer::LabelInk ink = L_.InkOf(label, 9);
        const float gap = 2 * L_.PixelWidth();
        // Range of x in which the label's ink clears both ticks, each 0.05 long. With L 2, XM 2.5,
        // a gap of 0.01 and ink from 0.005 to 0.3, it runs from 2.055 to 2.14 and the label stays
        // at 2.055. Ink reaching 0.45 turns it round to 2.055 and 1.99, and the label is centred
        // at 2.0225.
        const float from = q_.L + 0.05f + gap - ink.left, to = q_.XM - 0.05f - gap - ink.right;
        float x = q_.L + 0.055f, labelY = y - 0.07f;
        if (from > to) {
            x = (from + to) / 2;
            labelY = std::max(labelY, y + gap - ink.top);
            // At the foot of the plot that is where the value scale's labels are: up above the
            // ticks' row instead.
            if (labelY + ink.bottom + kClear > q_.T + q_.H + 0.05f + L_.InkOf("0", 9).top)
                labelY = y - gap - ink.bottom;
        } else {
            x = std::min(std::max(x, from), to);
        }
        L_.DrawLabel(label, x, labelY, 9);
        // The first tick has no secondary label, nor has one within 0.1 of the plot's foot, where
        // the label would run out of the plot.
        if (secondaryOn_ && !first && !(y + 0.1f > q_.T + q_.H)) {
            double value;
            // Elevation falls as depth grows: a reference of 1200 gives 1150 at depth 50. The
            // other scale shows the depth in the unit not in use, so 10 metres read 32.8084 feet
            // before formatting.
            if (elevationScale_)
                value = static_cast<double>(referenceElevation_) - d;
            else
                value = m_.gMetric ? d * 3.28084 : d / 3.28084;
            const std::string second = secondaryDepthLabel(value, elevationScale_);
            // Normally 0.07 below the tick, but lower where the main label's ink reaches further
            // down.
            const float secondY = std::max(y + 0.07f, labelY + ink.bottom + kClear - L_.InkOf(second, 7).top);
            L_.DrawLabel(second, q_.L + 0.055f, secondY, 7);
        }
    });
    depthTicks(10, [&](float, float y, bool, const display::TickStep&) { ticks(y, 0.025f); });
}

void PageDrawer::mainValueScale() {
    if (!hasRange(p_.gValueMin, p_.gValueMax) || !(q_.WM > 0)) return;
    const float bottom = q_.T + q_.H;
    // The same tick twice: outside the plot at the bottom, inside it at the top.
    auto tick = [&](float x, float len) {
        line(x, bottom, x, bottom + len);
        line(x, q_.T, x, q_.T + len);
    };
    auto label = [&](float x, const std::string& t) {
        // A label within 0.13 of the right edge is left out. The others are raised where needed so
        // that their ink stays above labelFloor().
        if (x < q_.XM + q_.WM - 0.13f) L_.DrawLabel(t, x - 0.1f, above(bottom + 0.05f, labelFloor(), t, 9), 9);
    };
    if (reLog_) {
        float lo = p_.gValueMin, hi = p_.gValueMax;
        const double l0 = display::Log10Safe(lo), l1 = display::Log10Safe(hi);
        // Starts at the power of ten at or below the minimum, so that its multiples inside the
        // range still get ticks. From 20 to 500, decade 10 gets no label but ticks at 30 to 90;
        // then 100 is labelled, with ticks at 200, 300 and 400.
        for (double e = std::floor(l0 + 1e-9); e <= l1 + 1e-9; e += 1) {
            const double decade = std::pow(10.0, e);
            if (decade >= lo * (1 - 1e-6)) {
                tick(mainX(decade), 0.05f);
                label(mainX(decade), columnLogLabel(decade));
            }
            for (int m = 2; m <= 9; ++m) {
                const double v = m * decade;
                if (v > lo && v < hi) tick(mainX(v), 0.025f);
            }
        }
        return;
    }
    const display::TickStep ts = display::AxisTickStep(p_.gValueMax, p_.gValueMin, 5);
    if (!(ts.step > 0)) return;
    const double span = static_cast<double>(ts.step) * ts.count;
    // Slightly above the maximum, so that rounding does not drop the last tick.
    const float top = p_.gValueMax * (1 + 1e-6f) + 1e-6f;
    // Labels are collected before any is drawn, because how many can be shown depends on the
    // measured ink of them all.
    std::vector<std::pair<float, std::string>> labels;
    for (int32_t k = 0; k <= ts.count; ++k) {
        const float v = static_cast<float>(k) * ts.step;
        if (v < p_.gValueMin || v > top) continue;
        tick(mainX(v), 0.05f);
        labels.emplace_back(mainX(v), mainValueLabel(v, span));
    }
    // Where the column is too narrow for a label at every tick, every second (third ...) one,
    // so the labels keep clear of each other.
    size_t stride = 1;
    // Tests whether each nth label, by its measured ink, keeps kClear from the next one shown. The
    // search over n ends at the latest when only the first label is left.
    auto clear = [&](size_t n) {
        for (size_t k = 0; k + n < labels.size(); k += n) {
            const display::DrawLayer::LabelInk a = L_.InkOf(labels[k].second, 9), b = L_.InkOf(labels[k + n].second, 9);
            if (labels[k].first + a.right + kClear >= labels[k + n].first + b.left) return false;
        }
        return true;
    };
    while (stride < labels.size() && !clear(stride)) ++stride;
    for (size_t k = 0; k < labels.size(); k += stride) label(labels[k].first, labels[k].second);
    // Ten short ticks to each step; every tenth falls on a long one and disappears in it.
    const float minor = ts.step / 10;
    for (int64_t k = 0; k <= 10 * static_cast<int64_t>(ts.count); ++k) {
        const float v = static_cast<float>(k) * minor;
        if (v < p_.gValueMin || v > top) continue;
        tick(mainX(v), 0.025f);
    }
}

// Value scales of the secondary columns, in one of three kinds: hue names, logarithmic or linear.
// The limits come straight from the column tables, since the plot's value window holds the main
// column's limits again by now.
void PageDrawer::columnScales() {
    const float bottom = q_.T + q_.H;
    for (size_t i = 0; i < kColumns; ++i) {
        if (!presentColumn(i)) continue;
        const float mn = p_.ColMin[i], mx = p_.ColMax[i], w = q_.width[i], x0 = colX_[i];
        if (!hasRange(mn, mx) || !(w > 0)) continue;
        auto tick = [&](float x, float len) {
            line(x, bottom, x, bottom + len);
            line(x, q_.T, x, q_.T + len);
        };
        // Ticks are accepted up to 1e-4 outside the column, so that those on its edges survive
        // rounding.
        auto inside = [&](float x) { return x >= x0 - 1e-4f && x <= x0 + w + 1e-4f; };
        // A hue column has a tick every 16 units and a name at every second one: k = 2 puts the
        // first name at 32, and k = 10 the last at 160.
        if (p_.ColTitle[i] == "Hue") {
            static const char* const hues[5] = {"RP", "YR", "GY", "BG", "PB"};
            for (int k = 1; k <= 10; ++k) {
                const float x = x0 + (16.0f * k - mn) * w / (mx - mn);
                if (x > x0 + w + 1e-4f) break;
                if (x < x0 - 1e-4f) continue;
                tick(x, 0.05f);
                if (k % 2 == 0)
                    L_.DrawLabel(hues[k / 2 - 1], x - 0.14f, above(bottom + 0.05f, labelFloor(), hues[k / 2 - 1], 7), 7);
            }
            continue;
        }
        // Label placement: clear of both edges at x - 0.1; near the right edge only on a two-tick scale.
        auto label = [&](float x, const std::string& t, bool twoTicks) {
            const bool nearLeft = x - x0 <= 0.13f, nearRight = x0 + w - x <= 0.13f;
            const float y = above(bottom + 0.05f, labelFloor(), t, 9);
            if (!nearLeft && !nearRight)
                L_.DrawLabel(t, x - 0.1f, y, 9);
            else if (nearRight && !nearLeft && twoTicks)
                L_.DrawLabel(t, x - 0.17f, y, 9);
        };
        if (p_.ColLog[i]) {
            float a = mn, b = mx;
            const double la = display::Log10Safe(a), lb = display::Log10Safe(b);
            // Equal logarithms would make the divisor in xAt zero.
            if (lb == la) continue;
            // Counts whole decades only, rounding down. Limits of 1 and 1000, whose logarithms
            // differ by 3, give labels for 1, 10 and 100; a range shorter than one decade gets no
            // ticks at all.
            const int n = static_cast<int>(lb - la);
            auto xAt = [&](double v) {
                float f = static_cast<float>(v);
                return static_cast<float>(x0 + (display::Log10Safe(f) - la) / ((lb - la) / w));
            };
            for (int k = 1; k <= n; ++k) {
                // Decades are counted from the column's minimum, not from powers of ten: a minimum
                // of 2 gives 2, 20, 200.
                const double v = a * std::pow(10.0, k - 1);
                const float x = xAt(v);
                tick(x, 0.05f);
                label(x, columnLogLabel(v), n == 2);
                for (int m = 2; m <= 9; ++m) {
                    const float xm = xAt(v * m);
                    // In the last decade the multiples can pass the maximum, so each is tested.
                    // The length of these ticks follows the column's width setting.
                    if (inside(xm)) tick(xm, p_.ColWidth[i] * 0.025f);
                }
            }
            continue;
        }
        const display::TickStep ts = display::AxisTickStep(mx, mn, 2);
        if (!(ts.step > 0)) continue;
        const double span = static_cast<double>(ts.step) * ts.count;
        for (int32_t k = 0; k <= ts.count; ++k) {
            const float v = static_cast<float>(k) * ts.step;
            // The multiples start at zero, so those below the minimum are passed over.
            if (v < mn) continue;
            const float x = x0 + (v - mn) * w / (mx - mn);
            if (!inside(x)) continue;
            tick(x, 0.05f);
            // With 0 to 10 in two steps of 5, the label at 0 is left out as too near the left
            // edge, 5 is drawn in place, and 10 is kept but moved further left. With more ticks
            // the one at the right edge would be left out as well.
            label(x, columnLinearLabel(v, span), ts.count == 2);
        }
        const float minor = ts.step / 10;
        // Counted in 64 bits, since ten times the count might not fit in 32.
        for (int64_t k = 0; k <= 10 * static_cast<int64_t>(ts.count); ++k) {
            const float v = static_cast<float>(k) * minor;
            if (v < mn) continue;
            const float x = x0 + (v - mn) * w / (mx - mn);
            if (inside(x)) tick(x, 0.025f);
        }
    }
}

}  // namespace detail

}  // namespace output::page
