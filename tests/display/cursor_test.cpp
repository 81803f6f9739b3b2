// The depth cursor and the main log plot's handlers on a small generated log.
#include "cursor_fixture.h"

#include <gtest/gtest.h>

#include "core/regional.h"
#include "support/scoped_locale.h"

using namespace display;
using cursortest::Log;

namespace {

// Nine points are one too few. The index is preset to 3 because 0.2 ft lies near point 4, so a
// pick that went through would show as a changed index.
TEST(DepthCursor, NeedsTenPointsBeforeADepthPickWorks) {
    Log log(9);
    log.pick.gCursorIndex = 3;
    int mode = 0;
    log.cursor.PlotMouse_Pick(log.yOf(0.2f), log.yOf(0.2f), mode, false, false);
    EXPECT_EQ(log.pick.gCursorIndex, 3);
    EXPECT_TRUE(log.pick.gCalloutRangeText[0].empty());
    EXPECT_FALSE(log.cursor.marks[kMarkFVD].mark[1].lineVisible);
}

TEST(DepthCursor, ClicksAtTheEndsOfTheLog) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the labels' decimal sign
    Log log;
    int mode = 0;
    // At or above the first stored depth: point 0.
    log.cursor.PlotMouse_Pick(0, 0, mode, false, false);
    EXPECT_EQ(log.pick.gCursorIndex, 0);
    EXPECT_EQ(log.pick.gCursorRange, (std::array<int16_t, 2>{0, 0}));
    // The blank before the digit belongs to the text; the locale test below builds its expected
    // depth the same way.
    EXPECT_EQ(log.pick.gCalloutRangeText[0], " 0");
    // Below the last point: point n.
    log.cursor.PlotMouse_Pick(log.yOf(7.0f), log.yOf(7.0f), mode, false, false);
    // The last of the 60 points lies at 59 * 0.05 = 2.95 ft, so 7 ft is past the log but still
    // inside the plot.
    EXPECT_EQ(log.pick.gCursorIndex, 59);
    // In between: the first point at or below the picked depth.
    log.cursor.PlotMouse_Pick(log.yOf(1.02f), log.yOf(1.02f), mode, false, false);
    // 1.02 ft falls between point 20 at 1.00 and point 21 at 1.05, and the deeper one is taken
    // even though point 20 is nearer.
    EXPECT_EQ(log.pick.gCursorIndex, 21);
    EXPECT_EQ(log.arrays.gDataRow[0], log.depth(21));
    EXPECT_EQ(log.cursor.marks[kMarkFVD].mark[1].text.substr(0, 7), "001.1  ");
    const CursorMark& m = log.cursor.marks[kMarkFVD].mark[1];
    EXPECT_TRUE(m.lineVisible && m.labelVisible && m.frameVisible);
    // The line snaps to the stored depth, 1050 units, and does not stay at the clicked 1020.
    EXPECT_DOUBLE_EQ(m.lineY, std::nearbyint(log.depth(21) * 1000.0));
    EXPECT_DOUBLE_EQ(m.labelLeft, 1000);
    // The frame stands 15 units outside the label on either side: 1000 - 15 = 985, and twice 15
    // gives the extra width of 30.
    EXPECT_DOUBLE_EQ(m.frameLeft, 985);
    EXPECT_DOUBLE_EQ(m.frameWidth, m.labelWidth + 30);
    // Mark 0 is the top end of a range, so a single point leaves it hidden and uses mark 1 alone.
    EXPECT_FALSE(log.cursor.marks[kMarkFVD].mark[0].lineVisible);
}

TEST(DepthCursor, PointPickLoadsTheStoredRowAndReprocessesTheWaveform) {
    Log log;
    log.arrays.gDataTable(2, 30) = 123;  // a stored colour that the re-processing replaces
    log.pickPoint(30);
    EXPECT_EQ(log.arrays.gDataRow[1], log.arrays.gDataTable(1, 30));
    // The colour in the row comes from the waveform just processed, while the signal above is
    // taken from the table as stored.
    EXPECT_EQ(log.arrays.gDataRow[2], log.wave.Wave_Color());
    EXPECT_NE(log.arrays.gDataRow[2], 123.0f);
    EXPECT_EQ(log.arrays.gWave[100], log.arrays.gWaveMatrix(100, 30) - 0.0f);
    // A single point has no spread, so the deviation is zero; a range pick fills the same value
    // with a real one.
    EXPECT_EQ(log.wave.Wave_StdDev(), 0.0f);
}

