/*
 * Runs one colour conversion at a time from the box texts of a chosen notation to all four
 * notations. The chosen boxes are parsed and checked first, then the old arrows and warnings are
 * cleared, the other notations are computed, and every box and the swatch are written together.
 * XYZ and xyY are the links between the rest: RGB is reached through XYZ and Munsell through xyY,
 * which fixes the order of the calls in each case.
 */
#include "core/color_conv.h"

#include <cmath>
#include <optional>

#include "core/number_text.h"

namespace core {

namespace {

// Both tables are indexed by the Notation value, so their order must match the enum.
const char* const kNames[4][3] = {{"X", "Y", "Z"}, {"x", "y", "Y"}, {"Hue", "Value", "Chroma"}, {"R", "G", "B"}};
const char* const kFrames[4] = {"XYZ", "xyY", "Munsell", "RGB"};

std::string notANumber(int notation, int box, const std::string& text) {
    return std::string("The ") + kFrames[notation] + " box \"" + kNames[notation][box] + "\" does not hold a number: \"" +
           text + "\". Nothing was converted.";
}

}  // namespace

// The tables are loaded before the first conversion because that one already looks up a Munsell
// notation. Its error text is dropped; the state of the tables is asked for separately.
ColorConvLogic::ColorConvLogic(const std::string& libFolder) {
    colour_.Init(libFolder);
    std::string ignored;
    cmdConvert(kFromXYZ, ignored);
}

bool ColorConvLogic::cmdConvert(int index, std::string& error) {
    error.clear();
    // An unknown index returns false with an empty error, unlike a bad box, which is named.
    if (index < kFromXYZ || index > kFromRGB) return false;
    // Read and check the chosen notation's boxes before anything changes.
    std::array<float, 3> in{};
    // RGB is held as integers, apart from the float values of the other notations.
    std::array<std::int32_t, 3> rgb{};
    if (index == kFromXYZ || index == kFromxyY) {
        const auto& boxes = index == kFromXYZ ? txtXYZ : txtxyY;
        for (int k = 0; k < 3; ++k) {
            const auto v = parseSingle(boxes[static_cast<std::size_t>(k)]);
            if (!v) {
                error = notANumber(index, k, boxes[static_cast<std::size_t>(k)]);
                return false;
            }
            in[static_cast<std::size_t>(k)] = *v;
        }
        // Going from xyY to XYZ divides by y, so a zero is stopped before the conversion.
        if (index == kFromxyY && in[1] == 0.0f) {
            error = "The xyY box \"y\" is 0: a colour with y = 0 has no XYZ. Nothing was converted.";
            return false;
        }
    } else if (index == kFromMunsell) {
        // Starts at 1 because the hue is text, not a number. Value and chroma are only tested
        // here; their texts are what the lookup receives.
        for (int k = 1; k < 3; ++k) {
            if (!parseDouble(txtMunsell[static_cast<std::size_t>(k)])) {
                error = notANumber(index, k, txtMunsell[static_cast<std::size_t>(k)]);
                return false;
            }
        }
    } else {
        for (int k = 0; k < 3; ++k) {
            const auto v = parseDouble(txtRGB[static_cast<std::size_t>(k)]);
            // 16-bit integers, rounded as the integer conversion does (halves to even).
            const double r = v ? std::nearbyint(*v) : 0.0;
            // The range is tested after rounding: 32767.4 becomes 32767 and passes, while 32767.5
            // becomes 32768 and is refused with the same message as text that is no number.
            if (!v || r < -32768.0 || r > 32767.0) {
                error = notANumber(index, k, txtRGB[static_cast<std::size_t>(k)]);
                return false;
            }
            rgb[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(r);
        }
    }

    // Cleared only once the input has passed, so a refused conversion leaves the previous arrows,
    // warning and beep in place.
    img_XYZ_xyY = {false, false};
    img_xyY_Mun = {false, false};
    img_XYZ_RGB = {false, false};
    imgMun_Warning = false;
    beep = false;

    // Case tells these apart: X, Y, Z are the XYZ values, x and y the chromaticities, and YY the Y
    // of xyY.
    float X = 0, Y = 0, Z = 0, x = 0, y = 0, YY = 0;
    std::int32_t R = 0, G = 0, B = 0;
    std::string hue, value, chroma;
    // Each case lights one arrow of each pair and must fill all the variables that are written
    // back below.
    switch (index) {
        case kFromXYZ:
            img_XYZ_xyY[0] = img_xyY_Mun[0] = img_XYZ_RGB[0] = true;
            X = in[0], Y = in[1], Z = in[2];
            cRYN_ColorWaveform::XYZ_xyY(X, Y, Z, x, y, YY);
            cRYN_ColorWaveform::XYZ_RGB(X, Y, Z, R, G, B);
            // Needs x, y and YY, so it has to follow the step that derives them from XYZ.
            colour_.xyY_Munsell(x, y, YY, hue, value, chroma);
            break;
        case kFromxyY:
            img_XYZ_xyY[1] = img_xyY_Mun[0] = img_XYZ_RGB[0] = true;
            x = in[0], y = in[1], YY = in[2];
            cRYN_ColorWaveform::xyY_XYZ(x, y, YY, X, Y, Z);
            cRYN_ColorWaveform::XYZ_RGB(X, Y, Z, R, G, B);
            colour_.xyY_Munsell(x, y, YY, hue, value, chroma);
            break;
        case kFromMunsell:
            img_XYZ_xyY[1] = img_xyY_Mun[1] = img_XYZ_RGB[0] = true;
            hue = txtMunsell[0], value = txtMunsell[1], chroma = txtMunsell[2];
            colour_.Munsell_xyY(hue, value, chroma, x, y, YY);
            // The lookup reports a missing notation by setting x to exactly -1, so comparing
            // floats for equality is sound here. The conversion still goes on with those values,
            // and the call returns true.
            if (x == -1.0f) {
                beep = true;
                imgMun_Warning = true;
            }
            cRYN_ColorWaveform::xyY_XYZ(x, y, YY, X, Y, Z);
            cRYN_ColorWaveform::XYZ_RGB(X, Y, Z, R, G, B);
            break;
        // Only RGB can arrive here, since the index was limited to the four notations at the top.
        default:
            img_XYZ_xyY[0] = img_xyY_Mun[0] = img_XYZ_RGB[1] = true;
            R = rgb[0], G = rgb[1], B = rgb[2];
            cRYN_ColorWaveform::RGB_XYZ(R, G, B, X, Y, Z);
            cRYN_ColorWaveform::XYZ_xyY(X, Y, Z, x, y, YY);
            colour_.xyY_Munsell(x, y, YY, hue, value, chroma);
            break;
    }
    // The chosen notation's boxes are rewritten too, so typed text is replaced by its formatted
    // form.
    writeBack(X, Y, Z, x, y, YY, R, G, B, hue, value, chroma);
    return true;
}

void ColorConvLogic::writeBack(float X, float Y, float Z, float x, float y, float YY, std::int32_t R, std::int32_t G,
                               std::int32_t B, const std::string& hue, const std::string& value,
                               const std::string& chroma) {
    // These texts are the only copy of the result that is kept, so a later conversion starts from
    // the rounded numbers, for example x and y to three decimals.
    txtxyY = {formatNumber(x, "0.000"), formatNumber(y, "0.000"), formatNumber(YY, "0.0")};
    txtXYZ = {formatNumber(X, "#0.00"), formatNumber(Y, "#0.00"), formatNumber(Z, "#0.00")};
    txtRGB = {std::to_string(R), std::to_string(G), std::to_string(B)};
    txtMunsell = {hue, value, chroma};
    swatchColor = cRYN_ColorWaveform::packColor(R, G, B);
}

}  // namespace core
