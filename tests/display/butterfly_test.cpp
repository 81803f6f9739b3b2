#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/regional.h"
#include "core/settings.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "display/plots/butterfly.h"
#include "display/plots/log_plot.h"
#include "pixel_probe.h"
#include "support/scoped_locale.h"

#include <gtest/gtest.h>

using namespace display;
using testsupport::countColour;

namespace {

const QRgb kBlackPx = qRgb(0, 0, 0);
const QRgb kGreenPx = qRgb(0, 255, 0);
const QRgb kRedPx = qRgb(255, 0, 0);

TEST(ButterflyLabels, DecimalsFollowTheAxisSpan) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    EXPECT_EQ(butterflyTickLabel(10, 40, false), "10.0");  // a 0 to 40 ft window
    EXPECT_EQ(butterflyTickLabel(5, 40, false), " 5.0");
    EXPECT_EQ(butterflyTickLabel(120, 200, false), " 120");  // a window reaching 200 ft
    EXPECT_EQ(butterflyTickLabel(2500, 5000, true), "2500");
    EXPECT_EQ(butterflyTickLabel(12000, 25000, true), "1.2E4");
    EXPECT_EQ(formatScientific(0.00015), "1.5E-4");
    EXPECT_EQ(formatScientific(99999), "1.0E5");
    EXPECT_EQ(formatScientific(-0.96), "-9.6E-1");
}

// The decimal sign is the regional convention's, whatever the C library's conventions are.
TEST(ButterflyLabels, ExponentLabelsTakeTheRegionalDecimalSign) {
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        testsupport::ScopedNumericLocale numbers(locale);
        if (!numbers.active()) continue;
        SCOPED_TRACE(locale);
        {
            core::ScopedRegionalConvention us(core::RegionalConvention::us());
            EXPECT_EQ(butterflyTickLabel(12000, 25000, true), "1.2E4");
            EXPECT_EQ(butterflyTickLabel(10, 40, false), "10.0");
        }
        core::ScopedRegionalConvention german(core::RegionalConvention::german());
        EXPECT_EQ(butterflyTickLabel(12000, 25000, true), "1,2E4");
        EXPECT_EQ(formatScientific(-0.00015), "-1,5E-4");
        EXPECT_EQ(butterflyTickLabel(10, 40, false), "10,0");
    }
}

// A Dravlin log of 0 to 40 ft: signal (green) at 30, scatter at 60 without colours, fluorescence
// at 90 coloured red.
struct Panel {
    core::LogArrays log;
    core::Modes modes;
    core::Settings settings;
    DrawLayer layer;
    PlotScale scale;
    Canvas picture{SurfaceKind::PagePicture, 800, 800};  // 8 x 8 inches at 100 pixels per inch
    Panel() {
        declareLogPlotControls(settings);
        modes.gProcessMode = 1;
        log.gDataTable.assign(7, 401);
        for (int i = 0; i <= 400; ++i) {
            log.gDataTable(0, i) = i * 0.1f;
            log.gDataTable(1, i) = 30;
            log.gDataTable(2, i) = 0x00FF00;
            log.gDataTable(4, i) = 60;
            log.gDataTable(5, i) = 90;
            log.gDataTable(6, i) = 0x0000FF;
        }
        picture.setUserScale(8, 8);
        layer.SetTarget(picture);
        layer.gOriginX = layer.gOriginY = 0.6f;
        scale.gDepthTop = 0;
        scale.gDepthBottom = 40;
        scale.gValueMin = 0;
        scale.gValueMax = 100;
    }
    const QImage& draw(bool right) {
        ButterflyInput in{log, modes, settings, 400, {0, 100}, {0, 100}, "Signal"};
        DrawButterflyPanel(layer, in, scale, right);
        return picture.image();
    }
};

TEST(ButterflyPanel, QuantityByProcessingAndChoice) {
    Panel signal;
    signal.settings.select("Butterfly", "optPlot", 1);
    signal.modes.gProcessMode = 0;  // outside Dravlin processing always the signal
    const QImage& s = signal.draw(true);
    // Right half: column from x 4.35 (435 px) over 3.65 in; 30 of 100 ends near 545 px.
    EXPECT_GT(countColour(s, kGreenPx, QRect(440, 400, 100, 1)), 90);
    EXPECT_EQ(countColour(s, kGreenPx, QRect(560, 400, 200, 1)), 0);
    EXPECT_FLOAT_EQ(signal.scale.gValueMax, 100);
    EXPECT_FLOAT_EQ(signal.layer.gOriginX, 0.6f);

    Panel fluor;
    fluor.settings.select("Butterfly", "optPlot", 1);
    const QImage& f = fluor.draw(true);
    EXPECT_GT(countColour(f, kRedPx, QRect(440, 400, 320, 1)), 300);

    // Scatter with the scatter fill asked for but no colour scale: from the table, no colours.
    Panel scatter;
    scatter.settings.select("Butterfly", "optPlot", 2);
    scatter.settings.setChecked("AdvOptions", "chkScatterFill", true);
    const QImage& sc = scatter.draw(true);
    EXPECT_EQ(countColour(sc, kGreenPx) + countColour(sc, kRedPx), 0);
    EXPECT_GT(countColour(sc, kBlackPx, QRect(650, 300, 10, 200)), 150);  // the curve at 60
}

TEST(ButterflyPanel, LeftHalfIsMirroredAndColourModeHasNoValueAxis) {
    Panel p;
    const QImage& img = p.draw(false);
    // Mirrored: the column grows from the centre line (x 4) to the left.
    EXPECT_GT(countColour(img, kGreenPx, QRect(300, 400, 95, 1)), 90);
    EXPECT_EQ(countColour(img, kGreenPx, QRect(40, 400, 240, 1)), 0);
    // Value labels and ticks below the column (y 7.8 to 7.98 in).
    EXPECT_GT(countColour(img, kBlackPx, QRect(60, 782, 330, 16)), 20);

    Panel colour;
    colour.modes.gColorMode = true;
    const QImage& c = colour.draw(false);
    EXPECT_EQ(countColour(c, kBlackPx, QRect(60, 782, 330, 16)), 0);
    EXPECT_GT(countColour(c, kBlackPx, QRect(1, 0, 30, 780)), 20);  // depth labels stay
}

}  // namespace

namespace {

bool inked(const QImage& img, QRect area) {
    area = area.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAlpha(p) > 0 && qGray(p) < 200) return true;
        }
    return false;
}

TEST(ButterflyPanel, MirroredHalfLabelsEveryValueTickWithinItsOwnHalf) {
    // Values 0 to 70 in steps of 10, as the example log gives. Value labels hang below the
    // column's bottom (7.8 in) from 7.85 in; 100 pixels per inch.
    Panel p;
    p.scale.gValueMax = 70;
    p.modes.gProcessMode = 0;
    p.layer.SetTargetAndClear(p.picture);
    const QImage& img = p.draw(false);
    const int labelTop = 786, labelBottom = 799;
    // The centre label "0.0" ends at the centre line: nothing of it in the right half, where that
    // half's masks would cut it.
    EXPECT_FALSE(inked(img, QRect(402, labelTop, 30, labelBottom - labelTop)));
    EXPECT_TRUE(inked(img, QRect(370, labelTop, 30, labelBottom - labelTop)));
    // The outermost tick, 70 at the column's left edge (0.35 in), carries its label.
    EXPECT_TRUE(inked(img, QRect(22, labelTop, 40, labelBottom - labelTop)));
}

}  // namespace
