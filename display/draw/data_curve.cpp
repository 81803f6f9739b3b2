/*
 * Plots one value column of a depth table as a filled curve in device pixels. The row search first
 * picks the rows inside the depth window, by bisection when the depths never decrease and by a
 * plain scan otherwise. The drawing routine then walks those rows, clips the segment between each
 * drawn row and the previous drawn one to the column's edges, and paints it on the layer's current
 * target. Filling runs as a complete pass before the line, so a later segment's fill cannot cover
 * line already drawn. A target must be set on the layer beforehand, and the point buffer is
 * borrowed from it.
 */
#include "display/draw/data_curve.h"

#include "display/draw/axis.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"

#include <QPoint>

#include <algorithm>
#include <array>
#include <cmath>

namespace display {

namespace {

// Scans from both ends, so the depths may be in any order. The negated comparisons let a NaN depth
// qualify. curveRows must give the same answer for ordered depths, so a change here has to be
// matched there.
RowRange linearRows(const TableView& t, int dc, float top, float bottom, int32_t dataPoints) {
    RowRange r;
    int first = -1;
    for (int i = 0; i < t.rows; ++i)
        if (!(t.at(dc, i) < top)) {
            first = i;
            break;
        }
    // Each segment starts at the row before it, so row 0 can only be a starting point. Both 0 and
    // -1 (no match) therefore become 1.
    r.first = first <= 0 ? 1 : first;
    int last = t.lastRow();
    for (int i = t.lastRow(); i >= 0; --i) {
        const float d = t.at(dc, i);
        if (!(d > bottom) && d != 0) {
            last = i;
            break;
        }
    }
    r.last = std::min(last, static_cast<int>(dataPoints));
    return r;
}

// Equal neighbours pass, while a NaN fails the comparison and so sends the table to the linear
// scan.
bool monotone(const TableView& t, int dc, int lastRow) {
    float prev = t.at(dc, 0);
    for (int i = 1; i <= lastRow; ++i) {
        const float d = t.at(dc, i);
        if (!(d >= prev)) return false;
        prev = d;
    }
    return true;
}

}  // namespace

RowRange curveRows(const TableView& t, int dc, float top, float bottom, int32_t dataPoints, bool linear) {
    const int head = std::min(t.lastRow(), static_cast<int>(dataPoints));
    if (linear || head < 1 || !monotone(t, dc, head)) return linearRows(t, dc, top, bottom, dataPoints);
    auto depth = [&](int i) { return t.at(dc, i); };
    // First row at or below the top among the stored points.
    int lo = 0, hi = head + 1;
    // With depths 0, 5, 10, 15 and top 7, the search closes in on row 2, the first depth not less
    // than 7. When all of them are less, lo ends at head + 1.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (depth(mid) < top)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo > head) return linearRows(t, dc, top, bottom, dataPoints);  // only rows past the log qualify
    RowRange r;
    r.first = lo == 0 ? 1 : lo;
    // Rows after the last point (normally empty, depth 0) decide alone when one of them qualifies.
    for (int i = t.lastRow(); i > head; --i) {
        const float d = depth(i);
        if (!(d > bottom) && d != 0) {
            r.last = head;
            return r;
        }
    }
    // Last stored row not below the bottom.
    lo = 0;
    hi = head + 1;
    // Finds the first row deeper than the bottom; the row before it is the candidate. With depths
    // 0, 5, 10, 15 and bottom 12, lo stops at 3, so last becomes 2.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (depth(mid) > bottom)
            hi = mid;
        else
            lo = mid + 1;
    }
    int last = lo - 1;
    if (last >= 0 && depth(last) == 0) {
        // Skip the block of zero depths (a log that starts at the surface).
        int a = 0, b = last;
        // No row up to last is deeper than 0 here, so the first row that is not negative begins
        // the zero block. The row before it is the result, or -1 when there are no negative
        // depths.
        while (a < b) {
            const int mid = (a + b) / 2;
            if (depth(mid) < 0)
                a = mid + 1;
            else
                b = mid;
        }
        last = a - 1;
    }
    // When nothing qualified, linearRows also falls back to the last table row, limited to
    // dataPoints.
    r.last = last >= 0 ? last : std::min(t.lastRow(), static_cast<int>(dataPoints));
    return r;
}

