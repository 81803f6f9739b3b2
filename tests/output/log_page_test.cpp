// The colour-filled column and the log page drawn on page pictures, checked by pixel probes.
#include <gtest/gtest.h>

#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/regional.h"
#include "core/settings.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"
#include "output/page/color_filled_curve.h"
#include "output/page/log_page.h"
#include "support/scoped_locale.h"
#include "support/temp_dir.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <span>

using namespace output::page;
using display::Canvas;
using display::DrawLayer;
using display::PlotScale;
using display::rgb;

namespace {

// --- the colour-filled column on a 4 x 4 in picture of 100 pixels an inch ---

struct Column {
    Canvas canvas{display::SurfaceKind::PagePicture, 400, 400};
    DrawLayer layer;
    std::vector<float> table;  // depth, signal, colour per point
    std::vector<bool> cuts;
    PlotScale scale;

    Column() {
        canvas.setUserScale(4, 4);
        layer.SetTarget(canvas);
        scale.gDepthTop = 0;
        scale.gDepthBottom = 10;
        scale.gValueMin = 0;
        scale.gValueMax = 1;
    }
    void point(float depth, float signal, int32_t colour) {
        table.insert(table.end(), {depth, signal, static_cast<float>(colour)});
        cuts.push_back(false);
    }
    ColourColumnData data() const {
        const int n = static_cast<int>(table.size() / 3);
        return {display::TableView::columnFastest(table.data(), 3, n), n - 1, &cuts, false};
    }
    // Column from (0.5, 0.5) in, 2 in by 2 in (0.2 in per depth unit).
    void draw(bool rightToLeft = false, bool literal = false, int32_t width = -666) {
        ColourColumnOptions o;
        o.literalSearch = literal;
        DrawColorFilledCurve(layer, data(), 0.5f, 0.5f, 2, 2, scale, 0, width, false, rightToLeft, 0, 0, o);
    }
    // The pixel at page inches (x, y).
    QRgb at(float x, float y) { return canvas.image().pixel(static_cast<int>(x * 100), static_cast<int>(y * 100)); }
};

QRgb gdi(int32_t c) { return display::toQColor(c).rgb(); }

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 && std::abs(qBlue(a) - qBlue(b)) <= 3;
}

}  // namespace

TEST(ColourColumn, BandsInterpolateColourAndGrowFromTheBaseEdge) {
    Column c;
    c.point(0, 1, rgb(255, 0, 0));
    c.point(10, 1, rgb(0, 0, 255));
    c.draw();
    // Halfway between red and blue the band is purple: 127.5 rounds half to even.
    EXPECT_EQ(mixColour(rgb(255, 0, 0), rgb(0, 0, 255), 0.5), rgb(128, 0, 128));
    EXPECT_EQ(mixColour(rgb(255, 0, 0), rgb(0, 0, 255), 0.25), rgb(191, 0, 64));
    EXPECT_TRUE(near(c.at(1.5f, 1.5f), qRgb(128, 0, 128)));
    EXPECT_TRUE(near(c.at(1.5f, 0.52f), qRgb(255, 0, 0)));

    Column half;
    half.point(0, 0.5f, rgb(0, 200, 0));
    half.point(10, 0.5f, rgb(0, 200, 0));
    half.draw(true);  // right to left: the band reaches from the right edge to the middle
    EXPECT_EQ(half.at(2.2f, 1.5f), qRgb(0, 200, 0));
    EXPECT_EQ(half.at(0.8f, 1.5f), qRgb(255, 255, 255));
}

TEST(ColourColumn, DataLimitsCutsAndClips) {
    Column c;
    c.point(2, 2, rgb(0, 0, 255));  // above the maximum: full width
    c.point(6, 2, rgb(0, 0, 255));
    c.point(7, 2, rgb(0, 0, 255));
    c.point(8, 2, rgb(0, 0, 255));
    c.cuts[2] = true;  // the steps leading to point 2 take the paper colour
    c.draw();
    EXPECT_EQ(c.at(1.5f, 0.5f + 0.2f * 1), qRgb(255, 255, 255)) << "above the first point: no band";
    EXPECT_EQ(c.at(1.5f, 0.5f + 0.2f * 4), gdi(rgb(0, 0, 255)));
    EXPECT_EQ(c.at(1.5f, 0.5f + 0.2f * 6.5f), qRgb(255, 255, 255)) << "cut point";
    EXPECT_EQ(c.at(1.5f, 0.5f + 0.2f * 7.5f), gdi(rgb(0, 0, 255)));
    EXPECT_EQ(c.at(1.5f, 0.5f + 0.2f * 9), qRgb(255, 255, 255)) << "past the last point";

    Column deep;
    deep.point(0, 2, rgb(0, 0, 255));
    deep.point(10, 2, rgb(0, 0, 255));
    deep.layer.SetPlotMaxFixed1(true, 5);
    deep.draw();
    EXPECT_EQ(deep.at(1.5f, 0.5f + 0.2f * 4), gdi(rgb(0, 0, 255)));
    EXPECT_EQ(deep.at(1.5f, 0.5f + 0.2f * 6), qRgb(255, 255, 255)) << "below the deep clip";
    EXPECT_EQ(deep.scale.gDepthBottom, 10) << "the record keeps its window";

    Column shallow;
    shallow.point(0, 2, rgb(0, 0, 255));
    shallow.point(4, 2, rgb(0, 0, 255));
    shallow.point(10, 2, rgb(0, 0, 255));
    shallow.layer.SetPlotMaxFixed2(true, 5);
    shallow.draw();
    // Steps whose point lies above the clip have value 0: no band across the column.
    EXPECT_EQ(shallow.at(1.5f, 0.5f + 0.2f * 3), qRgb(255, 255, 255));
    EXPECT_EQ(shallow.at(1.5f, 0.5f + 0.2f * 6), gdi(rgb(0, 0, 255)));
}

TEST(ColourColumn, LineWidthSelectorIsSetByTheTarget) {
    Column c;
    c.point(0, 0.5f, 0);
    c.point(10, 0.5f, 0);
    int32_t width = -666;
    DrawColorFilledCurve(c.layer, c.data(), 0.5f, 0.5f, 2, 2, c.scale, 0, width, false, false, 0, 0);
    EXPECT_EQ(width, 1);

    QImage paper(200, 200, QImage::Format_RGB32);
    Canvas printer(display::SurfaceKind::Printer, &paper, 50);
    printer.setScaleMode(display::ScaleMode::Inches);
    c.layer.SetTarget(printer);
    width = -666;
    DrawColorFilledCurve(c.layer, c.data(), 0.5f, 0.5f, 2, 2, c.scale, 0, width, false, false, 0, 0);
    EXPECT_EQ(width, -1);
    printer.flush();
}

