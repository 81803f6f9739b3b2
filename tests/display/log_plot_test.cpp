/*
 * Draws synthetic logs into off-screen canvases and checks the resulting depth and value windows,
 * the pixels and the figures left in the log. A test builds a Synth, usually fills its tables and
 * maxima with record(), sets controls by tab and name, and then plots. The plotter, the drawing
 * layer and the settings work on the same objects that the test holds, so the outcome is read from
 * the plot scale in the shared state and from the canvas images. Tables, figures and settings must
 * be in place before the plot call, and a second plot on the same Synth starts from what the first
 * one left.
 */
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/settings.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "display/plots/log_plot.h"
#include "pixel_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace display;
using testsupport::countColour;
using testsupport::isColour;

namespace {

const QRgb kWhitePx = qRgb(255, 255, 255);
const QRgb kBlackPx = qRgb(0, 0, 0);
const QRgb kRedPx = qRgb(255, 0, 0);
const QRgb kGreenPx = qRgb(0, 255, 0);

// Counts against the white of an untouched picture, so 0 means that no coloured ink reached it.
int nonWhite(const QImage& img) { return img.width() * img.height() - countColour(img, kWhitePx); }

// A synthetic log and the windows of the pipeline (pictures 100 x 200 pixels).
struct Synth {
    core::LogArrays log;
    core::Modes modes;
    LogFigures rec;
    // Members are initialised in the order of their declaration. The layer is built from settings,
    // and the plotter from layer, settings and state, so each has to stay below the objects it is
    // built from.
    core::Settings settings;
    DrawLayer layer{&settings};
    LogPlotState state;
    LogPlotter plotter{layer, settings, state};
    // Each form is 60 pixels wider and higher than its picture, which leaves the margin where axes
    // and labels are looked for.
    Canvas mainPic{SurfaceKind::Picture, 100, 200}, mainForm{SurfaceKind::Picture, 160, 260};
    Canvas ratePic{SurfaceKind::Picture, 100, 200}, rateForm{SurfaceKind::Picture, 160, 260};
    Canvas scatterPic{SurfaceKind::Picture, 100, 200}, fluorPic{SurfaceKind::Picture, 100, 200};
    Canvas condPic{SurfaceKind::Picture, 100, 200}, condForm{SurfaceKind::Picture, 160, 260};
    LogPlotSurfaces sf;

