#pragma once
// Which secondary depth log is shown beside the main log: five windows stacked
// on each other ("Push Rate", "Scatter", "Fluorescence", "Sctr & Fluor",
// "Conductivity"), each with a drop-down chooser of the plots the log offers,
// and the rate window's choice between the rate and the pressure and flow curves.
// This is the windows' state and behaviour; the widgets show it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace core {
struct Modes;
}

namespace display {

// Own numbers of the windows.
enum SecondaryWindow : int {
    kRateWindow = 0,
    kScatterWindow = 1,
    kFluorWindow = 2,
    kScatterFluorWindow = 3,
    kCondWindow = 4,
    kPlotSecondaryWindow = 5,  // same layout, never shown
};

struct ChoiceEntry {
    std::string text;
    int32_t itemData = 0;
};

struct SecondaryWindowState {
    bool visible = false;
    std::vector<ChoiceEntry> list;  // lstSecondaryPlot
    int listIndex = -1;
    bool listVisible = false;
    int listHeight = 0;  // twips
    double listWidth = 1500, listLeft = 0;
    std::array<bool, 2> arrowVisible{true, false};  // imgArrow(0) closed, imgArrow(1) open
    double arrowWidth = 300, arrowLeft = 0;
};

class SecondaryPlots {
public:
    explicit SecondaryPlots(const core::Modes& modes) : modes_(modes) {}

    int32_t gSecondaryPlotChoice = 0;
    std::array<SecondaryWindowState, 6> windows{};
    bool gGraphsShown = false;
    // The central redraw (skipCallouts), and the graph screen's resize handling.
    std::function<void(bool)> displayRefresh;
    std::function<void()> graphsResize;

    // Rate window heading.
    bool imgBannerVisible = true;
    bool imgBannerBlankVisible = false;
    bool lblBannerVisible = false;
    std::string lblBanner;

    // choice 0..4, or -1 to keep the window now shown (written back).
    void SecondaryPlot_Select(int32_t& choice);
    void SecondaryPlots_Init();
    void SecondaryPlot_FillList(int window);
    void SecondaryPlot_ShowList(int window, int index, int own);
    void SecondaryPlot_PlaceArrow(int window, double formScaleWidthTwips, double twipsPerPixel = 15);

    // Window handlers (own = the window's number).
    void Form_Deactivate(int own) { SecondaryPlot_ShowList(own, 1, own); }
    void imgArrow_Click(int own, int index) { SecondaryPlot_ShowList(own, index, own); }
    void lstSecondaryPlot_MouseUp(int own);
    // frmRate.optSecondaryPlot_Click: redraws, then sets the heading.
    void optSecondaryPlot_Click(int index);

private:
    const core::Modes& modes_;
};

}  // namespace display
