#include "display/draw/canvas.h"
#include "display/draw/data_curve.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"
#include "pixel_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace display;
using testsupport::countColour;
using testsupport::firstX;
using testsupport::isColour;
using testsupport::lastX;

namespace {

const QRgb kBlackPx = qRgb(0, 0, 0);
const QRgb kWhitePx = qRgb(255, 255, 255);
const QRgb kGreenPx = qRgb(0, 255, 0);

// A log table of columns depth, value, colour, with rows in the file's layout.
struct Table {
    std::vector<float> cells;
    int rows = 0;
    void add(float depth, float value, int32_t colour = 0x00FF00) {
        cells.insert(cells.end(), {depth, value, static_cast<float>(colour)});
        ++rows;
    }
    TableView view() const { return TableView::columnFastest(cells.data(), 3, rows); }
};

// 100 x 200 pixels; depth 0 to 20 (10 pixels per unit), values 0 to 100 (1 pixel per unit).
struct Plot {
    Canvas canvas{SurfaceKind::Picture, 100, 200};
    DrawLayer layer;
    PlotScale scale;
    CurveArgs args;
    Plot() {
        canvas.setScaleMode(ScaleMode::Pixels);
        layer.SetTarget(canvas);
        scale.gDepthTop = 0;
        scale.gDepthBottom = 20;
        scale.gValueMin = 0;
        scale.gValueMax = 100;
        args.height = 200;
        args.width = 100;
        args.perPointColours = true;
    }
    const QImage& draw(const Table& t, int32_t dataPoints = -1) {
        CurveLog log;
        log.dataPoints = dataPoints < 0 ? t.rows - 1 : dataPoints;
        DrawDataCurve(layer, t.view(), log, scale, args);
        return canvas.image();
    }
};

Table constantLog(float value, int rows = 21) {
    Table t;
    for (int i = 0; i < rows; ++i) t.add(static_cast<float>(i), value);
    return t;
}

TEST(DataCurve, FillsFromLeftEdgeToCurveAndDrawsCurveOver) {
    Plot p;
    const QImage& img = p.draw(constantLog(50));
    // Row 100: green from the left edge, the black curve at x 50, white beyond.
    EXPECT_EQ(firstX(img, 100, kGreenPx), 0);
    EXPECT_TRUE(isColour(img, 50, 100, kBlackPx));
    EXPECT_EQ(lastX(img, 100, kGreenPx), 49);
    EXPECT_TRUE(isColour(img, 60, 100, kWhitePx));
    EXPECT_EQ(p.args.lineWidth, 2);  // raised in the caller's variable

    Plot noFill;
    noFill.args.noFill = true;
    const QImage& line = noFill.draw(constantLog(50));
    EXPECT_EQ(countColour(line, kGreenPx), 0);
    EXPECT_TRUE(isColour(line, 50, 100, kBlackPx));
    EXPECT_EQ(countColour(line, kBlackPx, QRect(0, 100, 100, 1)), 1);  // one pixel wide on screen
}

TEST(DataCurve, ValuesOutsideTheRangeRunAlongTheEdges) {
    Table t;
    for (int i = 0; i <= 20; ++i) t.add(static_cast<float>(i), i < 10 ? 150.f : -30.f);
    Plot p;
    p.args.perPointColours = false;
    p.args.fillColour = 0x00FF00;
    const QImage& img = p.draw(t);
    // Above the maximum the column is filled to the right edge (the curve lies on the edge, at
    // pixel column 100, just outside the picture).
    EXPECT_EQ(countColour(img, kGreenPx, QRect(0, 40, 100, 1)), 100);
    // Below the minimum nothing is filled and the curve runs down the left edge.
    EXPECT_TRUE(isColour(img, 0, 160, kBlackPx));
    EXPECT_EQ(countColour(img, kBlackPx, QRect(2, 160, 98, 1)), 0);
    // The crossing between the rows 9 and 10 is a straight line from the right to the left edge.
    EXPECT_GT(countColour(img, kBlackPx, QRect(10, 90, 80, 11)), 5);
}

TEST(DataCurve, RowsWithinOnePixelAreSkipped) {
    Table close, without;
    for (int i = 0; i <= 20; ++i) {
        close.add(static_cast<float>(i), 50);
        without.add(static_cast<float>(i), 50);
        if (i == 10) close.add(10.05f, 90);  // half a pixel below row 10: never drawn
    }
    Plot a, b;
    EXPECT_EQ(a.draw(close), b.draw(without));
}

TEST(DataCurve, EmptyRowsAndTheDepthClipEndTheColumn) {
    Table t = constantLog(50, 11);      // depths 0 to 10
    for (int i = 0; i < 10; ++i) t.add(0, 80);  // allocated rows that hold no point yet
    Plot p;
    const QImage& img = p.draw(t, t.rows - 1);
    EXPECT_EQ(countColour(img, kGreenPx, QRect(0, 105, 100, 95)), 0);
    EXPECT_GT(countColour(img, kGreenPx, QRect(0, 0, 100, 100)), 0);

    // Hide data below 12 with a window to 20: nothing deeper than the row at 12, same scale.
    Plot clipped;
    clipped.layer.SetPlotMaxFixed1(true, 12);
    const QImage& c = clipped.draw(constantLog(50));
    EXPECT_GT(countColour(c, kGreenPx, QRect(0, 110, 50, 5)), 0);
    EXPECT_EQ(countColour(c, kGreenPx, QRect(0, 122, 100, 78)), 0);
    EXPECT_TRUE(isColour(c, 50, 100, kBlackPx));  // unchanged vertical scale
}

TEST(DataCurve, ColourBandAndCutPointsAndInversePage) {
    Table t;
    for (int i = 0; i <= 20; ++i) t.add(static_cast<float>(i), 0.3f, i < 10 ? 0x0000FF : 0xFF0000);
    Plot band;
    band.args.colourBand = true;
    const QImage& img = band.draw(t);
    EXPECT_EQ(countColour(img, qRgb(255, 0, 0), QRect(0, 50, 98, 1)), 98);   // full width, row colour
    EXPECT_EQ(countColour(img, qRgb(0, 0, 255), QRect(0, 150, 98, 1)), 98);

    Plot cut;
    std::vector<uint8_t> cuts(21, 0);
    cuts[15] = 1;
    CurveLog log{20, cuts};
    DrawDataCurve(cut.layer, constantLog(50).view(), log, cut.scale, cut.args);
    const QImage& ci = cut.canvas.image();
    EXPECT_EQ(countColour(ci, kGreenPx, QRect(0, 146, 49, 1)), 0);  // segment 14-15 filled white
    EXPECT_EQ(countColour(ci, kGreenPx, QRect(0, 135, 49, 1)), 49);

    Plot inv;
    inv.layer.SetInverseColors(true);
    inv.args.perPointColours = false;
    inv.args.lineColour = 0;
    const QImage& ii = inv.draw(constantLog(50));
    EXPECT_EQ(inv.args.lineColour, 0xFFFFFF);
    EXPECT_TRUE(isColour(ii, 20, 100, kBlackPx));
    EXPECT_TRUE(isColour(ii, 50, 100, kWhitePx));
    Plot invColours;
    invColours.layer.SetInverseColors(true);
    EXPECT_TRUE(isColour(invColours.draw(constantLog(50)), 20, 100, kGreenPx));  // per-point colours stay
}

TEST(DataCurve, PrinterWidthDottedStyleAndRestoredAttributes) {
    QImage paper(100, 200, QImage::Format_RGB32);
    paper.fill(Qt::white);
    PlotScale scale{};
    scale.gDepthBottom = 20;
    scale.gValueMax = 100;
    CurveArgs args;
    args.height = 200;
    args.width = 100;
    args.noFill = true;
    args.lineWidth = 1;
    {
        Canvas printer(SurfaceKind::Printer, &paper, 96);
        printer.setScaleMode(ScaleMode::Pixels);
        DrawLayer layer;
        layer.SetTarget(printer);
        printer.drawStyle = 1;
        printer.drawWidth = 7;
        const Table t = constantLog(50);
        DrawDataCurve(layer, t.view(), CurveLog{20, {}}, scale, args);
        EXPECT_EQ(printer.drawStyle, 1);
        EXPECT_EQ(printer.drawWidth, 7);
    }
    EXPECT_EQ(args.lineWidth, 2);
    EXPECT_EQ(countColour(paper, kBlackPx, QRect(0, 100, 100, 1)), 3);  // 2 + 1 on the printer

    Plot dotted;
    dotted.args.dotted = true;
    dotted.args.noFill = true;
    dotted.canvas.drawStyle = 0;
    const QImage& d = dotted.draw(constantLog(50));
    const int dots = countColour(d, kBlackPx, QRect(50, 20, 1, 160));
    EXPECT_GT(dots, 40);
    EXPECT_LT(dots, 140);
    EXPECT_EQ(dotted.canvas.drawStyle, 0);
}

TEST(DataCurve, EmptyRangesAndShortTablesDrawNothing) {
    Plot p;
    p.scale.gValueMax = p.scale.gValueMin;
    EXPECT_EQ(countColour(p.draw(constantLog(50)), kWhitePx), 100 * 200);
    Plot q;
    q.scale.gDepthBottom = q.scale.gDepthTop;
    EXPECT_EQ(countColour(q.draw(constantLog(50)), kWhitePx), 100 * 200);
    Plot r;
    EXPECT_EQ(countColour(r.draw(constantLog(50, 1)), kWhitePx), 100 * 200);
}

TEST(CurveRows, BisectionAgreesWithTheLinearSearch) {
    struct Case {
        std::vector<float> depths;
        float top, bottom;
        int dataPoints;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 0, 0, 0}, 0, 20, 5},          // recording with empty rows after
        {{0, 1, 2, 3, 4, 5, 0, 0, 0}, 2.5f, 3.5f, 5},     // window inside the log
        {{-0.3f, 0, 0, 0.5f, 1, 0, 0}, -0.3f, 2, 4},      // starts above the surface, zeros inside
        {{0, 0, 0, 0}, 0, 2, 0},                           // new log: every depth 0
        {{0, 1, 2, 3}, 5, 9, 3},                           // whole log above the window
        {{4, 5, 6, 7}, 0, 3, 3},                           // whole log below the window
        {{0, 1, 2, 3, 2.5f, 4, 0}, 1, 3, 5},               // not monotone: linear
        {{0, 1, 2, 3, 4, 5, 2, 0}, 0, 3, 4},               // a stray row after the last point
        {{-2, -1, 0, 0, 0}, -2, 5, 4},                     // zeros at the end of the stored rows
    };
    for (const Case& c : cases) {
        std::vector<float> cells;
        for (float d : c.depths) cells.insert(cells.end(), {d, 1, 0});
        const TableView t = TableView::columnFastest(cells.data(), 3, static_cast<int>(c.depths.size()));
        const RowRange fast = curveRows(t, 0, c.top, c.bottom, c.dataPoints);
        const RowRange slow = curveRows(t, 0, c.top, c.bottom, c.dataPoints, true);
        EXPECT_EQ(fast.first, slow.first) << c.top << " " << c.bottom;
        EXPECT_EQ(fast.last, slow.last) << c.top << " " << c.bottom;
    }
}

