/*
 * Turns page sizes, record values and option flags into plain numbers and strings, and draws
 * nothing. pageQuantities derives the whole page geometry in one pass, and the other functions
 * build the title block, callout and scale texts. Numbers in those texts go through fmt or
 * formatScientific, and most scale labels are then padded to a fixed width so that they line up.
 * No function here keeps state between calls, and logoPath looks at files only through the
 * predicate it is given.
 */
#include "output/page/page_layout.h"

#include "core/number_text.h"
#include "core/regional.h"
#include "display/plots/butterfly.h"

#include <algorithm>
#include <cmath>

namespace output::page {

namespace {

// Format(v, pattern) with the regional decimal sign.
std::string fmt(double value, const char* pattern) {
    std::string s = core::formatNumber(value, pattern);
    const char dp = core::regional::decimalSign();
    // Replaces every '.' in the text, so a pattern may produce no dot other than the decimal one.
    if (dp != '.') std::replace(s.begin(), s.end(), '.', dp);
    return s;
}

}  // namespace

// The order matters: u gives L, L gives W3, W3 gives the column unit, and the main column takes
// the width that is left at the end.
PageQuantities pageQuantities(const PageQuantityInput& in) {
    PageQuantities q;
    // An 11 by 8.5 page gives 0.8 in landscape and 1.1 in portrait. L is then about 1.44 or 1.9.
    q.u = in.landscape && !in.bare ? 0.8f / 8.5f * in.targetHeight : 0.1f * in.targetWidth;
    q.WC = q.u * 1.545454f;
    for (int i = 0; i < kColumns; ++i)
        if (in.colData[static_cast<size_t>(i)] != 0) ++q.columns;
    // A bare page has a fixed area of 4 by 8 with no title block or columns, so Y0 is the page
    // bottom and the column count made above is reset.
    if (in.bare) {
        q.originX = q.originY = 0;
        q.A = 4;
        q.B = 8;
        q.L = in.partOffset;
        q.Y0 = 8;
        q.W3 = 0;
        q.bareWithoutScales = !in.bareScale;
        if (q.bareWithoutScales) {
            q.T = 0;
            q.H = 8;
            q.XM = in.partOffset;
        } else {
            q.T = 0.25f;
            q.H = 7.55f;
            q.XM = in.partOffset + 0.35f;
        }
        // partOffset cancels out: the main column is 4 wide without scales and 3.65 with them.
        q.WM = q.A - (q.XM - in.partOffset);
        q.unit = 0;
        q.columns = 0;
    } else {
        q.originX = in.originX;
        q.originY = in.originY;
        // targetWidth is the long side in both orientations, so it gives the usable width in
        // landscape and the usable height in portrait.
        if (in.landscape) {
            q.A = in.targetWidth - 2 * in.originY;
            q.B = in.targetHeight - 2 * in.originX;
        } else {
            q.A = in.targetHeight - 2 * in.originX;
            q.B = in.targetWidth - 2 * in.originY;
        }
        q.L = q.u * 1.545454f + 0.2f;
        q.W3 = (q.A - q.L) / 3;
        q.T = 0.25f;
        q.Y0 = q.B - 1.4f;
        // Leaves 0.2 between plot and title block. B = 7.3 gives Y0 = 5.9 and H = 5.45.
        q.H = q.Y0 - q.T - 0.2f;
        q.XM = q.L + 0.35f;
        q.unit = q.columns > 2 ? q.W3 / 3 : q.W3 / 2;
        float sum = 0;
        // The sum takes every colWidth without looking at colData, so an absent column must come
        // with width 0 or it narrows the main column.
        for (size_t i = 0; i < kColumns; ++i) {
            q.width[i] = q.unit * in.colWidth[i];
            sum += q.width[i];
        }
        q.WM = q.A + in.partOffset - q.XM - sum;
    }
    q.slotPitch = (q.B - 1.65f) / 5;
    const float window = in.depthBottom - in.depthTop;
    // An empty, reversed or non-finite depth window gives 0, which depthWindowValid() reports as
    // false. This also avoids a division by zero.
    q.depthScale = window > 0 && std::isfinite(window) ? q.H / window : 0;
    return q;
}

// Skips UTF-8 continuation bytes, those of the form 10xxxxxx, so a two-byte letter counts once.
int characterCount(const std::string& text) {
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

int32_t titleFontSize(const std::string& title) { return characterCount(title) > 22 ? 12 : 16; }
int32_t siteFontSize(const std::string& site) { return characterCount(site) > 22 ? 8 : 10; }

// Indicator 1 with 3 satellites gives "G-2D". An indicator other than 0, 1 or 2 gets the suffix
// without a prefix, and 0 gives an empty text whatever the satellites.
std::string fixCode(int32_t qualityIndicator, int32_t satellites) {
    std::string code = qualityIndicator == 1 ? "G" : qualityIndicator == 2 ? "DG" : "";
    if (qualityIndicator != 0) code += satellites < 3 ? "-0D" : satellites == 3 ? "-2D" : "-3D";
    return code;
}

std::string elevationText(float altitudeFt, float altitudeM, bool logMetric, int secondaryOption) {
    // Exactly 0 ft stands for no altitude; the metre value is not consulted.
    if (altitudeFt == 0) return "Unavailable";
    switch (secondaryOption) {
        case 2: return fmt(altitudeFt, "#0.0") + " ft / " + fmt(altitudeM, "#0.0") + " m";
        case 3: return fmt(altitudeFt, "#0.0") + " ft";
        case 4: return fmt(altitudeM, "#0.0") + " m";
        // The remaining options, such as 0 and 1, follow the log's own unit.
        default: return logMetric ? fmt(altitudeM, "#0.0") + " m" : fmt(altitudeFt, "#0.0") + " ft";
    }
}

HeaderField finalDepthField(bool hideDepthScale, bool metric, float depthMaxFt, float depthMaxM,
                            const ProcessingCodes& codes) {
    HeaderField f{"Final depth:", ""};
    if (!hideDepthScale) f.value = fmt(metric ? depthMaxM : depthMaxFt, "#0.00") + " " + (metric ? "m" : "ft");
    // Each code brings its own leading space, so baseline plus a channel off turns "12.50 m" into
    // "12.50 m / B- CC".
    std::string code;
    if (codes.baseline) code += " B-";
    if (codes.customLandU) code += " CL";
    if (codes.valley) code += " VO";
    if (codes.lifetime) code += " LF";
    if (codes.channelOff) code += " CC";
    if (!code.empty()) {
        f.label += " / Altered data";
        f.value += " /" + code;
    }
    return f;
}

std::string maxSignalText(float signalMax, const std::string& signalUnit, bool hideDepthScale, bool metric,
                          float depthFt, float depthM) {
    std::string s = fmt(signalMax, "#0.0") + " " + signalUnit;
    if (!hideDepthScale) s += " @ " + fmt(metric ? depthM : depthFt, "#0.00") + " " + (metric ? "m" : "ft");
    return s;
}

// Later flags overwrite earlier ones, so presFlow wins over o2Mode, and o2Mode over colorMode.
std::string productTitle(const std::string& mode, bool colorMode, bool o2Mode, bool presFlow) {
    std::string t = mode + "\u00AE";
    if (colorMode) t = "FERNO\u00AE";
    if (o2Mode) t = "O2-Quorvel";
    if (presFlow) t = "Tintra";
    return t + " By Morvek";
}

std::string genericOperator(const std::string& operatorText, bool colorMode, int32_t processMode) {
    // The first 15 characters (not bytes).
    std::string t;
    int n = 0;
    for (size_t i = 0; i < operatorText.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(operatorText[i]);
        // The count rises only on a character's first byte, so the loop stops before the 16th
        // character and never splits a multi-byte one.
        if ((c & 0xC0) != 0x80 && ++n > 15) break;
        t.push_back(operatorText[i]);
    }
    if (colorMode) return t + "/ FERNO1000";
    if (processMode == 0) return t + " / ZANTO1000";
    if (processMode == 1) return t + " / DV1000";
    return t;
}

// Pressure and flow replaces the mode before the "KILD 2" test, so the key is then "Tintra" and
// legendLayout() shows no legend.
std::string logoKey(const std::string& modeUpper, bool presFlow) {
    std::string key = modeUpper;
    if (presFlow) key = "Tintra";
    if (key == "KILD 2") key = "ZANTO";
    return key;
}

std::string logoPath(const std::string& modeUpper, bool inverse, const std::string& programFolder,
                     const std::string& dataRoot, const std::function<bool(const std::string&)>& exists) {
    const bool dravlin = modeUpper == "DRAVLIN";
    std::string path = dravlin ? programFolder + "/lib/w32af10" : dataRoot + "/images/logo_zanto.bmp";
    if (inverse) {
        if (dravlin) {
            path = programFolder + "/lib/w32af11";
        } else {
            path = dataRoot + "/images/logo_zanto_inverse.bmp";
            if (!exists(path)) path = dataRoot + "/images/logo_zanto_inverse.jpg";
        }
    }
    // The common last resort for both modes, inverse or not. It is returned without a check, so
    // the caller can receive a path that does not exist.
    if (!exists(path)) path = dataRoot + "/images/logo_zanto.jpg";
    return path;
}

std::string calloutSlotText(const SlotTextInput& in) {
    const std::string CR = "\r";
    const std::string signal = fmt(in.signal, "#0.0");
    const std::string unit = in.metric ? "m" : "ft";
    std::string t;
    // Equal bounds can be marker values rather than a depth, so the markers and 0 are tested
    // before the general single-depth case. These whole numbers are exact in a float, which makes
    // == reliable here.
    if (in.r0 == in.r1 && in.r0 == -666) {
        t = "RE" + CR + signal + " " + in.signalUnit + CR + in.caption;
    } else if (in.r0 == in.r1 && in.r0 == -999) {
        t = "Background" + CR + signal + " " + in.signalUnit + CR + in.caption;
    } else if (in.r0 == in.r1 && in.r0 == -444) {
        // Slot 1 gives "A" and slot 2 "B", so slots count from 1 here.
        t = "Basis " + std::string(1, static_cast<char>(64 + in.slot)) + CR + in.caption;
    } else if (in.r0 == in.r1 && in.r0 == 0) {
        t = in.caption;
    } else if (in.r0 == in.r1) {
        if (!in.hideDepthScale) t = fmt(in.r0, "#0.00") + " " + unit + CR;
        t += in.colorMode ? in.caption : signal + " " + in.signalUnit + CR + in.caption;
    } else {
        if (!in.hideDepthScale) t = fmt(in.r0, "#0.00") + " - " + fmt(in.r1, "#0.00") + " " + unit + CR;
        t += in.colorMode ? in.caption
                          : signal + " " + in.signalUnit + " (s " + fmt(in.stdDev, "#0.0") + ")" + CR + in.caption;
    }
    // The tau line is dropped only when a caption is present on a landscape letter page; without a
    // caption it is still added there.
    if (in.calloutOn && in.lifetimeOn && !(!in.caption.empty() && in.landscapeLetter)) t += CR + in.tau;
    return t;
}

// Pads on the left, then keeps the last width bytes: at width 4 "7.5" becomes " 7.5", and a longer
// "12345" loses its front and becomes "2345".
std::string rightAligned(const std::string& text, size_t width) {
    const std::string padded = std::string(width, ' ') + text;
    return padded.substr(padded.size() - width);
}

std::string depthAxisLabel(double depth, double axisMaximum) {
    return rightAligned(fmt(depth, axisMaximum < 100 ? "#0.0" : "#0"), 4);
}

std::string secondaryDepthLabel(double value, bool elevation) {
    return rightAligned(fmt(value, elevation ? "#0" : "#0.0"), 5);
}

// The axis maximum, not the value, picks the form, so all labels of one axis match. From 10000 on,
// whole numbers no longer fit four places and the scientific form takes over.
std::string mainValueLabel(double value, double axisMaximum) {
    if (axisMaximum < 100) return rightAligned(fmt(value, "#0.0"), 4);
    if (axisMaximum < 10000) return rightAligned(fmt(value, "#0"), 4);
    return display::formatScientific(value);
}

std::string columnLinearLabel(double value, double axisMaximum) {
    if (axisMaximum < 20) return rightAligned(fmt(value, "#0.0"), 4);
    if (axisMaximum < 7000) return rightAligned(fmt(value, "#0"), 4);
    return display::formatScientific(value);
}

std::string columnLogLabel(double value) {
    if (value < 0.1) return rightAligned(fmt(value, "#0.00"), 4);
    if (value < 1) return rightAligned(fmt(value, "#0.0"), 4);
    if (value < 7000) return rightAligned(fmt(value, "#0"), 4);
    return display::formatScientific(value);
}

// The font size goes with the text, because the scientific form is set one size smaller.
SizedLabel insetAmplitudeLabel(double value, double axisMaximum) {
    if (axisMaximum < 10000) return {rightAligned(fmt(value, "#0"), 4), 7};
    return {display::formatScientific(value), 6};
}

std::string insetDepthLabel(double value, double axisMaximum) {
    return rightAligned(fmt(value, axisMaximum < 100 ? "#0.0" : "#0"), 4);
}

}  // namespace output::page