TEST(ColourColumn, PictureAndPainterDrawTheSameColumn) {
    // A long zigzag log with changing colours and cut points, on the page picture (its steps'
    // boxes written into the pixels, the outline stroked in one call) and on an outside device
    // (every box and line through the painter): the same pixels, from either edge.
    for (const bool rightToLeft : {false, true}) {
        Column c;
        for (int i = 0; i < 3000; ++i) {
            const float signal = 0.45f + 0.4f * std::sin(0.37f * static_cast<float>(i)) + (i % 97 == 0 ? 0.5f : 0.0f);
            c.point(0.2f + 0.0031f * static_cast<float>(i), signal, rgb(i % 256, (7 * i) % 256, 255 - i % 256));
            if (i % 211 == 5) c.cuts.back() = true;
        }
        QImage outside(400, 400, QImage::Format_RGB32);
        outside.fill(Qt::white);
        Canvas device(display::SurfaceKind::Picture, &outside, 96);
        device.setUserScale(4, 4);
        for (Canvas* target : {&c.canvas, &device}) {
            c.layer.SetTarget(*target);
            int32_t width = -666;
            DrawColorFilledCurve(c.layer, c.data(), 0.5f, 0.5f, 3, 2, c.scale, 0.5f, width, false, rightToLeft, 4.0f,
                                 3.5f);
        }
        device.flush();
        EXPECT_EQ(c.canvas.image(), outside) << rightToLeft;
        EXPECT_GT(std::count_if(outside.constBits(), outside.constBits() + outside.sizeInBytes(),
                                [](uchar b) { return b != 255; }),
                  100000)
            << "the column is drawn";
    }
}

TEST(ColourColumn, EmptyWindowsDrawNothing) {
    for (int which = 0; which < 2; ++which) {
        Column c;
        c.point(0, 0.5f, 0);
        c.point(10, 0.5f, 0);
        if (which == 0)
            c.scale.gDepthBottom = c.scale.gDepthTop;
        else
            c.scale.gValueMax = c.scale.gValueMin;
        c.draw();
        const QImage& img = c.canvas.image();
        QImage white(img.size(), img.format());
        white.fill(Qt::white);
        EXPECT_EQ(img, white) << which;
    }
}

TEST(ColourColumn, MovingIndexGivesTheSamePixelsAsTheFullSearch) {
    auto build = [](Column& c, bool monotone) {
        for (int i = 0; i < 300; ++i) {
            const float depth = monotone ? i * 0.033f + (i % 7 == 0 ? 0.0f : 0.01f) : static_cast<float>((i * 37) % 300) * 0.033f;
            c.point(depth, 0.5f + 0.45f * std::sin(i * 0.3f), rgb(i % 256, (i * 7) % 256, (i * 13) % 256));
        }
        c.point(9.9f, 0.3f, rgb(10, 20, 30));
        c.point(9.9f, 0.4f, rgb(10, 20, 30));  // a repeated depth
        c.cuts[40] = true;
    };
    for (bool monotone : {true, false}) {
        Column fast, literal;
        build(fast, monotone);
        build(literal, monotone);
        fast.draw(false, false);
        literal.draw(false, true);
        EXPECT_EQ(fast.canvas.image(), literal.canvas.image()) << monotone;
    }
}

// --- whole pages ---

namespace {

struct Page {
    core::Settings settings;
    core::cRYN_Data data;
    core::LogArrays log;
    core::Modes modes;
    LogPageExtras extras;
    PlotScale plot;
    DrawLayer layer{&settings};
    Canvas picture{display::SurfaceKind::PagePicture, 10, 10};

    Page() {
        declareLogPageControls(settings);
        log.allocateForRecording(3, 99, false, false);
        for (int i = 0; i <= 400; ++i) {
            log.gDataTable(0, i) = i * 0.1f;  // 0 to 40 ft
            log.gDataTable(1, i) = 10;
            log.gDataTable(2, i) = static_cast<float>(rgb(0, 160, 0));
        }
        log.trimToDataPoints(400);
        data.DataPoints(400);
        data.mode("ZANTO");
        plot.gDepthTop = 0;
        plot.gDepthBottom = 40;
        plot.gValueMin = 0;
        plot.gValueMax = 50;
        plot.SignalUnit = "%RE";
        plot.gSignalAxisTitle = "Signal (%RE)";
    }
    void draw(bool bare = false, bool landscape = false) {
        bool land = landscape;
        float longSide = 11, shortSide = 8.5f;
        plot.gLandscape = landscape;
        layer.PreparePictureTarget(picture, land, longSide, shortSide, false);
        LogPageSources src{data, log, modes, settings, {}, {}};
        DrawLogPage(layer, src, extras, plot, 0, bare, false, 0, 0);
    }
    PageQuantities quantities(bool bare = false) { return pageQuantitiesFor(layer, settings, plot, bare, 0); }
    // The pixel at page inches (x, y) measured from the page origin.
    QRgb at(float x, float y, float origin = 0.6f) {
        return picture.image().pixel(static_cast<int>(picture.toPxX(x + origin)),
                                     static_cast<int>(picture.toPxY(y + origin)));
    }
    float depthY(float d) { return quantities().depthY(d, plot.gDepthTop); }
};

}  // namespace

TEST(LogPage, TopClipBandStartsAtTheTopOfTheWindow) {
    Page p;
    p.plot.gValueMin = 0;
    p.plot.gValueMax = 50;
    // A value window whose minimum read as a depth would put the band at 30 ft.
    p.plot.gValueMin = 30;
    p.plot.gValueMax = 80;
    p.layer.SetPlotMaxFixed2(true, 10);
    p.draw();
    const PageQuantities q = p.quantities();
    const float x = q.XM + q.WM * 0.77f;  // right of the curve, between grid lines
    // (Probes keep clear of the grid lines every 5 ft.)
    EXPECT_EQ(qRed(p.at(x, p.depthY(6))), 235) << "the hidden top is shaded";
    EXPECT_EQ(p.at(x, p.depthY(22)), qRgb(255, 255, 255));
    EXPECT_EQ(p.at(x, p.depthY(33)), qRgb(255, 255, 255));
}