namespace {

struct PathPoint {
    double x, y;
};

// Clips the segment to the band between L and R (x as a straight function of y).
void clipSegment(double x1, double y1, double x2, double y2, double L, double R, std::array<PathPoint, 3>& p) {
    const double slope = y2 != y1 ? (x2 - x1) / (y2 - y1) : 0.0001;
    // The y at which the segment meets the edge e. From (150, 0) to (50, 10) the slope is -10, so
    // with R = 100 the crossing is at y = 5 and the path is (100, 0), (100, 5), (50, 10).
    auto yAt = [&](double e) { return y1 + (e - x1) / slope; };
    const bool startBeyond = x1 > R, startBelow = x1 < L;
    if (startBeyond) {
        if (x2 < L)
            p = {{{R, y1}, {R, yAt(R)}, {L, yAt(L)}}};
        else if (x2 >= R)
            p = {{{R, y1}, {R, y1}, {R, y2}}};
        else
            p = {{{R, y1}, {R, yAt(R)}, {x2, y2}}};
    } else if (startBelow) {
        if (x2 > R)
            p = {{{L, yAt(L)}, {R, yAt(R)}, {R, y2}}};
        else if (x2 <= L)
            p = {{{L, y1}, {L, y1}, {L, y2}}};
        else
            p = {{{L, yAt(L)}, {x2, y2}, {x2, y2}}};
    } else {
        // The path has three points in every case, so a segment that needs fewer repeats one. The
        // fill relies on this fixed size for its five-corner polygon.
        if (x2 > R)
            p = {{{x1, y1}, {R, yAt(R)}, {R, y2}}};
        else if (x2 < L)
            p = {{{x1, y1}, {L, yAt(L)}, {L, y2}}};
        else
            p = {{{x1, y1}, {x1, y1}, {x2, y2}}};
    }
}

// A colour held in a table cell; a cell that holds no colour (damaged data) draws black.
int32_t colourOf(float cell) {
    // Written as a negated range test so that a NaN also ends up black instead of reaching the
    // integer cast.
    if (!(cell >= 0.0f && cell <= 16777215.0f)) return kBlack;
    return static_cast<int32_t>(cell);
}

}  // namespace

