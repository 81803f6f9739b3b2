#include "display/draw/axis.h"
#include "core/regional.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "pixel_probe.h"
#include "support/printed_ink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace display;
using testsupport::isColour;

namespace {

const QRgb kBlackPx = qRgb(0, 0, 0);

TEST(AxisTickStep, ChoosesOneTwoFiveSteps) {
    struct Case {
        float max, min;
        int intervals;
        float step;
        int count;
    } cases[] = {
        {4.5f, 0, 3, 2, 3},       // raw 1.5: 1 is not above 1.05; 4.5 / 2 rounds to 2
        {100, 0, 10, 10, 11},     // raw 10: 5 is not above 7
        {0.05f, 0, 5, 0.1f, 1},   // the smallest step; 0.5 rounds to 0
        {20, 12, 10, 1, 21},      // count measured from zero
        {1.8f, 0, 10, 0.2f, 10},  // the least automatic depth window
        {4.5f, 0, 10, 0.5f, 10},
        {55, 0, 10, 5, 12},       // the automatic signal axis of a 50 %RE log
        {5, 0, 2, 2, 3},          // 2.5 rounds half to even: 2
        {7, 0, 2, 5, 2},          // raw 3.5: 2 is not above 2.45
        {-3, 0, 5, 0.1f, -29},    // a negative range gives the smallest step
        {250000, 0, 5, 50000, 6},
    };
    for (const Case& c : cases) {
        const TickStep t = AxisTickStep(c.max, c.min, c.intervals);
        EXPECT_FLOAT_EQ(t.step, c.step) << c.max << " " << c.min << " " << c.intervals;
        EXPECT_EQ(t.count, c.count) << c.max << " " << c.min << " " << c.intervals;
    }
}

TEST(AxisTickStep, KeepsCallersStepForRangeThatIsNoNumberAndNeverOverflows) {
    const TickStep nan = AxisTickStep(std::numeric_limits<float>::quiet_NaN(), 0, 5, 3.0f);
    EXPECT_FLOAT_EQ(nan.step, 3.0f);
    EXPECT_EQ(nan.count, 0);
    const TickStep huge = AxisTickStep(1e10f, 1e10f - 0.004f, 10);
    EXPECT_FLOAT_EQ(huge.step, 0.1f);
    EXPECT_EQ(huge.count, 0);  // would not fit 32 bits
}

TEST(AxisLabels, LinearAndDecadeTexts) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    const std::pair<double, const char*> linear[] = {
        {0, "  0"},    {0.5, "0.5"}, {2, "2.0"},    {5, "5.0"},     {10, " 10"}, {12.5, ".5"},
        {250, "250"},  {1000, "1k"}, {1500, "1.5k"}, {2500, "2.5k"}, {-20, " 20"}, {0.25, "0.3"},
    };
    for (auto [v, text] : linear) EXPECT_EQ(axisLabelText(v), text) << v;
    EXPECT_EQ(axisLabelText(0.5, ','), "0,5");
    const std::pair<double, const char*> decades[] = {
        {0.01, "0.01"}, {0.1, " 0.1"}, {1, "   1"}, {100, " 100"}, {1000, "  1k"}, {10000, " 10k"},
    };
    for (auto [d, text] : decades) EXPECT_EQ(logAxisLabelText(d), text) << d;
}

// Distinct x positions of black pixels in one pixel row.
std::set<int> blackColumns(const QImage& img, int y) {
    std::set<int> xs;
    for (int x = 0; x < img.width(); ++x)
        if (isColour(img, x, y, kBlackPx)) xs.insert(x);
    return xs;
}

TEST(DrawAxisLabels, LogarithmicAxisHasDecadeTicksAndTenMinorTicksPerDecade) {
    Canvas c(SurfaceKind::Picture, 420, 260);  // twips surface, 15 twips per pixel
    DrawLayer layer;
    layer.SetTarget(c);
    AxisSpec a;
    a.orientation = AxisOrientation::Horizontal;
    a.labels = false;
    a.top = 0, a.left = 0, a.height = 3000, a.width = 6000;  // 1000 lies on the right end
    a.logarithmic = true;
    float mn = 1, mx = 1000;
    DrawAxisLabels(layer, a, mn, mx);
    const QImage& img = c.image();
    // The axis line sits at 3030 twips (202 px); major ticks reach 3090, minor ticks 3060.
    EXPECT_EQ(blackColumns(img, 205).size(), 3u);   // 1, 10, 100
    EXPECT_GE(blackColumns(img, 203).size(), 27u);  // 1..10, 20..100, 200..900 (and 1000 on the end)
    EXPECT_LE(blackColumns(img, 203).size(), 28u);
}