TEST(LogPage, CalloutBandsStubsAndFrames) {
    Page p;
    p.data.Callout_Range(0, 0, 5);
    p.data.Callout_Range(0, 1, 20);
    p.data.Callout_Range(1, 0, 3);
    p.data.Callout_Range(1, 1, 3);
    p.plot.gCalloutOnPage[0] = p.plot.gCalloutOnPage[1] = true;
    p.plot.gDepthTop = 10;
    p.draw();
    const PageQuantities q = p.quantities();
    const float x = q.XM + q.WM * 0.77f;
    EXPECT_EQ(qRed(p.at(x, p.depthY(16))), 245) << "band of the 5 to 20 ft callout";
    EXPECT_EQ(p.at(x, p.depthY(24)), qRgb(255, 255, 255));
    // Range bars (4 pixels wide) at the plot's left edge cover the range, clamped at the plot top.
    const float beside = q.L + 1.5f / 166.67f;
    EXPECT_EQ(p.at(beside, p.depthY(16)), qRgb(0, 0, 0));
    EXPECT_EQ(p.at(beside, q.T + 0.01f), qRgb(0, 0, 0));
    EXPECT_EQ(p.at(beside, p.depthY(24.2f)), qRgb(255, 255, 255));  // clear of the minor ticks
    // The 3 ft callout lies above the window: the stub's end bar, no range bars.
    const float ys = q.T + q.slotPitch + q.u / 2, xe = q.WC + (q.L - q.WC) / 3;
    EXPECT_EQ(p.at(xe, ys + 0.1f), qRgb(0, 0, 0));
    EXPECT_EQ(p.at(xe, ys + 0.2f), qRgb(255, 255, 255));
    // Frames: the usable page and the main column.
    EXPECT_EQ(p.at(q.XM, q.T + q.H / 2), qRgb(0, 0, 0));
    EXPECT_EQ(p.at(q.A, q.T + q.H / 2), qRgb(0, 0, 0));
    EXPECT_EQ(p.at(q.A / 2, q.B), qRgb(0, 0, 0));
}

TEST(LogPage, BarePageWithoutScalesDrawsOnlyTheColumn) {
    Page p;
    p.settings.setChecked("AdvOptions", "chkBare_Scale", false);
    p.settings.setChecked("AdvOptions", "chkGrid", false);
    p.draw(true);
    // The bare page is drawn from the picture's corner: the curve fills the column, nothing else.
    EXPECT_EQ(p.at(0.5f, 4, 0), gdi(rgb(0, 160, 0)));
    EXPECT_EQ(p.at(3.9f, 4, 0), qRgb(255, 255, 255));
    EXPECT_EQ(p.at(4, 4, 0), qRgb(255, 255, 255)) << "no frame";
    EXPECT_EQ(p.at(2, 8, 0), qRgb(255, 255, 255));
    EXPECT_EQ(p.layer.gOriginX, 0.6f) << "the page origin is put back";
}

TEST(LogPage, EmptyWindowsAndRangesDrawNoCurveOrScale) {
    Page p;
    p.plot.gDepthTop = p.plot.gDepthBottom = 12;
    p.plot.ColData[0] = 3;
    p.plot.ColWidth[0] = 1;
    p.plot.ColMin[0] = p.plot.ColMax[0] = 2;
    p.plot.gCalloutOnPage[0] = true;
    p.plot.gCalloutScale[0] = p.plot.gCalloutScale[1] = 7;
    p.draw();
    const PageQuantities q = p.quantities();
    EXPECT_EQ(p.at(q.XM + 0.3f, q.T + q.H / 2), qRgb(255, 255, 255)) << "no curve";
    EXPECT_EQ(p.at(q.XM, q.T + q.H / 2), qRgb(0, 0, 0)) << "the frame stays";
}

TEST(LogPage, ColourStripsKeepWhatWasDrawnAroundThem) {
    Page p;
    p.modes.gColorMode = true;
    for (int j = 3; j <= 4; ++j) {
        p.data.Callout_Range(j, 0, 5.0f * j);
        p.data.Callout_Range(j, 1, 5.0f * j + 2);
        p.plot.gCalloutOnPage[static_cast<size_t>(j)] = true;
        p.plot.gCalloutScale[static_cast<size_t>(2 * j)] = 5.0f * j;
        p.plot.gCalloutScale[static_cast<size_t>(2 * j + 1)] = 5.0f * j + 2;
    }
    p.plot.gValueMax = 1;
    for (int i = 0; i <= 400; ++i) p.log.gDataTable(1, i) = 1;
    p.draw();
    const PageQuantities q = p.quantities();
    // Slot 4's strip is drawn first; slot 3's strip above it must not wipe it.
    const float mid = q.T + 4 * q.slotPitch + q.u / 2;
    EXPECT_EQ(p.at(q.WC / 2 + 0.2f, mid), gdi(rgb(0, 160, 0)));
    EXPECT_EQ(p.plot.gDepthTop, 0) << "the window is put back";
    EXPECT_EQ(p.plot.gValueMax, 1);
}

TEST(LogPage, SecondaryColumnsSitRightOfTheMainColumnWithTheirCurves) {
    Page p;
    for (int i = 0; i <= 400; ++i) p.log.gDataTable(3, i) = 0.6f;  // push rate
    for (size_t i : {size_t{0}, size_t{1}}) {
        p.plot.ColData[i] = 3;
        p.plot.ColWidth[i] = 1;
        p.plot.ColMin[i] = 0;
    }
    p.plot.ColMax[0] = 1.2f;
    p.plot.ColMax[1] = 0;  // drawn as 0 to 1
    p.draw();
    const PageQuantities q = p.quantities();
    EXPECT_NEAR(q.WM, 7.3f - 2.25f - 1.8f, 1e-4);
    EXPECT_EQ(p.plot.ColMax[1], 1);
    // The rate sits at half of column 0 (x 5.5 to 6.4) and 0.6 of column 1 (6.4 to 7.3).
    auto darkNear = [&](float x, float y) {
        for (float dx = -0.02f; dx <= 0.02f; dx += 0.004f)
            if (qRed(p.at(x + dx, y)) < 100) return true;
        return false;
    };
    const float y = p.depthY(21.3f);
    EXPECT_TRUE(darkNear(5.5f + 0.45f, y));
    EXPECT_TRUE(darkNear(6.4f + 0.54f, y));
    EXPECT_FALSE(darkNear(5.5f + 0.25f, y));
}

TEST(LogPage, LogoComesFromTheDataRootOrTheProgramFolderByContent) {
    for (const char* locale : {"C", testsupport::kTurkish}) {
        SCOPED_TRACE(locale);
        testsupport::ScopedCaseLocale ctype(locale);
        ASSERT_TRUE(ctype.active()) << locale;
        testsupport::TempDir dir;
        std::filesystem::create_directories(dir.path() / "images");
        std::filesystem::create_directories(dir.path() / "lib");
        QImage red(350, 250, QImage::Format_RGB32), green(350, 250, QImage::Format_RGB32);
        red.fill(qRgb(220, 0, 0));
        green.fill(qRgb(0, 200, 0));
        ASSERT_TRUE(red.save(QString::fromStdString(dir.file("images/logo_zanto.bmp")), "BMP"));
        ASSERT_TRUE(green.save(QString::fromStdString(dir.file("lib/w32af10")), "BMP"));  // no extension

        for (const char* mode : {"ZANTO", "Dravlin"}) {
            Page p;
            p.data.mode(mode);
            p.extras.dataRoot = dir.path().string();
            p.extras.programFolder = dir.path().string();
            p.draw();
            const PageQuantities q = p.quantities();
            EXPECT_EQ(p.at(q.L / 2, q.Y0 + 0.7f),
                      std::string(mode) == "ZANTO" ? qRgb(220, 0, 0) : qRgb(0, 200, 0))
                << mode;
        }
    }
}