void DrawDataCurve(DrawLayer& layer, const TableView& table, const CurveLog& log, PlotScale& scale, CurveArgs& a) {
    if (!layer.gTarget) return;
    Canvas& t = *layer.gTarget;
    float vmin = scale.gValueMin, vmax = scale.gValueMax;
    // A colour band has no curve: xPx returns the right edge for each row, and the 0 to 1 range
    // merely replaces the value scale.
    if (a.colourBand) {
        vmin = 0;
        vmax = 1;
    }
    if (a.logarithmic && vmin == 0) vmin = 1;
    int32_t fill = a.fillColour != -1 ? a.fillColour : kWhite;
    if (layer.gInverseColors) {
        fill = kBlack;
        a.lineColour = kWhite;
    }
    if (a.lineWidth < 2) a.lineWidth = 2;

    const SavedAttributes saved(t);

    const float depthSpan = scale.gDepthBottom - scale.gDepthTop;
    const bool columnsOk = table.valid() && table.rows >= 2 && a.depthColumn < table.columns &&
                           a.valueColumn < table.columns && (!a.perPointColours || a.colourColumn < table.columns);
    // A NaN span passes the comparison with zero, so the isfinite test is needed as well.
    if (!columnsOk || !(depthSpan != 0) || !(vmax != vmin) || !std::isfinite(depthSpan)) return;
    t.drawStyle = a.dotted ? 2 : 0;

    // A fixed plot maximum only limits which rows are drawn; the vertical scale still comes from
    // gDepthBottom.
    const float bottom = layer.gPlotMaxFixed1 ? layer.gPlotMax1 : scale.gDepthBottom;
    const RowRange rows = curveRows(table, a.depthColumn, scale.gDepthTop, bottom, log.dataPoints, a.linearRowSearch);

    const double vScale = a.height / static_cast<double>(depthSpan);
    double hScale = 0, logMin = 0;
    if (a.logarithmic) {
        float mx = vmax, mn = vmin;
        const double lmax = Log10Safe(mx);
        logMin = Log10Safe(mn);
        // Units per decade. A range of 1 to 1000 over a width of 3 gives 1, so a value of 100
        // lands 2 units right of the left edge.
        hScale = a.width / (lmax - logMin);
    } else {
        hScale = a.width / (static_cast<double>(vmax) - vmin);
    }
    if (!std::isfinite(hScale) || !std::isfinite(vScale)) return;

    const bool twips = t.scaleMode() == ScaleMode::Twips;
    const double oxPx = twips ? 0.0 : t.toPxX(layer.gOriginX);
    const double oyPx = twips ? 0.0 : t.toPxY(layer.gOriginY);
    const double L = t.toPxX(a.left) + oxPx;
    const double R = t.toPxX(a.left + a.width) + oxPx;
    const double widthPx = t.toPxX(a.width);
    // lineWidth is at least 2 by now, so a screen line is at least 1 pixel wide; a width of 2
    // gives 3 on a printer and 1 elsewhere.
    const int curveWidth = t.isPrinter() ? a.lineWidth + 1 : a.lineWidth - 1;

    // The target's scale, read once for the thousands of points (toPxX and toPxY multiply by it).
    const double pxPerX = t.pxPerUnitX(), pxPerY = t.pxPerUnitY();
    auto yPx = [&](int row) {
        const double d = static_cast<double>(table.at(a.depthColumn, row)) + a.depthOffset - scale.gDepthTop;
        return (a.top + d * vScale) * pxPerY + oyPx;
    };
    auto xPx = [&](int row) {
        if (a.colourBand) return R;
        double v = table.at(a.valueColumn, row);
        double x;
        if (a.logarithmic) {
            if (v == 0) v = 0.001;
            float fv = static_cast<float>(v);
            x = a.left + (Log10Safe(fv) - logMin) * hScale;
        } else {
            x = a.left + (v - vmin) * hScale;
        }
        return x * pxPerX + oxPx;
    };

    std::vector<QPoint>& buf = layer.gPolyPoints;
    if (buf.size() < 5) buf.resize(5);
    std::array<PathPoint, 3> path{};

    // Reflects the points just before drawing: with widthPx 300, x = 40 becomes 260. Clipping has
    // already been done in unmirrored coordinates.
    auto mirror = [&](int n) {
        if (!a.mirrored) return;
        for (int i = 0; i < n; ++i) buf[i].setX(devicePixel(widthPx - buf[i].x()));
    };

    const bool cutColumn = a.valueColumn == 1 && !log.pointCut.empty();
    for (int pass = a.noFill ? 1 : 0; pass < 2; ++pass) {
        if (pass == 0) {
            t.fillStyle = 0;
            t.drawWidth = 1;
        } else {
            t.fillStyle = 1;
            t.fillColor = a.lineColour;
            t.foreColor = a.lineColour;
            t.drawWidth = std::max(1, curveWidth);
        }
        if (rows.first > rows.last) break;
        // Never negative, because curveRows returns a first row of at least 1.
        int prev = rows.first - 1;
        double yPrev = yPx(prev), xPrev = xPx(prev);
        for (int r = rows.first; r <= rows.last; ++r) {
            const double y = yPx(r);
            // Rows less than a pixel from the last drawn row are skipped without moving yPrev, so
            // the distance adds up until a segment is worth drawing. The first row is exempt.
            if (r != rows.first && std::fabs(y - yPrev) < 1.0) continue;
            const double x = xPx(r);
            clipSegment(xPrev, yPrev, x, y, L, R, path);
            if (pass == 0) {
                int32_t colour = fill;
                if (a.perPointColours) colour = colourOf(table.at(a.colourColumn, r));
                // A cut point overrides both the plain fill and the per-point colour. The size
                // test is needed because the span may be shorter than the table.
                if (cutColumn && static_cast<size_t>(r) < log.pointCut.size() && log.pointCut[r]) colour = kWhite;
                t.fillColor = colour;
                t.foreColor = colour;
                // The polygon runs from the left edge at the previous depth along the clipped path
                // and back to the left edge at this depth.
                buf[0] = QPoint(devicePixel(L), devicePixel(yPrev));
                for (int i = 0; i < 3; ++i)
                    buf[i + 1] = QPoint(devicePixel(path[i].x), devicePixel(path[i].y));
                buf[4] = QPoint(devicePixel(L), devicePixel(y));
                mirror(5);
                t.fillRowConvexPx(buf.data(), 5);
            } else {
                QPoint p[3];
                for (int i = 0; i < 3; ++i) p[i] = QPoint(devicePixel(path[i].x), devicePixel(path[i].y));
                if (!a.noLine) {
                    // The four-point path of the plotter repeats its points (second, third, second,
                    // third and so on); drawing its distinct part gives the same pixels and keeps
                    // a dotted pattern visible.
                    int n = 0;
                    // Comparing x alone also drops a run along an edge: of (100, 0), (100, 5),
                    // (50, 10) only the last two points are joined.
                    if (p[0].x() == p[1].x()) {
                        buf[0] = p[1], buf[1] = p[2], n = 2;
                    } else if (p[1].x() == p[2].x()) {
                        buf[0] = p[0], buf[1] = p[1], n = 2;
                    } else {
                        buf[0] = p[0], buf[1] = p[1], buf[2] = p[2], n = 3;
                    }
                    mirror(n);
                    t.polylinePx(buf.data(), n);
                }
                if (a.points) {
                    const int32_t dot = a.markWidth > 0 ? a.markWidth : 2 * curveWidth;
                    // The path in p is not mirrored, since mirror works on buf, so the mark
                    // reflects its own x. It already includes the origin, hence the absolute flag
                    // for DrawPoint.
                    auto mark = [&](QPoint at) {
                        int px = at.x();
                        if (a.mirrored) px = devicePixel(widthPx - px);
                        layer.DrawPoint(static_cast<float>(t.fromPxX(px)),
                                        static_cast<float>(t.fromPxY(at.y())), a.lineColour, dot, true);
                    };
                    // With marks sized for sight, the first segment also marks the point it starts
                    // from, so every point has its mark.
                    if (r == rows.first && a.markWidth > 0) mark(p[0]);
                    // This is the clipped end of the segment, so a value outside the range gets
                    // its mark on the column's edge.
                    mark(p[2]);
                }
            }
            prev = r;
            yPrev = y;
            xPrev = x;
        }
    }
}

}  // namespace display
