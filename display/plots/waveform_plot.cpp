/*
 * Draws sample values into a rectangle by mapping the range gWaveMin..gWaveMax onto its height,
 * with larger values higher up. DrawWaveform handles each pair of neighbouring samples as one
 * segment: it converts the ends to pixels, clips them to the rectangle and emits a filled polygon
 * or a piece of the trace. DrawHDBars uses the same scaling for four bars. Both finish by
 * repainting the margins, so anything already drawn just outside the rectangle is lost.
 * DrawWaveformInset swaps a slot's range into the shared scale, calls one of the two and puts the
 * old range back.
 */
#include "display/plots/waveform_plot.h"

#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"

#include <QPoint>

#include <algorithm>
#include <cmath>

namespace display {

namespace {

struct Pt {
    double x, y;
};

// Paints four strips in the background colour around the rectangle, covering what spilled over its
// edges. It has to run after the drawing; negative extents reach up or to the left of the given
// edge.
void maskMargins(DrawLayer& layer, float top, float left, float height, float width) {
    const int32_t back = layer.gTarget->backColor();
    layer.DrawBox(left, width, top, -0.2f, back, true, false, false);
    layer.DrawBox(left, -0.2f, top, height, back, true, false, false);
    layer.DrawBox(left, width, top + height, 0.2f, back, true, false, false);
    layer.DrawBox(left + width, 0.1f, top, height, back, true, false, false);
}

}  // namespace

void DrawWaveform(DrawLayer& layer, std::span<const float> wave, float top, float left, float height, float width,
                  const PlotScale& scale, int32_t fillChoice, bool traceOnly, int32_t traceColour,
                  const ChannelBoundaries& boundaries) {
    if (!layer.gTarget) return;
    Canvas& t = *layer.gTarget;
    // Counts segments, not samples; an empty waveform gives -1 and is turned away below with the
    // single sample.
    const int n = static_cast<int>(wave.size()) - 1;
    const double range = static_cast<double>(scale.gWaveMax) - scale.gWaveMin;
    if (n < 1 || !(width != 0) || !(range != 0) || !std::isfinite(range)) return;

    const SavedAttributes saved(t);

    const double dx = static_cast<double>(width) / n;
    // Height per unit of value: with height 2 and a range of 0..1000 it is 0.002, so a value of
    // 250 lies 0.5 above the bottom.
    const double yScale = height / range;
    const bool twips = t.scaleMode() == ScaleMode::Twips;
    const double ox = twips ? 0.0 : t.toPxX(layer.gOriginX);
    const double oy = twips ? 0.0 : t.toPxY(layer.gOriginY);
    const double T = t.toPxY(top) + oy;
    const double B = t.toPxY(static_cast<double>(top) + height) + oy;
    const bool negativeMin = scale.gWaveMin < 0;
    // Row of the value 0. With a range of -500..500 it is halfway up, and the fill then stands on
    // it instead of on the bottom edge.
    const double zeroRow = t.toPxY(top + height - (0.0 - scale.gWaveMin) * yScale) + oy;
    const int traceWidth = t.isPrinter() ? 4 : 1;

    std::vector<QPoint>& buf = layer.gPolyPoints;
    // The point buffer belongs to the layer and is reused between calls; five points suffice for a
    // fill polygon, and the trace needs at most four.
    if (buf.size() < 5) buf.resize(5);

    // The whole fill is drawn before the trace starts; in a single loop each segment's fill could
    // cover the end of the trace before it.
    for (int pass = traceOnly ? 1 : 0; pass < 2; ++pass) {
        const bool fillPass = pass == 0;
        // The fill pass clips at its baseline, so stretches below zero collapse onto it and
        // enclose no area. The trace pass clips at the true bottom and still shows them.
        const double L = fillPass && negativeMin ? zeroRow : B;
        const double Tu = T, Bl = L;
        if (fillPass) {
            t.fillStyle = 0;
            t.drawWidth = 1;
        } else {
            t.fillStyle = 1;
            t.foreColor = traceColour == -1 ? kBlack : traceColour;
            t.drawWidth = traceWidth;
        }
        for (int k = 1; k <= n; ++k) {
            const double x1 = t.toPxX(left + dx * (k - 1)) + ox;
            const double x2 = t.toPxX(left + dx * k) + ox;
            const double y1 = t.toPxY(top + height - (wave[k - 1] - scale.gWaveMin) * yScale) + oy;
            const double y2 = t.toPxY(top + height - (wave[k] - scale.gWaveMin) * yScale) + oy;
            const double m = x2 != x1 ? (y2 - y1) / (x2 - x1) : 0.0001;
            const double c = y1 - m * x1;
            // Gives the x at which the segment's line meets a pixel row; a level segment returns
            // x1, which avoids dividing by zero.
            auto cross = [&](double row) { return m != 0 ? (row - c) / m : x1; };

            // p1 to p3 are the clipped path from left to right. An unclipped segment keeps p2
            // equal to p1; a clipped one uses p2 for the bend at the edge.
            Pt p1{x1, y1}, p2{x1, y1}, p3{x2, y2};
            bool rule1 = false;
            // Pixel rows grow downwards, so this segment falls from above the top to below the
            // bottom. With Tu 100, Bl 200 and a line from (0,50) to (10,250), the slope is 20 and
            // the path is (0,100), (2.5,100), (7.5,200). The last run to (10,200) needs a fourth
            // point, which rule1 adds for the trace and the closing corner supplies for the fill.
            if (y1 < Tu && y2 > Bl) {
                p1 = {x1, Tu};
                p2 = {cross(Tu), Tu};
                p3 = {cross(Bl), Bl};
                rule1 = true;
            } else if (y1 > Bl && y2 < Tu) {
                p1 = {cross(Bl), Bl};
                p2 = {cross(Tu), Tu};
                p3 = {x2, Tu};
            } else {
                // At most one edge is crossed from here on. A segment wholly beyond an edge is
                // flattened onto it; one with a single end outside is bent where it crosses.
                if (p1.y < Tu) {
                    if (p3.y <= Tu) {
                        p1.y = p2.y = p3.y = Tu;
                    } else {
                        p1.y = Tu;
                        p2 = {cross(Tu), Tu};
                    }
                }
                if (p1.y > Bl) {
                    if (p3.y < Bl) {
                        p1 = {cross(Bl), Bl};
                        p2 = p3;
                    } else {
                        p1.y = p2.y = p3.y = Bl;
                    }
                }
                if (p3.y < Tu) {
                    p2 = {cross(Tu), Tu};
                    p3.y = Tu;
                }
                if (p3.y > Bl) {
                    p2 = {cross(Bl), Bl};
                    p3.y = Bl;
                }
            }

            if (fillPass) {
                // The tests run from the last boundary to the first so that the lowest match wins,
                // which relies on ascending boundaries. With 10, 20, 30, segment 5 passes all
                // three and takes colour 0, while segment 25 takes colour 2. Here k is the
                // segment's right-hand sample, so the one from 9 to 10 already has the second
                // colour.
                int32_t colour = scale.gChannelColors[3];
                if (k < boundaries[2]) colour = scale.gChannelColors[2];
                if (k < boundaries[1]) colour = scale.gChannelColors[1];
                if (k < boundaries[0]) colour = scale.gChannelColors[0];
                if (fillChoice >= -4 && fillChoice <= -1)
                    colour = scale.gChannelColors[static_cast<size_t>(-fillChoice - 1)];
                else if (fillChoice > 0)
                    colour = fillChoice;
                t.fillColor = colour;
                t.foreColor = colour;
                // The polygon rises from the baseline at x1, follows the clipped path and returns
                // to the baseline at x2, where the next segment begins.
                buf[0] = QPoint(devicePixel(x1), devicePixel(L));
                buf[1] = QPoint(devicePixel(p1.x), devicePixel(p1.y));
                buf[2] = QPoint(devicePixel(p2.x), devicePixel(p2.y));
                buf[3] = QPoint(devicePixel(p3.x), devicePixel(p3.y));
                buf[4] = QPoint(devicePixel(x2), devicePixel(L));
                t.fillRowConvexPx(buf.data(), 5);
            } else {
                QPoint q[4];
                if (rule1) {
                    q[0] = QPoint(devicePixel(p1.x), devicePixel(p1.y));
                    q[1] = QPoint(devicePixel(p2.x), devicePixel(p2.y));
                    q[2] = QPoint(devicePixel(p3.x), devicePixel(p3.y));
                    q[3] = QPoint(devicePixel(x2), devicePixel(B));
                } else {
                    q[0] = QPoint(devicePixel(x1), devicePixel(p1.y));
                    q[1] = QPoint(devicePixel(p1.x), devicePixel(p1.y));
                    q[2] = QPoint(devicePixel(p2.x), devicePixel(p2.y));
                    q[3] = QPoint(devicePixel(p3.x), devicePixel(p3.y));
                }
                // The trace never runs along the top or bottom edge.
                const int rt = devicePixel(T), rb = devicePixel(B);
                auto onEdge = [&](const QPoint& p) { return p.y() == rt || p.y() == rb; };
                if (onEdge(q[0]) && q[1].y() == q[0].y()) {
                    // Both points coincide when the segment enters through the top, since p1 stays
                    // at x1 and the crossing is in q[2]. Otherwise q[1] itself is the crossing,
                    // and moving q[0] onto it removes the run along the edge.
                    if (q[1].x() == q[0].x()) {
                        q[0].setX(q[2].x());
                        q[1].setX(q[2].x());
                    } else {
                        q[0].setX(q[1].x());
                    }
                }
                // Does the same for the end; a segment lying wholly on an edge shrinks to one
                // point here.
                if (onEdge(q[3]) && q[2].y() == q[3].y()) q[3].setX(q[2].x());
                // Drop repeated points so that a degenerate run draws nothing.
                int count = 0;
                for (const QPoint& p : q)
                    if (count == 0 || buf[count - 1] != p) buf[count++] = p;
                if (count >= 2) t.polylinePx(buf.data(), count);
            }
        }
    }
    maskMargins(layer, top, left, height, width);
}

void DrawHDBars(DrawLayer& layer, std::span<const float> values, float top, float left, float height, float width,
                const PlotScale& scale) {
    if (!layer.gTarget || values.size() < 4) return;
    const double range = static_cast<double>(scale.gWaveMax) - scale.gWaveMin;
    if (!(range != 0)) return;
    const float g = 0.06f;
    // Half a gap stays free at each side: for width 4 the bars are 0.94 wide, the first starts at
    // 0.03 and the last ends at 3.97.
    const float w = (width - 4 * g) / 4;
    const double yScale = height / range;
    const float base = top + height;
    float x = left + g / 2;
    for (int i = 0; i < 4; ++i) {
        const float h = static_cast<float>((values[static_cast<size_t>(i)] - scale.gWaveMin) * yScale);
        layer.DrawBox(x, w, base, -h, scale.gChannelColors[static_cast<size_t>(i)], true, true, false);
        x += g + w;
    }
    maskMargins(layer, top, left, height, width);
}

void DrawWaveformInset(DrawLayer& layer, int32_t slot, std::span<const float> calloutWave, float top, float left,
                       float height, float width, PlotScale& scale, bool hdMode, const ChannelBoundaries& boundaries) {
    if (!layer.gTarget || slot < 0 || slot > 4) return;
    // The drawing functions read the range from the scale itself, so the slot's pair is put in
    // temporarily; slot 3 uses entries 6 and 7. A return added before the restore would leave the
    // caller with the slot's range.
    const float savedMin = scale.gWaveMin, savedMax = scale.gWaveMax;
    scale.gWaveMin = scale.gCalloutScale[static_cast<size_t>(2 * slot)];
    scale.gWaveMax = scale.gCalloutScale[static_cast<size_t>(2 * slot + 1)];
    if (hdMode)
        DrawHDBars(layer, calloutWave, top, left, height, width, scale);
    else
        DrawWaveform(layer, calloutWave, top, left, height, width, scale, 0, false, -1, boundaries);
    scale.gWaveMin = savedMin;
    scale.gWaveMax = savedMax;
    layer.DrawBox(left, width, top, -12, layer.gInverseColors ? kBlack : kWhite, true, false, false);
}

}  // namespace display