TEST(DepthCursor, ShiftRangeAveragesAndLabelsBothEnds) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the labels' decimal sign
    Log log;
    // The button goes down at the range's first end, and the Shift state on release makes it a
    // range. 0.98 ft resolves to point 20 at 1.00, and 1.98 ft to point 40 at 2.00.
    log.handlers.MouseDown(0, log.yOf(0.98f));
    log.handlers.MouseUp(kShiftState, log.yOf(1.98f));
    EXPECT_EQ(log.handlers.LastPickMode, 1);
    EXPECT_EQ(log.pick.gCursorRange, (std::array<int16_t, 2>{20, 40}));
    const auto& fvd = log.cursor.marks[kMarkFVD].mark;
    EXPECT_EQ(fvd[0].text, "001.0");
    EXPECT_TRUE(fvd[0].labelVisible && fvd[0].lineVisible);
    float mean = 0;
    for (int i = 20; i <= 40; ++i) mean += log.arrays.gDataTable(1, i);
    // Both ends count, so points 20 to 40 are 21 values. The tolerance allows for rounding in the
    // float sums.
    EXPECT_NEAR(log.arrays.gDataRow[1], mean / 21, 1e-3);
    // The bottom label joins the depth, the average after "a" and the deviation after "s". The
    // expected text is built from the live values, so it holds for whatever signal the example log
    // has.
    const std::string expected = "002.0 a" + core::formatNumber(log.wave.Wave_Signal(), "00000.0") + " s" +
                                 core::formatNumber(log.cursor.rangeStdDev, "000.0");
    EXPECT_EQ(fvd[1].text, expected);
    EXPECT_GT(log.cursor.rangeStdDev, 0.0f);
    EXPECT_EQ(log.wave.Wave_StdDev(), log.cursor.rangeStdDev);
    EXPECT_DOUBLE_EQ(fvd[1].labelWidth, 2250);
    // The secondary windows' range top is a bare line.
    log.cursor.marks[kMarkRate].plotHeight = 5000;
    // The pick is repeated because the rate window has had its height set only since the first
    // one.
    log.pickRange(20, 40);
    const auto& rate = log.cursor.marks[kMarkRate].mark;
    EXPECT_TRUE(rate[0].lineVisible);
    EXPECT_FALSE(rate[0].labelVisible);
    // The text begins with the average; unlike the main plot's label, it has no depth in front.
    EXPECT_EQ(rate[1].text.substr(0, 1), "a");
}

// The labels are screen texts in the regional decimal sign; the picked depths that
// the callouts read back as numbers keep the point.
TEST(DepthCursor, LabelsFollowTheRegionalDecimalSign) {
    Log log;
    core::ScopedRegionalConvention german(core::RegionalConvention::german());
    log.pickRange(20, 40);
    const auto& fvd = log.cursor.marks[kMarkFVD].mark;
    EXPECT_EQ(fvd[0].text, "001,0");
    EXPECT_EQ(fvd[1].text.substr(0, 7), "002,0 a");
    EXPECT_EQ(fvd[1].text, "002,0 a" + core::regional::formatNumber(log.wave.Wave_Signal(), "00000.0") + " s" +
                               core::regional::formatNumber(log.cursor.rangeStdDev, "000.0"));
    // Point 21 lies at 1.05 ft, so its depth text needs a decimal sign and the search for a comma
    // below has something to test.
    log.pickPoint(21);
    EXPECT_EQ(fvd[1].text.substr(0, 7), "001,1  ");
    EXPECT_EQ(log.pick.gCalloutRangeText[1], " " + core::formatGeneral(log.depth(21)));
    EXPECT_EQ(log.pick.gCalloutRangeText[1].find(','), std::string::npos);
}

TEST(DepthCursor, TwoPointRangeShowsItsLastPointAndLaterDropsArePoints) {
    Log log;
    // The two depths resolve to the neighbours 20 and 21. A range that short collapses: both ends
    // and both texts become equal, and the pick mode falls back to 0.
    log.handlers.MouseDown(0, log.yOf(0.98f));
    log.handlers.MouseUp(kShiftState, log.yOf(1.02f));
    EXPECT_EQ(log.pick.gCursorRange[0], log.pick.gCursorRange[1]);
    EXPECT_EQ(log.pick.gCalloutRangeText[0], log.pick.gCalloutRangeText[1]);
    EXPECT_EQ(log.handlers.LastPickMode, 0);
    // As the mode is now 0, the dropped label makes a new point pick at 40 and does not stretch a
    // range.
    log.handlers.labelDropped(1, log.yOf(1.98f));
    EXPECT_EQ(log.pick.gCursorRange, (std::array<int16_t, 2>{40, 40}));
}

