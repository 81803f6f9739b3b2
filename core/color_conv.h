#pragma once
// The colour calculator behind the "Color Conversion" window: four notations
// (XYZ, xyY, Munsell, RGB) as the texts of their boxes; a conversion reads the
// chosen notation's boxes only, converts through the colour computation and
// writes every box back, with the arrows of the direction it ran and the
// swatch colour. The window binds its widgets to this state.

#include <array>
#include <cstdint>
#include <string>

#include "core/color_waveform.h"

namespace core {

class ColorConvLogic {
  public:
    enum Notation : int { kFromXYZ = 0, kFromxyY = 1, kFromMunsell = 2, kFromRGB = 3 };

    // Reads the colour tables from libFolder and shows the colour of the initial XYZ boxes.
    explicit ColorConvLogic(const std::string& libFolder = cRYN_ColorWaveform::LibFolder());

    // The tables could not be read (initError says which file and why).
    bool tablesReady() const { return colour_.ready(); }
    const std::string& initError() const { return colour_.lastError(); }

    // Box texts, index 0 to 2 within each notation.
    std::array<std::string, 3> txtXYZ{"8", "7", "5"};
    std::array<std::string, 3> txtxyY{"0", "0", "0"};
    std::array<std::string, 3> txtMunsell{"", "", ""};
    std::array<std::string, 3> txtRGB{"0", "0", "0"};

    // Pictures: arrows (element 0 forward, 1 back) and the Munsell warnings.
    std::array<bool, 2> img_XYZ_xyY{}, img_xyY_Mun{}, img_XYZ_RGB{};
    bool imgMun_Warning = false;
    std::int32_t swatchColor = 0;  // GDI colour of shpWaveColor

    // Runs the conversion from a notation. False when a box holds no number (or y is 0 in xyY):
    // error names the box and nothing changes. A notation missing from the Munsell table is
    // converted (as x = y = Y = -1) with the warnings shown and beep set.
    bool cmdConvert(int index, std::string& error);
    // The last conversion asked for a beep (a Munsell notation not in the table).
    bool beep = false;

    cRYN_ColorWaveform& colour() { return colour_; }

  private:
    void writeBack(float X, float Y, float Z, float x, float y, float YY, std::int32_t R, std::int32_t G,
                   std::int32_t B, const std::string& hue, const std::string& value, const std::string& chroma);
    cRYN_ColorWaveform colour_;
};

}  // namespace core
