/*
 * Exercises the choice of the secondary plot window, first on the model alone and then through a
 * Qt window bound to it. The processing mode and the conductivity switch decide which entries the
 * lists offer; a pick or a new log then decides which window is visible. SecondaryPlots_Init fills
 * the lists and has to run before a pick, and again whenever the modes change. The widget test
 * adds syncFromModel, which brings the model's lists into the controls.
 */
#include "core/modes.h"
#include "display/plots/secondary_plots.h"

#include <gtest/gtest.h>

using namespace display;

namespace {

// Returns the number of the visible window, or -2 when none or several are visible, so comparing
// with a window number also proves that the others are hidden.
int shownWindow(const SecondaryPlots& s) {
    int shown = -1, count = 0;
    for (int w = 0; w <= 4; ++w)
        if (s.windows[static_cast<size_t>(w)].visible) shown = w, ++count;
    return count == 1 ? shown : -2;
}

TEST(SecondaryPlots, ListsFollowProcessingAndConductivity) {
    core::Modes modes;
    SecondaryPlots s(modes);
    int refreshes = 0;
    // Init must ask for one redraw, with the callouts skipped; the counter is checked after the
    // call.
    s.displayRefresh = [&](bool skipCallouts) {
        EXPECT_TRUE(skipCallouts);
        ++refreshes;
    };
    s.SecondaryPlots_Init();  // standard processing, no conductivity
    for (int w = 0; w <= 4; ++w) {
        ASSERT_EQ(s.windows[static_cast<size_t>(w)].list.size(), 1u);
        EXPECT_EQ(s.windows[static_cast<size_t>(w)].listHeight, 215);
    }
    EXPECT_EQ(shownWindow(s), kRateWindow);
    EXPECT_EQ(refreshes, 1);

    core::Modes dravlin;  // first filling with Dravlin and conductivity: five entries, conductivity shown
    dravlin.gProcessMode = 1;
    dravlin.gCondOn = true;
    SecondaryPlots d(dravlin);
    d.SecondaryPlots_Init();
    ASSERT_EQ(d.windows[kCondWindow].list.size(), 5u);
    EXPECT_EQ(d.windows[kCondWindow].list[3].text, "Sctr & Fluor");
    EXPECT_EQ(shownWindow(d), kCondWindow);
    // With five entries conductivity is the last, at index 4, after "Sctr & Fluor" at 3.
    EXPECT_EQ(d.gSecondaryPlotChoice, 4);
}

TEST(SecondaryPlots, ChoiceIsKeptWhileTheLogOffersIt) {
    core::Modes modes;
    modes.gProcessMode = 1;
    SecondaryPlots s(modes);
    s.SecondaryPlots_Init();
    EXPECT_EQ(shownWindow(s), kScatterFluorWindow);
    // The operator picks "Fluorescence" in the open chooser.
    s.imgArrow_Click(kScatterFluorWindow, 0);
    EXPECT_TRUE(s.windows[kScatterFluorWindow].listVisible);
    EXPECT_EQ(s.windows[kScatterFluorWindow].listIndex, 3);  // the window's own entry is marked
    // The pick is made in two steps, as in a list box: the index changes first, and releasing the
    // mouse then acts on it.
    s.windows[kScatterFluorWindow].listIndex = 2;
    s.lstSecondaryPlot_MouseUp(kScatterFluorWindow);
    EXPECT_EQ(shownWindow(s), kFluorWindow);

    int32_t keep = -1;  // -1 keeps the window shown and reports it
    // The argument is passed by reference: -1 goes in and the number of the window shown, here 2,
    // comes back.
    s.SecondaryPlot_Select(keep);
    EXPECT_EQ(keep, 2);
    EXPECT_EQ(s.gSecondaryPlotChoice, 2);

    s.SecondaryPlots_Init();  // another Dravlin log: "Fluorescence" stays
    EXPECT_EQ(shownWindow(s), kFluorWindow);
    // The modes change after the model was built, and the next Init follows them. Choice 2 no
    // longer exists in a list of one entry, so the model falls back to 0.
    modes.gProcessMode = 0;   // a standard log: the list shrinks, "Push Rate" is shown
    s.SecondaryPlots_Init();
    EXPECT_EQ(s.windows[kRateWindow].list.size(), 1u);
    EXPECT_EQ(shownWindow(s), kRateWindow);
}

TEST(SecondaryPlots, ChooserClosesAndRateHeadingFollowsTheOption) {
    core::Modes modes;
    SecondaryPlots s(modes);
    s.SecondaryPlots_Init();
    s.imgArrow_Click(kRateWindow, 0);
    EXPECT_TRUE(s.windows[kRateWindow].listVisible);
    s.Form_Deactivate(kRateWindow);  // clicking away closes it
    EXPECT_FALSE(s.windows[kRateWindow].listVisible);
    EXPECT_EQ(s.windows[kRateWindow].arrowVisible, (std::array<bool, 2>{true, false}));

    // The arrow is placed 300 left of the given position, 3000 - 300 = 2700, and the list starts
    // at 1500.
    s.SecondaryPlot_PlaceArrow(kRateWindow, 3000);
    EXPECT_DOUBLE_EQ(s.windows[kRateWindow].arrowLeft, 2700);
    EXPECT_DOUBLE_EQ(s.windows[kRateWindow].listLeft, 2700 - 1500 + 300);

    s.optSecondaryPlot_Click(2);
    EXPECT_EQ(s.lblBanner, "Pres Dwn");
    EXPECT_TRUE(s.lblBannerVisible);
    EXPECT_FALSE(s.imgBannerVisible);
    s.optSecondaryPlot_Click(0);
    EXPECT_TRUE(s.imgBannerVisible);
    EXPECT_FALSE(s.lblBannerVisible);

    // The never-shown sixth window has an empty list: a pick there does nothing.
    s.lstSecondaryPlot_MouseUp(kPlotSecondaryWindow);
    EXPECT_EQ(shownWindow(s), kRateWindow);
}

}  // namespace