// The mode keys the legend in any letter case, also under a Turkish locale (where "i" is not "I").
TEST(LogPage, ChannelLegendByLogoKeyAndNoneOnColourLogs) {
    for (const char* locale : {"C", testsupport::kTurkish}) {
        SCOPED_TRACE(locale);
        testsupport::ScopedCaseLocale ctype(locale);
        ASSERT_TRUE(ctype.active()) << locale;
        const struct {
            const char* mode;
            bool colour;
            float step;  // legend step; 0: no legend
        } cases[] = {
            {"KILD 2", false, 0.65f}, {"Dravlin", false, 0.4f}, {"ZANTO", true, 0}, {"O2", false, 0}};
        for (const auto& c : cases) {
            Page p;
            p.data.mode(c.mode);
            p.modes.gColorMode = c.colour;
            p.plot.gChannelColors = {rgb(0, 0, 250), rgb(0, 250, 0), rgb(250, 120, 0), rgb(250, 0, 0)};
            p.draw();
            const PageQuantities q = p.quantities();
            const float R = q.XM + q.WM, s = c.step > 0 ? c.step : 0.65f;
            // The middle of the first swatch (width s / 2, 0.03 high at the plot top).
            const QRgb first = p.at(R - 2 * s + s / 4, q.T - 0.005f);
            EXPECT_EQ(first == qRgb(0, 0, 250), c.step > 0) << c.mode;
        }
    }
}

TEST(LogPage, SlotTextsOfALandscapePageStayInTheirSlot) {
    // Three lines under each inset (range, signal, caption): on a landscape page
    // the room under the inset is small, and the lines must not run into the slot below.
    for (const bool landscape : {false, true}) {
        Page p;
        for (int slot = 0; slot < 2; ++slot) {
            p.data.Callout_Range(slot, 0, 5.0f + 10 * slot);
            p.data.Callout_Range(slot, 1, 7.0f + 10 * slot);
            p.data.Callout_Caption(slot, "Product layer");
        }
        p.plot.gCalloutOnPage[0] = p.plot.gCalloutOnPage[1] = true;
        p.draw(false, landscape);
        const PageQuantities q = p.quantities();
        const float nextTop = q.T + q.slotPitch;
        int ink = 0;
        for (float y = nextTop - 0.012f; y < nextTop + 0.02f; y += 0.004f)
            for (float x = 0.35f; x < q.WC - 0.05f; x += 0.004f)
                if (p.at(x, y) != qRgb(255, 255, 255) && std::abs(y - nextTop) > 0.01f) ++ink;
        EXPECT_EQ(ink, 0) << (landscape ? "landscape" : "upright") << ": text reaches the next slot's inset";
        // The text is still there: its lines sit between the inset and the next slot.
        int text = 0;
        for (float y = q.T + q.u + 0.01f; y < nextTop - 0.015f; y += 0.004f)
            for (float x = 0.06f; x < q.WC - 0.05f; x += 0.004f)
                if (p.at(x, y) != qRgb(255, 255, 255)) ++text;
        EXPECT_GT(text, 0) << (landscape ? "landscape" : "upright");
    }
}

// The basis-fit page draws the fit's RMS error over the signal column in the
// grey of its key; the interval average keeps its red line.
TEST(LogPage, FitErrorLineIsGreyAndTheIntervalAverageRed) {
    auto lineColours = [](bool nnls) {
        Page p;
        core::PointTable<float> errors(2, 401);
        for (int i = 0; i <= 400; ++i) {
            errors(0, i) = i * 0.1f;
            errors(1, i) = 30;
        }
        if (nnls) {
            p.extras.gNNLSPage = true;
            p.extras.gNNLSTable = &errors;
        } else {
            p.settings.setChecked("WaveMath", "chkAvgInterval", true);
            p.log.gIntervalAvg = errors;
        }
        p.draw();
        const PageQuantities q = p.quantities();
        std::set<QRgb> seen;
        const int y = static_cast<int>(p.picture.toPxY(p.depthY(22) + 0.6f));
        for (int x = static_cast<int>(p.picture.toPxX(q.XM + 0.6f)); x < p.picture.toPxX(q.XM + q.WM + 0.6f); ++x) {
            seen.insert(p.picture.image().pixel(x, y) & 0xFFFFFF);
        }
        return seen;
    };
    const auto nnls = lineColours(true);
    EXPECT_TRUE(nnls.count(qRgb(148, 148, 148) & 0xFFFFFF));
    EXPECT_FALSE(nnls.count(qRgb(255, 0, 0) & 0xFFFFFF));
    EXPECT_TRUE(lineColours(false).count(qRgb(255, 0, 0) & 0xFFFFFF));
}

// With decay fitting on, an inset shows the slot's fit (the fitted waveform and the channel
// curves, coloured as on the screen) in place of the plain waveform, and the slot's tau text is
// kept for the page's tau line and the callout images.
TEST(LogPage, InsetsShowTheDecayFitAndKeepItsTauText) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the texts' decimal sign
    const int32_t colours[4] = {rgb(0, 0, 250), rgb(0, 250, 0), rgb(250, 120, 0), rgb(250, 0, 0)};
    auto page = [&](bool lifetime, bool noDisplay, int* fits) {
        auto p = std::make_unique<Page>();
        p->modes.gLifetimeOn = lifetime;
        p->extras.gFitNoDisplay = noDisplay;
        p->plot.gChannelColors = {colours[0], colours[1], colours[2], colours[3]};
        p->data.Callout_Range(0, 0, 8.45f);
        p->data.Callout_Range(0, 1, 8.45f);
        p->plot.gCalloutOnPage[0] = true;
        p->plot.gCalloutScale[0] = 0;
        p->plot.gCalloutScale[1] = 100;
        EXPECT_GT(p->log.gCalloutWaves.pointCount(), 0);
        for (float& v : p->log.gCalloutWaves.point(0)) v = 0;  // the plain waveform leaves the inset empty
        p->extras.fitAllChannels = [fits](std::span<const float> wave, std::array<float, 4>& tau,
                                          display::FitCurves& curves) {
            ++*fits;
            tau = {1.5f, 2, 3, 150};
            curves.rows.assign(5, std::vector<float>(wave.size(), 0.0f));
            curves.rows[3].assign(wave.size(), 40.0f);  // the last channel's curve at 40 % of the inset
            return true;
        };
        p->draw();
        return p;
    };
    int fits = 0;
    auto fitted = page(true, false, &fits);
    const PageQuantities q = fitted->quantities();
    const float x = 0.29f + (q.WC - 0.29f) / 2, y = q.T + q.u * 0.8f;
    EXPECT_EQ(fitted->extras.gCalloutTau[0], "Tau: 1.5  2.0  3.0  150");
    EXPECT_EQ(fitted->at(x, y), gdi(colours[3])) << "the fitted channel curve fills the inset";
    EXPECT_EQ(fits, 1);
    fitted->draw();
    EXPECT_EQ(fits, 1) << "an unchanged slot is not fitted again";

    // Fits computed but not drawn, and no fitting at all: the plain (empty) waveform.
    for (const bool lifetime : {true, false}) {
        int n = 0;
        auto plain = page(lifetime, lifetime, &n);
        EXPECT_EQ(plain->at(x, y), qRgb(255, 255, 255)) << lifetime;
        EXPECT_EQ(plain->extras.gCalloutTau[0].empty(), !lifetime) << lifetime;
    }
}

