#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"
#include "display/plots/waveform_plot.h"
#include "pixel_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace display;
using testsupport::countColour;
using testsupport::isColour;

namespace {

const QRgb kWhitePx = qRgb(255, 255, 255);
const QRgb kBlackPx = qRgb(0, 0, 0);
const QRgb kBluePx = qRgb(0, 0, 255);
const QRgb kGreenPx = qRgb(0, 255, 0);
const QRgb kOrangePx = qRgb(255, 102, 0);
const QRgb kRedPx = qRgb(255, 0, 0);
const ChannelBoundaries kBounds{25, 50, 75};

std::vector<float> samples(const std::function<float(int)>& f) {
    std::vector<float> w(101);
    for (int i = 0; i <= 100; ++i) w[static_cast<size_t>(i)] = f(i);
    return w;
}

// 200 x 100 pixels, 2 pixels per sample, 1 pixel per mV from 0 to 100 mV.
struct WavePlot {
    Canvas canvas{SurfaceKind::Picture, 200, 100};
    DrawLayer layer;
    PlotScale scale;
    WavePlot() {
        canvas.setScaleMode(ScaleMode::Pixels);
        layer.SetTarget(canvas);
        scale.gWaveMin = 0;
        scale.gWaveMax = 100;
    }
    const QImage& draw(const std::vector<float>& w, int32_t fill = 0, bool traceOnly = false) {
        DrawWaveform(layer, w, 0, 0, 100, 200, scale, fill, traceOnly, -1, kBounds);
        return canvas.image();
    }
};

TEST(Waveform, ChannelsFillInTheirColoursUnderTheTrace) {
    WavePlot p;
    const QImage& img = p.draw(samples([](int) { return 50.0f; }));
    EXPECT_TRUE(isColour(img, 20, 75, kBluePx));
    EXPECT_TRUE(isColour(img, 70, 75, kGreenPx));
    EXPECT_TRUE(isColour(img, 120, 75, kOrangePx));
    EXPECT_TRUE(isColour(img, 170, 75, kRedPx));
    EXPECT_TRUE(isColour(img, 100, 50, kBlackPx));
    EXPECT_TRUE(isColour(img, 100, 40, kWhitePx));
    EXPECT_EQ(countColour(img, kBlackPx, QRect(100, 0, 1, 100)), 1);

    WavePlot one;  // fill choice -2: the colour of channel 2 everywhere
    const QImage& g = one.draw(samples([](int) { return 50.0f; }), -2);
    EXPECT_TRUE(isColour(g, 20, 75, kGreenPx));
    EXPECT_TRUE(isColour(g, 170, 75, kGreenPx));
    WavePlot white;
    const QImage& wi = white.draw(samples([](int) { return 50.0f; }), 0xFFFFFF);
    EXPECT_EQ(countColour(wi, kBluePx) + countColour(wi, kRedPx), 0);
    WavePlot trace;
    const QImage& t = trace.draw(samples([](int) { return 50.0f; }), 0, true);
    EXPECT_EQ(countColour(t, kBluePx), 0);
    EXPECT_TRUE(isColour(t, 100, 50, kBlackPx));
}

TEST(Waveform, NegativeMinimumFillsDownToTheZeroLineOnly) {
    WavePlot p;
    p.scale.gWaveMin = -50;
    p.scale.gWaveMax = 50;
    const QImage& img = p.draw(samples([](int i) { return i < 50 ? 20.0f : -20.0f; }));
    EXPECT_TRUE(isColour(img, 20, 40, kBluePx));    // between the curve (30) and zero (50)
    EXPECT_TRUE(isColour(img, 20, 60, kWhitePx));   // nothing below the zero line
    EXPECT_TRUE(isColour(img, 150, 60, kWhitePx));  // samples below 0 leave no fill
    EXPECT_TRUE(isColour(img, 150, 70, kBlackPx));  // while the trace goes on below zero
}

TEST(Waveform, ValuesAboveTheTopAreFilledToTheEdgeWithoutTrace) {
    WavePlot p;
    const QImage& img = p.draw(samples([](int i) { return i >= 40 && i <= 60 ? 150.0f : 50.0f; }));
    EXPECT_TRUE(isColour(img, 110, 1, kOrangePx));                        // filled up to the top edge
    EXPECT_EQ(countColour(img, kBlackPx, QRect(82, 0, 36, 3)), 0);        // no trace along the edge
    // The trace climbs from the 50 mV line and stops at the crossing with the top.
    EXPECT_GT(countColour(img, kBlackPx, QRect(78, 3, 4, 47)), 10);
}

TEST(Waveform, JumpFromAboveTopToBelowBottomIsClippedToBothCrossings) {
    WavePlot p;
    // Sample 50 at 200 mV, sample 51 at -100 mV: the segment crosses the top at x 100 + 2/3 and the
    // bottom at x 101 + 1/3.
    std::vector<float> w = samples([](int i) { return i <= 50 ? 200.0f : -100.0f; });
    const QImage& img = p.draw(w);
    EXPECT_TRUE(isColour(img, 60, 1, kGreenPx));    // before: filled to the top edge
    EXPECT_TRUE(isColour(img, 160, 98, kWhitePx));  // after: below the bottom, no fill
    EXPECT_EQ(countColour(img, kBlackPx, QRect(0, 0, 99, 100)), 0);   // no trace along the top edge
    EXPECT_EQ(countColour(img, kBlackPx, QRect(103, 0, 97, 100)), 0); // nor along the bottom
    EXPECT_GT(countColour(img, kBlackPx, QRect(99, 0, 4, 100)), 50);  // the steep part between the crossings
}

TEST(Waveform, PrinterTraceIsFourPixelsWide) {
    QImage paper(200, 100, QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        Canvas printer(SurfaceKind::Printer, &paper, 96);
        printer.setScaleMode(ScaleMode::Pixels);
        DrawLayer layer;
        layer.SetTarget(printer);
        PlotScale scale;
        scale.gWaveMax = 100;
        DrawWaveform(layer, samples([](int) { return 50.0f; }), 0, 0, 100, 200, scale, 0, true, -1, kBounds);
    }
    EXPECT_EQ(countColour(paper, kBlackPx, QRect(100, 0, 1, 100)), 4);
}

TEST(Waveform, HDBarsAndInsetKeepTheRecordsRange) {
    // A 4 x 2 inch page at 100 pixels per inch.
    Canvas page(SurfaceKind::PagePicture, 400, 200);
    page.setUserScale(4, 2);
    DrawLayer layer;
    layer.SetTarget(page);
    PlotScale scale;
    scale.gWaveMin = -7;
    scale.gWaveMax = 7;
    scale.gCalloutScale[4] = 0;  // slot 2: 0 to 100
    scale.gCalloutScale[5] = 100;
    const std::vector<float> values{25, 50, 75, 100};
    DrawWaveformInset(layer, 2, values, 0, 0, 2, 4, scale, true, kBounds);
    EXPECT_FLOAT_EQ(scale.gWaveMin, -7);
    EXPECT_FLOAT_EQ(scale.gWaveMax, 7);
    const QImage& img = page.image();
    // Bars of (4 - 4 x 0.06) / 4 = 0.94 in standing on the bottom, heights a quarter to all of 2 in.
    EXPECT_NEAR(countColour(img, kBluePx, QRect(0, 190, 400, 1)), 92, 3);
    EXPECT_TRUE(isColour(img, 50, 160, kBluePx));
    EXPECT_TRUE(isColour(img, 50, 140, kWhitePx));
    EXPECT_TRUE(isColour(img, 150, 110, kGreenPx));
    EXPECT_TRUE(isColour(img, 150, 90, kWhitePx));
    EXPECT_TRUE(isColour(img, 345, 10, kRedPx));

    // The waveform inset likewise puts the range back.
    Canvas pic(SurfaceKind::Picture, 200, 100);
    pic.setScaleMode(ScaleMode::Pixels);
    layer.SetTarget(pic);
    DrawWaveformInset(layer, 2, samples([](int) { return 50.0f; }), 0, 0, 100, 200, scale, false, kBounds);
    EXPECT_FLOAT_EQ(scale.gWaveMin, -7);
    EXPECT_TRUE(isColour(pic.image(), 170, 75, kRedPx));
}

TEST(Waveform, EmptyRangeOrWidthDrawsNothing) {
    WavePlot p;
    p.scale.gWaveMax = p.scale.gWaveMin;
    EXPECT_EQ(countColour(p.draw(samples([](int) { return 50.0f; })), kWhitePx), 200 * 100);
    WavePlot q;
    DrawWaveform(q.layer, samples([](int) { return 50.0f; }), 0, 0, 100, 0, q.scale, 0, false, -1, kBounds);
    DrawWaveform(q.layer, std::vector<float>{1.0f}, 0, 0, 100, 200, q.scale, 0, false, -1, kBounds);
    EXPECT_EQ(countColour(q.canvas.image(), kWhitePx), 200 * 100);
}

}  // namespace

namespace {

TEST(Waveform, SamplesThatAreNoNumberDrawWithoutFault) {
    WavePlot p;
    const QImage& img = p.draw(samples([](int i) {
        return i % 10 == 3 ? std::numeric_limits<float>::quiet_NaN() : i % 10 == 5 ? 1e30f : 40.0f;
    }));
    EXPECT_GT(countColour(img, kBluePx), 0);
}

}  // namespace
