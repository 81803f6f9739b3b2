// The arrangement of the main window's children and the elevation window.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "app/main_window/display_layout.h"

namespace {

using app::LayoutInput;
using app::layoutDisplay;

LayoutInput frame(int widthPx, int heightPx, int tabWidth) {
    LayoutInput in;
    in.scaleWidth = widthPx * 15;
    in.scaleHeight = heightPx * 15;
    in.tabWidth = tabWidth;
    in.commandHeight = 4000;
    return in;
}

TEST(MainLayout, FixedWidthsAndColumnsSideBySide) {
    const auto l = layoutDisplay(frame(1016, 660, 3405));
    ASSERT_TRUE(l.laidOut);
    EXPECT_EQ(l.commandWidth, 4500);
    EXPECT_EQ(l.waveWidth, 4500);
    EXPECT_EQ(l.calloutWidth, 2700);
    EXPECT_EQ(l.tab, (app::TwipRect{0, 0, 3405, 9900}));
    EXPECT_EQ(l.command, (app::TwipRect{3405, 0, 4500, 4000}));
    EXPECT_EQ(l.wave, (app::TwipRect{3405, 4001, 4500, 9900 - 4001}));
    EXPECT_EQ(l.callout, (app::TwipRect{7905, 0, 2700, 9900}));
    // Expanded panel: the main log window reaches the right edge; the secondary window lies beyond.
    EXPECT_EQ(l.fvd.left, 10605);
    EXPECT_EQ(l.fvd.left + l.fvd.width, 1016 * 15);
    EXPECT_EQ(l.secondary, (app::TwipRect{1016 * 15, 0, 2700, 9900}));
    // The main plot picture is 700 twips shorter than its window.
    EXPECT_EQ(l.mainPlotHeight, 9900 - 700);
    EXPECT_EQ(l.mainPlotWidth, l.fvd.width - 380);
}

TEST(MainLayout, CollapsedPanelLeavesRoomForTheSecondaryWindow) {
    const auto l = layoutDisplay(frame(1016, 660, 390));
    ASSERT_TRUE(l.laidOut);
    EXPECT_EQ(l.fvd.left + l.fvd.width, 1016 * 15 - 2700);
    EXPECT_EQ(l.secondary.left + l.secondary.width, 1016 * 15);
    EXPECT_EQ(l.secondaryPlotWidth, 2700 - 80);
    EXPECT_EQ(l.halfPlotWidth, (2700 - 80) / 2 - 10);
    EXPECT_EQ(l.halfPlotRightLeft, 60 + l.halfPlotWidth + 20);
}

TEST(MainLayout, NarrowFrameKeepsTheMainLogAtItsMinimum) {
    for (int tab : {3405, 390}) {
        const auto l = layoutDisplay(frame(700, 660, tab));
        ASSERT_TRUE(l.laidOut);
        EXPECT_EQ(l.fvd.width, 4140) << tab;
        EXPECT_GE(l.fvd.width, 276 * 15);
    }
}

// A waveform window lower than its rows scrolls them: the command column is wider by the scroll
// bar, the windows right of it move over and the main log window gives up that much; a window
// as high as its rows, or higher, keeps the design widths.
TEST(MainLayout, ColumnTakesTheScrollBarOfALowWaveformWindow) {
    const int bar = 14 * 15;
    for (const auto& [heightPx, least, wide] : std::vector<std::tuple<int, int, bool>>{
             {660, 0, false}, {660, 9900 - 4001, false}, {660, 9900 - 4001 + 1, true}, {500, 6000, true}}) {
        SCOPED_TRACE(heightPx);
        LayoutInput in = frame(1016, heightPx, 3405);
        in.waveLeastHeight = least;
        in.scrollBarWidth = bar;
        const auto l = layoutDisplay(in);
        const int extra = wide ? bar : 0;
        EXPECT_EQ(l.commandWidth, 4500 + extra);
        EXPECT_EQ(l.wave.width, 4500 + extra);
        EXPECT_EQ(l.command.width, 4500 + extra);
        EXPECT_EQ(l.callout.left, 7905 + extra);
        EXPECT_EQ(l.fvd.left + l.fvd.width, 1016 * 15);
    }
}

TEST(MainLayout, MinimisedOrTooLowFrameIsLeftAlone) {
    LayoutInput in = frame(1016, 660, 3405);
    in.minimized = true;
    auto l = layoutDisplay(in);
    EXPECT_FALSE(l.laidOut);
    EXPECT_EQ(l.commandWidth, 4500);  // the fixed widths are still set
    EXPECT_EQ(l.fvd, app::TwipRect{});

    in.minimized = false;
    in.scaleHeight = in.commandHeight;  // command height + 1 is above the client height
    EXPECT_FALSE(layoutDisplay(in).laidOut);
    in.scaleHeight = in.commandHeight + 1;
    EXPECT_TRUE(layoutDisplay(in).laidOut);
}

TEST(MainLayout, TwelveTwipsPerPixel) {
    LayoutInput in = frame(1016, 660, 3405);
    in.twipsPerPixel = 12;
    const auto l = layoutDisplay(in);
    EXPECT_EQ(l.commandWidth, 3600);
    EXPECT_EQ(l.calloutWidth, 2160);
}

TEST(ElevationWindow, FixedElevationGivesTheDepthTexts) {
    struct Case {
        float elevation;
        const char* upper;
        const char* lower;
        const char* min;
        const char* max;
    };
    for (const Case& c : {Case{900, "850", "800", "50", "100"}, Case{812.5f, "810", "790.5", "2.5", "22"},
                          Case{800, "850", "800", "-50", "0"}}) {
        const auto t = app::elevationDepthWindow(c.elevation, c.upper, c.lower);
        ASSERT_TRUE(t) << c.elevation;
        EXPECT_EQ(t->depthMin, c.min);
        EXPECT_EQ(t->depthMax, c.max);
    }
    // Equal elevations or a lower one above the upper one: no window.
    EXPECT_FALSE(app::elevationDepthWindow(900, "800", "800"));
    EXPECT_FALSE(app::elevationDepthWindow(900, "700", "800"));
}

}  // namespace