TEST(DepthCursor, DroppedTopLabelBelowTheBottomSwapsTheRange) {
    Log log;
    log.handlers.MouseDown(0, log.yOf(0.98f));
    log.handlers.MouseUp(kShiftState, log.yOf(1.98f));
    // The range was 20 to 40 and the top label lands on point 50. The old bottom becomes the new
    // top, which keeps the range in ascending order.
    log.handlers.labelDropped(0, log.yOf(2.48f));
    EXPECT_EQ(log.pick.gCursorRange, (std::array<int16_t, 2>{40, 50}));
}

TEST(DepthCursor, KeySteps) {
    Log log;
    log.handlers.MouseDown(0, log.yOf(0.98f));
    log.handlers.MouseUp(0, log.yOf(0.98f));
    ASSERT_EQ(log.pick.gCursorIndex, 20);
    // Up tapped once: 50 on press and 50 on release.
    log.handlers.KeyDown(kKeyUp, 0);
    log.handlers.KeyUp(kKeyUp, 0);
    // The step counts from the clicked position, 980, and not from the snapped line at 1000. The
    // result, 880 units or 0.88 ft, resolves to point 18 at 0.90.
    EXPECT_FLOAT_EQ(log.handlers.CursorY, log.yOf(0.98f) - 100);
    EXPECT_EQ(log.pick.gCursorIndex, 18);
    // Alt+Down steps one data point, also onto and past point 1 in both directions.
    log.pickPoint(2);
    log.handlers.KeyDown(kKeyAlt, kAltState);
    log.handlers.KeyDown(kKeyUp, kAltState);
    EXPECT_EQ(log.pick.gCursorIndex, 1);
    log.handlers.KeyDown(kKeyUp, kAltState);
    EXPECT_EQ(log.pick.gCursorIndex, 0);
    // Already at the first point, so another step up changes nothing.
    log.handlers.KeyDown(kKeyUp, kAltState);
    EXPECT_EQ(log.pick.gCursorIndex, 0);
    log.handlers.KeyDown(kKeyDown, kAltState);
    log.handlers.KeyDown(kKeyDown, kAltState);
    EXPECT_EQ(log.pick.gCursorIndex, 2);
    log.handlers.KeyUp(kKeyAlt, 0);
    // Steps never go past the last stored point, even while the table is longer.
    log.arrays.gDataTable.resizePoints(100);
    log.pickPoint(59);
    int32_t first = 1, last = 0;
    int mode = 0;
    log.cursor.Cursor_ShowIndex(first, last, mode, false, false, false, true);
    EXPECT_EQ(log.pick.gCursorIndex, 59);
}

// The same press and release moves two points in the normal mode, 100 units at 50 units per point;
// here the pair moves exactly one.
TEST(DepthCursor, ContinuousDepthStepsOnePointPerRelease) {
    Log log;
    log.modes.gContinuousDepth = true;
    log.pickPoint(10);
    log.handlers.KeyDown(kKeyDown, 0);
    log.handlers.KeyUp(kKeyDown, 0);
    EXPECT_EQ(log.pick.gCursorIndex, 11);
}

// Four taps lead from point 20 to 24, one point each, where a tap without Shift in KeySteps moved
// two. The top end stays where Shift was pressed, and releasing Shift ends the held range.
TEST(DepthCursor, ShiftHeldWithArrowsAveragesFromWhereShiftWentDown) {
    Log log;
    log.handlers.MouseDown(0, log.yOf(0.98f));
    log.handlers.MouseUp(0, log.yOf(0.98f));
    log.handlers.KeyDown(kKeyShift, kShiftState);
    for (int i = 0; i < 4; ++i) {
        log.handlers.KeyDown(kKeyDown, kShiftState);
        log.handlers.KeyUp(kKeyDown, kShiftState);
    }
    log.handlers.KeyUp(kKeyShift, 0);
    EXPECT_EQ(log.pick.gCursorRange, (std::array<int16_t, 2>{20, 24}));
    EXPECT_FALSE(log.handlers.KeyRangeHeld);
}

TEST(DepthCursor, CtrlClickHidesEveryMark) {
    Log log;
    log.pickRange(10, 20);
    // The release with Ctrl is enough, without a button press before it. Only the marks disappear:
    // the picked range stays in the pick state, as the last check shows.
    log.handlers.MouseUp(kCtrlState, log.yOf(2.0f));
    for (const auto& w : log.cursor.marks)
        for (const auto& m : w.mark) EXPECT_FALSE(m.lineVisible || m.labelVisible || m.frameVisible);
    EXPECT_EQ(log.pick.gCursorRange, (std::array<int16_t, 2>{10, 20}));
}

