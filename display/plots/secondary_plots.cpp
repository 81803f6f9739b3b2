/*
 * Holds the chooser lists and visibility flags as plain data and tells the display about changes
 * through two callbacks. SecondaryPlots_Init fills every list from the modes, settles on a choice
 * and passes it to SecondaryPlot_Select, where a pick from a list ends up too. Entries are matched
 * by itemData, the window's number, because a row's position depends on the modes. The rate
 * window's list also serves the other windows as the reference for finding their own row.
 */
#include "display/plots/secondary_plots.h"

#include "core/modes.h"

namespace display {

// The rate window is left out of the scan because 0 is the fallback: with window 3 visible, -1
// becomes 3; with none of the four visible it becomes 0.
void SecondaryPlots::SecondaryPlot_Select(int32_t& choice) {
    int shown = 0;
    for (int w : {kScatterWindow, kFluorWindow, kScatterFluorWindow, kCondWindow})
        if (windows[static_cast<size_t>(w)].visible) shown = w;
    if (choice == -1) choice = shown;
    // Hiding all five first leaves at most one visible; a choice outside 0..4 is stored but shows
    // none.
    for (int w = kRateWindow; w <= kCondWindow; ++w) windows[static_cast<size_t>(w)].visible = false;
    gSecondaryPlotChoice = choice;
    if (choice >= kRateWindow && choice <= kCondWindow) windows[static_cast<size_t>(choice)].visible = true;
    if (displayRefresh) displayRefresh(true);
}

void SecondaryPlots::SecondaryPlot_FillList(int window) {
    SecondaryWindowState& w = windows[static_cast<size_t>(window)];
    w.list.clear();
    w.list.push_back({"Push Rate", 0});
    w.listIndex = 0;
    if (modes_.gProcessMode == 1) {
        w.list.push_back({"Scatter", 1});
        w.list.push_back({"Fluorescence", 2});
        w.list.push_back({"Sctr & Fluor", 3});
        w.listIndex = 3;
    }
    // Without the three process entries this is row 1, yet its itemData stays 4.
    if (modes_.gCondOn) w.list.push_back({"Conductivity", 4});
    w.listHeight = 215 * static_cast<int>(w.list.size());
    if (gGraphsShown && graphsResize) graphsResize();
}

void SecondaryPlots::SecondaryPlots_Init() {
    // Must be read before the fill, which moves listIndex from its initial -1 to a real row.
    const bool filledBefore = windows[kRateWindow].listIndex >= 0;
    for (int w = kRateWindow; w <= kCondWindow; ++w) SecondaryPlot_FillList(w);
    int32_t choice = 0;
    if (filledBefore) {
        // A refill keeps the current choice only while the new list still offers it; otherwise the
        // push rate is shown.
        for (const ChoiceEntry& e : windows[kRateWindow].list)
            if (e.itemData == gSecondaryPlotChoice) choice = e.itemData;
    } else if (modes_.gCondOn) {
        choice = 4;
    } else if (modes_.gProcessMode == 1) {
        choice = 3;
    }
    SecondaryPlot_Select(choice);
}

void SecondaryPlots::SecondaryPlot_ShowList(int window, int index, int own) {
    int remembered = 0;
    const std::vector<ChoiceEntry>& rateList = windows[kRateWindow].list;
    for (size_t i = 0; i < rateList.size(); ++i)
        if (rateList[i].itemData == own) {
            remembered = static_cast<int>(i);
            break;
        }
    SecondaryWindowState& w = windows[static_cast<size_t>(window)];
    if (index == 0) {
        w.arrowVisible = {false, true};
        w.listVisible = true;
        w.listIndex = remembered;
    } else {
        w.arrowVisible = {true, false};
        w.listVisible = false;
    }
}

void SecondaryPlots::SecondaryPlot_PlaceArrow(int window, double formScaleWidthTwips, double twipsPerPixel) {
    SecondaryWindowState& w = windows[static_cast<size_t>(window)];
    // With a width of 6000 and 15 twips per pixel the arrow starts at 5700 and the list at 4500,
    // so both end at 6000.
    w.arrowLeft = formScaleWidthTwips - twipsPerPixel * 20;
    w.listLeft = w.arrowLeft - w.listWidth + w.arrowWidth;
    w.arrowVisible = {true, false};
    w.listVisible = false;
}

void SecondaryPlots::lstSecondaryPlot_MouseUp(int own) {
    const SecondaryWindowState& w = windows[static_cast<size_t>(own)];
    // A list that was never filled has no entry to pick.
    if (w.listIndex < 0 || static_cast<size_t>(w.listIndex) >= w.list.size()) return;
    int32_t choice = w.list[static_cast<size_t>(w.listIndex)].itemData;
    SecondaryPlot_Select(choice);
}

void SecondaryPlots::optSecondaryPlot_Click(int index) {
    if (displayRefresh) displayRefresh(false);
    if (index == 0) {
        imgBannerVisible = true;
        imgBannerBlankVisible = false;
        lblBannerVisible = false;
        return;
    }
    static const char* const headings[] = {"Pres Up", "Pres Dwn", "Flow"};
    if (index >= 1 && index <= 3) lblBanner = headings[index - 1];
    imgBannerBlankVisible = true;
    lblBannerVisible = true;
    imgBannerVisible = false;
}

}  // namespace display
