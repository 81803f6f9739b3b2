#pragma once
// The log page's geometry and texts as plain functions: the page quantities
// (usable extents, header unit, plot area, column widths), the header fields of
// the title block, the callout slot texts and the label formats of the scales.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace output::page {

inline constexpr int kColumns = 10;

struct PageQuantityInput {
    float targetWidth = 11;  // nominal page size, long side first
    float targetHeight = 8.5f;
    float originX = 0.6f;
    float originY = 0.6f;
    bool landscape = false;
    bool bare = false;
    bool bareScale = false;  // a bare page keeps its scales
    float partOffset = 0;
    std::array<int32_t, kColumns> colData{};
    std::array<float, kColumns> colWidth{};
    float depthTop = 0;
    float depthBottom = 0;
};

struct PageQuantities {
    float A = 0;   // usable width
    float B = 0;   // usable height
    float u = 0;   // header unit
    float L = 0;   // left edge of the plot area
    float W3 = 0;  // a third of the plot area's width
    float T = 0;   // plot top
    float Y0 = 0;  // top of the title block
    float H = 0;   // plot height
    float XM = 0;  // left edge of the main column
    float WM = 0;  // width of the main column
    float unit = 0;  // column unit
    float WC = 0;    // width of the callout boxes
    float slotPitch = 0;
    std::array<float, kColumns> width{};  // secondary column widths (0 where no column)
    int columns = 0;                      // secondary columns present
    float originX = 0;                    // page origin in force while the page is drawn
    float originY = 0;
    bool bareWithoutScales = false;
    // Inches per depth unit; 0 when the depth window has no height (nothing depth-bound is drawn).
    float depthScale = 0;
    bool depthWindowValid() const { return depthScale > 0; }
    float depthY(float depth, float depthTop) const { return T + (depth - depthTop) * depthScale; }
};

PageQuantities pageQuantities(const PageQuantityInput& in);

// --- Title block ---

// Number of characters (not bytes) of a UTF-8 text.
int characterCount(const std::string& text);
int32_t titleFontSize(const std::string& title);  // 16, or 12 beyond 22 characters
int32_t siteFontSize(const std::string& site);    // 10, or 8 beyond 22 characters
// "G", "DG" or "" by quality indicator; "-0D", "-2D" or "-3D" by satellites unless the indicator is 0.
std::string fixCode(int32_t qualityIndicator, int32_t satellites);

// secondaryOption: the selected index of the secondary depth scale option (0..4).
std::string elevationText(float altitudeFt, float altitudeM, bool logMetric, int secondaryOption);

struct ProcessingCodes {
    bool baseline = false, customLandU = false, valley = false, lifetime = false, channelOff = false;
};
struct HeaderField {
    std::string label;
    std::string value;
};
HeaderField finalDepthField(bool hideDepthScale, bool metric, float depthMaxFt, float depthMaxM,
                            const ProcessingCodes& codes);
std::string maxSignalText(float signalMax, const std::string& signalUnit, bool hideDepthScale, bool metric,
                          float depthFt, float depthM);
std::string productTitle(const std::string& mode, bool colorMode, bool o2Mode, bool presFlow);
std::string genericOperator(const std::string& operatorText, bool colorMode, int32_t processMode);

// Logo and legend key: the upper-case mode, "Tintra" with pressure and flow, "ZANTO" for "KILD 2".
std::string logoKey(const std::string& modeUpper, bool presFlow);
// The logo file by the cascade of candidates; the last tried when none exists.
std::string logoPath(const std::string& modeUpper, bool inverse, const std::string& programFolder,
                     const std::string& dataRoot, const std::function<bool(const std::string&)>& exists);

// --- Callout slots ---

struct SlotTextInput {
    int slot = 0;
    float r0 = 0, r1 = 0;
    std::string caption;
    float signal = 0;
    float stdDev = 0;
    std::string signalUnit;
    bool metric = false;
    bool hideDepthScale = false;
    bool colorMode = false;
    bool calloutOn = false;
    bool lifetimeOn = false;
    std::string tau;
    bool landscapeLetter = false;  // landscape page with B below 8.5
};
// The text under a callout slot's box; lines joined by CR.
std::string calloutSlotText(const SlotTextInput& in);

// --- Scale labels ---

std::string rightAligned(const std::string& text, size_t width);
std::string depthAxisLabel(double depth, double axisMaximum);
std::string secondaryDepthLabel(double value, bool elevation);
// The main value scale; axisMaximum is step x count.
std::string mainValueLabel(double value, double axisMaximum);
std::string columnLinearLabel(double value, double axisMaximum);
std::string columnLogLabel(double value);
struct SizedLabel {
    std::string text;
    int32_t size = 7;
};
SizedLabel insetAmplitudeLabel(double value, double axisMaximum);
std::string insetDepthLabel(double value, double axisMaximum);

}  // namespace output::page