    // Declares the controls first, so that they exist before a test sets one by name. The offsets
    // 450 and 900 place a picture on its form at 15 units to the pixel, that is 30 and 60 pixels.
    // Scatter and fluorescence get no form, so only their pictures can be checked.
    Synth() {
        declareLogPlotControls(settings);
        sf.main = {&mainPic, &mainForm, 450, 900};
        sf.rate = {&ratePic, &rateForm, 450, 900};
        sf.scatter = {&scatterPic, nullptr, 0, 0};
        sf.fluor = {&fluorPic, nullptr, 0, 0};
        sf.cond = {&condPic, &condForm, 450, 900};
    }
    // points rows of depth(i) and signal(i); allocated for 10001 points like a recording.
    void record(int dataSets, int points, const std::function<float(int)>& depth,
                const std::function<float(int)>& signal, int32_t colour = 0x00FF00) {
        // dataSets is the highest row written to gDataTable: 3 covers depth, signal, colour and
        // rate in rows 0 to 3, and a test that fills row 7 has to pass 7.
        log.allocateForRecording(dataSets, 10, false, false);
        for (int i = 0; i < points; ++i) {
            log.gDataTable(0, i) = depth(i);
            log.gDataTable(1, i) = signal(i);
            log.gDataTable(2, i) = static_cast<float>(colour);
            log.gDataTable(3, i) = 1.0f;
            // The maxima only grow from the values already in rec, so a second call on the same
            // Synth would keep the larger figures of the first.
            rec.Depth_Max_Ft = std::max(rec.Depth_Max_Ft, depth(i));
            rec.Signal_MaxValue = std::max(rec.Signal_MaxValue, signal(i));
        }
        rec.Depth_Max_M = rec.Depth_Max_Ft / 3.28084f;
        // The rate row holds a constant 1, so its maximum is 1 as soon as there is one point and 0
        // for an empty log.
        rec.Rate_Max = points > 0 ? 1.0f : 0.0f;
        // Holds the index of the last point, not the number of points: 101 points give 100. The
        // lower bound keeps an empty log at 0 instead of -1.
        rec.DataPoints = std::max(0, points - 1);
    }
    bool plot() { return plotter.Log_PlotAll(log, modes, rec, sf); }
    const PlotScale& scale() const { return state.gPlotScale; }
};

// record() is not called, so the plot has no log to work on and returns false. The green
// background must survive on all 20000 pixels, which shows that the picture is not even cleared.
TEST(LogPlotAll, WithoutLogDrawsNothing) {
    Synth s;
    s.mainPic.setBackColor(0x00FF00);
    EXPECT_FALSE(s.plot());
    EXPECT_EQ(countColour(s.mainPic.image(), kGreenPx), 100 * 200);
}

// Each case gives a depth span and the window expected for it. The automatic bottom leaves room
// below the deepest point: 20 ft ends at 22, and a log from -0.3 to 12 ends 13 ft below its start,
// at 12.7. A fixed window whose bottom is not below its top gets a height of 1 ft, so 10 and 5
// give 10 to 11.
TEST(LogPlotAll, AutomaticAndFixedDepthWindows) {
    struct Case {
        float first, deepest;
        const char* fixedTop;
        const char* fixedBottom;
        float top, bottom;
    } cases[] = {
        {0.5f, 0.9f, nullptr, nullptr, 0, 2.0f},   // the deepest depth counts as at least 1.8
        {-0.3f, 12, nullptr, nullptr, -0.3f, 12.7f},  // a log starting above the surface keeps its start
        {0, 20, nullptr, nullptr, 0, 22},
        {0, 20, "10", "5", 10, 11},                // bottom not below top
        {0, 20, "2.5ft", "x", 2.5f, 3.5f},          // leading numbers; a text without one reads 0
    };
    for (const Case& c : cases) {
        Synth s;
        // The divisor 49 is the index of the last of the 50 points, so the log runs from first all
        // the way to deepest.
        s.record(3, 50, [&](int i) { return c.first + (c.deepest - c.first) * i / 49.0f; },
                 [](int) { return 10.0f; });
        if (c.fixedTop) {
            // Index 0 of this check box fixes the depth window; index 1, used in the signal tests,
            // fixes the signal range.
            s.settings.setChecked("Tab", "chkManualScaleLog", true, 0);
            s.settings.setText("Tab", "txtDepthMin", c.fixedTop);
            s.settings.setText("Tab", "txtDepthMax", c.fixedBottom);
        }
        ASSERT_TRUE(s.plot());
        EXPECT_FLOAT_EQ(s.scale().gDepthTop, c.top) << c.first << " " << c.deepest;
        // The bottom is compared with a tolerance because sums such as -0.3 + 13 are not exact in
        // float.
        EXPECT_NEAR(s.scale().gDepthBottom, c.bottom, 1e-5) << c.first << " " << c.deepest;
        EXPECT_FLOAT_EQ(s.state.gPlotDepthRange[0], s.scale().gDepthTop);
        EXPECT_FLOAT_EQ(s.state.gPlotDepthRange[1], s.scale().gDepthBottom);
    }
}

// The clip depth must limit both the window and the curve for this plot alone, and leave the log
// record as it was.
TEST(LogPlotAll, DepthClipIsLocalToThePlot) {
    Synth s;
    s.record(3, 201, [](int i) { return i * 0.1f; }, [](int) { return 50.0f; });  // 0 to 20 ft
    s.settings.setChecked("AdvOptions", "chkDepth_Clip", true);
    s.settings.setText("AdvOptions", "txtDepth_Clip_Value", "10");
    // This plot takes its figures from a real record instead of s.rec, so that a change made to
    // the record by the plot would show up below.
    core::cRYN_Data record;  // the log record itself
    record.Depth_Max_Ft(20);
    record.DataPoints(200);
    record.Signal_MaxValue(50);
    record.Rate_Max(1);
    const float feet = record.Depth_Max_Ft(), metres = record.Depth_Max_M();
    ASSERT_TRUE(s.plotter.Log_PlotAll(s.log, s.modes, record, s.sf));
    // The window is worked out from the clip depth: 0 to 11 (step 1, 11 ticks from 10).
    EXPECT_FLOAT_EQ(s.scale().gDepthTop, 0);
    EXPECT_FLOAT_EQ(s.scale().gDepthBottom, 11);
    // The layer carries the clip as a fixed upper limit on the depth, which is what ends the curve
    // above the bottom of the window.
    EXPECT_TRUE(s.layer.gPlotMaxFixed1);
    EXPECT_FLOAT_EQ(s.layer.gPlotMax1, 10);
    // Nothing is drawn below 10 ft (row 182 of 200), while the window reaches 11.
    const QImage& img = s.mainPic.image();
    // At 200 rows for 11 ft a foot takes about 18.2 rows, so rows 170 to 179 lie between 9.3 and
    // 9.9 ft, just above the clip. Rows from 184 on lie below it.
    EXPECT_GT(countColour(img, kGreenPx, QRect(0, 170, 100, 10)), 0);
    EXPECT_EQ(countColour(img, kGreenPx, QRect(0, 184, 100, 16)), 0);
    // The log record keeps its own maximum depth.
    EXPECT_FLOAT_EQ(record.Depth_Max_Ft(), feet);
    EXPECT_FLOAT_EQ(record.Depth_Max_M(), metres);
    // The test sets no metre figure; the record supplies it from the feet, 20 / 3.28084 or about
    // 6.096.
    EXPECT_NEAR(metres, 20 / 3.28084f, 1e-4);

    // Unticked: no clip, and a later plot of the same log shows its full depth again.
    s.settings.setChecked("AdvOptions", "chkDepth_Clip", false);
    ASSERT_TRUE(s.plot());
    EXPECT_FALSE(s.layer.gPlotMaxFixed1);
    // Without a clip the limit goes back to 100000, far beyond the depths used here. A limit of 10
    // left from the first plot would cut this one short.
    EXPECT_FLOAT_EQ(s.layer.gPlotMax1, 100000);
    EXPECT_FLOAT_EQ(s.scale().gDepthBottom, 22);
}

// An empty log still counts as a log: the plot returns true and draws the axes on the forms, while
// the pictures stay white. With all maxima at 0 the windows fall back to their smallest automatic
// sizes, 0 to 2 ft and 0 to 5.
TEST(LogPlotAll, NewLogWithoutPointsGetsAxesAndNoCurve) {
    Synth s;
    s.record(3, 0, [](int) { return 0.0f; }, [](int) { return 0.0f; });
    ASSERT_TRUE(s.plot());
    EXPECT_FLOAT_EQ(s.scale().gDepthTop, 0);
    EXPECT_FLOAT_EQ(s.scale().gDepthBottom, 2.0f);
    EXPECT_FLOAT_EQ(s.scale().gValueMin, 0);
    EXPECT_FLOAT_EQ(s.scale().gValueMax, 5.0f);
    EXPECT_EQ(nonWhite(s.mainPic.image()), 0);
    EXPECT_EQ(nonWhite(s.ratePic.image()), 0);
    EXPECT_GT(countColour(s.mainForm.image(), kBlackPx), 50);  // depth and value axes
    EXPECT_GT(countColour(s.rateForm.image(), kBlackPx), 20);  // rate axis 0 to 1
    EXPECT_EQ(s.sf.depthUnitCaption, "Ft");
}

// Checks automatic, fixed and logarithmic signal ranges. An automatic maximum has a floor, so 3
// gives 5, while 50 gives 55. On the logarithmic scale both limits end on powers of ten at or
// above the entered values: 5 becomes 10 and 110 becomes 1000, while 0 and -3 both become 1.
TEST(LogPlotAll, SignalRanges) {
    struct Case {
        float logMax;
        bool fixed, logarithmic;
        const char *fixedMin, *fixedMax;
        float min, max;
    } cases[] = {
        {3, false, false, "", "", 0, 5.0f},
        {50, false, false, "", "", 0, 55},
        {50, true, false, "20", "80", 20, 80},
        {50, true, true, "5", "110", 10, 1000},
        {50, true, false, "0", "0", 0, 1},     // a maximum of 0 becomes 1
        {50, true, true, "0", "-3", 1, 1},
    };
    for (const Case& c : cases) {
        Synth s;
        s.record(3, 30, [](int i) { return static_cast<float>(i); }, [&](int) { return c.logMax; });
        s.settings.setChecked("Tab", "chkManualScaleLog", c.fixed, 1);
        s.settings.setText("Tab", "txtSignalMin", c.fixedMin);
        s.settings.setText("Tab", "txtSignalMax", c.fixedMax);
        s.settings.setChecked("Tab", "chkRElog", c.logarithmic);
        ASSERT_TRUE(s.plot());
        EXPECT_FLOAT_EQ(s.scale().gValueMin, c.min) << c.fixedMin << " " << c.fixedMax;
        EXPECT_FLOAT_EQ(s.scale().gValueMax, c.max) << c.fixedMin << " " << c.fixedMax;
    }
}

// Conductivity is read from row 4 in standard processing and from row 7 in mode 1.
TEST(LogPlotAll, ConductivityColumnAndOffsetByProcessing) {
    for (int mode : {0, 1}) {
        Synth s;
        const int dataSets = mode == 1 ? 7 : 4;
        s.record(dataSets, 101, [](int i) { return i * 0.1f; }, [](int) { return 10.0f; });
        const int column = mode == 1 ? 7 : 4;
        for (int i = 0; i <= 100; ++i) {
            // The other rows from 4 up hold 5, so reading the wrong one would put the curve near
            // the left edge instead of at 80.
            for (int c = 4; c <= dataSets; ++c) s.log.gDataTable(c, i) = 5.0f;
            s.log.gDataTable(column, i) = 80.0f;
        }
        s.modes.gProcessMode = mode;
        s.modes.gCondOn = true;
        s.rec.Cond_Max = 80;
        s.rec.CondOffset = 2.0f;
        s.settings.setChecked("Tab", "chk2ndScale_Cond", true);
        s.settings.setText("Tab", "txt2ndScale_Cond", 0, "0");
        s.settings.setText("Tab", "txt2ndScale_Cond", 1, "100");
        ASSERT_TRUE(s.plot());
        // Deepest depth 10 + offset 2: window 0 to 13; the column starts at 2 ft (row 31).
        EXPECT_FLOAT_EQ(s.scale().gDepthBottom, 13);
        const QImage& img = s.condPic.image();
        EXPECT_TRUE(isColour(img, 80, 100, kBlackPx)) << mode;      // value 80 of 100
        // Rows 0 to 27 end above 2 ft, as 2 / 13 of 200 rows is about 31. If the offset were not
        // applied, the curve would start at the top and put black here.
        EXPECT_EQ(countColour(img, kBlackPx, QRect(0, 0, 100, 28)), 0) << mode;
        EXPECT_GT(countColour(s.condForm.image(), kBlackPx), 0);
    }
}

// Runs the same log with and without a blow maximum. With Blow_Max at 0 no band may appear,
// although the table holds counts.
TEST(LogPlotAll, BlowCountBandsFillTheRateWindowBeforeTheRate) {
    for (float blowMax : {0.0f, 12.0f}) {
        Synth s;
        s.record(3, 101, [](int i) { return i * 0.1f; }, [](int) { return 10.0f; });
        for (int i = 0; i <= 100; ++i) {
            s.log.gBlowTable(0, i) = i * 0.1f;
            s.log.gBlowTable(1, i) = 3;
            s.log.gBlowTable(2, i) = static_cast<float>(0xFF0000);  // blue bands
        }
        s.rec.Blow_Max = blowMax;
        s.settings.setChecked("Tab", "chk2ndScale_Hammer", true);
        // The count of 3 is three times this fixed maximum of 1, so the bands reach the full width
        // of the picture.
        s.settings.setText("Tab", "txt2ndScale_Hammer", 1, "1");
        ASSERT_TRUE(s.plot());
        const QImage& img = s.ratePic.image();
        // Full-width bands under the rate, whose white fill covers them left of the rate curve.
        const int blue = countColour(img, qRgb(0, 0, 255), QRect(92, 100, 8, 1));
        // The rate of 1.0 on a scale to 1.1 lies at about column 91, so the 8 columns from 92 on
        // are where the bands stay visible.
        EXPECT_EQ(blue, blowMax == 0 ? 0 : 8);
        EXPECT_EQ(countColour(img, qRgb(0, 0, 255), QRect(0, 100, 90, 1)), 0);
        // The rate (1.0 of 1.1) is drawn in black either way.
        EXPECT_TRUE(isColour(img, 90, 100, kBlackPx) || isColour(img, 91, 100, kBlackPx));
    }
}

// Option 2 is selected while the log has no pressure table. The plot then sets the stored choice
// back to 0 and reports this through rateChoiceForced, so the option shown can follow.
TEST(LogPlotAll, PressureChoiceFallsBackToRateWithoutPressureData) {
    Synth s;
    s.record(3, 101, [](int i) { return i * 0.1f; }, [](int) { return 10.0f; });
    s.settings.select("Rate", "optSecondaryPlot", 2);
    int forced = 0;
    s.sf.rateChoiceForced = [&] { ++forced; };
    ASSERT_TRUE(s.plot());
    EXPECT_EQ(s.settings.selectedIndex("Rate", "optSecondaryPlot"), 0);
    EXPECT_EQ(forced, 1);
    ASSERT_TRUE(s.plot());
    EXPECT_EQ(forced, 1);  // already on "Rate": not repeated
    EXPECT_GT(countColour(s.ratePic.image(), kBlackPx), 50);
}

TEST(LogPlotAll, GraphScreenShowsTheRateWhateverTheRateWindowShows) {
    Synth s;
    s.record(3, 101, [](int i) { return i * 0.1f; }, [](int) { return 10.0f; });
    // The pressure table is sized here by the test: row 0 is the depth and row 2 the P Up value,
    // over the same 101 points as the log.
    s.log.gPresFlowTable.assign(5, 101);
    for (int i = 0; i <= 100; ++i) {
        s.log.gPresFlowTable(0, i) = i * 0.1f;
        s.log.gPresFlowTable(2, i) = 30.0f;  // P Up, half of its 60 maximum
    }
    s.settings.select("Rate", "optSecondaryPlot", 1);
    Canvas graphRate(SurfaceKind::Picture, 100, 200), graphScale(SurfaceKind::Picture, 100, 30);
    s.sf.graphsShown = true;
    s.sf.graphPlot[3] = &graphRate;
    s.sf.graphScaleH[3] = &graphScale;
    ASSERT_TRUE(s.plot());
    EXPECT_TRUE(isColour(s.ratePic.image(), 50, 100, kBlackPx));     // P Up at 30 of 60
    EXPECT_FALSE(isColour(graphRate.image(), 50, 100, kBlackPx));   // the graph shows the rate...
    // ...which is 1.0 drawn against the P Up range 0 to 60.
    EXPECT_TRUE(isColour(graphRate.image(), 1, 100, kBlackPx) || isColour(graphRate.image(), 2, 100, kBlackPx));
}

// Plots the same data twice in processing mode 1, with colour mode on and then off, so the
// differences come from colour mode and the fixed signal setting.
TEST(LogPlotAll, ColourModeSkipsDravlinWindowsValueLabelsAndFixedSignal) {
    Synth s;
    s.record(6, 101, [](int i) { return i * 0.1f; }, [](int) { return 1.0f; });
    for (int i = 0; i <= 100; ++i) s.log.gDataTable(4, i) = s.log.gDataTable(5, i) = 50.0f;
    s.rec.Scatter_Max = s.rec.Fluor_Max = 50;
    s.modes.gProcessMode = 1;
    s.modes.gColorMode = true;
    s.settings.setChecked("Tab", "chkManualScaleLog", true, 1);
    s.settings.setText("Tab", "txtSignalMax", "300");
    ASSERT_TRUE(s.plot());
    EXPECT_EQ(nonWhite(s.scatterPic.image()), 0);
    EXPECT_EQ(nonWhite(s.fluorPic.image()), 0);
    // A signal of 1 gives the smallest automatic range, 0 to 5; had the fixed setting counted, the
    // maximum would be 300.
    EXPECT_FLOAT_EQ(s.scale().gValueMax, 5.0f);  // automatic range, fixed setting ignored
    // Depth labels only: nothing below the picture's bottom edge on the form.
    EXPECT_EQ(countColour(s.mainForm.image(), kBlackPx, QRect(0, 245, 160, 15)), 0);

    Synth d;  // the same log in Dravlin processing draws both windows
    d.record(6, 101, [](int i) { return i * 0.1f; }, [](int) { return 1.0f; });
    for (int i = 0; i <= 100; ++i) d.log.gDataTable(4, i) = d.log.gDataTable(5, i) = 50.0f;
    d.rec.Scatter_Max = d.rec.Fluor_Max = 50;
    d.modes.gProcessMode = 1;
    ASSERT_TRUE(d.plot());
    EXPECT_GT(nonWhite(d.scatterPic.image()), 0);
    EXPECT_GT(nonWhite(d.fluorPic.image()), 0);
    EXPECT_FLOAT_EQ(d.state.gScatterRange[1], 55);
    EXPECT_FLOAT_EQ(d.state.gFluorRange[1], 55);
    EXPECT_GT(countColour(d.mainForm.image(), kBlackPx, QRect(0, 245, 160, 15)), 0);
}

// The averages are given in the table from the start, but the red overlay must wait for its check
// box, so the first plot has no red at all.
TEST(LogPlotAll, IntervalAveragesOverlayInRed) {
    Synth s;
    s.record(3, 101, [](int i) { return i * 0.1f; }, [](int) { return 20.0f; });
    s.log.gIntervalAvg.assign(2, 11);
    for (int i = 0; i <= 10; ++i) {
        s.log.gIntervalAvg(0, i) = static_cast<float>(i);
        s.log.gIntervalAvg(1, i) = 15.0f;
    }
    ASSERT_TRUE(s.plot());
    EXPECT_EQ(countColour(s.mainPic.image(), kRedPx), 0);
    s.settings.setChecked("WaveMath", "chkAvgInterval", true);
    ASSERT_TRUE(s.plot());
    EXPECT_GT(countColour(s.mainPic.image(), kRedPx), 50);
}

TEST(LogPlotAll, EveryIntervalAverageIsMarkedVisibly) {
    // A straight red line of interval averages down the column with 21 marks (every 0.45 ft, some
    // 8 pixels apart); each mark must stand out of the line on both sides.
    Synth s;
    s.record(
        3, 101, [](int i) { return i * 0.1f; }, [](int) { return 20.0f; });
    s.log.gIntervalAvg.assign(2, 21);
    for (int i = 0; i <= 20; ++i) {
        s.log.gIntervalAvg(0, i) = 0.25f + i * 0.45f;
        s.log.gIntervalAvg(1, i) = 15.0f;
    }
    s.settings.setChecked("WaveMath", "chkAvgInterval", true);
    ASSERT_TRUE(s.plot());
    const QImage& img = s.mainPic.image();
    // The line: the column holding the most red.
    int lineX = 0, most = 0;
    // Finds the line by its ink instead of computing its column, so the test does not depend on
    // the value scale.
    for (int x = 0; x < img.width(); ++x) {
        const int n = countColour(img, kRedPx, QRect(x, 0, 1, img.height()));
        if (n > most) most = n, lineX = x;
    }
    // The averages run from 0.25 to 9.25 ft, 9 ft of an 11 ft window or about 164 rows, so 150
    // leaves a small margin.
    ASSERT_GT(most, 150);
    int marks = 0;
    bool inMark = false;
    for (int y = 0; y < img.height(); ++y) {
        // A row belongs to a mark when red lies two pixels out on both sides of the line.
        // Successive wide rows count as one mark, so two marks that touched would lower the total.
        const bool wide = isColour(img, lineX - 2, y, kRedPx) && isColour(img, lineX + 2, y, kRedPx);
        if (wide && !inMark) ++marks;
        inMark = wide;
    }
    EXPECT_EQ(marks, 21);
}

}  // namespace

