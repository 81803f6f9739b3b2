#pragma once
// The arrangement of the main window's children, as plain arithmetic in twips:
// the settings panel, the command window above the waveform window, the callout
// window, the main log window and the secondary plot window side by side, all
// from the top of the frame's client area. The main window applies the result
// to its widgets; tests check the numbers without a window.

#include <optional>
#include <string>

namespace app {

inline constexpr int kTwipsPerPixel = 15;

// A window's place in twips.
struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TwipRect&) const = default;
};

struct LayoutInput {
    int scaleWidth = 0;   // the frame's client area (twips)
    int scaleHeight = 0;
    bool minimized = false;
    int twipsPerPixel = kTwipsPerPixel;
    int tabLeft = 0;       // the settings panel's current Left and Width
    int tabWidth = 3405;
    int commandHeight = 0;  // the command window's current Height
    // The waveform window's least height for its rows (twips); a window given less scrolls its
    // rows, and the column is then wider by the scroll bar's breadth (twips).
    int waveLeastHeight = 0;
    int scrollBarWidth = 0;
};

// The design places of the main plot picture and of the secondary pictures.
inline constexpr int kMainPlotLeft = 360;
inline constexpr int kMainPlotTop = 420;
inline constexpr int kSecondaryPlotLeft = 60;
inline constexpr int kSecondaryPlotTop = 420;

struct DisplayLayout {
    // The fixed widths are set on every call.
    int commandWidth = 0;
    int waveWidth = 0;
    int calloutWidth = 0;
    // False when the frame is minimised or too low for the command window: nothing below is set
    // and nothing is redrawn.
    bool laidOut = false;
    TwipRect tab, command, wave, callout, fvd;
    // The place shared by the five secondary windows.
    TwipRect secondary;
    // Main plot picture (frmFVD.picPlot), as a size inside the main log window.
    int mainPlotWidth = 0;
    int mainPlotHeight = 0;
    // Secondary pictures: the rate, scatter, fluorescence and conductivity pictures' size, and the
    // two half pictures of the scatter-and-fluorescence window.
    int secondaryPlotWidth = 0;
    int secondaryPlotHeight = 0;
    int halfPlotWidth = 0;
    int halfPlotRightLeft = 0;
};

// The whole arrangement. The windows' client areas are taken as their outer sizes (frameless children).
DisplayLayout layoutDisplay(const LayoutInput& in);

// The elevation window of "Fix Elev": the depth texts for a log elevation and the upper and lower
// elevation boxes' texts; nullopt when the lower elevation is not below the upper one.
struct DepthWindowTexts {
    std::string depthMin;
    std::string depthMax;
};
std::optional<DepthWindowTexts> elevationDepthWindow(float elevation, const std::string& upperText,
                                                     const std::string& lowerText);

inline constexpr const char* kElevationOrderMessage = "Upper elevation must be greater than lower elevation.";

}  // namespace app