TEST(DrawAxisLabels, DepthAxisStartsAtItsMinimumAndEmptyRangeWidens) {
    Canvas c(SurfaceKind::Picture, 200, 300);
    DrawLayer layer;
    layer.SetTarget(c);
    AxisSpec a;
    a.orientation = AxisOrientation::VerticalDown;
    a.labels = false;
    a.minorTicks = false;
    a.top = 0, a.left = 1000, a.height = 4000, a.width = 1000;
    float top = 12, bottom = 20;
    DrawAxisLabels(layer, a, top, bottom);
    const QImage& img = c.image();
    // Ticks 60 twips left of the axis at x 1015: column 65 px. Values 0 to 11 are skipped, so the
    // first tick is at the top (30 twips = row 2) and there are nine of them.
    int ticks = 0;
    for (int y = 0; y < img.height(); ++y)
        if (isColour(img, 65, y, kBlackPx)) ++ticks;
    EXPECT_EQ(ticks, 9);
    EXPECT_TRUE(isColour(img, 65, 2, kBlackPx));

    float same = 5, same2 = 5;
    DrawAxisLabels(layer, a, same, same2);
    EXPECT_FLOAT_EQ(same2, 6.0f);
}

TEST(DrawAxisLabels, LabelsSitLeftOfVerticalTicks) {
    Canvas c(SurfaceKind::Picture, 300, 300);
    DrawLayer layer;
    layer.SetTarget(c);
    AxisSpec a;
    a.orientation = AxisOrientation::VerticalDown;
    a.top = 0, a.left = 1500, a.height = 4000, a.width = 1000;
    a.labelSize = 4;
    float top = 0, bottom = 10;
    DrawAxisLabels(layer, a, top, bottom);
    const QImage& img = c.image();
    // Right-aligned labels end at left - 60 twips = 1455 twips (97 px); nothing drawn left of the
    // plot's frame area right of the ticks.
    bool textLeft = false;
    for (int y = 0; y < 270; ++y)
        for (int x = 0; x < 96; ++x)
            if (isColour(img, x, y, kBlackPx)) textLeft = true;
    EXPECT_TRUE(textLeft);
    for (int y = 0; y < 270; ++y)
        for (int x = 103; x < 300; ++x) ASSERT_FALSE(isColour(img, x, y, kBlackPx)) << x << "," << y;
}

// Label ink: painted pixels darker than mid grey (text is smoothed).
bool dark(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return qAlpha(p) > 128 && qGray(p) < 160;
}

// Any ink at all, the faintest edge of smoothed text included.
bool painted(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return qAlpha(p) > 0 && qGray(p) < 250;
}

TEST(DrawAxisLabels, DepthLabelsAreCentredOnTheirTicks) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the label widths below
    for (bool rightSide : {false, true}) {
        Canvas c(SurfaceKind::Picture, 300, 400);
        DrawLayer layer;
        layer.SetTarget(c);
        AxisSpec a;
        a.orientation = AxisOrientation::VerticalDown;
        a.minorTicks = false;
        a.labelSize = 7;
        a.top = 450, a.left = 1500, a.height = 4500, a.width = 1000;
        a.rightSide = rightSide;
        float top = 0, bottom = 10;
        DrawAxisLabels(layer, a, top, bottom);
        const QImage& img = c.image();
        // Ticks every 1 ft: 4485 twips over 10 ft from 480 twips; labels end 60 twips left of the
        // axis at 1515 twips (right side: begin 60 twips right of the axis there, at 2612 twips).
        const int x0 = rightSide ? 175 : 0, x1 = rightSide ? 299 : 96;
        std::vector<std::pair<int, int>> runs;  // first and last row of each label
        int first = -1;
        for (int y = 0; y < img.height(); ++y) {
            bool ink = false;
            for (int x = x0; x <= x1 && !ink; ++x) ink = dark(img, x, y);
            if (ink && first < 0) first = y;
            if (!ink && first >= 0) {
                runs.emplace_back(first, y - 1);
                first = -1;
            }
        }
        ASSERT_EQ(runs.size(), 11u) << (rightSide ? "right" : "left");
        for (size_t i = 0; i < runs.size(); ++i) {
            const double tick = (480.0 + 448.5 * static_cast<double>(i)) / 15.0;
            const double centre = (runs[i].first + runs[i].second + 1) / 2.0;
            EXPECT_NEAR(centre, tick, 1.5) << "label " << i << (rightSide ? " right" : " left");
        }
    }
}