TEST(CurveRows, PixelsOfBisectedWalkMatchTheFullWalk) {
    // A long recording drawn through a fixed window in the middle of it, with rows left empty.
    Table t;
    for (int i = 0; i <= 3000; ++i)
        t.add(i * 0.01f, 50 + 40 * std::sin(i * 0.05f), 0x10000 * (i % 200) + 0x40);
    for (int i = 0; i < 500; ++i) t.add(0, 0);
    Plot fast, slow;
    fast.scale.gDepthTop = slow.scale.gDepthTop = 7.3f;
    fast.scale.gDepthBottom = slow.scale.gDepthBottom = 12.9f;
    slow.args.linearRowSearch = true;
    const QImage a = fast.draw(t, 3000).copy();
    const QImage b = slow.draw(t, 3000).copy();
    EXPECT_GT(countColour(a, kBlackPx), 100);
    EXPECT_EQ(a, b);
}

}  // namespace

namespace {

TEST(DataCurve, DamagedTableValuesDrawWithoutFault) {
    // Values, depths and colours that are no numbers or out of range, as a damaged log may hold.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Table t;
    for (int i = 0; i <= 20; ++i) {
        const float bad[] = {nan, inf, -inf, 3e38f, -5.0f};
        t.add(i == 7 ? nan : static_cast<float>(i), i % 3 == 0 ? bad[i % 5] : 50.0f,
              0);
        t.cells[static_cast<size_t>(i) * 3 + 2] = i % 2 ? bad[i % 5] : static_cast<float>(0x00FF00);
    }
    for (bool logarithmic : {false, true}) {
        Plot p;
        p.args.logarithmic = logarithmic;
        p.args.points = true;
        const QImage& img = p.draw(t);
        EXPECT_GT(countColour(img, kGreenPx), 0);
    }
}

}  // namespace