#include "core/settings.h"
#include "display/plots/secondary_plot_window.h"

#include <QApplication>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Drives the real controls and checks that each action reaches the model or the settings.
TEST(SecondaryPlotWindow, ChooserAndRateOptionsDriveTheModel) {
    core::Modes modes;
    modes.gProcessMode = 1;
    core::Settings settings;
    declareLogPlotControls(settings);
    SecondaryPlots plots(modes);
    int refreshes = 0;
    plots.displayRefresh = [&](bool) { ++refreshes; };
    SecondaryPlotWindow rate(kRateWindow, plots, settings);
    rate.resize(300, 600);
    plots.SecondaryPlots_Init();
    rate.syncFromModel();

    auto* list = rate.findChild<QListWidget*>("lstSecondaryPlot");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 4);
    // isHidden is asked instead of isVisible because the window itself is not shown, and Qt
    // reports the children of such a window as not visible.
    EXPECT_TRUE(list->isHidden());
    rate.findChild<QToolButton*>("imgArrow_0")->click();
    EXPECT_FALSE(list->isHidden());
    EXPECT_EQ(list->currentRow(), 0);  // the window's own entry
    // The signal is emitted directly, which stands for a mouse click on the second entry.
    emit list->itemClicked(list->item(1));  // "Scatter"
    EXPECT_EQ(plots.gSecondaryPlotChoice, 1);

    rate.findChild<QRadioButton*>("optSecondaryPlot_3")->click();
    EXPECT_EQ(settings.selectedIndex("Rate", "optSecondaryPlot"), 3);
    EXPECT_EQ(plots.lblBanner, "Flow");
    // Filling the lists, picking an entry and changing the rate option must together cause at
    // least three redraws.
    EXPECT_GT(refreshes, 2);

    // The picture's position on the form is where the axis labels go.
    const PlotPane pane = rate.pane();
    EXPECT_EQ(pane.picture, &rate.picPlot().canvas());
    EXPECT_FLOAT_EQ(pane.top, rate.picPlot().y() * 15.0f);
}

}  // namespace