TEST(DrawAxisLabels, DeepestDepthLabelKeepsClearOfTheValueAxisZero) {
    // The main log's axes: depth down the left of the picture and values along its bottom, sharing
    // the corner; depth labels reach the bottom (45 ft).
    const AxisSpec base = [] {
        AxisSpec a;
        a.top = 450, a.left = 1500, a.height = 12300, a.width = 6300;
        return a;
    }();
    auto ink = [&](AxisOrientation orientation, float mn, float mx, int intervals) {
        Canvas c(SurfaceKind::Picture, 560, 900);
        DrawLayer layer;
        layer.SetTarget(c);
        AxisSpec a = base;
        a.orientation = orientation;
        a.intervals = intervals;
        a.minorTicks = false;
        DrawAxisLabels(layer, a, mn, mx);
        return c.image().copy();
    };
    const QImage depth = ink(AxisOrientation::VerticalDown, 0, 45, 10);
    const QImage value = ink(AxisOrientation::Horizontal, 0, 70, 5);
    // Label ink only: depth labels end 60 twips left of the axis (x 1515 twips), value labels
    // begin 80 twips below it (y 12840 twips).
    const int depthRight = 1455 / 15 - 1, valueTop = 12840 / 15;
    int nearest = 1000;
    for (int y = valueTop - 30; y < 900; ++y)
        for (int x = 0; x <= depthRight; ++x) {
            if (!painted(depth, x, y)) continue;
            for (int vy = std::max(valueTop, y - 6); vy <= std::min(899, y + 6); ++vy)
                for (int vx = std::max(0, x - 6); vx <= std::min(559, x + 6); ++vx)
                    if (painted(value, vx, vy))
                        nearest = std::min(nearest, std::max(std::abs(vx - x), std::abs(vy - y)));
        }
    // Four white pixels at least between the two labels' ink, the faintest edges included.
    EXPECT_GE(nearest, 5) << "the deepest depth label crowds the value axis's 0";
}

// The numbers of a horizontal axis as printed: text and glyph box in device pixels.
std::vector<Canvas::PrintedText> horizontalLabels(AxisSpec a, float mn, float mx, int canvasWidth = 420) {
    Canvas c(SurfaceKind::Picture, canvasWidth, 120);
    DrawLayer layer;
    layer.SetTarget(c);
    std::vector<Canvas::PrintedText> printed;
    c.printedTexts = &printed;
    a.orientation = AxisOrientation::Horizontal;
    a.minorTicks = false;
    DrawAxisLabels(layer, a, mn, mx);
    c.printedTexts = nullptr;
    for (auto& t : printed) t.ink = testsupport::glyphInk(t);
    return printed;
}

// Free pixels between two ink boxes side by side (negative when they overlap).
int columnsBetween(const QRect& a, const QRect& b) {
    return a.left() <= b.left() ? b.left() - a.right() - 1 : a.left() - b.right() - 1;
}

TEST(DrawAxisLabels, HorizontalNumbersKeepApartAndInsideTheirAxis) {
    struct Case {
        const char* what;
        float width;  // twips
        float mn, mx;
        int intervals;
        bool logarithmic, mirrored;
        int size;
        std::size_t atLeast;  // numbers that must remain
    };
    const Case cases[] = {
        {"wide, every number", 4500, 0, 150, 3, false, false, 7, 4},
        {"narrow", 1000, 0, 150, 3, false, false, 7, 2},
        {"very narrow", 450, 0, 1500, 3, false, false, 7, 1},
        {"signal, narrow", 1400, 0, 100, 5, false, false, 7, 2},
        {"decades, narrow", 900, 1, 10000, 3, true, false, 7, 2},
        {"mirrored, narrow", 1000, 0, 150, 3, false, true, 7, 2},
        {"small labels, narrow", 800, 0, 100, 5, false, false, 4, 2},
    };
    for (const Case& k : cases) {
        AxisSpec a;
        a.top = 0, a.left = 1500, a.height = 900, a.width = k.width;
        a.intervals = k.intervals;
        a.logarithmic = k.logarithmic;
        a.mirroredHorizontal = k.mirrored;
        a.labelSize = k.size;
        const auto printed = horizontalLabels(a, k.mn, k.mx);
        EXPECT_GE(printed.size(), k.atLeast) << k.what;
        // Two free pixels at least between any two numbers.
        for (std::size_t i = 0; i < printed.size(); ++i)
            for (std::size_t j = i + 1; j < printed.size(); ++j)
                EXPECT_GE(columnsBetween(printed[i].ink, printed[j].ink), 2)
                    << k.what << ": \"" << printed[i].text.toStdString() << "\" and \""
                    << printed[j].text.toStdString() << "\"";
        // Inside the axis's own width (the ends of its ticks included), so that a neighbouring
        // axis's numbers cannot meet them.
        const double right = (a.left + a.width + (k.mirrored ? 22 : 7)) / kTwipsPerPixel;
        for (const auto& t : printed) {
            EXPECT_GE(t.ink.left(), std::floor(a.left / kTwipsPerPixel) - 1) << k.what << " " << t.text.toStdString();
            EXPECT_LE(t.ink.right(), std::ceil(right)) << k.what << " " << t.text.toStdString();
        }
    }
    // The wide axis keeps the Part's places: each number ends 60 twips right of its tick.
    AxisSpec a;
    a.top = 0, a.left = 1500, a.height = 900, a.width = 4500;
    a.intervals = 3;
    const auto printed = horizontalLabels(a, 0, 150);
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[1].text, " 50");
    const double tick50 = (1515 + 50 * (4492.0 / 150)) / kTwipsPerPixel;
    EXPECT_NEAR(printed[1].ink.right(), tick50 + 4, 2.0);
}

}  // namespace