// --- texts that would run into each other or into a rule ---

namespace {

// The pixel box of a text drawn alone where the page draws it (same target, same origin).
QRect inkAlone(const std::string& text, float x, float y, int32_t size, bool bold, bool italic = false) {
    core::Settings settings;
    DrawLayer layer{&settings};
    Canvas picture{display::SurfaceKind::PagePicture, 10, 10};
    bool land = false;
    float longSide = 11, shortSide = 8.5f;
    layer.PreparePictureTarget(picture, land, longSide, shortSide, false);
    std::string t = text, font;
    layer.DrawTextBlock(t, x, y, font, size, bold, italic, 0, false, 0, false, 0);
    const QImage& img = picture.image();
    QRect box;
    for (int py = 0; py < img.height(); ++py)
        for (int px = 0; px < img.width(); ++px)
            if ((img.pixel(px, py) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(px, py, 1, 1);
    return box;
}

// The first row at or below `from` that is ink over nearly all of [x0, x1): a rule.
int ruleRow(const QImage& img, int x0, int x1, int from) {
    for (int y = from; y < from + 12 && y < img.height(); ++y) {
        int ink = 0;
        for (int x = x0; x < x1; ++x) ink += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        if (ink > (x1 - x0) * 9 / 10) return y;
    }
    return -1;
}

int inkIn(const QImage& img, int x0, int x1, int y0, int y1) {
    int ink = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) ink += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return ink;
}

}  // namespace

// Title block values with descenders and the value labels under the plot stay clear of the rules
// below them: a white pixel row between the ink and each rule.
TEST(PageTexts, TitleBlockValuesAndScaleLabelsKeepClearOfTheRules) {
    Page p;
    p.data.Site("Jgypq yard gjpq");
    p.data.Client("Quigley & Pyg");
    p.data.JobNumber("jq-77");
    p.data.Operator("Jay G.");
    p.data.RYN_Unit("pq9");
    p.data.File_Title_NoExt("Jpg yq gyp");
    p.draw();
    const PageQuantities q = p.quantities();
    const QImage& img = p.picture.image();
    auto px = [&](float x) { return static_cast<int>(p.picture.toPxX(x + 0.6f)); };
    auto py = [&](float y) { return static_cast<int>(p.picture.toPxY(y + 0.6f)); };
    for (int row = 0; row < 4; ++row) {
        for (int cell = 0; cell < 3; ++cell) {
            if (row == 0 && cell > 0) continue;
            const int x0 = px(q.L + cell * q.W3 + 0.06f), x1 = px(q.L + (cell + 1) * q.W3 - 0.06f);
            const int rule = ruleRow(img, x0, x1, py(q.Y0 + 0.35f * (row + 1)) - 4);
            ASSERT_GT(rule, 0) << row << " " << cell;
            EXPECT_EQ(inkIn(img, x0, x1, rule - 1, rule - 1), 0) << "row " << row << ", cell " << cell;
            EXPECT_GT(inkIn(img, x0, x1, rule - py(0.3f) + py(0), rule - 2), 0) << "the text is there";
        }
    }
    // The main scale's labels above the title block's top rule.
    const int x0 = px(q.XM + 0.05f), x1 = px(q.XM + q.WM - 0.05f);
    const int rule = ruleRow(img, x0, x1, py(q.Y0) - 4);
    ASSERT_GT(rule, 0);
    EXPECT_EQ(inkIn(img, x0, x1, rule - 1, rule - 1), 0);
    EXPECT_GT(inkIn(img, x0, x1, py(q.T + q.H + 0.06f), rule - 2), 0) << "the labels are there";
}

// A Dravlin page with conductivity and an extra plot: the signal title keeps clear of the depth
// title, and the column titles wider than their columns keep clear of each other.
TEST(PageTexts, HeadingsAndColumnTitlesKeepClearOfEachOther) {
    Page p;
    p.data.mode("Dravlin");
    p.modes.gCondOn = true;
    const char* titles[5] = {"Cond (mS/m)", "Sctr (%RE)", "Fluor (%RE)", "Rate (in/s)", "PID (ppm)"};
    const float widths[5] = {1.5f, 1, 1, 1, 1};
    for (size_t i = 0; i < 5; ++i) {
        p.plot.ColData[i] = 3;
        p.plot.ColTitle[i] = titles[i];
        p.plot.ColWidth[i] = widths[i];
        p.plot.ColMin[i] = 0;
        p.plot.ColMax[i] = 2;
    }
    p.draw();
    const PageQuantities q = p.quantities();
    const QImage& img = p.picture.image();
    auto px = [&](float x) { return static_cast<int>(p.picture.toPxX(x + 0.6f)); };
    auto py = [&](float y) { return static_cast<int>(p.picture.toPxY(y + 0.6f)); };
    auto white = [&](int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
    const int bandTop = py(0) + 2, bandBottom = py(q.T - 0.03f);

    // The depth title where the page starts it; white just right of its ink.
    const QRect depth = inkAlone("Depth (ft)", q.L + 0.025f, 0.025f, 10, true);
    EXPECT_EQ(inkIn(img, depth.right() + 1, depth.right() + 1, depth.top(), depth.bottom()), 0)
        << "the signal title runs into the depth title";

    const float R = q.XM + q.WM;
    // Right of the main column: each column title is two words; a title touching the next makes
    // one word of the last word of one and the first of the other. Column frames crossing the
    // band are not ink of a title.
    int words = 0, gap = 99;
    for (int x = px(R) + 1; x < px(q.A) - 1; ++x) {
        bool ink = false, frame = true;
        for (int y = bandTop; y < bandBottom; ++y) {
            ink = ink || !white(x, y);
            frame = frame && !white(x, y);
        }
        if (frame) ink = false;
        if (ink && gap >= 4) ++words;  // a blank is wider than the gaps between letters
        gap = ink ? 0 : gap + 1;
    }
    EXPECT_EQ(words, 9) << "\"Fluor (%RE)\" stands on two lines over its column";
}

namespace {

// Where a page's texts put ink (their glyphs' pixel boxes, as the fonts on this machine draw
// them) and what the page draws besides them: drawn once as it is and once without its texts.
struct PageTextLayout {
    std::vector<Canvas::PrintedText> texts;
    QImage withoutTexts;
    double pxPerInch = 0;  // across the picture
};

PageTextLayout layoutOf(std::function<void(Canvas&)> draw) {
    PageTextLayout out;
    Canvas page{display::SurfaceKind::PagePicture, 10, 10};
    page.printedTexts = &out.texts;
    draw(page);
    page.printedTexts = nullptr;
    out.pxPerInch = page.toPxX(1);
    Canvas plain{display::SurfaceKind::PagePicture, 10, 10};
    plain.textsOn = false;
    draw(plain);
    out.withoutTexts = plain.image();
    return out;
}

struct PagePaper {
    float longSide, shortSide;
    bool landscape;
};

// The texts and lines of the log page p on a paper.
PageTextLayout pageLayout(Page& p, const PagePaper& paper) {
    return layoutOf([&](Canvas& picture) {
        bool land = paper.landscape;
        float longSide = paper.longSide, shortSide = paper.shortSide;
        p.plot.gLandscape = paper.landscape;
        p.layer.PreparePictureTarget(picture, land, longSide, shortSide, false);
        LogPageSources src{p.data, p.log, p.modes, p.settings, {}, {}};
        PlotScale record = p.plot;
        DrawLogPage(p.layer, src, p.extras, record, 0, false, false, 0, 0);
    });
}

// The pixels a printed text really inks: drawn alone as the page drew it (same face, same
// fraction of a pixel), on white from page pixel `at` on.
struct TextInk {
    QRect box;  // in page pixels
    QImage pixels;
    QPoint at;
    bool inks(int x, int y) const {
        const QPoint p = QPoint(x, y) - at;
        return pixels.rect().contains(p) && (pixels.pixel(p) & 0xFFFFFF) != 0xFFFFFF;
    }
};

TextInk inkOf(const Canvas::PrintedText& t) {
    const QRect around = t.ink.adjusted(-4, -4, 4, 4);
    QImage scratch(around.size(), QImage::Format_RGB32);
    scratch.fill(Qt::white);
    {
        QPainter painter(&scratch);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(t.font);
        painter.setPen(Qt::black);
        painter.drawText(t.baseline - QPointF(around.topLeft()), t.text);
    }
    QRect box;
    for (int y = 0; y < scratch.height(); ++y)
        for (int x = 0; x < scratch.width(); ++x)
            if ((scratch.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
    return {box.translated(around.topLeft()), scratch, around.topLeft()};
}

// Texts whose ink boxes overlap or touch (no white pixel between), and texts with a line, frame
// or other drawing inside or touching their box; one entry per fault. Texts inside `narrow` may
// touch a drawing but not run into it (the depth labels, as wide as the room between the ticks
// either side of them on a page picture). With `only`, the faults of the texts it marks.
std::vector<std::string> textFaults(const PageTextLayout& page, QRect narrow = {},
                                    const std::vector<bool>* only = nullptr) {
    std::vector<std::string> faults;
    const QImage& img = page.withoutTexts;
    std::vector<TextInk> texts;
    std::vector<QRect> inks;
    for (const Canvas::PrintedText& t : page.texts) {
        texts.push_back(inkOf(t));
        inks.push_back(texts.back().box);
    }
    auto marked = [&](size_t k) { return only == nullptr || (*only)[k]; };
    for (size_t a = 0; a < page.texts.size(); ++a) {
        const QRect box = inks[a].adjusted(-1, -1, 1, 1);
        for (size_t b = a + 1; b < page.texts.size(); ++b)
            if (box.intersects(inks[b]) && (marked(a) || marked(b)))
                faults.push_back("\"" + page.texts[a].text.toStdString() + "\" touches \"" +
                                 page.texts[b].text.toStdString() + "\"");
        if (!marked(a)) continue;
        const bool touchOnly = narrow.contains(inks[a]);
        const QRect in = box.intersected(img.rect());
        int ink = 0;
        QPoint first;
        for (int y = in.top(); y <= in.bottom(); ++y)
            for (int x = in.left(); x <= in.right(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF && (!touchOnly || texts[a].inks(x, y)) && ink++ == 0)
                    first = QPoint(x, y);
        if (ink > 0)
            faults.push_back("\"" + page.texts[a].text.toStdString() + "\" meets a drawing (" + std::to_string(ink) +
                             " pixels, the first at " + std::to_string(first.x() - inks[a].left()) + ", " +
                             std::to_string(first.y() - inks[a].top()) + " from its ink's corner of " +
                             std::to_string(inks[a].width()) + " x " + std::to_string(inks[a].height()) + ")");
    }
    return faults;
}

// The font a text at `size` points gets on a page picture.
QFont pageFont(int32_t size) {
    core::Settings settings;
    DrawLayer layer{&settings};
    Canvas picture{display::SurfaceKind::PagePicture, 10, 10};
    std::vector<Canvas::PrintedText> printed;
    picture.printedTexts = &printed;
    bool land = false;
    float longSide = 11, shortSide = 8.5f;
    layer.PreparePictureTarget(picture, land, longSide, shortSide, false);
    std::string t = "Ag", font;
    layer.DrawTextBlock(t, 1, 1, font, size, false, false, 0, false, 0, false, 0);
    return printed.empty() ? QFont() : printed.front().font;
}

}  // namespace

namespace {

// Extra columns (title, width in inches), each plotting the same data from 0 to 2.
template <class Columns>
void setColumns(Page& p, const Columns& columns) {
    for (size_t i = 0; i < std::size(columns); ++i) {
        p.plot.ColData[i] = 3;
        p.plot.ColTitle[i] = columns[i].first;
        p.plot.ColWidth[i] = columns[i].second;
        p.plot.ColMin[i] = 0;
        p.plot.ColMax[i] = 2;
    }
}

// A Dravlin page with conductivity and the given extra columns; the third carries the channel key.
void dravlinWithColumns(Page& p, std::span<const std::pair<const char*, float>> columns) {
    p.data.mode("Dravlin");
    p.modes.gCondOn = true;
    setColumns(p, columns);
    p.plot.ColKey[2] = true;
}

}  // namespace

// Every text of the page stays clear of every other and of the page's lines, keeping its size,
// on every page kind: letter and 17 x 11, upright and landscape, Zanto and Dravlin, with and
// without conductivity and extra plots, a title block whose values reach below the line.
TEST(PageTexts, NoTextTouchesAnotherTextOrALine) {
    struct Kind {
        const char* mode;
        bool cond;
        int extraPlots;
        bool feetAndMetres = false;  // the secondary depth labels under the depth labels
    };
    const Kind kinds[] = {{"ZANTO", false, 0, true}, {"ZANTO", true, 2}, {"Dravlin", false, 0}, {"Dravlin", true, 1, true}, {"Dravlin", true, 3}};
    const PagePaper papers[] = {{11, 8.5f, false}, {11, 8.5f, true}, {17, 11, false}, {17, 11, true}};
    for (const Kind& kind : kinds) {
        for (const PagePaper& paper : papers) {
            Page p;
            p.data.mode(kind.mode);
            p.modes.gCondOn = kind.cond;
            if (kind.feetAndMetres) p.settings.select("AdvOptions", "optDepth_Secondary", 2);
            p.data.Site("Jgypq yard gjpq");
            p.data.Client("Quigley & Pyg");
            p.data.Operator("Jay G.");
            p.data.File_Title_NoExt("Jpg yq gyp");
            std::vector<std::pair<std::string, float>> columns;
            const bool dravlin = std::string(kind.mode) == "Dravlin";
            if (kind.cond) columns.push_back({"Cond (mS/m)", 1.5f});
            if (dravlin) {
                columns.push_back({"Sctr (%RE)", 1});
                columns.push_back({"Fluor (%RE)", 1});
            }
            columns.push_back({"Rate (in/s)", 1});
            const char* extras[3] = {"PID (ppm)", "Pressure(psi)", "XSD"};  // a title without a blank
            for (int k = 0; k < kind.extraPlots; ++k) columns.push_back({extras[k], 1});
            setColumns(p, columns);
            if (dravlin) p.plot.ColKey[kind.cond ? 2 : 1] = true;
            for (int j = 0; j < 3; ++j) {
                p.data.Callout_Range(j, 0, 5.0f + 10 * j);
                p.data.Callout_Range(j, 1, 7.0f + 10 * j);
                p.data.Callout_Caption(j, "Gypsum clay (wet)");  // descenders and brackets
                p.plot.gCalloutOnPage[static_cast<size_t>(j)] = true;
            }
            const PageTextLayout layout = pageLayout(p, paper);
            const std::string what = std::string(kind.mode) + (kind.feetAndMetres ? " in ft and m" : "") +
                                     (kind.cond ? " with conductivity, " : ", ") +
                                     std::to_string(kind.extraPlots) + " extra plots, " +
                                     (paper.longSide > 11 ? "17 x 11 " : "letter ") +
                                     (paper.landscape ? "landscape" : "upright");
            EXPECT_GT(layout.texts.size(), 40u) << what;
            const PageQuantities q = p.quantities();
            auto px = [&](float x) { return static_cast<int>((x + 0.6) * layout.pxPerInch); };
            const QRect depthLabels(QPoint(px(q.L), 0), QPoint(px(q.XM), layout.withoutTexts.height()));
            for (const std::string& fault : textFaults(layout, depthLabels)) ADD_FAILURE() << what << ": " << fault;
            // The callout slots' lines (range, signal, caption) at the page's size for them.
            const QFont slotFont = pageFont(paper.landscape ? 7 : 8);
            int slotLines = 0;
            for (const Canvas::PrintedText& t : layout.texts) {
                if (!t.text.endsWith(" ft") && !t.text.contains("(s ") && t.text != "Gypsum clay (wet)") continue;
                if (t.ink.left() > px(q.WC)) continue;
                ++slotLines;
                EXPECT_EQ(t.font.pixelSize(), slotFont.pixelSize()) << what << ": \"" << t.text.toStdString()
                                                                    << "\" is drawn smaller than the slot's size";
            }
            EXPECT_EQ(slotLines, 9) << what;
        }
    }
}

// A Dravlin page with conductivity and three extra plots, two titled without a blank: the main
// column is about half an inch wide, the titles are wider than their columns and one row cannot
// hold them. Each title stays within its column, clear of every other text and of every frame;
// the main column's value labels under the plot keep clear of each other.
TEST(PageTexts, ColumnTitlesAndScaleLabelsOfACrowdedPageKeepClear) {
    const PagePaper papers[] = {{11, 8.5f, false}, {11, 8.5f, true}, {17, 11, false}};
    const std::pair<const char*, float> columns[] = {{"Cond (mS/m)", 1.5f}, {"Sctr (%RE)", 1}, {"Fluor (%RE)", 1},
                                                      {"Rate (in/s)", 1},    {"PID (ppm)", 1},  {"Pressure(psi)", 1},
                                                      {"Conductivity", 1}};
    for (const PagePaper& paper : papers) {
        Page p;
        dravlinWithColumns(p, columns);
        const PageTextLayout layout = pageLayout(p, paper);
        const std::string what = std::string(paper.longSide > 11 ? "17 x 11 " : "letter ") +
                                 (paper.landscape ? "landscape" : "upright");
        const PageQuantities q = p.quantities();
        auto px = [&](float x) { return static_cast<int>((x + 0.6) * layout.pxPerInch); };
        // The column titles' lines: the small bold texts right of the main column above the plot.
        const QFont titleFont = [] {
            QFont f = pageFont(7);
            f.setBold(true);
            return f;
        }();
        std::vector<bool> checked(layout.texts.size(), false);
        int titleLines = 0, scaleLabels = 0;
        const int labelPx = pageFont(9).pixelSize();
        for (size_t k = 0; k < layout.texts.size(); ++k) {
            const Canvas::PrintedText& t = layout.texts[k];
            if (t.font.bold() && t.font.pixelSize() == titleFont.pixelSize() && t.ink.left() >= px(q.XM + q.WM) &&
                t.ink.bottom() < px(q.T + 0.1f)) {
                checked[k] = true;
                ++titleLines;
            }
            // The value labels under the main column.
            const int centre = t.ink.center().x();
            if (!t.font.bold() && t.font.pixelSize() == labelPx && t.ink.top() > px(q.T + q.H) &&
                t.ink.bottom() < px(q.Y0) && centre > px(q.XM - 0.1f) && centre < px(q.XM + q.WM)) {
                checked[k] = true;
                ++scaleLabels;
            }
        }
        EXPECT_GE(titleLines, static_cast<int>(std::size(columns))) << what;
        EXPECT_GE(scaleLabels, 2) << what;
        for (const std::string& fault : textFaults(layout, {}, &checked)) ADD_FAILURE() << what << ": " << fault;
    }
}

namespace {

// A Dravlin page with conductivity and three extra plots whose first column is sized so that
// the main column is `mainWidth` inches wide on the paper.
void narrowMainColumn(Page& p, float mainWidth, const PagePaper& paper) {
    const std::pair<const char*, float> columns[] = {{"Cond (mS/m)", 1}, {"Sctr (%RE)", 1}, {"Fluor (%RE)", 1},
                                                      {"Rate (in/s)", 1}, {"PID (ppm)", 1}};
    dravlinWithColumns(p, columns);
    p.plot.gChannelColors = {rgb(0, 0, 250), rgb(0, 250, 0), rgb(250, 120, 0), rgb(250, 0, 0)};
    bool land = paper.landscape;
    float longSide = paper.longSide, shortSide = paper.shortSide;
    p.plot.gLandscape = paper.landscape;
    p.layer.PreparePictureTarget(p.picture, land, longSide, shortSide, false);
    const PageQuantities q = p.quantities();
    p.plot.ColWidth[0] += (q.WM - mainWidth) / q.unit;
}

}  // namespace

// The channel legend of a Dravlin page whose main column is narrower than its swatch row: the
// swatches stay within the main column (not over the depth labels left of it), and the legend's
// texts stay within it too, clear of each other, of the headings and of every line.
TEST(PageTexts, LegendOfAVeryNarrowMainColumnStaysInItsColumn) {
    const PagePaper papers[] = {{11, 8.5f, false}, {11, 8.5f, true}};
    for (const PagePaper& paper : papers) {
        for (const float mainWidth : {1.0f, 0.7f, 0.5f, 0.35f}) {
            Page p;
            narrowMainColumn(p, mainWidth, paper);
            const PageTextLayout layout = pageLayout(p, paper);
            const std::string what = std::string(paper.landscape ? "landscape" : "upright") + ", main column " +
                                     std::to_string(mainWidth) + " in";
            const PageQuantities q = p.quantities();
            ASSERT_NEAR(q.WM, mainWidth, 0.01f) << what;
            auto px = [&](float x) { return static_cast<int>((x + 0.6) * layout.pxPerInch); };
            const QImage& img = layout.withoutTexts;
            // The swatches cross the plot's top (lower than the layout's first guess where the
            // headings need the room): none of their colours left of the main column.
            int swatchesOutside = 0, swatchesInside = 0;
            for (int y = 0; y < px(q.T + 2); ++y)
                for (int x = px(q.L); x < px(q.XM + q.WM); ++x) {
                    const QRgb c = img.pixel(x, y) & 0xFFFFFF;
                    const bool swatch = c == (qRgb(0, 0, 250) & 0xFFFFFF) || c == (qRgb(250, 0, 0) & 0xFFFFFF);
                    (x < px(q.XM) ? swatchesOutside : swatchesInside) += swatch;
                }
            EXPECT_EQ(swatchesOutside, 0) << what << ": the swatches reach over the depth labels";
            EXPECT_GT(swatchesInside, 0) << what;
            // The legend's texts: inside the main column, clear of everything.
            std::vector<bool> legend(layout.texts.size(), false);
            int shown = 0;
            for (size_t k = 0; k < layout.texts.size(); ++k) {
                const Canvas::PrintedText& t = layout.texts[k];
                if (t.text != "Sctr" && t.text != "570" && t.text != "620" && t.text != "670") continue;
                if (t.font.bold() || t.font.pixelSize() != pageFont(7).pixelSize()) continue;
                legend[k] = true;
                ++shown;
                EXPECT_GE(t.ink.left(), px(q.XM)) << what << ": \"" << t.text.toStdString() << "\"";
                EXPECT_LE(t.ink.right(), px(q.XM + q.WM)) << what << ": \"" << t.text.toStdString() << "\"";
            }
            EXPECT_EQ(shown, 4) << what;
            for (const std::string& fault : textFaults(layout, {}, &legend)) ADD_FAILURE() << what << ": " << fault;
        }
    }
}

// With the depth scale hidden there is no depth title: the signal title stays within the page
// left of the secondary columns, clear of the "Callouts" title, of the legend and of every line,
// on every width of the main column.
TEST(PageTexts, SignalTitleWithTheDepthScaleHidden) {
    const PagePaper papers[] = {{11, 8.5f, false}, {11, 8.5f, true}};
    for (const PagePaper& paper : papers) {
        for (const char* mode : {"ZANTO", "Dravlin"}) {
            for (const float mainWidth : {0.0f, 1.0f, 0.5f}) {  // 0: the page's own columns
                Page p;
                if (mainWidth > 0) narrowMainColumn(p, mainWidth, paper);
                p.data.mode(mode);
                p.settings.setChecked("AdvOptions", "chkDepthScale_Hide", true);
                p.plot.gLandscape = paper.landscape;
                const PageTextLayout layout = pageLayout(p, paper);
                const std::string what = std::string(mode) + (paper.landscape ? ", landscape" : ", upright") +
                                         ", main column " + std::to_string(mainWidth);
                const PageQuantities q = p.quantities();
                auto px = [&](float x) { return static_cast<int>((x + 0.6) * layout.pxPerInch); };
                std::vector<bool> heading(layout.texts.size(), false);
                std::string title;
                for (size_t k = 0; k < layout.texts.size(); ++k) {
                    const Canvas::PrintedText& t = layout.texts[k];
                    if (t.text.startsWith("Depth (")) ADD_FAILURE() << what << ": the depth title is drawn";
                    if (!t.text.contains("Signal") && !t.text.contains("(%RE)")) continue;
                    if (!t.font.bold() || t.ink.top() > px(q.T) || t.ink.right() > px(q.XM + q.WM) + 2) continue;
                    if (t.font.pixelSize() != pageFont(10).pixelSize()) continue;
                    heading[k] = true;
                    title += (title.empty() ? "" : " ") + t.text.toStdString();
                    EXPECT_GE(t.ink.left(), px(q.L)) << what << ": \"" << t.text.toStdString() << "\"";
                    EXPECT_LE(t.ink.right(), px(q.XM + q.WM)) << what << ": \"" << t.text.toStdString() << "\"";
                }
                EXPECT_EQ(title, "Signal (%RE)") << what;
                for (const std::string& fault : textFaults(layout, {}, &heading)) ADD_FAILURE() << what << ": " << fault;
            }
        }
    }
}