TEST(DepthCursor, ConductivityLabelUsesTheStoredOffset) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the labels' decimal sign
    Log log;
    // A metric log with a conductivity column; the offset is stored in the log's unit.
    log.modes.gCondOn = true;
    log.data.Metric(true);
    log.modes.gMetric = true;
    log.data.CondOffset(1.0f);
    // Rebuilds the table with five columns, the last for conductivity, so depth and signal have to
    // be filled in again as well.
    log.arrays.gDataTable.assign(5, 60);
    for (int i = 0; i < 60; ++i) {
        log.arrays.gDataTable(0, i) = 0.05f * i;
        log.arrays.gDataTable(1, i) = 1;
        // The value is 100 plus the point number, so the label text tells which point was read.
        log.arrays.gDataTable(4, i) = 100.0f + i;
    }
    log.cursor.marks[kMarkCond].plotHeight = 10000;
    int mode = 0;
    log.cursor.PlotMouse_Pick(log.yOf(1.98f), log.yOf(1.98f), mode, false, false);
    // The pick lands on point 40 at 2.00; less the offset of 1.0 this gives 1.00, which is point
    // 20 with the value 120.
    EXPECT_EQ(log.cursor.marks[kMarkCond].mark[1].text, "00120.0");  // point 20, 1.0 m above the pick
    EXPECT_EQ(log.pick.gCursorIndex, 40);
    // The line stays at the picked depth of 2.00, although the value comes from a point higher up.
    EXPECT_DOUBLE_EQ(log.cursor.marks[kMarkCond].mark[1].lineY, 2000);
    // Below the log's end the conductivity label stays as it was.
    log.cursor.PlotMouse_Pick(log.yOf(4.0f), log.yOf(4.0f), mode, false, false);
    EXPECT_EQ(log.cursor.marks[kMarkCond].mark[1].text, "00120.0");
}

TEST(DepthCursor, DecayFitRunsOnlyForFinalPicks) {
    Log log;
    // The lifetime mode is switched on first, so that the empty list after the first pick is due
    // to that pick's flags.
    log.modes.gLifetimeOn = true;
    int mode = 0;
    log.cursor.PlotMouse_Pick(log.yOf(1.0f), log.yOf(1.0f), mode, true, true);
    EXPECT_TRUE(log.host.calls.empty());
    log.cursor.PlotMouse_Pick(log.yOf(1.0f), log.yOf(1.0f), mode, false, false);
    // Comparing the whole list also shows that the final pick asks for one fit and for no refresh
    // or focus change.
    EXPECT_EQ(log.host.calls, std::vector<std::string>{"fit wave"});
}

// Endings compare in any letter case, also under a Turkish locale (where "I" is not "i").
TEST(LogPlotDrop, FileChoice) {
    for (const char* locale : {"C", testsupport::kTurkish}) {
        SCOPED_TRACE(locale);
        testsupport::ScopedCaseLocale ctype(locale);
        // Stops the test if the locale could not be set, since the checks would otherwise pass
        // without having met the Turkish rules.
        ASSERT_TRUE(ctype.active()) << locale;
        EXPECT_TRUE(acceptsLogDrop({"/d/A.LIF.RAW.BIN"}));
        EXPECT_TRUE(acceptsLogDrop({"/d/old.FVD", "x"}));
        // The first path alone decides: a log file in second place does not help, and the odd
        // second name above does no harm.
        EXPECT_FALSE(acceptsLogDrop({"/d/notes.txt", "/d/a.lif.raw.bin"}));
        EXPECT_FALSE(acceptsLogDrop({"/d/a.clr.raw.bin"}));
        // Unlike the acceptance check, this looks past unsuitable names to the first match, and
        // returns it in its own spelling.
        EXPECT_EQ(droppedLogFile({"/d/notes.txt", "/d/B.Lif.Raw.Bin", "/d/c.lif.raw.bin"}),
                  "/d/B.Lif.Raw.Bin");
        // The ending must close the name, so a further suffix rules the file out; no match gives
        // an empty string.
        EXPECT_EQ(droppedLogFile({"/d/a.lif.raw.bin.temp"}), "");
        // This ending is found here although acceptsLogDrop refuses it above, so the two functions
        // do not share one list of endings.
        EXPECT_EQ(droppedLogFile({"/d/a.clr.raw.bin"}), "/d/a.clr.raw.bin");
    }
}

}  // namespace