namespace {

// Feeds in figures that break ordinary arithmetic and expects windows that still have a height.
// The comparisons are strict, and any comparison with NaN is false, so a NaN limit fails them as
// well.
TEST(LogPlotAll, ExtremeSettingsAndFiguresDoNotFault) {
    Synth s;
    s.record(3, 101, [](int i) { return i * 0.1f; }, [](int) { return 10.0f; });
    s.rec.Signal_MaxValue = std::numeric_limits<float>::quiet_NaN();
    s.rec.Rate_Max = std::numeric_limits<float>::infinity();
    s.settings.setChecked("Tab", "chkManualScaleLog", true, 0);
    // 1e39 is beyond the largest float, about 3.4e38, and the two limits are also in the wrong
    // order.
    s.settings.setText("Tab", "txtDepthMin", "1e39");
    s.settings.setText("Tab", "txtDepthMax", "-1e39");
    ASSERT_TRUE(s.plot());
    EXPECT_GT(s.scale().gValueMax, s.scale().gValueMin);
    s.settings.setText("Tab", "txtDepthMin", "5");
    // Near 5 neighbouring floats are about 5e-7 apart, so this text reads as exactly 5 in float
    // and would give a window of no height.
    s.settings.setText("Tab", "txtDepthMax", "5.0000001");
    s.settings.setChecked("Tab", "chkRElog", true);
    ASSERT_TRUE(s.plot());
    EXPECT_GT(s.scale().gDepthBottom, s.scale().gDepthTop);
}

}  // namespace
